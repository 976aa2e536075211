/*
 * Allows one save at a time. Through the store's write callback, it shows the progress window and
 * lets pending events run while the store writes.
 */
#include "experiment/ui/save_progress.h"

#include "experiment/experiment_store.h"
#include "experiment/ui/progress_window.h"

#include <QCoreApplication>

namespace kyt {

TSaveProgress::TSaveProgress(TExperimentStore& store) : fStore(store) {
    fStore.SetWhileWriting([this] { WhileWriting(); });
}

TSaveProgress::~TSaveProgress() {
    fStore.SetWhileWriting(nullptr);
}

void TSaveProgress::SetWindow(TFProgress* window) {
    fWindow = window;
}

bool TSaveProgress::Run(const std::function<void()>& save) {
    if (fSaving)
        return false;
    fSaving = true;
    // The guard's destructor clears the flag and ends the busy display even when save throws, so a
    // failed save never leaves saving locked.
    struct TEnd {
        TSaveProgress& self;
        ~TEnd() {
            self.fSaving = false;
            if (self.fWindow)
                self.fWindow->EndWork();
        }
    } end{*this};
    save();
    return true;
}

void TSaveProgress::WhileWriting() {
    if (fWindow && !fWindow->Working())
        fWindow->ShowWork(QStringLiteral("saving the experiment"));
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

} // namespace kyt
