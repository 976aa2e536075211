#pragma once

#include <filesystem>
#include <fstream>
#include <string_view>

namespace kyt {

// The optional iteration log of one minimiser: opened by the algorithm settings, written by the
// next run of that minimiser, and closed (logging off again) at every way out of that run, so each
// opening records exactly one run. Plain ASCII lines ended by CR LF.
//
// Every minimiser keeps its own log per thread, like the library's other settings: a fit on a
// calibration thread never writes into a log opened for the GUI thread's fit.
class TIterationLog {
public:
    // Creates or overwrites the file and turns logging on; a relative name is taken relative to
    // the log folder (see SetOptimizerLogFolder). A file that cannot be created throws
    // std::system_error and leaves logging off.
    void Open(const std::filesystem::path& name);
    void Close();
    bool IsOn() const { return on_; }
    // Writes one line when logging is on; nothing otherwise.
    void WriteLine(std::string_view line);

private:
    std::ofstream file_;
    bool on_ = false;
};

// Closes the log when a minimiser's run ends, whichever way it leaves.
class TLogRun {
public:
    explicit TLogRun(TIterationLog& log) : log_(log) {}
    ~TLogRun() { log_.Close(); }
    TLogRun(const TLogRun&) = delete;
    TLogRun& operator=(const TLogRun&) = delete;

private:
    TIterationLog& log_;
};

// The folder that relative log names ("marquard.txt", "simann.txt", ...) are created in. Empty,
// the initial value, means the working directory. Kept per thread.
void SetOptimizerLogFolder(const std::filesystem::path& folder);

} // namespace kyt
