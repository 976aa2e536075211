/*
 * Keeps each device's profiling window reachable without walking the widget tree. Each TFProfiling
 * adds itself to a static map when built and removes itself when destroyed. ShowProfilingWindow
 * finds or makes the window, then recaptions and raises it. The CloneProfiling overloads copy one
 * window's program and current step into another window's frame.
 */
#include "experiment/ui/profiling_window.h"

#include "experiment/main_logic.h"

#include <QVBoxLayout>

#include <unordered_map>
#include <vector>

namespace kyt {

namespace {

// The profiling windows that exist, by device ID: every received packet asks for its unit's
// window, and walking the application's widgets for it cost more than the packet's own work.
// GUI thread only. A unit has one window; should a second be made, the first is found while it
// lives.
std::unordered_map<std::string, std::vector<TFProfiling*>>& OpenWindows() {
    // A function-local static is built on first use, so it never depends on the start-up order of
    // other statics.
    static std::unordered_map<std::string, std::vector<TFProfiling*>> windows;
    return windows;
}

} // namespace

TFProfiling::TFProfiling(TProfilingVocabulary vocabulary, std::filesystem::path applDir,
                         const TExperiment& experiment, const std::string& deviceID,
                         const std::string& nickName, QWidget* owner,
                         std::shared_ptr<TUnitRunParties> parties)
    : QWidget(owner, Qt::Window), fDeviceID(deviceID) {
    // Registered before the frame is built, so the window can be found from here until its
    // destructor runs.
    OpenWindows()[deviceID].push_back(this);
    setObjectName(NameOf(deviceID));
    setWindowTitle(QString::fromStdString(nickName));
    fFrame = new TFProfilingFrame(std::move(vocabulary), std::move(applDir), experiment, deviceID,
                                  nickName, this, std::move(parties));
    // The width grows by what the frame needs for its grid titles: an ExtraWidth of 60 gives a 630
    // x 444 window. The height never changes.
    setFixedSize(570 + fFrame->ExtraWidth(), 444);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(fFrame);
}

TFProfiling::~TFProfiling() {
    // Only this pointer is removed, so any other window with the same ID stays findable. The entry
    // is dropped once its vector empties, so front() below never meets an empty vector.
    const auto found = OpenWindows().find(fDeviceID);
    if (found == OpenWindows().end())
        return;
    std::erase(found->second, this);
    if (found->second.empty())
        OpenWindows().erase(found);
}

QString TFProfiling::NameOf(const std::string& deviceID) {
    return QStringLiteral("FrmProfiling") + QString::fromStdString(deviceID);
}

TFProfiling* FindProfilingWindow(const std::string& deviceID) {
    const auto found = OpenWindows().find(deviceID);
    // When several windows share an ID, the earliest one still alive is returned.
    return found == OpenWindows().end() ? nullptr : found->second.front();
}

TFProfiling& ShowProfilingWindow(QWidget* owner, const TMainLogic& main,
                                 const std::string& deviceID, const std::string& nickName,
                                 std::shared_ptr<TUnitRunParties> parties) {
    TFProfiling* window = FindProfilingWindow(deviceID);
    if (!window)
        window = new TFProfiling(
            {main.CommandList1, main.CommandList2, main.CommandList3, main.CommandList5},
            main.ApplDir(), main.Context().CurrentExperiment, deviceID, nickName, owner,
            std::move(parties));
    window->setWindowTitle(QString::fromStdString(nickName));
    window->show();
    window->raise();
    window->activateWindow();
    return *window;
}

void CloneProfiling(TFProfiling& source, TFProfiling& target) {
    const TProfilingLogic& from = source.FProfilingFrame1()->Logic();
    target.FProfilingFrame1()->CloneProfiling(from.Program(), from.currentStep);
}

bool CloneProfiling(QWidget* owner, const TMainLogic& main, const std::string& sourceID,
                    const std::string& targetID, const std::string& targetName,
                    std::shared_ptr<TUnitRunParties> parties) {
    TFProfiling* source = FindProfilingWindow(sourceID);
    if (!source)
        return false;
    // The target is shown, and made if missing, before the copy, so only a missing source makes
    // the call fail.
    CloneProfiling(*source,
                   ShowProfilingWindow(owner, main, targetID, targetName, std::move(parties)));
    return true;
}

} // namespace kyt
