#include "experiment/main_baseline.h"

#include "experiment/main_logic.h"

namespace kyt {

TMainBaseline::TMainBaseline(TMainLogic& main, IScheduler& scheduler, IBaselineView& view)
    : fMain(main), fView3d(main.Context()),
      fLogic(
          main.Context().PortList, scheduler, view,
          [&main](const TDLQPort& port) {
              return main.Context().Store.AppendDBEBaseline(port.IDDevice(), port.Baseline());
          },
          [&main] { main.ReloadLiveAfterRewrite(); }) {
    fLogic.SetView3d(&fView3d);
    fLogic.SetExperiment(&main.ExperimentUnits());
    fMain.SetBaselineMeasurement(&fLogic);
}

TMainBaseline::~TMainBaseline() {
    fMain.SetBaselineMeasurement(nullptr);
}

} // namespace kyt
