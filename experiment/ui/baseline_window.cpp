/*
 * Builds the Baseline window: a four-column grid (ID, Name, Baseline, Select) above a group of six
 * buttons and a progress bar, with the window handed to its TBaselineLogic as the view. Rows live
 * in the logic; RowsChanged mirrors them into the grid, and edits to a Baseline cell or a Select
 * box are written back into Logic().Rows(). The fFilling flag marks a refill, so the signals
 * raised while the grid is filled programmatically write nothing back. Buttons call logic members,
 * which report back through ShowMessage, Confirm and ShowProgress.
 */
#include "experiment/ui/baseline_window.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>

namespace kyt {

// The row mark colours: green for set, red for failed and white for any other mark.
const QColor TFBaseline::SetColor = QColor(0, 255, 0);
const QColor TFBaseline::ResetColor = QColor(255, 255, 255);
const QColor TFBaseline::FailedColor = QColor(255, 0, 0);

namespace {

// The Baseline column's editor: a decimal spin box; the cell keeps two decimals.
class TBaselineEditor final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The spin box accepts -99 to 99999.99 in steps of 0.1, and has no frame so it fits inside the
    // cell.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex&) const override {
        auto* spin = new QDoubleSpinBox(parent);
        spin->setObjectName(QStringLiteral("BaselineEditor"));
        spin->setDecimals(2);
        spin->setSingleStep(0.1);
        spin->setMinimum(-99.0);
        spin->setMaximum(99999.99);
        spin->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        spin->setFrame(false);
        return spin;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        // Text that does not parse as a number starts the editor at 0.
        static_cast<QDoubleSpinBox*>(editor)->setValue(index.data().toString().toDouble());
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override {
        auto* spin = static_cast<QDoubleSpinBox*>(editor);
        // interpretText takes in text still being typed before the value is read; the cell then
        // gets BaselineText's form of the value, and that setData raises itemChanged, which
        // reaches BaselineEdited.
        spin->interpretText();
        model->setData(index, QString::fromStdString(BaselineText(spin->value())));
    }
};

QColor MarkColor(TBaselineMark mark) {
    switch (mark) {
    case TBaselineMark::Set:
        return TFBaseline::SetColor;
    case TBaselineMark::Failed:
        return TFBaseline::FailedColor;
    default:
        return TFBaseline::ResetColor;
    }
}

} // namespace

TFBaseline::TFBaseline(TMainLogic& main, QWidget* parent)
    : QWidget(parent, Qt::Window), fBaseline(main, fScheduler, *this) {
    setObjectName(QStringLiteral("FBaseline"));
    setWindowTitle(tr("Baseline"));
    setFixedWidth(Width);
    setMinimumHeight(MinHeight);
    resize(Width, MinHeight);
    auto* layout = new QVBoxLayout(this);

    SG = new QTableWidget(0, 4, this);
    SG->setObjectName(QStringLiteral("SG"));
    SG->setHorizontalHeaderLabels({tr("ID"), tr("Name"), tr("Baseline"), tr("Select")});
    SG->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    SG->verticalHeader()->setVisible(false);
    // The grid's small type fits a whole device ID into its 110 pixels.
    QFont small = SG->font();
    small.setPointSize(8);
    SG->setFont(small);
    SG->setColumnWidth(colID, 110);
    SG->setColumnWidth(colName, 76);
    SG->setColumnWidth(colBaseline, 60);
    SG->horizontalHeader()->setStretchLastSection(true);
    SG->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    SG->setSelectionMode(QAbstractItemView::SingleSelection);
    // Any click or key starts editing, but only Baseline items stay editable, because RowsChanged
    // clears ItemIsEditable on the other columns.
    SG->setEditTriggers(QAbstractItemView::AllEditTriggers);
    SG->setItemDelegateForColumn(colBaseline, new TBaselineEditor(SG));
    // itemChanged also fires for the setText calls in RowsChanged; the fFilling and column checks
    // let only a real Baseline edit through.
    connect(SG, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (!fFilling && item->column() == colBaseline)
            BaselineEdited(item->row(), item->column());
    });
    layout->addWidget(SG, 1);

    auto* GroupBox1 = new QGroupBox(tr("Controls"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto* controls = new QGridLayout(GroupBox1);
    // Each button calls its TBaselineLogic member through Logic() at the time of the click.
    const auto button = [&](const char* name, const QString& text, int row, int column,
                            void (TBaselineLogic::*click)()) {
        auto* b = new QPushButton(text, GroupBox1);
        b->setObjectName(QLatin1String(name));
        controls->addWidget(b, row, column);
        connect(b, &QPushButton::clicked, this, [this, click] { (Logic().*click)(); });
    };
    button("btnMeasure", tr("Measure"), 0, 0, &TBaselineLogic::btnMeasureClick);
    button("btnSetBaseline", tr("Set Baseline"), 0, 1, &TBaselineLogic::btnSetBaselineClick);
    button("btnSelectAll", tr("Select all"), 0, 2, &TBaselineLogic::btnSelectAllClick);
    button("btnStop", tr("Stop"), 1, 0, &TBaselineLogic::btnStopClick);
    button("btnReset", tr("Reset"), 1, 1, &TBaselineLogic::btnResetClick);
    button("btnDeselectAll", tr("Deselect all"), 1, 2, &TBaselineLogic::btnDeselectAllClick);
    ProgressBar1 = new QProgressBar(GroupBox1);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    // A 0 to 1 range at 0 shows an empty bar rather than a busy indicator.
    ProgressBar1->setRange(0, 1);
    ProgressBar1->setValue(0);
    controls->addWidget(ProgressBar1, 2, 0, 1, 3);
    layout->addWidget(GroupBox1);
    // Fills the grid from the logic's rows as they are at construction.
    RowsChanged();
}

void TFBaseline::ShowCentred(QWidget* over) {
    // Centres the window over the other widget's geometry; with null, the window is shown wherever
    // it is.
    if (over)
        move(over->geometry().center() - rect().center());
    show();
    raise();
    activateWindow();
}

// The grid is resized to the logic's row count, dropping surplus rows. Items and the checkbox cell
// are created only for rows beyond the old count, then text, mark and tick are rewritten for every
// row. For example, going from 2 rows to 3 creates widgets only for row 2 and refreshes rows 0 and
// 1.
void TFBaseline::RowsChanged() {
    fFilling = true;
    std::vector<TBaselineRow>& rows = Logic().Rows();
    const int old = SG->rowCount();
    SG->setRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r) {
        const TBaselineRow& row = rows[size_t(r)];
        if (r >= old) {
            for (int c = colID; c <= colSelect; ++c) {
                auto* item = new QTableWidgetItem;
                if (c != colBaseline)
                    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
                if (c == colBaseline)
                    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                SG->setItem(r, c, item);
            }
            // The box sits on a see-through cell, whose background shows the row's mark.
            auto* cell = new QWidget;
            auto* centred = new QHBoxLayout(cell);
            centred->setContentsMargins(0, 0, 0, 0);
            auto* box = new QCheckBox(cell);
            box->setObjectName(QStringLiteral("Select"));
            centred->addWidget(box, 0, Qt::AlignCenter);
            // The captured row index is checked against the logic's current row count before
            // anything is written.
            connect(box, &QCheckBox::toggled, this, [this, r](bool checked) {
                if (!fFilling && size_t(r) < Logic().Rows().size())
                    Logic().Rows()[size_t(r)].Selected = checked;
            });
            SG->setCellWidget(r, colSelect, cell);
        }
        SG->item(r, colID)->setText(QString::fromStdString(row.ID));
        SG->item(r, colName)->setText(QString::fromStdString(row.Name));
        SG->item(r, colBaseline)->setText(QString::fromStdString(row.Baseline));
        // The Select item's background shows through the transparent cell widget, colouring the
        // row's mark.
        SG->item(r, colSelect)->setBackground(MarkColor(row.Mark));
        // This setChecked runs while fFilling is set, so the box's toggled handler writes nothing
        // back.
        SG->cellWidget(r, colSelect)->findChild<QCheckBox*>()->setChecked(row.Selected);
    }
    fFilling = false;
}

void TFBaseline::BaselineEdited(int row, int column) {
    std::vector<TBaselineRow>& rows = Logic().Rows();
    // A row outside the logic's list is ignored.
    if (row >= 0 && size_t(row) < rows.size())
        rows[size_t(row)].Baseline = SG->item(row, column)->text().toStdString();
}

void TFBaseline::ShowMessage(const std::string& text, bool error) {
    // The box is not modal: open returns at once, and the box deletes itself when closed.
    auto* box = new QMessageBox(error ? QMessageBox::Critical : QMessageBox::Information,
                                error ? tr("Error") : tr("Information"),
                                QString::fromStdString(text), QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

bool TFBaseline::Confirm(const std::string& question) {
    // exec blocks until the operator answers; any outcome other than Yes counts as no.
    QMessageBox box(QMessageBox::Question, windowTitle(), QString::fromStdString(question),
                    QMessageBox::Yes | QMessageBox::No, this);
    box.setObjectName(QStringLiteral("MessageBox"));
    return box.exec() == QMessageBox::Yes;
}

void TFBaseline::ShowProgress(size_t position, size_t maximum) {
    // An empty range would make the bar a busy indicator.
    const int top = int(std::clamp<size_t>(maximum, 1, INT_MAX));
    ProgressBar1->setRange(0, top);
    ProgressBar1->setValue(int(std::min<size_t>(position, size_t(top))));
    // repaint draws the bar immediately instead of waiting for the event loop.
    ProgressBar1->repaint();
}

} // namespace kyt
