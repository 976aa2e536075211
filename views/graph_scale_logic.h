#pragma once

#include "views/graph_frame_core.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace kyt {

// A bound typed into the region dialog: the whole text as a number with '.' as decimal
// separator; nothing for empty, partly numeric or non-finite text.
std::optional<float> ParseBound(std::string_view text);
// "%1.2f" of a bound.
std::string BoundText(float value);

// The axis region dialog without its window: the time range and the value range of one plot
// frame, typed by the operator. Show reads the frame's chart; Ok and View fix both axes at the
// last valid values typed; Cancel puts back what Show found.
class TGraphScaleLogic {
public:
    // The frame whose chart is edited; null: none.
    void SetGraphFrame(TGraphFrameCore* frame) { fGraphFrame = frame; }
    TGraphFrameCore* GraphFrame() const { return fGraphFrame; }

    // What the dialog shows after Show.
    struct TShown {
        std::string Title;
        bool ViewEnabled = false;
        // sLabel1..sLabel4 and the four edits (X min, X max, Y min, Y max).
        std::array<std::string, 4> Labels{"Min. time", "Max. time", "Min. Y value", "Max. Y value"};
        std::array<std::string, 4> Edits;
    };
    // The dialog opens: the chart's ranges and automatic flags are kept for Cancel.
    TShown Show();
    // An edit's text changed; false (shown in red) when it is no number, and the last valid
    // value of that edit stays.
    bool EditChanged(int tag, std::string_view text);
    // Both axes fixed at the typed ranges; new points no longer rescale the chart.
    void View();
    void Ok() { View(); }
    // Both axes as Show found them.
    void Cancel();

    const std::array<float, 4>& MinMax() const { return fMinMax; }

private:
    TGraphFrameCore* fGraphFrame = nullptr;
    // The frame whose axes were kept at Show; Cancel restores those only.
    TGraphFrameCore* fShownFrame = nullptr;
    float fXmin = 0, fXmax = 0, fYmin = 0, fYmax = 0;
    bool fLeftA = true, fBottA = true;
    TAxisState fBottom, fLeft;
    std::array<float, 4> fMinMax{};
};

} // namespace kyt
