#pragma once

#include "experiment/profiling_program.h"
#include "experiment/store_result.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kyt {

// The folders under the data folder that hold programs and random decisions.
inline constexpr std::string_view ProgramFolderName = "Profiling";
inline constexpr std::string_view RandomFolderName = "Tmp random profiling saves";

// A program file: in Windows-1252, each line ended by CR LF: the column count, the row count,
// then every cell, column after column, each column from row 0 down.
// Fails when a cell holds a character Windows-1252 cannot hold.
TStoreResult ProgramFileBytes(const TProfilingProgram& program, std::string& bytes);

// Reads a program file's bytes: Windows-1252, as written, unless they start with a UTF-8
// byte-order mark; LF line ends and a missing last line end are accepted. Exactly 8 columns and 2
// to MaxProgramRows rows. On failure `error` says why and nothing is returned.
inline constexpr int MaxProgramRows = 10000;
std::optional<TProfilingProgram> ParseProgramFile(std::string_view bytes, std::string& error);

// Why `name` cannot name a program file, or "" when it can.
std::string ProgramNameError(std::string_view name);

// The program file of `name` in `folder`; a name too long for the file system is cut so that
// ".txt" still fits.
std::filesystem::path ProgramFilePath(const std::filesystem::path& folder, std::string_view name);

// Writes `program` as `file` whole or not at all; a failure names the file and the reason.
TStoreResult SaveProgramFile(const TProfilingProgram& program, const std::filesystem::path& file);
// Reads `file`; a failure names the file and the reason.
std::optional<TProfilingProgram> LoadProgramFile(const std::filesystem::path& file,
                                                 std::string& error);

// One entry of the saved-program list: the file's name without its last four characters, and
// the file itself, which Load and Delete act on.
struct TProgramItem {
    std::string Text;
    std::filesystem::path File;
};

// Every file (no folders) in `folder`, sorted by name; an unreadable or missing folder lists
// nothing.
std::vector<TProgramItem> ListPrograms(const std::filesystem::path& folder);

// The random-decision lines as a text file: UTF-8 with a byte-order mark, CR LF after each line.
std::string RandomFileBytes(const std::vector<std::string>& lines);

// The name N of a unit's random-decision file (without ".txt"): the experiment's name +
// " random " + the device ID, made safe as a file name; the experiment's name is cut so that
// N + ".txt" fits.
std::string RandomFileName(std::string_view experiment, std::string_view deviceID);

} // namespace kyt
