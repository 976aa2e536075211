#pragma once

#include "experiment/calibration_folder.h"
#include "experiment/curve_charts.h"
#include "experiment/setup_frames.h"
#include "link/parser_hooks.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class QLabel;
class QScrollArea;
class QTimer;

namespace kyt {

class TMainLogic;
class TfDevMainFrame;
class TfrDevFrame;

// The Setup page's share of the main window: the setup frames on the horizontally scrolling
// box SBDevices with their swap arrows, the device list's panel tspandev after the last frame,
// the Main page's two unit panels, and the parties the frames reach. Built in steps while the
// main window builds its pages, then Start() joins it to the logic.
class TSetupShell final : public QObject, private ISetupFramesView, private ISetupFrameEditors {
    Q_OBJECT

public:
    explicit TSetupShell(TMainLogic& logic, QObject* parent = nullptr);
    ~TSetupShell() override;

    // The Main page's panels (fDevMainFrame1), resp. the reopened document's
    // (fDevMainFrameSaved), owned by `parent`.
    TfDevMainFrame* CreateLivePanel(QWidget* parent);
    TfDevMainFrame* CreateSavedPanel(QWidget* parent);
    // The Setup page's widgets; the box is SBDevices' widget, whose children are placed.
    void AttachSetupPage(QScrollArea* SBDevices, QWidget* tspandev, QLabel* lblKYT,
                         QLabel* lblKYTCount);
    void SetSwapTimer(QTimer* timerSwap);
    // "Edit" beside a frame's preset list.
    void SetEditPresets(std::function<void()> editPresets) {
        fEditPresets = std::move(editPresets);
    }
    // The frames' logic joins the main window's logic and the parser.
    void Start();
    // The calibration window's list of units, told of every frame added or removed.
    void SetCalibrationUnits(ICalibrationUnits* units);
    // The baseline window's list of units, told of every frame added.
    void SetBaselineUnits(IBaselineUnits* units);

    TSetupFrames& Frames() { return *fFrames; }
    TfDevMainFrame* LivePanel() const { return fLivePanel; }

private:
    // ISetupFramesView
    IDevFrameView& CreateFrame(TDevFrameLogic& logic, int32_t left,
                               const std::string& number) override;
    void FreeFrame(const std::string& name) override;
    void MoveFrame(const std::string& name, int32_t left) override;
    void CreateArrow(int32_t n, int32_t left) override;
    void FreeArrow(int32_t n) override;
    void ShowArrowPicture(int32_t n, TArrowPicture picture) override;
    void PlaceDevicePanel(int32_t left) override;
    void ShowFrameCount(int32_t count) override;
    void ScrollFullyLeft() override;
    void StartSwapTimer() override;
    void StopSwapTimer() override;
    // ISetupFrameEditors
    const std::string& params(const TfrDevFrame& frame) override;
    void SetSetpoints(TfrDevFrame& frame, const TSetpointTexts& texts) override;

    bool eventFilter(QObject* watched, QEvent* event) override;
    QWidget* Child(const QString& name) const;
    void FitBox();

    TMainLogic& fLogic;
    TStoreCurveCharts fLiveCharts;
    TStoreCurveCharts fSavedCharts;
    TCalibrationFolder fCalibrations;
    TSetupFrameParties fParties;
    std::unique_ptr<IUnitWindows> fUnitWindows; // the profiling windows and the like
    TfDevMainFrame* fLivePanel = nullptr;
    TfDevMainFrame* fSavedPanel = nullptr;
    QScrollArea* fScroll = nullptr;
    QWidget* fBox = nullptr;
    QWidget* fDevicePanel = nullptr;
    QLabel* fKYT = nullptr;
    QLabel* fKYTCount = nullptr;
    QPointer<QTimer> fTimerSwap;
    std::function<void()> fEditPresets;
    std::unique_ptr<TSetupFrames> fFrames;
};

} // namespace kyt
