/*
 * Backs the axis region dialog without its window. Show copies the frame's two axes and their
 * automatic flags, then fills the four edits with two-decimal text. EditChanged keeps each valid
 * bound in a four-slot array, and View and Ok push that array to the frame as fixed ranges. Cancel
 * puts the copied axes back only while the frame is still the one Show read, so Show must run
 * first for Cancel to do anything.
 */
#include "views/graph_scale_logic.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace kyt {

std::optional<float> ParseBound(std::string_view text) {
    float value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // from_chars reads '.' decimals. stop != end rejects trailing text such as "1.5x". isfinite
    // rejects "inf" and "nan", which from_chars accepts.
    if (text.empty() || error != std::errc() || stop != end || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::string BoundText(float value) {
    char text[64];
    std::snprintf(text, sizeof text, "%1.2f", double(value));
    return text;
}

TGraphScaleLogic::TShown TGraphScaleLogic::Show() {
    TShown shown;
    fShownFrame = fGraphFrame;
    if (!fGraphFrame) {
        shown.Title = "Chart is not defined";
        return shown;
    }
    shown.ViewEnabled = true;
    shown.Title = fGraphFrame->Title();
    fBottom = fGraphFrame->BottomAxis();
    fLeft = fGraphFrame->LeftAxis();
    fXmin = float(fBottom.Range.Min);
    fXmax = float(fBottom.Range.Max);
    fYmin = float(fLeft.Range.Min);
    fYmax = float(fLeft.Range.Max);
    fBottA = fBottom.Automatic;
    fLeftA = fLeft.Automatic;
    const float values[4] = {fXmin, fXmax, fYmin, fYmax};
    for (int tag = 0; tag < 4; ++tag) {
        shown.Edits[size_t(tag)] = BoundText(values[tag]);
        // Passing the formatted text back through EditChanged makes fMinMax hold the shown
        // two-decimal values. For example, a range min of 1.234 is stored as 1.23, and View right
        // after Show uses that.
        EditChanged(tag, shown.Edits[size_t(tag)]);
    }
    shown.Labels = {"Min  " + fBottom.Title + ":", "Max " + fBottom.Title + ":",
                    "Min  " + fLeft.Title + ":", "Max " + fLeft.Title + ":"};
    return shown;
}

bool TGraphScaleLogic::EditChanged(int tag, std::string_view text) {
    const std::optional<float> value = ParseBound(text);
    if (!value || tag < 0 || tag > 3)
        return false;
    fMinMax[size_t(tag)] = *value;
    return true;
}

void TGraphScaleLogic::View() {
    if (!fGraphFrame)
        return;
    fGraphFrame->SetRanges({fMinMax[0], fMinMax[1]}, {fMinMax[2], fMinMax[3]});
}

void TGraphScaleLogic::Cancel() {
    // The kept axes belong to the frame seen at Show, so nothing is restored when Show found no
    // frame or a different frame has been set since.
    if (!fShownFrame || fShownFrame != fGraphFrame)
        return;
    TAxisState bottom = fBottom, left = fLeft;
    bottom.Range = {fXmin, fXmax};
    left.Range = {fYmin, fYmax};
    bottom.Automatic = fBottA;
    left.Automatic = fLeftA;
    fGraphFrame->RestoreAxes(bottom, left);
}

} // namespace kyt
