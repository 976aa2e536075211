#pragma once

#include "link/device_types.h"
#include "platform/clock.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace kyt {

// One line of the receive trace: "dd.mm.yy hh:nn:ss <port> [<length>] " and then the first 64
// bytes of the chunk, each as the character with that code (so the line is bytes, not UTF-8).
std::string TraceLine(TTimeStamp at, std::string_view portName, std::span<const uint8_t> chunk);

// A line of the program's own in the trace: the same time stamp, then `text`.
std::string TraceNote(TTimeStamp at, std::string_view text);
// A note of the program's own about a port: "dd.mm.yy hh:nn:ss <port> " and then the text.
std::string TraceNote(TTimeStamp at, std::string_view portName, std::string_view text);

// Name of a log file written at `at`: "dd.mm.yyyy hh.nn.ss.log".
std::string LogFileName(TTimeStamp at);

// The receive trace: the lines the trace window shows, rolled into log files under the data
// folder's "Log" folder, one subfolder per experiment, of which the newest 10 stay.
//
// Writing the log never holds up the receive path: when a log file cannot be written the lines
// stay held, the trouble is reported once (to the error handler and stderr), and the write is
// tried again RetryMs later. While that lasts at most MaxHeldLines are held, the oldest going
// first, so a full disk over a long run cannot eat the memory.
class TTraceLog {
public:
    // The line that brings the trace to this many rolls it into a log file.
    static constexpr size_t RollLines = 30000;
    static constexpr size_t MaxHeldLines = 4 * RollLines;
    static constexpr int64_t RetryMs = 60000;

    // logFolder is the data folder's "Log"; the experiment's name, made file-safe, names the
    // subfolder. clock and experiment must outlive the log.
    TTraceLog(const IClock& clock, std::filesystem::path logFolder, const TExperiment& experiment);
    // Saves the held lines into a log file named after the current time, then prunes (the
    // program's exit); trouble goes to stderr only.
    ~TTraceLog();
    TTraceLog(const TTraceLog&) = delete;
    TTraceLog& operator=(const TTraceLog&) = delete;

    // Appends a line that arrived at `at`; rolls the trace when it is full.
    void Add(std::string line, TTimeStamp at);

    const std::deque<std::string>& Lines() const { return fLines; }
    const std::filesystem::path& LogFolder() const { return fLogFolder; }
    // The folder the current experiment's logs go to.
    std::filesystem::path ExperimentFolder() const;

    // The trace window follows the lines through these; both run on the calling (GUI) thread.
    void SetOnLineAdded(std::function<void(const std::string& line)> handler) {
        fOnLineAdded = std::move(handler);
    }
    void SetOnCleared(std::function<void()> handler) { fOnCleared = std::move(handler); }
    // The shell shows the message as a status line.
    void SetOnError(std::function<void(const std::string& message)> handler) {
        fOnError = std::move(handler);
    }

private:
    // Writes the held lines to the log file of `at`, clears them and prunes. False when the
    // lines could not be written (they are kept then).
    bool Roll(TTimeStamp at, bool toHandler);
    void Report(const std::string& message, bool toHandler);

    const IClock& fClock;
    std::filesystem::path fLogFolder;
    const TExperiment& fExperiment;
    std::deque<std::string> fLines;
    bool fWriteFailed = false; // the last roll could not write its lines
    TTimeStamp fFailedAt;
    bool fReported = false; // trouble reported since the last clean roll
    std::function<void(const std::string&)> fOnLineAdded;
    std::function<void()> fOnCleared;
    std::function<void(const std::string&)> fOnError;
};

} // namespace kyt
