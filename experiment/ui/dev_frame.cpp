/*
 * Builds the fixed-size setup panel of one unit out of absolutely placed widgets and hands each
 * edit, click and drop-down to its TDevFrameLogic, which answers through the IDevFrameView methods
 * below. The constructor builds every widget before it attaches the frame to the logic as its
 * view, so ShowEditors can reach all of them. ShowEditors writes the logic's values back into the
 * widgets under signal blockers, so redisplay does not call the change handlers, and through them
 * the logic, again. Three timers share one label, "Successfully set": TimerUP slides it up over
 * the control panel, TimerDelay holds it there and TimerDown slides it back down and hides it. The
 * frame also filters mouse presses on the alarm picture and on the numeric editors' text lines.
 */
#include "experiment/ui/dev_frame.h"

#include "experiment/dev_frame_rules.h"
#include "experiment/ui/setup_pictures.h"
#include "link/dlq_port.h"
#include "platform/ui/paste_guard.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QColorDialog>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QMovie>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>

namespace kyt {

namespace {

// Passes the byte count explicitly, so the whole std::string is decoded as UTF-8, embedded zero
// bytes included.
QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// Unpacks a packed 0xRRGGBB value: red from bits 16 to 23, green from 8 to 15, blue from 0 to 7,
// and any higher bits are ignored. For example, 0x1080FF gives (16, 128, 255).
QColor ColorOf(uint32_t rgb) {
    return QColor(int((rgb >> 16) & 0xFF), int((rgb >> 8) & 0xFF), int(rgb & 0xFF));
}

// Packs the colour the other way from ColorOf and drops alpha, so RgbOf(ColorOf(x)) returns x for
// any 24-bit x.
uint32_t RgbOf(const QColor& color) {
    return (uint32_t(color.red()) << 16) | (uint32_t(color.green()) << 8) | uint32_t(color.blue());
}

// The speed editor steps by the frame's rule instead of the box's plain step.
class TVelocitySpin final : public QSpinBox {
public:
    // The logic is held by reference and must outlive the box.
    TVelocitySpin(TDevFrameLogic& logic, QWidget* parent) : QSpinBox(parent), fLogic(logic) {}
    // Calls the logic once per step instead of changing the value here; a wheel turn of +3 calls
    // seVelocitySpin(true) three times, and 0 steps calls nothing.
    void stepBy(int steps) override {
        for (int i = 0; i < std::abs(steps); ++i)
            fLogic.seVelocitySpin(steps > 0);
    }

protected:
    // Both arrows stay enabled even at the ends of the range, because the logic's rule decides
    // what a step does.
    StepEnabled stepEnabled() const override { return StepUpEnabled | StepDownEnabled; }

private:
    TDevFrameLogic& fLogic;
};

// The calibration list is read again each time it drops down.
class TCalibrationCombo final : public QComboBox {
public:
    TCalibrationCombo(TDevFrameLogic& logic, QWidget* parent) : QComboBox(parent), fLogic(logic) {}
    // The logic runs before the base class opens the list, so whatever it changes during the call
    // is already in this popup.
    void showPopup() override {
        fLogic.cbCalibrationDropDown();
        QComboBox::showPopup();
    }

protected:
    // The tooltip shows the full current entry, which the 250-pixel box may cut off.
    void enterEvent(QEnterEvent* event) override {
        setToolTip(currentText());
        QComboBox::enterEvent(event);
    }

private:
    TDevFrameLogic& fLogic;
};

// Each sub-panel spans the full frame width from `top` downward; Build stacks them at 0, 120, 320,
// 364 and ControlTop.
QFrame* SubPanel(const char* name, QWidget* parent, int top, int height) {
    auto* panel = new QFrame(parent);
    panel->setObjectName(QLatin1String(name));
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setGeometry(0, top, TfrDevFrame::FrameWidth, height);
    return panel;
}

// A button never lower than the platform's style draws it (its picture included); it keeps its
// centre.
void KeepHeight(QWidget* widget) {
    // Only buttons are adjusted; labels, edits and spin boxes keep the geometry they were given.
    if (!qobject_cast<QAbstractButton*>(widget))
        return;
    QRect place = widget->geometry();
    const int least = widget->minimumSizeHint().height();
    if (place.height() >= least)
        return;
    // The extra height is split so the centre stays within half a pixel. For example, height 20
    // and least 28 move the top up (8+1)/2 = 4 and give height 28, so the centre stays at top+10.
    place.moveTop(place.top() - (least - place.height() + 1) / 2);
    place.setHeight(least);
    widget->setGeometry(place);
}

// The object name makes the widget reachable through findChild. KeepHeight runs after the geometry
// is set, so a button can end up taller than the height asked for.
template <typename W>
W* Place(W* widget, const char* name, int left, int top, int width, int height) {
    widget->setObjectName(QLatin1String(name));
    widget->setGeometry(left, top, width, height);
    KeepHeight(widget);
    return widget;
}

// Unnamed caption labels, always 22 pixels high.
QLabel* Text(const QString& text, QWidget* parent, int left, int top, int width = 60) {
    auto* label = new QLabel(text, parent);
    label->setGeometry(left, top, width, 22);
    return label;
}

// Buttons ask for 28 pixels; KeepHeight may raise that.
QPushButton* Button(const char* name, const QString& text, QWidget* parent, int left, int top,
                    int width) {
    return Place(new QPushButton(text, parent), name, left, top, width, 28);
}

// Numeric editors take no paste: the paste keys do nothing, the context menu is gone and a
// right click clears text from the clipboard.
void NumericEditor(QAbstractSpinBox* editor, QObject* rightClickFilter) {
    // Both the spin box and its inner line edit are guarded, because the line edit receives the
    // keys. The right-click filter goes on the line edit only, so its presses reach
    // TfrDevFrame::eventFilter.
    GuardPaste(editor);
    editor->setContextMenuPolicy(Qt::NoContextMenu);
    if (QLineEdit* line = editor->findChild<QLineEdit*>()) {
        GuardPaste(line);
        line->setContextMenuPolicy(Qt::NoContextMenu);
        line->installEventFilter(rightClickFilter);
    }
}

} // namespace

// Build runs before AttachView, so every widget pointer is set by the time the logic first talks
// to the view.
TfrDevFrame::TfrDevFrame(TDevFrameLogic& logic, std::function<void()> editPresets, QWidget* parent)
    : QFrame(parent), fLogic(logic), fEditPresets(std::move(editPresets)) {
    // The frame's object name is whatever the logic's Name() returns.
    setObjectName(QString::fromStdString(logic.Name()));
    setFixedSize(FrameWidth, FrameHeight);
    setFrameShape(QFrame::StyledPanel);
    Build();
    fLogic.AttachView(*this);
}

TfrDevFrame::~TfrDevFrame() = default;

void TfrDevFrame::Build() {
    // pKYT: identity.
    QFrame* pKYT = SubPanel("pKYT", this, 0, 120);
    lblKYT = Place(new QLabel(QStringLiteral("KYT1"), pKYT), "lblKYT", 80, 4, 150, 24);
    QFont title = lblKYT->font();
    title.setBold(true);
    title.setPointSize(title.pointSize() + 3);
    lblKYT->setFont(title);
    auto* ImgKYT = Place(new QLabel(pKYT), "ImgKYT", 6, 6, 64, 64);
    ImgKYT->setPixmap(SetupPicture(QStringLiteral("kyt.png")));
    ImgRun = Place(new QLabel(pKYT), "ImgRun", 240, 6, 32, 32);
    ImgRun->setVisible(false);
    // CacheAll keeps the decoded frames, so restarting the run animation does not decode them
    // again. The movie is a child of the frame and dies with it.
    GIFImageKYTRun = new QMovie(SetupAnimation(QStringLiteral("playkyt.gif")), {}, this);
    GIFImageKYTRun->setCacheMode(QMovie::CacheAll);
    ImgRun->setMovie(GIFImageKYTRun);
    Text(tr("Name:"), pKYT, 80, 32, 45);
    edName = Place(new QLineEdit(QStringLiteral("KYT1"), pKYT), "edName", 125, 32, 90, 22);
    // The name editor's limit comes from the same DevFrameRange rule used for the name elsewhere.
    edName->setMaxLength(int(DevFrameRange::NameLength));
    // textEdited fires only on typing, not on setText, so ShowEditors never feeds a name back into
    // edNameChange.
    connect(edName, &QLineEdit::textEdited, this,
            [this](const QString& text) { fLogic.edNameChange(text.toStdString()); });
    cselect = Place(new QToolButton(pKYT), "cselect", 222, 32, 40, 22);
    cselect->setToolTip(tr("Color: Select the color display of each device on the chart."));
    connect(cselect, &QToolButton::clicked, this, [this] {
        // The dialog opens on the logic's current colour. Cancel returns an invalid colour, in
        // which case the logic is not told.
        const QColor chosen = QColorDialog::getColor(ColorOf(fLogic.Color()), this);
        if (chosen.isValid())
            fLogic.cselectChange(RgbOf(chosen));
    });
    lblPort = Place(new QLabel(pKYT), "lblPort", 80, 58, 210, 18);
    lblPort->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblID = Place(new QLabel(pKYT), "lblID", 80, 76, 210, 18);
    lblKytVerer =
        Place(new QLabel(QStringLiteral("KYT ver."), pKYT), "lblKytVerer", 80, 94, 150, 18);
    // Four hidden edits found later by name; Button2's handler reads them through findChild.
    for (const char* name : {"edta1", "edtb1", "edta2", "edtb2"})
        Place(new QLineEdit(pKYT), name, 0, 0, 40, 20)->setVisible(false);

    // pParameters: setpoints and preset.
    QFrame* pParameters = SubPanel("pParameters", this, 120, 200);
    Text(tr("Preset:"), pParameters, 6, 6);
    cbTemplate = Place(new QComboBox(pParameters), "cbTemplate", 80, 6, 140, 24);
    // activated fires only on a user choice, so setCurrentIndex in ShowEditors does not reselect
    // the preset.
    connect(cbTemplate, &QComboBox::activated, this,
            [this](int index) { fLogic.cbTemplateSelect(index); });
    auto* btnEditPreset = Button("btnEditPreset", tr("Edit"), pParameters, 226, 4, 60);
    connect(btnEditPreset, &QPushButton::clicked, this, [this] {
        if (fEditPresets)
            fEditPresets();
    });
    Text(tr("Temperature:"), pParameters, 6, 38, 90);
    dseTemp = Place(new QDoubleSpinBox(pParameters), "dseTemp", 110, 38, 80, 24);
    dseTemp->setDecimals(1);
    dseTemp->setSingleStep(1.0);
    dseTemp->setRange(0.0, DevFrameRange::TemperatureMax);
    Text(QStringLiteral("˚C"), pParameters, 194, 38, 24);
    // Fires on every typed or stepped change. The blocker in ShowEditors silences it when the
    // logic sets the value.
    connect(dseTemp, &QDoubleSpinBox::valueChanged, this,
            [this](double v) { fLogic.dseTempChange(v); });
    btnTemperatureOnOff =
        Place(new QToolButton(pParameters), "btnTemperatureOnOff", 226, 40, 40, 20);
    btnTemperatureOnOff->setToolTip(tr("ON/OFF"));
    btnTemperatureOnOff->setIconSize(QSize(36, 18));
    // Called again because the icon size set after Place changes the button's minimum height.
    KeepHeight(btnTemperatureOnOff);
    connect(btnTemperatureOnOff, &QToolButton::clicked, this,
            [this] { fLogic.btnTemperatureOnOffClick(); });
    Text(tr("Speed:"), pParameters, 6, 70, 90);
    // A TVelocitySpin, so arrow and wheel steps go through seVelocitySpin, while a typed value
    // still reaches seVelocityChange.
    seVelocity = Place(new TVelocitySpin(fLogic, pParameters), "seVelocity", 110, 70, 80, 24);
    seVelocity->setRange(0, DevFrameRange::VelocityMax);
    seVelocity->setSingleStep(DevFrameRange::VelocityStep);
    Text(QStringLiteral("RPM"), pParameters, 194, 70, 40);
    connect(seVelocity, &QSpinBox::valueChanged, this,
            [this](int v) { fLogic.seVelocityChange(v); });
    Text(tr("Measure every:"), pParameters, 6, 102, 100);
    seTime = Place(new QSpinBox(pParameters), "seTime", 110, 102, 80, 24);
    seTime->setRange(0, DevFrameRange::TimeMax);
    Text(QStringLiteral("min"), pParameters, 194, 102, 40);
    connect(seTime, &QSpinBox::valueChanged, this, [this](int v) { fLogic.seTimeChange(v); });
    Text(tr("Reverse spin:"), pParameters, 6, 134, 100);
    sereverse = Place(new QSpinBox(pParameters), "sereverse", 110, 134, 80, 24);
    sereverse->setRange(0, DevFrameRange::ReverseMax);
    Text(QStringLiteral("sec"), pParameters, 194, 134, 40);
    connect(sereverse, &QSpinBox::valueChanged, this, [this](int v) { fLogic.sereverseChange(v); });
    btnRevSpinOnOff = Place(new QToolButton(pParameters), "btnRevSpinOnOff", 226, 136, 40, 20);
    btnRevSpinOnOff->setIconSize(QSize(36, 18));
    KeepHeight(btnRevSpinOnOff);
    connect(btnRevSpinOnOff, &QToolButton::clicked, this,
            [this] { fLogic.btnRevSpinOnOffClick(); });
    auto* advanced = Button("btnAdvancedMeasureSettings", tr("Advanced measurement..."),
                            pParameters, 6, 166, 180);
    connect(advanced, &QPushButton::clicked, this,
            [this] { fLogic.btnAdvancedMeasureSettingsClick(); });
    auto* Button2 = Button("Button2", QStringLiteral("Temperatura!"), pParameters, 190, 166, 90);
    Button2->setVisible(false);
    connect(Button2, &QPushButton::clicked, this, [this] {
        const auto value = [this](const char* name) {
            return static_cast<long double>(
                findChild<QLineEdit*>(QLatin1String(name))->text().toDouble());
        };
        fLogic.Button2Click(value("edta1"), value("edtb1"), value("edta2"), value("edtb2"));
    });
    // Hidden, and placed on the same spot as Button2.
    auto* Button3 = Button("Button3", QStringLiteral("Button3"), pParameters, 190, 166, 90);
    Button3->setVisible(false);
    connect(Button3, &QPushButton::clicked, this, [this] { fLogic.Button3Click(); });

    // pProfiling.
    QFrame* pProfiling = SubPanel("pProfiling", this, 320, 44);
    Text(tr("Profiling:"), pProfiling, 6, 10, 70);
    cbProfiling = Place(new QComboBox(pProfiling), "cbProfiling", 80, 10, 110, 24);
    cbProfiling->addItem(QStringLiteral("<none>"));
    cbProfiling->setEnabled(false);
    auto* btnEditProfiling = Button("btnEditProfiling", tr("Edit"), pProfiling, 196, 8, 60);
    btnEditProfiling->setToolTip(tr("Open profiling window"));
    connect(btnEditProfiling, &QPushButton::clicked, this,
            [this] { fLogic.btnEditProfilingClick(); });
    // Hidden, and kept by no member pointer.
    Place(new QLabel(pProfiling), "imgProfilingWorking", 260, 10, 24, 24)->setVisible(false);
    imgAlarm = Place(new QLabel(pProfiling), "imgAlarm", 260, 10, 32, 32);
    imgAlarm->setToolTip(tr("Press to stop sound"));
    imgAlarm->setVisible(false);
    // Installed so a left press on the alarm picture reaches eventFilter, which stops the sound.
    imgAlarm->installEventFilter(this);
    GIFImageAlarm = new QMovie(SetupAnimation(QStringLiteral("alarm.gif")), {}, this);
    imgAlarm->setMovie(GIFImageAlarm);

    // pVolume.
    QFrame* pVolume = SubPanel("pVolume", this, 364, 96);
    Text(tr("Volume:"), pVolume, 6, 8, 60);
    dseVolume = Place(new QSpinBox(pVolume), "dseVolume", 70, 8, 60, 24);
    dseVolume->setRange(DevFrameRange::VolumeMin, DevFrameRange::VolumeMax);
    Text(QStringLiteral("ml"), pVolume, 134, 8, 24);
    // The logic is told first, then the tube picture follows the new value at once.
    connect(dseVolume, &QSpinBox::valueChanged, this, [this](int v) {
        fLogic.dseVolumeChange(v);
        ShowVolumePicture(v);
    });
    // editingFinished fires on Enter or when focus leaves the box.
    connect(dseVolume, &QSpinBox::editingFinished, this, [this] { fLogic.dseVolumeExit(); });
    imgVolume = Place(new QLabel(pVolume), "imgVolume", 262, 4, 30, 88);
    imgVolume->setScaledContents(true);
    Text(tr("Calibration:"), pVolume, 6, 44, 80);
    cbCalibration = Place(new TCalibrationCombo(fLogic, pVolume), "cbCalibration", 6, 64, 250, 26);
    connect(cbCalibration, &QComboBox::activated, this,
            [this](int index) { fLogic.cbCalibrationSelect(index); });
    auto* Edit1 = Place(new QLineEdit(pVolume), "Edit1", 160, 8, 96, 22);
    Edit1->setMaxLength(14);
    Edit1->setVisible(false);
    auto* Button1 = Button("Button1", QStringLiteral("Set ID"), pVolume, 160, 36, 60);
    Button1->setVisible(false);
    connect(Button1, &QPushButton::clicked, this,
            [this, Edit1] { fLogic.Button1Click(Edit1->text().toStdString()); });
    Place(new QCheckBox(tr("Advanced enabled"), pVolume), "CheckBox1", 160, 64, 120, 22)
        ->setVisible(false);

    // pControl, and the panel that slides over it after Set.
    pControl = SubPanel("pControl", this, ControlTop, FrameHeight - ControlTop);
    connect(Button("bWrite", tr("Set"), pControl, 6, 4, 90), &QPushButton::clicked, this,
            [this] { fLogic.bWriteClick(); });
    connect(Button("btnCloneToNext", tr("Clone to Next"), pControl, 102, 4, 92),
            &QPushButton::clicked, this, [this] { fLogic.btnCloneToNextClick(); });
    connect(Button("bWriteAll", tr("Clone to All"), pControl, 200, 4, 92), &QPushButton::clicked,
            this, [this] { fLogic.bWriteAllClick(); });
    auto* bSetAll = Button("bSetAll", tr("Set to All"), pControl, 200, 36, 92);
    bSetAll->setVisible(false);
    connect(bSetAll, &QPushButton::clicked, this, [this] { fLogic.bSetAllClick(); });
    connect(Button("bRun", tr("Run"), pControl, 6, 36, 90), &QPushButton::clicked, this,
            [this] { fLogic.bRunClick(); });
    connect(Button("bStop", tr("Stop"), pControl, 102, 36, 92), &QPushButton::clicked, this,
            [this] { fLogic.bStopClick(); });
    // The label starts at y = FrameHeight, just below the frame, and is as tall as pControl, so it
    // stays out of sight until it slides up over the buttons.
    pSetAnimation = Place(new QLabel(tr("Successfully set"), this), "pSetAnimation", 0, FrameHeight,
                          FrameWidth, FrameHeight - ControlTop);
    pSetAnimation->setAlignment(Qt::AlignCenter);
    pSetAnimation->setAutoFillBackground(true);
    pSetAnimation->setStyleSheet(QStringLiteral("background: #d8f0d8; font-weight: bold;"));
    pSetAnimation->setVisible(false);

    // Only sets the interval; the timers are started by StartSetAnimation and by each other.
    const auto timer = [this](const char* name, int ms) {
        auto* t = new QTimer(this);
        t->setObjectName(QLatin1String(name));
        t->setInterval(ms);
        return t;
    };
    TimerUP = timer("TimerUP", 10);
    TimerDown = timer("TimerDown", 10);
    TimerDelay = timer("TimerDelay", 500);
    // Moves the label up one pixel per 10 ms tick while TimerDown is idle. From 530 to 460 that
    // takes 70 ticks, about 0.7 s; then it hands over to the 500 ms hold.
    connect(TimerUP, &QTimer::timeout, this, [this] {
        if (TimerDown->isActive())
            return;
        if (pSetAnimation->y() > ControlTop) {
            pSetAnimation->move(0, pSetAnimation->y() - 1);
            return;
        }
        TimerDelay->start();
        TimerUP->stop();
    });
    // Stops itself after the first timeout, so the hold lasts one interval before the slide down
    // starts.
    connect(TimerDelay, &QTimer::timeout, this, [this] {
        TimerDown->start();
        TimerDelay->stop();
    });
    // Moves down one pixel per tick while y is between ControlTop and FrameHeight. At 530 the
    // label is out of sight, so it is hidden and the timer stops.
    connect(TimerDown, &QTimer::timeout, this, [this] {
        if (pSetAnimation->y() >= ControlTop && pSetAnimation->y() < FrameHeight) {
            pSetAnimation->move(0, pSetAnimation->y() + 1);
            return;
        }
        pSetAnimation->setVisible(false);
        TimerDown->stop();
    });

    // All five numeric editors get the same paste guard and right-click filter.
    for (QAbstractSpinBox* editor : std::initializer_list<QAbstractSpinBox*>{
             dseTemp, seVelocity, seTime, sereverse, dseVolume})
        NumericEditor(editor, this);
}

// A left press on imgAlarm is consumed after telling the logic. A right press on any other watched
// object, which here means the numeric editors' lines, clears non-empty clipboard text and still
// passes the event on.
bool TfrDevFrame::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (watched == imgAlarm && mouse->button() == Qt::LeftButton) {
            fLogic.imgAlarmClick();
            return true;
        }
        if (watched != imgAlarm && mouse->button() == Qt::RightButton) {
            QClipboard* clipboard = QGuiApplication::clipboard();
            if (!clipboard->text().isEmpty())
                clipboard->clear();
        }
    }
    return QFrame::eventFilter(watched, event);
}

void TfrDevFrame::ShowEditors(const TDevFrameEditors& e) {
    // setText runs only on a real change, because QLineEdit::setText moves the cursor and drops
    // the selection.
    const auto setText = [](auto* widget, const QString& text) {
        if (widget->text() != text)
            widget->setText(text);
    };
    setText(lblKYT, FromUtf8(e.lblKYT));
    {
        const QSignalBlocker block(edName);
        setText(edName, FromUtf8(e.edName));
    }
    setText(lblPort, FromUtf8(e.lblPort));
    setText(lblID, FromUtf8(e.lblID));
    setText(lblKytVerer, FromUtf8(e.lblKytVerer));
    cselect->setStyleSheet(QStringLiteral("background-color: %1;").arg(ColorOf(e.color).name()));
    {
        // The item list is rebuilt only when its text differs, and then the index is set. An index
        // of -1 leaves no current item.
        const QSignalBlocker block(cbTemplate);
        QStringList items;
        for (const std::string& item : e.cbTemplateItems)
            items << FromUtf8(item);
        QStringList shown;
        for (int i = 0; i < cbTemplate->count(); ++i)
            shown << cbTemplate->itemText(i);
        if (shown != items) {
            cbTemplate->clear();
            cbTemplate->addItems(items);
        }
        cbTemplate->setCurrentIndex(e.cbTemplate);
    }
    {
        const QSignalBlocker block(dseTemp);
        dseTemp->setValue(e.dseTemp);
        dseTemp->setEnabled(e.dseTempEnabled);
    }
    {
        const QSignalBlocker block(seVelocity);
        seVelocity->setValue(e.seVelocity);
    }
    {
        const QSignalBlocker block(seTime);
        seTime->setValue(e.seTime);
    }
    {
        const QSignalBlocker block(sereverse);
        sereverse->setValue(e.sereverse);
        sereverse->setEnabled(e.sereverseEnabled);
    }
    // 0 shows onb.bmp; any other value shows offb.bmp.
    btnTemperatureOnOff->setIcon(SetupPicture(
        e.btnTemperatureOnOff == 0 ? QStringLiteral("onb.bmp") : QStringLiteral("offb.bmp")));
    btnRevSpinOnOff->setIcon(SetupPicture(e.btnRevSpinOnOff == 0 ? QStringLiteral("onb.bmp")
                                                                 : QStringLiteral("offb.bmp")));
    // No blocker is needed here, because cbProfiling is disabled and has no connected handler.
    cbProfiling->setCurrentIndex(e.cbProfiling);
    {
        const QSignalBlocker block(dseVolume);
        dseVolume->setValue(e.dseVolume);
    }
    // Called outside the blocker, because the blocked valueChanged would otherwise leave the tube
    // picture on the old volume.
    ShowVolumePicture(e.dseVolume);
    {
        const QSignalBlocker block(cbCalibration);
        QStringList items;
        for (const std::string& item : e.cbCalibrationItems)
            items << FromUtf8(item);
        QStringList shown;
        for (int i = 0; i < cbCalibration->count(); ++i)
            shown << cbCalibration->itemText(i);
        if (shown != items) {
            cbCalibration->clear();
            cbCalibration->addItems(items);
        }
        cbCalibration->setCurrentIndex(e.cbCalibration);
    }
}

// Skips a repeat of the last value or one outside VolumeMin..VolumeMax, which keeps the previous
// picture. fShownVolume starts at -1, so the first valid value always loads; 15, for example,
// loads "tube/15.png".
void TfrDevFrame::ShowVolumePicture(int volume) {
    if (volume == fShownVolume || volume < DevFrameRange::VolumeMin ||
        volume > DevFrameRange::VolumeMax)
        return;
    fShownVolume = volume;
    imgVolume->setPixmap(SetupPicture(QStringLiteral("tube/%1.png").arg(volume)));
}

void TfrDevFrame::ShowBox(int icon, const QString& title, const std::string& text,
                          bool withCancel) {
    // open() shows the box window-modal and returns at once. WA_DeleteOnClose frees it when it
    // closes. No caller learns which button was pressed.
    auto* box =
        new QMessageBox(QMessageBox::Icon(icon), title, FromUtf8(text),
                        withCancel ? QMessageBox::Ok | QMessageBox::Cancel : QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void TfrDevFrame::ShowWarning(const std::string& text) {
    ShowBox(QMessageBox::Warning, tr("Warning"), text, false);
}

void TfrDevFrame::ShowInformation(const std::string& text) {
    // Information boxes get Cancel as well as OK; the choice is not read.
    ShowBox(QMessageBox::Information, tr("Information"), text, true);
}

void TfrDevFrame::ShowError(const std::string& text) {
    ShowBox(QMessageBox::Critical, tr("Error"), text, false);
}

void TfrDevFrame::StartSetAnimation() {
    // A request while the label is sliding up or down is ignored.
    if (TimerUP->isActive() || TimerDown->isActive())
        return;
    pSetAnimation->move(0, FrameHeight);
    pSetAnimation->setVisible(true);
    // raise() lifts the label above pControl, which was created earlier and would otherwise cover
    // it.
    pSetAnimation->raise();
    TimerUP->start();
}

void TfrDevFrame::AnimateRun(bool run) {
    ImgRun->setVisible(run);
    // The run animation is shown and played only while running.
    if (run)
        GIFImageKYTRun->start();
    else
        GIFImageKYTRun->stop();
}

void TfrDevFrame::AnimateAlarm() {
    imgAlarm->setVisible(true);
    GIFImageAlarm->start();
}

void TfrDevFrame::StopAlarm() {
    GIFImageAlarm->stop();
    imgAlarm->setVisible(false);
}

void TfrDevFrame::AttachToPort(TDLQPort& port) {
    // Registers this frame with the port; the port receives the frame itself.
    port.SetDevFrame(this);
}

} // namespace kyt
