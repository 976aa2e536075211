/*
 * Builds the Editor window: a chart with axis-range edits on the left, and on the right the
 * standards grid, the fit parameter and correlation lists and a read-only readings table, with a
 * row of volume and curve choices and buttons above both. TFormEditor implements IEditorView.
 * Widget signals become calls on fLogic, which is built in the initializer from this view, fPoster
 * and the unit. The logic pushes results back through the Show methods, AddReading, SetBusy and
 * the dialog methods. fFilling keeps ShowGrid's own cell writes from being reported as edits, and
 * two delegates format what is typed into the grid's OD columns.
 */
#include "calibration/ui/editor_window.h"

#include "calibration/ui/chart_series.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>
#include <qcustomplot.h>

namespace kyt {

namespace {

// Converts with QString::fromStdString, which reads the bytes as UTF-8.
QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// A spin box for one axis bound: 2 decimals, step 1, range -1e6 to 1e6. Values set outside that
// range are clamped to it.
QDoubleSpinBox* RangeEdit(QWidget* parent, const char* name, double value) {
    auto* edit = new QDoubleSpinBox(parent);
    edit->setObjectName(name);
    edit->setDecimals(2);
    edit->setSingleStep(1);
    edit->setRange(-1e6, 1e6);
    edit->setValue(value);
    return edit;
}

// Standard ODs and unit ODs are edited with a decimal spin editor (15 digits, step 0.1); what
// it puts into a cell has 2 decimals in the Std OD column and 15 in the Unit OD column.
class TNumberDelegate final : public QStyledItemDelegate {
public:
    // decimalsShown_ only shapes the text stored in the cell. The editor itself always offers 15
    // decimals.
    TNumberDelegate(int decimalsShown, QObject* parent)
        : QStyledItemDelegate(parent), decimalsShown_(decimalsShown) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex&) const override {
        auto* edit = new QDoubleSpinBox(parent);
        edit->setObjectName("SpinEditor");
        edit->setDecimals(15);
        edit->setSingleStep(0.1);
        edit->setRange(0, 1e15); // only digits and '.' are typed
        edit->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
        return edit;
    }
    // The cell text is parsed as a number. Empty or non-numeric text, such as a header, starts the
    // editor at 0.
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        bool ok = false;
        const double value = index.data(Qt::EditRole).toString().toDouble(&ok);
        static_cast<QDoubleSpinBox*>(editor)->setValue(ok ? value : 0);
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override {
        auto* spin = static_cast<QDoubleSpinBox*>(editor);
        // Commits typed text that the spin box has not parsed yet, so a value left without
        // pressing Enter is not lost.
        spin->interpretText();
        // For example, 1.234 is stored as "1.23" in the Std OD column and "1.234000000000000" in
        // the Unit OD column. Writing the cell emits cellChanged, which reaches CellChanged.
        model->setData(index, QString::number(spin->value(), 'f', decimalsShown_), Qt::EditRole);
    }

private:
    int decimalsShown_;
};

} // namespace

// Members are built in declaration order: fPoster, then fUnit, then fLogic. fLogic receives *fUnit
// after the move, so fUnit must stay declared before fLogic.
TFormEditor::TFormEditor(std::unique_ptr<IEditorUnit> unit, QWidget* parent)
    : QWidget(parent, Qt::Window), fUnit(std::move(unit)), fLogic(*this, fPoster, *fUnit) {
    setObjectName("FormEditor");
    setWindowTitle("Editor");
    resize(1200, 640);

    Chart1 = new QCustomPlot(this);
    Chart1->setObjectName("Chart1");
    Chart1->setMinimumSize(480, 360);
    // The legend lists the graph names that ShowChart sets.
    Chart1->legend->setVisible(true);

    cbML = new QComboBox(this);
    cbML->setObjectName("cbML");
    cbCurves = new QComboBox(this);
    cbCurves->setObjectName("cbCurves");
    cbCurves->setMinimumWidth(220);
    btnCalculate = new QPushButton("Calculate", this);
    btnCalculate->setObjectName("btnCalculate");
    btnSave = new QPushButton("Save", this);
    btnSave->setObjectName("btnSave");
    btnMeasure = new QPushButton("Measure", this);
    btnMeasure->setObjectName("btnMeasure");
    btnStop = new QPushButton("Stop", this);
    btnStop->setObjectName("btnStop");

    SG = new QTableWidget(this);
    SG->setObjectName("SG");
    // There are four columns: number, standard OD, unit OD and the "Is used" check. The headers
    // are hidden because ShowGrid writes header text into row 0.
    SG->setColumnCount(4);
    SG->horizontalHeader()->hide();
    SG->verticalHeader()->hide();
    // Std OD cells keep 2 decimals and Unit OD cells keep 15; columns 0 and 3 use the default
    // delegate.
    SG->setItemDelegateForColumn(1, new TNumberDelegate(2, SG));
    SG->setItemDelegateForColumn(2, new TNumberDelegate(15, SG));
    // Right-clicks are routed to SGMenu and ReadingsMenu through customContextMenuRequested.
    SG->setContextMenuPolicy(Qt::CustomContextMenu);

    ListBoxParameters = new QListWidget(this);
    ListBoxParameters->setObjectName("ListBoxParameters");
    ListBoxCorellation = new QListWidget(this);
    ListBoxCorellation->setObjectName("ListBoxCorellation");
    // The readings table is read-only. Rows only come in through AddReading.
    AdvStringGrid2 = new QTableWidget(0, 3, this);
    AdvStringGrid2->setObjectName("AdvStringGrid2");
    AdvStringGrid2->setHorizontalHeaderLabels({"Unit Hz", "Unit OD", "Calc. OD"});
    AdvStringGrid2->setEditTriggers(QAbstractItemView::NoEditTriggers);
    AdvStringGrid2->setContextMenuPolicy(Qt::CustomContextMenu);

    // The initial view is X 0 to 3 and Y 0 to 10. ShowChart later overwrites only the two maxima.
    editxmin = RangeEdit(this, "editxmin", 0);
    editxmax = RangeEdit(this, "editxmax", 3);
    editymin = RangeEdit(this, "editymin", 0);
    editymax = RangeEdit(this, "editymax", 10);
    btnScale = new QPushButton("Scale", this);
    btnScale->setObjectName("btnScale");
    btnAutoScale = new QPushButton("Auto Scale", this);
    btnAutoScale->setObjectName("btnAutoScale");

    auto* choices = new QHBoxLayout;
    choices->addWidget(new QLabel("Volume:", this));
    choices->addWidget(cbML);
    choices->addWidget(new QLabel("Curve model:", this));
    choices->addWidget(cbCurves, 1);
    for (QPushButton* b : {btnCalculate, btnSave, btnMeasure, btnStop})
        choices->addWidget(b);
    auto* ranges = new QHBoxLayout;
    for (auto [label, edit] : {std::pair{"Xmin", editxmin}, std::pair{"Xmax", editxmax},
                               std::pair{"Ymin", editymin}, std::pair{"Ymax", editymax}}) {
        ranges->addWidget(new QLabel(label, this));
        ranges->addWidget(edit);
    }
    ranges->addWidget(btnScale);
    ranges->addWidget(btnAutoScale);
    ranges->addStretch();
    auto* left = new QVBoxLayout;
    left->addWidget(Chart1, 1);
    left->addLayout(ranges);
    auto* right = new QGridLayout;
    right->addWidget(SG, 0, 0, 1, 2);
    right->addWidget(ListBoxParameters, 1, 0);
    right->addWidget(ListBoxCorellation, 1, 1);
    right->addWidget(AdvStringGrid2, 2, 0, 1, 2);
    auto* body = new QHBoxLayout;
    body->addLayout(left, 1);
    body->addLayout(right, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(choices);
    layout->addLayout(body, 1);

    // Centres the window on the primary screen's available area; this step is skipped when there
    // is no screen.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    // activated fires only on a user choice, not on the clear and setCurrentIndex calls in
    // ShowVolumes, so no filling guard is needed.
    connect(cbML, &QComboBox::activated, this, [this](int i) {
        if (i >= 0)
            fLogic.cbMLSelect(std::size_t(i));
    });
    connect(cbCurves, &QComboBox::activated, this, [this](int i) {
        if (i >= 0)
            fLogic.cbCurvesSelect(std::size_t(i));
    });
    connect(btnCalculate, &QPushButton::clicked, this, [this] { fLogic.btnCalculateClick(); });
    connect(btnSave, &QPushButton::clicked, this, [this] { fLogic.btnSaveClick(); });
    connect(btnMeasure, &QPushButton::clicked, this, [this] { fLogic.btnMeasureClick(); });
    connect(btnStop, &QPushButton::clicked, this, [this] { fLogic.btnStopClick(); });
    // Passes the four values as they stand; no order between the minimum and maximum is enforced
    // here.
    connect(btnScale, &QPushButton::clicked, this, [this] {
        fLogic.btnScaleClick(editxmin->value(), editxmax->value(), editymin->value(),
                             editymax->value());
    });
    connect(btnAutoScale, &QPushButton::clicked, this, [this] { fLogic.btnAutoScaleClick(); });
    // cellChanged also fires for each setItem call and for check-box toggles. CellChanged filters
    // these with fFilling.
    connect(SG, &QTableWidget::cellChanged, this, &TFormEditor::CellChanged);
    connect(SG, &QWidget::customContextMenuRequested, this, &TFormEditor::SGMenu);
    connect(AdvStringGrid2, &QWidget::customContextMenuRequested, this, &TFormEditor::ReadingsMenu);
}

TFormEditor::~TFormEditor() = default;

void TFormEditor::ShowVolumes(const std::vector<std::string>& items, std::size_t current) {
    cbML->clear();
    for (const std::string& item : items)
        cbML->addItem(Q(item));
    cbML->setCurrentIndex(int(current));
}

// Row 0 holds header texts, centred, with "Is used" in column 3. Row 1 and later rows get a check
// box in column 3, and only rows 2 and later have editable OD cells. Column 0 is never editable.
void TFormEditor::ShowGrid(const std::vector<TStdRow>& rows) {
    fFilling = true;
    // Every cell gets a new item below, and QTableWidget deletes the item it replaces.
    SG->setRowCount(int(rows.size()));
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const TStdRow& row = rows[r];
        const QString texts[] = {Q(row.Num), Q(row.OD), Q(row.UnitOD),
                                 r == 0 ? QStringLiteral("Is used") : QString()};
        for (int c = 0; c < 4; ++c) {
            auto* item = new QTableWidgetItem(texts[c]);
            Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
            // The headers, the blank and the standard numbers are not edited.
            if (r >= 2 && (c == 1 || c == 2))
                flags |= Qt::ItemIsEditable;
            if (r >= 1 && c == 3) {
                flags |= Qt::ItemIsUserCheckable;
                item->setCheckState(row.Used ? Qt::Checked : Qt::Unchecked);
            }
            if (r == 0)
                item->setTextAlignment(Qt::AlignCenter);
            item->setFlags(flags);
            SG->setItem(int(r), c, item);
        }
    }
    SG->resizeColumnsToContents();
    // The flag is cleared only after every item is set and the columns are resized, so none of
    // those changes counts as an edit.
    fFilling = false;
}

// Column 3 reports its check state through SetUsed; any other column reports its text through
// SetCell. Row and column are passed as the table gives them.
void TFormEditor::CellChanged(int row, int column) {
    if (fFilling || row < 0)
        return;
    QTableWidgetItem* item = SG->item(row, column);
    if (!item)
        return;
    if (column == 3)
        fLogic.SetUsed(std::size_t(row), item->checkState() == Qt::Checked);
    else
        fLogic.SetCell(std::size_t(row), column, item->text().toStdString());
}

// A right-click on a cell outside row 0 and column 0 moves the current cell there. Elsewhere the
// menu acts on the row that was current before. With no current row, no menu opens.
void TFormEditor::SGMenu(const QPoint& at) {
    const QModelIndex index = SG->indexAt(at);
    if (index.isValid() && index.row() > 0 && index.column() > 0)
        SG->setCurrentCell(index.row(), index.column());
    const int r = SG->currentRow();
    if (r < 0)
        return;
    const auto row = std::size_t(r);
    QMenu menu(this);
    // The row is captured when the menu opens, so each action acts on that row even if the
    // selection changes.
    menu.addAction("Insert row before", this, [this, row] { fLogic.InsertRowBefore(row); });
    menu.addAction("Insert row after", this, [this, row] { fLogic.InsertRowAfter(row); });
    menu.addAction("Clear current row", this, [this, row] { fLogic.ClearRow(row); });
    menu.addAction("Delete current row", this, [this, row] { fLogic.DeleteRow(row); });
    // exec() blocks until the menu closes, and a chosen action's lambda runs inside it.
    menu.exec(SG->viewport()->mapToGlobal(at));
}

// A click on empty space clears the selection, which leaves Copy disabled.
void TFormEditor::ReadingsMenu(const QPoint& at) {
    const QModelIndex index = AdvStringGrid2->indexAt(at);
    if (index.isValid())
        AdvStringGrid2->setCurrentCell(index.row(), index.column());
    else
        AdvStringGrid2->clearSelection();
    QMenu menu(this);
    // Copies each selected range row by row: cells joined by tabs, rows by newlines, with empty
    // text for a missing item. For example, two full rows give "hz\tunitOD\tod\nhz\tunitOD\tod".
    // Several ranges follow one another in selectedRanges order.
    QAction* copy = menu.addAction("Copy", this, [this] {
        QStringList lines;
        for (const QTableWidgetSelectionRange& range : AdvStringGrid2->selectedRanges())
            for (int r = range.topRow(); r <= range.bottomRow(); ++r) {
                QStringList cells;
                for (int c = range.leftColumn(); c <= range.rightColumn(); ++c)
                    cells << (AdvStringGrid2->item(r, c) ? AdvStringGrid2->item(r, c)->text()
                                                         : QString());
                lines << cells.join('\t');
            }
        QApplication::clipboard()->setText(lines.join('\n'));
    });
    copy->setEnabled(!AdvStringGrid2->selectedItems().isEmpty());
    menu.exec(AdvStringGrid2->viewport()->mapToGlobal(at));
}

void TFormEditor::ShowCurves(const std::vector<std::string>& names, std::size_t current) {
    cbCurves->clear();
    for (const std::string& name : names)
        cbCurves->addItem(Q(name));
    // current is applied only when there are names, so an empty list is left with nothing chosen.
    if (!names.empty())
        cbCurves->setCurrentIndex(int(current));
}

void TFormEditor::ShowFit(const std::vector<std::string>& parameters,
                          const std::vector<std::string>& correlations) {
    ListBoxParameters->clear();
    for (const std::string& line : parameters)
        ListBoxParameters->addItem(Q(line));
    ListBoxCorellation->clear();
    for (const std::string& line : correlations)
        ListBoxCorellation->addItem(Q(line));
}

// Redraws from scratch: the points as 7 px circles with no line, plus a red 2 px curve only when
// the curve has X values.
void TFormEditor::ShowChart(const TEditorChart& chart) {
    Chart1->clearGraphs();
    QCPGraph* points = Chart1->addGraph();
    points->setLineStyle(QCPGraph::lsNone);
    points->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssCircle, 7));
    points->setName(Q(chart.PointTitle));
    points->setData(QVector<double>(chart.Points.X.begin(), chart.Points.X.end()),
                    QVector<double>(chart.Points.Y.begin(), chart.Points.Y.end()));
    if (!chart.Curve.X.empty()) {
        QCPGraph* line = Chart1->addGraph();
        line->setPen(QPen(QColor(200, 0, 0), 2));
        line->setName(Q(chart.LineTitle));
        SetCurveData(line, chart.Curve);
    }
    Chart1->xAxis->setRange(chart.Xmin, chart.Xmax);
    Chart1->yAxis->setRange(chart.Ymin, chart.Ymax);
    // Only the maximum edits follow the chart; the minimum edits keep whatever they held.
    editxmax->setValue(chart.Xmax);
    editymax->setValue(chart.Ymax);
    Chart1->replot();
}

// Appends one row at the bottom; nothing in this window removes rows.
void TFormEditor::AddReading(const std::string& hz, const std::string& unitOD,
                             const std::string& od) {
    const int row = AdvStringGrid2->rowCount();
    AdvStringGrid2->insertRow(row);
    AdvStringGrid2->setItem(row, 0, new QTableWidgetItem(Q(hz)));
    AdvStringGrid2->setItem(row, 1, new QTableWidgetItem(Q(unitOD)));
    AdvStringGrid2->setItem(row, 2, new QTableWidgetItem(Q(od)));
}

// Busy disables Calculate, Save and both choices, and shows a wait cursor over the window.
// Measure, Stop and the scale controls stay enabled.
void TFormEditor::SetBusy(bool busy) {
    for (QWidget* w : std::initializer_list<QWidget*>{btnCalculate, btnSave, cbML, cbCurves})
        w->setEnabled(!busy);
    if (busy)
        setCursor(Qt::WaitCursor);
    else
        unsetCursor();
}

// The box offers Ok and Cancel, but open() returns at once and the button pressed is not read. The
// box deletes itself when closed.
void TFormEditor::ShowMessage(const std::string& text) {
    // Without a nested event loop: a battery result arriving meanwhile is handled as usual.
    auto* box = new QMessageBox(QMessageBox::Warning, windowTitle(), Q(text),
                                QMessageBox::Ok | QMessageBox::Cancel, this);
    box->setObjectName("MessageBox");
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

// Blocks in exec() until answered. The stack-allocated box is freed on return, and only Yes gives
// true.
bool TFormEditor::Confirm(const std::string& question) {
    QMessageBox box(QMessageBox::Question, windowTitle(), Q(question),
                    QMessageBox::Yes | QMessageBox::No, this);
    box.setObjectName("MessageBox");
    return box.exec() == QMessageBox::Yes;
}

// The dialog starts at folder/name. Cancelling returns an empty string, which becomes nullopt; the
// chosen path is converted through UTF-8.
std::optional<std::filesystem::path> TFormEditor::AskSaveFile(const std::filesystem::path& folder,
                                                              const std::string& name) {
    const QString chosen = QFileDialog::getSaveFileName(this, "Save", Q((folder / name).string()),
                                                        "stdb files (*.stdb)");
    if (chosen.isEmpty())
        return std::nullopt;
    return std::filesystem::path(chosen.toStdString());
}

} // namespace kyt
