#pragma once

#include "experiment/setup_frame_parties.h"
#include "views/grid3d.h"

class QWidget;

namespace kyt {

class TMainLogic;

// The per-unit windows the setup frames reach: each unit's profiling window, made on first use
// as a window of the main window that holds `inside`; a renamed unit's name in the 3D view. The
// advanced-measurement window and the alarm sound are not built yet and do nothing here.
class TUnitWindows final : public IUnitWindows {
public:
    TUnitWindows(QWidget* inside, const TMainLogic& main, T3DView& view)
        : fInside(inside), fMain(main), f3D(view) {}

    void changeKYTnames3D(const std::string& ID, const std::string& name) override {
        f3D.changeKYTnames3D(ID, name);
    }
    bool OpenProfiling(const std::string& ID, const std::string& name) override;
    void OpenAdvancedMeasurement(TDLQPort&) override {}
    void CloneProfiling(const std::string& sourceID, const std::string& targetID,
                        const std::string& targetName) override;
    void StopSound(const std::string&) override {}

private:
    QWidget* fInside;
    const TMainLogic& fMain;
    T3DView& f3D;
};

} // namespace kyt
