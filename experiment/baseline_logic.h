#pragma once

#include "calibration/experiment_units.h"
#include "experiment/setup_frame_parties.h"
#include "experiment/store_result.h"
#include "link/dlq_port.h"
#include "link/paced_sender.h"
#include "link/parser_hooks.h"
#include "link/scheduler.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kyt {

class IView3dCalls;

// The last action on a row, which the Select cell's colour shows.
enum class TBaselineMark { None, Set, Reset, Failed };

struct TBaselineRow {
    std::string ID;
    std::string Name;
    std::string Baseline = "0.00"; // the cell's text, two decimals
    bool Selected = false;
    TBaselineMark Mark = TBaselineMark::None;
};

class IBaselineView {
public:
    virtual ~IBaselineView() = default;
    virtual void RowsChanged() = 0;
    virtual void ShowMessage(const std::string& text, bool error) = 0;
    // A Yes/No question.
    virtual bool Confirm(const std::string& question) = 0;
    // Set Baseline and Reset: `position` of `maximum` units' rows rewritten.
    virtual void ShowProgress(size_t position, size_t maximum) = 0;
};

// The baseline window without its widgets: the listed units, the pending baseline points and the
// buttons. A measurement spins each chosen unit for 10 s, then asks for one OD; the unit's next
// OD fills its Baseline cell instead of becoming an experiment point. The pauses between repeated
// frames are scheduler steps, never a sleep. GUI thread only.
class TBaselineLogic final : public IBaselineUnits, public IBaselineMeasurement {
public:
    static constexpr int64_t SpinMs = 10000;
    // How long the unit is waited for after its reading was asked for; then the request fails.
    static constexpr int64_t AnswerTimeoutMs = 60000;

    // `rewrite` gives the unit's rows of the live table the port's baseline (a failure stops at
    // that unit and is shown); `applied` runs once after the rows of every unit are rewritten
    // (the log reload and the curve rebuild) and calls its argument once the views show them
    // (at once or later).
    using TRewrite = std::function<TStoreResult(const TDLQPort&)>;
    using TApplied = std::function<void(std::function<void()> shown)>;
    TBaselineLogic(const TDLQPort& ports, IScheduler& scheduler, IBaselineView& view,
                   TRewrite rewrite, TApplied applied);
    ~TBaselineLogic() override;

    void SetView3d(IView3dCalls* view3d) { fView3d = view3d; }

    // IBaselineUnits
    void Add(TDLQPort& port) override;
    // IBaselineMeasurement
    bool CheckForBaselineMeasuring(const std::string& ID) override;
    bool CheckForMeasure(const std::string& ID, long double od) override;

    // The running experiment whose units Measure asks about; nothing: none.
    void SetExperiment(IExperimentUnits* experiment) { fExperiment = experiment; }

    void btnMeasureClick();
    void btnStopClick();
    void btnSetBaselineClick();
    void btnResetClick();
    void btnSelectAllClick() { SelectAll(true); }
    void btnDeselectAllClick() { SelectAll(false); }

    std::vector<TBaselineRow>& Rows() { return fRows; }
    const std::vector<TBaselineRow>& Rows() const { return fRows; }
    bool Pending(const std::string& ID) const { return fPending.count(ID) != 0; }

private:
    struct TPending {
        IScheduler::TimerId timer = 0;
    };
    TDLQPort* Connected(const std::string& ID) const;
    TBaselineRow* RowOf(const std::string& ID);
    void Spin(const std::string& ID);
    void StopTwice(const std::string& ID);
    void IDTimerTimer(const std::string& ID);
    void Timeout(const std::string& ID);
    void Forget(const std::string& ID);
    void SelectAll(bool selected);
    size_t ConnectedRows() const;
    // Runs `change` on every row of a connected unit, then rewrites that unit's rows and marks
    // the row; stops at the first failure (the change's text or the rewrite's, whose row is
    // marked failed), which is shown. Then the rebuild, once, when a unit changed, and once the
    // views show it the 3D view's points and `success` (when given and nothing failed).
    void Apply(TBaselineMark mark,
               const std::function<std::optional<std::string>(TBaselineRow&, TDLQPort&)>& change,
               std::string success);

    const TDLQPort& fPorts;
    IScheduler& fScheduler;
    IBaselineView& fView;
    TRewrite fRewrite;
    TApplied fApplied;
    TPacedSender fSender;
    IView3dCalls* fView3d = nullptr;
    IExperimentUnits* fExperiment = nullptr;
    std::vector<TBaselineRow> fRows;
    std::map<std::string, TPending> fPending; // IDList
};

// Two decimals, '.' as separator.
std::string BaselineText(double value);

} // namespace kyt
