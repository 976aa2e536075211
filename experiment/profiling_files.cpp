/*
 * Reads and writes profiling program files and builds the names of program and random-decision
 * files. A program is written as Windows-1252 text: the column count, the row count, then every
 * cell, column by column. Reading decodes the bytes to UTF-8 and splits them into lines. It then
 * checks both counts before filling a TProfilingProgram in the same order. Saving creates the
 * folder and goes through WriteFileAtomically. Loading reads the whole file and wraps any parse
 * error with the file's name.
 */
#include "experiment/profiling_files.h"

#include "platform/atomic_file.h"
#include "platform/safe_file_name.h"
#include "platform/windows1252.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace kyt {

namespace {

std::string Quoted(const std::filesystem::path& file) {
    return "\"" + file.string() + "\"";
}

// Splits after each LF (a CR before it dropped); text after the last line end is a line too.
std::vector<std::string_view> Lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // Only a CR directly before an LF is dropped. A final line without an LF keeps a trailing
        // CR, and text ending in LF yields no empty last line.
        if (end != std::string_view::npos && !line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    return lines;
}

bool ParseCount(std::string_view line, long long& count) {
    const char* end = line.data() + line.size();
    const auto [stop, error] = std::from_chars(line.data(), end, count);
    // An empty line is refused, as are spaces or trailing text: "8 " fails.
    return error == std::errc() && stop == end && !line.empty();
}

std::string CodePointText(char32_t c) {
    char text[16];
    // The code point is printed in hex with at least four digits, so 0x4E2D gives "U+4E2D".
    std::snprintf(text, sizeof text, "U+%04X", unsigned(c));
    return text;
}

} // namespace

TStoreResult ProgramFileBytes(const TProfilingProgram& program, std::string& bytes) {
    // Counts come first, then ColCount × RowCount cells. With 8 columns and 3 rows that is 2 + 24
    // lines.
    std::string text = std::to_string(TProfilingProgram::ColCount) + "\r\n" +
                       std::to_string(program.RowCount()) + "\r\n";
    for (int col = 0; col < TProfilingProgram::ColCount; ++col)
        for (int row = 0; row < program.RowCount(); ++row)
            text += program.Cell(col, row) + "\r\n";
    // The text is built in UTF-8 and converted once. The first character with no Windows-1252 byte
    // fails the whole save and is named in the message.
    const TEncodeResult encoded = Utf8ToWindows1252(text, bytes);
    if (!encoded.Ok)
        return TStoreResult::Failure("the program holds a character (" +
                                     CodePointText(encoded.Unrepresentable) +
                                     ") that a program file cannot store");
    return TStoreResult::Success();
}

std::optional<TProfilingProgram> ParseProgramFile(std::string_view bytes, std::string& error) {
    // The writer's encoding, whatever the bytes look like: Windows-1252 text can be valid UTF-8
    // too ("Ã©"). Only a byte-order mark, which a program file cannot start with otherwise (its
    // first line is a number), makes it UTF-8.
    std::string text;
    if (bytes.starts_with("\xEF\xBB\xBF")) {
        bytes.remove_prefix(3);
        // After a byte-order mark, bytes that are not valid UTF-8 are still read as Windows-1252.
        text = IsValidUtf8(bytes) ? std::string(bytes) : Windows1252ToUtf8(bytes);
    } else {
        text = Windows1252ToUtf8(bytes);
    }
    const std::vector<std::string_view> lines = Lines(text);
    long long cols = 0, rows = 0;
    // Both counts must be bare integers on the first two lines.
    if (lines.size() < 2 || !ParseCount(lines[0], cols) || !ParseCount(lines[1], rows)) {
        error = "it does not start with the column and row counts";
        return std::nullopt;
    }
    if (cols != TProfilingProgram::ColCount) {
        error = "it has " + std::to_string(cols) + " columns instead of " +
                std::to_string(TProfilingProgram::ColCount);
        return std::nullopt;
    }
    // The row count must be at least 2: the title row and one step.
    if (rows < 2 || rows > MaxProgramRows) {
        error = "its row count " + std::to_string(rows) + " is not from 2 to " +
                std::to_string(MaxProgramRows);
        return std::nullopt;
    }
    // This cannot overflow: cols equals ColCount here, and rows is at most MaxProgramRows.
    const size_t cells = size_t(cols * rows);
    std::vector<std::string_view> cellLines(lines.begin() + 2, lines.end());
    // Without its last line break, a file whose last cell is empty ends with the line break
    // of the cell before.
    if (cellLines.size() + 1 == cells && text.back() == '\n')
        cellLines.emplace_back();
    // Lines after the last cell are ignored; only too few lines fail.
    if (cellLines.size() < cells) {
        error = "it ends after " + std::to_string(cellLines.size()) + " of its " +
                std::to_string(cells) + " cells";
        return std::nullopt;
    }
    TProfilingProgram program{int(rows)};
    size_t line = 0;
    // Cells are filled column by column, the order ProgramFileBytes writes them in.
    for (int col = 0; col < TProfilingProgram::ColCount; ++col)
        for (int row = 0; row < int(rows); ++row)
            program.SetCell(col, row, std::string(cellLines[line++]));
    return program;
}

std::string ProgramNameError(std::string_view name) {
    if (name.empty())
        return "Please enter program name";
    // ".", ".." and the like, spaces around them or not, would make hidden or odd files.
    if (name.find('.') != std::string_view::npos &&
        name.find_first_not_of(". ") == std::string_view::npos)
        return "A program name cannot be made of dots only.";
    // Each byte is tested on its own, so UTF-8 multi-byte characters pass. Control bytes below
    // 0x20 and 0x7F are refused.
    for (char c : name)
        if (std::strchr("/\\:*?\"<>|", c) != nullptr || uint8_t(c) < 0x20 || c == 0x7F)
            return "A program name cannot contain / \\ : * ? \" < > | or control characters.";
    return {};
}

std::filesystem::path ProgramFilePath(const std::filesystem::path& folder, std::string_view name) {
    // The 4 leaves room for ".txt" when FileSafeName cuts the name.
    return folder / std::filesystem::path(FileSafeName(name, 4) + ".txt");
}

TStoreResult SaveProgramFile(const TProfilingProgram& program, const std::filesystem::path& file) {
    std::string bytes;
    if (TStoreResult encoded = ProgramFileBytes(program, bytes); !encoded)
        return TStoreResult::Failure("Cannot write " + Quoted(file) + ": " + encoded.Message);
    std::error_code ignored;
    // A failure to create the folder is ignored here; the write below then reports its own
    // failure.
    std::filesystem::create_directories(file.parent_path(), ignored);
    std::string error; // names the file and the reason
    if (!WriteFileAtomically(file, bytes, &error))
        return TStoreResult::Failure(error);
    return TStoreResult::Success();
}

std::optional<TProfilingProgram> LoadProgramFile(const std::filesystem::path& file,
                                                 std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "Cannot read " + Quoted(file) + ": " + std::strerror(errno);
        return std::nullopt;
    }
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // Only bad() is checked, because reading to the end sets eof and fail as a matter of course.
    if (in.bad()) {
        error = "Cannot read " + Quoted(file) + ": read error";
        return std::nullopt;
    }
    std::string why;
    std::optional<TProfilingProgram> program = ParseProgramFile(bytes, why);
    // The parser's reason is wrapped with the quoted file name and a closing period.
    if (!program)
        error = "Cannot load " + Quoted(file) + ": " + why + ".";
    return program;
}

std::vector<TProgramItem> ListPrograms(const std::filesystem::path& folder) {
    std::vector<TProgramItem> items;
    std::error_code error;
    // An iteration error, a missing folder included, ends the loop with whatever was gathered so
    // far.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        std::error_code typeError;
        // Entries whose type cannot be read are skipped.
        if (!it->is_regular_file(typeError))
            continue;
        std::string name = it->path().filename().string();
        // The last four characters go, counted as UTF-8 characters, not bytes.
        for (int cut = 0; cut < 4 && !name.empty(); ++cut) {
            // The size check keeps one byte for the pop_back below.
            while (name.size() > 1 && (uint8_t(name.back()) & 0xC0) == 0x80)
                name.pop_back();
            name.pop_back();
        }
        items.push_back({std::move(name), it->path()});
    }
    // Sorting compares the file names as paths, not the shown Text.
    std::sort(items.begin(), items.end(), [](const TProgramItem& a, const TProgramItem& b) {
        return a.File.filename() < b.File.filename();
    });
    return items;
}

std::string RandomFileBytes(const std::vector<std::string>& lines) {
    // The list starts with the UTF-8 byte-order mark.
    std::string bytes = "\xEF\xBB\xBF";
    for (const std::string& line : lines)
        bytes += line + "\r\n";
    return bytes;
}

std::string RandomFileName(std::string_view experiment, std::string_view deviceID) {
    // The unit and ".txt" tell the files apart: only the experiment's name may be cut.
    const std::string unit = " random " + FileSafeName(deviceID, 4 + 8);
    // The unit part is made safe on its own, then the experiment's name is cut to leave room for
    // it and for ".txt".
    return FileSafeName(experiment, unit.size() + 4) + unit;
}

} // namespace kyt
