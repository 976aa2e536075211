#pragma once

#include "experiment/profiling_program.h"

#include <string>
#include <string_view>

namespace kyt {

// The in-cell editor a program cell opens with.
enum class TCellEditor {
    None,
    Commands,         // the command list
    FreeNumber,       // a number typed
    Comparisons,      // the comparison list
    TimeUnits,        // the time-unit list
    ProbabilityUnits, // the probability-unit list
    Digits,           // a row number or a count, digits only
};

// Which editor cell (col, row) opens. None while `locked`, when the selection came from the
// mouse wheel, in the title row and the number column, and where the row's command takes no
// such value. A command cannot be chosen below a row whose command still lacks its unit.
TCellEditor EditorFor(const TProfilingProgram& program, const TProfilingVocabulary& vocabulary,
                      int row, int col, bool locked, bool wheeled);

// Writes an item chosen in a list editor into cell (col, row). A command empties the rest of
// its row and puts the command's default Value and Unit.
void WriteChoice(TProfilingProgram& program, const TProfilingVocabulary& vocabulary, int row,
                 int col, TCellEditor editor, int index);

// Writes text typed in a free or digits editor into cell (col, row). A free number is written
// only when not empty; a Value sets the unit of commands that have a fixed one; the range ends
// of the random commands are whole numbers, 0 or less becoming "1". Digits are written even
// when empty. Returns the message for text that cannot go in (the cell then keeps its text).
std::string WriteTyped(TProfilingProgram& program, const TProfilingVocabulary& vocabulary, int row,
                       int col, TCellEditor editor, std::string_view text);

} // namespace kyt
