#include "experiment/ui/unit_windows.h"

#include "experiment/ui/profiling_window.h"

#include <QWidget>

namespace kyt {

bool TUnitWindows::OpenProfiling(const std::string& ID, const std::string& name) {
    ShowProfilingWindow(fInside->window(), fMain, ID, name);
    return true;
}

void TUnitWindows::CloneProfiling(const std::string& sourceID, const std::string& targetID,
                                  const std::string& targetName) {
    kyt::CloneProfiling(fInside->window(), fMain, sourceID, targetID, targetName);
}

} // namespace kyt
