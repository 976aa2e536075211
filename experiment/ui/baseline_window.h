#pragma once

#include "experiment/main_baseline.h"
#include "link/ui/qt_scheduler.h"

#include <QWidget>

class QProgressBar;
class QTableWidget;

namespace kyt {

class TMainLogic;

// The baseline window (FBaseline): the listed units in the grid SG with their baselines and
// Select boxes, the group "Controls" with its buttons and the progress bar ProgressBar1 of Set
// Baseline and Reset. Created at start, only hidden when closed; its rows stay for the run.
class TFBaseline final : public QWidget, private IBaselineView {
    Q_OBJECT

public:
    enum TColumn { colID, colName, colBaseline, colSelect };
    static constexpr int Width = 345;
    static constexpr int MinHeight = 300;
    // The Select cell's colour after Set Baseline, Reset and a failed request.
    static const QColor SetColor;
    static const QColor ResetColor;
    static const QColor FailedColor;

    // main must outlive the window.
    TFBaseline(TMainLogic& main, QWidget* parent);

    TBaselineLogic& Logic() { return fBaseline.Logic(); }
    // Shows the window centred on `over` (when given) and brings it forward.
    void ShowCentred(QWidget* over);

private:
    // IBaselineView
    void RowsChanged() override;
    void ShowMessage(const std::string& text, bool error) override;
    bool Confirm(const std::string& question) override;
    void ShowProgress(size_t position, size_t maximum) override;

    void BaselineEdited(int row, int column);

    // The timers go after the logic that set them.
    QtScheduler fScheduler;
    TMainBaseline fBaseline;
    QTableWidget* SG = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    bool fFilling = false;
};

} // namespace kyt
