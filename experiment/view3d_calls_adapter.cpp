/*
 * Forwards each 3D view call to the context's F3d. Only RecalculateBaseline adds arguments: the
 * context's port list, its plots and whether the live page shows.
 */
#include "experiment/view3d_calls_adapter.h"

#include "experiment/kyt_context.h"

namespace kyt {

void T3DViewCalls::ResetMe() {
    fContext.F3d.ResetMe();
}

void T3DViewCalls::Draw3D(const TXMLRec& row) {
    fContext.F3d.Draw3D(row);
}

void T3DViewCalls::SaveLoadedXMLData(const TXMLRec& row) {
    fContext.F3d.SaveLoadedXMLData(row);
}

void T3DViewCalls::DeletePoint(int32_t pointIndex, const std::string& id) {
    fContext.F3d.DeletePoint(pointIndex, id);
}

void T3DViewCalls::RecalculateBaseline() {
    fContext.F3d.RecalculateBaseline(fContext.PortList, fContext.Plots,
                                     fContext.F3d.LivePageShown());
}

} // namespace kyt
