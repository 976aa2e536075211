/*
 * Manages the calibrations folder, where each subfolder is a calibration and its .stdb files
 * belong to units. Name comparison and sorting ignore ASCII case, so Find and Rename's clash check
 * treat "Std" and "std" as one name while the spelling on disk is kept. UnitFiles, Rename and
 * Delete first refuse any name CalibrationNameError rejects, so the name stays one path component.
 * Deleting hands the folder to the trash interface instead of removing it.
 */
#include "calibration/calibration_store.h"

#include <algorithm>
#include <cctype>

namespace kyt {

namespace {

char Lower(char c) {
    return char(std::tolower(static_cast<unsigned char>(c)));
}

// Case-insensitive order with a plain byte comparison as tie-break: "ABC" sorts before "abc",
// giving std::sort a strict order even for names differing only in case.
bool LessIgnoringCase(const std::string& a, const std::string& b) {
    const bool less = std::lexicographical_compare(
        a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) { return Lower(x) < Lower(y); });
    if (less || !EqualIgnoringCase(a, b))
        return less;
    return a < b;
}

} // namespace

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return Lower(x) == Lower(y); });
}

void SortIgnoringCase(std::vector<std::string>& names) {
    std::sort(names.begin(), names.end(), LessIgnoringCase);
}

// Only spaces and tabs are trimmed, not other whitespace.
std::string TrimName(std::string_view name) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!name.empty() && blank(name.front()))
        name.remove_prefix(1);
    while (!name.empty() && blank(name.back()))
        name.remove_suffix(1);
    return std::string(name);
}

std::optional<std::string> CalibrationNameError(std::string_view raw) {
    const std::string name = TrimName(raw);
    if (name.empty())
        return EnterNameMessage;
    if (name == "." || name == "..")
        return BadNameMessage;
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F ||
            std::string_view("/\\:*?\"<>|").find(char(c)) != std::string_view::npos)
            return BadNameMessage;
    return std::nullopt;
}

TCalibrationStore::TCalibrationStore(std::filesystem::path calibrations, ITrash& trash)
    : folder_(std::move(calibrations)), trash_(trash) {}

std::vector<std::string> TCalibrationStore::Names() const {
    std::vector<std::string> names;
    std::error_code ec;
    // A missing or unreadable folder, or an error while stepping, ends the listing quietly; only
    // subfolders count.
    for (std::filesystem::directory_iterator it(folder_, ec), end; !ec && it != end;
         it.increment(ec))
        if (it->is_directory(ec))
            names.push_back(it->path().filename().string());
    SortIgnoringCase(names);
    return names;
}

// Returns the name as spelled on disk, the first case-insensitive match in sorted order.
std::optional<std::string> TCalibrationStore::Find(std::string_view name) const {
    for (const std::string& n : Names())
        if (EqualIgnoringCase(n, name))
            return n;
    return std::nullopt;
}

std::vector<std::string> TCalibrationStore::UnitFiles(const std::string& name) const {
    std::vector<std::string> files;
    // A rejected name gives an empty list without reading any folder.
    if (CalibrationNameError(name))
        return files;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(FolderOf(name), ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string file = it->path().filename().string();
        // Requiring more than five characters skips a file named only ".stdb"; the extension match
        // ignores case, so "A.STDB" counts.
        if (it->is_regular_file(ec) && file.size() > 5 &&
            EqualIgnoringCase(std::string_view(file).substr(file.size() - 5), ".stdb"))
            files.push_back(file);
    }
    SortIgnoringCase(files);
    return files;
}

bool TCalibrationStore::Rename(const std::string& from, const std::string& to, std::string* error) {
    const auto fail = [&](std::string why) {
        if (error)
            *error = std::move(why);
        return false;
    };
    if (auto why = CalibrationNameError(from))
        return fail(*why);
    if (auto why = CalibrationNameError(to))
        return fail(*why);
    // A change of case only is a rename of the folder itself.
    if (const auto existing = Find(to); existing && !EqualIgnoringCase(from, to))
        return fail(NameExistsMessage);
    std::error_code ec;
    std::filesystem::rename(FolderOf(from), FolderOf(to), ec);
    if (ec)
        return fail(FolderOf(from).string() + ": " + ec.message());
    // A file or folder inside named like the old calibration is moved to the new template name;
    // failure of that step does not fail the rename.
    if (std::filesystem::exists(folder_ / to / from, ec))
        std::filesystem::rename(folder_ / to / from, TemplateOf(to), ec);
    return true;
}

bool TCalibrationStore::Delete(const std::string& name) {
    // A rejected or missing calibration returns false without touching the trash; otherwise the
    // result is the trash's.
    if (name.empty() || CalibrationNameError(name))
        return false;
    std::error_code ec;
    if (!std::filesystem::exists(FolderOf(name), ec))
        return false;
    return trash_.MoveToTrash(FolderOf(name));
}

} // namespace kyt
