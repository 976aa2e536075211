#pragma once

#include "link/scheduler.h"
#include "platform/clock.h"

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>

namespace kyt {

class IProfilingRandom;
class ISound;
class TDLQPort;
class TPacedSender;
class TProfilingLogic;

// What a running program shows, beside the grid and the lock of its editor.
class IProfilingRunView {
public:
    virtual ~IProfilingRunView() = default;
    // The row being executed is the grid's current row.
    virtual void SelectRow(int row) = 0;
    // The unit's ID and name (lblID, lblName).
    virtual void ShowUnit(const std::string& ID, const std::string& name) = 0;
    // The hold's time left, "h:mm:ss" (lbltime).
    virtual void ShowTimeLeft(const std::string& text) = 0;
    // The drawn random temperature, or "OFF" (lblTemperatureRandom).
    virtual void ShowRandomTemperature(const std::string& text) = 0;
    // The unit's setup frame shows or hides its "program runs" picture (imgProfilingWorking).
    virtual void ShowWorking(const std::string& ID, bool working) = 0;
    // The unit's setup frame animates its alarm picture (AnimateAlarm).
    virtual void AnimateAlarm(const std::string& ID) = 0;
    // A cell of the program could not be read as the number its command needs.
    virtual void ShowCellError(const std::string& message) = 0;
};

// What the interpreter works with; every party must outlive it.
struct TProfilingParties {
    IScheduler& scheduler;
    const IClock& clock;
    // Commands leave through the sender, one gap apart per unit.
    TPacedSender& sender;
    // The unit's port by device ID (PortList.FindID), looked up at each step; null when gone.
    std::function<TDLQPort*(const std::string& ID)> findPort;
    IProfilingRandom& random;
    ISound& sound;
};

// Runs a unit's profiling program step by step. A step runs when the unit reports a new state
// (OnGetNewData, after the unit's packets are merged) and when a hold ends; nothing waits on the
// GUI thread: holds, the countdown and the alarm repetition are scheduler timers and the frames
// go out through the paced sender.
//
// The rows are those of the editor's program (TProfilingLogic): Command, Value, Unit, Go to step
// G, Repeat N, True T and Else E. Rows that take G and N advance: N empty: to G when given, else
// the next row; N >= 2: the Repeat cell becomes N - 1 and on to G (or the next row); N = 1: the
// Repeat cell gets back its text at Start and on to the next row; N = 0: the row again. Branches
// ("If OD", "If Growth rate", "Random <=X, Goto") go to T (or the next row) when the condition
// holds, else to E (or stay).
class TProfilingInterpreter {
public:
    // The OD or growth rate of a state that brought none.
    static constexpr long double Sentinel = -9999999;
    static constexpr int64_t CountdownMs = 1000;
    static constexpr int64_t AlarmIntervalMs = 15000;
    // The alarm repetition doubles up to what a timer of the shell takes.
    static constexpr int64_t LongestAlarmIntervalMs = 2147483647;
    static constexpr const char* AlarmSound = "doorbell-1.WAV";

    // logic and view must outlive the interpreter.
    TProfilingInterpreter(TProfilingLogic& logic, IProfilingRunView& view,
                          const TProfilingParties& parties);
    ~TProfilingInterpreter();
    TProfilingInterpreter(const TProfilingInterpreter&) = delete;
    TProfilingInterpreter& operator=(const TProfilingInterpreter&) = delete;

    // Start: empty rows go (the jumps follow their rows), the Repeat texts are kept, the lock
    // is pressed and the program runs from its current step with the next state. Nothing
    // changes when it runs already.
    void Start();
    // Stop: holds end, the countdown shows "0:00:00", an outstanding measurement and a drawn
    // temperature are forgotten, the lock is released and the random decisions are offered for
    // saving. The current step, the Repeat cells and a sounding alarm stay.
    void Stop();
    // The unit's new state: newOD tells whether an OD was registered for the unit since the
    // previous hand-over (then the port's Value is that OD).
    void OnGetNewData(const TDLQPort& port, bool newOD);
    // Executes row `step` (0 is row 1).
    void NextStep(int step);
    // The operator clicked the alarm picture of the unit's setup frame.
    void StopSound();

    bool Running() const { return allowToCheck; }
    bool Holding() const { return timeBlock; }
    bool AlarmSounding() const { return fSoundTimer != 0; }
    int64_t AlarmIntervalMsNow() const { return fSoundInterval; }

    long double ODGlobal = Sentinel;
    long double TemperatureGlobal = 0;
    long double GRGlobal = Sentinel;
    std::string IDGlobal;
    bool allowToCheck = false;
    bool timeBlock = false;
    bool firstTimeMeasure = true;
    // The random temperature drawn and not yet reached; "OFF" when none.
    std::string RandomTemperature = "OFF";
    // Row -> Repeat text at Start.
    std::map<int, std::string> RepeatList;

private:
    struct Row;
    // One more hold of ms milliseconds; the next row runs when it ends.
    void Hold(int64_t ms);
    void HoldEnd();
    void Countdown();
    void EndHold();
    void SoundAlarm();
    void SoundTimer();
    int Advance(int step, const Row& row);
    int Branch(int step, const Row& row, bool condition);
    void ShowRandomTemperature(std::string text);
    int64_t NowMs() const;

    TProfilingLogic& fLogic;
    IProfilingRunView& fView;
    TProfilingParties fParties;
    IScheduler::TimerId fHoldTimer = 0;
    IScheduler::TimerId fCountdownTimer = 0;
    IScheduler::TimerId fSoundTimer = 0;
    int64_t fSoundInterval = AlarmIntervalMs;
    int64_t fHoldDeadline = 0; // ms on the clock
    // Rows whose unreadable cell was reported in this run.
    std::set<int> fReported;
};

// "h:mm:ss" of a number of seconds, as the countdown shows it.
std::string CountdownText(int64_t seconds);

} // namespace kyt
