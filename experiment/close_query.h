#pragma once

#include <cstddef>
#include <string>

namespace kyt {

// What the main window's close query looks at.
struct TCloseQueryState {
    bool AnyUnitRuns = false;         // a port's unit reports that it runs (status 1)
    bool Suspended = false;           // the rack was paused (RunState is posSuspended)
    bool AnyPortRunning = false;      // a port is in state posRunning
    bool SavedDocumentExists = false; // the document saved last still exists
    bool ModifiedSinceSave = true;    // the live table changed after that save
    size_t LiveRows = 0;              // rows of the live table
};

enum class TTempDataAction {
    Keep,   // write "TempData.xml" if the live table changed, and leave it for the next start
    Delete, // the file holds nothing worth keeping: delete it
};

struct TCloseDecision {
    bool CanClose = true;
    std::string Message; // shown when the close is refused
    TTempDataAction TempData = TTempDataAction::Keep;
};

inline constexpr const char* ExperimentStillActiveMessage =
    "The experiment still is active. Stop it and try again";

// The close query: refused while a unit runs (or, after Pause, while a port is running);
// otherwise allowed, and "TempData.xml" is deleted when the saved document already holds
// everything in it, or when it holds no more than the start's header row.
TCloseDecision CloseQueryDecision(const TCloseQueryState& state);

} // namespace kyt
