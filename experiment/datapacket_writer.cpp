/*
 * Writes a table's rows as an XML datapacket: a header with one FIELD per field, then one ROW per
 * record carrying only the fields whose mask bit is set, then the closing tags. TPacketFormatter
 * builds the text in its own buffer and passes it to a sink in blocks of about blockSize bytes,
 * stopping as soon as the sink returns false. DatapacketText gathers the blocks into one string.
 * WriteDatapacketFiles hands each block to several AtomicFileWriters and commits them once
 * formatting ends.
 */
#include "experiment/datapacket_writer.h"

#include "experiment/field_text.h"
#include "platform/atomic_file.h"

#include <bit>
#include <charconv>
#include <memory>
#include <optional>

namespace kyt {

namespace {

constexpr std::string_view ReplacementCharacter = "\xEF\xBF\xBD"; // U+FFFD

// Escapes text for a double-quoted attribute, so "a<b" becomes "a&lt;b".
void AppendAttributeText(std::string& out, std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        const char c = text[i];
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        // Written as references so that a reader's attribute normalisation keeps them.
        case '\t':
            out += "&#9;";
            break;
        case '\n':
            out += "&#10;";
            break;
        case '\r':
            out += "&#13;";
            break;
        default: {
            // A zero length is taken as an unwritable byte: it becomes one U+FFFD and the loop
            // moves on by a single byte.
            const size_t length = XmlCharacterLength(text, i);
            if (length == 0) {
                out += ReplacementCharacter;
                ++i;
            } else {
                out.append(text, i, length);
                i += length;
            }
            // `i` has already moved past the character, so the shared increment below is skipped.
            continue;
        }
        }
        ++i;
    }
}

template <class Number>
void AppendNumber(std::string& out, Number value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

// Text fields get a WIDTH. For ftWideString it is twice the Size: Size 20 gives WIDTH="40".
void AppendFieldMetadata(std::string& out, const TFieldDef& field) {
    out += "<FIELD attrname=\"";
    AppendAttributeText(out, field.Name);
    out += "\" fieldtype=\"";
    switch (field.DataType) {
    case TFieldType::ftString:
        out += "string\" WIDTH=\"";
        AppendNumber(out, field.Size);
        break;
    case TFieldType::ftWideString:
        // The width of a wide text is counted in bytes of UTF-16, as the format has it.
        out += "string.uni\" WIDTH=\"";
        AppendNumber(out, 2 * field.Size);
        break;
    case TFieldType::ftInteger:
        out += "i4";
        break;
    case TFieldType::ftSingle:
        out += "r4";
        break;
    case TFieldType::ftByte:
        out += "ui1";
        break;
    }
    out += "\"/>";
}

// Formats the packet in one pass over the records and hands it out in blocks. Each field's
// attribute prefix is built once, each distinct text escaped once, on its first use.
class TPacketFormatter {
public:
    using TSink = std::function<bool(std::string_view block)>;

    TPacketFormatter(const TTableRows& rows, size_t blockSize, TSink sink)
        : rows_(rows), blockSize_(blockSize), sink_(std::move(sink)) {
        // The 4096 spare bytes let a row run past blockSize before PutRow hands out the block.
        // Room grows the buffer only for a piece bigger than the whole buffer.
        buffer_.resize(blockSize_ + 4096);
        prefixes_.reserve(rows.Fields.size());
        for (const TFieldDef& field : rows.Fields)
            prefixes_.push_back(' ' + field.Name + "=\"");
        escaped_.resize(rows.Fields.size());
        for (size_t field = 0; field < rows.Fields.size(); ++field)
            escaped_[field].resize(rows.Texts.size() > field ? rows.Texts[field].size() : 0);
    }

    // False when the sink refused a block.
    bool Run() {
        std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                           "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>";
        for (const TFieldDef& field : rows_.Fields)
            AppendFieldMetadata(head, field);
        head += "</FIELDS><PARAMS/></METADATA><ROWDATA>";
        if (!Put(head))
            return false;
        for (size_t row = 0; row < rows_.Count; ++row)
            if (!PutRow(rows_.Record(row)))
                return false;
        // The final Flush hands out the last, partly filled block.
        return Put("</ROWDATA></DATAPACKET>\n") && Flush();
    }

private:
    static constexpr size_t NumberRoom = 32;

    bool Flush() {
        if (used_ == 0)
            return true;
        const bool ok = sink_(std::string_view(buffer_.data(), used_));
        // The buffer is emptied even when the sink refuses, so the refused bytes are dropped.
        used_ = 0;
        return ok;
    }

    // Makes room for `bytes` more, handing out the block when it is full.
    bool Room(size_t bytes) {
        // Example: with a 100-byte buffer, 90 used and 20 wanted, the 90 bytes are flushed and the
        // 20 then fit from offset 0.
        if (used_ + bytes <= buffer_.size())
            return true;
        if (!Flush())
            return false;
        if (bytes > buffer_.size())
            buffer_.resize(bytes);
        return true;
    }

    bool Put(std::string_view text) {
        if (!Room(text.size()))
            return false;
        text.copy(buffer_.data() + used_, text.size());
        used_ += text.size();
        return true;
    }

    const std::string& Escaped(size_t field, uint32_t id) {
        // The record's word for a text field is an index into that field's Texts. Its escaped form
        // is made on first use and kept for later rows.
        std::optional<std::string>& text = escaped_[field][id];
        if (!text) {
            text.emplace();
            AppendAttributeText(*text, rows_.Texts[field][id]);
        }
        return *text;
    }

    bool PutRow(const uint32_t* record) {
        const size_t fields = rows_.Fields.size();
        // A record holds one word per field followed by a presence mask. Bit n set means field n
        // is written, so mask 0b101 writes fields 0 and 2 only.
        const uint32_t mask = record[fields];
        if (!Put("<ROW"))
            return false;
        for (size_t field = 0; field < fields; ++field) {
            if (!(mask & (1u << field)))
                continue;
            if (!Put(prefixes_[field]))
                return false;
            const uint32_t word = record[field];
            switch (rows_.Fields[field].DataType) {
            case TFieldType::ftString:
            case TFieldType::ftWideString:
                if (!Put(Escaped(field, word)))
                    return false;
                break;
            case TFieldType::ftInteger:
            case TFieldType::ftByte:
                // ftByte and ftInteger are both written as the word read as a signed 32-bit
                // number.
                if (!PutNumber(int32_t(word)))
                    return false;
                break;
            case TFieldType::ftSingle:
                // For ftSingle the word holds the float's bits.
                if (!PutNumber(std::bit_cast<float>(word)))
                    return false;
                break;
            }
            if (!Put("\""))
                return false;
        }
        if (!Put("/>"))
            return false;
        // Blocks are normally handed out at row ends. Room flushes mid-row only when a piece does
        // not fit.
        if (used_ >= blockSize_)
            return Flush();
        return true;
    }

    template <class Number>
    bool PutNumber(Number value) {
        // Reserves 32 bytes so that to_chars can write straight into the buffer. The end pointer
        // it returns becomes the new `used_`.
        if (!Room(NumberRoom))
            return false;
        char* at = buffer_.data() + used_;
        used_ = size_t(std::to_chars(at, at + NumberRoom, value).ptr - buffer_.data());
        return true;
    }

    const TTableRows& rows_;
    const size_t blockSize_;
    TSink sink_;
    std::string buffer_;
    size_t used_ = 0;
    std::vector<std::string> prefixes_;
    std::vector<std::vector<std::optional<std::string>>> escaped_;
};

} // namespace

bool WriteDatapacket(const TTableRows& rows, size_t blockSize,
                     const std::function<bool(std::string_view block)>& sink) {
    return TPacketFormatter(rows, blockSize, sink).Run();
}

std::string DatapacketText(const TDataTable& table) {
    std::string out;
    // The sink never refuses, so the whole packet always ends up in `out`.
    WriteDatapacket(table.Rows(), AtomicFileWriter::BlockSize, [&](std::string_view block) {
        out += block;
        return true;
    });
    return out;
}

TStoreResult WriteDatapacketFiles(const TTableRows& rows,
                                  std::span<const std::filesystem::path> targets) {
    // Every writer is created before formatting starts.
    std::vector<std::unique_ptr<AtomicFileWriter>> writers;
    writers.reserve(targets.size());
    for (const std::filesystem::path& target : targets)
        writers.push_back(std::make_unique<AtomicFileWriter>(target));
    // A file that fails stops only itself: the files before it in `targets` are still written.
    WriteDatapacket(rows, AtomicFileWriter::BlockSize, [&](std::string_view block) {
        bool any = false;
        for (const auto& writer : writers)
            any = (writer->Ok() && writer->Write(block)) || any;
        return any;
    });
    std::string error;
    for (const auto& writer : writers) {
        // Writers are committed in `targets` order. The first failure returns its error, and the
        // writers after it are not committed.
        if (!writer->Commit(&error))
            return TStoreResult::Failure(error);
    }
    return TStoreResult::Success();
}

TStoreResult WriteDatapacketFile(const std::filesystem::path& path, const TDataTable& table) {
    // Writes the same packet through the multi-file path with a one-element span.
    return WriteDatapacketFiles(table.Rows(), std::span(&path, 1));
}

} // namespace kyt
