#pragma once

#include "link/scheduler.h"

#include <QObject>

#include <map>

class QTimer;

namespace kyt {

// The scheduler of the running program: each timer a single-shot QTimer on the GUI thread.
// Timers still pending when it is destroyed never fire.
class QtScheduler final : public QObject, public IScheduler {
public:
    explicit QtScheduler(QObject* parent = nullptr) : QObject(parent) {}
    ~QtScheduler() override;

    TimerId after(std::int64_t ms, std::function<void()> work) override;
    void cancel(TimerId id) override;

private:
    TimerId lastId_ = 0;
    std::map<TimerId, QTimer*> timers_;
};

} // namespace kyt
