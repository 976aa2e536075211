#include "experiment/main_baseline.h"

#include "experiment/main_logic.h"

namespace kyt {

TMainBaseline::TMainBaseline(TMainLogic& main, IScheduler& scheduler, IBaselineView& view)
    : fMain(main), fView3d(main.Context()),
      fLogic(
          main.Context().PortList, scheduler, view,
          [this, &main](const TDLQPort& port) {
              // The rows are written once every unit is applied; a table that cannot be
              // opened fails here, at the first unit.
              TDataTable& table = main.Context().dm.DevData();
              if (!table.Active())
                  if (TStoreResult opened = table.Open(); !opened)
                      return opened;
              fRewrites.emplace_back(port.IDDevice(), port.Baseline());
              return TStoreResult::Success();
          },
          [this, &main](std::function<void()> shown) {
              const std::vector<std::pair<std::string, float>> rewrites = std::move(fRewrites);
              fRewrites.clear();
              main.Context().Store.AppendDBEBaselines(rewrites);
              fReload.Start(std::move(shown));
          }),
      fReload(main) {
    fLogic.SetView3d(&fView3d);
    fLogic.SetExperiment(&main.ExperimentUnits());
    fMain.SetBaselineMeasurement(&fLogic);
}

TMainBaseline::~TMainBaseline() {
    fMain.SetBaselineMeasurement(nullptr);
}

} // namespace kyt
