#include "experiment/datapacket_writer.h"

#include "experiment/field_text.h"
#include "platform/atomic_file.h"

#include <charconv>

namespace kyt {

namespace {

constexpr std::string_view ReplacementCharacter = "\xEF\xBF\xBD"; // U+FFFD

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
