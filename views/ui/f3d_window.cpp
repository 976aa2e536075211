/*
 * Builds and drives the 3D window: an options panel in a scroll area on the left, lying over a
 * drawing that fills the window, the drawing being an OpenGL canvas or, without OpenGL, a label.
 * The controls write to the T3DView only while fUpdating is false, and ShowState copies the view's
 * state back into them with fUpdating set, so the two do not echo each other. The canvas is made
 * in steps on the event loop after the first showing. A 16 ms timer turns the camera for held
 * arrows or Rotate, and screenshots are drawn through a T3DOffscreen, saved as PNG and followed by
 * a sliding notice.
 */
#include "views/ui/f3d_window.h"

#include "platform/clock.h"
#include "views/graph_frame_core.h"
#include "views/scene3d.h"
#include "views/ui/f3d_canvas.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QPushButton>
#include <QRadioButton>
#include <QSaveFile>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSlider>
#include <QTableWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cstdlib>
#include <ctime>
#include <stdexcept>

namespace kyt {

namespace {

// Converts by length, so the view needs no terminating null.
QString Q(std::string_view s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// How far the screenshot notice rises above the window's bottom edge before it sinks back.
constexpr int kPanelRise = 41;

} // namespace

namespace {

// These platforms count as having no OpenGL without any context being tried.
bool PlatformWithoutGL() {
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

} // namespace

bool TF3d::GLAvailable() {
    if (PlatformWithoutGL())
        return false;
    // The probe loads the OpenGL libraries: once per run.
    static const bool available = [] {
        QOpenGLContext probe;
        probe.setFormat(Format3D());
        // The answer is whether a context with Format3D could be created; the probe is destroyed
        // when the lambda returns.
        return probe.create();
    }();
    return available;
}

TF3d::TF3d(T3DView& view, const IClock& clock, std::filesystem::path applDir, QWidget* parent)
    : QWidget(parent), fView(view), fClock(clock), fApplDir(std::move(applDir)) {
    setObjectName(QStringLiteral("F3d"));
    // The run-time library's generator is seeded from the clock once, here, as the program
    // always did at start-up.
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    setFont(QFont(QStringLiteral("DejaVu Sans")));
    // The drawing waits for the window's first showing: an OpenGL widget makes Qt compose the
    // whole main window through OpenGL on every repaint, and loads the OpenGL libraries.
    if (PlatformWithoutGL())
        CreateCanvas();
    // The options are built before the timers are wired because the Rotate connection below uses
    // btnRotate.
    BuildOptions();

    Timer228 = new QTimer(this);
    Timer228->setObjectName(QStringLiteral("Timer228"));
    // About 60 ticks a second; each tick turns the camera by 1 for every held arrow (see Tick).
    Timer228->setInterval(16);
    connect(Timer228, &QTimer::timeout, this, &TF3d::Tick);
    // The camera buttons act only on screen: the timer runs while the window shows, or while
    // the view keeps rotating.
    connect(btnRotate, &QPushButton::toggled, this, [this](bool on) {
        // Checking Rotate starts the timer even when hidden; unchecking stops it only when hidden,
        // since showEvent keeps it running on screen.
        if (on)
            Timer228->start();
        else if (!isVisible())
            Timer228->stop();
    });
    TimerAnimateUp = new QTimer(this);
    TimerAnimateUp->setObjectName(QStringLiteral("TimerAnimateUp"));
    TimerAnimateUp->setInterval(10);
    TimerAnimateDown = new QTimer(this);
    TimerAnimateDown->setObjectName(QStringLiteral("TimerAnimateDown"));
    TimerAnimateDown->setInterval(10);
    connect(TimerAnimateUp, &QTimer::timeout, this, [this] {
        // The notice rises 1 pixel per 10 ms tick until its top is kPanelRise above the bottom: in
        // a 600 high window from y 600 to 559, 41 ticks; then the down timer takes over.
        if (PanelScreen->y() > height() - kPanelRise) {
            PanelScreen->move(PanelScreen->x(), PanelScreen->y() - 1);
            return;
        }
        TimerAnimateUp->stop();
        TimerAnimateDown->start();
    });
    connect(TimerAnimateDown, &QTimer::timeout, this, [this] {
        const int top = PanelScreen->y();
        // The notice sinks while its top is within the last 50 pixels and not below the bottom
        // edge: in the 600 example from 559 until 601, then it is hidden; a top outside that band
        // hides it at once.
        if (height() - 50 < top && top <= height()) {
            PanelScreen->move(PanelScreen->x(), top + 1);
            return;
        }
        TimerAnimateDown->stop();
        PanelScreen->hide();
    });

    // The view is given this window; the destructor clears it again so the view holds no pointer
    // to a destroyed window.
    fView.SetWindow(this);
    // The controls start from the view's state, replacing the start values given in BuildOptions.
    ShowState();
}

TF3d::~TF3d() {
    fView.SetWindow(nullptr);
}

void TF3d::CreateCanvasStep() {
    // Each step took a software OpenGL 50-100 ms; together they held the first showing.
    switch (fCanvasSteps++) {
    // fCanvasSteps counts the steps, -1 meaning no chain runs. Step 0 only probes OpenGL; without
    // it the placeholder is made at once and the chain ends.
    case 0:
        if (GLAvailable())
            break;
        CreateCanvas();
        fCanvasSteps = -1;
        return;
    case 1:
        // Step 1 makes the canvas hidden, so it is not drawn before step 2 has prepared it, with
        // the same filter and placement CreateCanvas gives.
        fGL = new T3DCanvas(fView, ScrollBoxWidth(height()), this);
        fGL->setVisible(false);
        fCanvas = fGL;
        fCanvas->setMouseTracking(false);
        fCanvas->installEventFilter(this);
        fCanvas->setGeometry(0, 0, width(), height());
        fCanvas->lower();
        break;
    case 2:
        // Step 2 prepares the grid at the canvas's size; the next step shows the canvas and ends
        // the chain with -1.
        fGL->Prepare();
        break;
    default:
        fCanvas->setVisible(true);
        fCanvasSteps = -1;
        return;
    }
    // Each step is queued as a zero timer, so the event loop paints and handles input between
    // steps.
    QTimer::singleShot(0, this, &TF3d::CreateCanvasStep);
}

// Makes the drawing in one go: from the constructor on platforms without OpenGL, and from step 0
// when the probe fails, both giving the label.
void TF3d::CreateCanvas() {
    if (GLAvailable()) {
        fGL = new T3DCanvas(fView, ScrollBoxWidth(height()), this);
        fCanvas = fGL;
    } else {
        fCanvas = new QLabel(tr("3D view needs OpenGL"), this);
        fCanvas->setObjectName(QStringLiteral("Canvas3DPlaceholder"));
        static_cast<QLabel*>(fCanvas)->setAlignment(Qt::AlignCenter);
    }
    fCanvas->setMouseTracking(false);
    // The window filters the drawing's events for the wheel zoom, the drag and the focus handling
    // in eventFilter.
    fCanvas->installEventFilter(this);
    fCanvas->setGeometry(0, 0, width(), height());
    // lower keeps the panel and the notice above the drawing, which covers the whole window.
    fCanvas->lower();
    fCanvas->setVisible(true);
}

void TF3d::showEvent(QShowEvent* event) {
    // Only the first showing starts the chain: once fCanvas exists or a chain runs (fCanvasSteps 0
    // or more), nothing is queued again.
    if (!fCanvas && fCanvasSteps < 0) {
        fCanvasSteps = 0;
        QTimer::singleShot(0, this, &TF3d::CreateCanvasStep);
    }
    Timer228->start();
    QWidget::showEvent(event);
}

void TF3d::hideEvent(QHideEvent* event) {
    // A checked Rotate keeps the timer running while the window is hidden.
    if (!btnRotate->isChecked())
        Timer228->stop();
    QWidget::hideEvent(event);
}

void TF3d::BuildOptions() {
    ScrollBox1 = new QScrollArea(this);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    ScrollBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ScrollBox1->setWidgetResizable(true);
    GpBOptions = new QGroupBox(tr("3D Options"));
    GpBOptions->setObjectName(QStringLiteral("GpBOptions"));
    // 585 is the panel's least height; resizeEvent raises it with the window and the controls'
    // needs.
    GpBOptions->setMinimumHeight(585);
    GpBOptions->setAutoFillBackground(true);
    QPalette pal = GpBOptions->palette();
    pal.setColor(QPalette::Window, QColor(245, 245, 245)); // 16119285, $F5F5F5
    GpBOptions->setPalette(pal);
    ScrollBox1->setWidget(GpBOptions);
    auto* options = new QVBoxLayout(GpBOptions);

    auto group = [&](const char* name, const QString& title) {
        auto* g = new QGroupBox(title, GpBOptions);
        g->setObjectName(QLatin1String(name));
        options->addWidget(g);
        return g;
    };
    auto button = [](QWidget* parent, const char* name, const QString& text) {
        auto* b = new QPushButton(text, parent);
        b->setObjectName(QLatin1String(name));
        return b;
    };

    RG3DView = group("RG3DView", tr("View"));
    RG3DView->setToolTip(tr("Switches between displaying the optical density and the growth "
                            "rate versus time."));
    {
        auto* l = new QVBoxLayout(RG3DView);
        const QString items[] = {tr("Optical Density"), tr("Growth Rate")};
        for (int i = 0; i < 2; ++i) {
            RG3DViewItems[i] = new QRadioButton(items[i], RG3DView);
            l->addWidget(RG3DViewItems[i]);
            // A radio button tells the view its index only when turned on, so unchecking the other
            // one gives no second call.
            connect(RG3DViewItems[i], &QRadioButton::toggled, this, [this, i](bool on) {
                if (on && !fUpdating)
                    fView.SetRG3DView(i);
            });
        }
    }

    GroupBox1 = group("GroupBox1", tr("Device Position"));
    {
        auto* l = new QVBoxLayout(GroupBox1);
        VLEPosition = new QTableWidget(0, 2, GroupBox1);
        VLEPosition->setObjectName(QStringLiteral("VLEPosition"));
        VLEPosition->setHorizontalHeaderLabels({tr("Device"), tr("Position")});
        VLEPosition->verticalHeader()->hide();
        VLEPosition->horizontalHeader()->setStretchLastSection(true);
        VLEPosition->setToolTip(tr("Device: the unit's name. Position: its place on the X axis; "
                                   "edit it and press \"Set\" in \"Manual sort\"."));
        VLEPosition->setMinimumHeight(110);
        l->addWidget(VLEPosition);
        // Only the Position column is written back, as text, into the view's row of the same
        // index; a row past the view's list is ignored.
        connect(VLEPosition, &QTableWidget::cellChanged, this, [this](int row, int column) {
            if (fUpdating || column != 1)
                return;
            auto& rows = fView.VLEPosition();
            if (row >= 0 && size_t(row) < rows.size())
                rows[size_t(row)].value = VLEPosition->item(row, 1)->text().toStdString();
        });
        connect(VLEPosition, &QTableWidget::cellClicked, this, [this](int row, int column) {
            // Clicking the list selects "Manual sort" and opens the cell at once.
            if (fView.CBSort() != 0)
                CBSort->setCurrentIndex(0);
            // Only the Position column opens for editing, and only when ShowState gave its item
            // the editable flag.
            if (column == 1)
                VLEPosition->editItem(VLEPosition->item(row, column));
        });
        CBSort = new QComboBox(GroupBox1);
        CBSort->setObjectName(QStringLiteral("CBSort"));
        for (std::string_view caption : SortCaptions)
            CBSort->addItem(Q(caption));
        CBSort->setToolTip(tr("Manual sort: positions as typed in the list\nDefault sort: in the "
                              "order the units appeared\nVolume sort, t\u02daC sort, RPM sort, RS "
                              "Frequency sort: by the unit's setting\nAverage sort: by the mean "
                              "value shown, largest first"));
        l->addWidget(CBSort);
        // The combo's index goes straight to the view as the sort; index 0 is Manual sort, as the
        // click handler above relies on.
        connect(CBSort, &QComboBox::currentIndexChanged, this, [this](int i) {
            if (!fUpdating)
                fView.SetCBSort(i);
        });
        BtnSet = button(GroupBox1, "BtnSet", tr("Set"));
        BtnSet->setToolTip(tr("Sets the sort method."));
        l->addWidget(BtnSet);
        connect(BtnSet, &QPushButton::clicked, this, [this] { fView.Set(); });
    }

    GroupBox2 = group("GroupBox2", tr("Effects"));
    {
        auto* l = new QVBoxLayout(GroupBox2);
        auto check = [&](const char* name, const QString& text) {
            auto* c = new QCheckBox(text, GroupBox2);
            c->setObjectName(QLatin1String(name));
            l->addWidget(c);
            // Any one box sends all five states together, in the order SetEffects takes them.
            connect(c, &QCheckBox::toggled, this, [this] {
                if (!fUpdating)
                    fView.SetEffects(ChBLines->isChecked(), ChBWeb->isChecked(),
                                     ChBSurfaceOnly->isChecked(), ChBOrigin->isChecked(),
                                     ChBAutocolor->isChecked());
            });
            return c;
        };
        ChBLines = check("ChBLines", tr("Outline only"));
        ChBWeb = check("ChBWeb", tr("Web"));
        ChBSurfaceOnly = check("ChBSurfaceOnly", tr("Surface only"));
        ChBOrigin = check("ChBOrigin", tr("Origin"));
        ChBAutocolor = check("ChBAutocolor", tr("Autocolor"));
        ChBAutocolor->setToolTip(
            tr("Autocolor - By default, all points above 4 OD are painted with red. This "
               "function automatically adjusts the color palette, where only the highest point "
               "will be red."));
    }

    GroupBox4 = group("GroupBox4", tr("Camera controls"));
    {
        auto* l = new QGridLayout(GroupBox4);
        btnUP = button(GroupBox4, "btnUP", QStringLiteral("\u2191"));
        btnDown = button(GroupBox4, "btnDown", QStringLiteral("\u2193"));
        btnLeft = button(GroupBox4, "btnLeft", QStringLiteral("\u2190"));
        BtnRight = button(GroupBox4, "BtnRight", QStringLiteral("\u2192"));
        btnz = button(GroupBox4, "btnz", QStringLiteral("\u21bb"));
        btnz2 = button(GroupBox4, "btnz2", QStringLiteral("\u21ba"));
        btnRotate = button(GroupBox4, "btnRotate", tr("Rotate"));
        btnRotate->setCheckable(true);
        BtnLoadDefaults = button(GroupBox4, "BtnLoadDefaults", QStringLiteral("B"));
        BtnZoom = button(GroupBox4, "BtnZoom", QStringLiteral("+"));
        BtnUnZoom = button(GroupBox4, "BtnUnZoom", QStringLiteral("\u2013"));
        Button4 = button(GroupBox4, "Button4", QStringLiteral("\u21e1"));
        Button5 = button(GroupBox4, "Button5", QStringLiteral("\u21e3"));
        Button2 = button(GroupBox4, "Button2", QStringLiteral("\u21e2"));
        Button3 = button(GroupBox4, "Button3", QStringLiteral("\u21e0"));
        Button10 = button(GroupBox4, "Button10", tr("Screenshot"));
        // The camera buttons as laid out, row by row; null cells stay empty. Rotate, at row 2
        // column 3, may be 70 pixels wide for its text, the others 40.
        QPushButton* grid[4][4] = {{btnz2, btnUP, btnz, BtnZoom},
                                   {btnLeft, BtnLoadDefaults, BtnRight, BtnUnZoom},
                                   {Button3, btnDown, Button2, btnRotate},
                                   {Button4, Button5, nullptr, nullptr}};
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                if (grid[r][c]) {
                    grid[r][c]->setMaximumWidth(r == 2 && c == 3 ? 70 : 40);
                    l->addWidget(grid[r][c], r, c);
                }
        l->addWidget(Button10, 4, 0, 1, 4);
        l->addWidget(new QLabel(tr("X axis name:"), GroupBox4), 5, 0, 1, 4);
        EdtName = new QLineEdit(GroupBox4);
        EdtName->setObjectName(QStringLiteral("EdtName"));
        l->addWidget(EdtName, 6, 0, 1, 4);
        // textEdited fires only for the operator's typing, not for setText in ShowState, so this
        // handler needs no fUpdating check.
        connect(EdtName, &QLineEdit::textEdited, this, [this](const QString& text) {
            fView.EdtName = text.toStdString();
            fView.CameraMoved();
        });
        // Pressing an arrow releases "Rotate"; the arrows act while held (see Tick).
        for (QPushButton* b : {btnUP, btnDown, btnLeft, BtnRight, btnz, btnz2})
            connect(b, &QPushButton::pressed, this, [this] { btnRotate->setChecked(false); });
        // Zoom and the shift buttons change the camera once per click, unlike the turning arrows,
        // which act on every tick while held.
        auto camera = [this](QPushButton* b, auto move) {
            connect(b, &QPushButton::clicked, this, [this, move] {
                move(fView.Camera());
                fView.CameraMoved();
            });
        };
        // Zoom scales by 1.1 and unzoom by 0.9, so one of each leaves 0.99 of the size, not the
        // start.
        camera(BtnZoom, [](TMatrix4& m) { m.Scale(1.1); });
        camera(BtnUnZoom, [](TMatrix4& m) { m.Scale(0.9); });
        camera(Button4, [](TMatrix4& m) { m.Translate(0, 0, 1); });
        camera(Button5, [](TMatrix4& m) { m.Translate(0, 0, -1); });
        camera(Button2, [](TMatrix4& m) { m.Translate(1, 0, 0); });
        camera(Button3, [](TMatrix4& m) { m.Translate(-1, 0, 0); });
        connect(BtnLoadDefaults, &QPushButton::clicked, this, [this] { fView.ResetCamera(); });
        // The notice slides only when Screenshot returns, that is after the file was written.
        connect(Button10, &QPushButton::clicked, this, [this] {
            Screenshot();
            SlidePanel();
        });
    }

    GroupBox3 = group("GroupBox3", tr("XYZ axis scale controls"));
    {
        auto* l = new QGridLayout(GroupBox3);
        auto slider = [&](const char* name, Qt::Orientation o, int lo, int hi, int v) {
            auto* s = new QSlider(o, GroupBox3);
            s->setObjectName(QLatin1String(name));
            s->setRange(lo, hi);
            s->setValue(v);
            s->setFocusPolicy(Qt::NoFocus);
            return s;
        };
        // Start values only; ShowState sets every slider from the view's options at the end of the
        // constructor.
        TrBTransparency = slider("TrBTransparency", Qt::Horizontal, 0, 100, 100);
        TrBScaleDeepth = slider("TrBScaleDeepth", Qt::Horizontal, 1, 4, 2);
        TrBScaleHeight = slider("TrBScaleHeight", Qt::Vertical, 0, 5, 4);
        TrBScaleHeight->setInvertedAppearance(true);
        TrBScaleWidth = slider("TrBScaleWidth", Qt::Horizontal, 3, 30, 6);
        l->addWidget(new QLabel(tr("Transparency:"), GroupBox3), 0, 0);
        l->addWidget(TrBTransparency, 0, 1);
        l->addWidget(new QLabel(tr("Scale Y:"), GroupBox3), 1, 0);
        l->addWidget(TrBScaleDeepth, 1, 1);
        l->addWidget(new QLabel(tr("Scale X:"), GroupBox3), 2, 0);
        l->addWidget(TrBScaleWidth, 2, 1);
        l->addWidget(new QLabel(tr("Z:"), GroupBox3), 0, 2);
        l->addWidget(TrBScaleHeight, 1, 2, 3, 1);
        l->addWidget(new QLabel(tr("Text Size:"), GroupBox3), 3, 0);
        edtScaleText = new QDoubleSpinBox(GroupBox3);
        edtScaleText->setObjectName(QStringLiteral("edtScaleText"));
        edtScaleText->setDecimals(2);
        edtScaleText->setSingleStep(0.1);
        edtScaleText->setRange(0, 1000);
        edtScaleText->setValue(2);
        l->addWidget(edtScaleText, 3, 1);
        connect(TrBTransparency, &QSlider::valueChanged, this, [this](int v) {
            if (!fUpdating)
                fView.SetTransparency(v);
        });
        connect(TrBScaleDeepth, &QSlider::valueChanged, this, [this](int v) {
            if (!fUpdating)
                fView.SetScaleY(v);
        });
        connect(TrBScaleHeight, &QSlider::valueChanged, this, [this](int v) {
            if (!fUpdating)
                fView.SetScaleZ(v);
        });
        connect(TrBScaleWidth, &QSlider::valueChanged, this, [this](int v) {
            if (!fUpdating)
                fView.SetScaleX(v);
        });
        // The spin box's text as shown, for example 2.00, goes to the view, not its number.
        connect(edtScaleText, &QDoubleSpinBox::textChanged, this, [this](const QString& text) {
            if (!fUpdating)
                fView.SetTextSize(text.toStdString());
        });
    }
    options->addStretch();

    // The notice lies over the drawing, hidden until SlidePanel puts it at the bottom edge and
    // starts the rise.
    PanelScreen = new QLabel(tr("Screenshot saved"), this);
    PanelScreen->setObjectName(QStringLiteral("PanelScreen"));
    PanelScreen->setAlignment(Qt::AlignCenter);
    PanelScreen->setAutoFillBackground(true);
    QPalette panel = PanelScreen->palette();
    panel.setColor(QPalette::Window, QColor(0xEA, 0xEA, 0xEA)); // 15395562 as BGR
    PanelScreen->setPalette(panel);
    QFont calibri(QStringLiteral("Calibri"));
    calibri.setPixelSize(16);
    PanelScreen->setFont(calibri);
    PanelScreen->resize(185, 40);
    PanelScreen->hide();
}

void TF3d::ViewChanged() {
    // While ShowState is itself running the controls are not refreshed again, but the canvas is
    // still repainted.
    if (!fUpdating)
        ShowState();
    if (fGL)
        fGL->update();
}

void TF3d::ShowState() {
    // With fUpdating set, every control's handler ignores the changes made here.
    fUpdating = true;
    const auto& o = fView.Options();
    // Any RG3DView value other than 1 checks Optical Density.
    RG3DViewItems[fView.RG3DView() == 1 ? 1 : 0]->setChecked(true);
    const auto& rows = fView.VLEPosition();
    // The row count is set only when it differs, items are made only when missing and texts set
    // only when changed, so unchanged cells are left alone.
    if (VLEPosition->rowCount() != int(rows.size()))
        VLEPosition->setRowCount(int(rows.size()));
    for (size_t r = 0; r < rows.size(); ++r) {
        const QString name = Q(rows[r].name), value = Q(rows[r].value);
        for (int c = 0; c < 2; ++c) {
            QTableWidgetItem* item = VLEPosition->item(int(r), c);
            if (!item) {
                item = new QTableWidgetItem;
                VLEPosition->setItem(int(r), c, item);
            }
            const QString& text = c == 0 ? name : value;
            if (item->text() != text)
                item->setText(text);
            Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
            // Position cells are editable only while the view allows it; device names never are.
            if (c == 1 && fView.PositionsEditable())
                flags |= Qt::ItemIsEditable;
            item->setFlags(flags);
        }
    }
    CBSort->setCurrentIndex(fView.CBSort());
    if (EdtName->text().toStdString() != fView.EdtName)
        EdtName->setText(Q(fView.EdtName));
    ChBLines->setChecked(o.outline);
    ChBWeb->setChecked(o.web);
    ChBSurfaceOnly->setChecked(o.surface);
    ChBOrigin->setChecked(o.origin);
    ChBAutocolor->setChecked(o.autocolor);
    TrBTransparency->setValue(o.transparency);
    TrBScaleDeepth->setValue(o.Y);
    TrBScaleHeight->setValue(o.Z);
    TrBScaleWidth->setValue(o.X);
    // The spin box is set only when its text differs from the view's, so a value the view already
    // holds is not written back.
    if (edtScaleText->text().toStdString() != o.textSize)
        edtScaleText->setValue(fView.TextSize());
    fUpdating = false;
}

void TF3d::Tick() {
    TMatrix4& m = fView.Camera();
    bool moved = false;
    // Each held arrow turns the camera by 1 about its axis on every tick; several held arrows add
    // up, and a checked Rotate adds a turn about z.
    auto turn = [&](QPushButton* b, double x, double y, double z) {
        if (b->isDown()) {
            m.Rotate(1, x, y, z);
            moved = true;
        }
    };
    turn(btnz2, 0, -1, 0);
    turn(btnz, 0, 1, 0);
    turn(btnUP, -1, 0, 0);
    turn(btnDown, 1, 0, 0);
    turn(btnLeft, 0, 0, -1);
    turn(BtnRight, 0, 0, 1);
    if (btnRotate->isChecked()) {
        m.Rotate(1, 0, 0, 1);
        moved = true;
    }
    // Frames are drawn only when something changed.
    if (moved && fGL)
        fGL->update();
}

void TF3d::Resize3D(const QSize& mainClient) {
    // The window's rectangle comes from the main window's client size; negative sizes are clamped
    // to 0.
    const TRect r = WindowOverMain({0, 0, mainClient.width(), mainClient.height()});
    setGeometry(r.x, r.y, std::max(0, r.width), std::max(0, r.height));
}

void TF3d::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int h = height();
    // The panel's width follows the height, and the panel, the drawing and the renderer's panel
    // width are all set from it.
    const int panel = ScrollBoxWidth(h);
    ScrollBox1->setGeometry(0, 0, panel, h);
    // Never below what its controls need: a short window scrolls the panel instead.
    GpBOptions->setMinimumHeight(
        std::max({585, h - 5, GpBOptions->layout()->totalMinimumSize().height()}));
    if (fCanvas) {
        fCanvas->setGeometry(0, 0, width(), h);
        // Lowering again after the resize keeps the panel above the drawing.
        fCanvas->lower();
    }
    if (fGL)
        fGL->SetPanelWidth(panel);
    // The camera is reset once, on the first resize, when the window first has a size.
    if (fFirstResize) {
        fFirstResize = false;
        fView.ResetCamera();
    }
}

bool TF3d::eventFilter(QObject* watched, QEvent* event) {
    if (watched == fCanvas) {
        switch (event->type()) {
        case QEvent::Wheel: {
            auto* wheel = static_cast<QWheelEvent*>(event);
            // Over the panel the wheel does nothing; over the drawing each step zooms by 1% in or
            // out, whatever the step's size.
            if (wheel->position().x() > ScrollBox1->width()) {
                fView.Camera().Scale(wheel->angleDelta().y() > 0 ? 1.01 : 0.99);
                fView.CameraMoved();
            }
            // The wheel is always swallowed here and never reaches the canvas.
            return true;
        }
        case QEvent::MouseButtonPress:
            fMouseDown = true;
            // A press of any mouse button starts a drag from its x.
            fDragX = int(static_cast<QMouseEvent*>(event)->position().x());
            break;
        case QEvent::MouseMove:
            if (fMouseDown) {
                const int x = int(static_cast<QMouseEvent*>(event)->position().x());
                // The drag turns the camera about z by the pixels moved since the last move: 30
                // pixels right gives Rotate(30, 0, 0, 1).
                fView.Camera().Rotate(x - fDragX, 0, 0, 1);
                fDragX = x;
                fView.CameraMoved();
            }
            break;
        case QEvent::MouseButtonRelease:
            fMouseDown = false;
            break;
        case QEvent::Enter:
            // Keys and the wheel must not move the track bars while over the drawing.
            if (QWidget* focused = focusWidget())
                focused->clearFocus();
            break;
        default:
            break;
        }
    }
    // Every event, apart from the wheel above, goes on to the usual handling.
    return QWidget::eventFilter(watched, event);
}

QImage TF3d::ScreenshotBMP() {
    // The offscreen renderer is made on first use and only when OpenGL is there; otherwise the
    // picture is null.
    if (!fOffscreen) {
        if (!GLAvailable())
            return {};
        fOffscreen = std::make_unique<T3DOffscreen>(font());
    }
    // A width of 0 becomes 1 so the offscreen drawing has a size; the picture covers only the part
    // right of the panel.
    const int w = width() > 0 ? width() : 1;
    return fOffscreen->Picture(fView, w, height(), ScrollBoxWidth(height()));
}

std::filesystem::path TF3d::Screenshot() {
    // The path comes from the application folder and the clock's time; its folder is made before
    // anything is drawn.
    const std::filesystem::path path = ScreenshotPath(fApplDir, fClock.now());
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    if (error)
        throw std::runtime_error("Cannot create \"" + path.parent_path().string() +
                                 "\": " + error.message());
    const QImage picture = ScreenshotBMP();
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves no partial PNG.
    QSaveFile file(QString::fromStdU16String(path.u16string()));
    // Each failure throws with the path; a null picture is reported as drawing nothing instead of
    // with the file's error text.
    if (picture.isNull() || !file.open(QIODevice::WriteOnly) || !picture.save(&file, "PNG") ||
        !file.commit())
        throw std::runtime_error("Cannot write \"" + path.string() + "\": " +
                                 (picture.isNull() ? std::string("the 3D view draws nothing")
                                                   : file.errorString().toStdString()));
    return path;
}

void TF3d::SlidePanel() {
    // A click during a slide does not restart it.
    if (TimerAnimateUp->isActive() || TimerAnimateDown->isActive())
        return;
    // The notice starts just right of the panel at the bottom edge, from where the up timer raises
    // it.
    PanelScreen->move(ScrollBox1->width() + 10, height());
    PanelScreen->show();
    PanelScreen->raise();
    TimerAnimateUp->start();
}

void TF3d::OpenScreenshotFolder() {
    const std::filesystem::path today = ScreenshotPath(fApplDir, fClock.now()).parent_path();
    std::filesystem::path folder = today;
    std::error_code error;
    // When the folder a screenshot taken now would go to does not exist, the ScreenShots folder
    // under the application folder is opened instead, made when needed.
    if (!std::filesystem::is_directory(today, error)) {
        folder = fApplDir / "ScreenShots";
        std::filesystem::create_directories(folder, error);
        if (error)
            throw std::runtime_error("Cannot create \"" + folder.string() +
                                     "\": " + error.message());
    }
    // The folder goes to the desktop's default handler as a local file URL.
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdU16String(folder.u16string())));
}

} // namespace kyt
