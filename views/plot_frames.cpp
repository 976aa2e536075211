/*
 * Holds the main window's eight chart frames over seven series stores, with the main OD chart and
 * the Plots OD chart both built on LiveOD. CreateLiveSeries keeps the three live stores aligned by
 * index, so a unit's curve ID addresses its series in each of them, and MoveLiveSeriesToEnd moves
 * that index in all three.
 */
#include "views/plot_frames.h"

namespace kyt {

// The stores are declared before the frames in the struct, so they already exist when the frames
// are given them; declaring a frame first would hand it an unconstructed store.
TPlotFrames::TPlotFrames()
    : fMainGraph(LiveOD), fPlotsOD(LiveOD), fPlotsG1(LiveGrowthRate, "Growth rate"),
      fPlotsG2(LiveTemperature, "Temperature"), fSavedOD(SavedODStore),
      fSavedTemp(SavedTempStore, "Temperature"), fSavedPlotsOD(SavedPlotsODStore),
      fSavedPlotsG1(SavedPlotsG1Store, "Growth rate") {
    fMainGraph.SetHostName("sMainGraphPan");
    fPlotsOD.SetHostName("PlotsOD");
    fPlotsG1.SetHostName("PlotsG1");
    fPlotsG2.SetHostName("PlotsG2");
    fSavedOD.SetHostName("SavedOD");
    fSavedTemp.SetHostName("SavedTemp");
    fSavedPlotsOD.SetHostName("SavedPlotsOD");
    fSavedPlotsG1.SetHostName("SavedPlotsG1");
    const std::string rate = "\u00b5 (h \u0304 \u00b9)";
    fPlotsG1.SetAxisTitles(rate, "Hours");
    fSavedPlotsG1.SetAxisTitles(rate, "Hours");
    fPlotsG2.SetAxisTitles("T\u00b0C", "Hours");
    fSavedTemp.SetAxisTitles("T\u00b0C", "Hours");
}

int32_t TPlotFrames::CreateLiveSeries(const std::string& ID, const std::string& title,
                                      uint32_t color) {
    // Only LiveOD is searched. When it lacks the ID, the new index is LiveOD's count: with LiveOD
    // at 3 series and LiveGrowthRate at 2, curve is 3 and LiveGrowthRate gets two series, at
    // indices 2 and 3.
    int32_t curve = LiveOD.FindIdentifier(ID);
    if (curve < 0) {
        curve = LiveOD.Count();
        for (TSeriesStore* store : LiveStores) {
            // Every live store keeps the same order; one that fell behind catches up.
            while (store->Count() <= curve)
                store->AddSeries(title, color);
        }
    }
    // A found series is also given the new title, color and identifier; a store too short to have
    // the index is skipped instead of padded.
    for (TSeriesStore* store : LiveStores) {
        if (!store->Has(curve))
            continue;
        store->SetIdentifier(curve, ID);
        store->SetTitle(curve, title);
        store->SetSeriesColor(curve, color);
    }
    return curve;
}

void TPlotFrames::MoveLiveSeriesToEnd(int32_t curve) {
    // A store without the index is left as it is.
    for (TSeriesStore* store : LiveStores)
        if (store->Has(curve))
            store->Move(curve, store->Count() - 1);
}

} // namespace kyt
