#pragma once

#include <QPointer>

#include <functional>

namespace kyt {

class TExperimentStore;
class TFProgress;

// Keeps the main window painted and answering while a save waits for the write of the live
// table (Save, Save As, close): shows the progress window once the write takes a moment and lets
// pending events run, while refusing a second save or close until the first has ended.
class TSaveProgress {
public:
    // Installs itself as the store's way of waiting; the store must outlive it.
    explicit TSaveProgress(TExperimentStore& store);
    ~TSaveProgress();
    TSaveProgress(const TSaveProgress&) = delete;
    TSaveProgress& operator=(const TSaveProgress&) = delete;

    void SetWindow(TFProgress* window);
    // True while a save runs.
    bool Saving() const { return fSaving; }
    // Runs `save` as the one save; false, running nothing, while another save runs.
    bool Run(const std::function<void()>& save);

private:
    void WhileWriting();

    TExperimentStore& fStore;
    QPointer<TFProgress> fWindow;
    bool fSaving = false;
};

} // namespace kyt
