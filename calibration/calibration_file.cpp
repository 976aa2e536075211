/*
 * Reads, checks and writes calibration files made of a count line followed by that many blocks of
 * LinesPerVolumeBlock lines, one per volume. ParseCalibrationFile only splits the text into
 * blocks, and ToCoefficients then reads each block into a numeric row. Every refusal is an
 * ECalibrationFileError that names the file and, where a value is at fault, its line as an editor
 * counts it. Writing rebuilds the count line from the blocks and goes through WriteFileAtomically.
 * CalibrationsHolding lists the calibration folders that hold a file for each given unit ID.
 */
#include "calibration/calibration_file.h"

#include "calibration/calibration_text.h"
#include "link/od_models.h"
#include "platform/atomic_file.h"
#include "platform/safe_file_name.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>

namespace kyt {

namespace {

[[noreturn]] void Refuse(const std::string& name, const std::string& what) {
    throw ECalibrationFileError("The calibration file " + name + " " + what);
}

std::string LineNumber(size_t block, int line) {
    // Counted from 1, as an editor shows them: line 1 holds the block count.
    return std::to_string(block * LinesPerVolumeBlock + size_t(line) + 2);
}

long double ValueOf(const std::string& name, std::string_view text, size_t block, int line) {
    const auto value = ParseCalibrationReal(text);
    // Refuse throws, so the return below is reached only when the text reads.
    if (!value)
        Refuse(name, "holds \"" + std::string(text) + "\" where a number is expected (line " +
                         LineNumber(block, line) + ").");
    return *value;
}

char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool LessIgnoringCase(const std::string& a, const std::string& b) {
    const bool less =
        std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                     [](char x, char y) { return LowerAscii(x) < LowerAscii(y); });
    const bool greater =
        std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(),
                                     [](char x, char y) { return LowerAscii(x) < LowerAscii(y); });
    // Names equal but for case keep a fixed order.
    return less || (!greater && a < b);
}

} // namespace

TCalibrationFile ParseCalibrationFile(std::string_view contents, const std::string& name) {
    const std::vector<std::string> lines = TextLines(contents);
    if (lines.empty())
        Refuse(name, "is empty.");
    const auto count = ParseCalibrationReal(lines[0]);
    // The count must be a finite, whole, non-negative number: "2" passes, "2.5" and "x" are
    // refused here, and 0 gets its own message below.
    if (!count || !std::isfinite(*count) || *count != std::trunc(*count) || *count < 0)
        Refuse(name, "does not start with its number of volumes (\"" + lines[0] + "\").");
    if (*count < 1)
        Refuse(name, "holds no volume calibration.");
    // The division is done as a real. With 2 × LinesPerVolumeBlock + 1 lines, a count of 2 fits
    // exactly and 3 is refused; lines past the last block are ignored.
    const auto needed = static_cast<long double>(lines.size() - 1) / LinesPerVolumeBlock;
    if (*count > needed)
        Refuse(name, "is too short for its " + GeneralText(*count) + " volumes.");

    TCalibrationFile file;
    file.Name = name;
    file.Blocks.resize(static_cast<size_t>(*count));
    for (size_t b = 0; b < file.Blocks.size(); ++b)
        for (int l = 0; l < LinesPerVolumeBlock; ++l)
            file.Blocks[b].Lines[size_t(l)] = lines[1 + b * LinesPerVolumeBlock + size_t(l)];
    return file;
}

TCalibrationFile ReadCalibrationFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::error_code ec;
    // A folder is refused by name even when the stream opened; errno is consulted only when the
    // stream did not open.
    if (!in || std::filesystem::is_directory(path, ec))
        Refuse(path.string(), "cannot be read: " +
                                  std::string(in ? "it is a folder" : std::strerror(errno)) + ".");
    std::ostringstream contents;
    contents << in.rdbuf();
    // bad() catches a read that failed partway; the text is parsed only when it did not.
    if (in.bad())
        Refuse(path.string(), "cannot be read.");
    return ParseCalibrationFile(contents.str(), path.string());
}

std::vector<std::string> CalibrationFileLines(const std::vector<TCalibrationBlock>& blocks) {
    std::vector<std::string> lines;
    lines.reserve(1 + blocks.size() * LinesPerVolumeBlock);
    // The count is written from the blocks themselves, so it always matches what follows, and
    // parsing the result gives the same blocks back.
    lines.push_back(std::to_string(blocks.size()));
    for (const TCalibrationBlock& block : blocks)
        lines.insert(lines.end(), block.Lines.begin(), block.Lines.end());
    return lines;
}

std::string CalibrationFileBytes(const std::vector<TCalibrationBlock>& blocks) {
    return TextFileBytes(CalibrationFileLines(blocks));
}

bool WriteCalibrationFile(const std::filesystem::path& path,
                          const std::vector<TCalibrationBlock>& blocks, std::string* error) {
    return WriteFileAtomically(path, CalibrationFileBytes(blocks), error);
}

TCoefficients ToCoefficients(const TCalibrationFile& file) {
    TCoefficients table;
    table.reserve(file.Blocks.size());
    for (size_t b = 0; b < file.Blocks.size(); ++b) {
        const TCalibrationBlock& block = file.Blocks[b];
        std::string volumeText = block.Lines[TCalibrationBlock::VolumeLine];
        // Volume "@10" reads as 10; "@10.5" is refused as not whole.
        std::erase(volumeText, '@');
        const long double volume = ValueOf(file.Name, volumeText, b, TCalibrationBlock::VolumeLine);
        if (!std::isfinite(volume) || volume != std::trunc(volume))
            Refuse(file.Name, "holds the volume \"" + volumeText +
                                  "\", which is not a whole number (line " +
                                  LineNumber(b, TCalibrationBlock::VolumeLine) + ").");
        // Each row holds the volume, the model's index and the blank value, then the parameters in
        // file order.
        std::vector<long double> row{
            volume,
            static_cast<long double>(FormulaToIndex(block.Lines[TCalibrationBlock::ModelLine])),
            ValueOf(file.Name, block.Lines[TCalibrationBlock::BlankLine], b,
                    TCalibrationBlock::BlankLine)};
        for (const std::string& item : SplitCommaText(block.Lines[TCalibrationBlock::ParamLine])) {
            // Only the text after the first '=' is read, so "a=1.5" adds 1.5 and its name is not
            // kept.
            const size_t equals = item.find('=');
            if (equals == std::string::npos)
                Refuse(file.Name, "holds the parameter \"" + item + "\" without a value (line " +
                                      LineNumber(b, TCalibrationBlock::ParamLine) + ").");
            row.push_back(ValueOf(file.Name, std::string_view(item).substr(equals + 1), b,
                                  TCalibrationBlock::ParamLine));
        }
        table.push_back(std::move(row));
    }
    return table;
}

int FormulaToIndex(std::string_view text) {
    static constexpr std::array<std::string_view, 10> Names{
        "Linear",    "Exp",         "Log1",        "Log2", "Hill",
        "Michaelis", "4 Parameter", "5 Parameter", "Poly", "Rational"};
    // The first name found anywhere in the text wins, case-sensitively, counted from 1: "Log2 ..."
    // gives 4. Text that matches none gives ModelUnknown.
    for (size_t i = 0; i < Names.size(); ++i)
        if (text.find(Names[i]) != std::string_view::npos)
            return int(i) + 1;
    return formcurve::ModelUnknown;
}

bool IsPlainFileName(std::string_view id) {
    // Empty text, ".", "..", and any text with '/' or NUL are refused.
    return !id.empty() && id != "." && id != ".." && id.find('/') == std::string_view::npos &&
           id.find('\0') == std::string_view::npos;
}

std::string UnitFileName(std::string_view ID, std::string_view extension) {
    // The name comes from FileSafeName, which is given the extension's length, with the extension
    // appended.
    return FileSafeName(ID, extension.size()) + std::string(extension);
}

std::vector<std::string> CalibrationsHolding(const std::filesystem::path& calibrationsFolder,
                                             const std::vector<std::string>& ids) {
    std::vector<std::string> names;
    // One ID that is not a plain name gives an empty list before the folder is read.
    for (const std::string& id : ids)
        if (!IsPlainFileName(id))
            return names;
    std::error_code ec;
    std::filesystem::directory_iterator it(calibrationsFolder, ec), end;
    // An iteration error ends the scan and keeps the names found so far; a folder that cannot be
    // opened gives an empty list.
    for (; !ec && it != end; it.increment(ec)) {
        std::error_code kind;
        if (!it->is_directory(kind))
            continue;
        // With no IDs every subfolder qualifies; otherwise a folder counts only when each ID has a
        // regular file there.
        const bool holdsAll = std::all_of(ids.begin(), ids.end(), [&](const std::string& id) {
            std::error_code file;
            return std::filesystem::is_regular_file(
                it->path() / UnitFileName(id, CalibrationFileExtension), file);
        });
        if (holdsAll)
            names.push_back(it->path().filename().string());
    }
    // Folder names are sorted ignoring ASCII case.
    std::sort(names.begin(), names.end(), LessIgnoringCase);
    return names;
}

} // namespace kyt
