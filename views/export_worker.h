#pragma once

#include <functional>
#include <string>

namespace kyt {

// Writes an export file away from the GUI thread. The write works on a copy of what it exports,
// taken before it is handed over, so the window and the experiment go on meanwhile.
class IExportWorker {
public:
    // Runs on the worker: true when the file was written, else false with the reason.
    using TWrite = std::function<bool(std::string* error)>;
    // Runs on the calling thread once the write has ended.
    using TDone = std::function<void(bool written, const std::string& error)>;

    virtual ~IExportWorker() = default;
    // Starts `write` once the writes before it have ended; `done` follows later, never before
    // Run returns.
    virtual void Run(TWrite write, TDone done) = 0;
};

} // namespace kyt
