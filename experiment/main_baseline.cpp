#include "experiment/main_baseline.h"

#include "experiment/main_logic.h"

#include <algorithm>

namespace kyt {

TMainBaseline::TMainBaseline(TMainLogic& main, IScheduler& scheduler, IBaselineView& view,
                             size_t sliceRows)
    : fMain(main), fScheduler(scheduler), fSliceRows(std::max<size_t>(sliceRows, 1)),
      fView3d(main.Context()),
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
          [this](std::function<void()> shown) {
              fWriting.insert(fWriting.end(), fRewrites.begin(), fRewrites.end());
              fRewrites.clear();
              fShown = std::move(shown);
              fNextKey = 0;
              if (!fRewriting) {
                  fRewriting = true;
                  Rewrite();
              }
          }) {
    fLogic.SetView3d(&fView3d);
    fLogic.SetExperiment(&main.ExperimentUnits());
    fMain.SetBaselineMeasurement(&fLogic);
}

TMainBaseline::~TMainBaseline() {
    *fAlive = false;
    fMain.SetBaselineMeasurement(nullptr);
}

void TMainBaseline::Rewrite() {
    TDataTable& table = fMain.Context().dm.DevData();
    // Keys name rows while indexes shift: a row deleted meanwhile moves no row past the walk.
    const std::vector<uint64_t>& keys = table.Keys();
    const size_t from = size_t(std::lower_bound(keys.begin(), keys.end(), fNextKey) - keys.begin());
    const size_t to = std::min(table.RecordCount(), from + fSliceRows);
    fMain.Context().Store.AppendDBEBaselines(fWriting, nullptr, from, to);
    if (to < table.RecordCount()) {
        fNextKey = table.Key(to);
        std::weak_ptr<bool> alive = fAlive;
        fScheduler.after(0, [this, alive] {
            if (alive.lock())
                Rewrite();
        });
        return;
    }
    fWriting.clear();
    fRewriting = false;
    fReloading = true;
    std::weak_ptr<bool> alive = fAlive;
    // A later press's reload started before this one is shown drops this one's message.
    fMain.LiveReload().Start([this, alive, reload = ++fReloads, shown = std::move(fShown)] {
        if (!alive.lock() || reload != fReloads)
            return;
        fReloading = false;
        if (shown)
            shown();
    });
}

} // namespace kyt
