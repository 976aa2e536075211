#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace kyt::test {

// Records how long the GUI thread was held: a precise timer ticks every `periodMs` on the
// thread's event loop, and each tick that comes later than its period plus `thresholdMs` is a
// hold, recorded with the time it ended (ms since Start) and how long the loop did not answer.
class GuiHoldRecorder final : public QObject {
public:
    struct Hold {
        double atMs;  // when the loop answered again, since Start
        double gapMs; // time between the two ticks around the hold
    };

    explicit GuiHoldRecorder(double thresholdMs = 30, int periodMs = 5, QObject* parent = nullptr)
        : QObject(parent), fThresholdMs(thresholdMs) {
        fTimer.setTimerType(Qt::PreciseTimer);
        fTimer.setInterval(periodMs);
        QObject::connect(&fTimer, &QTimer::timeout, this, [this] { Tick(); });
    }

    void Start() {
        fHolds.clear();
        fTicks = 0;
        fClock.start();
        fLast = 0;
        fTimer.start();
    }
    void Stop() {
        Tick();
        fTimer.stop();
    }

    const std::vector<Hold>& Holds() const { return fHolds; }
    double LongestMs() const {
        double longest = 0;
        for (const Hold& hold : fHolds)
            longest = std::max(longest, hold.gapMs);
        return longest;
    }
    // Holds longer than `ms`.
    int CountOver(double ms) const {
        return int(std::count_if(fHolds.begin(), fHolds.end(),
                                 [ms](const Hold& hold) { return hold.gapMs > ms; }));
    }
    double ElapsedMs() const { return double(fClock.nsecsElapsed()) * 1e-6; }
    long Ticks() const { return fTicks; }

private:
    void Tick() {
        const double now = ElapsedMs();
        const double gap = now - fLast;
        if (gap > fTimer.interval() + fThresholdMs)
            fHolds.push_back({now, gap});
        fLast = now;
        ++fTicks;
    }

    QTimer fTimer;
    QElapsedTimer fClock;
    double fThresholdMs;
    double fLast = 0;
    long fTicks = 0;
    std::vector<Hold> fHolds;
};

} // namespace kyt::test
