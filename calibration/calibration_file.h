#pragma once

#include "link/coefficients.h"

#include <array>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kyt {

// A unit's calibration file, data folder + "Calibrations/" + calibration name + "/" + device ID +
// ".stdb": line 0 the number of volume blocks, then seven lines per block in ascending volume:
//   "@" + volume (whole ml), blank frequency (Hz), "Std#,0,1,...", "\"Std OD\",<ODs>",
//   "\"Unit OD\",<unit ODs>", fit name + " " + formula, "name=value,name=value,...".
// UTF-8 with a byte-order mark, CR LF after each line. This is the program's one reader and
// writer of it: the setup frame loads it into a port, the review and the editor show and
// rewrite its lines.

inline constexpr const char* CalibrationFileExtension = ".stdb";
inline constexpr int LinesPerVolumeBlock = 7;

// The file a unit's `extension` file (".stdb", ".txt") is given: the device ID made a safe file
// name, so that whatever a unit calls itself the file stays in its folder.
std::string UnitFileName(std::string_view ID, std::string_view extension);

// A file that cannot be used; the message names the file and what is wrong.
class ECalibrationFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One volume's seven lines, as text.
struct TCalibrationBlock {
    enum Line { VolumeLine, BlankLine, StdNumLine, StdODLine, UnitODLine, ModelLine, ParamLine };
    std::array<std::string, LinesPerVolumeBlock> Lines;

    friend bool operator==(const TCalibrationBlock&, const TCalibrationBlock&) = default;
};

struct TCalibrationFile {
    // Where the file was read from, for messages; empty for one built in memory.
    std::string Name;
    std::vector<TCalibrationBlock> Blocks;
};

// Splits a file's text into its blocks. Refused, naming `name`: a first line that is not a
// whole number of at least one block, or fewer lines than its blocks need. Lines after the
// last block are ignored.
TCalibrationFile ParseCalibrationFile(std::string_view contents, const std::string& name);

// Reads and parses the file; a file that cannot be read is refused as well.
TCalibrationFile ReadCalibrationFile(const std::filesystem::path& path);

// The lines of the file: the block count, then every block's lines.
std::vector<std::string> CalibrationFileLines(const std::vector<TCalibrationBlock>& blocks);

// The file's bytes (byte-order mark, CR LF line ends).
std::string CalibrationFileBytes(const std::vector<TCalibrationBlock>& blocks);

// Writes the file whole or not at all; false with `error` set when it could not be written.
bool WriteCalibrationFile(const std::filesystem::path& path,
                          const std::vector<TCalibrationBlock>& blocks, std::string* error);

// The port's calibration table: per block [volume, FormulaToIndex(model line), blank frequency,
// the values of the parameter line's items in order]. A volume that is not a whole number, a
// value that does not convert or a parameter item without "=" is refused, naming the file.
TCoefficients ToCoefficients(const TCalibrationFile& file);

// The model number of a model line: the first of "Linear", "Exp", "Log1", "Log2", "Hill",
// "Michaelis", "4 Parameter", "5 Parameter", "Poly", "Rational" that it contains (case
// matters) gives 1..10; none gives 255.
int FormulaToIndex(std::string_view text);

// The calibration names under `calibrationsFolder` (its subfolders, sorted ignoring case) that
// hold a calibration file for every one of `ids`; every calibration when `ids` is empty. An ID
// that is not a plain file name (empty, ".", "..", or holding '/' or NUL) is held by none.
std::vector<std::string> CalibrationsHolding(const std::filesystem::path& calibrationsFolder,
                                             const std::vector<std::string>& ids);

// True when `id` can name a file inside a folder and nowhere else.
bool IsPlainFileName(std::string_view id);

} // namespace kyt
