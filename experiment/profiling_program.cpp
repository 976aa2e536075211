#include "experiment/profiling_program.h"

#include <algorithm>
#include <array>

namespace kyt {

namespace {
constexpr std::array<const char*, TProfilingProgram::ColCount> Titles = {
    "Step", "Command", "Value", "Unit", "Go to step", "Repeat", "True", "Else"};
} // namespace

TProfilingCommand TProfilingVocabulary::CommandOf(const std::string& cell) const {
    const auto found = std::find(Commands.begin(), Commands.end(), cell);
    return found == Commands.end() ? TProfilingCommand::None
                                   : TProfilingCommand(int(found - Commands.begin()));
}

TProfilingProgram::TProfilingProgram(int rowCount)
    : fCells(ColCount, std::vector<std::string>(size_t(std::max(rowCount, 2)))) {
    Blank();
}

void TProfilingProgram::SetRowCount(int rowCount) {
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

void TProfilingProgram::AddRow() {
    SetRowCount(RowCount() + 1);
    Renumber();
}

} // namespace kyt
