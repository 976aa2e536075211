#pragma once

#include <string>
#include <vector>

namespace kyt {

// The commands of a profiling program, by their index in the command vocabulary.
enum class TProfilingCommand : int {
    None = -1, // an empty cell or a text that is no command
    Start = 0,
    SetTemperature = 1,
    HoldFor = 2,
    FastSetTemperature = 3,
    SetMeasTime = 4,
    IfOD = 5,
    Stop = 6,
    SetSpeed = 7,
    Pause = 8,
    SetRSLongitude = 9,
    SetVolume = 10,
    SoundAlarm = 11,
    MeasureOD = 12,
    RandomTemperature = 13,
    RandomTime = 14,
    RandomGoto = 15,
    IfGrowthRate = 16,
};

// The texts a program is written in: the commands (by TProfilingCommand index), the
// comparisons, the time units and the probability units. The main window owns them.
struct TProfilingVocabulary {
    std::vector<std::string> Commands;
    std::vector<std::string> Comparisons;
    std::vector<std::string> TimeUnits;
    std::vector<std::string> ProbabilityUnits;

    // The command whose text `cell` is exactly.
    TProfilingCommand CommandOf(const std::string& cell) const;
};

// A unit's step program: a grid of text cells, 8 columns and 13 rows when new. Row 0 holds the
// column titles and column 0 the row numbers; they are ordinary cells, so a program file
// carries them like any other. Row r >= 1 is step r: Command, Value, Unit, Go to step, Repeat,
// True, Else in columns 1 to 7. Jumps are row numbers in text and are never renumbered.
class TProfilingProgram {
public:
    static constexpr int ColCount = 8;
    static constexpr int DefaultRowCount = 13;
    enum Column : int { Step, Command, Value, Unit, GoTo, Repeat, True, Else };

    // A blank program of `rowCount` rows (at least 2).
    explicit TProfilingProgram(int rowCount = DefaultRowCount);

    int RowCount() const { return int(fCells.front().size()); }
    // Cells[col][row]; both in range.
    const std::string& Cell(int col, int row) const { return fCells[size_t(col)][size_t(row)]; }
    void SetCell(int col, int row, std::string text) {
        fCells[size_t(col)][size_t(row)] = std::move(text);
    }
    // Grows or shrinks at the bottom; new rows are empty, their numbers not written.
    void SetRowCount(int rowCount);

    // Every cell emptied, then the titles and the row numbers written; the row count stays.
    void Blank();
    // Writes the row numbers into column 0.
    void Renumber();

    // Row operations on step r (nothing for row 0 or a row beyond the grid). Insert before:
    // when the last row holds a command the grid first grows by a numbered row, else the last
    // row's content is dropped; rows r and below move down, row r is left empty. Insert after:
    // the same with the empty row at r + 1.
    void InsertRowBefore(int r);
    void InsertRowAfter(int r);
    void ClearRow(int r);
    // Rows below r move up and the grid loses its last row; the only step row is cleared
    // instead, so a program always has a step row.
    void DeleteRow(int r);
    // One more row at the bottom, numbered.
    void AddRow();
    // Before a run: every step row with an empty Command but the last row goes, the rows below
    // moving up and the grid losing a row for each. Go to step, True and Else follow their rows
    // (see MovedRow); a cell that is not a whole number stays as it is. Gives MovedRow's map.
    std::vector<int> RemoveEmptyRows();
    // Where row `row` went by RemoveEmptyRows, whose map is `moved`: a removed row's jumps go to
    // the next row that stayed, a row beyond the old grid stays as far beyond the new one, rows
    // below 1 stay.
    static int MovedRow(const std::vector<int>& moved, int row);

    bool operator==(const TProfilingProgram&) const = default;

private:
    void InsertEmptyRow(int r);

    std::vector<std::vector<std::string>> fCells; // [col][row]
};

} // namespace kyt
