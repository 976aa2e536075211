/*
 * Builds the calibration review's tabs and chart data from one calibration file. Parse turns each
 * block into a calibrated-volume frame holding its grid columns, model line and parameter items,
 * then adds one frame per whole millilitre strictly between neighbouring calibrated volumes,
 * pointing at the two frames around it. RealCurve plots a calibrated volume's standards and
 * samples its stored fit every 0.01 of unit OD; CalculatedCurve blends the two neighbouring fits
 * linearly by volume. Both end the curve near the ceiling of the last standard's unit OD, read by
 * LastCeiling from the frame's last grid row.
 */
#include "calibration/calibration_review.h"

#include "calibration/calibration_file.h"
#include "calibration/calibration_text.h"
#include "link/od_models.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <optional>
#include <sstream>

namespace kyt {

namespace {

// Unit ODs are log10 of a frequency ratio: beyond this a chart would only draw a damaged file.
constexpr long double MaxCeiling = 100;
// Far more whole millilitres between calibrated volumes than any tube holds.
constexpr long long MaxInterpolatedVolumes = 10000;

// All-blank text gives an empty view; otherwise spaces and tabs are cut from both ends only.
std::string_view Trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The whole trimmed text must be an int: " 12 " gives 12, while "12.5", "12ml", "" or a value past
// int's range give nothing.
std::optional<int> WholeNumber(std::string_view text) {
    text = Trimmed(text);
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// The ceiling of the unit OD in the frame's last grid row.
std::optional<long double> LastCeiling(const TReviewFrame& frame) {
    // The last grid row is StdNum.size() - 1; with only the caption row, that row is the caption
    // and does not parse.
    if (frame.StdNum.empty() || frame.UnitOD.size() < frame.StdNum.size())
        return std::nullopt;
    const auto value = ParseCalibrationReal(frame.UnitOD[frame.StdNum.size() - 1]);
    if (!value || !std::isfinite(*value))
        return std::nullopt;
    // A last unit OD of 1.23 gives ceiling 2; a ceiling beyond ±100 is refused instead of drawn.
    const long double ceiling = std::ceil(*value);
    if (std::fabs(ceiling) > MaxCeiling)
        return std::nullopt;
    return ceiling;
}

} // namespace

TCalibrationReview TCalibrationReview::Read(const std::filesystem::path& file) {
    // Binary mode hands the byte-order mark and CR LF ends to the parser unchanged.
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    // Copying from an empty file inserts nothing and sets failbit, so an empty file is refused
    // here too.
    if (!in || !(text << in.rdbuf()))
        throw ECalibrationFileError("Cannot read the calibration file " + file.string() + ".");
    return Parse(text.str(), file.string());
}

TCalibrationReview TCalibrationReview::Parse(std::string_view contents, const std::string& name) {
    const TCalibrationFile file = ParseCalibrationFile(contents, name);
    TCalibrationReview review;
    review.fFileName = name;
    for (const TCalibrationBlock& block : file.Blocks) {
        std::string volume = block.Lines[TCalibrationBlock::VolumeLine];
        // Only the first '@' is removed: "@10" reads as 10 and the caption becomes "10ml".
        if (const auto at = volume.find('@'); at != std::string::npos)
            volume.erase(at, 1);
        const auto ml = WholeNumber(volume);
        if (!ml)
            throw ECalibrationFileError("The volume line \"" +
                                        block.Lines[TCalibrationBlock::VolumeLine] + "\" of " +
                                        name + " is not a whole number.");
        TReviewFrame frame;
        frame.ml = *ml;
        frame.Caption = volume + "ml";
        frame.StdNum = SplitCommaText(block.Lines[TCalibrationBlock::StdNumLine]);
        frame.StdOD = SplitCommaText(block.Lines[TCalibrationBlock::StdODLine]);
        frame.UnitOD = SplitCommaText(block.Lines[TCalibrationBlock::UnitODLine]);
        // Padded or cut to the StdNum row count so every grid row has three cells, empty where the
        // file had fewer items.
        frame.StdOD.resize(frame.StdNum.size());
        frame.UnitOD.resize(frame.StdNum.size());
        frame.Formula = block.Lines[TCalibrationBlock::ModelLine];
        frame.Coeff = SplitCommaText(block.Lines[TCalibrationBlock::ParamLine]);
        review.fReal.push_back(std::move(frame));
    }
    // Counts the tabs before making them: volumes 10, 20, 30 give 9 + 9 = 18; equal or descending
    // neighbours add nothing, and long long keeps large int differences from overflowing.
    long long between = 0;
    for (std::size_t k = 0; k + 1 < review.fReal.size(); ++k)
        between += std::max(0LL, (long long)review.fReal[k + 1].ml - review.fReal[k].ml - 1);
    // A damaged volume line must not ask for a tab per millilitre up to billions.
    if (between > MaxInterpolatedVolumes)
        throw ECalibrationFileError("The volumes of " + name + " lie too far apart.");
    // Volumes 10 and 13 give tabs "11 ml" and "12 ml", each with Prev k and Next k + 1.
    for (std::size_t k = 0; k + 1 < review.fReal.size(); ++k)
        for (int j = review.fReal[k].ml + 1; j < review.fReal[k + 1].ml; ++j) {
            TReviewFrame between;
            between.ml = j;
            between.Caption = std::to_string(j) + " ml";
            between.Prev = k;
            between.Next = k + 1;
            review.fCalculated.push_back(std::move(between));
        }
    return review;
}

TReviewChart TCalibrationReview::RealCurve(std::size_t k) const {
    const TReviewFrame& frame = fReal.at(k);
    TReviewChart chart;
    chart.LineTitle = "Fit " + std::to_string(frame.ml) + "ml";
    chart.PointTitle = std::to_string(frame.ml) + "ml";
    // Row 0 holds the captions; a standard whose cells do not parse is left out of the points.
    for (std::size_t row = 1; row < frame.StdNum.size(); ++row) {
        const auto x = ParseCalibrationReal(frame.UnitOD[row]);
        const auto y = ParseCalibrationReal(frame.StdOD[row]);
        if (x && y)
            chart.Points.Add(*x, *y);
    }
    const auto fit = StoredFit(frame.Formula, frame.Coeff);
    const auto ceiling = LastCeiling(frame);
    // Without a fit or a ceiling the chart still shows the standards.
    if (!fit || !ceiling)
        return chart;
    // Ceiling 2 gives last 200, so x runs -0.20 to 2.00 in steps of 0.01; the first value the fit
    // cannot give ends the curve.
    const long last = long(*ceiling * 100);
    for (long i = CurveStartsAfterZero(fit->Model) ? 1 : -20; i <= last; ++i) {
        const long double x = i / 100.0L;
        const auto y = fit->At(x);
        if (!y)
            break;
        chart.Curve.Add(x, *y);
    }
    return chart;
}

TReviewChart TCalibrationReview::CalculatedCurve(std::size_t j) const {
    TReviewChart chart;
    // An index past the end gives an empty chart, where RealCurve throws from at().
    if (j >= fCalculated.size())
        return chart;
    const TReviewFrame& frame = fCalculated[j];
    chart.LineTitle = "Fit " + std::to_string(frame.ml) + "ml";
    const TReviewFrame& P = fReal[frame.Prev];
    const TReviewFrame& Q = fReal[frame.Next];
    const auto fitP = StoredFit(P.Formula, P.Coeff);
    const auto fitQ = StoredFit(Q.Formula, Q.Coeff);
    const auto ceilP = LastCeiling(P);
    const auto ceilQ = LastCeiling(Q);
    if (!fitP || !fitQ || !ceilP || !ceilQ)
        return chart;
    // Ceilings 2 and 3 give last 299, so the curve stops at 2.99, just below the larger ceiling.
    const long last = long(std::max(*ceilP, *ceilQ) * 100) - 1;
    // For 12 ml between 10 and 15, w = 2 / 5 = 0.4: 0.4 of the upper fit plus 0.6 of the lower.
    const long double w = static_cast<long double>(frame.ml - P.ml) / (Q.ml - P.ml);
    const auto value = [](const TStoredFit& fit, long i) -> std::optional<long double> {
        // The Hill fit is taken as 0 at and left of x = 0 instead of being evaluated there.
        if (fit.Model == formcurve::ModelHill && i <= 0)
            return 0.0L;
        return fit.At(i / 100.0L);
    };
    TCurvePoints curve;
    // Points go to a separate curve assigned only at the end, so one value either fit cannot give
    // leaves the chart with no curve at all.
    for (long i = -20; i <= last; ++i) {
        const auto yP = value(*fitP, i);
        const auto yQ = value(*fitQ, i);
        if (!yP || !yQ)
            return chart;
        curve.Add(i / 100.0L, w * *yQ + (1 - w) * *yP);
    }
    chart.Curve = std::move(curve);
    return chart;
}

} // namespace kyt
