#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kyt {

// Moves a folder to the desktop's trash (QFile::moveToTrash in the shell, a fake in tests).
class ITrash {
public:
    virtual ~ITrash() = default;
    virtual bool MoveToTrash(const std::filesystem::path& path) = 0;
};

inline constexpr const char* EnterNameMessage = "Please enter calibration name";
inline constexpr const char* BadNameMessage =
    "A calibration name cannot contain / \\ : * ? \" < > | or control characters.";
inline constexpr const char* NameExistsMessage =
    "That calibration name already exists, please enter another name.";

// The name as a calibration folder takes it: without surrounding blanks.
std::string TrimName(std::string_view name);
// Why `name` (trimmed) cannot name a calibration folder; nothing when it can. Calibration names
// are path components: empty, ".", ".." and the characters of BadNameMessage are refused.
std::optional<std::string> CalibrationNameError(std::string_view name);

// The calibrations under the data folder's "Calibrations": one folder per calibration, holding
// its template (named like the folder) and its units' ".stdb" files. Every name it is given
// must have passed CalibrationNameError; it never touches anything outside its folder.
class TCalibrationStore {
public:
    TCalibrationStore(std::filesystem::path calibrations, ITrash& trash);

    const std::filesystem::path& Folder() const { return folder_; }
    std::filesystem::path FolderOf(const std::string& name) const { return folder_ / name; }
    std::filesystem::path TemplateOf(const std::string& name) const {
        return folder_ / name / name;
    }

    // The calibration folders, sorted ignoring case.
    std::vector<std::string> Names() const;
    // The listed name equal to `name` ignoring case, if any.
    std::optional<std::string> Find(std::string_view name) const;
    // The ".stdb" files of a calibration, sorted ignoring case.
    std::vector<std::string> UnitFiles(const std::string& name) const;

    // Moves the calibration's folder, template inside renamed too. Refused (false, `error` set)
    // when the target exists, ignoring case, or the move fails.
    bool Rename(const std::string& from, const std::string& to, std::string* error);
    // The folder with everything in it to the trash; an empty name does nothing.
    bool Delete(const std::string& name);

private:
    std::filesystem::path folder_;
    ITrash& trash_;
};

// Sorts ignoring (ASCII) case, ties in byte order.
void SortIgnoringCase(std::vector<std::string>& names);
bool EqualIgnoringCase(std::string_view a, std::string_view b);

} // namespace kyt
