#pragma once

#include "experiment/setup_frame_parties.h"

class QWidget;

namespace kyt {

class TMainLogic;

// The per-unit windows the setup frames reach: each unit's profiling window, made on first use
// as a window of the main window that holds `inside`. The advanced-measurement window, the 3D
// view's names and the alarm sound are not built yet and do nothing here.
class TUnitWindows final : public IUnitWindows {
public:
    TUnitWindows(QWidget* inside, const TMainLogic& main) : fInside(inside), fMain(main) {}

    void changeKYTnames3D(const std::string&, const std::string&) override {}
    bool OpenProfiling(const std::string& ID, const std::string& name) override;
    void OpenAdvancedMeasurement(TDLQPort&) override {}
    void CloneProfiling(const std::string& sourceID, const std::string& targetID,
                        const std::string& targetName) override;
    void StopSound(const std::string&) override {}

private:
    QWidget* fInside;
    const TMainLogic& fMain;
};

} // namespace kyt
