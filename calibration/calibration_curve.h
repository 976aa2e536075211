#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kyt {

// One volume of one unit: the standards' measured frequencies (0 while not measured), their
// known ODs (NaN where the template has none yet) and their unit ODs.
struct TCalibrationCurve {
    int ml = 0;
    std::vector<long double> HertzArr, STDArr, ODNormalArr;

    std::size_t Count() const { return HertzArr.size(); }
    // All three arrays get `len` entries; those that remain keep their values, new ones are 0.
    void SetArraysLen(std::size_t len);
    // ODNormalArr[i] := log10(HertzArr[0] / HertzArr[i]); the blank's own is 0.
    void CalcODNormal();
};
using Tarr = std::vector<TCalibrationCurve>;

// Rebuilds the arrays from a frame's volume entries ("<ml>=<ODs>"): one element per entry,
// those that remain keep their frequencies. An OD that does not read is NaN (not set).
// `keepFrequencies` false resets every frequency to 0 (another calibration's template).
void FillArray(Tarr& arr, const std::vector<std::string>& entries, bool keepFrequencies);

// Whether every standard has a known OD (Curve needs a saved template).
bool AllStandardsKnown(const Tarr& arr);

// The readings of one standard: exactly one smallest and one largest are dropped from the mean.
struct TTrimmedMean {
    long double min = 0, max = 0, mean = 0;
};
// Needs at least 3 readings.
TTrimmedMean TrimmedMean(const std::vector<long double>& readings);

// The frequency file, data folder + "Tmp/" + calibration + "/" + ID + ".txt": one line per
// volume, the frequencies of its standards in shortest general form separated by ",".
std::vector<std::string> HertzFileLines(const Tarr& arr);
// Writes it whole or not at all, creating the folders; false when it could not be written.
bool SaveHertzToFile(const std::filesystem::path& file, const Tarr& arr);
// Reads it into the arrays when it exists. What does not fit the arrays (more lines than
// volumes, more values than standards) is ignored; a value that does not read stops the
// reading, keeping what was read before it.
void LoadHertzFromFile(const std::filesystem::path& file, Tarr& arr);
void ApplyHertzLines(const std::vector<std::string>& lines, Tarr& arr);

// "This standards are not calibrated:\n" and one "<ml>ml <OD, 2 decimals>\n" per standard whose
// frequency is 0; empty when all are measured.
std::string MissingStandardsText(const Tarr& arr);

// What the best-fit window gets for one volume (after CalcODNormal).
struct TFitInput {
    std::string stdNum, stdOD, unitOD; // the calibration file's lines
    std::vector<double> x, y;          // unit OD, standard OD
};
TFitInput FitInput(const TCalibrationCurve& curve);

// "%f" of the design: fixed, two decimals.
std::string FixedText(long double x);

} // namespace kyt
