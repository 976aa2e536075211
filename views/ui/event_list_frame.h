#pragma once

#include "views/event_list_logic.h"
#include "views/export_worker.h"
#include "views/ui/report_pdf.h"
#include "views/workbook_export.h"

#include <QFrame>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <limits>
#include <optional>

class QCheckBox;
class QLabel;
class QPushButton;
class QTableView;
class QTreeWidget;
class QTreeWidgetItem;

namespace kyt {

class TEventLogTableModel;

// What the exports ask the operator and the desktop; the frame's defaults use the Qt dialogs
// and QDesktopServices, tests replace them.
struct TExportPrompts {
    // The file to write, or empty when cancelled. `filters` as QFileDialog takes them; the
    // default suffix is added when the name has none of the filters'.
    std::function<QString(QWidget*, const QString& title, const QString& defaultName,
                          const QString& filters, bool confirmOverwrite)>
        SaveFileName;
    std::function<bool(QWidget*, const QString& question)> Ask;
    std::function<void(QWidget*, const QString& message)> ShowError;
    std::function<void(const QString& path)> Open;
};
TExportPrompts DefaultExportPrompts();

// The event log frame: the grid of the log's rows coloured by kind, the "Show Device:" list
// with a check box per unit, Show All, Hide All and the four kind boxes; and the exports of the
// grid to a workbook ("XLS", clicked by the tool bar) and to CSV.
class TfEventList : public QFrame, private IEventListView {
    Q_OBJECT

public:
    explicit TfEventList(QWidget* parent = nullptr);
    ~TfEventList() override;

    // Binds the frame to its log and empties both; `log` must outlive the frame.
    void Initialize(TEventListLogic& log);
    // Binds the frame to its log as the log is: the rows, units and boxes it holds show.
    void Attach(TEventListLogic& log);
    TEventListLogic* Log() const { return fLog; }

    // The exports take the plots' curves and their default names from the main window.
    void SetCurves(std::function<TWorkbookCurves()> curves) { fCurves = std::move(curves); }
    void SetDefaultNames(std::function<std::string()> workbook, std::function<std::string()> csv) {
        fWorkbookName = std::move(workbook);
        fCsvName = std::move(csv);
    }
    void SetPrompts(TExportPrompts prompts) { fPrompts = std::move(prompts); }
    // Where the workbook export writes; without one it writes on this thread. Must outlive its
    // use.
    void SetWorker(IExportWorker* worker) { fWorker = worker; }

    // The workbook export behind bExportToExcel: asks for the file, writes it (on the worker,
    // from a copy of the log and the curves, the progress window showing meanwhile), then
    // reports a failure or offers to open the file.
    void CreateExcel();
    // The CSV export: to `name` without a question, or, with an empty name, asks for the file and
    // then whether to open it. False when nothing was written.
    bool CreateCSV(const QString& name);

    // The PDF report of this frame's experiment: `report` gives it (nothing: no report and no
    // message), `defaultName` the experiment name the dialog offers.
    void SetReport(std::function<std::optional<TReportJob>()> report,
                   std::function<std::string()> defaultName) {
        fReport = std::move(report);
        fReportName = std::move(defaultName);
    }
    // Behind the hidden bReport: asks for the file and whether to open it, then writes it over
    // the next event-loop passes (the wait cursor showing), then reports a failure or opens it.
    void bReportClick();
    // The online report: written to `path` without a question over the next event-loop passes;
    // `done` then hears whether it was written, else why not. Nothing is told when the frame
    // goes first (nothing is written then).
    void CreatePdf(const std::filesystem::path& path,
                   std::function<void(bool written, const std::string& error)> done);

    // How long the rows of a hidden grid may wait for it.
    static constexpr int HiddenCatchUpMs = 250;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void GridReset() override;
    void RowFilled(size_t row, bool added) override;
    bool ScrolledToEnd() const override;
    void SelectLastRow() override;
    void FiltersChanged() override;
    void Bind(TEventListLogic& log);
    void ItemChanged(QTreeWidgetItem* item, int column);
    // The grid takes the rows filled since the last pass; the last row is selected and shown
    // when the log asked for it and the frame is on screen.
    void CatchUp();
    void ScheduleCatchUp();
    void FitColumns();

    TEventListLogic* fLog = nullptr;
    TEventLogTableModel* fModel = nullptr;
    QTimer fCatchUp;
    int fChangedFrom = std::numeric_limits<int>::max();
    int fChangedTo = -1;
    bool fSelectLast = false;
    // The log's text count when the columns were last fitted to its texts.
    size_t fFittedTexts = 0;
    std::function<TWorkbookCurves()> fCurves;
    std::function<std::string()> fWorkbookName;
    std::function<std::string()> fCsvName;
    TExportPrompts fPrompts = DefaultExportPrompts();
    IExportWorker* fWorker = nullptr;
    std::function<std::optional<TReportJob>()> fReport;
    std::function<std::string()> fReportName;

    QTableView* sgTablesLogData = nullptr;
    QTreeWidget* slvCheckB = nullptr;
    QLabel* sLabel2 = nullptr;
    QPushButton* bShowAll = nullptr;
    QPushButton* bHideAll = nullptr;
    QPushButton* bExportToExcel = nullptr;
    QPushButton* bReport = nullptr;
    QCheckBox* cbTemp = nullptr;
    QCheckBox* cbStatus = nullptr;
    QCheckBox* cbData = nullptr;
    QCheckBox* cbConnect = nullptr;
};

} // namespace kyt
