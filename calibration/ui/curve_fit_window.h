#pragma once

#include "calibration/curve_fit_logic.h"
#include "platform/ui/qt_poster.h"

#include <QImage>
#include <QMainWindow>

class QAction;
class QLabel;
class QPlainTextEdit;
class QPrinter;
class QProgressBar;
class QStackedWidget;

namespace kyt {

class TAlgorithmDlg;
class TAspectDlg;
class TFormatDlg;
class TGraphOptDlg;
class THelpDlg;
class TParamDlg;
class TRegFuncDlg;
class TSelectDlg;

// The dialogs the window works with, created after it in the program's creation order.
struct TCurveFitDialogs {
    TAlgorithmDlg* AlgorithmDlg = nullptr;
    TAspectDlg* AspectDlg = nullptr;
    TFormatDlg* FormatDlg = nullptr;
    TGraphOptDlg* GraphOptDlg = nullptr;
    THelpDlg* HelpDlg = nullptr;
    TParamDlg* ParamDlg = nullptr;
    TRegFuncDlg* RegFuncDlg = nullptr;
    TSelectDlg* SelectDlg = nullptr;
};

// "Curve fit": a data set of two variables, a model and an algorithm chosen in their dialogs,
// one fit, and the data with the fitted curve plotted on an image or a printer page. Created at
// start-up and shown by nothing in the program.
class TFormMainCurveLogic final : public QMainWindow, public ICurveFitView {
    Q_OBJECT
public:
    explicit TFormMainCurveLogic(QWidget* parent = nullptr);
    ~TFormMainCurveLogic() override;

    TCurveFitDialogs& Dialogs() { return dialogs_; }
    TCurveFitLogic& Logic() { return logic_; }

    // The menu commands. Those that ask something (a file, a printer) take the answer here.
    bool OpenFile(const QString& file);
    void SelectModel();     // shows the model dialog modally
    void SelectAlgorithm(); // shows the algorithm dialog modally
    // After the model dialog's OK: its model and parameters become the window's.
    void TakeModel();
    // After the algorithm dialog's OK: its settings become the window's.
    void TakeAlgorithm();
    void FitModel();
    void RunBattery();
    void ViewResults();
    void PlotGraph();
    void PrintGraph(QPrinter& printer);
    const QImage& GraphImage() const { return image_; }
    QString MemoText() const;

    // ICurveFitView
    void ShowProcessing(bool on) override;
    void SetGauge(int percent) override;
    void ShowMemo(const std::vector<std::string>& lines) override;
    void ShowMessage(const std::string& text) override;

private:
    void PlotOn(class TQtCanvas& canvas, int width, int height, bool printer);

    QtPoster poster_;
    TCurveFitLogic logic_;
    TCurveFitDialogs dialogs_;
    QImage image_;
    QStackedWidget* client_;
    QLabel* Image1;
    QPlainTextEdit* Memo1;
    QLabel* Label1;
    QProgressBar* Gauge1;
};

} // namespace kyt
