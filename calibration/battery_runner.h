#pragma once

#include "calibration/formula_class.h"
#include "platform/poster.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kyt {

// Runs fitting batteries off the GUI thread. The numerical library's settings and error code are
// per thread, so each battery runs on a worker of its own and the GUI thread's settings stay as
// they are. Batteries of one unit run one at a time, in request order; different units run at
// once. Each result is posted to the GUI thread with its request number, so the receiver can drop
// a result that a later request has made stale. Destruction waits for the running batteries
// (their results are no longer posted) and skips those not yet started.
class TBatteryRunner {
public:
    using Battery = std::function<std::vector<TFormulaClass>(const std::vector<double>& x,
                                                             const std::vector<double>& y)>;
    using Done = std::function<void(std::uint64_t request, std::vector<TFormulaClass> fits)>;

    // `battery` defaults to RunCalibrationBattery.
    explicit TBatteryRunner(IPoster& poster, Battery battery = {});
    ~TBatteryRunner();
    TBatteryRunner(const TBatteryRunner&) = delete;
    TBatteryRunner& operator=(const TBatteryRunner&) = delete;

    // Queues a battery for `unit` and returns its request number (increasing from 1). `done`
    // runs on the GUI thread, through the poster.
    std::uint64_t Start(const std::string& unit, std::vector<double> x, std::vector<double> y,
                        Done done);

    // Whether a battery is queued or running.
    bool Busy() const;

private:
    struct Job {
        std::uint64_t request;
        std::vector<double> x, y;
        Done done;
    };
    // A unit's batteries wait in its queue; one worker at a time takes them in order.
    struct Unit {
        std::deque<Job> queue;
        bool running = false;
    };
    struct Worker {
        std::thread thread;
        std::shared_ptr<bool> finished; // under mutex_
    };

    // Joins the workers that have ended; called under mutex_.
    void ReapFinished();

    IPoster& poster_;
    Battery battery_;
    mutable std::mutex mutex_;
    std::map<std::string, Unit> units_;
    std::vector<Worker> workers_;
    std::uint64_t lastRequest_ = 0;
    int pending_ = 0;
    bool stopping_ = false;
};

} // namespace kyt
