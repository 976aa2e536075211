/*
 * Hands each registered event on to the view that shows it and does nothing for a view not set:
 * live points go to their chart's plot store (MainOD stores nothing), live data to the 3D view,
 * database rows to the event log.
 */
#include "views/views_registrar.h"

namespace kyt {

void TViewsRegistrar::SaveRealTimeData(const TDLQPort& port) {
    if (f3D)
        f3D->SaveRealTimeData(port);
}

void TViewsRegistrar::AddLivePoint(TLivePlot plot, int32_t cn, double X, double Y, uint64_t key) {
    switch (plot) {
    case TLivePlot::MainOD:
        break;
    case TLivePlot::OD:
        fFrames.fPlotsOD.Addxy(cn, X, Y, key);
        break;
    case TLivePlot::GrowthRate:
        fFrames.fPlotsG1.Addxy(cn, X, Y);
        break;
    case TLivePlot::Temperature:
        fFrames.fPlotsG2.Addxy(cn, X, Y);
        break;
    }
}

void TViewsRegistrar::InitItemDB(const TDLQPort& port) {
    if (fEvents)
        fEvents->InitItemDB(port);
}

void TViewsRegistrar::FillStringGridDB(const TDLQPort& port) {
    if (fEvents)
        fEvents->FillStringGridDB(port);
}

} // namespace kyt
