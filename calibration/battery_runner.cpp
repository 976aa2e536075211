#include "calibration/battery_runner.h"

#include "calibration/fitting_battery.h"

namespace kyt {

TBatteryRunner::TBatteryRunner(IPoster& poster, Battery battery)
    : poster_(poster), battery_(battery ? std::move(battery) : Battery(RunCalibrationBattery)) {}

TBatteryRunner::~TBatteryRunner() {
    std::vector<Worker> workers;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        workers.swap(workers_);
    }
    for (Worker& worker : workers)
        worker.thread.join();
}

void TBatteryRunner::ReapFinished() {
    std::erase_if(workers_, [](Worker& worker) {
        if (!*worker.finished)
            return false;
        worker.thread.join();
        return true;
    });
}

std::uint64_t TBatteryRunner::Start(const std::string& unit, std::vector<double> x,
                                    std::vector<double> y, Done done) {
    std::lock_guard lock(mutex_);
    std::shared_ptr<Unit>& slot = units_[unit];
    if (!slot)
        slot = std::make_shared<Unit>();
    const std::uint64_t request = ++lastRequest_;
    const std::uint64_t ticket = slot->nextTicket++;
    ++pending_;
    ReapFinished();
    auto finished = std::make_shared<bool>(false);
    // A worker per request keeps the code simple; a unit's tickets order its batteries, and
    // requests of one unit come from an operator's clicks, so they stay few.
    std::thread thread([this, finished, turn = slot, ticket, request, x = std::move(x),
                        y = std::move(y), done = std::move(done)]() mutable {
        {
            std::unique_lock wait(turn->mutex);
            turn->turnChanged.wait(wait, [&] { return turn->serving == ticket; });
        }
        // The next battery of the unit goes once this one has posted its result, or has ended
        // without one.
        struct PassTurn {
            Unit& unit;
            ~PassTurn() {
                {
                    std::lock_guard lock(unit.mutex);
                    ++unit.serving;
                }
                unit.turnChanged.notify_all();
            }
        } passTurn{*turn};
        {
            std::lock_guard lock(mutex_);
            if (stopping_) {
                --pending_;
                *finished = true;
                return;
            }
        }
        std::vector<TFormulaClass> fits = battery_(x, y);
        std::lock_guard lock(mutex_);
        --pending_;
        *finished = true;
        if (!stopping_)
            poster_.post([done = std::move(done), request, fits = std::move(fits)]() mutable {
                done(request, std::move(fits));
            });
    });
    workers_.push_back({std::move(thread), std::move(finished)});
    return request;
}

bool TBatteryRunner::Busy() const {
    std::lock_guard lock(mutex_);
    return pending_ > 0;
}

} // namespace kyt
