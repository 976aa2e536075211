/*
 * Queues fitting batteries per unit and runs them on worker threads. Start adds a job to the
 * unit's queue and, if no worker serves that unit, starts one. That worker drains the queue and
 * posts each result. The queues, the worker list, the counters and stopping_ are all shared under
 * mutex_. The destructor sets stopping_ and joins every worker.
 */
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
        // Workers are taken out under the lock but joined outside it, since each worker must lock
        // mutex_ to see stopping_ and end.
        workers.swap(workers_);
    }
    for (Worker& worker : workers)
        worker.thread.join();
}

void TBatteryRunner::ReapFinished() {
    std::erase_if(workers_, [](Worker& worker) {
        // Only workers that have set finished are joined. They set it just before returning, so
        // the join waits only briefly.
        if (!*worker.finished)
            return false;
        worker.thread.join();
        return true;
    });
}

std::uint64_t TBatteryRunner::Start(const std::string& unit, std::vector<double> x,
                                    std::vector<double> y, Done done) {
    std::lock_guard lock(mutex_);
    // The slot is created on first use. std::map keeps element addresses stable, so the worker's
    // captured &slot stays valid.
    Unit& slot = units_[unit];
    const std::uint64_t request = ++lastRequest_;
    ++pending_;
    slot.queue.push_back({request, std::move(x), std::move(y), std::move(done)});
    // The unit's worker is already running and will take this job in order.
    if (slot.running)
        return request;
    slot.running = true;
    // Joins ended workers before adding one, so workers_ does not keep growing with dead threads.
    ReapFinished();
    auto finished = std::make_shared<bool>(false);
    // One worker per unit with work: it takes the unit's batteries in request order and ends
    // when the queue is empty; different units run at once.
    std::thread thread([this, finished, &slot] {
        for (;;) {
            Job job;
            {
                std::lock_guard lock(mutex_);
                if (stopping_ || slot.queue.empty()) {
                    slot.running = false;
                    *finished = true;
                    return;
                }
                job = std::move(slot.queue.front());
                slot.queue.pop_front();
            }
            // Runs outside the lock, so other units and Start are not blocked during a fit.
            std::vector<TFormulaClass> fits = battery_(job.x, job.y);
            std::lock_guard lock(mutex_);
            --pending_;
            // After destruction has begun, the result is dropped but pending_ is still counted
            // down.
            if (!stopping_)
                poster_.post(
                    [done = std::move(job.done), request = job.request,
                     fits = std::move(fits)]() mutable { done(request, std::move(fits)); });
        }
    });
    workers_.push_back({std::move(thread), std::move(finished)});
    return request;
}

bool TBatteryRunner::Busy() const {
    std::lock_guard lock(mutex_);
    return pending_ > 0;
}

} // namespace kyt
