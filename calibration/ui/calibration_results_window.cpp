/*
 * Builds the "Calibration Results" window: a chart with range edits on the left and, on the right,
 * nested tabs. The outer "Real Values" and "Calculated Values" tabs each hold one page per review
 * frame. Init reads the file into fReview and rebuilds both inner tab sets. After that, each tab
 * change takes the matching curve from fReview and redraws the chart through ShowChart. Scale pins
 * the axes to the edit values until Auto Scale, and ShowChart respects that choice. The Editor
 * button passes the same file name to the editor given to SetEditor.
 */
#include "calibration/ui/calibration_results_window.h"

#include "calibration/calibration_file.h"
#include "calibration/ui/chart_series.h"
#include "calibration/ui/editor_window.h"

#include <QDoubleSpinBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <qcustomplot.h>

#include <tuple>

namespace kyt {

namespace {

QDoubleSpinBox* RangeEdit(QWidget* parent, const char* name, double value) {
    auto* edit = new QDoubleSpinBox(parent);
    edit->setObjectName(name);
    edit->setDecimals(2);
    edit->setSingleStep(1);
    edit->setRange(-1e6, 1e6);
    edit->setValue(value);
    return edit;
}

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

} // namespace

// ml is copied from the frame for callers; nothing here reads it.
TfrmCalibrationResults::TfrmCalibrationResults(const TReviewFrame& frame, bool calculated,
                                               QWidget* parent)
    : QWidget(parent), ml(frame.ml) {
    setObjectName("Frame");
    auto* layout = new QVBoxLayout(this);
    StringGrid = new QTableWidget(this);
    StringGrid->setObjectName("StringGrid");
    StringGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid->horizontalHeader()->hide();
    StringGrid->verticalHeader()->hide();
    StringGrid->setColumnCount(3);
    // The row count comes from StdNum alone. StdOD and UnitOD are read with the same row indices,
    // so each must have at least as many entries.
    StringGrid->setRowCount(int(frame.StdNum.size()));
    const std::vector<std::string>* columns[] = {&frame.StdNum, &frame.StdOD, &frame.UnitOD};
    for (int c = 0; c < 3; ++c)
        for (std::size_t r = 0; r < frame.StdNum.size(); ++r) {
            auto* item = new QTableWidgetItem(Q((*columns[c])[r]));
            // The headers are hidden, so the first row and column take the button colour to stand
            // in as headings.
            if (r == 0 || c == 0)
                item->setBackground(palette().button());
            StringGrid->setItem(int(r), c, item);
        }
    StringGrid->resizeColumnsToContents();
    // As wide as its columns, so nothing scrolls sideways.
    int width = 4 + StringGrid->verticalScrollBar()->sizeHint().width();
    for (int c = 0; c < 3; ++c)
        width += StringGrid->columnWidth(c) + 1;
    StringGrid->setFixedWidth(width);
    lblFormula = new QLabel(Q(frame.Formula), this);
    lblFormula->setObjectName("lblFormula");
    QStringList coeff;
    for (const std::string& item : frame.Coeff)
        coeff << Q(item);
    lblCoeff = new QLabel(coeff.join('\n'), this);
    lblCoeff->setObjectName("lblCoeff");
    lblCoeff->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(StringGrid, 1);
    layout->addWidget(lblFormula);
    layout->addWidget(lblCoeff);
    // A calculated frame's page shows none of its own widgets, so only its curve on the chart
    // identifies it.
    StringGrid->setVisible(!calculated);
    lblFormula->setVisible(!calculated);
    lblCoeff->setVisible(!calculated);
}

TFormCalibrationResults::TFormCalibrationResults(QWidget* parent) : QDialog(parent) {
    setObjectName("FormCalibrationResults");
    setWindowTitle("Calibration Results");
    resize(1178, 483);

    Chart1 = new QCustomPlot(this);
    Chart1->setObjectName("Chart1");
    Chart1->xAxis->setLabel("Measured OD");
    Chart1->yAxis->setLabel("Theoretical OD");
    Chart1->legend->setVisible(true);

    PageControlCalibrationResults = new QTabWidget(this);
    PageControlCalibrationResults->setObjectName("PageControlCalibrationResults");
    // These have no parent yet; adding them to a sheet's layout below reparents them.
    PageControlRealValues = new QTabWidget;
    PageControlRealValues->setObjectName("PageControlRealValues");
    PageControlCalculatedValues = new QTabWidget;
    PageControlCalculatedValues->setObjectName("PageControlCalculatedValues");
    for (auto [name, caption, pages] :
         {std::tuple{"tsRealValues", "Real Values", PageControlRealValues},
          std::tuple{"tsCalculatedValues", "Calculated Values", PageControlCalculatedValues}}) {
        auto* sheet = new QWidget;
        sheet->setObjectName(name);
        (new QVBoxLayout(sheet))->addWidget(pages);
        PageControlCalibrationResults->addTab(sheet, caption);
    }

    editxmin = RangeEdit(this, "editxmin", 0);
    editxmax = RangeEdit(this, "editxmax", 3);
    editymin = RangeEdit(this, "editymin", 0);
    editymax = RangeEdit(this, "editymax", 10);
    btnScale = new QPushButton("Scale", this);
    btnScale->setObjectName("btnScale");
    btnAutoScale = new QPushButton("Auto Scale", this);
    btnAutoScale->setObjectName("btnAutoScale");
    btnEditor = new QPushButton("Editor", this);
    btnEditor->setObjectName("btnEditor");

    auto* ranges = new QHBoxLayout;
    for (auto [label, edit] : {std::pair{"Xmin", editxmin}, std::pair{"Xmax", editxmax},
                               std::pair{"Ymin", editymin}, std::pair{"Ymax", editymax}}) {
        ranges->addWidget(new QLabel(label, this));
        ranges->addWidget(edit);
    }
    ranges->addWidget(btnScale);
    ranges->addWidget(btnAutoScale);
    ranges->addStretch();
    ranges->addWidget(btnEditor);
    auto* left = new QVBoxLayout;
    left->addWidget(Chart1, 1);
    left->addLayout(ranges);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 3);
    layout->addWidget(PageControlCalibrationResults, 2);

    // Index 0 is "Real Values", following the order of the loop above; any other index means
    // "Calculated Values".
    connect(PageControlCalibrationResults, &QTabWidget::currentChanged, this, [this](int index) {
        if (index == 0) {
            ShowRealCurve();
            PageControlRealValues->setFocus();
        } else {
            ShowCalculatedCurve();
            PageControlCalculatedValues->setFocus();
        }
    });
    connect(PageControlRealValues, &QTabWidget::currentChanged, this, [this] { ShowRealCurve(); });
    connect(PageControlCalculatedValues, &QTabWidget::currentChanged, this,
            [this] { ShowCalculatedCurve(); });
    connect(btnScale, &QPushButton::clicked, this, [this] { Scale(); });
    connect(btnAutoScale, &QPushButton::clicked, this, [this] { AutoScale(); });
    connect(btnEditor, &QPushButton::clicked, this, [this] { OpenEditor(); });
}

bool TFormCalibrationResults::Init(const QString& name) {
    std::optional<TCalibrationReview> review;
    try {
        // Read may throw. The error text is shown, and the previous file name and review stay in
        // place.
        review = TCalibrationReview::Read(name.toStdString());
    } catch (const std::exception& error) {
        QMessageBox::critical(parentWidget(), windowTitle(), QString::fromStdString(error.what()));
        return false;
    }
    fFileName = name;
    fReview = std::move(review);
    // The blockers stop currentChanged from redrawing while the tabs are torn down and rebuilt.
    // The single ShowRealCurve call at the end draws the result, and the blockers are released on
    // return.
    const QSignalBlocker blockReal(PageControlRealValues);
    const QSignalBlocker blockCalculated(PageControlCalculatedValues);
    const QSignalBlocker blockPages(PageControlCalibrationResults);
    for (QTabWidget* pages : {PageControlRealValues, PageControlCalculatedValues})
        while (pages->count() > 0) {
            // removeTab does not delete its page, so the page is deleted here.
            QWidget* page = pages->widget(0);
            pages->removeTab(0);
            delete page;
        }
    for (const TReviewFrame& frame : fReview->Real())
        PageControlRealValues->addTab(new TfrmCalibrationResults(frame, false, nullptr),
                                      Q(frame.Caption));
    for (const TReviewFrame& frame : fReview->Calculated())
        PageControlCalculatedValues->addTab(new TfrmCalibrationResults(frame, true, nullptr),
                                            Q(frame.Caption));
    // On a tab widget with no tabs, the index stays -1, and ShowRealCurve then clears the chart.
    PageControlRealValues->setCurrentIndex(0);
    PageControlCalculatedValues->setCurrentIndex(0);
    PageControlCalibrationResults->setCurrentIndex(0);
    ShowRealCurve();
    return true;
}

void TFormCalibrationResults::ShowModalTo(QWidget* owner) {
    // Passing the current flags keeps the dialog a separate window under its new parent.
    // WindowModal blocks only the owner's window chain.
    setParent(owner, windowFlags());
    setWindowModality(Qt::WindowModal);
    // With no owner, the primary screen is used for centring.
    if (QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    exec();
}

void TFormCalibrationResults::ShowChart(const TReviewChart& chart) {
    Chart1->clearGraphs();
    QCPGraph* points = Chart1->addGraph();
    // The measured points are drawn as circles only, with no connecting line.
    points->setLineStyle(QCPGraph::lsNone);
    points->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssCircle, 7));
    points->setData(QVector<double>(chart.Points.X.begin(), chart.Points.X.end()),
                    QVector<double>(chart.Points.Y.begin(), chart.Points.Y.end()));
    points->setName(Q(chart.PointTitle));
    // A point series without a title is left out of the legend.
    if (chart.PointTitle.empty())
        points->removeFromLegend();
    QCPGraph* line = Chart1->addGraph();
    line->setPen(QPen(QColor(200, 0, 0), 2));
    line->setName(Q(chart.LineTitle));
    // The fitted line goes through SetCurveData, so gaps in the curve stay visible.
    SetCurveData(line, chart.Curve);
    // After Scale, tab changes keep the fixed ranges instead of fitting the axes to the new data.
    if (!fManualAxes)
        Chart1->rescaleAxes();
    Chart1->replot();
}

void TFormCalibrationResults::ShowRealCurve() {
    // With no review read, or no tab on the page, the chart is cleared.
    if (!fReview || PageControlRealValues->currentIndex() < 0) {
        Chart1->clearGraphs();
        Chart1->replot();
        return;
    }
    // The tab index is used directly as the curve index, which relies on the tabs having been
    // added in Real() order.
    ShowChart(fReview->RealCurve(std::size_t(PageControlRealValues->currentIndex())));
}

void TFormCalibrationResults::ShowCalculatedCurve() {
    const int index = PageControlCalculatedValues->currentIndex();
    if (!fReview || index < 0) {
        Chart1->clearGraphs();
        Chart1->replot();
        return;
    }
    ShowChart(fReview->CalculatedCurve(std::size_t(index)));
}

void TFormCalibrationResults::Scale() {
    fManualAxes = true;
    Chart1->xAxis->setRange(editxmin->value(), editxmax->value());
    Chart1->yAxis->setRange(editymin->value(), editymax->value());
    Chart1->replot();
}

void TFormCalibrationResults::AutoScale() {
    fManualAxes = false;
    Chart1->rescaleAxes();
    Chart1->replot();
}

void TFormCalibrationResults::OpenEditor() {
    // If SetEditor was never called, the button does nothing.
    if (!fEditor)
        return;
    // The file is reloaded into the editor on every click.
    fEditor->Logic().LoadCalibrationFile(fFileName.toStdString());
    fEditor->show();
    fEditor->raise();
    fEditor->activateWindow();
}

} // namespace kyt
