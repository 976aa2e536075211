#pragma once

#include "experiment/setup_frame_parties.h"

#include <memory>

class QWidget;

namespace kyt {

class TMainLogic;
class TSetupFrames;
struct TUnitRunParties;

// The per-unit windows the setup frames reach: each unit's profiling window and advanced
// measurement options, made on first use as windows of the main window that holds `inside`.
// It joins them to the link: the merge hands each unit's new state to its profiling program,
// the parser drives the units' advanced measurements. A renamed unit's name goes to the 3D view.
class TUnitWindows final : public IUnitWindows {
public:
    // main and frames must outlive this object.
    TUnitWindows(QWidget* inside, TMainLogic& main, TSetupFrames& frames);
    ~TUnitWindows() override;

    void changeKYTnames3D(const std::string& ID, const std::string& name) override;
    bool OpenProfiling(const std::string& ID, const std::string& name) override;
    void OpenAdvancedMeasurement(TDLQPort& port) override;
    void CloneProfiling(const std::string& sourceID, const std::string& targetID,
                        const std::string& targetName,
                        const std::function<bool()>& targetMayOpen) override;
    void StopSound(const std::string& ID) override;

    TUnitRunParties& Parties() { return *fParties; }

private:
    QWidget* fInside;
    TMainLogic& fMain;
    std::shared_ptr<TUnitRunParties> fParties;
};

} // namespace kyt
