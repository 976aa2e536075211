#pragma once

#include "views/grid3d.h"
#include "views/ui/report_sources.h"

#include <QImage>
#include <QWidget>

#include <filesystem>
#include <memory>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QSlider;
class QTableWidget;
class QTimer;

namespace kyt {

class IClock;
class T3DCanvas;
class T3DOffscreen;

// The 3D view's window: the options panel on the left over the drawing. It is a child of the
// main window laid over its pages (a top-level window cannot be placed over another under every
// display server). The drawing needs OpenGL; where the platform has none (offscreen tests) a
// placeholder stands in its place and pictures are empty. The drawing is made when the window is
// first shown; pictures are drawn offscreen and need no showing.
class TF3d : public QWidget, public I3DWindow, public IReport3DSource {
    Q_OBJECT
public:
    // `view` and `clock` must outlive the window; screenshots go under `applDir`.
    TF3d(T3DView& view, const IClock& clock, std::filesystem::path applDir, QWidget* parent);
    ~TF3d() override;

    // True when this platform can give the view an OpenGL context.
    static bool GLAvailable();

    void ViewChanged() override;
    // Over the main window's client area of this size.
    void Resize3D(const QSize& mainClient);
    // Saves the scene as a PNG under the screenshot folder; its path.
    std::filesystem::path Screenshot();
    // The scene as a picture (also when the window is hidden); null without OpenGL.
    QImage ScreenshotBMP();
    void OpenScreenshotFolder();

    // The PDF report's pictures (f3d_report.cpp).
    QImage LivePicture() override;
    void PrepareLivePicture() override;
    QImage DocumentPicture() override;
    std::string DurationTime() override;

    T3DView& View() { return fView; }
    // The drawing (or its placeholder without OpenGL); null until the window is first shown.
    QWidget* Canvas() const { return fCanvas; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateCanvas();
    // The drawing of the first showing, a step per event-loop pass: the OpenGL probe, the
    // drawing made hidden, the grid's vertices made, then the drawing shown.
    void CreateCanvasStep();
    void BuildOptions();
    void ShowState();
    void Tick();
    void SlidePanel();

    T3DView& fView;
    const IClock& fClock;
    std::filesystem::path fApplDir;
    QWidget* fCanvas = nullptr;
    T3DCanvas* fGL = nullptr;
    std::unique_ptr<T3DOffscreen> fOffscreen;
    // Steps of CreateCanvasStep taken; -1 when none is due.
    int fCanvasSteps = -1;
    bool fFirstResize = true;
    int fDragX = 0;
    bool fMouseDown = false;

public:
    QScrollArea* ScrollBox1 = nullptr;
    QGroupBox* GpBOptions = nullptr;
    QGroupBox* RG3DView = nullptr;
    QRadioButton* RG3DViewItems[2]{};
    QGroupBox* GroupBox1 = nullptr;
    QTableWidget* VLEPosition = nullptr;
    QComboBox* CBSort = nullptr;
    QPushButton* BtnSet = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    QCheckBox* ChBLines = nullptr;
    QCheckBox* ChBWeb = nullptr;
    QCheckBox* ChBSurfaceOnly = nullptr;
    QCheckBox* ChBOrigin = nullptr;
    QCheckBox* ChBAutocolor = nullptr;
    QGroupBox* GroupBox4 = nullptr;
    QPushButton* btnUP = nullptr;
    QPushButton* btnDown = nullptr;
    QPushButton* btnLeft = nullptr;
    QPushButton* BtnRight = nullptr;
    QPushButton* btnz = nullptr;
    QPushButton* btnz2 = nullptr;
    QPushButton* btnRotate = nullptr;
    QPushButton* BtnLoadDefaults = nullptr;
    QPushButton* BtnZoom = nullptr;
    QPushButton* BtnUnZoom = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* Button3 = nullptr;
    QPushButton* Button4 = nullptr;
    QPushButton* Button5 = nullptr;
    QPushButton* Button10 = nullptr;
    QLineEdit* EdtName = nullptr;
    QGroupBox* GroupBox3 = nullptr;
    QSlider* TrBTransparency = nullptr;
    QSlider* TrBScaleDeepth = nullptr;
    QSlider* TrBScaleHeight = nullptr;
    QSlider* TrBScaleWidth = nullptr;
    QDoubleSpinBox* edtScaleText = nullptr;
    QLabel* PanelScreen = nullptr;
    QTimer* Timer228 = nullptr;
    QTimer* TimerAnimateUp = nullptr;
    QTimer* TimerAnimateDown = nullptr;

private:
    bool fUpdating = false;
};

} // namespace kyt
