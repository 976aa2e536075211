/*
 * Runs a profiling program for one unit. Each reading passed to OnGetNewData, and the end of each
 * hold, calls NextStep on fLogic.currentStep. NextStep reads that row's cells, queues commands to
 * the port through the paced sender and stores the step to run next. Fields shared across calls
 * hold the latest OD, growth rate, temperature and device ID, plus the timers, the pending random
 * temperature and the saved Repeat texts. Until Start sets allowToCheck, readings only update the
 * unit's display; Stop ends any hold and hands back to the logic.
 */
#include "experiment/profiling_interpreter.h"

#include "experiment/profiling_logic.h"
#include "experiment/profiling_random.h"
#include "link/dlq_port.h"
#include "link/od_display_code.h"
#include "link/paced_sender.h"
#include "platform/sound.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <limits>
#include <optional>
#include <utility>

namespace kyt {

namespace {

using Col = TProfilingProgram::Column;

constexpr const char* ColumnNames[TProfilingProgram::ColCount] = {
    "Step", "Command", "Value", "Unit", "Go to step", "Repeat", "True", "Else"};

// Only spaces and tabs are trimmed.
std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

template <typename T>
std::optional<T> Number(std::string_view text) {
    text = Trimmed(text);
    // from_chars takes no '+', so one is skipped here: " +12 " reads as 12.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    T value{};
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

// n units of `unitMs` milliseconds, saturating far beyond any hold.
int64_t Milliseconds(int64_t n, int64_t unitMs) {
    // The cap leaves headroom so that NowMs() + ms in Hold cannot overflow. A negative n passes
    // through unchanged, and Hold turns it into 1 ms.
    constexpr int64_t Longest = std::numeric_limits<int64_t>::max() / 4;
    if (n > Longest / unitMs)
        return Longest;
    return n * unitMs;
}

// A cell that cannot be read as the number its command needs.
struct TCellError {
    // The column of the cell that failed, used in the message.
    int col;
};

} // namespace

// The cells of one row as NextStep reads them: jumps and Repeat as whole numbers, -1 when empty.
struct TProfilingInterpreter::Row {
    const TProfilingProgram& program;
    int row;
    // G, N, T and E hold the Go to step, Repeat, True and Else cells; -1 means empty.
    int G = -1, N = -1, T = -1, E = -1;

    const std::string& Cell(int col) const { return program.Cell(col, row); }
    int Jump(int col) const {
        // A blank cell is not an error, but any other text must be an integer or a TCellError is
        // thrown.
        if (Trimmed(Cell(col)).empty())
            return -1;
        if (const auto value = Number<int>(Cell(col)))
            return *value;
        throw TCellError{col};
    }
    long double Real(int col) const {
        if (const auto value = Number<long double>(Cell(col)))
            return *value;
        throw TCellError{col};
    }
    int64_t Whole(int col) const {
        if (const auto value = Number<int64_t>(Cell(col)))
            return *value;
        throw TCellError{col};
    }
};

std::string CountdownText(int64_t seconds) {
    char text[48];
    // Hours are unbounded; minutes and seconds take two digits, so 3725 s shows "1:02:05".
    std::snprintf(text, sizeof text, "%lld:%2.2lld:%2.2lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds % 3600 / 60),
                  static_cast<long long>(seconds % 60));
    return text;
}

TProfilingInterpreter::TProfilingInterpreter(TProfilingLogic& logic, IProfilingRunView& view,
                                             const TProfilingParties& parties)
    : IDGlobal(logic.DeviceID()), fLogic(logic), fView(view), fParties(parties) {}

TProfilingInterpreter::~TProfilingInterpreter() {
    // Pending timers are cancelled so that no callback runs on a destroyed interpreter.
    for (IScheduler::TimerId timer : {fHoldTimer, fCountdownTimer, fSoundTimer})
        if (timer)
            fParties.scheduler.cancel(timer);
}

int64_t TProfilingInterpreter::NowMs() const {
    const TTimeStamp now = fParties.clock.now();
    // Date and Time are folded into one millisecond count, so deadlines can be subtracted across
    // midnight.
    return int64_t(now.Date) * 86400000 + now.Time;
}

void TProfilingInterpreter::Start() {
    // A second Start would rebuild the Repeat texts from cells the run has counted down.
    if (allowToCheck)
        return;
    // No growth rate counts until new data arrives in this run.
    GRGlobal = Sentinel;
    // Empty rows go before the Repeat texts are saved, so the saved row numbers match the rows
    // that run.
    fLogic.RemoveEmptyRows();
    RepeatList.clear();
    const TProfilingProgram& program = fLogic.Program();
    // The Repeat texts are saved per row; Advance puts each one back when its loop ends, so the
    // loop can run again.
    for (int row = 1; row < program.RowCount(); ++row)
        if (!program.Cell(Col::Repeat, row).empty())
            RepeatList[row] = program.Cell(Col::Repeat, row);
    fReported.clear();
    allowToCheck = true;
    fLogic.btnStartClick();
    fView.ShowWorking(fLogic.DeviceID(), true);
}

void TProfilingInterpreter::Stop() {
    allowToCheck = false;
    EndHold();
    // The next MeasureOD will send its Run again.
    firstTimeMeasure = true;
    // "OFF" makes the next RandomTemperature draw a fresh value.
    ShowRandomTemperature("OFF");
    fView.ShowWorking(fLogic.DeviceID(), false);
    fLogic.btnStopClick();
}

void TProfilingInterpreter::OnGetNewData(const TDLQPort& port, bool newOD) {
    // The unit's display is updated even while stopped.
    fView.ShowUnit(port.IDDevice(), port.NickName());
    if (!allowToCheck)
        return;
    if (newOD) {
        ODGlobal = port.Value();
        const TRawData* raw = port.RawData();
        // A rate exists from the second update on, as the plots have it.
        GRGlobal = raw && raw->GetGrowthRateLength() > 1 ? raw->GetGrowthRate() : Sentinel;
    } else {
        // Without a new OD, MeasureOD and IfOD keep waiting.
        ODGlobal = Sentinel;
    }
    IDGlobal = port.IDDevice();
    TemperatureGlobal = port.Temperature();
    // During a hold, readings update the values but do not advance; HoldEnd resumes the run.
    if (!timeBlock)
        NextStep(fLogic.currentStep);
}

void TProfilingInterpreter::EndHold() {
    for (IScheduler::TimerId* timer : {&fHoldTimer, &fCountdownTimer})
        if (*timer) {
            fParties.scheduler.cancel(*timer);
            *timer = 0;
        }
    fView.ShowTimeLeft("0:00:00");
    timeBlock = false;
}

void TProfilingInterpreter::Hold(int64_t ms) {
    // A hold of zero or less becomes 1 ms, so a timer still fires and HoldEnd advances.
    if (ms <= 0)
        ms = 1;
    // Any earlier hold and its countdown are cancelled first.
    EndHold();
    fHoldDeadline = NowMs() + ms;
    fHoldTimer = fParties.scheduler.after(ms, [this] { HoldEnd(); });
    fCountdownTimer = fParties.scheduler.after(CountdownMs, [this] { Countdown(); });
    fView.ShowTimeLeft(CountdownText(ms / 1000));
    timeBlock = true;
}

void TProfilingInterpreter::HoldEnd() {
    // This timer has already fired, so it is cleared before EndHold would cancel it.
    fHoldTimer = 0;
    EndHold();
    NextStep(fLogic.currentStep);
}

void TProfilingInterpreter::Countdown() {
    // Shown from the deadline, so a late tick never lets the display drift.
    const int64_t left = std::max<int64_t>(0, fHoldDeadline - NowMs());
    // The time left is rounded to the nearest second: 1499 ms left shows 0:00:01.
    fView.ShowTimeLeft(CountdownText((left + 500) / 1000));
    fCountdownTimer = fParties.scheduler.after(CountdownMs, [this] { Countdown(); });
}

void TProfilingInterpreter::SoundAlarm() {
    fView.AnimateAlarm(fLogic.DeviceID());
    // The repeat timer starts only once; a further alarm while it runs just plays once more.
    if (!fSoundTimer)
        fSoundTimer = fParties.scheduler.after(fSoundInterval, [this] { SoundTimer(); });
    fParties.sound.Play(AlarmSound);
}

void TProfilingInterpreter::SoundTimer() {
    fParties.sound.Play(AlarmSound);
    // Each repeat waits twice as long as the last, up to LongestAlarmIntervalMs.
    fSoundInterval = std::min(fSoundInterval * 2, LongestAlarmIntervalMs);
    fSoundTimer = fParties.scheduler.after(fSoundInterval, [this] { SoundTimer(); });
}

void TProfilingInterpreter::StopSound() {
    if (fSoundTimer)
        fParties.scheduler.cancel(fSoundTimer);
    fSoundTimer = 0;
}

void TProfilingInterpreter::ShowRandomTemperature(std::string text) {
    RandomTemperature = std::move(text);
    fView.ShowRandomTemperature(RandomTemperature);
}

int TProfilingInterpreter::Advance(int step, const Row& row) {
    // Repeat 0 keeps the step, so this row runs again on the next call.
    if (row.N == 0)
        return step;
    // Repeat 1 is the last pass: the saved Repeat text is put back, and the run moves to the next
    // row, not to Go to step.
    if (row.N == 1) {
        if (const auto saved = RepeatList.find(step); saved != RepeatList.end())
            fLogic.SetRunCell(Col::Repeat, step, saved->second);
        return step + 1;
    }
    // Repeat 2 or more counts down in the cell and jumps. For example, Repeat 3 with Go to 2
    // writes 2 and goes to step 2, the next pass writes 1, and the pass after that leaves the row.
    // An empty Repeat just takes Go to step, or the next row when that is empty too.
    if (row.N >= 2)
        fLogic.SetRunCell(Col::Repeat, step, std::to_string(row.N - 1));
    return row.G != -1 ? row.G : step + 1;
}

int TProfilingInterpreter::Branch(int step, const Row& row, bool condition) {
    if (condition)
        return row.T != -1 ? row.T : step + 1;
    // A false condition with no Else stays on this step, waiting for the next call.
    return row.E != -1 ? row.E : step;
}

void TProfilingInterpreter::NextStep(int step) {
    // Step 0 is the title row, so the run starts at row 1.
    if (step == 0)
        step = 1;
    TDLQPort* port = fParties.findPort(IDGlobal);
    if (!port)
        return;
    const TProfilingProgram& program = fLogic.Program();
    if (step < 1 || step >= program.RowCount())
        return;
    fView.SelectRow(step);
    Row row{program, step};
    TPacedSender& sender = fParties.sender;
    const std::string ID = IDGlobal;
    // Queues the same action twice in a row for this unit.
    const auto twice = [&](TPacedSender::Send send) {
        sender.Queue(ID, send);
        sender.Queue(ID, std::move(send));
    };
    // The last reported temperature, which the temperature commands compare against.
    const long double m = TemperatureGlobal;
    int next = step;
    try {
        row.G = row.Jump(Col::GoTo);
        row.N = row.Jump(Col::Repeat);
        row.T = row.Jump(Col::True);
        row.E = row.Jump(Col::Else);
        const TProfilingVocabulary& words = fLogic.Vocabulary();
        const std::string& unit = row.Cell(Col::Unit);
        // The Value cell holds the operator and the Unit cell the threshold; an unknown operator
        // gives false.
        const auto compare = [&](long double x) {
            const long double h = row.Real(Col::Unit);
            const std::string& op = row.Cell(Col::Value);
            if (op == ">=")
                return x >= h;
            if (op == "=")
                return x == h;
            if (op == ">")
                return x > h;
            if (op == "<=")
                return x <= h;
            if (op == "<")
                return x < h;
            return false;
        };
        const auto ordered = [&]() {
            // The range ends may come in either order: 40 and 35 draw between 35 and 40.
            int64_t lo = row.Whole(Col::Value), hi = row.Whole(Col::Unit);
            if (lo > hi)
                std::swap(lo, hi);
            return fParties.random.Integer(lo, hi);
        };
        switch (words.CommandOf(row.Cell(Col::Command))) {
        case TProfilingCommand::None:
            // An unknown command leaves currentStep as it was.
            return;
        case TProfilingCommand::FastSetTemperature: {
            const long double t = row.Real(Col::Value);
            const float sent = static_cast<float>(t);
            // Within 0.5 of the current reading, the setpoint is sent and the step advances.
            // Otherwise the unit is driven to 4 or 70 and the row is retried on the next call. For
            // example, m = 30 and t = 37 sends 70.
            if (m - 0.5L <= t && t <= m + 0.5L) {
                twice([sent](TDLQPort& p) { p.SetTemp(sent); });
                next = Advance(step, row);
            } else {
                const float extreme = m > t ? 4.0f : 70.0f;
                sender.Queue(ID, [extreme](TDLQPort& p) { p.SetTemp(extreme); });
            }
            break;
        }
        case TProfilingCommand::SetTemperature: {
            const long double t = row.Real(Col::Value);
            const float sent = static_cast<float>(t);
            sender.Queue(ID, [sent](TDLQPort& p) { p.SetTemp(sent); });
            // The setpoint is sent on every call, but the step advances only within 0.3: m = 36.8
            // and t = 37 advances.
            if (m - 0.3L <= t && t <= m + 0.3L)
                next = Advance(step, row);
            break;
        }
        case TProfilingCommand::SetMeasTime: {
            const auto v = static_cast<float>(row.Whole(Col::Value));
            twice([](TDLQPort& p) { p.StopDevice(); });
            sender.Queue(ID, [v](TDLQPort& p) { p.SetPeriod(v); });
            twice([](TDLQPort& p) { p.RunDevice(); });
            next = Advance(step, row);
            break;
        }
        case TProfilingCommand::SetSpeed: {
            const auto v = static_cast<float>(row.Whole(Col::Value));
            twice([v](TDLQPort& p) { p.SetVelocity(v); });
            next = Advance(step, row);
            break;
        }
        case TProfilingCommand::SetRSLongitude: {
            const auto v = static_cast<float>(row.Whole(Col::Value));
            twice([v](TDLQPort& p) { p.SetRSPeriod(v); });
            next = Advance(step, row);
            break;
        }
        case TProfilingCommand::SetVolume: {
            const auto v = static_cast<float>(row.Whole(Col::Value));
            twice([v](TDLQPort& p) { p.SetVolume(v); });
            next = Advance(step, row);
            break;
        }
        case TProfilingCommand::Pause:
        case TProfilingCommand::Stop:
            twice([](TDLQPort& p) { p.StopDevice(); });
            next = step + 1;
            break;
        case TProfilingCommand::Start:
            twice([](TDLQPort& p) { p.RunDevice(); });
            next = step + 1;
            break;
        case TProfilingCommand::MeasureOD:
            // Run is queued only on the first pass through a measure, not on each retry.
            if (firstTimeMeasure) {
                // Measure is Run, a pause, then one reading: the pause is the sender's gap.
                for (int i = 0; i < 2; ++i) {
                    sender.Queue(ID, [](TDLQPort& p) { p.RunDevice(); });
                    sender.Queue(ID, [](TDLQPort& p) { p.SetRunStop(0x41); });
                }
                firstTimeMeasure = false;
            }
            if (ODGlobal != Sentinel) {
                // currentStep is set before running the next row at once, and the return below
                // skips the final assignment, so the nested call's choice stands.
                fLogic.currentStep = step + 1;
                firstTimeMeasure = true;
                NextStep(step + 1);
            }
            return;
        case TProfilingCommand::SoundAlarm:
            SoundAlarm();
            next = step + 1;
            break;
        case TProfilingCommand::IfOD:
            if (ODGlobal != Sentinel)
                next = Branch(step, row, compare(ODGlobal));
            break;
        case TProfilingCommand::IfGrowthRate:
            if (GRGlobal != Sentinel) {
                const bool condition = compare(GRGlobal);
                // Each rate is used once, so the next IfGrowthRate waits for a fresh one.
                GRGlobal = Sentinel;
                next = Branch(step, row, condition);
            }
            break;
        case TProfilingCommand::HoldFor: {
            const int64_t n = row.Whole(Col::Value);
            const auto& units = words.TimeUnits;
            int64_t unitMs = 1; // any other unit: milliseconds
            // Units are matched by position in TimeUnits. For example, "30" with the item at index
            // 1 holds 30 × 60000 = 1800000 ms.
            if (units.size() > 2 && unit == units[2])
                unitMs = 3600000;
            else if (units.size() > 1 && unit == units[1])
                unitMs = 60000;
            else if (!units.empty() && unit == units[0])
                unitMs = 1000;
            Hold(Milliseconds(n, unitMs));
            // The next step is chosen now; the hold blocks NextStep until HoldEnd runs it.
            next = Advance(step, row);
            break;
        }
        case TProfilingCommand::RandomTemperature: {
            // A value is drawn only when none is pending, so retries keep the same target until it
            // is reached.
            if (RandomTemperature == "OFF")
                ShowRandomTemperature(std::to_string(ordered()));
            const long double t = *Number<long double>(RandomTemperature);
            const float sent = static_cast<float>(t);
            sender.Queue(ID, [sent](TDLQPort& p) { p.SetTemp(sent); });
            // Once the target is reached it is logged and reset to "OFF", so the next visit draws
            // again.
            if (m - 0.3L <= t && t <= m + 0.3L) {
                const std::string drawn = RandomTemperature;
                ShowRandomTemperature("OFF");
                next = Advance(step, row);
                fLogic.RandomList.push_back("temp-->" + drawn +
                                            " next step=" + std::to_string(next));
            }
            break;
        }
        case TProfilingCommand::RandomTime: {
            // The drawn whole number is taken as minutes.
            const int64_t ms = Milliseconds(ordered(), 60000);
            Hold(ms);
            next = Advance(step, row);
            fLogic.RandomList.push_back("minutes -->" + std::to_string(ms / 1000) +
                                        " next step=" + std::to_string(next));
            break;
        }
        case TProfilingCommand::RandomGoto: {
            // The Value is a percentage, scaled further by the unit's position in
            // ProbabilityUnits: ×0.001, ×1e-6 or ×1e-9 for items 1 to 3. For example, 50 with item
            // 0 gives p = 0.5.
            long double p = row.Real(Col::Value) * 0.01L;
            const auto& units = words.ProbabilityUnits;
            if (units.size() > 1 && unit == units[1])
                p *= 0.001L;
            else if (units.size() > 2 && unit == units[2])
                p *= 1e-6L;
            else if (units.size() > 3 && unit == units[3])
                p *= 1e-9L;
            const double r = fParties.random.Uniform();
            // True is taken when p is at least the drawn r.
            next = Branch(step, row, p >= r);
            fLogic.RandomList.push_back("Random%-->" + FixedGeneralText(r) +
                                        " next step=" + std::to_string(next));
            break;
        }
        }
    } catch (const TCellError& error) {
        // Reported once per row and run; the row stays current, to be mended or stopped.
        if (fReported.insert(step).second)
            fView.ShowCellError("Step " + std::to_string(step) + ": the " + ColumnNames[error.col] +
                                " cell \"" + row.Cell(error.col) + "\" is not a valid number");
        // currentStep is left unchanged.
        return;
    }
    // The next step is only stored here; the next reading or HoldEnd runs it.
    fLogic.currentStep = next;
}

} // namespace kyt
