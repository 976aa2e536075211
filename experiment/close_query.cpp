#include "experiment/close_query.h"

namespace kyt {

TCloseDecision CloseQueryDecision(const TCloseQueryState& state) {
    TCloseDecision decision;
    if (state.AnyUnitRuns || (state.Suspended && state.AnyPortRunning)) {
        decision.CanClose = false;
        decision.Message = ExperimentStillActiveMessage;
        return decision;
    }
    // Whether the last document holds the whole table is known from the table's own change
    // count, not guessed from file sizes: a rewrite that keeps the size must not lose the file.
    const bool savedWhole = state.SavedDocumentExists && !state.ModifiedSinceSave;
    const bool onlyHeader = !state.Suspended && !state.SavedDocumentExists && state.LiveRows <= 1;
    if (savedWhole || onlyHeader)
        decision.TempData = TTempDataAction::Delete;
    return decision;
}

} // namespace kyt
