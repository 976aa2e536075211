#pragma once

#include "views/graph_frame_core.h"
#include "views/series_store.h"

#include <cstdint>
#include <string>

namespace kyt {

// The eight plot frames of the main window without their widgets, and the series stores behind
// them. The main page's OD chart shows the Plots page's OD store: one copy of the points, its
// own axes, labels and auto-zoom flag. The live stores keep a unit's series at its curve ID;
// the reopened ones at the unit's curve in the document.
struct TPlotFrames {
    TPlotFrames();
    TPlotFrames(const TPlotFrames&) = delete;
    TPlotFrames& operator=(const TPlotFrames&) = delete;

    TSeriesStore LiveOD;
    TSeriesStore LiveGrowthRate;
    TSeriesStore LiveTemperature;
    TSeriesStore SavedODStore;
    TSeriesStore SavedTempStore;
    TSeriesStore SavedPlotsODStore;
    TSeriesStore SavedPlotsG1Store;

    TGraphFrameCore fMainGraph;
    TGraphFrameCore fPlotsOD;
    TGraphFrameCore fPlotsG1;
    TGraphFrameCore fPlotsG2;
    TGraphFrameCore fSavedOD;
    TGraphFrameCore fSavedTemp;
    TGraphFrameCore fSavedPlotsOD;
    TGraphFrameCore fSavedPlotsG1;

    // The live stores, each once.
    TSeriesStore* LiveStores[3] = {&LiveOD, &LiveGrowthRate, &LiveTemperature};

    // A unit's series in every live chart, found by its device ID or created at the end in
    // `color`, with `title` in the legend; its index (the unit's curve ID).
    int32_t CreateLiveSeries(const std::string& ID, const std::string& title, uint32_t color);
    // A unit went away: its series moves from place `curve` to the end of every live chart.
    void MoveLiveSeriesToEnd(int32_t curve);
};

} // namespace kyt
