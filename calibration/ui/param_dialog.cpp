/*
 * Shows and edits a model's starting parameter values and their bounds in a four-column grid of
 * name, value, minimum and maximum. showEvent refills the grid every time the dialog appears, from
 * model_, B_ and GetParamBounds, so SetModel and SetParam must be called before showing for the
 * grid to reflect them. accept reads the grid back through OKBtnClick before closing. Grid row r
 * always stands for parameter index FirstParamIndex(model_) + r, in both directions.
 */
#include "calibration/ui/param_dialog.h"

#include "numeric/nonlinear_fit.h"
#include "numeric/number_format.h"
#include "numeric/parse_real.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace kyt {

namespace {

// Text is trimmed before display; a non-editable cell has ItemIsEditable cleared, which keeps the
// parameter-name column fixed.
QTableWidgetItem* Cell(const std::string& text, bool editable) {
    auto* item = new QTableWidgetItem(QString::fromStdString(text).trimmed());
    if (!editable)
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

// False when the cell has no item or ParseReal rejects its text; callers use value only when this
// returns true.
bool ReadCell(const QTableWidget& grid, int row, int column, double& value) {
    const QTableWidgetItem* item = grid.item(row, column);
    if (!item)
        return false;
    std::string text = item->text().toStdString();
    return ParseReal(text, value);
}

} // namespace

TParamDlg::TParamDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ParamDlg"));
    setWindowTitle(QStringLiteral("Initial parameters"));
    StringGrid1 = new QTableWidget(0, 4, this);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->setHorizontalHeaderLabels({QStringLiteral("Parameter"), QStringLiteral("Value"),
                                            QStringLiteral("Minimum"), QStringLiteral("Maximum")});
    StringGrid1->verticalHeader()->hide();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    QPushButton* help = buttons->addButton(QStringLiteral("&Help"), QDialogButtonBox::HelpRole);
    help->setObjectName(QStringLiteral("HelpBtn"));
    connect(buttons, &QDialogButtonBox::accepted, this, &TParamDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [this] { ShowHelp(ParamHelp()); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(StringGrid1);
    layout->addWidget(buttons);
    resize(480, 300);
}

void TParamDlg::FillGrid() {
    const int first = FirstParamIndex(model_), last = LastParamIndex(model_);
    // std::max turns last < first into zero rows instead of a negative count; for example first 1
    // and last 3 gives three rows.
    StringGrid1->setRowCount(std::max(0, last - first + 1));
    // FormatNumber in the loop uses this format; the format is set to (10, 4, false, false) after
    // the loop, so calls made later see that setting instead.
    SetNumberFormat(12, 2, true, true);
    for (int i = first; i <= last; ++i) {
        const int row = i - first;
        double min = 0, max = 0;
        GetParamBounds(i, min, max);
        // A parameter index beyond the end of B_ is shown as 0.
        const double value = size_t(i) < B_.size() ? B_[size_t(i)] : 0.0;
        StringGrid1->setItem(row, 0, Cell(ModelParamName(model_, i), false));
        StringGrid1->setItem(row, 1, Cell(FormatNumber(value), true));
        StringGrid1->setItem(row, 2, Cell(FormatNumber(min), true));
        StringGrid1->setItem(row, 3, Cell(FormatNumber(max), true));
    }
    SetNumberFormat(10, 4, false, false);
}

void TParamDlg::showEvent(QShowEvent* event) {
    FillGrid();
    QDialog::showEvent(event);
}

void TParamDlg::OKBtnClick() {
    const int first = FirstParamIndex(model_);
    for (int row = 0; row < StringGrid1->rowCount(); ++row) {
        const int i = first + row;
        double value = 0, min = 0, max = 0;
        // A value that parses grows B_ when needed so index i exists; a value that does not parse
        // leaves B_[i] as it was.
        if (ReadCell(*StringGrid1, row, 1, value)) {
            if (B_.size() <= size_t(i))
                B_.resize(size_t(i) + 1);
            B_[size_t(i)] = value;
        }
        // Bounds change only when both cells parse; one unreadable bound keeps both old bounds.
        if (ReadCell(*StringGrid1, row, 2, min) && ReadCell(*StringGrid1, row, 3, max))
            SetParamBounds(i, min, max);
    }
}

// The grid is copied into B_ and the bounds before closing; Cancel goes through reject and skips
// this, leaving them untouched.
void TParamDlg::accept() {
    OKBtnClick();
    QDialog::accept();
}

} // namespace kyt
