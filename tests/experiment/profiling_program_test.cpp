/*
 * Tests the program grid TProfilingProgram and the free editing functions between it and the
 * grid's editors: EditorFor picks which editor a cell opens, WriteChoice and WriteTyped put an
 * editor's result into the grid, and the row operations insert, delete, clear, add and blank rows.
 * Row 0 holds the column titles and the Step column holds row numbers, and every check reads cells
 * as strings through Cell. Commands are chosen through WriteChoice as the command editor would, so
 * each chosen row starts with that command's default Value and Unit.
 */
#include "experiment/profiling_editing.h"
#include "experiment/profiling_program.h"
#include "tests/experiment/profiling_vocabulary.h"

#include <gtest/gtest.h>

namespace kyt {
namespace {

using Col = TProfilingProgram::Column;
using Cmd = TProfilingCommand;
// Built once for all tests; a Cmd value is also its index in Vocab.Commands, which Choose and the
// trace names rely on.
const TProfilingVocabulary Vocab = test::Vocabulary();

// Puts `command` into `row` as the command editor does.
void Choose(TProfilingProgram& program, int row, Cmd command) {
    WriteChoice(program, Vocab, row, Col::Command, TCellEditor::Commands, int(command));
}

// Reads one row across all ColCount columns, Step first.
std::vector<std::string> Row(const TProfilingProgram& program, int row) {
    std::vector<std::string> cells;
    for (int col = 0; col < TProfilingProgram::ColCount; ++col)
        cells.push_back(program.Cell(col, row));
    return cells;
}

TEST(ProfilingProgram, NewProgramHasTitlesAndRowNumbers) {
    const TProfilingProgram program;
    // The title row plus step rows 1 to 12.
    EXPECT_EQ(program.RowCount(), 13);
    EXPECT_EQ(Row(program, 0), (std::vector<std::string>{"Step", "Command", "Value", "Unit",
                                                         "Go to step", "Repeat", "True", "Else"}));
    EXPECT_EQ(Row(program, 12), (std::vector<std::string>{"12", "", "", "", "", "", "", ""}));
}

TEST(ProfilingEditing, ChoosingACommandEmptiesTheRowAndPutsItsDefaults) {
    TProfilingProgram program;
    // Value to Else are consecutive column indices; each is set so that choosing a command visibly
    // empties it.
    for (int col = Col::Value; col <= Col::Else; ++col)
        program.SetCell(col, 1, "x");
    Choose(program, 1, Cmd::IfOD);
    // If OD fills the comparison ">=" and the threshold "1" and leaves the jump cells empty.
    EXPECT_EQ(Row(program, 1), (std::vector<std::string>{"1", "If OD", ">=", "1", "", "", "", ""}));
    Choose(program, 1, Cmd::Stop);
    EXPECT_EQ(Row(program, 1), (std::vector<std::string>{"1", "Stop", "", "", "", "", "", ""}));
    Choose(program, 1, Cmd::SetTemperature);
    EXPECT_EQ(program.Cell(Col::Unit, 1), "\xC2\xB0"
                                          "C");
}

TEST(ProfilingEditing, EditorOfEachCell) {
    TProfilingProgram program;
    Choose(program, 1, Cmd::IfOD);
    Choose(program, 2, Cmd::HoldFor);
    Choose(program, 3, Cmd::RandomGoto);
    Choose(program, 4, Cmd::SetSpeed);
    Choose(program, 5, Cmd::RandomTemperature);
    Choose(program, 6, Cmd::Stop);
    Choose(program, 7, Cmd::HoldFor);
    program.SetCell(Col::Value, 7, "");
    // Each case gives a cell and the two flags; a locked grid or a wheel selection opens nothing,
    // and neither do row 0, the Step column or a row past the grid. Row 9 has no command, so only
    // its Command cell opens.
    const struct {
        int row, col;
        bool locked, wheeled;
        TCellEditor editor;
    } cases[] = {
        {1, Col::Command, false, false, TCellEditor::Commands},
        {1, Col::Value, false, false, TCellEditor::Comparisons},
        {1, Col::Unit, false, false, TCellEditor::FreeNumber},
        {1, Col::GoTo, false, false, TCellEditor::None},
        {1, Col::True, false, false, TCellEditor::Digits},
        {2, Col::Value, false, false, TCellEditor::FreeNumber},
        {2, Col::Unit, false, false, TCellEditor::TimeUnits},
        {2, Col::Repeat, false, false, TCellEditor::Digits},
        {3, Col::Unit, false, false, TCellEditor::ProbabilityUnits},
        {3, Col::Else, false, false, TCellEditor::Digits},
        {4, Col::Value, false, false, TCellEditor::FreeNumber},
        {4, Col::Unit, false, false, TCellEditor::None},
        {4, Col::True, false, false, TCellEditor::None},
        {5, Col::Unit, false, false, TCellEditor::FreeNumber},
        {6, Col::Value, false, false, TCellEditor::None},
        {7, Col::Unit, false, false, TCellEditor::None}, // no Value yet
        {9, Col::Value, false, false, TCellEditor::None},
        {9, Col::Command, false, false, TCellEditor::Commands},
        {1, Col::Command, true, false, TCellEditor::None},
        {1, Col::Command, false, true, TCellEditor::None},
        {0, Col::Command, false, false, TCellEditor::None},
        {1, Col::Step, false, false, TCellEditor::None},
        {13, Col::Command, false, false, TCellEditor::None}, // beyond the grid
    };
    for (const auto& c : cases)
        EXPECT_EQ(EditorFor(program, Vocab, c.row, c.col, c.locked, c.wheeled), c.editor)
            << "row " << c.row << " col " << c.col;
}

// A command whose Unit is empty blocks the command editor of the next row until a unit is put in.
TEST(ProfilingEditing, NoCommandBelowACommandThatLacksItsUnit) {
    TProfilingProgram program;
    Choose(program, 1, Cmd::HoldFor);
    program.SetCell(Col::Unit, 1, "");
    EXPECT_EQ(EditorFor(program, Vocab, 2, Col::Command, false, false), TCellEditor::None);
    program.SetCell(Col::Unit, 1, "min");
    EXPECT_EQ(EditorFor(program, Vocab, 2, Col::Command, false, false), TCellEditor::Commands);
    // Commands without a unit do not block the row below.
    Choose(program, 1, Cmd::MeasureOD);
    EXPECT_EQ(EditorFor(program, Vocab, 2, Col::Command, false, false), TCellEditor::Commands);
}

TEST(ProfilingEditing, TypedTextWriteBack) {
    const struct {
        Cmd command;
        int col;
        TCellEditor editor;
        std::string typed;
        std::string value, unit, cell; // Value and Unit after, and the edited cell
        bool error;
    } cases[] = {
        {Cmd::SetSpeed, Col::Value, TCellEditor::FreeNumber, "25", "25", "rpm", "25", false},
        {Cmd::SetVolume, Col::Value, TCellEditor::FreeNumber, "12", "12", "ml", "12", false},
        {Cmd::HoldFor, Col::Value, TCellEditor::FreeNumber, "2.5", "2.5", "min", "2.5", false},
        {Cmd::RandomTemperature, Col::Value, TCellEditor::FreeNumber, "0", "1", "40", "1", false},
        {Cmd::RandomTime, Col::Unit, TCellEditor::FreeNumber, "-3", "1", "1", "1", false},
        {Cmd::RandomTime, Col::Value, TCellEditor::FreeNumber, "4", "4", "6", "4", false},
        {Cmd::RandomTemperature, Col::Value, TCellEditor::FreeNumber, "2.5", "35", "40", "35",
         true},
        {Cmd::IfOD, Col::Unit, TCellEditor::FreeNumber, "0.75", ">=", "0.75", "0.75", false},
        {Cmd::SetSpeed, Col::Value, TCellEditor::FreeNumber, "", "2000", "rpm", "2000", false},
        {Cmd::SetSpeed, Col::GoTo, TCellEditor::Digits, "", "2000", "rpm", "", false},
        {Cmd::SetSpeed, Col::Repeat, TCellEditor::Digits, "3", "2000", "rpm", "3", false},
    };
    // Each case starts from a fresh program with GoTo 9 in row 1, so the cleared GoTo shows that
    // empty text empties a Digits cell, while empty text in a FreeNumber cell keeps the default,
    // as SetSpeed's 2000 shows.
    for (const auto& c : cases) {
        TProfilingProgram program;
        Choose(program, 1, c.command);
        program.SetCell(Col::GoTo, 1, "9");
        const std::string error = WriteTyped(program, Vocab, 1, c.col, c.editor, c.typed);
        SCOPED_TRACE(Vocab.Commands[size_t(c.command)] + " <- \"" + c.typed + "\"");
        // A refused number, such as 2.5 for the random temperature, returns a message and leaves
        // Value and Unit at 35 and 40; some whole numbers are changed instead of refused, as 0 and
        // -3 both become 1.
        EXPECT_EQ(!error.empty(), c.error);
        EXPECT_EQ(program.Cell(Col::Value, 1), c.value);
        EXPECT_EQ(program.Cell(Col::Unit, 1), c.unit);
        EXPECT_EQ(program.Cell(c.col, 1), c.cell);
    }
}

TEST(ProfilingEditing, ChosenListItemGoesIntoTheCell) {
    TProfilingProgram program;
    Choose(program, 1, Cmd::HoldFor);
    // Index 2 of the time units is "hrs".
    WriteChoice(program, Vocab, 1, Col::Unit, TCellEditor::TimeUnits, 2);
    EXPECT_EQ(program.Cell(Col::Unit, 1), "hrs");
    Choose(program, 2, Cmd::IfGrowthRate);
    WriteChoice(program, Vocab, 2, Col::Value, TCellEditor::Comparisons, 4);
    EXPECT_EQ(program.Cell(Col::Value, 2), "=");
    // Comparisons has five items, so index 5 is past the end and the cell keeps "=".
    WriteChoice(program, Vocab, 2, Col::Value, TCellEditor::Comparisons, 5); // out of range
    EXPECT_EQ(program.Cell(Col::Value, 2), "=");
}

// Row 5 of this program jumps to 6; rows hold their number in Value to be told apart.
TProfilingProgram Numbered(int rows = 13, int filled = 12) {
    TProfilingProgram program(rows);
    for (int row = 1; row <= filled; ++row) {
        Choose(program, row, Cmd::SetSpeed);
        program.SetCell(Col::Value, row, std::to_string(row));
    }
    // A jump needs row 5 to exist, so shorter grids get none.
    if (rows > 5)
        program.SetCell(Col::GoTo, 5, "6");
    return program;
}

TEST(ProfilingRows, InsertGrowsAFullGridAndDropsAnEmptyLastRowOtherwise) {
    TProfilingProgram full = Numbered();
    // All twelve step rows are filled, so inserting adds a row, 13 becoming 14; step numbers are
    // renumbered and contents shift down one, but GoTo text is kept as written.
    full.InsertRowBefore(3);
    EXPECT_EQ(full.RowCount(), 14);
    EXPECT_EQ(Row(full, 3), (std::vector<std::string>{"3", "", "", "", "", "", "", ""}));
    EXPECT_EQ(full.Cell(Col::Value, 4), "3");
    EXPECT_EQ(full.Cell(Col::Value, 13), "12");
    EXPECT_EQ(full.Cell(Col::Step, 13), "13");
    EXPECT_EQ(full.Cell(Col::GoTo, 6), "6"); // the jump moved with its row, unchanged

    TProfilingProgram partial = Numbered(13, 11);
    // The last row is empty, so it is dropped and the count stays 13; old row 11 ends up in row
    // 12.
    partial.InsertRowAfter(3);
    EXPECT_EQ(partial.RowCount(), 13);
    EXPECT_EQ(partial.Cell(Col::Command, 4), "");
    EXPECT_EQ(partial.Cell(Col::Value, 3), "3");
    EXPECT_EQ(partial.Cell(Col::Value, 12), "11");

    TProfilingProgram last = Numbered(13, 11);
    // Row 12 is empty here as well, yet inserting after the last row grows the grid to 14.
    last.InsertRowAfter(12); // after the last row the grid grows
    EXPECT_EQ(last.RowCount(), 14);
    EXPECT_EQ(last.Cell(Col::Step, 13), "13");
    EXPECT_EQ(last.Cell(Col::Value, 11), "11");
}

TEST(ProfilingRows, DeleteClearAddAndBlank) {
    TProfilingProgram program = Numbered();
    // Rows below 3 move up and are renumbered; the jump from old row 5 now sits in row 4, still
    // reading "6".
    program.DeleteRow(3);
    EXPECT_EQ(program.RowCount(), 12);
    EXPECT_EQ(program.Cell(Col::GoTo, 4), "6"); // jumps are never renumbered
    EXPECT_EQ(program.Cell(Col::Value, 3), "4");
    EXPECT_EQ(program.Cell(Col::Step, 3), "3");
    EXPECT_EQ(program.Cell(Col::Value, 11), "12");

    program.ClearRow(2);
    EXPECT_EQ(Row(program, 2), (std::vector<std::string>{"2", "", "", "", "", "", "", ""}));
    // Appends a numbered empty row.
    program.AddRow();
    EXPECT_EQ(program.RowCount(), 13);
    EXPECT_EQ(program.Cell(Col::Step, 12), "12");
    program.Blank();
    // Blank empties every step row and keeps the count of 13.
    EXPECT_EQ(program, TProfilingProgram(13));

    // The only step row is cleared, never removed; row 0 is never touched.
    TProfilingProgram single = Numbered(2, 1);
    single.DeleteRow(1);
    EXPECT_EQ(single, TProfilingProgram(2));
    single.DeleteRow(0);
    single.InsertRowBefore(0);
    single.ClearRow(0);
    EXPECT_EQ(single, TProfilingProgram(2));
}

} // namespace
} // namespace kyt
