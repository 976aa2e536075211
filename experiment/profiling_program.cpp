/*
 * Keeps the program grid column by column, with fCells[col][row]. Row 0 holds the titles and the
 * Step column holds row numbers. The row operations shift only the columns from Command to Else,
 * so each step number stays with its position. The grid never has fewer than two rows.
 * RemoveEmptyRows compacts the grid and returns an old-to-new row map, which MovedRow uses to
 * retarget jumps and the current step.
 */
#include "experiment/profiling_program.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace kyt {

namespace {
constexpr std::array<const char*, TProfilingProgram::ColCount> Titles = {
    "Step", "Command", "Value", "Unit", "Go to step", "Repeat", "True", "Else"};
} // namespace

TProfilingCommand TProfilingVocabulary::CommandOf(const std::string& cell) const {
    const auto found = std::find(Commands.begin(), Commands.end(), cell);
    // Commands is read by position: item i of the vocabulary is TProfilingCommand(i). Text not in
    // the list gives None.
    return found == Commands.end() ? TProfilingCommand::None
                                   : TProfilingCommand(int(found - Commands.begin()));
}

TProfilingProgram::TProfilingProgram(int rowCount)
    : fCells(ColCount, std::vector<std::string>(size_t(std::max(rowCount, 2)))) {
    Blank();
}

void TProfilingProgram::SetRowCount(int rowCount) {
    // New rows come in empty, Step cells included; AddRow renumbers them afterwards.
    for (auto& column : fCells)
        column.resize(size_t(std::max(rowCount, 2)));
}

void TProfilingProgram::Blank() {
    for (auto& column : fCells)
        std::fill(column.begin(), column.end(), std::string());
    for (int col = 0; col < ColCount; ++col)
        SetCell(col, 0, Titles[size_t(col)]);
    Renumber();
}

void TProfilingProgram::Renumber() {
    for (int row = 1; row < RowCount(); ++row)
        SetCell(Step, row, std::to_string(row));
}

void TProfilingProgram::InsertEmptyRow(int r) {
    // Only the last row's Command cell is checked. When it is empty, the grid does not grow and
    // that row's cells drop off the end in the shift.
    if (!Cell(Command, RowCount() - 1).empty()) {
        SetRowCount(RowCount() + 1);
        SetCell(Step, RowCount() - 1, std::to_string(RowCount() - 1));
    }
    for (int col = Command; col < ColCount; ++col) {
        auto& column = fCells[size_t(col)];
        std::move_backward(column.begin() + r, column.end() - 1, column.end());
        column[size_t(r)].clear();
    }
}

void TProfilingProgram::InsertRowBefore(int r) {
    if (r >= 1 && r < RowCount())
        InsertEmptyRow(r);
}

void TProfilingProgram::InsertRowAfter(int r) {
    if (r < 1 || r >= RowCount())
        return;
    if (r + 1 < RowCount()) {
        InsertEmptyRow(r + 1);
    } else {
        // After the last row there is nothing to move: the grid just grows.
        AddRow();
    }
}

void TProfilingProgram::ClearRow(int r) {
    if (r < 1 || r >= RowCount())
        return;
    for (int col = Command; col < ColCount; ++col)
        SetCell(col, r, {});
}

void TProfilingProgram::DeleteRow(int r) {
    if (r < 1 || r >= RowCount())
        return;
    // With only the title row and one program row, the row is emptied so the two-row minimum
    // holds.
    if (RowCount() == 2) {
        ClearRow(r);
        return;
    }
    for (int col = Command; col < ColCount; ++col) {
        auto& column = fCells[size_t(col)];
        std::move(column.begin() + r + 1, column.end(), column.begin() + r);
    }
    SetRowCount(RowCount() - 1);
}

std::vector<int> TProfilingProgram::RemoveEmptyRows() {
    const int oldCount = RowCount();
    // moved[old row] = its new row; a removed row maps to the row that takes its place.
    std::vector<int> moved(size_t(oldCount), 0);
    int kept = 0;
    for (int row = 0; row < oldCount; ++row) {
        // The last row is always kept, so the grid keeps at least its title row and one row.
        const bool removed = row >= 1 && row < oldCount - 1 && Cell(Command, row).empty();
        moved[size_t(row)] = kept;
        if (removed)
            continue;
        if (kept != row)
            for (int col = Command; col < ColCount; ++col)
                fCells[size_t(col)][size_t(kept)] = std::move(fCells[size_t(col)][size_t(row)]);
        ++kept;
    }
    SetRowCount(kept);
    for (int row = 1; row < RowCount(); ++row)
        for (int col : {GoTo, True, Else}) {
            const std::string& text = Cell(col, row);
            int target = 0;
            const char* end = text.data() + text.size();
            const auto [stop, error] = std::from_chars(text.data(), end, target);
            // Only cells that are entirely a number are retargeted, so text jumps stay as they
            // are. "007" comes back as "7".
            if (text.empty() || error != std::errc() || stop != end)
                continue;
            SetCell(col, row, std::to_string(MovedRow(moved, target)));
        }
    return moved;
}

int TProfilingProgram::MovedRow(const std::vector<int>& moved, int row) {
    if (row < 1 || moved.empty())
        return row;
    const int oldCount = int(moved.size());
    if (row < oldCount)
        return moved[size_t(row)];
    // Beyond the grid: as far beyond the new last row as it was beyond the old one.
    return row - (oldCount - 1 - moved.back());
}

void TProfilingProgram::AddRow() {
    SetRowCount(RowCount() + 1);
    Renumber();
}

} // namespace kyt
