#pragma once

#include "platform/clock.h"
#include "views/graph_frame_core.h"

#include <QColor>
#include <QPointer>
#include <QSize>
#include <QWidget>

#include <filesystem>
#include <memory>
#include <optional>
#include <utility>

class QCPGraph;
class QCheckBox;
class QComboBox;
class QCustomPlot;
class QLabel;
class QMenu;
class QPushButton;
class QSpinBox;
class QTimer;

namespace kyt {

class TCurveEditing;
class TFrameChart;

class TChartData;
class TfrGraphFrame;

// The axis region dialog as a plot frame's "Scale" button opens it.
class IRegionDialog {
public:
    virtual ~IRegionDialog() = default;
    virtual void Open(TfrGraphFrame& frame) = 0;
};

// The plot frame: one chart of a frame's series (one line per unit over hours) with its button
// row. It shows the frame's core (TGraphFrameCore) and hands the operator's actions to it. It
// fills the panel it lies on and can be moved to another one; which controls it shows is
// decided by the panel it was made on.
class TfrGraphFrame final : public QWidget, private IGraphFrameListener {
    Q_OBJECT

public:
    // `core` and `clock` must outlive the frame; screenshots go under `applDir`.
    TfrGraphFrame(TGraphFrameCore& core, QWidget* host, const IClock& clock,
                  std::filesystem::path applDir);
    ~TfrGraphFrame() override;

    TGraphFrameCore& Core() { return fCore; }
    QCustomPlot* Chart() const;
    // The chart title shown (the core's).
    QString Title() const;
    void SetChartTitle(const QString& title, const QString& leftAxisTitle = {});

    // Once, after the frame is on its panel and titled.
    void Initialize();
    // The panel the frame was made on; it stays the frame's owner wherever the frame lies.
    QWidget* Owner() const { return fOwner; }
    // Lies on `host` now, filling it, above its other children.
    void MoveTo(QWidget* host);

    // Where "delete" on a live OD point goes; null: nowhere.
    void SetPointDeleter(IPointDeleter* deleter) { fDeleter = deleter; }
    // The dialog the "Scale" buttons of every frame open.
    static void SetRegionDialog(IRegionDialog* dialog);
    // The dialog goes away: frames open none until another is set.
    static void UnsetRegionDialog(IRegionDialog* dialog);

    // The smoothing editor, "De-fluctuate", "Restore" and "approximate" edit this frame's curves
    // through `editing` (the reopened OD frames); before it is set they do nothing.
    void SetCurveEditing(TCurveEditing* editing);
    // Forgets the values kept before smoothing and sets the smoothing passes to 0 without
    // smoothing anything (a reopened document's tab changed).
    void ClearSmoothPoints();
    // Gives the chart the background its parent paints behind it; nothing unless the core allows
    // updates. The chart paints its background beneath its picture: it is not drawn again.
    void UpdateChartBackImage();
    // "Screenshot": the chart on the clipboard and as PNG under the data folder; the file's
    // path. Throws when the folder or the file cannot be written.
    std::filesystem::path TakeScreenshot();

    // The size of its chart when the frame is laid out at `frame` (another panel).
    QSize ChartSizeAt(QSize frame);
    // The hit under a chart position, in pixels, as the context menu and the hint see it.
    TLabelPoint HitAt(const QPointF& pixel) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The axis length in pixels the time axis's end offsets were last made for.
    int fOffsetPixels = -1;
    // The bottom and left axes as last shown.
    std::optional<std::pair<TAxisState, TAxisState>> fShownAxes;
    void AxesChanged() override;
    void LabelsChanged() override;
    void DataChanged(const TStoreChange& change);
    void RebuildGraphs();
    void ApplyLook(int32_t sn);
    void LayOut();
    // Places the controls for a frame of `frame` (only when `apply`); the chart's height there.
    int PlaceControls(QSize frame, bool apply);
    void Replot();
    void ChartRangeChanged();
    void MousePress(QMouseEvent* event);
    void MouseMove(QMouseEvent* event);
    void AddLabelClick();
    void EditLabelClick();
    void DeleteClick();
    void LogChanged();
    void ScaleClick();
    void ScreenShotClick();
    void PlotsPopup();
    void PlotsChosen(int index);

    TGraphFrameCore& fCore;
    const IClock& fClock;
    std::filesystem::path fApplDir;
    IPointDeleter* fDeleter = nullptr;
    std::shared_ptr<TChartData> fData;
    std::shared_ptr<void> fFollowing;
    bool fApplying = false;
    bool fInitialized = false;
    QPointer<QWidget> fHost;
    QPointer<QWidget> fOwner;

    TFrameChart* Chart1 = nullptr;
    QSize fBackSize;
    QColor fBackColor;
    QCPGraph* fCaptions = nullptr;
    QPushButton* btnAutoScale = nullptr;
    QPushButton* bScale = nullptr;
    QPushButton* btnScreenShot = nullptr;
    QComboBox* cbPlots = nullptr;
    QCheckBox* chbLogarithmicScale = nullptr;
    QSpinBox* edtLog = nullptr;
    QLabel* lblSmooth = nullptr;
    QSpinBox* edtSmooth = nullptr;
    QPushButton* btnDeFluctuate = nullptr;
    QPushButton* btnRestore = nullptr;
    QMenu* PopupMenu2 = nullptr;
    QAction* add = nullptr;
    QAction* edit = nullptr;
    QAction* del = nullptr;
    QAction* R1 = nullptr;
    QLabel* PanelScreen = nullptr;
    QTimer* TimerAnimateUp = nullptr;
    QTimer* TimerAnimateDown = nullptr;
    QTimer* TimerHold = nullptr;
};

} // namespace kyt
