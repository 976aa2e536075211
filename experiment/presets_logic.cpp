/*
 * Drives the presets window against a TDataTable, tracking a current row index and at most one
 * pending edit (fEdit). The pending edit holds the row's cells as strings. Edit and Insert create
 * the pending edit, and Post writes it into the table, appending a row first for an insert.
 * Navigation, Insert and Save post first and stop at a failed post. The view redraws through
 * ShowRows after each change of row or edit state. Notify runs after Save and Close so listeners
 * see the table's new state.
 */
#include "experiment/presets_logic.h"

#include "experiment/data_table.h"

#include <stdexcept>

namespace kyt {

TPresetsLogic::TPresetsLogic(TDataTable& table, IPresetsView& view) : fTable(table), fView(view) {}

TStoreResult TPresetsLogic::FormActivate() {
    TStoreResult opened = fTable.Open();
    // After reopening, the remembered row may lie past the end, so it is clamped to the last row,
    // or to 0 for an empty table. For example, fCurrent 7 with 5 rows becomes 4.
    if (fCurrent >= fTable.RecordCount())
        fCurrent = fTable.RecordCount() ? fTable.RecordCount() - 1 : 0;
    fView.ShowRows();
    return opened;
}

size_t TPresetsLogic::RecordCount() const {
    // An inserted row lives only in fEdit until it is posted, so it is counted here. That lets the
    // grid draw a row at index fTable.RecordCount().
    return fTable.RecordCount() + (fEdit && fEdit->inserted ? 1 : 0);
}

std::string TPresetsLogic::Cell(size_t row, int field) const {
    // The current row shows the pending values. This also covers an inserted row, which has no
    // table row yet.
    if (fEdit && row == fCurrent)
        return fEdit->values[size_t(field)];
    if (!fTable.Active() || row >= fTable.RecordCount())
        return {};
    return fTable.AsString(row, field);
}

void TPresetsLogic::Edit() {
    // A second Edit is ignored so that values already typed are not overwritten by the table's.
    if (fEdit || !fTable.Active() || fCurrent >= fTable.RecordCount())
        return;
    TEdit edit;
    for (int f = 0; f < FieldCount; ++f)
        edit.values[size_t(f)] = fTable.AsString(fCurrent, f);
    fEdit = std::move(edit);
    fView.ShowRows();
}

bool TPresetsLogic::SetCell(int field, std::string text) {
    if (!fEdit || field < 0 || field >= FieldCount)
        return false;
    fEdit->values[size_t(field)] = std::move(text);
    return true;
}

TStoreResult TPresetsLogic::Post() {
    if (!fEdit)
        return TStoreResult::Success();
    const bool inserted = fEdit->inserted;
    // row starts as the current row; for an insert it becomes the appended row's index.
    size_t row = fCurrent;
    try {
        if (inserted)
            row = fTable.Append();
        for (int f = 0; f < FieldCount; ++f) {
            const std::string& value = fEdit->values[size_t(f)];
            // An empty string is stored as null, not as empty text.
            if (value.empty())
                fTable.SetNull(row, f);
            else
                fTable.SetString(row, f, value);
        }
    } catch (const std::exception& error) {
        // A failed insert removes the appended row again. The edit is kept so the operator can
        // correct it and post again.
        if (inserted && row < fTable.RecordCount())
            fTable.Delete(row);
        return TStoreResult::Failure(error.what());
    }
    // Only a successful post clears the edit and makes the posted row current.
    fCurrent = row;
    fEdit.reset();
    fView.ShowRows();
    return TStoreResult::Success();
}

void TPresetsLogic::Cancel() {
    const bool inserted = fEdit && fEdit->inserted;
    fEdit.reset();
    // Dropping an insert leaves fCurrent one past the last row, so it is moved back: with 5 rows,
    // fCurrent 5 becomes 4. With an empty table it stays 0.
    if (inserted && fCurrent > 0 && fCurrent >= fTable.RecordCount())
        fCurrent = fTable.RecordCount() - 1;
    fView.ShowRows();
}

TStoreResult TPresetsLogic::Move(size_t to) {
    if (TStoreResult posted = Post(); !posted)
        return posted;
    const size_t count = fTable.RecordCount();
    // The target is clamped to the last row, so Next on the last row stays there.
    fCurrent = count == 0 ? 0 : std::min(to, count - 1);
    fView.ShowRows();
    return TStoreResult::Success();
}

TStoreResult TPresetsLogic::First() {
    return Move(0);
}

TStoreResult TPresetsLogic::Prior() {
    // Prior on row 0 stays at 0 instead of wrapping around below zero.
    return Move(fCurrent > 0 ? fCurrent - 1 : 0);
}

TStoreResult TPresetsLogic::Next() {
    return Move(fCurrent + 1);
}

TStoreResult TPresetsLogic::Last() {
    return Move(fTable.RecordCount() ? fTable.RecordCount() - 1 : 0);
}

TStoreResult TPresetsLogic::Insert() {
    if (TStoreResult posted = Post(); !posted)
        return posted;
    // With the table closed no insert starts, yet Success is still returned.
    if (!fTable.Active())
        return TStoreResult::Success();
    TEdit edit;
    edit.inserted = true;
    fEdit = std::move(edit);
    // The new row stands after the others until it is posted.
    fCurrent = fTable.RecordCount();
    fView.ShowRows();
    return TStoreResult::Success();
}

TStoreResult TPresetsLogic::Delete() {
    // Deleting an unposted insert just drops it; no table row is touched.
    if (fEdit && fEdit->inserted) {
        Cancel();
        return TStoreResult::Success();
    }
    // A pending edit of an existing row is discarded before that row is removed.
    fEdit.reset();
    if (!fTable.Active() || fCurrent >= fTable.RecordCount())
        return TStoreResult::Success();
    fTable.Delete(fCurrent);
    // Deleting the last row steps back to the new last one. For example, with 3 rows, deleting row
    // 2 makes row 1 current.
    if (fCurrent > 0 && fCurrent >= fTable.RecordCount())
        --fCurrent;
    fView.ShowRows();
    return TStoreResult::Success();
}

TStoreResult TPresetsLogic::btnSaveClick() {
    if (TStoreResult posted = Post(); !posted)
        return posted;
    if (TStoreResult saved = fTable.SaveToFile(fTable.FileName()); !saved)
        return saved;
    // Closing and reopening after the write makes the grid show what the file now holds. Notify
    // runs while the table is closed.
    if (TStoreResult closed = fTable.Close(); !closed)
        return closed;
    Notify();
    TStoreResult opened = fTable.Open();
    fView.ShowRows();
    return opened;
}

TStoreResult TPresetsLogic::btnCloseClick() {
    // Without a pending edit nothing is asked, and the table is neither reloaded nor closed here.
    if (!fTable.Active() || !fEdit) {
        fView.CloseWindow();
        return TStoreResult::Success();
    }
    TStoreResult result = TStoreResult::Success();
    if (fView.AskSaveChanges()) {
        result = Post();
        if (result)
            result = fTable.SaveToFile(fTable.FileName());
    } else {
        fEdit.reset();
    }
    // The edit is gone from here on, even when Post failed after Yes.
    fEdit.reset();
    // Closing itself writes nothing: after No, rows posted earlier and not saved are dropped
    // by reading the file back (after Yes they are the file's already).
    if (result && fTable.ChangedSinceFile()) {
        if (TStoreResult reloaded = fTable.LoadFromFile(fTable.FileName()); !reloaded)
            result = reloaded;
    }
    // The table is closed even when saving failed; the first failure is the one returned.
    if (TStoreResult closed = fTable.Close(); result && !closed)
        result = closed;
    Notify();
    fView.CloseWindow();
    return result;
}

} // namespace kyt
