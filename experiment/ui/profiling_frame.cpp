/*
 * Shows a profiling program in an editable grid with controls to save, load, lock and run it,
 * acting as the view of TProfilingLogic. Program row 0 and column 0 hold titles and step numbers,
 * which appear in the grid's headers, so grid indices are program indices minus one. No cell is
 * edited in place: selecting a cell asks the logic which editor to use, one hidden combo or line
 * edit is placed over the cell, and closing it hands the choice or the typed text back through the
 * logic's CloseEditor. fNoEditor stops editors opening while the code moves the current cell
 * itself. When run parties are given, Start and Stop go through a TProfilingInterpreter instead of
 * the logic.
 */
#include "experiment/ui/profiling_frame.h"

#include "experiment/ui/unit_run_parties.h"
#include "platform/ui/paste_guard.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QClipboard>
#include <QComboBox>
#include <QEvent>
#include <QFileDialog>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QStylePainter>
#include <QTableWidget>
#include <QToolButton>

#include <array>
#include <functional>

namespace kyt {

namespace {

QString Q(const std::string& text) {
    // Converts UTF-8 using the explicit length, so embedded zero bytes are kept; U converts back.
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

std::string U(const QString& text) {
    return text.toUtf8().toStdString();
}

// Widths in pixels: index 0 is the step-number header, and the rest are the smallest widths of
// grid columns 1 to 7.
constexpr std::array<int, TProfilingProgram::ColCount> ColumnWidths = {60, 110, 60, 60,
                                                                       60, 60,  60, 60};

// The lock's two pictures: 0 open, 1 locked.
QIcon LockPicture(bool locked) {
    // A transparent 24 by 24 canvas, so only the drawn lock shows on the button.
    QPixmap picture(24, 24);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(70, 70, 70), 2.5));
    // The shackle stands up and to the side when open.
    const QRectF shackle = locked ? QRectF(7, 3, 10, 12) : QRectF(11, 0, 10, 12);
    // Angles are in sixteenths of a degree, so 0 to 180*16 draws the upper half of the shackle.
    painter.drawArc(shackle, 0, 180 * 16);
    // The right leg runs from the arc's middle down to y 12. The left leg is drawn only when
    // locked, so the open shackle hangs on one leg.
    painter.drawLine(QPointF(shackle.right(), shackle.center().y()), QPointF(shackle.right(), 12));
    if (locked)
        painter.drawLine(QPointF(shackle.left(), shackle.center().y()),
                         QPointF(shackle.left(), 12));
    painter.setPen(Qt::NoPen);
    painter.setBrush(locked ? QColor(190, 40, 40) : QColor(60, 150, 60));
    // The body is drawn last without a pen and covers the legs' ends: red when locked, green when
    // open.
    painter.drawRoundedRect(QRectF(4, 11, 16, 12), 2, 2);
    return QIcon(picture);
}

} // namespace

// The saved-program list: refilled each time it drops down; its hint shows its text.
class TProgramListBox final : public QComboBox {
public:
    explicit TProgramListBox(QWidget* parent) : QComboBox(parent) {
        // The hint follows the current text so that a cut-off program name can still be read.
        connect(this, &QComboBox::currentTextChanged, this, &QWidget::setToolTip);
    }
    std::function<void()> OnDropDown;

    void showPopup() override {
        // Runs before the list opens, so it shows the entries as they are now.
        if (OnDropDown)
            OnDropDown();
        QComboBox::showPopup();
    }
};

TFProfilingFrame::TFProfilingFrame(TProfilingVocabulary vocabulary, std::filesystem::path applDir,
                                   const TExperiment& experiment, const std::string& deviceID,
                                   const std::string& nickName, QWidget* parent,
                                   std::shared_ptr<TUnitRunParties> parties)
    : QFrame(parent),
      fLogic(*this, std::move(vocabulary), std::move(applDir), experiment, deviceID),
      fTimerTmpSaveRandom(this), fParties(std::move(parties)) {
    // Built only when run parties are given; without them Start and Stop go straight to the logic.
    if (fParties)
        fInterpreter = std::make_unique<TProfilingInterpreter>(
            fLogic, static_cast<IProfilingRunView&>(*this),
            TProfilingParties{fParties->scheduler, fParties->clock, fParties->sender,
                              fParties->findPort, fParties->random, fParties->sound});
    setObjectName(QStringLiteral("FProfilingFrame1"));
    // Both builders must run first, because the labels, grid and buttons used below are created
    // there.
    BuildGrid();
    BuildControls();
    lblID->setText(Q(deviceID));
    lblName->setText(Q(nickName));
    ShowProgram();
    // The first step is the current cell from the start, so that the grid taking the focus
    // does not open its editor unasked.
    fNoEditor = true;
    StringGrid1->setCurrentCell(0, 0);
    fNoEditor = false;
    // Sets the open-lock picture and enables the editing controls.
    ShowLocked(false);
    fLogic.RefillPrograms();

    fTimerTmpSaveRandom.setObjectName(QStringLiteral("TimerTmpSaveRandom"));
    fTimerTmpSaveRandom.setInterval(TProfilingLogic::TmpSaveRandomMs);
    // Fires every TmpSaveRandomMs and hands each tick to the logic.
    connect(&fTimerTmpSaveRandom, &QTimer::timeout, this,
            [this] { fLogic.TimerTmpSaveRandomTimer(); });
    fTimerTmpSaveRandom.start();
}

void TFProfilingFrame::BuildGrid() {
    StringGrid1 = new QTableWidget(this);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->setGeometry(8, 8, 554, 298);
    // Row 0 and column 0 are the fixed titles and step numbers: the grid's headers.
    StringGrid1->setColumnCount(TProfilingProgram::ColCount - 1);
    // Cells never open Qt's own editors; the floating editors below do all the editing.
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    // With Tab navigation off, Tab moves the focus out of the grid instead of between cells.
    StringGrid1->setTabKeyNavigation(false);
    StringGrid1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QHeaderView* top = StringGrid1->horizontalHeader();
    top->setSectionResizeMode(QHeaderView::Fixed);
    // A column holds its title whole at the platform's font; the grid grows by what they add.
    const QFontMetrics titles(top->font());
    // Each width is the larger of the fixed width and the title's width plus margin. For example,
    // with a header margin of 4 the margin is 14; a 70-pixel title in a 60-pixel column gives 84,
    // adding 24 to fExtraWidth.
    const int margin = 2 * top->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, top) + 6;
    for (int col = 1; col < TProfilingProgram::ColCount; ++col) {
        const int width =
            std::max(ColumnWidths[size_t(col)],
                     titles.horizontalAdvance(Q(fLogic.Program().Cell(col, 0))) + margin);
        fExtraWidth += width - ColumnWidths[size_t(col)];
        top->resizeSection(col - 1, width);
    }
    StringGrid1->resize(StringGrid1->width() + fExtraWidth, StringGrid1->height());
    QHeaderView* left = StringGrid1->verticalHeader();
    left->setSectionResizeMode(QHeaderView::Fixed);
    // The step-number header keeps the width given for column 0.
    left->setFixedWidth(ColumnWidths[0]);
    left->setDefaultAlignment(Qt::AlignCenter);
    // The corner above the step numbers shows the first title.
    if (auto* corner = StringGrid1->findChild<QAbstractButton*>())
        corner->installEventFilter(this);

    // Parented to the viewport, so visualRect's viewport coordinates place each editor exactly
    // over its cell.
    ComboBox1 = new QComboBox(StringGrid1->viewport());
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    // Only the command list is filled once; ComboBox2 and ComboBox3 are refilled each time they
    // open.
    for (const std::string& command : fLogic.Vocabulary().Commands)
        ComboBox1->addItem(Q(command));
    ComboBox2 = new QComboBox(StringGrid1->viewport());
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    ComboBox3 = new QComboBox(StringGrid1->viewport());
    ComboBox3->setObjectName(QStringLiteral("ComboBox3"));
    // Accepts digits with at most one dot, including an empty text. ComboBox2 and ComboBox3 share
    // it when they take free numbers.
    fNumberValidator = new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]*\\.?[0-9]*")), this);
    ComboBox5 = new QLineEdit(StringGrid1->viewport());
    ComboBox5->setObjectName(QStringLiteral("ComboBox5"));
    // Digits only; with no context menu, text cannot be pasted through a menu.
    ComboBox5->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), ComboBox5));
    ComboBox5->setContextMenuPolicy(Qt::NoContextMenu);
    // Every editor starts hidden and is watched for focus loss and keys; paste is guarded.
    for (QWidget* editor : {static_cast<QWidget*>(ComboBox1), static_cast<QWidget*>(ComboBox2),
                            static_cast<QWidget*>(ComboBox3), static_cast<QWidget*>(ComboBox5)}) {
        editor->hide();
        editor->installEventFilter(this);
        GuardPaste(editor);
    }
    for (QComboBox* list : {ComboBox1, ComboBox2, ComboBox3})
        connect(list, &QComboBox::activated, this, [this, list](int index) {
            if (fEditorWidget != list || list->isEditable())
                return;
            list->setCurrentIndex(index);
            CloseEditor();
        });
    connect(ComboBox5, &QLineEdit::returnPressed, this, [this] { CloseEditor(); });
    // The row height is the combo's height, so an editor fits its cell.
    left->setDefaultSectionSize(ComboBox1->sizeHint().height());

    // The wheel only scrolls this grid, it never selects a cell (and the main window swallows it
    // over profiling windows), so the logic's `wheeled` is never set here.
    connect(StringGrid1, &QTableWidget::currentCellChanged, this,
            [this](int row, int col) { CellSelected(row, col); });
    // A click on the current cell opens its editor again.
    connect(StringGrid1, &QTableWidget::cellClicked, this, [this](int row, int col) {
        // Only when no editor is open; otherwise the click would close and reopen it.
        if (!fEditorWidget)
            CellSelected(row, col);
    });

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    // Each menu entry calls a logic operation with the current program row (grid row plus one).
    const std::pair<const char*, void (TProfilingLogic::*)(int)> items[] = {
        {"Insert row before", &TProfilingLogic::InsertRowBefore},
        {"Insert row after", &TProfilingLogic::InsertRowAfter},
        {"Clear current row", &TProfilingLogic::ClearRow},
        {"Delete current row", &TProfilingLogic::DeleteRow}};
    for (const auto& [text, operation] : items) {
        QAction* action = PopupMenu1->addAction(QString::fromLatin1(text));
        connect(action, &QAction::triggered, this,
                [this, operation] { (fLogic.*operation)(CurrentProgramRow()); });
    }
    StringGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu is built by GridMenu on each right click.
    connect(StringGrid1, &QWidget::customContextMenuRequested, this, &TFProfilingFrame::GridMenu);
}

TFProfilingFrame::~TFProfilingFrame() = default;

void TFProfilingFrame::ShowUnit(const std::string& ID, const std::string& name) {
    lblID->setText(Q(ID));
    lblName->setText(Q(name));
}

void TFProfilingFrame::ShowTimeLeft(const std::string& text) {
    lbltime->setText(Q(text));
}

void TFProfilingFrame::ShowRandomTemperature(const std::string& text) {
    lblTemperatureRandom->setText(Q(text));
}

void TFProfilingFrame::ShowWorking(const std::string& ID, bool working) {
    // Forwarded only when parties exist and supply the callback; otherwise nothing happens.
    if (fParties && fParties->showWorking)
        fParties->showWorking(ID, working);
}

void TFProfilingFrame::AnimateAlarm(const std::string& ID) {
    if (fParties && fParties->animateAlarm)
        fParties->animateAlarm(ID);
}

void TFProfilingFrame::ShowCellError(const std::string& message) {
    // Cell errors use the same error box as the others.
    ShowError(message);
}

void TFProfilingFrame::BuildControls() {
    // Creates a push button at a fixed place in the frame.
    auto button = [this](const char* name, const char* text, QRect place) {
        auto* b = new QPushButton(QString::fromUtf8(text), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(place);
        return b;
    };
    Edit1 = new QLineEdit(QStringLiteral("Experiment"), this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(8, 314, 150, 26);
    btnSave = button("btnSave", "Save", {162, 314, 60, 26});
    cbProfilingTemplate = new TProgramListBox(this);
    cbProfilingTemplate->setObjectName(QStringLiteral("cbProfilingTemplate"));
    cbProfilingTemplate->setGeometry(234, 314, 190, 26);
    cbProfilingTemplate->OnDropDown = [this] { fLogic.RefillPrograms(); };
    btnLoad = button("btnLoad", "Load", {428, 314, 64, 26});
    btnDelete = button("btnDelete", "Delete", {496, 314, 66, 26});

    btnAddRow = button("btnAddRow", "Add row", {8, 346, 72, 26});
    btnNew = button("btnNew", "Blank", {84, 346, 64, 26});
    auto* stepLabel = new QLabel(QStringLiteral("Set current step:"), this);
    stepLabel->setGeometry(160, 346, 110, 26);
    LabeledEdit1 = new QLineEdit(QStringLiteral("1"), this);
    LabeledEdit1->setObjectName(QStringLiteral("LabeledEdit1"));
    LabeledEdit1->setGeometry(272, 346, 50, 26);
    LabeledEdit1->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]*")), LabeledEdit1));
    GuardPaste(LabeledEdit1);
    // A right click offers no menu and takes away text that could be pasted.
    LabeledEdit1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(LabeledEdit1, &QWidget::customContextMenuRequested, this, [] {
        // The clipboard is cleared only when it holds text.
        QClipboard* clipboard = QGuiApplication::clipboard();
        if (!clipboard->text().isEmpty())
            clipboard->clear();
    });
    stepLabel->setBuddy(LabeledEdit1);
    btnSet = button("btnSet", "Set", {326, 346, 50, 26});

    btnStart = button("btnStart", "Start", {8, 380, 72, 28});
    btnStop = button("btnStop", "Stop", {84, 380, 72, 28});
    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setCheckable(true);
    SpeedButton1->setGeometry(162, 378, 32, 32);
    SpeedButton1->setIconSize(QSize(24, 24));
    btnHide = button("btnHide", "Apply and Hide", {8, 412, 148, 26});
    auto* saveRandom = button("btnSaveRandom", "Save random", {162, 412, 60, 26});
    // Created but hidden, with no click handler.
    saveRandom->hide();

    auto* status = new QGroupBox(QStringLiteral("Status:"), this);
    status->setObjectName(QStringLiteral("GroupBox1"));
    status->setGeometry(200, 378, 362, 62);
    // Labels go inside the status box; a null name leaves the objectName unset.
    auto label = [status](const char* name, const char* text, QRect place) {
        auto* l = new QLabel(QString::fromUtf8(text), status);
        if (name)
            l->setObjectName(QString::fromLatin1(name));
        l->setGeometry(place);
        return l;
    };
    label(nullptr, "Time left:", {8, 18, 64, 18});
    lbltime = label("lbltime", "0:00:00", {74, 18, 62, 18});
    label(nullptr, "Device ID:", {142, 18, 82, 18});
    lblID = label("lblID", "", {226, 18, 130, 18});
    label(nullptr, "Name:", {8, 38, 64, 18});
    lblName = label("lblName", "", {74, 38, 66, 18});
    // The literal is split so that the hex escape ends before the following C, which would
    // otherwise be read as part of it.
    label(nullptr,
          "Random t\xC2\xB0"
          "C:",
          {142, 38, 82, 18});
    lblTemperatureRandom = label("lblTemperatureRandom", "OFF", {226, 38, 130, 18});

    connect(btnSave, &QPushButton::clicked, this,
            [this] { fLogic.btnSaveClick(U(Edit1->text())); });
    connect(btnLoad, &QPushButton::clicked, this,
            [this] { fLogic.btnLoadClick(cbProfilingTemplate->currentIndex()); });
    connect(btnDelete, &QPushButton::clicked, this,
            [this] { fLogic.btnDeleteClick(cbProfilingTemplate->currentIndex()); });
    connect(btnAddRow, &QPushButton::clicked, this, [this] { fLogic.btnAddRowClick(); });
    connect(btnNew, &QPushButton::clicked, this, [this] { fLogic.btnNewClick(); });
    connect(btnSet, &QPushButton::clicked, this,
            [this] { fLogic.btnSetClick(U(LabeledEdit1->text())); });
    connect(btnStart, &QPushButton::clicked, this, [this] {
        // The open editor is written back first, so the run uses what was typed.
        CloseEditor();
        if (fInterpreter)
            fInterpreter->Start();
        else
            fLogic.btnStartClick();
    });
    connect(btnStop, &QPushButton::clicked, this, [this] {
        CloseEditor();
        if (fInterpreter)
            fInterpreter->Stop();
        else
            fLogic.btnStopClick();
    });
    connect(SpeedButton1, &QToolButton::toggled, this, [this](bool down) {
        CloseEditor();
        fLogic.SetLocked(down);
    });
    // Closes the whole top-level window, not just this frame.
    connect(btnHide, &QPushButton::clicked, this, [this] { window()->close(); });
    // Moving onto Start, Stop or the lock closes an open editor, writing it back.
    for (QWidget* w : {static_cast<QWidget*>(btnStart), static_cast<QWidget*>(btnStop),
                       static_cast<QWidget*>(SpeedButton1)})
        w->installEventFilter(this);
}

bool TFProfilingFrame::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Enter &&
        (watched == btnStart || watched == btnStop || watched == SpeedButton1)) {
        // The pointer entering Start, Stop or the lock closes the editor and writes it back.
        CloseEditor();
    } else if (event->type() == QEvent::FocusOut && watched == fEditorWidget) {
        // A list dropping down, or another window becoming active, leaves the editor open.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        auto* list = qobject_cast<QComboBox*>(fEditorWidget);
        const bool droppedDown = list && list->view()->isVisible();
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason && !droppedDown)
            CloseEditor();
    } else if (event->type() == QEvent::KeyPress && watched == fEditorWidget &&
               (fEditor == TCellEditor::FreeNumber)) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            CloseEditor();
            return true;
        }
    } else if (event->type() == QEvent::Paint && watched->parent() == StringGrid1 &&
               qobject_cast<QAbstractButton*>(watched)) {
        auto* corner = static_cast<QAbstractButton*>(watched);
        QStylePainter painter(corner);
        QStyleOptionHeader option;
        option.initFrom(corner);
        option.rect = corner->rect();
        option.position = QStyleOptionHeader::OnlyOneSection;
        option.text = Q(fLogic.Program().Cell(TProfilingProgram::Step, 0));
        option.textAlignment = Qt::AlignCenter;
        painter.drawControl(QStyle::CE_Header, option);
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

int TFProfilingFrame::CurrentProgramRow() const {
    // Converts the grid row to a program row; no current row gives 0.
    return StringGrid1->currentRow() + 1;
}

void TFProfilingFrame::CellSelected(int tableRow, int tableCol) {
    // Nothing opens during refills from code or for an invalid cell.
    if (fNoEditor || tableRow < 0 || tableCol < 0)
        return;
    CloseEditor();
    // Converts to program coordinates, so grid cell (0, 2) becomes row 1, column 3.
    const int row = tableRow + 1, col = tableCol + 1;
    // The logic decides which editor, if any, the cell gets.
    const TCellEditor editor = fLogic.SelectCell(row, col);
    if (editor != TCellEditor::None)
        OpenEditorFor(editor, row, col);
}

void TFProfilingFrame::OpenEditorFor(TCellEditor editor, int row, int col) {
    const TProfilingVocabulary& vocabulary = fLogic.Vocabulary();
    // Program cells are addressed column first.
    const QString cell = Q(fLogic.Program().Cell(col, row));
    // A list editor is not editable, is refilled and starts with nothing chosen, so activated
    // reports a real choice.
    auto list = [](QComboBox* box, const std::vector<std::string>& items) {
        box->setEditable(false);
        box->clear();
        for (const std::string& item : items)
            box->addItem(Q(item));
        box->setCurrentIndex(-1);
    };
    // A number editor reuses a combo as an editable box that starts from the cell's text.
    auto number = [this, &cell](QComboBox* box) {
        box->clear();
        box->setEditable(true);
        box->setValidator(fNumberValidator);
        box->setEditText(cell);
    };
    QWidget* widget = nullptr;
    switch (editor) {
    case TCellEditor::Commands:
        ComboBox1->setCurrentIndex(-1);
        widget = ComboBox1;
        break;
    case TCellEditor::Comparisons:
        list(ComboBox2, vocabulary.Comparisons);
        widget = ComboBox2;
        break;
    case TCellEditor::TimeUnits:
        list(ComboBox3, vocabulary.TimeUnits);
        widget = ComboBox3;
        break;
    case TCellEditor::ProbabilityUnits:
        list(ComboBox3, vocabulary.ProbabilityUnits);
        widget = ComboBox3;
        break;
    case TCellEditor::FreeNumber:
        // Free numbers in the Value column use ComboBox2; others use ComboBox3.
        widget = col == TProfilingProgram::Value ? ComboBox2 : ComboBox3;
        number(static_cast<QComboBox*>(widget));
        break;
    case TCellEditor::Digits:
        ComboBox5->setText(cell);
        widget = ComboBox5;
        break;
    case TCellEditor::None:
        return;
    }
    fEditor = editor;
    fEditorWidget = widget;
    // Converts back to grid indices to find the cell's rectangle.
    widget->setGeometry(StringGrid1->visualRect(StringGrid1->model()->index(row - 1, col - 1)));
    widget->show();
    widget->setFocus(Qt::OtherFocusReason);
}

void TFProfilingFrame::CloseEditor(bool writeBack) {
    QWidget* widget = fEditorWidget;
    if (!widget)
        return;
    // Hiding the editor takes its focus, which must not close it a second time.
    fEditorWidget = nullptr;
    int chosen = -1;
    std::string typed;
    if (auto* box = qobject_cast<QComboBox*>(widget)) {
        // An editable box reports no chosen index, only its text.
        chosen = box->isEditable() ? -1 : box->currentIndex();
        typed = U(box->currentText());
    } else {
        typed = U(ComboBox5->text());
    }
    // The grid takes the focus before the editor hides, or hiding would pass it on by Tab.
    StringGrid1->setFocus(Qt::OtherFocusReason);
    widget->hide();
    if (auto* box = qobject_cast<QComboBox*>(widget))
        box->setCurrentIndex(-1);
    if (writeBack)
        fLogic.CloseEditor(StringGrid1->currentRow() + 1, StringGrid1->currentColumn() + 1, fEditor,
                           chosen, typed);
    fEditor = TCellEditor::None;
}

void TFProfilingFrame::CloneProfiling(const TProfilingProgram& program, int step) {
    // The open editor is dropped, not written, so its text does not land in the program being
    // replaced.
    CloseEditor(false);
    fLogic.CloneProfiling(program, step);
}

void TFProfilingFrame::GridMenu(const QPoint& pos) {
    CloseEditor();
    // The cell under the pointer becomes the current one first, without opening its editor.
    if (const QModelIndex index = StringGrid1->indexAt(pos); index.isValid()) {
        fNoEditor = true;
        StringGrid1->setCurrentCell(index.row(), index.column());
        fNoEditor = false;
    }
    for (QAction* action : PopupMenu1->actions())
        action->setEnabled(!fLogic.locked);
    // The request position is in viewport coordinates, so the viewport maps it to the screen.
    PopupMenu1->popup(StringGrid1->viewport()->mapToGlobal(pos));
}

void TFProfilingFrame::ShowProgram() {
    const TProfilingProgram& program = fLogic.Program();
    const int currentRow = StringGrid1->currentRow(), currentCol = StringGrid1->currentColumn();
    // Rebuilding the rows moves the current cell, which must not open an editor.
    fNoEditor = true;
    // Program row 0 is the title row, so the grid has one row fewer.
    StringGrid1->setRowCount(program.RowCount() - 1);
    for (int col = 1; col < TProfilingProgram::ColCount; ++col)
        StringGrid1->setHorizontalHeaderItem(col - 1,
                                             new QTableWidgetItem(Q(program.Cell(col, 0))));
    for (int row = 1; row < program.RowCount(); ++row) {
        StringGrid1->setVerticalHeaderItem(
            row - 1, new QTableWidgetItem(Q(program.Cell(TProfilingProgram::Step, row))));
        for (int col = 1; col < TProfilingProgram::ColCount; ++col) {
            QTableWidgetItem* item = StringGrid1->item(row - 1, col - 1);
            if (!item) {
                item = new QTableWidgetItem;
                // New items can be selected but never edited in place.
                item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
                StringGrid1->setItem(row - 1, col - 1, item);
            }
            item->setText(Q(program.Cell(col, row)));
        }
    }
    // Restores the previous current cell only if that row still exists.
    if (currentRow >= 0 && currentRow < StringGrid1->rowCount())
        StringGrid1->setCurrentCell(currentRow, currentCol);
    fNoEditor = false;
}

void TFProfilingFrame::SelectRow(int row) {
    // Converts a program row to a grid row, keeping the column (column 0 when there is none).
    StringGrid1->setCurrentCell(row - 1, std::max(StringGrid1->currentColumn(), 0));
}

void TFProfilingFrame::ShowLocked(bool locked) {
    // Signals are blocked so that setting the check does not run the toggled handler and call
    // SetLocked again.
    SpeedButton1->blockSignals(true);
    SpeedButton1->setChecked(locked);
    SpeedButton1->blockSignals(false);
    SpeedButton1->setIcon(LockPicture(locked));
    QPalette palette = StringGrid1->palette();
    // Locked grid text takes the disabled window-text colour; unlocked text takes the normal one.
    palette.setColor(QPalette::Text,
                     this->palette().color(locked ? QPalette::Disabled : QPalette::Active,
                                           locked ? QPalette::WindowText : QPalette::Text));
    StringGrid1->setPalette(palette);
    // Locking disables the editing controls; Start, Stop, the lock and Apply and Hide stay usable.
    for (QWidget* w : {static_cast<QWidget*>(btnLoad), static_cast<QWidget*>(btnAddRow),
                       static_cast<QWidget*>(btnDelete), static_cast<QWidget*>(btnNew),
                       static_cast<QWidget*>(btnSet), static_cast<QWidget*>(btnSave),
                       static_cast<QWidget*>(LabeledEdit1)})
        w->setEnabled(!locked);
}

void TFProfilingFrame::ShowPrograms(const std::vector<std::string>& texts) {
    cbProfilingTemplate->clear();
    for (const std::string& text : texts)
        cbProfilingTemplate->addItem(Q(text));
    // Selects the first program, or nothing when the list is empty.
    cbProfilingTemplate->setCurrentIndex(texts.empty() ? -1 : 0);
}

void TFProfilingFrame::ShowProgramName(const std::string& name) {
    Edit1->setText(Q(name));
}

void TFProfilingFrame::ShowError(const std::string& message) {
    // Opened without blocking and freed when closed.
    auto* box = new QMessageBox(QMessageBox::Critical, window()->windowTitle(), Q(message),
                                QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("ProfilingError"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

bool TFProfilingFrame::Confirm(const std::string& question) {
    // Blocks until answered; only Yes returns true.
    QMessageBox box(QMessageBox::Question, window()->windowTitle(), Q(question),
                    QMessageBox::Yes | QMessageBox::No, this);
    box.setObjectName(QStringLiteral("ProfilingQuestion"));
    return box.exec() == QMessageBox::Yes;
}

std::optional<std::filesystem::path>
TFProfilingFrame::AskRandomFile(const std::filesystem::path& folder, const std::string& name) {
    QFileDialog dialog(this);
    dialog.setObjectName(QStringLiteral("SaveDialog1"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(QStringLiteral("Text file (*.txt)"));
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    // Paths go through UTF-16, so names outside ASCII survive.
    dialog.setDirectory(QString::fromStdU16String(folder.u16string()));
    dialog.selectFile(Q(name));
    // Returns nothing when the dialog is cancelled or no file is selected.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return std::filesystem::path(dialog.selectedFiles().front().toStdU16String());
}

} // namespace kyt
