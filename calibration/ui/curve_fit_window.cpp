/*
 * Builds the "Curve fit" main window: menus whose commands go to logic_ or to the dialogs in
 * dialogs_, a stacked client area, and a processing label with a gauge. The client area shows a
 * blank page, the plotted image or the results memo. The logic calls back through the
 * ICurveFitView methods to report progress, text and errors. Plotting collects settings from the
 * graph options and aspect dialogs and draws with kyt::PlotGraph through a TQtCanvas, either onto
 * an offscreen image or onto a printer page. Dialog pointers start null, and most commands do
 * nothing while the dialog they need is missing.
 */
#include "calibration/ui/curve_fit_window.h"

#include "calibration/ui/algorithm_dialog.h"
#include "calibration/ui/aspect_dialog.h"
#include "calibration/ui/graph_options_dialog.h"
#include "calibration/ui/reg_func_dialog.h"
#include "numeric/plot_settings.h"
#include "numeric/ui/qt_canvas.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace kyt {

namespace {

// Colour is not part of QFont; the plot's font callback sets it separately.
QFont ToQFont(const TGraphFont& f) {
    QFont font(QString::fromStdString(f.Name), f.Size);
    font.setBold(f.Bold);
    font.setItalic(f.Italic);
    font.setUnderline(f.Underline);
    font.setStrikeOut(f.StrikeOut);
    return font;
}

// The image when the window has not been laid out on a screen.
constexpr int DefaultWidth = 1000;
constexpr int DefaultHeight = 700;

} // namespace

TFormMainCurveLogic::TFormMainCurveLogic(QWidget* parent)
    : QMainWindow(parent, Qt::Window), logic_(*this, poster_) {
    setObjectName(QStringLiteral("FormMainCurveLogic"));
    setWindowTitle(QStringLiteral("Curve fit"));

    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    QAction* open =
        file->addAction(QStringLiteral("&Open"), QKeySequence(Qt::Key_F3), this, [this] {
            const QString name = QFileDialog::getOpenFileName(this, QString(), QString(),
                                                              QStringLiteral("Data files (*.dat)"));
            // A cancelled file dialog returns an empty name, and nothing is opened.
            if (!name.isEmpty())
                OpenFile(name);
        });
    open->setObjectName(QStringLiteral("Open1"));
    file->addAction(QStringLiteral("&Quit"), this, &QWidget::close)
        ->setObjectName(QStringLiteral("Quit1"));
    file->addAction(QStringLiteral("123"), this, [this] { RunBattery(); })
        ->setObjectName(QStringLiteral("N11"));

    QMenu* compute = menuBar()->addMenu(QStringLiteral("&Compute"));
    compute
        ->addAction(QStringLiteral("&Select Model"), QKeySequence(Qt::Key_F5), this,
                    [this] { SelectModel(); })
        ->setObjectName(QStringLiteral("SelectModel1"));
    compute
        ->addAction(QStringLiteral("Select &Algorithm"), QKeySequence(Qt::CTRL | Qt::Key_F5), this,
                    [this] { SelectAlgorithm(); })
        ->setObjectName(QStringLiteral("SelectAlgorithm1"));
    compute
        ->addAction(QStringLiteral("Fit &Model"), QKeySequence(Qt::Key_F6), this,
                    [this] { FitModel(); })
        ->setObjectName(QStringLiteral("FitModel1"));
    compute->addAction(QStringLiteral("&View Results"), this, [this] { ViewResults(); })
        ->setObjectName(QStringLiteral("ViewResults1"));

    QMenu* graph = menuBar()->addMenu(QStringLiteral("&Graph"));
    graph
        ->addAction(QStringLiteral("&Options"), QKeySequence(Qt::Key_F7), this,
                    [this] {
                        // The graph options and aspect dialogs are shown only if they have been
                        // set.
                        if (dialogs_.GraphOptDlg)
                            dialogs_.GraphOptDlg->exec();
                    })
        ->setObjectName(QStringLiteral("Options1"));
    graph
        ->addAction(QStringLiteral("&Axes and Curves"), QKeySequence(Qt::SHIFT | Qt::Key_F7), this,
                    [this] {
                        if (dialogs_.AspectDlg)
                            dialogs_.AspectDlg->exec();
                    })
        ->setObjectName(QStringLiteral("AxesandCurves1"));
    graph
        ->addAction(QStringLiteral("&Plot Graph"), QKeySequence(Qt::Key_F8), this,
                    [this] { PlotGraph(); })
        ->setObjectName(QStringLiteral("PlotGraph1"));
    graph
        ->addAction(QStringLiteral("P&rint Graph"), this,
                    [this] {
                        // With no data points, the printer dialog is not offered at all.
                        if (logic_.Data().N == 0)
                            return;
                        QPrinter printer;
                        QPrintDialog dialog(&printer, this);
                        if (dialog.exec() == QDialog::Accepted)
                            PrintGraph(printer);
                    })
        ->setObjectName(QStringLiteral("PrintGraph1"));

    auto* central = new QWidget(this);
    client_ = new QStackedWidget(central);
    Image1 = new QLabel(client_);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Memo1 = new QPlainTextEdit(client_);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The blank page, index 0, stays current until a plot or a memo replaces it.
    client_->addWidget(new QWidget(client_)); // neither image nor memo at start
    client_->addWidget(Image1);
    client_->addWidget(Memo1);
    auto* panel = new QWidget(central);
    Label1 = new QLabel(QStringLiteral("Processing"), panel);
    Label1->setObjectName(QStringLiteral("Label1"));
    Gauge1 = new QProgressBar(panel);
    Gauge1->setObjectName(QStringLiteral("Gauge1"));
    Gauge1->setRange(0, 100);
    auto* panelLayout = new QHBoxLayout(panel);
    panelLayout->addWidget(Label1);
    panelLayout->addWidget(Gauge1, 1);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(client_, 1);
    layout->addWidget(panel);
    setCentralWidget(central);
    Label1->hide();
    Gauge1->hide();
    resize(DefaultWidth, DefaultHeight + 80);
}

TFormMainCurveLogic::~TFormMainCurveLogic() = default;

bool TFormMainCurveLogic::OpenFile(const QString& file) {
    return logic_.OpenDataFile(file.toStdString());
}

void TFormMainCurveLogic::SelectModel() {
    if (dialogs_.RegFuncDlg && dialogs_.RegFuncDlg->exec() == QDialog::Accepted)
        TakeModel();
}

void TFormMainCurveLogic::TakeModel() {
    TRegFuncDlg& dialog = *dialogs_.RegFuncDlg;
    logic_.SetModel(dialog.GetModel(), dialog.GetParam(), dialog.UserFunction());
}

void TFormMainCurveLogic::SelectAlgorithm() {
    if (!dialogs_.AlgorithmDlg || !dialogs_.RegFuncDlg)
        return;
    const TRegType type = dialogs_.RegFuncDlg->GetModel().RegType;
    // Linear and polynomial models open the algorithm dialog on page 0; every other model opens it
    // on page 1.
    dialogs_.AlgorithmDlg->SetPage(type == TRegType::REG_LIN || type == TRegType::REG_POL ? 0 : 1);
    if (dialogs_.AlgorithmDlg->exec() == QDialog::Accepted)
        TakeAlgorithm();
}

void TFormMainCurveLogic::TakeAlgorithm() {
    logic_.SetAlgorithm(dialogs_.AlgorithmDlg->Choice());
}

void TFormMainCurveLogic::FitModel() {
    logic_.FitModel();
}

void TFormMainCurveLogic::RunBattery() {
    logic_.RunBattery();
}

void TFormMainCurveLogic::ViewResults() {
    logic_.ViewResults();
}

void TFormMainCurveLogic::PlotOn(TQtCanvas& canvas, int width, int height, bool printer) {
    TGraphSettings settings;
    if (dialogs_.GraphOptDlg)
        settings = dialogs_.GraphOptDlg->Settings();
    TAspectChoice aspect;
    // GetVarChange clears its flag, so only the first plot after an axis change passes changed as
    // true.
    bool changed = false;
    if (dialogs_.AspectDlg) {
        aspect = dialogs_.AspectDlg->Choice();
        changed = dialogs_.AspectDlg->GetVarChange();
    }
    // For printing, the dialog's bounds are replaced by 10 and 90 and a border is forced. Only the
    // screen image is cleared first.
    if (printer) {
        settings.Xmin = settings.Ymin = 10;
        settings.Xmax = settings.Ymax = 90;
        settings.GraphBorder = true;
    } else {
        ClearGraph(canvas, width, height, settings);
    }
    StartGraphics(width, height);
    kyt::PlotGraph(canvas, logic_.Data(), settings, aspect, changed, logic_.Fit(),
                   [&canvas](const TGraphFont& font) {
                       canvas.SetFont(ToQFont(font));
                       canvas.SetFontColor(font.Color);
                   });
}

void TFormMainCurveLogic::PlotGraph() {
    if (logic_.Data().N == 0)
        return;
    client_->setCurrentWidget(Image1);
    QSize size = client_->size();
    // A hidden window or a tiny client area gives an image of the default size instead.
    if (!isVisible() || size.width() < 100 || size.height() < 100)
        size = QSize(DefaultWidth, DefaultHeight);
    image_ = QImage(size, QImage::Format_RGB32);
    image_.fill(Qt::white);
    {
        QPainter painter(&image_);
        TQtCanvas canvas(painter);
        PlotOn(canvas, image_.width(), image_.height(), false);
    }
    Image1->setPixmap(QPixmap::fromImage(image_));
}

void TFormMainCurveLogic::PrintGraph(QPrinter& printer) {
    if (logic_.Data().N == 0)
        return;
    QPainter painter;
    // If the printer cannot be started, a message is shown and nothing is drawn.
    if (!painter.begin(&printer)) {
        ShowMessage("The printer cannot be started.");
        return;
    }
    TQtCanvas canvas(painter);
    // The plot fills the printer's viewport in device pixels.
    const QRect page = painter.viewport();
    PlotOn(canvas, page.width(), page.height(), true);
    painter.end();
}

QString TFormMainCurveLogic::MemoText() const {
    return Memo1->toPlainText();
}

void TFormMainCurveLogic::ShowProcessing(bool on) {
    Label1->setVisible(on);
    Gauge1->setVisible(on);
}

void TFormMainCurveLogic::SetGauge(int percent) {
    Gauge1->setValue(percent);
}

void TFormMainCurveLogic::ShowMemo(const std::vector<std::string>& lines) {
    QStringList text;
    for (const std::string& line : lines)
        text << QString::fromStdString(line);
    Memo1->setPlainText(text.join(QLatin1Char('\n')));
    // Showing text switches the client area from the image to the memo.
    client_->setCurrentWidget(Memo1);
}

void TFormMainCurveLogic::ShowMessage(const std::string& text) {
    QMessageBox::critical(this, windowTitle(), QString::fromStdString(text));
}

} // namespace kyt
