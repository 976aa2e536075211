#include "experiment/datapacket_writer.h"

#include "platform/atomic_file.h"

#include <charconv>

namespace kyt {

namespace {

constexpr std::string_view ReplacementCharacter = "\xEF\xBF\xBD"; // U+FFFD

// Length of the well-formed UTF-8 sequence at `text[i]` that XML 1.0 allows, 0 when there is none.
size_t XmlCharacterLength(std::string_view text, size_t i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    size_t length;
    uint32_t code;
    if (lead < 0x80)
        return (lead >= 0x20 || lead == '\t' || lead == '\n' || lead == '\r') ? 1 : 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07u;
    } else {
        return 0;
    }
    if (i + length > text.size())
        return 0;
    for (size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (byte(i + k) & 0x3Fu);
    }
    const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    if (overlong || surrogate || code > 0x10FFFF || code == 0xFFFE || code == 0xFFFF)
        return 0;
    return length;
}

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
            const size_t length = XmlCharacterLength(text, i);
            if (length == 0) {
                out += ReplacementCharacter;
                ++i;
            } else {
                out.append(text, i, length);
                i += length;
            }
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

} // namespace

std::string DatapacketText(const TDataTable& table) {
    const std::vector<TFieldDef>& fields = table.Fields();
    // Reserve generously: pages never written are never resident, while a regrown string would
    // hold the whole packet twice.
    size_t perRow = 8;
    for (const TFieldDef& field : fields) {
        const bool text =
            field.DataType == TFieldType::ftString || field.DataType == TFieldType::ftWideString;
        perRow += field.Name.size() + 4 + (text ? 32 : 16);
    }
    std::string out;
    out.reserve(256 + fields.size() * 64 + table.RecordCount() * perRow);
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
    out += "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>";
    for (const TFieldDef& field : fields)
        AppendFieldMetadata(out, field);
    out += "</FIELDS><PARAMS/></METADATA><ROWDATA>";
    for (size_t row = 0; row < table.RecordCount(); ++row) {
        out += "<ROW";
        for (int field = 0; field < int(fields.size()); ++field) {
            if (table.IsNull(row, field))
                continue;
            out += ' ';
            out += fields[size_t(field)].Name;
            out += "=\"";
            switch (fields[size_t(field)].DataType) {
            case TFieldType::ftString:
            case TFieldType::ftWideString:
                AppendAttributeText(out, table.Text(row, field));
                break;
            case TFieldType::ftInteger:
            case TFieldType::ftByte:
                AppendNumber(out, table.AsInteger(row, field));
                break;
            case TFieldType::ftSingle:
                AppendNumber(out, table.AsFloat(row, field));
                break;
            }
            out += '"';
        }
        out += "/>";
    }
    out += "</ROWDATA></DATAPACKET>\n";
    return out;
}

TStoreResult WriteDatapacketFile(const std::filesystem::path& path, const TDataTable& table) {
    std::string error;
    if (!WriteFileAtomically(path, DatapacketText(table), &error))
        return TStoreResult::Failure(error);
    return TStoreResult::Success();
}

} // namespace kyt
