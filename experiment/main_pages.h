#pragma once

namespace kyt {

// The pages of the main window: the live set, then the set of a reopened document. One set is on
// the page control at a time; the other waits on a hidden one.
enum class TMainPage {
    tsMain,
    tsPlots,
    tsDevices,
    tsTables,
    ts3D,
    tsSavedMain,
    tsSavedPlots,
    tsSavedTables,
    tsSaved3D,
};

// The plot frames of the main window.
enum class TMainChart {
    fMainGraph,
    fPlotsOD,
    fPlotsG1,
    fPlotsG2,
    fSavedOD,
    fSavedTemp,
    fSavedPlotsOD,
    fSavedPlotsG1,
};

struct TPanelRect {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;

    friend bool operator==(const TPanelRect&, const TPanelRect&) = default;
};

// Place of the panel tagged `tag` in the Plots page's scroll box: each panel gets half the box's
// width and height, tags running left to right, then down (0 and 1 on top, 2 below 0).
constexpr TPanelRect PlotsPanelRect(int tag, int boxWidth, int boxHeight) {
    const int width = boxWidth / 2;
    const int height = boxHeight / 2;
    return {width * (tag % 2), height * (tag / 2), width, height};
}

// The Plots page's box scrolls vertically only when it holds more than four panels.
constexpr bool PlotsBoxScrolls(int panels) {
    return panels > 4;
}

} // namespace kyt
