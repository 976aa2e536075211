/*
 * The program's main window, built as a toolbar, menus, a document tab bar, the live pages and the
 * pages of a reopened document, plus the timers that drive probing, saving and port scanning.
 * Operator actions go to fLogic, and fLogic calls back into the window to show device lists,
 * run-button states, progress and names. Work that must wait for the first picture is queued in
 * fAfterFirstPaint and run by FinishStart, which is also called by the first input, by a unit
 * being found and by the loading timer. Saving and closing both go through fSaveProgress, which
 * refuses to start while a save is running. The destructor tears things down in a set order, so
 * that nothing still in use is destroyed first.
 */
#include "experiment/ui/main_window.h"

#include "experiment/system_critical.h"
#include "experiment/ui/dev_frame.h"
#include "experiment/ui/dev_main_frame.h"
#include "experiment/ui/main_window_documents.h"
#include "experiment/ui/page_ahead.h"
#include "experiment/ui/presets_window.h"
#include "experiment/ui/progress_window.h"
#include "experiment/ui/setup_shell.h"
#include "experiment/ui/tool_icons.h"
#include "platform/device_watch.h"
#include "platform/serial_port_list.h"
#include "platform/ui/file_association.h"
#include "views/ui/graph_frame_chart.h"
#include "views/ui/report_writing.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSocketNotifier>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <clocale>
#include <cstdio>
#include <thread>
#include <utility>

namespace kyt {

namespace {

// A tool button is at least this size; it grows when its own size hint asks for more.
constexpr int ToolButtonWidth = 48;
constexpr int ToolButtonHeight = 36;
constexpr int HintShowMs = 40000;
constexpr int ExperimentNameLength = 128;
constexpr int OperatorNameLength = 64;

// The characters the experiment and operator edits refuse as typed keys: they cannot stand in
// file names.
const QString RefusedNameCharacters = QStringLiteral("\"*/:<>?[]\\{}|");

// The length is passed explicitly, so the whole UTF-8 string is converted, not just the part
// before a first null.
QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// Builds the path from UTF-16, so non-ASCII file names reach std::filesystem without going through
// an 8-bit local encoding.
std::filesystem::path ToPath(const QString& fileName) {
    return std::filesystem::path(fileName.toStdU16String());
}

QFrame* Panel(const QString& name, QWidget* parent) {
    auto* panel = new QFrame(parent);
    panel->setObjectName(name);
    panel->setFrameShape(QFrame::StyledPanel);
    return panel;
}

QLabel* Label(const QString& text, QWidget* parent, const QString& name = {}) {
    auto* label = new QLabel(text, parent);
    if (!name.isEmpty())
        label->setObjectName(name);
    return label;
}

// setMaxLength caps both typed and pasted text, which keeps names within ExperimentNameLength or
// OperatorNameLength.
QLineEdit* NameEdit(const QString& name, int maxLength, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setMaxLength(maxLength);
    return edit;
}

// The experiment details beside a page's plot panel: name and operator edits and the place of
// the unit panel list.
QFrame* DetailsPanel(const QString& name, QLineEdit* experiment, QLineEdit* staff,
                     QWidget* unitList, QWidget* parent) {
    QFrame* details = Panel(name, parent);
    details->setFixedWidth(380); // a unit row of 300 pixels and its swap arrow
    auto* layout = new QVBoxLayout(details);
    QLabel* title = Label(QStringLiteral("Experiment details:"), details);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    layout->addWidget(title);
    layout->addWidget(Label(QStringLiteral("Experiment name"), details));
    // The edits are created on the page, then moved here so that they sit above the unit list.
    experiment->setParent(details);
    layout->addWidget(experiment);
    layout->addWidget(Label(QStringLiteral("Operator name"), details));
    staff->setParent(details);
    layout->addWidget(staff);
    unitList->setParent(details);
    // A stretch of 1 gives the unit list all the height the edits and labels leave.
    layout->addWidget(unitList, 1);
    return details;
}

// The device list, which says so when it is empty.
class TDevListView final : public QTreeWidget {
public:
    using QTreeWidget::QTreeWidget;

protected:
    void paintEvent(QPaintEvent* event) override {
        // The tree paints first, so the note is drawn on top of the empty viewport; with one or
        // more entries nothing is added.
        QTreeWidget::paintEvent(event);
        if (topLevelItemCount() > 0)
            return;
        QPainter painter(viewport());
        painter.setPen(palette().color(QPalette::PlaceholderText));
        painter.drawText(viewport()->rect(), Qt::AlignCenter, QObject::tr("No devices found"));
    }
};

// Clicks the button of a window found by its name; nothing when either is missing.
void ClickButtonOf(const QString& windowName, const QString& buttonName) {
    // Only the first top-level window with that name is searched; the loop stops there even when
    // it has no such button.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->objectName() != windowName)
            continue;
        if (auto* button = window->findChild<QAbstractButton*>(buttonName))
            button->click();
        return;
    }
}

TStoreResult SavePng(const QImage& picture, const std::filesystem::path& path) {
    const QString fileName = QString::fromStdU16String(path.u16string());
    // A null image means the page could not be grabbed; no file is touched.
    if (picture.isNull())
        return TStoreResult::Failure("Cannot write \"" + path.string() +
                                     "\": the page could not be drawn");
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves any earlier file as it was.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || !picture.save(&file, "PNG") || !file.commit())
        return TStoreResult::Failure("Cannot write \"" + path.string() +
                                     "\": " + file.errorString().toStdString());
    return TStoreResult::Success();
}

// Encoding and writing the pictures takes longer than drawing them: a worker does it while the
// window's events run (the save in progress keeps a second save and the close out meanwhile).
TStoreResult SavePngsAside(const std::vector<std::pair<QImage, std::filesystem::path>>& pictures) {
    // Shared with the worker by reference, and read only after join, so the two threads never
    // touch it at the same time.
    TStoreResult result = TStoreResult::Success();
    QEventLoop waiting;
    std::thread worker([&] {
        // Pictures are written in order, and writing stops at the first failure, whose message is
        // returned.
        for (const auto& [picture, path] : pictures)
            if (!(result = SavePng(picture, path)))
                break;
        // Queued, so the quit runs in the loop's own thread. If the worker finishes before exec
        // starts, the posted call waits and ends the loop as soon as it runs.
        QMetaObject::invokeMethod(&waiting, &QEventLoop::quit, Qt::QueuedConnection);
    });
    waiting.exec();
    // The loop has quit only after the worker's last step, so this join returns promptly.
    worker.join();
    return result;
}

} // namespace

TFMain::TFMain(TSystemCritical& systemCritical, TPortSource ports, QWidget* parent)
    : QMainWindow(parent),
      fLogic(*this, systemCritical, fClock, fPoster, DocumentsFolder(), std::move(ports)) {
    setObjectName(QStringLiteral("FMain"));
    // Port traffic is gathered through fPortScheduler in PortGatherMs batches.
    fLogic.Context().PortPoster.SetGathering(&fPortScheduler, PortGatherMs);
    // Every number the program writes or reads uses '.', whatever the operator's locale.
    std::setlocale(LC_NUMERIC, "C");
    // Qt's number formatting follows the C locale as well, matching the C library setting above.
    QLocale::setDefault(QLocale::c());
    setWindowTitle(Caption());
    resize(1024, 700);
    setWindowState(windowState() | Qt::WindowMaximized);

    // Created before the pages are built: BuildMainPage, BuildSetupPage and BuildSavedMainPage all
    // take panels from it.
    fSetup = std::make_unique<TSetupShell>(fLogic);
    // fPresets stays null until SetPresetsWindow, and until then the request does nothing.
    fSetup->SetEditPresets([this] {
        if (fPresets)
            fPresets->ShowCentred(this);
    });
    BuildToolBar();
    BuildMenus();
    BuildPages();
    BuildTimers();
    // Built after the pages and timers it works with.
    fDocuments = new TDocumentTabsShell(*this);
    SetReportDocumentSource(fDocuments);
    fSetup->Start();
    // Keys for the whole window (Ctrl+T), the name edits' refused characters and the mouse
    // wheel over profiling windows are looked at before any control gets them.
    qApp->installEventFilter(this);
}

TFMain::~TFMain() {
    qApp->removeEventFilter(this);
    // The notifier goes before the watch closes the descriptor it listens to.
    delete fDeviceNotifier;
    fDeviceNotifier = nullptr;
    fLogic.SetFirmwareWarning(nullptr);
    // A document's fill ends while the pages and stores it fills are still here.
    fDocuments->Logic().StopFill();
    // Reports being written are finished while their charts and 3D view are still here.
    for (TReportWriting* report : findChildren<TReportWriting*>())
        report->Finish();
    // Runs after the document fill has stopped and the reports have finished, so it does not race
    // them.
    fLogic.FormDestroy();
    // The other windows and the pages go while what they use is still here, and without
    // calling back into a window that is half gone.
    for (QObject* child : findChildren<QObject*>()) {
        // Cuts every signal from child objects to this window and to fDocuments, so deleting the
        // children below cannot call a slot on an object that is going.
        QObject::disconnect(child, nullptr, this, nullptr);
        QObject::disconnect(child, nullptr, fDocuments, nullptr);
    }
    // Separate windows parented here, such as the progress, presets or profiling windows, are
    // deleted first, while the pages they may use still exist.
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child->isWindow())
            delete child;
    // Removing and deleting the central widget here destroys every page before fSetup, fLogic and
    // the other members are destroyed. QMainWindow's own destructor would only do this after them.
    delete takeCentralWidget();
}

QString TFMain::Caption() {
    return QStringLiteral("K Y T") + QStringLiteral(" control program, version 2.7.4.5");
}

void TFMain::BuildToolBar() {
    sToolBar1 = new QToolBar(this);
    sToolBar1->setObjectName(QStringLiteral("sToolBar1"));
    sToolBar1->setMovable(false);
    sToolBar1->setFloatable(false);
    sToolBar1->setIconSize(QSize(ToolPictureWidth, ToolPictureHeight));
    addToolBar(Qt::TopToolBarArea, sToolBar1);

    // Returns the button together with the action the toolbar made for it. A widget in a toolbar
    // is hidden through that action, not through the widget.
    const auto button = [this](const QString& name, const QString& hint) {
        auto* b = new QToolButton(sToolBar1);
        b->setObjectName(name);
        b->setIcon(ToolIcon(name));
        b->setIconSize(QSize(ToolPictureWidth, ToolPictureHeight));
        b->setAutoRaise(true);
        b->setFixedSize(QSize(ToolButtonWidth, ToolButtonHeight).expandedTo(b->sizeHint()));
        b->setToolTip(hint);
        b->setToolTipDuration(HintShowMs);
        return std::pair{b, sToolBar1->addWidget(b)};
    };

    // New is kept in the toolbar but disabled and hidden.
    auto [tbNew, tbNewAction] = button(QStringLiteral("tbNew"), {});
    tbNew->setEnabled(false);
    tbNewAction->setVisible(false);
    auto [tbLoad, tbLoadAction] = button(QStringLiteral("tbLoad"), tr("Load experiment button."));
    connect(tbLoad, &QToolButton::clicked, this, &TFMain::tbLoadClick);
    auto [tbSave, tbSaveAction] = button(QStringLiteral("tbSave"), tr("Save experiment button."));
    connect(tbSave, &QToolButton::clicked, this, &TFMain::S1Click);
    sToolBar1->addSeparator();
    // For run, suspend and stop only the button is kept; the three are turned into commands below.
    tbRun = button(QStringLiteral("tbRun"),
                   tr("Start experiment button. This button starts all connected devices."))
                .first;
    tbSuspend = button(QStringLiteral("tbSuspend"),
                       tr("Pause experiment button. This button pauses the experiment on all "
                          "connected devices."))
                    .first;
    tbStop = button(QStringLiteral("tbStop"), tr("Stop experiment button. This button stops the "
                                                 "experiment on all connected devices."))
                 .first;
    // Down shows the rack's state; a click asks experiment control, which sets all three. A
    // checkable button offers assistive tools only a toggle, which does not click: the command
    // follows the toggle, which the mouse, the keyboard and those tools all make.
    const auto command = [this](QToolButton* b, void (TExperimentControl::*click)()) {
        b->setCheckable(true);
        connect(b, &QToolButton::toggled, this, [this, click] {
            (fLogic.Control().*click)();
            ApplyRunButtons();
        });
    };
    command(tbRun, &TExperimentControl::tbRunClick);
    command(tbSuspend, &TExperimentControl::tbSuspendClick);
    command(tbStop, &TExperimentControl::tbStopClick);
    sToolBar1->addSeparator();
    button(QStringLiteral("tbScreenshotFolder"), {});
    sToolBar1->addSeparator();
    button(QStringLiteral("tbPDF"), tr("Button Report provides a report to Adobe PDF file. The "
                                       "file is saved in the root directory. "));
    button(QStringLiteral("tbXLS"), tr("Button \u201CXLS\u201D exports data to Microsoft Excel "
                                       "file. "));
    button(QStringLiteral("tbCSV"), {});
    auto [tbOnline, tbOnlineAction] = button(QStringLiteral("tbOnline"), {});
    tbOnline->setToolTip(tr("This option is made specifically to enable remote monitoring of the "
                            "course of the experiment in real time. ") +
                         QStringLiteral("\n\r") +
                         tr("The option was created using a third-party free application Google "
                            "Drive. "));
    auto [tbCalibration, tbCalibrationAction] = button(QStringLiteral("tbCalibration"), {});
    // Does nothing until SetCalibrationWindow has given a function to show the window.
    connect(tbCalibration, &QToolButton::clicked, this, [this] {
        if (fShowCalibration)
            fShowCalibration();
    });
    button(QStringLiteral("tbBaseline"), {});

    // Shown while the timed online export runs.
    QLabel* imgOnline = Label({}, sToolBar1, QStringLiteral("imgOnline"));
    imgOnline->setPixmap(ToolPicture(QStringLiteral("imgOnline")));
    // The action is kept so that StopOnlineExport can tell from its visibility whether the export
    // runs.
    imgOnlineAction = sToolBar1->addWidget(imgOnline);
    imgOnlineAction->setVisible(false);

    // The expanding spacer pushes the logo to the far end of the toolbar.
    auto* spacer = new QWidget(sToolBar1);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    sToolBar1->addWidget(spacer);
    QLabel* imgLogo = Label({}, sToolBar1, QStringLiteral("imgLogo"));
    imgLogo->setPixmap(ToolPicture(QStringLiteral("imgLogo")));
    sToolBar1->addWidget(imgLogo);
}

void TFMain::BuildMenus() {
    const auto menu = [this](const QString& name, const QString& title) {
        QMenu* m = menuBar()->addMenu(title);
        m->setObjectName(name);
        return m;
    };
    const auto item = [this](QMenu* m, const QString& name, const QString& text) {
        QAction* a = m->addAction(text);
        a->setObjectName(name);
        return a;
    };

    QMenu* File1 = menu(QStringLiteral("File1"), tr("File"));
    // New, and below it Settings, the View menu and the Tools menu, are created but hidden.
    item(File1, QStringLiteral("New1"), tr("New"))->setVisible(false);
    connect(item(File1, QStringLiteral("Open1"), tr("Open")), &QAction::triggered, this,
            &TFMain::tbLoadClick);
    connect(item(File1, QStringLiteral("S1"), tr("Save")), &QAction::triggered, this,
            &TFMain::S1Click);
    // Exit goes through close(), so closeEvent still decides whether the window may close.
    connect(item(File1, QStringLiteral("Exit1"), tr("Exit")), &QAction::triggered, this,
            &TFMain::close);
    QMenu* Edit1 = menu(QStringLiteral("Edit1"), tr("Edit"));
    connect(item(Edit1, QStringLiteral("Presets1"), tr("Presets")), &QAction::triggered, this,
            [this] {
                if (fPresets)
                    fPresets->ShowCentred(this);
            });
    menu(QStringLiteral("View1"), tr("View"))->menuAction()->setVisible(false);
    QMenu* Tools1 = menu(QStringLiteral("Tools1"), tr("Tools"));
    item(Tools1, QStringLiteral("Settings1"), tr("Settings"))->setVisible(false);
    Tools1->menuAction()->setVisible(false);
    QMenu* Help1 = menu(QStringLiteral("Help1"), tr("Help"));
    connect(item(Help1, QStringLiteral("Manual1"), tr("Manual")), &QAction::triggered, this,
            &TFMain::Manual1Click);
}

void TFMain::BuildPages() {
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Tab 0 is the live experiment; its text follows the experiment name edit.
    DocPageControl = new QTabBar(central);
    DocPageControl->setObjectName(QStringLiteral("DocPageControl"));
    DocPageControl->setTabsClosable(true);
    DocPageControl->setExpanding(false);
    DocPageControl->addTab(QString());
    // The live experiment's tab cannot be closed.
    DocPageControl->setTabButton(0, QTabBar::RightSide, nullptr);
    DocPageControl->setTabButton(0, QTabBar::LeftSide, nullptr);
    layout->addWidget(DocPageControl);

    sPageControl = new QTabWidget(central);
    sPageControl->setObjectName(QStringLiteral("sPageControl"));
    sPageControl->setDocumentMode(true);
    layout->addWidget(sPageControl, 1);
    // The reopened document's pages are kept on this hidden tab widget, so they exist and can be
    // filled before they are shown.
    InvisiblePage = new QTabWidget(central);
    InvisiblePage->setObjectName(QStringLiteral("InvisiblePage"));
    InvisiblePage->setVisible(false);
    setCentralWidget(central);

    // Records each page in fPages by its TMainPage value, so that PageOf can map a widget back to
    // its page.
    const auto page = [this](TMainPage which, const QString& name, QWidget* widget = nullptr) {
        if (!widget)
            widget = new QWidget;
        widget->setObjectName(name);
        fPages[size_t(which)] = widget;
        return widget;
    };
    const auto fillingPanel = [](QWidget* page, const QString& name) {
        auto* layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(Panel(name, page));
    };

    using P = TMainPage;
    sPageControl->addTab(page(P::tsMain, QStringLiteral("tsMain"), BuildMainPage()), tr("Main"));
    sPageControl->addTab(page(P::tsPlots, QStringLiteral("tsPlots"), BuildPlotsPage()),
                         tr("Plots"));
    sPageControl->addTab(page(P::tsDevices, QStringLiteral("tsDevices"), BuildSetupPage()),
                         tr("Setup"));
    QWidget* tsTables = page(P::tsTables, QStringLiteral("tsTables"));
    fillingPanel(tsTables, QStringLiteral("spEvents"));
    sPageControl->addTab(tsTables, tr("Logger"));
    sPageControl->addTab(page(P::ts3D, QStringLiteral("ts3D")), tr("3D graph"));

    // The loaded-document pages wait on the hidden page control until a document tab is chosen.
    InvisiblePage->addTab(page(P::tsSavedMain, QStringLiteral("tsSavedMain"), BuildSavedMainPage()),
                          tr("Main"));
    InvisiblePage->addTab(
        page(P::tsSavedPlots, QStringLiteral("tsSavedPlots"), BuildSavedPlotsPage()), tr("Plots"));
    QWidget* tsSavedTables = page(P::tsSavedTables, QStringLiteral("tsSavedTables"));
    fillingPanel(tsSavedTables, QStringLiteral("spSavedEvents"));
    InvisiblePage->addTab(tsSavedTables, tr("Logger"));
    InvisiblePage->addTab(page(P::tsSaved3D, QStringLiteral("tsSaved3D")), tr("3D graph"));

    // Widgets that are not registered pages are ignored. The frames are moved onto the page before
    // the logic hears that it is showing.
    connect(sPageControl, &QTabWidget::currentChanged, this, [this](int index) {
        TMainPage shown;
        if (!PageOf(sPageControl->widget(index), shown))
            return;
        MoveFramesForPage(shown);
        fLogic.sPageControlChange(shown);
    });
    connect(InvisiblePage, &QTabWidget::currentChanged, this, [this](int index) {
        TMainPage parked;
        if (PageOf(InvisiblePage->widget(index), parked))
            fLogic.InvisiblePageChange(parked);
    });
    // QTabWidget reported its first tab before this connection was made, so the logic is told here
    // that Main is showing.
    fLogic.sPageControlChange(P::tsMain);
}

QWidget* TFMain::BuildMainPage() {
    auto* tsMain = new QWidget;
    auto* layout = new QHBoxLayout(tsMain);
    sMainGraphPan = Panel(QStringLiteral("sMainGraphPan"), tsMain);
    // The plot panel takes all the width the fixed 380-pixel details panel leaves.
    layout->addWidget(sMainGraphPan, 1);
    sedExp = NameEdit(QStringLiteral("sedExp"), ExperimentNameLength, tsMain);
    sedStaff = NameEdit(QStringLiteral("sedStaff"), OperatorNameLength, tsMain);
    layout->addWidget(DetailsPanel(QStringLiteral("Bevel2"), sedExp, sedStaff,
                                   fSetup->CreateLivePanel(tsMain), tsMain));
    connect(sedExp, &QLineEdit::textChanged, this, [this](const QString& text) {
        // ShowExperimentName's setText also fires this, so a name the logic sets comes back to it
        // through sedExpChange.
        fLogic.sedExpChange(text.toStdString());
        DocPageControl->setTabText(0, text);
    });
    connect(sedStaff, &QLineEdit::textChanged, this,
            [this](const QString& text) { fLogic.sedStaffChange(text.toStdString()); });
    return tsMain;
}

QWidget* TFMain::BuildPlotsPage() {
    auto* tsPlots = new QWidget;
    auto* layout = new QVBoxLayout(tsPlots);
    layout->setContentsMargins(0, 0, 0, 0);
    SBPlots = new QScrollArea(tsPlots);
    SBPlots->setObjectName(QStringLiteral("SBPlots"));
    // Plots never scroll sideways: panel widths follow the viewport.
    SBPlots->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The box has no layout. LayOutPlots places its three panels by their "tag" property.
    auto* box = new QWidget;
    for (int tag = 0; tag < 3; ++tag) {
        static const char* const names[] = {"PlotsOD", "PlotsG1", "PlotsG2"};
        QFrame* plots = Panel(QLatin1String(names[tag]), box);
        plots->setProperty("tag", tag);
    }
    SBPlots->setWidget(box);
    layout->addWidget(SBPlots);
    return tsPlots;
}

void TFMain::LayOutPlots() {
    QWidget* box = SBPlots->widget();
    const QSize area = SBPlots->viewport()->size();
    const QList<QFrame*> panels = box->findChildren<QFrame*>(Qt::FindDirectChildrenOnly);
    // PlotsBoxScrolls decides from the number of panels whether the box may be taller than the
    // viewport.
    const bool scrolls = PlotsBoxScrolls(int(panels.size()));
    SBPlots->setVerticalScrollBarPolicy(scrolls ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    int bottom = area.height();
    for (QFrame* panel : panels) {
        const TPanelRect r =
            PlotsPanelRect(panel->property("tag").toInt(), area.width(), area.height());
        panel->setGeometry(r.Left, r.Top, r.Width, r.Height);
        bottom = std::max(bottom, r.Top + r.Height);
    }
    // The box is at least the viewport's height and reaches the lowest panel's bottom. A viewport
    // 600 high with a panel ending at 900 gives a box 900 high, so the scroll range covers every
    // panel.
    box->resize(area.width(), bottom);
    if (scrolls)
        SBPlots->ensureVisible(0, 0);
}

QWidget* TFMain::BuildSetupPage() {
    auto* tsDevices = new QWidget;
    auto* pageLayout = new QVBoxLayout(tsDevices);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    auto* SBDevices = new QScrollArea(tsDevices);
    SBDevices->setObjectName(QStringLiteral("SBDevices"));
    SBDevices->setWidgetResizable(true);
    pageLayout->addWidget(SBDevices);

    // The box's children are placed: the instructions along the top, then the setup frames side
    // by side with their swap arrows, and the device list's panel after the last frame.
    auto* box = new QWidget;
    // The header is placed by hand at 900 by 48 pixels, since the box has no layout; the rest of
    // the box is placed through AttachSetupPage.
    auto* header = new QWidget(box);
    header->setObjectName(QStringLiteral("pHeader"));
    auto* column = new QVBoxLayout(header);
    column->setContentsMargins(6, 2, 6, 2);
    column->setSpacing(0);
    auto* setRow = new QHBoxLayout;
    setRow->addWidget(
        Label(tr("Enter the parameters, then press \"Set\" button to confirm."), box));
    setRow->addSpacing(20);
    // Both sentences share one row; the second name only marks where the play part starts.
    auto* playRow = setRow;
    playRow->addWidget(Label(tr("Then press"), box));
    auto* btnPlay = new QToolButton(box);
    btnPlay->setObjectName(QStringLiteral("btnPlay"));
    btnPlay->setIcon(ToolIcon(QStringLiteral("tbRun")));
    btnPlay->setIconSize(QSize(ToolPictureWidth / 2, ToolPictureHeight / 2));
    connect(btnPlay, &QToolButton::clicked, this, [this] {
        // Clicking the checkable toolbar button toggles it, which runs the start command just as
        // the toolbar does.
        if (auto* tbRun = sToolBar1->findChild<QToolButton*>(QStringLiteral("tbRun")))
            tbRun->click();
    });
    playRow->addWidget(btnPlay);
    playRow->addWidget(Label(tr("to start devices simultaneously."), box));
    playRow->addStretch(1);
    column->addLayout(setRow);

    auto* counts = new QHBoxLayout;
    counts->addWidget(Label(tr("Total devices found:"), box));
    lblDeviceCount = Label(QStringLiteral("0"), box, QStringLiteral("lblDeviceCount"));
    counts->addWidget(lblDeviceCount);
    counts->addSpacing(20);
    QLabel* lblKYT = Label(tr("KYT-1:"), box, QStringLiteral("lblKYT"));
    QLabel* lblKYTCount = Label(QStringLiteral("0"), box, QStringLiteral("lblKYTCount"));
    // The type count is hidden here; its labels are handed to fSetup.
    lblKYT->setVisible(false);
    lblKYTCount->setVisible(false);
    counts->addWidget(lblKYT);
    counts->addWidget(lblKYTCount);
    counts->addStretch(1);
    column->addLayout(counts);
    header->setGeometry(0, 0, 900, 48);

    QFrame* tspandev = Panel(QStringLiteral("tspandev"), box);
    auto* devices = new QVBoxLayout(tspandev);
    devices->addWidget(Label(tr("Devices available"), tspandev));
    acDevList = new TDevListView(tspandev);
    acDevList->setObjectName(QStringLiteral("acDevList"));
    acDevList->setHeaderLabels({tr("Port"), tr("Type")});
    acDevList->setRootIsDecorated(false);
    // Port names are device paths, some of them long stable links: the column takes the whole
    // name and the list scrolls sideways rather than cutting it.
    acDevList->header()->setStretchLastSection(true);
    acDevList->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    acDevList->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    acDevList->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Stays disabled until ShowDevList enables it.
    acDevList->setEnabled(false);
    // Fires on check changes, which acDevListItemChanged forwards, and on ShowDevList's own
    // changes, which its signal blocker keeps out.
    connect(acDevList, &QTreeWidget::itemChanged, this, &TFMain::acDevListItemChanged);
    devices->addWidget(acDevList, 1);
    auto* buttons = new QHBoxLayout;
    const auto listButton = [&](const char* name, const QString& text) {
        auto* b = new QPushButton(text, tspandev);
        b->setObjectName(QLatin1String(name));
        buttons->addWidget(b);
        return b;
    };
    connect(listButton("bselall", tr("Select all")), &QPushButton::clicked, this,
            [this] { fLogic.Discovery().bselallClick(); });
    connect(listButton("bdselall", tr("Clear all")), &QPushButton::clicked, this,
            [this] { fLogic.Discovery().bdselallClick(); });
    connect(listButton("bAttach", tr("Connect")), &QPushButton::clicked, this,
            [this] { fSetup->Frames().bAttachClick(); });
    devices->addLayout(buttons);

    SBDevices->setWidget(box);
    fSetup->AttachSetupPage(SBDevices, tspandev, lblKYT, lblKYTCount);
    return tsDevices;
}

QWidget* TFMain::BuildSavedMainPage() {
    auto* tsSavedMain = new QWidget;
    auto* layout = new QHBoxLayout(tsSavedMain);
    layout->addWidget(Panel(QStringLiteral("SavedOD"), tsSavedMain), 1);
    sedSavedExp = NameEdit(QStringLiteral("sedSavedExp"), ExperimentNameLength, tsSavedMain);
    sedSavedStaff = NameEdit(QStringLiteral("sedSavedStaff"), OperatorNameLength, tsSavedMain);
    // Mirrors the Main page, with the reopened document's own edits and unit list.
    layout->addWidget(DetailsPanel(QStringLiteral("spExp"), sedSavedExp, sedSavedStaff,
                                   fSetup->CreateSavedPanel(tsSavedMain), tsSavedMain));
    return tsSavedMain;
}

QWidget* TFMain::BuildSavedPlotsPage() {
    // Three charts in quarters of the page, one pixel apart.
    auto* tsSavedPlots = new QWidget;
    auto* layout = new QGridLayout(tsSavedPlots);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    layout->addWidget(Panel(QStringLiteral("SavedPlotsOD"), tsSavedPlots), 0, 0);
    layout->addWidget(Panel(QStringLiteral("SavedPlotsG1"), tsSavedPlots), 0, 1);
    layout->addWidget(Panel(QStringLiteral("SavedTemp"), tsSavedPlots), 1, 0);
    layout->setRowStretch(0, 1);
    layout->setRowStretch(1, 1);
    layout->setColumnStretch(0, 1);
    layout->setColumnStretch(1, 1);
    return tsSavedPlots;
}

void TFMain::BuildTimers() {
    const auto timer = [this](const QString& name, int interval) {
        auto* t = new QTimer(this);
        t->setObjectName(name);
        t->setInterval(interval);
        return t;
    };
    ptmr = timer(QStringLiteral("ptmr"), ProbeWindowMs);
    // Each port's probe window ends on time: the timer is set for the end of the next one.
    ptmr->setSingleShot(true);
    ptmr->setTimerType(Qt::PreciseTimer);
    connect(ptmr, &QTimer::timeout, this, [this] {
        // Stopped before the logic runs, so ptmrTimer can start it again through StartProbeTimer
        // for the next window.
        ptmr->stop();
        fLogic.ptmrTimer();
    });
    // Every 900000 ms, which is 15 minutes.
    TimerSaveTMP = timer(QStringLiteral("TimerSaveTMP"), 900000);
    connect(TimerSaveTMP, &QTimer::timeout, this, [this] { fLogic.TimerSaveTMPTimer(); });
    TimerWatchDog = timer(QStringLiteral("TimerWatchDog"), WatchDogIntervalMs);
    connect(TimerWatchDog, &QTimer::timeout, this, [this] { fLogic.TimerWatchDogTimer(); });
    // Every 100 ms, once started; it is not started here.
    TimerLoadingProgress = timer(QStringLiteral("TimerLoadingProgress"), 100);
    connect(TimerLoadingProgress, &QTimer::timeout, this, [this] {
        // The document fills frames and a 3D window the first picture may not have made yet.
        FinishStart();
        fDocuments->TimerLoadingProgressTimer();
    });
    // A 1 ms interval; fSetup decides when it runs.
    timerSwap = timer(QStringLiteral("timerSwap"), 1);
    connect(timerSwap, &QTimer::timeout, this, [this] { fLogic.timerSwapTimer(); });
    fSetup->SetSwapTimer(timerSwap);
    // Catches what no device-change notice told: a port that could not be opened yet (its
    // permissions are set just after the device appears), a system without notices.
    tmrPortScan = timer(QStringLiteral("tmrPortScan"), PortRescanMs);
    connect(tmrPortScan, &QTimer::timeout, this, [this] { fLogic.ScanPorts(); });
    // Only these two start now. The port scan starts in StartHotPlug, after the first activation.
    TimerSaveTMP->start();
    TimerWatchDog->start();
}

bool TFMain::PageOf(const QObject* widget, TMainPage& page) const {
    for (size_t i = 0; i < fPages.size(); ++i) {
        // Null entries are skipped, so a widget that is not a registered page returns false and
        // leaves page unchanged.
        if (fPages[i] && fPages[i] == widget) {
            page = TMainPage(i);
            return true;
        }
    }
    return false;
}

void TFMain::Activate(const QString& commandLineDocument) {
    // Read before Activate runs; only on the first activation do the steps below follow.
    const bool first = fLogic.FirstTime();
    const TStoreResult activated = fLogic.Activate(commandLineDocument.toStdString());
    if (!first)
        return;
    if (!commandLineDocument.isEmpty())
        RecordDocument(commandLineDocument, true);
    // Starts opening a document handed over on the command line, if any was queued.
    fDocuments->DocumentsQueued();
    StartHotPlug();
    std::string failures = fLogic.DataFolderError();
    // Both failures go into one box, one per line: a folder error "A" and an activation error "B"
    // show as "A", newline, "B".
    if (!activated)
        failures += (failures.empty() ? "" : "\n") + activated.Message;
    if (!failures.empty())
        ShowStoreFailure(failures);
}

void TFMain::BringToFront() {
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
}

void TFMain::OnDocumentHandedOver(const QString& path) {
    // True when the document was queued for opening.
    const bool queued = fLogic.OnSecondInstanceofApplication(path.toStdString());
    RecordDocument(path, queued);
    // A document open already leaves the window as it is.
    if (!queued)
        return;
    BringToFront();
    fDocuments->DocumentsQueued();
}

QStringList TFMain::PendingDocuments() const {
    QStringList documents;
    for (const std::string& path : fLogic.PendingDocuments())
        documents.append(FromUtf8(path));
    return documents;
}

void TFMain::RecordDocument(const QString& path, bool recorded) {
    // Logs only documents that were accepted for opening.
    if (recorded)
        std::fprintf(stderr, "kyt: document received: %s\n", path.toUtf8().constData());
}

void TFMain::S1Click() {
    // A second Save while one runs is dropped; the running save's progress window already shows.
    if (fSaveProgress.Saving())
        return;
    QFileDialog dialog(this, tr("Save As"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(tr("KYD document(*.kyd)"));
    dialog.setDefaultSuffix(QStringLiteral("kyd"));
    const QString opened = FromUtf8(Context().Store.GetFileDir());
    // Starts in the folder of the document last opened or saved, if there is one.
    if (!opened.isEmpty())
        dialog.setDirectory(QFileInfo(opened).absolutePath());
    dialog.selectFile(FromUtf8(fLogic.DefaultDocumentName()));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    // Only the first chosen file is used.
    SaveTo(dialog.selectedFiles().constFirst());
}

bool TFMain::SaveTo(const QString& fileName) {
    TStoreResult saved;
    // saved is assigned only when Run actually ran the lambda, so the early return covers the case
    // where it is still empty.
    if (!fSaveProgress.Run([&] { saved = fLogic.Save(ToPath(fileName), this); }))
        return false; // a save is running; its progress window shows it
    if (!saved)
        ShowStoreFailure(saved.Message);
    // True only when the file was written.
    return bool(saved);
}

TStoreResult TFMain::SavePagePictures(const std::filesystem::path& mainPicture,
                                      const std::filesystem::path& plotsPicture) {
    // The charts of both pictures are drawn first where they stand, in slices, the page that
    // does not show laid out as it will show: the pictures then take what they hold. Events run
    // meanwhile; the save in progress keeps a second save and the close out.
    if (sPageControl->indexOf(Page(TMainPage::tsPlots)) >= 0)
        LayOutAsShown(*sPageControl, *Page(TMainPage::tsPlots));
    TChartsAhead ahead;
    std::vector<TFrameChart*> charts;
    for (const QWidget* holder : {static_cast<QWidget*>(sMainGraphPan), Page(TMainPage::tsPlots)})
        for (TFrameChart* chart : ChartsOn(*holder)) {
            ahead.Prepare(chart);
            charts.push_back(chart);
        }
    // The chart lent to another window is drawn ahead with the rest before the wait.
    PrepareLentChart(ahead);
    ahead.Wait();
    const TFrameChart::TGrabAsPrepared asPrepared;
    // The page left shows again with the pictures its charts showed.
    std::vector<std::pair<QPointer<TFrameChart>, std::shared_ptr<const TFrameChart::TKept>>> kept;
    // The pictures held by QPointer are skipped in settle when their chart is deleted while events
    // run.
    for (TFrameChart* chart : charts)
        if (auto picture = chart->Keep())
            kept.emplace_back(chart, std::move(picture));
    // Each chart moved takes the picture drawn ahead for where it stands.
    const auto settle = [&] {
        for (TFrameChart* chart : charts)
            chart->TakeAhead();
        for (const auto& [chart, picture] : kept)
            if (chart)
                chart->Restore(*picture);
    };
    // The page the operator had open is shown again after both grabs.
    QWidget* previous = sPageControl->currentWidget();
    sPageControl->setCurrentWidget(Page(TMainPage::tsMain));
    RefreshChart(TMainChart::fMainGraph);
    settle();
    // Only the chart panel goes into the main picture, not the details beside it.
    const QPixmap main = sMainGraphPan->grab();
    sPageControl->setCurrentWidget(Page(TMainPage::tsPlots));
    for (TMainChart chart : {TMainChart::fPlotsOD, TMainChart::fPlotsG1, TMainChart::fPlotsG2})
        RefreshChart(chart);
    settle();
    const QPixmap plots = Page(TMainPage::tsPlots)->grab();
    if (previous)
        sPageControl->setCurrentWidget(previous);
    settle();
    // QPixmap belongs to the GUI thread, so the images are converted here and only encoding and
    // writing go to the worker.
    return SavePngsAside({{main.toImage(), mainPicture}, {plots.toImage(), plotsPicture}});
}

void TFMain::tbLoadClick() {
    QFileDialog dialog(this, tr("Open"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters({tr("KYD document(*.kyd)"), tr("XML document(*.xml)")});
    dialog.setDefaultSuffix(QStringLiteral("kyd"));
    const QString opened = FromUtf8(Context().Store.GetFileDir());
    // Tried only when no document was opened before and the folder exists; otherwise the dialog
    // picks its own starting folder.
    const QString beside = QDir(QCoreApplication::applicationDirPath())
                               .filePath(QStringLiteral("Experiments at Tamrix"));
    if (!opened.isEmpty())
        dialog.setDirectory(QFileInfo(opened).absolutePath());
    else if (QFileInfo(beside).isDir())
        dialog.setDirectory(beside);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString fileName = dialog.selectedFiles().constFirst();
    // Remembers the folder for the next dialog. A failure is reported, but the document is still
    // opened.
    if (const TStoreResult remembered = Context().Store.SetFileDir(fileName.toStdString());
        !remembered)
        ShowStoreFailure(remembered.Message);
    // OpenDocument's result says whether the file was queued, which decides whether it is logged.
    RecordDocument(fileName, fLogic.OpenDocument(fileName.toStdString()));
    // Starts opening whatever is queued.
    fDocuments->DocumentsQueued();
}

void TFMain::Manual1Click() {
    const QString manual =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("manual.pdf"));
    // The manual is a PDF next to the program, opened with the desktop's default viewer.
    if (QFileInfo::exists(manual)) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(manual));
        return;
    }
    // Non-modal and deleted when closed; Ok and Cancel both just close it.
    auto* box = new QMessageBox(QMessageBox::Warning, tr("Warning"), tr("File not found!"),
                                QMessageBox::Ok | QMessageBox::Cancel, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void TFMain::ShowStoreFailure(const std::string& message) {
    // One box at a time: a failing timer does not pile boxes up.
    if (!fStoreFailure) {
        fStoreFailure =
            new QMessageBox(QMessageBox::Critical, tr("Error"), {}, QMessageBox::Ok, this);
        fStoreFailure->setObjectName(QStringLiteral("StoreFailure"));
        fStoreFailure->setAttribute(Qt::WA_DeleteOnClose);
    }
    // A later failure replaces the text of the box already shown.
    fStoreFailure->setText(FromUtf8(message));
    fStoreFailure->open();
}

void TFMain::closeEvent(QCloseEvent* event) {
    TCloseOutcome outcome;
    // A close right after Stop gives the units a moment to confirm it.
    QElapsedTimer waited;
    waited.start();
    const auto letUnitsConfirm = [&] {
        // After CloseWaitForStopMs the wait ends, and the close check goes on without further
        // confirmation.
        if (waited.elapsed() >= CloseWaitForStopMs)
            return false;
        // The note is shown once, while the progress window is not already busy with other work.
        if (fProgress && !fProgress->Working())
            fProgress->ShowWork(tr("waiting for the units to confirm the stop"));
        // Handles incoming unit replies for up to 50 ms; returning true lets the caller poll
        // again.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        return true;
    };
    // The close is refused while a save runs, like a second save.
    if (!fSaveProgress.Run([&] { outcome = fLogic.FormCloseQueryAfterStop(letUnitsConfirm); })) {
        event->ignore(); // a save is running
        return;
    }
    // The close is refused outright and the message says why.
    if (!outcome.CanClose) {
        QMessageBox::information(this, tr("Information"), FromUtf8(outcome.Message));
        event->ignore();
        return;
    }
    // A failed final step asks the operator, with No as the default; anything but Yes keeps the
    // window open.
    if (!outcome.Failure.empty() &&
        QMessageBox::warning(
            this, tr("Warning"), FromUtf8(outcome.Failure) + tr("\n\nClose anyway?"),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes) {
        event->ignore();
        return;
    }
    event->accept();
}

void TFMain::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    // The logic lays itself out first; the 3D window is sized after that.
    fLogic.FormResize();
    Resize3DWindow();
}

bool TFMain::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
        // Input that came before the first picture went up finds what it reaches.
        if (!fAfterFirstPaint.empty())
            FinishStart();
        break;
    default:
        break;
    }
    switch (event->type()) {
    case QEvent::Resize:
        // The filter sees every object in the application; a resize of the plots viewport lays the
        // panels out again.
        if (SBPlots && watched == SBPlots->viewport()) {
            LayOutPlots();
        } else if (TMainPage page; PageOf(watched, page)) {
            // A resize of a registered page is passed to the logic with that page's value.
            fLogic.PageResized(page);
        }
        break;
    case QEvent::Wheel:
        // The mouse wheel would change a profiling program's cells by accident.
        if (QWidget* active = QApplication::activeWindow();
            active && active->objectName().startsWith(QLatin1String("FrmProfiling")))
            return true;
        break;
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        auto* widget = qobject_cast<QWidget*>(watched);
        // Only keys aimed at widgets inside this window go further; other windows get them
        // unchanged.
        if (!widget || widget->window() != this)
            break;
        // Ctrl with no other modifier. The key is consumed even when no tracer window was given.
        if (key->key() == Qt::Key_T && key->modifiers() == Qt::ControlModifier) {
            if (fTracer) {
                fTracer->show();
                fTracer->raise();
            }
            return true;
        }
        const bool nameEdit = watched == sedExp || watched == sedStaff || watched == sedSavedExp ||
                              watched == sedSavedStaff;
        // Only single typed characters are refused. Pasted text, and text set by the code, pass
        // through.
        if (nameEdit && key->text().size() == 1 && RefusedNameCharacters.contains(key->text()))
            return true;
        break;
    }
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}

void TFMain::RegisterFileAssociation() {
    // Nothing the window's first picture shows: two files written and synced, and the desktop's
    // caches rebuilt by two programs started from here (a fork of this process each). A window
    // on its way to the screen does it all after that picture; a hidden one writes at once.
    const auto notify = [](const QString& dataHome) {
        if (!dataHome.isEmpty())
            NotifyFileAssociationChanged(dataHome);
    };
    // A visible window has not painted yet, or is about to paint, so the whole registration waits
    // for the first picture.
    if (isVisible()) {
        AfterFirstPaint([notify] {
            notify(kyt::RegisterFileAssociation(QCoreApplication::applicationFilePath()));
        });
        return;
    }
    // A hidden window registers now; only the cache rebuild waits for the first picture.
    const QString dataHome = kyt::RegisterFileAssociation(QCoreApplication::applicationFilePath());
    AfterFirstPaint([notify, dataHome] { notify(dataHome); });
}

void TFMain::AfterFirstPicture(std::function<void()> work) {
    // Work runs at once unless the window waits for its first picture and has not painted yet.
    if (fWaitForFirstPicture && !fPainted)
        AfterFirstPaint(std::move(work));
    else
        work();
}

void TFMain::AfterFirstPaint(std::function<void()> work) {
    fAfterFirstPaint.push_back(std::move(work));
    // Once painted, the first entry in an empty queue schedules FinishStart. Later entries join
    // that run, and before the first paint, paintEvent schedules it.
    if (fPainted && fAfterFirstPaint.size() == 1)
        QTimer::singleShot(0, this, [this] { FinishStart(); });
}

void TFMain::paintEvent(QPaintEvent* event) {
    QMainWindow::paintEvent(event);
    // Only the first paint matters.
    if (fPainted)
        return;
    fPainted = true;
    if (fAfterFirstPaint.empty())
        return;
    // Queued: the picture is handed to the screen when painting returns.
    QTimer::singleShot(0, this, [this] { FinishStart(); });
}

void TFMain::FinishStart() {
    // Work may queue more work.
    while (!fAfterFirstPaint.empty()) {
        // The entry is taken out before it runs, so a reentrant FinishStart from inside work never
        // runs the same entry twice.
        std::function<void()> work = std::move(fAfterFirstPaint.front());
        fAfterFirstPaint.erase(fAfterFirstPaint.begin());
        work();
    }
}

void TFMain::ShowPage(TMainPage page) {
    sPageControl->setCurrentWidget(Page(page));
}

void TFMain::ShowExperimentName(const std::string& name) {
    // setText fires textChanged, so the logic and tab 0 both follow.
    sedExp->setText(FromUtf8(name));
    DocPageControl->setTabText(0, FromUtf8(name));
    // A new live name leaves the reopened document's edits empty.
    sedSavedExp->clear();
    sedSavedStaff->clear();
}

void TFMain::RequestIdle() {
    // Requests made before the event loop runs again collapse into one AppIdle call.
    if (fIdlePending)
        return;
    fIdlePending = true;
    QTimer::singleShot(0, this, [this] {
        fIdlePending = false;
        fLogic.AppIdle();
    });
}

void TFMain::StopWatchDog() {
    TimerWatchDog->stop();
}

void TFMain::SetProgressWindow(TFProgress* progress) {
    fProgress = progress;
    // The same window shows save progress, through fSaveProgress.
    fSaveProgress.SetWindow(progress);
}

void TFMain::StartHotPlug() {
    // Watches the folders of the serial ports present now.
    fDeviceWatch = std::make_unique<DeviceWatch>(DeviceFolders(ListSerialPorts()));
    // A negative descriptor means no change notices; the periodic scan below is then the only way
    // new ports are found.
    if (fDeviceWatch->fd() >= 0) {
        fDeviceNotifier = new QSocketNotifier(fDeviceWatch->fd(), QSocketNotifier::Read, this);
        connect(fDeviceNotifier, &QSocketNotifier::activated, this, [this] {
            // Rescans only when the watch reports a relevant change.
            if (fDeviceWatch->ReadChanges())
                fLogic.ScanPorts();
        });
    }
    tmrPortScan->start();
}

void TFMain::ShowDevList(const std::vector<TDevListItem>& items, bool enabled) {
    // What is shown here is not the operator's click.
    const QSignalBlocker blocker(acDevList);
    // The list is rebuilt only when the captions differ in count or order; the same ports in a new
    // order rebuild it.
    bool sameEntries = acDevList->topLevelItemCount() == int(items.size());
    for (int i = 0; sameEntries && i < int(items.size()); ++i)
        sameEntries = acDevList->topLevelItem(i)->text(0) == FromUtf8(items[size_t(i)].Caption);
    // The entries are kept while their ports stay: the list may be redrawn from within the
    // handler of one of its entries' clicks.
    if (!sameEntries) {
        acDevList->clear();
        for (const TDevListItem& item : items) {
            // The tooltip carries the whole caption, in case the column is cut.
            auto* entry = new QTreeWidgetItem(acDevList, {FromUtf8(item.Caption)});
            entry->setToolTip(0, entry->text(0));
            entry->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        }
    }
    // The type text and the check state are refreshed on every call, whether or not the entries
    // were kept.
    for (int i = 0; i < int(items.size()); ++i) {
        QTreeWidgetItem* entry = acDevList->topLevelItem(i);
        entry->setText(1, FromUtf8(items[size_t(i)].SubItem));
        // Why a port could not be opened may be longer than the column.
        entry->setToolTip(1, entry->text(1));
        entry->setCheckState(0, items[size_t(i)].Checked ? Qt::Checked : Qt::Unchecked);
    }
    acDevList->setEnabled(enabled);
    // Counts every entry given, whatever its state.
    lblDeviceCount->setText(QString::number(items.size()));
}

void TFMain::acDevListItemChanged(QTreeWidgetItem* item, int column) {
    const int index = acDevList->indexOfTopLevelItem(item);
    // Only the check column of a top-level entry becomes a click.
    if (column != 0 || index < 0)
        return;
    fLogic.Discovery().acDevListClick(size_t(index), item->checkState(0) == Qt::Checked);
}

void TFMain::StartProbeTimer(int32_t ms) {
    ptmr->start(ms);
}

void TFMain::StopProbeTimer() {
    ptmr->stop();
}

void TFMain::ShowProgress() {
    if (!fProgress)
        return;
    // A visible window restarts in place rather than moving.
    if (fProgress->isVisible()) {
        fProgress->Restart();
        return;
    }
    // Bottom right over the main window's client area, 12 pixels in from its corner.
    fProgress->adjustSize();
    // With the client area's bottom-right corner at global (1000, 700) and a 200 by 80 frame, the
    // corner is (988, 688) and the window moves to (789, 609), so its last pixel lands on the
    // corner.
    const QPoint corner = mapToGlobal(rect().bottomRight()) - QPoint(12, 12);
    const QSize size = fProgress->frameGeometry().size();
    fProgress->move(corner - QPoint(size.width() - 1, size.height() - 1));
    fProgress->show();
}

void TFMain::CloseProgress() {
    if (fProgress && fProgress->isVisible())
        fProgress->close();
}

void TFMain::UnitFound(TDLQPort& port) {
    // The calibration window lists the units found.
    FinishStart();
    // The frame's Init loads the unit's calibration into the port before this returns.
    fSetup->Frames().UnitFound(port);
}

void TFMain::PortsChanged() {
    fSetup->Frames().PortsChanged();
    // Before the calibration window is set, the change is remembered so it can be delivered later.
    if (fCalibrationPortsChanged)
        fCalibrationPortsChanged();
    else
        fCalibrationPortsMissed = true;
}

void TFMain::SetCalibrationWindow(std::function<void()> show, std::function<void()> portsChanged) {
    fShowCalibration = std::move(show);
    fCalibrationPortsChanged = std::move(portsChanged);
    // The missed change is delivered once, and the flag is cleared by the exchange.
    if (fCalibrationPortsChanged && std::exchange(fCalibrationPortsMissed, false))
        fCalibrationPortsChanged();
}

void TFMain::SetPresetsWindow(TFPresets* presets) {
    fPresets = presets;
    // Preset edits are passed on to the setup frames.
    if (presets)
        presets->Logic().fNotify = [this] { fSetup->Frames().PresetsNotify(); };
}

void TFMain::SetRunButtons(bool runDown, bool suspendDown, bool stopDown) {
    // Stored for ApplyRunButtons, which the run commands also call after each toggle.
    fRunButtons = {runDown, suspendDown, stopDown};
    ApplyRunButtons();
}

void TFMain::ApplyRunButtons() {
    // Showing the state is no command.
    const QSignalBlocker run(tbRun);
    const QSignalBlocker suspend(tbSuspend);
    const QSignalBlocker stop(tbStop);
    tbRun->setChecked(fRunButtons[0]);
    tbSuspend->setChecked(fRunButtons[1]);
    tbStop->setChecked(fRunButtons[2]);
}

void TFMain::AnimateRun(TfrDevFrame& frame, bool run) {
    if (run)
        frame.Logic().AnimateRun();
    else
        frame.Logic().AnimateStop();
}

void TFMain::ClickProfiling(const std::string& ID, bool start) {
    // The profiling window for a unit is named "FrmProfiling" followed by the unit's ID.
    ClickButtonOf(QStringLiteral("FrmProfiling") + FromUtf8(ID),
                  start ? QStringLiteral("btnStart") : QStringLiteral("btnStop"));
}

void TFMain::StopOnlineExport() {
    // The online export runs only while its toolbar indicator is visible.
    if (imgOnlineAction->isVisible())
        ClickButtonOf(QStringLiteral("OnlineExcel"), QStringLiteral("bStop"));
}

} // namespace kyt
