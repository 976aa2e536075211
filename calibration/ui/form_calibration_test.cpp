/*
 * Builds the non-modal Calibration dialog: a calibration list and a name bar beside three tabs for
 * the standards template, the calibrated unit files and the connected units. TFormCalibrationTest
 * implements ICalibrationTestView. TCalibrationWindowLogic is created after every widget exists;
 * it receives button, list and tab events and drives the view back through the Show, Set and
 * dialog methods. Each connected unit gets a TfrmDeviceCalibration inside a panel named "Pan" plus
 * its ID, placed in one horizontal strip with swap panels between neighbours; that strip's order
 * is what UnitOrder reports. Leaving a tab is checked with logic_->TabLeaving both by an event
 * filter on tab-bar mouse presses and by the currentChanged handler.
 */
#include "calibration/ui/form_calibration_test.h"

#include "calibration/ui/device_calibration_frame.h"
#include "calibration/ui/form_curve.h"
#include "calibration/ui/standards_template_frame.h"
#include "platform/ui/paste_guard.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace kyt {

namespace {

// The desktop's trash.
class TQtTrash final : public ITrash {
public:
    // QFile::moveToTrash returns false when the file could not be moved to the desktop's trash.
    bool MoveToTrash(const std::filesystem::path& path) override {
        return QFile::moveToTrash(QString::fromStdString(path.string()));
    }
};

// A non-editable box, so setCurrentText selects current only if it matches one of the items.
QComboBox* Choice(const char* name, const QStringList& items, const QString& current,
                  QWidget* parent) {
    auto* box = new QComboBox(parent);
    box->setObjectName(QLatin1String(name));
    box->addItems(items);
    box->setCurrentText(current);
    return box;
}

// Loads from "Setup icons" beside the executable. A missing file gives a null pixmap, and the
// label then shows nothing.
QPixmap SwapPicture(const char* file) {
    return QPixmap(QDir(QCoreApplication::applicationDirPath())
                       .filePath(QStringLiteral("Setup icons/") + QLatin1String(file)));
}

// The image between two unit panels: a click swaps them, the pointer changes its picture.
class TSwapImage final : public QLabel {
public:
    TSwapImage(std::function<void()> clicked, QWidget* parent)
        : QLabel(parent), clicked_(std::move(clicked)) {
        setObjectName(QStringLiteral("imgSwap"));
        setPixmap(SwapPicture("swap.png"));
        setFixedHeight(44);
        setAlignment(Qt::AlignCenter);
    }

protected:
    void enterEvent(QEnterEvent*) override { setPixmap(SwapPicture("swap_over.png")); }
    void leaveEvent(QEvent*) override { setPixmap(SwapPicture("swap.png")); }
    // The callback runs on press, not on release. The "down" picture stays until the pointer
    // leaves.
    void mousePressEvent(QMouseEvent*) override {
        setPixmap(SwapPicture("swap_down.png"));
        clicked_();
    }

private:
    std::function<void()> clicked_;
};

} // namespace

// trash_ is created in the initializer because logic_, built later, takes *trash_.
TFormCalibrationTest::TFormCalibrationTest(KytGlobs& globs, const std::filesystem::path& dataFolder,
                                           IScheduler& scheduler, ISound& sound, QWidget* parent)
    : QDialog(parent), trash_(std::make_unique<TQtTrash>()) {
    setObjectName(QStringLiteral("FormCalibrationTest"));
    setWindowTitle(QStringLiteral("Calibration"));
    setModal(false);
    setMinimumSize(500, 500);
    resize(900, 640);
    setFont(QFont(QStringLiteral("Tahoma"), 8));

    edtCalibrationName = new QLineEdit(this);
    edtCalibrationName->setObjectName(QStringLiteral("edtCalibrationName"));
    // autoDefault is off so that Enter in a line edit does not click one of these buttons, as a
    // QDialog would otherwise do with its default button.
    const auto button = [this](const char* name, const char* caption) {
        auto* b = new QPushButton(QLatin1String(caption), this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        return b;
    };
    btnAdd = button("btnAdd", "Add");
    btnSave = button("btnSave", "Save");
    btnRename = button("btnRename", "Rename");
    QPushButton* btnDelete = button("btnDelete", "Delete");
    QPushButton* btnCancel = button("btnCancel", "Cancel");
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Calibration name:"), this));
    top->addWidget(edtCalibrationName, 1);
    for (QPushButton* b : {btnAdd, btnSave, btnRename, btnDelete, btnCancel})
        top->addWidget(b);

    auto* calibrations = new QGroupBox(QStringLiteral("Calibrations"), this);
    ListBoxCalibrationName = new QListWidget(calibrations);
    ListBoxCalibrationName->setObjectName(QStringLiteral("ListBoxCalibrationName"));
    (new QVBoxLayout(calibrations))->addWidget(ListBoxCalibrationName);
    // The calibration list keeps a fixed 180 px width; the tabs take the rest.
    calibrations->setFixedWidth(180);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    // Tab indices 0, 1 and 2 are Template, Calibrated Units and Connected Units. The
    // currentChanged handler treats index 0 as Template.
    PageControl1->addTab(BuildTemplateTab(), QStringLiteral("Template"));
    PageControl1->addTab(BuildCalibratedTab(), QStringLiteral("Calibrated Units"));
    PageControl1->addTab(BuildConnectedTab(), QStringLiteral("Connected Units"));
    PageControl1->widget(0)->setObjectName(QStringLiteral("tsTemplate"));
    PageControl1->widget(1)->setObjectName(QStringLiteral("tsCalibratedUnits"));
    PageControl1->widget(2)->setObjectName(QStringLiteral("tsConnectedUnits"));

    auto* body = new QHBoxLayout;
    body->addWidget(calibrations);
    body->addWidget(PageControl1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(body, 1);

    // Created last, because the view methods it reaches through *this dereference widget pointers
    // that are set above.
    logic_ = std::make_unique<TCalibrationWindowLogic>(*this, globs, dataFolder, *trash_, sound,
                                                       scheduler);

    connect(btnAdd, &QPushButton::clicked, this, [this] { logic_->AddClicked(); });
    connect(btnSave, &QPushButton::clicked, this, [this] { logic_->SaveClicked(); });
    connect(btnRename, &QPushButton::clicked, this, [this] { logic_->RenameClicked(); });
    connect(btnDelete, &QPushButton::clicked, this, [this] { logic_->DeleteClicked(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { logic_->CancelClicked(); });
    // A double-click on a calibration refreshes the unit list through ShowOnlyConnectedDevices.
    connect(ListBoxCalibrationName, &QListWidget::itemDoubleClicked, this,
            [this] { logic_->ShowOnlyConnectedDevices(); });
    // Lets eventFilter see mouse presses on the tabs before the tab bar acts on them.
    PageControl1->tabBar()->installEventFilter(this);
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int tab) {
        // However the tab was changed (mouse, Ctrl+Tab, arrow keys), unsaved template changes
        // keep the window where it was.
        if (tab != previousTab_ && previousTab_ >= 0 && !logic_->TabLeaving()) {
            // The blocker stops the restore from re-entering this handler, so TabLeaving is not
            // asked again for the move back.
            const QSignalBlocker block(PageControl1);
            PageControl1->setCurrentIndex(previousTab_);
            return;
        }
        previousTab_ = tab;
        // Only the Template tab enables the name edit, Save, Rename and Add. Delete and Cancel
        // stay enabled on every tab.
        const bool onTemplate = tab == 0;
        for (QWidget* w :
             std::initializer_list<QWidget*>{edtCalibrationName, btnSave, btnRename, btnAdd})
            w->setEnabled(onTemplate);
    });
    // Never narrower than its rows of captions and buttons need at the platform's font.
    ensurePolished();
    // Takes the larger of 500 x 500 and the layout's minimum in each dimension.
    setMinimumSize(QSize(500, 500).expandedTo(QWidget::layout()->totalMinimumSize()));
    // The size grows only if it falls below the new minimum; 900 x 640 is kept when the layout
    // needs less.
    resize(size().expandedTo(minimumSize()));
}

TFormCalibrationTest::~TFormCalibrationTest() = default;

// A null form clears the curve logic too; ShowCurveWindow then does nothing.
void TFormCalibrationTest::SetFormCurve(TFormCurve* formCurve) {
    formCurve_ = formCurve;
    logic_->SetCurveLogic(formCurve ? &formCurve->Logic() : nullptr);
}

QWidget* TFormCalibrationTest::BuildTemplateTab() {
    auto* tab = new QWidget;
    LabeledEdit2 = new QLineEdit(QString::fromLatin1(DefaultVolumes), tab);
    LabeledEdit2->setObjectName(QStringLiteral("LabeledEdit2"));
    // With the context menu off and the event filter below, typed printable ASCII characters that
    // VolumesKeyAllowed rejects never reach the field.
    LabeledEdit2->setContextMenuPolicy(Qt::NoContextMenu);
    GuardPaste(LabeledEdit2);
    LabeledEdit2->installEventFilter(this);
    QStringList counts;
    // The choices run from 3 to 20 (18 items), with 7 chosen at first.
    for (int n = 3; n <= 20; ++n)
        counts << QString::number(n);
    ComboBox1 = Choice("ComboBox1", counts, QStringLiteral("7"), tab);
    auto* CheckBox1 =
        new QCheckBox(QStringLiteral("Use same number of standards for each volume"), tab);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox1->setChecked(true);
    // Always checked and disabled: the choice is shown but cannot be changed.
    CheckBox1->setEnabled(false);
    auto* form = new QPushButton(QStringLiteral("Form Standards Template"), tab);
    form->setObjectName(QStringLiteral("btnFormStandardsTemplate"));
    form->setAutoDefault(false);
    auto* group = new QGroupBox(QStringLiteral("Standards template"), tab);
    PageControlTemplate = new QTabWidget(group);
    PageControlTemplate->setObjectName(QStringLiteral("PageControlTemplate"));
    (new QVBoxLayout(group))->addWidget(PageControlTemplate);

    auto* grid = new QGridLayout(tab);
    grid->addWidget(new QLabel(QStringLiteral("Type in volumes for which you have standards"), tab),
                    0, 0);
    grid->addWidget(LabeledEdit2, 1, 0);
    grid->addWidget(new QLabel(QStringLiteral("Number of standards (inc. 0)"), tab), 0, 1);
    grid->addWidget(ComboBox1, 1, 1);
    grid->addWidget(CheckBox1, 2, 0);
    grid->addWidget(form, 2, 1);
    grid->addWidget(group, 3, 0, 1, 2);
    // Row 3, the volume tabs, takes any spare height.
    grid->setRowStretch(3, 1);
    connect(form, &QPushButton::clicked, this, [this] { logic_->FormTemplateClicked(); });
    return tab;
}

QWidget* TFormCalibrationTest::BuildCalibratedTab() {
    auto* tab = new QWidget;
    ListBoxCalibratedKYT = new QListWidget(tab);
    ListBoxCalibratedKYT->setObjectName(QStringLiteral("ListBoxCalibratedKYT"));
    connect(ListBoxCalibratedKYT, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) {
                // Opens FolderOf(calibration)/file only when an item, the callback and a selected
                // calibration name all exist. For example, with the item "A12.stdb" the file name
                // is appended to that calibration's folder.
                const std::string& calibration = logic_->SelectedCalibrationName();
                if (!item || !openUnitFile_ || calibration.empty())
                    return;
                openUnitFile_(logic_->Store().FolderOf(calibration) / item->text().toStdString());
            });
    chbShowOnlyConnectedDevices = new QCheckBox(QStringLiteral("Show only connected devices"), tab);
    chbShowOnlyConnectedDevices->setObjectName(QStringLiteral("chbShowOnlyConnectedDevices"));
    // The box starts checked. Only the clicked signal, which user clicks emit, reaches the logic;
    // this setChecked does not.
    chbShowOnlyConnectedDevices->setChecked(true);
    auto* layout = new QVBoxLayout(tab);
    layout->addWidget(ListBoxCalibratedKYT, 1);
    layout->addWidget(chbShowOnlyConnectedDevices);
    connect(chbShowOnlyConnectedDevices, &QCheckBox::clicked, this,
            [this] { logic_->ShowOnlyConnectedDevices(); });
    return tab;
}

QWidget* TFormCalibrationTest::BuildConnectedTab() {
    auto* tab = new QWidget;
    auto* Label4 = new QLabel(QStringLiteral("You are calibrating units for "), tab);
    Label4->setObjectName(QStringLiteral("Label4"));
    lblCalibrationName = new QLabel(tab);
    lblCalibrationName->setObjectName(QStringLiteral("lblCalibrationName"));
    QFont bold = lblCalibrationName->font();
    bold.setBold(true);
    lblCalibrationName->setFont(bold);

    // The times are seconds, per the captions below. The measurement count runs 3 to 10 with 5
    // chosen, and the mixing times default to 30 and 15.
    const QStringList times{"1", "5", "10", "15", "30", "45", "60", "90", "120"};
    QStringList counts;
    for (int n = 3; n <= 10; ++n)
        counts << QString::number(n);
    cbMEasureCount = Choice("cbMEasureCount", counts, QStringLiteral("5"), tab);
    cbFirstMeasureTime = Choice("cbFirstMeasureTime", times, QStringLiteral("30"), tab);
    cbMeasureTime = Choice("cbMeasureTime", times, QStringLiteral("15"), tab);
    const auto button = [tab](const char* name, const char* caption) {
        auto* b = new QPushButton(QLatin1String(caption), tab);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        return b;
    };
    QPushButton* btnMeasureAll = button("btnMeasureAll", "Measure all");
    QPushButton* btnStopAll = button("btnStopAll", "Stop all");
    QPushButton* btnSwap = button("btnSwap", "Swap");

    auto* ScrollBox1 = new QScrollArea(tab);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    // FlowPanel1 gets no parent here; setWidget below hands it to the scroll area.
    FlowPanel1 = new QWidget;
    FlowPanel1->setObjectName(QStringLiteral("FlowPanel1"));
    flow_ = new QHBoxLayout(FlowPanel1);
    flow_->setContentsMargins(0, 0, 0, 0);
    flow_->setSpacing(0);
    // SetFixedSize makes the strip exactly as wide as its panels, so the scroll area scrolls once
    // the strip is wider than the view.
    flow_->setSizeConstraint(QLayout::SetFixedSize);
    ScrollBox1->setWidget(FlowPanel1);

    auto* heading = new QHBoxLayout;
    heading->addWidget(Label4);
    heading->addWidget(lblCalibrationName);
    heading->addStretch();
    auto* settings = new QGridLayout;
    settings->addWidget(new QLabel(QStringLiteral("Total measurements:"), tab), 0, 0);
    settings->addWidget(cbMEasureCount, 1, 0);
    settings->addWidget(new QLabel(QStringLiteral("Mixing time before \n1st measurement:"), tab), 0,
                        1);
    settings->addWidget(cbFirstMeasureTime, 1, 1);
    settings->addWidget(new QLabel(QStringLiteral("seconds"), tab), 1, 2);
    settings->addWidget(new QLabel(QStringLiteral("Mixing time between \nmeasurements:"), tab), 0,
                        3);
    settings->addWidget(cbMeasureTime, 1, 3);
    settings->addWidget(new QLabel(QStringLiteral("seconds"), tab), 1, 4);
    settings->addWidget(btnMeasureAll, 1, 5);
    settings->addWidget(btnStopAll, 1, 6);
    settings->addWidget(btnSwap, 1, 7);
    settings->setColumnStretch(8, 1);
    auto* layout = new QVBoxLayout(tab);
    layout->addLayout(heading);
    layout->addLayout(settings);
    layout->addWidget(ScrollBox1, 1);

    connect(btnMeasureAll, &QPushButton::clicked, this, [this] { logic_->MeasureAllClicked(); });
    connect(btnStopAll, &QPushButton::clicked, this, [this] { logic_->StopAllClicked(); });
    connect(btnSwap, &QPushButton::clicked, this, [this] { logic_->SwapClicked(); });
    return tab;
}

// Both this and the WindowActivate branch call Activated, so one showing can call it more than
// once.
void TFormCalibrationTest::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    logic_->Activated();
}

bool TFormCalibrationTest::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate)
        logic_->Activated();
    return QDialog::event(event);
}

// The right-click clearing of the clipboard, the character filter and the tab veto all act only on
// their own watched object. Events that are not swallowed go on to QDialog.
bool TFormCalibrationTest::eventFilter(QObject* watched, QEvent* event) {
    if (watched == LabeledEdit2 && event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::RightButton)
        QGuiApplication::clipboard()->clear(); // nothing to paste from here
    if (watched == LabeledEdit2 && event->type() == QEvent::KeyPress) {
        const QString text = static_cast<QKeyEvent*>(event)->text();
        // Only single printable ASCII characters (0x20 to 0x7E) are checked. Backspace, arrows,
        // shortcuts and non-ASCII text pass untouched, and returning true drops the key.
        if (text.size() == 1 && text[0].unicode() >= 0x20 && text[0].unicode() < 0x7F &&
            !VolumesKeyAllowed(char(text[0].unicode())))
            return true;
    }
    if (watched == PageControl1->tabBar() && event->type() == QEvent::MouseButtonPress) {
        // tabAt gives -1 on empty tab-bar space, which is let through.
        const int tab = PageControl1->tabBar()->tabAt(static_cast<QMouseEvent*>(event)->pos());
        // Swallowing the press keeps the tab from ever changing, so currentChanged does not fire
        // for a refused mouse switch.
        if (tab >= 0 && tab != PageControl1->currentIndex() && !logic_->TabLeaving())
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

// ---- ICalibrationTestView --------------------------------------------------------------------

void TFormCalibrationTest::ShowCalibrations(const std::vector<std::string>& names, int selected) {
    // A selected value of -1 leaves no current row.
    ListBoxCalibrationName->clear();
    for (const std::string& name : names)
        ListBoxCalibrationName->addItem(QString::fromStdString(name));
    ListBoxCalibrationName->setCurrentRow(selected);
}

// The item must be both current and selected; a current item that is not selected counts as no
// choice.
std::optional<std::string> TFormCalibrationTest::SelectedCalibration() const {
    const QListWidgetItem* item = ListBoxCalibrationName->currentItem();
    if (!item || !item->isSelected())
        return std::nullopt;
    return item->text().toStdString();
}

std::string TFormCalibrationTest::CalibrationNameText() const {
    return edtCalibrationName->text().toStdString();
}

void TFormCalibrationTest::SetCalibrationNameText(const std::string& text) {
    edtCalibrationName->setText(QString::fromStdString(text));
}

void TFormCalibrationTest::SetCalibrationLabel(const std::string& text) {
    lblCalibrationName->setText(QString::fromStdString(text));
}

std::string TFormCalibrationTest::VolumesText() const {
    return LabeledEdit2->text().toStdString();
}

void TFormCalibrationTest::SetVolumesText(const std::string& text) {
    LabeledEdit2->setText(QString::fromStdString(text));
}

// The combo is not editable, so the text always comes from its 3 to 20 list.
int TFormCalibrationTest::StandardsCount() const {
    return ComboBox1->currentText().toInt();
}

// A value outside 3 to 20 matches no item and leaves the current choice unchanged.
void TFormCalibrationTest::SetStandardsCount(int n) {
    ComboBox1->setCurrentText(QString::number(n));
}

void TFormCalibrationTest::ShowTemplate(const TTemplate& tmpl) {
    // When the volume count is unchanged, the existing frames are refilled in place. Otherwise
    // every page is removed, queued for deletion and rebuilt.
    const bool same = templateFrames_.size() == tmpl.size();
    if (!same) {
        while (PageControlTemplate->count() > 0) {
            QWidget* page = PageControlTemplate->widget(0);
            PageControlTemplate->removeTab(0);
            page->deleteLater();
        }
        templateFrames_.clear();
    }
    for (std::size_t k = 0; k < tmpl.size(); ++k) {
        if (same) {
            templateFrames_[k]->Show(tmpl[k]);
            // The tab caption is the volume plus " ml", e.g. "10 ml".
            PageControlTemplate->setTabText(int(k), QString::fromStdString(tmpl[k].volume + " ml"));
            continue;
        }
        // Each handler captures its volume index k, so edits in one tab reach the logic with that
        // tab's index.
        TfrmStandardsTemplate::Handlers handlers{
            [this, k](std::size_t row, const std::string& od) { logic_->CellEdited(k, row, od); },
            [this] { logic_->CellSelected(); },
            [this, k](int n) { logic_->SetStandardsClicked(k, n); },
            [this, k] { logic_->CopyToAllClicked(k); }};
        auto* frame = new TfrmStandardsTemplate(tmpl[k], std::move(handlers), PageControlTemplate);
        // A rebuild made while locked keeps the new frames locked.
        frame->Lock(templateLocked_);
        templateFrames_.push_back(frame);
        PageControlTemplate->addTab(frame, QString::fromStdString(tmpl[k].volume + " ml"));
    }
}

void TFormCalibrationTest::SetTemplateVisible(bool visible) {
    PageControlTemplate->setVisible(visible);
}

void TFormCalibrationTest::SetTemplateLocked(bool locked) {
    templateLocked_ = locked;
    LabeledEdit2->setEnabled(!locked);
    ComboBox1->setEnabled(!locked);
    // The form button has no member pointer, so it is found by its object name.
    if (auto* form = findChild<QPushButton*>(QStringLiteral("btnFormStandardsTemplate")))
        form->setEnabled(!locked);
    PageControlTemplate->setEnabled(!locked);
    for (TfrmStandardsTemplate* frame : templateFrames_)
        frame->Lock(locked);
}

void TFormCalibrationTest::ShowUnitFiles(const std::vector<std::string>& files) {
    ListBoxCalibratedKYT->clear();
    for (const std::string& file : files)
        ListBoxCalibratedKYT->addItem(QString::fromStdString(file));
}

bool TFormCalibrationTest::ShowOnlyConnected() const {
    return chbShowOnlyConnectedDevices->isChecked();
}

// Returns the measurement count, the mixing time before the first measurement and the mixing time
// between measurements, the times in seconds.
TMeasureSettings TFormCalibrationTest::Settings() const {
    return {cbMEasureCount->currentText().toInt(), cbFirstMeasureTime->currentText().toInt(),
            cbMeasureTime->currentText().toInt()};
}

// The box deletes itself once closed, and open() returns without waiting.
void TFormCalibrationTest::ShowMessage(const std::string& text) {
    // Opened without a nested event loop: packets and timers go on meanwhile.
    auto* box = new QMessageBox(QMessageBox::Information, windowTitle(),
                                QString::fromStdString(text), QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("MessageBox"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

// Blocks in exec(); only Yes gives true, and the stack box is freed on return.
bool TFormCalibrationTest::Confirm(const std::string& question) {
    QMessageBox box(QMessageBox::Question, windowTitle(), QString::fromStdString(question),
                    QMessageBox::Yes | QMessageBox::No, this);
    box.setObjectName(QStringLiteral("MessageBox"));
    return box.exec() == QMessageBox::Yes;
}

// Cancel gives nullopt. An accepted empty entry is returned as an empty string.
std::optional<std::string> TFormCalibrationTest::InputCalibrationName() {
    QInputDialog dialog(this);
    dialog.setObjectName(QStringLiteral("InputBox"));
    dialog.setWindowTitle(QStringLiteral("Input calibration name form"));
    dialog.setLabelText(QStringLiteral("Input calibration name"));
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue().toStdString();
}

// A 50 x 400 spacer whose 44 px image sits at y 175, near the middle of a 400 px frame. The panel
// passes itself, so SwapPanels finds its position at click time.
QWidget* TFormCalibrationTest::SwapPanel() {
    auto* panel = new QWidget(FlowPanel1);
    panel->setObjectName(QStringLiteral("swapPanel"));
    panel->setFixedSize(50, 400);
    auto* image = new TSwapImage([this, panel] { SwapPanels(panel); }, panel);
    image->setGeometry(0, 175, 50, 44);
    return panel;
}

void TFormCalibrationTest::SwapPanels(QWidget* swap) {
    const int at = flow_->indexOf(swap);
    // Needs a neighbour on both sides. For [PanA, swap, PanB], at is 1, so removing both gives
    // [swap], and the inserts give [PanB, swap] and then [PanB, swap, PanA].
    if (at <= 0 || at + 1 >= flow_->count())
        return;
    QWidget* left = flow_->itemAt(at - 1)->widget();
    QWidget* right = flow_->itemAt(at + 1)->widget();
    flow_->removeWidget(left);
    flow_->removeWidget(right);
    flow_->insertWidget(at - 1, right);
    flow_->insertWidget(at + 1, left);
}

IDeviceCalibrationView& TFormCalibrationTest::CreateUnitFrame(TDeviceCalibrationLogic& logic,
                                                              const TDLQPort* port) {
    // A swap panel goes before every frame but the first, so the strip alternates panel, swap,
    // panel.
    if (flow_->count() > 0)
        flow_->addWidget(SwapPanel());
    auto* panel = new QWidget(FlowPanel1);
    // FreeUnitFrame and UnitOrder read this "Pan" + ID name back.
    panel->setObjectName(QStringLiteral("Pan") + QString::fromStdString(logic.ID()));
    const std::string id = logic.ID();
    auto* frame = new TfrmDeviceCalibration(
        logic, port, [this, id] { logic_->CurveClicked(id); }, panel);
    frame->move(0, 0);
    // The panel is fixed to the size the frame computed for itself. The frame is owned by the
    // panel, and the returned reference lives until FreeUnitFrame frees the panel.
    panel->setFixedSize(frame->size());
    flow_->addWidget(panel);
    panel->show();
    return *frame;
}

void TFormCalibrationTest::FreeUnitFrame(const std::string& id) {
    auto* panel = FlowPanel1->findChild<QWidget*>(
        QStringLiteral("Pan") + QString::fromStdString(id), Qt::FindDirectChildrenOnly);
    if (!panel)
        return;
    const int at = flow_->indexOf(panel);
    // In [PanA, swap, PanB, swap, PanC], freeing PanB (at 2) deletes the swap at 1, and freeing
    // PanA (at 0) deletes the swap at 1. A lone panel has no swap.
    if (flow_->count() >= 2) {
        // The swap panel before it, or after it when it is first.
        const int swap = at > 0 ? at - 1 : at + 1;
        if (QWidget* w = flow_->itemAt(swap)->widget()) {
            flow_->removeWidget(w);
            delete w;
        }
    }
    flow_->removeWidget(panel);
    // The frame may be inside one of its own handlers (a question open under its Measure):
    // the question is answered No, and the panel goes once that handler has returned.
    for (QMessageBox* box : panel->findChildren<QMessageBox*>())
        box->reject();
    panel->hide();
    // Detaching at once means findChild no longer sees the old panel, so a new frame with the same
    // ID is found instead even before deleteLater runs.
    panel->setParent(nullptr);
    panel->deleteLater();
}

// Walks the strip in layout order, skips swap panels and strips the 3-letter prefix: "PanA12"
// gives "A12".
std::vector<std::string> TFormCalibrationTest::UnitOrder() const {
    std::vector<std::string> ids;
    for (int i = 0; i < flow_->count(); ++i)
        if (QWidget* w = flow_->itemAt(i)->widget(); w && w->objectName().startsWith("Pan"))
            ids.push_back(w->objectName().mid(3).toStdString());
    return ids;
}

// Does nothing until SetFormCurve has given a form.
void TFormCalibrationTest::ShowCurveWindow() {
    if (formCurve_)
        formCurve_->show();
}

} // namespace kyt
