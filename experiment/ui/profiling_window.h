#pragma once

#include "experiment/ui/profiling_frame.h"

#include <QWidget>

#include <memory>
#include <string>

namespace kyt {

class TMainLogic;
struct TUnitRunParties;

// A unit's profiling window "FrmProfiling" + device ID: a fixed 570 x 444 window holding the
// unit's program editor. Made on first use, it lives as long as its owner; closing it only hides
// it, so the program and its state stay.
class TFProfiling : public QWidget {
    Q_OBJECT

public:
    TFProfiling(TProfilingVocabulary vocabulary, std::filesystem::path applDir,
                const TExperiment& experiment, const std::string& deviceID,
                const std::string& nickName, QWidget* owner = nullptr,
                std::shared_ptr<TUnitRunParties> parties = nullptr);
    ~TFProfiling() override;

    TFProfilingFrame* FProfilingFrame1() const { return fFrame; }

    static QString NameOf(const std::string& deviceID);

private:
    std::string fDeviceID;
    TFProfilingFrame* fFrame;
};

// The profiling window of `deviceID` while one exists (shown or hidden), or nullptr.
TFProfiling* FindProfilingWindow(const std::string& deviceID);

// The profiling window of `deviceID`, made when missing (a window of `owner`, with the main
// window's vocabularies, data folder and live experiment); its caption becomes `nickName` and
// it is shown. With run parties a window made here runs its program.
TFProfiling& ShowProfilingWindow(QWidget* owner, const TMainLogic& main,
                                 const std::string& deviceID, const std::string& nickName,
                                 std::shared_ptr<TUnitRunParties> parties = nullptr);

// Clone of the setup frame: `target`'s program becomes a copy of `source`'s, at its step.
void CloneProfiling(TFProfiling& source, TFProfiling& target);
// The same by device IDs: when unit `sourceID` has a profiling window, the window of unit
// `targetID` is shown (made when missing, captioned `targetName`) and its program becomes a copy.
// False when the source has no window.
bool CloneProfiling(QWidget* owner, const TMainLogic& main, const std::string& sourceID,
                    const std::string& targetID, const std::string& targetName,
                    std::shared_ptr<TUnitRunParties> parties = nullptr);

} // namespace kyt
