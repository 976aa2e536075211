#pragma once

#include "calibration/stored_fit.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kyt {

// One tab of the calibration review: a calibrated volume with its standards and fit, or a whole
// millilitre between two calibrated volumes, drawn from their fits.
struct TReviewFrame {
    int ml = 0;
    std::string Caption; // "10ml" for a calibrated volume, "11 ml" for one between
    // The grid's columns, row 0 the file's captions: standard numbers, standard OD, unit OD.
    std::vector<std::string> StdNum, StdOD, UnitOD;
    std::string Formula;            // the block's model line
    std::vector<std::string> Coeff; // the block's parameter items, "name=value"
    // For a volume between two: the calibrated frames just below and just above.
    std::size_t Prev = 0, Next = 0;
};

// What the chart shows for a tab.
struct TReviewChart {
    std::string LineTitle;  // "Fit 10ml"
    std::string PointTitle; // "10ml"; empty for an interpolated volume (kept out of the legend)
    TCurvePoints Points;    // the standards: (unit OD, standard OD)
    TCurvePoints Curve;
};

// The "Calibration Results" window's content for one calibration file.
class TCalibrationReview {
public:
    // Refused with ECalibrationFileError naming the file: a file that cannot be read, a count
    // line that is not a number, too few lines, a volume line that is not a whole number, or
    // volumes more than 10000 whole millilitres apart in all.
    static TCalibrationReview Read(const std::filesystem::path& file);
    static TCalibrationReview Parse(std::string_view contents, const std::string& name);

    const std::string& FileName() const { return fFileName; }
    const std::vector<TReviewFrame>& Real() const { return fReal; }
    const std::vector<TReviewFrame>& Calculated() const { return fCalculated; }

    // The standards and the fit of a calibrated volume, from x = -0.20 (0.01 for models without
    // a value at 0) to the ceiling of the last standard's unit OD; a value that does not read
    // ends the curve, the points stay.
    TReviewChart RealCurve(std::size_t k) const;
    // The blend w·next + (1 − w)·previous, w = (ml − previous ml) / (next ml − previous ml), from
    // x = -0.20 to below the larger ceiling of the two last unit ODs; empty when either fit or
    // unit OD does not read.
    TReviewChart CalculatedCurve(std::size_t j) const;

private:
    std::string fFileName;
    std::vector<TReviewFrame> fReal, fCalculated;
};

} // namespace kyt
