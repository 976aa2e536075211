/*
 * Formats timestamped trace lines and per-second log file names, and buffers TTraceLog's lines.
 * Add appends a line and notifies; at RollLines lines Roll writes the buffer into the experiment's
 * folder, clears it and prunes the log folder. After a failed write, Add retries only once RetryMs
 * have passed, trimming the buffer to MaxHeldLines meanwhile. Report prints to stderr and passes
 * only the first handler report on until a clean roll.
 */
#include "link/trace_log.h"

#include "link/kyt_helpers.h"
#include "platform/atomic_file.h"
#include "platform/folder_cleanup.h"
#include "platform/safe_file_name.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <fstream>
#include <iostream>
#include <system_error>

namespace kyt {

namespace fs = std::filesystem;

namespace {

constexpr int32_t MsPerDay = 86400000;
constexpr size_t TracedBytes = 64;

struct CivilTime {
    int year;
    int month;
    int day;
    int hour;
    int minute;
    int second;
};

CivilTime ToCivil(TTimeStamp at) {
    using namespace std::chrono;
    // Date is a day number; subtracting UnixEpochDayNumber turns it into the day count sys_days
    // expects.
    const year_month_day ymd{sys_days{days{int64_t{at.Date} - UnixEpochDayNumber}}};
    // Time is milliseconds into the day, clamped to one day so hours stay 0..23; e.g. 45296789 ms
    // gives 45296 s, which is 12:34:56.
    const int32_t seconds = std::clamp(at.Time, 0, MsPerDay - 1) / 1000;
    return {int(ymd.year()), int(unsigned(ymd.month())), int(unsigned(ymd.day())),
            seconds / 3600,  seconds / 60 % 60,          seconds % 60};
}

void PutTwo(std::string& out, int value) {
    // Only the last two decimal digits are written: 123 gives "23".
    out += char('0' + value / 10 % 10);
    out += char('0' + value % 10);
}

void PutFour(std::string& out, int value) {
    PutTwo(out, value / 100 % 100);
    PutTwo(out, value % 100);
}

// Writes the lines, one per line, to `file` in `folder` (made when missing). A file of the same
// second already there keeps its lines ahead of these.
bool WriteLines(const fs::path& folder, const fs::path& file, const std::deque<std::string>& lines,
                std::string* error) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
        *error = folder.string() + ": " + ec.message();
        return false;
    }
    // Streamed: a roll held as one text is megabytes that the allocator keeps after every roll.
    AtomicFileWriter writer(file);
    // The lines already in a file of the same second are copied into the writer first, so a second
    // roll in that second adds to the file rather than replacing it.
    if (fs::exists(file, ec)) {
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            *error = file.string() + ": cannot be read back";
            writer.Abandon();
            return false;
        }
        char block[16384];
        // Loops while a full block is read or a final short read still returned bytes; gcount
        // gives that block's length.
        while (in.read(block, sizeof block) || in.gcount() > 0)
            writer.Write(std::string_view(block, size_t(in.gcount())));
        if (in.bad()) {
            *error = file.string() + ": cannot be read back";
            writer.Abandon();
            return false;
        }
    }
    for (const std::string& line : lines) {
        writer.Write(line);
        writer.Write("\n");
    }
    return writer.Commit(error);
}

// "dd.mm.yy hh:nn:ss ", the start of every trace line.
void PutTraceStamp(std::string& line, TTimeStamp at) {
    const CivilTime t = ToCivil(at);
    PutTwo(line, t.day);
    line += '.';
    PutTwo(line, t.month);
    line += '.';
    PutTwo(line, t.year % 100);
    line += ' ';
    PutTwo(line, t.hour);
    line += ':';
    PutTwo(line, t.minute);
    line += ':';
    PutTwo(line, t.second);
    line += ' ';
}

} // namespace

std::string TraceLine(TTimeStamp at, std::string_view portName, std::span<const uint8_t> chunk) {
    // At most 64 bytes of the chunk go into the line, but the brackets show its full size: a
    // 100-byte chunk gives "[100] " and then its first 64 bytes.
    const size_t traced = std::min(chunk.size(), TracedBytes);
    std::string line;
    // 24 covers the 18-character stamp, the four bracket characters and two digits; longer counts
    // only grow the string.
    line.reserve(24 + portName.size() + traced);
    PutTraceStamp(line, at);
    line += portName;
    line += " [";
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, chunk.size()).ptr;
    line.append(digits, end);
    line += "] ";
    line.append(reinterpret_cast<const char*>(chunk.data()), traced);
    return line;
}

std::string TraceNote(TTimeStamp at, std::string_view text) {
    std::string line;
    line.reserve(18 + text.size());
    PutTraceStamp(line, at);
    line += text;
    return line;
}

std::string TraceNote(TTimeStamp at, std::string_view portName, std::string_view text) {
    std::string line;
    line.reserve(19 + portName.size() + text.size());
    PutTraceStamp(line, at);
    line += portName;
    line += ' ';
    line += text;
    return line;
}

// Two rolls within the same second get the same name, which WriteLines handles by keeping the
// earlier lines.
std::string LogFileName(TTimeStamp at) {
    const CivilTime t = ToCivil(at);
    std::string name;
    PutTwo(name, t.day);
    name += '.';
    PutTwo(name, t.month);
    name += '.';
    PutFour(name, t.year);
    name += ' ';
    PutTwo(name, t.hour);
    name += '.';
    PutTwo(name, t.minute);
    name += '.';
    PutTwo(name, t.second);
    name += ".log";
    return name;
}

TTraceLog::TTraceLog(const IClock& clock, fs::path logFolder, const TExperiment& experiment)
    : fClock(clock), fLogFolder(std::move(logFolder)), fExperiment(experiment) {}

TTraceLog::~TTraceLog() {
    // The window and the shell may be gone already: nothing is called back from here.
    fOnLineAdded = nullptr;
    fOnCleared = nullptr;
    fOnError = nullptr;
    if (fLines.empty())
        return;
    try {
        // With toHandler false a failure only goes to stderr; the handlers were cleared above
        // anyway.
        Roll(fClock.now(), false);
    } catch (const std::exception& e) {
        Report(std::string("The trace log cannot be saved: ") + e.what(), false);
    }
}

fs::path TTraceLog::ExperimentFolder() const {
    return fLogFolder / FileSafeName(fExperiment.experiment);
}

void TTraceLog::Add(std::string line, TTimeStamp at) {
    fLines.push_back(std::move(line));
    if (fOnLineAdded)
        fOnLineAdded(fLines.back());
    if (fLines.size() >= RollLines) {
        // Without an earlier failure the roll happens at once; after one, it waits until RetryMs
        // have passed since fFailedAt.
        const int64_t sinceFailure = MsBetween(fFailedAt, at);
        // A clock set back counts as time enough.
        if (!fWriteFailed || sinceFailure >= RetryMs || sinceFailure < 0)
            Roll(at, true);
    }
    // While writes keep failing, the oldest lines are dropped, so no more than MaxHeldLines stay
    // in memory.
    while (fLines.size() > MaxHeldLines)
        fLines.pop_front();
}

bool TTraceLog::Roll(TTimeStamp at, bool toHandler) {
    std::string error;
    if (!WriteLines(ExperimentFolder(), ExperimentFolder() / LogFileName(at), fLines, &error)) {
        fWriteFailed = true;
        fFailedAt = at;
        Report("The trace log cannot be written: " + error, toHandler);
        return false;
    }
    fWriteFailed = false;
    // Cleared only after a successful write, so a failed roll keeps the lines for the next try.
    fLines.clear();
    if (fOnCleared)
        fOnCleared();
    std::string pruneError;
    PruneOldestEntry(fLogFolder, &pruneError);
    if (!pruneError.empty())
        Report("The trace log folder cannot be pruned: " + pruneError, toHandler);
    else
        fReported = false;
    return true;
}

void TTraceLog::Report(const std::string& message, bool toHandler) {
    if (toHandler) {
        // Handler reports are shown once until a clean roll; stderr-only reports always print and
        // leave the flag alone.
        if (fReported)
            return;
        fReported = true;
    }
    std::cerr << "kyt: " << message << '\n';
    if (toHandler && fOnError)
        fOnError(message);
}

} // namespace kyt
