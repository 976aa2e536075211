/*
 * Holds, for each volume of one unit, the standards' frequencies, known ODs and derived unit ODs,
 * and moves them between a frame's volume entries, the per-unit frequency text file, a
 * missing-standards message and the best-fit window's input. FillArray shapes the arrays from the
 * entries. Measured frequencies are then saved or loaded line by line. CalcODNormal turns them
 * into unit ODs, and FitInput reads both OD arrays, so CalcODNormal must run before FitInput for
 * its x values to mean anything.
 */
#include "calibration/calibration_curve.h"

#include "calibration/calibration_text.h"
#include "platform/atomic_file.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>

namespace kyt {

void TCalibrationCurve::SetArraysLen(std::size_t len) {
    // All three arrays stay one length, which Count relies on, since it reads HertzArr alone.
    HertzArr.resize(len, 0);
    STDArr.resize(len, 0);
    ODNormalArr.resize(len, 0);
}

void TCalibrationCurve::CalcODNormal() {
    for (std::size_t i = 0; i < Count(); ++i)
        ODNormalArr[i] = std::log10(HertzArr[0] / HertzArr[i]);
}

void FillArray(Tarr& arr, const std::vector<std::string>& entries, bool keepFrequencies) {
    // Resizing rather than clearing leaves the curves at indices that remain with their old
    // frequencies; with two curves and three entries, only the third curve starts new at 0 Hz.
    arr.resize(entries.size());
    for (std::size_t p = 0; p < entries.size(); ++p) {
        const std::string& entry = entries[p];
        const std::size_t equals = entry.find('=');
        const std::string name = entry.substr(0, equals);
        // An entry without '=' has no ODs, so its curve ends up with empty arrays and its whole
        // text is read as the volume.
        const std::vector<std::string> ods =
            equals == std::string::npos
                ? std::vector<std::string>{}
                : SplitCommaText(std::string_view(entry).substr(equals + 1));
        TCalibrationCurve& curve = arr[p];
        const auto ml = ParseCalibrationReal(name);
        // A volume no int holds is no volume.
        curve.ml = ml && std::isfinite(*ml) && std::fabs(*ml) < 2147483647.0L ? int(*ml) : 0;
        // Zeroing comes before SetArraysLen, so the resize keeps those zeros and any new standard
        // gets 0 as well.
        if (!keepFrequencies)
            curve.HertzArr.assign(curve.HertzArr.size(), 0);
        curve.SetArraysLen(ods.size());
        for (std::size_t i = 0; i < ods.size(); ++i) {
            const auto od = ParseCalibrationReal(ods[i]);
            curve.STDArr[i] = od ? *od : std::numeric_limits<long double>::quiet_NaN();
        }
    }
}

bool AllStandardsKnown(const Tarr& arr) {
    for (const TCalibrationCurve& curve : arr)
        for (long double od : curve.STDArr)
            if (!std::isfinite(od))
                return false;
    return true;
}

TTrimmedMean TrimmedMean(const std::vector<long double>& readings) {
    // Starting min and max far outside any reading lets the first reading replace both. With
    // readings 10, 12, 14 and 20, min is 10, max is 20 and mean is (56 − 30) / 2 = 13.
    TTrimmedMean result{9999999999.0L, -9999999999.0L, 0};
    long double sum = 0;
    for (long double r : readings) {
        if (r < result.min)
            result.min = r;
        if (r > result.max)
            result.max = r;
        sum += r;
    }
    result.mean = (sum - result.max - result.min) / (long double)(readings.size() - 2);
    return result;
}

std::vector<std::string> HertzFileLines(const Tarr& arr) {
    std::vector<std::string> lines;
    for (const TCalibrationCurve& curve : arr) {
        std::string line;
        for (std::size_t i = 0; i < curve.Count(); ++i)
            line += (i ? "," : "") + GeneralText(curve.HertzArr[i]);
        lines.push_back(std::move(line));
    }
    return lines;
}

bool SaveHertzToFile(const std::filesystem::path& file, const Tarr& arr) {
    std::error_code ec;
    // A folder that cannot be created returns false before any write is tried.
    std::filesystem::create_directories(file.parent_path(), ec);
    return !ec && WriteFileAtomically(file, TextFileBytes(HertzFileLines(arr)));
}

void ApplyHertzLines(const std::vector<std::string>& lines, Tarr& arr) {
    for (std::size_t k = 0; k < lines.size() && k < arr.size(); ++k) {
        const std::vector<std::string> values = SplitCommaText(lines[k]);
        for (std::size_t i = 0; i < values.size() && i < arr[k].Count(); ++i) {
            const auto hz = ParseCalibrationReal(values[i]);
            // Returning rather than breaking also leaves every later line unread.
            if (!hz)
                return;
            arr[k].HertzArr[i] = *hz;
        }
    }
}

void LoadHertzFromFile(const std::filesystem::path& file, Tarr& arr) {
    std::ifstream in(file, std::ios::binary);
    // A missing or unreadable file leaves the arrays as they were.
    if (!in)
        return;
    const std::string contents{std::istreambuf_iterator<char>(in),
                               std::istreambuf_iterator<char>()};
    ApplyHertzLines(TextLines(contents), arr);
}

std::string FixedText(long double x) {
    // NaN, which FillArray stores for an unreadable OD, and infinities go through GeneralText
    // instead of the fixed form.
    if (!std::isfinite(x))
        return GeneralText(x);
    char buffer[128];
    const auto written =
        std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::fixed, 2);
    // to_chars writes no terminator; written.ptr marks the end, so 0.5 becomes "0.50".
    return std::string(buffer, written.ptr);
}

std::string MissingStandardsText(const Tarr& arr) {
    std::string list;
    for (const TCalibrationCurve& curve : arr)
        for (std::size_t i = 0; i < curve.Count(); ++i)
            if (curve.HertzArr[i] == 0)
                list += std::to_string(curve.ml) + "ml " + FixedText(curve.STDArr[i]) + "\n";
    return list.empty() ? list : "This standards are not calibrated:\n" + list;
}

TFitInput FitInput(const TCalibrationCurve& curve) {
    TFitInput input;
    // Each text list starts with its row title before the standards' values, giving the three
    // lines a calibration file holds for the block.
    std::vector<std::string> num{"Std#"}, od{"Std OD"}, unit{"Unit OD"};
    for (std::size_t i = 0; i < curve.Count(); ++i) {
        num.push_back(std::to_string(i));
        od.push_back(GeneralText(curve.STDArr[i]));
        unit.push_back(GeneralText(curve.ODNormalArr[i]));
        // x is the unit OD and y the known OD, both narrowed from long double to double for the
        // fitting window.
        input.x.push_back(double(curve.ODNormalArr[i]));
        input.y.push_back(double(curve.STDArr[i]));
    }
    input.stdNum = CommaText(num);
    input.stdOD = CommaText(od);
    input.unitOD = CommaText(unit);
    return input;
}

} // namespace kyt
