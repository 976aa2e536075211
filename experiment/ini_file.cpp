/*
 * Keeps an INI file as its list of lines. ReadString and WriteString work on those lines in place,
 * so comments, blank lines and unknown entries are written back unchanged by Save. Section and key
 * names match ignoring ASCII case. Load replaces the whole object, and Save writes Text() through
 * an atomic file replace.
 */
#include "experiment/ini_file.h"

#include "platform/atomic_file.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>

namespace kyt {

namespace {

bool Blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && Blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && Blank(text.back()))
        text.remove_suffix(1);
    return text;
}

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // Only ASCII letters are folded; all other bytes, UTF-8 ones included, must match exactly.
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

// The name of a "[name]" line, or nothing for any other line.
std::optional<std::string_view> SectionName(std::string_view line) {
    line = Trim(line);
    if (line.size() < 2 || line.front() != '[' || line.back() != ']')
        return std::nullopt;
    return Trim(line.substr(1, line.size() - 2));
}

struct TKeyLine {
    std::string_view Key;
    std::string_view Value;
};

std::optional<TKeyLine> KeyLine(std::string_view line) {
    const std::string_view trimmed = Trim(line);
    // A line starting with ';' or '#' is a comment even when it holds '='.
    if (trimmed.empty() || trimmed.front() == ';' || trimmed.front() == '#')
        return std::nullopt;
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos)
        return std::nullopt;
    std::string_view value = Trim(line.substr(equals + 1));
    // A value wrapped in a matching pair of quotes loses them, so blanks inside the quotes survive
    // the trimming.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return TKeyLine{Trim(line.substr(0, equals)), value};
}

std::string ValueText(std::string_view value) {
    // A value is quoted only when reading it back would change it: leading or trailing blanks
    // would be trimmed, and a leading quote would be stripped. A value with a leading blank is
    // stored in double quotes and read back with the blank.
    const bool guarded = !value.empty() && (Blank(value.front()) || Blank(value.back()) ||
                                            value.front() == '"' || value.front() == '\'');
    return guarded ? "\"" + std::string(value) + "\"" : std::string(value);
}

} // namespace

// Splits on '\n' and drops one '\r' before it. A final line break adds no empty line, so
// "a\r\nb\n" gives the lines a and b.
TIniFile::TIniFile(std::string_view text) {
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines_.emplace_back(line);
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
}

TStoreResult TIniFile::Load(const std::filesystem::path& path, TIniFile& out) {
    std::error_code error;
    if (!std::filesystem::exists(path, error)) {
        // A missing file is not an error: it loads as an empty file, and the first save creates
        // it.
        out = TIniFile();
        return TStoreResult::Success();
    }
    std::ifstream in(path, std::ios::binary);
    // EIO gives the message when the failed open left errno at 0.
    if (!in)
        return TStoreResult::Failure("Cannot read \"" + path.string() +
                                     "\": " + std::strerror(errno ? errno : EIO));
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return TStoreResult::Failure("Cannot read \"" + path.string() +
                                     "\": " + std::strerror(EIO));
    out = TIniFile(text);
    return TStoreResult::Success();
}

TStoreResult TIniFile::Save(const std::filesystem::path& path) const {
    std::string error;
    if (!WriteFileAtomically(path, Text(), &error))
        return TStoreResult::Failure(error);
    return TStoreResult::Success();
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key,
                                 std::string_view fallback) const {
    bool inSection = false;
    // Later sections with the same name are searched too; the first matching key wins.
    for (const std::string& line : lines_) {
        if (const auto name = SectionName(line)) {
            inSection = SameName(*name, section);
        } else if (inSection) {
            const auto entry = KeyLine(line);
            if (entry && SameName(entry->Key, key))
                return std::string(entry->Value);
        }
    }
    return std::string(fallback);
}

TStoreResult TIniFile::WriteString(std::string_view section, std::string_view key,
                                   std::string_view value) {
    // Each line is one entry, so a value with a line break could not be read back.
    if (value.find_first_of("\r\n") != std::string_view::npos)
        return TStoreResult::Failure("The value of \"" + std::string(key) +
                                     "\" holds a line break and cannot be stored");
    const std::string line = std::string(key) + "=" + ValueText(value);
    bool inSection = false;
    // sectionEnd moves past each non-blank line of the section, so a new key goes before the blank
    // lines that separate it from the next section.
    size_t sectionEnd = lines_.size(); // where a new key of the section goes
    bool found = false;
    for (size_t i = 0; i < lines_.size(); ++i) {
        if (const auto name = SectionName(lines_[i])) {
            // Only the first section with that name is searched and changed.
            if (inSection)
                break;
            inSection = SameName(*name, section);
            if (inSection) {
                found = true;
                sectionEnd = i + 1;
            }
        } else if (inSection) {
            const auto entry = KeyLine(lines_[i]);
            if (entry && SameName(entry->Key, key)) {
                // The existing key keeps its spelling and case; only the value is replaced.
                lines_[i] = std::string(entry->Key) + "=" + ValueText(value);
                return TStoreResult::Success();
            }
            if (!Trim(lines_[i]).empty())
                sectionEnd = i + 1;
        }
    }
    if (!found) {
        // A missing section goes at the end, after one blank separator line, with the key right
        // after its header: for the lines a=1 and section S this gives a=1, a blank line, [S],
        // then the key.
        if (!lines_.empty() && !Trim(lines_.back()).empty())
            lines_.emplace_back();
        lines_.push_back("[" + std::string(section) + "]");
        sectionEnd = lines_.size();
    }
    // For example, the lines [A], x=1, blank, [B] with a new key y in A put y right after x=1,
    // before the blank line.
    lines_.insert(lines_.begin() + std::ptrdiff_t(sectionEnd), line);
    return TStoreResult::Success();
}

std::string TIniFile::Text() const {
    // Each line gets a '\n', which reverses the constructor's split; a dropped '\r' is not
    // restored.
    std::string text;
    for (const std::string& line : lines_) {
        text += line;
        text += '\n';
    }
    return text;
}

} // namespace kyt
