#pragma once

#include "calibration/battery_runner.h"
#include "calibration/experiment_units.h"
#include "calibration/formula_class.h"
#include "calibration/stored_fit.h"
#include "link/paced_sender.h"
#include "link/parser_hooks.h"
#include "platform/poster.h"

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kyt {

class TDLQPort;

// One row of the editor's standards grid; row 0 holds the headers.
struct TStdRow {
    std::string Num, OD, UnitOD;
    bool Used = true;
    friend bool operator==(const TStdRow&, const TStdRow&) = default;
};

// A number the grid itself writes into a cell: "%.0f" in the number column (0), "%.2f" in the
// standard OD column (1), "%.15f" elsewhere.
std::string GridCellText(int column, long double value);

// What the editor's chart shows.
struct TEditorChart {
    std::string PointTitle, LineTitle; // "10ml", "Fit 10ml"
    TCurvePoints Points, Curve;
    double Xmin = 0, Xmax = 3, Ymin = 0, Ymax = 10; // the axes
};

// The unit the editor measures with.
class IEditorUnit {
public:
    virtual ~IEditorUnit() = default;
    virtual bool Connected(const std::string& id) = 0;
    virtual void Measure(const std::string& id) = 0;
    virtual void StopDevice(const std::string& id) = 0;
};

// The connected ports of PortList. A reading's two frames leave one gap apart on `scheduler`,
// never by holding up the calling (GUI) thread.
class TPortListUnit final : public IEditorUnit {
public:
    TPortListUnit(TDLQPort& portList, IScheduler& scheduler);
    bool Connected(const std::string& id) override;
    void Measure(const std::string& id) override;
    void StopDevice(const std::string& id) override;

private:
    TDLQPort& fPorts;
    TPacedSender fSender;
};

class IEditorView {
public:
    virtual ~IEditorView() = default;
    virtual void ShowVolumes(const std::vector<std::string>& items, std::size_t current) = 0;
    virtual void ShowGrid(const std::vector<TStdRow>& rows) = 0;
    virtual void ShowCurves(const std::vector<std::string>& names, std::size_t current) = 0;
    // The chosen fit's parameter lines, then its formula and name; its quality lines.
    virtual void ShowFit(const std::vector<std::string>& parameters,
                         const std::vector<std::string>& correlations) = 0;
    virtual void ShowChart(const TEditorChart& chart) = 0;
    virtual void AddReading(const std::string& hz, const std::string& unitOD,
                            const std::string& od) = 0;
    virtual void SetBusy(bool busy) = 0;
    virtual void ShowMessage(const std::string& text) = 0;
    // A Yes/No question.
    virtual bool Confirm(const std::string& question) = 0;
    // The save dialog in `folder` offering `name`; nothing when cancelled.
    virtual std::optional<std::filesystem::path> AskSaveFile(const std::filesystem::path& folder,
                                                             const std::string& name) = 0;
};

inline constexpr const char* SelectThreeStandardsText = "Please select at least 3 standards.";
inline constexpr const char* SelectCurveModelText = "Please select a curve model.";
inline constexpr const char* NoFiniteParametersText = "The selected fit has no finite parameters.";

// The "Editor" window's behaviour for one saved calibration file: the standards of one volume,
// their re-fit on a worker, the chosen fit, Save of the volume's block and a live reading on the
// unit. The fits it lists are its own copies: no other battery changes them.
class TFormEditorLogic final : public ICalibrationEditor {
public:
    TFormEditorLogic(IEditorView& view, IPoster& poster, IEditorUnit& unit,
                     TBatteryRunner::Battery battery = {});

    // The running experiment the live reading keeps out of; nothing: none.
    void SetExperiment(IExperimentUnits* experiment) { fExperiment = experiment; }

    // Reads the file and selects its first volume; a file that cannot be read is shown and the
    // editor stays as it was.
    void LoadCalibrationFile(const std::filesystem::path& name);

    void cbMLSelect(std::size_t index);
    void btnCalculateClick();
    void cbCurvesSelect(std::size_t index);
    void btnSaveClick();
    void btnMeasureClick();
    void btnStopClick();
    void btnScaleClick(double xmin, double xmax, double ymin, double ymax);
    void btnAutoScaleClick();

    // The grid: a cell's text, a check box, and the menu's row operations on grid row r.
    void SetCell(std::size_t row, int column, const std::string& text);
    void SetUsed(std::size_t row, bool used);
    void InsertRowBefore(std::size_t r);
    void InsertRowAfter(std::size_t r);
    void ClearRow(std::size_t r);
    void DeleteRow(std::size_t r);

    // ICalibrationEditor: the parser's hook. Never throws: a reading that cannot be used clears
    // the request, adds no row and says why once the packet is handled.
    bool MeasureOD() const override { return fMeasureOD; }
    void MeasuredOD(const std::string& id, int32_t hz) override;

    const std::string& id() const { return fId; }
    const std::vector<std::string>& CalibrationList() const { return fLines; }
    const std::vector<TStdRow>& Rows() const { return fRows; }
    const std::vector<TFormulaClass>& Fits() const { return fFits; }
    std::optional<std::size_t> Chosen() const { return fChosen; }
    bool Busy() const { return fWaitingFor != 0; }

private:
    std::optional<std::size_t> VolumeLine() const;
    void Show();
    void BatteryDone(std::uint64_t request, std::vector<TFormulaClass> fits);
    void AutoScaleChart();
    void PlotFittedCurve();
    void NewRow(std::size_t r);
    // The live reading is no longer pending; the experiment hears of it at once or, when the
    // reading's own packet is still being handled, after it.
    void EndMeasuring(bool afterThisPacket);

    IEditorView& fView;
    IPoster& fPoster;
    IEditorUnit& fUnit;
    TBatteryRunner fRunner;
    std::filesystem::path fFolder;
    std::string fId;
    std::vector<std::string> fLines; // CalibrationList
    std::vector<std::string> fVolumes;
    std::size_t fVolume = 0;
    std::vector<TStdRow> fRows;
    std::vector<TFormulaClass> fFits;
    std::optional<std::size_t> fChosen;
    TEditorChart fChart;
    bool fMeasureOD = false;
    IExperimentUnits* fMeasuredFor = nullptr; // told of the pending reading
    IExperimentUnits* fExperiment = nullptr;
    std::uint64_t fWaitingFor = 0;
    std::shared_ptr<TFormEditorLogic*> fSelf = std::make_shared<TFormEditorLogic*>(this);
};

} // namespace kyt
