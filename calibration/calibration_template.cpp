/*
 * Converts calibration templates between the in-memory grid of volumes and standards and the text
 * file format, and supports the template tab's edits. BuildTemplate splits the typed volumes with
 * SplitVolumes and sizes each grid through SetStandardCount. TemplateLines turns a template into
 * lines, which WriteTemplateFile hands to TextFileBytes and an atomic write after creating the
 * folder. ReadTemplateFile loads the bytes, and ParseTemplate reverses TemplateLines after
 * checking the count line against the number of lines.
 */
#include "calibration/calibration_template.h"

#include "calibration/calibration_text.h"
#include "platform/atomic_file.h"

#include <charconv>
#include <fstream>
#include <iterator>

namespace kyt {

namespace {

// Puts the column header in front of the items, so CommaText writes "Std#,0,1"; ParseTemplate
// drops that first field again with WithoutHeader.
std::vector<std::string> WithHeader(const char* header, const std::vector<std::string>& items) {
    std::vector<std::string> all{header};
    all.insert(all.end(), items.begin(), items.end());
    return all;
}

// Drops the header field; an empty list is returned as it is instead of erasing from nothing.
std::vector<std::string> WithoutHeader(std::vector<std::string> items) {
    if (!items.empty())
        items.erase(items.begin());
    return items;
}

// Removes every '@', not only the leading one TemplateLines writes, so "@10" reads back as "10".
std::string WithoutAt(std::string_view line) {
    std::string volume;
    for (char c : line)
        if (c != '@')
            volume += c;
    return volume;
}

} // namespace

// Only the space separates, and empty pieces are skipped, so " 10  15 " gives {"10", "15"}; a tab
// stays inside a volume.
std::vector<std::string> SplitVolumes(std::string_view text) {
    std::vector<std::string> volumes;
    std::string current;
    for (char c : text) {
        if (c == ' ') {
            if (!current.empty())
                volumes.push_back(std::move(current));
            // A moved-from string has an unspecified value, so it is emptied before the next
            // volume collects into it.
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty())
        volumes.push_back(std::move(current));
    return volumes;
}

void SetStandardCount(TTemplateVolume& volume, int standards) {
    // A count below 1 becomes 1, so stdOD[0] below always exists; resize keeps the ODs of the rows
    // that remain, e.g. 3 rows set to 5 keep rows 0..2 and add empty rows 3 and 4.
    const size_t n = size_t(std::max(standards, 1));
    volume.stdNum.resize(n);
    volume.stdOD.resize(n);
    for (size_t i = 0; i < n; ++i)
        volume.stdNum[i] = std::to_string(i);
    // Standard 0 is the blank, and its OD is reset to "0" whatever it held.
    volume.stdOD[0] = "0";
}

TTemplate BuildTemplate(std::string_view volumes, int standards) {
    TTemplate tmpl;
    for (std::string& v : SplitVolumes(volumes)) {
        TTemplateVolume volume{std::move(v), {}, {}};
        SetStandardCount(volume, standards);
        tmpl.push_back(std::move(volume));
    }
    return tmpl;
}

std::vector<std::string> TemplateLines(const TTemplate& tmpl) {
    // The count line, then three lines per volume: volume "10" with ODs "0" and "" gives "@10",
    // "Std#,0,1" and "\"Std OD\",0," (the header is quoted for its space, and the empty OD leaves
    // a trailing comma).
    std::vector<std::string> lines{std::to_string(tmpl.size())};
    for (const TTemplateVolume& v : tmpl) {
        lines.push_back("@" + v.volume);
        lines.push_back(CommaText(WithHeader(StdNumHeader, v.stdNum)));
        lines.push_back(CommaText(WithHeader(StdODHeader, v.stdOD)));
    }
    return lines;
}

// Only the empty string counts as unfilled; a template with no volumes counts as filled.
bool AllStandardsFilled(const TTemplate& tmpl) {
    for (const TTemplateVolume& v : tmpl)
        for (const std::string& od : v.stdOD)
            if (od.empty())
                return false;
    return true;
}

TTemplate ParseTemplate(std::string_view contents, const std::string& name) {
    const std::vector<std::string> lines = TextLines(contents);
    size_t count = 0;
    const std::string first = lines.empty() ? std::string() : lines[0];
    // from_chars for an unsigned count takes no sign or blanks, and the end check refuses trailing
    // text, so "+3" and "3x" are refused.
    const auto [end, ec] = std::from_chars(first.data(), first.data() + first.size(), count);
    if (first.empty() || ec != std::errc() || end != first.data() + first.size())
        throw ETemplateError(name + ": the first line is not a number of volumes");
    // (size - 1) / 3 is how many whole volumes fit after the count line: 7 lines allow 2, and a
    // count of 3 would need 10. Lines beyond the count are ignored.
    if (count > (lines.size() - 1) / 3)
        throw ETemplateError(name + ": " + std::to_string(count) + " volumes need " +
                             std::to_string(3 * count + 1) + " lines, the file has " +
                             std::to_string(lines.size()));
    TTemplate tmpl;
    for (size_t i = 0; i < count; ++i) {
        TTemplateVolume v;
        v.volume = WithoutAt(lines[3 * i + 1]);
        v.stdNum = WithoutHeader(SplitCommaText(lines[3 * i + 2]));
        v.stdOD = WithoutHeader(SplitCommaText(lines[3 * i + 3]));
        // The grid has as many rows as the standard numbers.
        v.stdOD.resize(v.stdNum.size());
        tmpl.push_back(std::move(v));
    }
    return tmpl;
}

TTemplate ReadTemplateFile(const std::filesystem::path& path) {
    // Read in binary so the CR LF endings reach TextLines unchanged.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw ETemplateError(path.string() + ": the template cannot be read");
    const std::string contents{std::istreambuf_iterator<char>(in),
                               std::istreambuf_iterator<char>()};
    return ParseTemplate(contents, path.string());
}

bool WriteTemplateFile(const std::filesystem::path& path, const TTemplate& tmpl,
                       std::string* error) {
    std::error_code ec;
    // An existing folder gives no error here, so rewriting a template in place works.
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) {
        if (error)
            *error = path.parent_path().string() + ": " + ec.message();
        return false;
    }
    return WriteFileAtomically(path, TextFileBytes(TemplateLines(tmpl)), error);
}

bool CopyAllValuesToAll(TTemplate& tmpl, const std::vector<std::string>& ods) {
    // Every size is checked before anything is assigned, so a mismatch leaves all volumes
    // unchanged.
    for (const TTemplateVolume& v : tmpl)
        if (v.stdOD.size() != ods.size())
            return false;
    for (TTemplateVolume& v : tmpl)
        v.stdOD = ods;
    return true;
}

std::string VolumesText(const TTemplate& tmpl) {
    std::string text;
    for (const TTemplateVolume& v : tmpl)
        text += (text.empty() ? "" : " ") + v.volume;
    return text;
}

std::vector<std::string> VolumeEntries(const TTemplate& tmpl) {
    std::vector<std::string> entries;
    for (const TTemplateVolume& v : tmpl)
        entries.push_back(v.volume + "=" + CommaText(v.stdOD));
    return entries;
}

bool VolumesKeyAllowed(char key) {
    // '.' and signs are not accepted, so volumes are whole numbers.
    return (key >= '0' && key <= '9') || key == ' ' || key == BackspaceKey;
}

bool StandardKeyAllowed(char key, std::string_view cellText) {
    // A '.' is accepted only while the cell has none, so "0.5" can be typed but not "0.5.1".
    if (key == '.')
        return cellText.find('.') == std::string_view::npos;
    return (key >= '0' && key <= '9') || key == BackspaceKey;
}

} // namespace kyt
