/*
 * Decides which in-cell editor a profiling program cell opens with, and writes what the operator
 * picks or types back into the program. A row's command is found by mapping its Command cell
 * through the vocabulary. The Timed and Branching sets decide which of the jump and Repeat columns
 * apply to a command. Choosing a command clears the row and seeds Value and Unit from DefaultsOf.
 * A typed Value for a fixed-unit command refills Unit from UnitOf.
 */
#include "experiment/profiling_editing.h"

#include <charconv>
#include <initializer_list>

namespace kyt {

namespace {

using Cmd = TProfilingCommand;
using Col = TProfilingProgram::Column;

// A linear membership test over a short list of commands.
bool OneOf(Cmd command, std::initializer_list<Cmd> commands) {
    for (Cmd c : commands)
        if (c == command)
            return true;
    return false;
}

// Commands with a Value, Go to step and Repeat.
constexpr std::initializer_list<Cmd> Timed = {
    Cmd::SetTemperature, Cmd::HoldFor,   Cmd::FastSetTemperature, Cmd::SetMeasTime, Cmd::SetSpeed,
    Cmd::SetRSLongitude, Cmd::SetVolume, Cmd::RandomTemperature,  Cmd::RandomTime};
// Commands that branch to True or Else.
constexpr std::initializer_list<Cmd> Branching = {Cmd::IfOD, Cmd::RandomGoto, Cmd::IfGrowthRate};

// The texts put into Value and Unit when a command is chosen. For the comparison commands, Value
// holds the operator and Unit the threshold. For the random commands, they hold the two range
// ends, or a percentage and its unit.
struct TDefaults {
    const char* Value;
    const char* Unit;
};

TDefaults DefaultsOf(Cmd command) {
    switch (command) {
    case Cmd::SetTemperature:
    case Cmd::FastSetTemperature:
        return {"37", "\xC2\xB0"
                      "C"};
    case Cmd::HoldFor:
        return {"30", "min"};
    case Cmd::SetMeasTime:
        return {"10", "min"};
    case Cmd::IfOD:
    case Cmd::IfGrowthRate:
        return {">=", "1"};
    case Cmd::SetSpeed:
        return {"2000", "rpm"};
    case Cmd::SetRSLongitude:
        return {"1", "sec"};
    case Cmd::SetVolume:
        return {"10", "ml"};
    case Cmd::RandomTemperature:
        return {"35", "40"};
    case Cmd::RandomTime:
        return {"1", "6"};
    case Cmd::RandomGoto:
        return {"50", "%"};
    default:
        // Commands that take no value get an empty Value and Unit.
        return {"", ""};
    }
}

// The unit a typed Value implies, or nullptr.
const char* UnitOf(Cmd command) {
    switch (command) {
    case Cmd::SetTemperature:
    case Cmd::FastSetTemperature:
        return "\xC2\xB0"
               "C";
    case Cmd::SetMeasTime:
        return "min";
    case Cmd::SetSpeed:
        return "rpm";
    case Cmd::SetRSLongitude:
        return "sec";
    case Cmd::SetVolume:
        return "ml";
    default:
        // HoldFor and the comparison and random commands have a chosen or typed second cell, so no
        // unit is forced on them.
        return nullptr;
    }
}

// A range end of the random commands: a whole number, 0 or less made "1".
bool WholeRangeEnd(std::string_view text, std::string& cell) {
    long long value = 0;
    const char* end = text.data() + text.size();
    // from_chars accepts no leading '+' or spaces and must consume the whole text, so "+3" and "3
    // " are refused.
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || stop != end)
        return false;
    // For example, "-2" becomes "1" and "5" stays "5".
    cell = value <= 0 ? std::string("1") : std::string(text);
    return true;
}

} // namespace

TCellEditor EditorFor(const TProfilingProgram& program, const TProfilingVocabulary& vocabulary,
                      int row, int col, bool locked, bool wheeled) {
    // Row 0 is the title row and column 0 the step number. A selection made with the wheel never
    // opens an editor, so scrolling does not start editing.
    if (wheeled || locked || row < 1 || col < 1 || row >= program.RowCount() ||
        col >= TProfilingProgram::ColCount)
        return TCellEditor::None;
    const Cmd command = vocabulary.CommandOf(program.Cell(Col::Command, row));
    switch (col) {
    case Col::Command: {
        // row - 1 exists because row is at least 1 here.
        const Cmd above = vocabulary.CommandOf(program.Cell(Col::Command, row - 1));
        // A command that needs a unit but has none blocks choosing a command in the row below it,
        // so rows get completed from the top down.
        const bool aboveLacksUnit =
            program.Cell(Col::Unit, row - 1).empty() &&
            OneOf(above, {Cmd::SetTemperature, Cmd::HoldFor, Cmd::FastSetTemperature,
                          Cmd::SetMeasTime, Cmd::IfOD, Cmd::SetSpeed, Cmd::SetRSLongitude,
                          Cmd::SetVolume, Cmd::IfGrowthRate});
        return aboveLacksUnit ? TCellEditor::None : TCellEditor::Commands;
    }
    case Col::Value:
        if (OneOf(command, {Cmd::IfOD, Cmd::IfGrowthRate}))
            return TCellEditor::Comparisons;
        if (OneOf(command, Timed) || command == Cmd::RandomGoto)
            return TCellEditor::FreeNumber;
        return TCellEditor::None;
    case Col::Unit:
        // The Unit cell opens only once the row has a Value.
        if (program.Cell(Col::Value, row).empty())
            return TCellEditor::None;
        if (command == Cmd::HoldFor)
            return TCellEditor::TimeUnits;
        if (command == Cmd::RandomGoto)
            return TCellEditor::ProbabilityUnits;
        if (OneOf(command, {Cmd::IfOD, Cmd::RandomTemperature, Cmd::RandomTime, Cmd::IfGrowthRate}))
            return TCellEditor::FreeNumber;
        return TCellEditor::None;
    case Col::GoTo:
    case Col::Repeat:
        // Go to step and Repeat apply only to the timed commands. True and Else fall to the
        // default case below and apply only to the branching ones.
        return OneOf(command, Timed) ? TCellEditor::Digits : TCellEditor::None;
    default:
        return OneOf(command, Branching) ? TCellEditor::Digits : TCellEditor::None;
    }
}

void WriteChoice(TProfilingProgram& program, const TProfilingVocabulary& vocabulary, int row,
                 int col, TCellEditor editor, int index) {
    const std::vector<std::string>* items = nullptr;
    switch (editor) {
    case TCellEditor::Commands:
        items = &vocabulary.Commands;
        break;
    case TCellEditor::Comparisons:
        items = &vocabulary.Comparisons;
        break;
    case TCellEditor::TimeUnits:
        items = &vocabulary.TimeUnits;
        break;
    case TCellEditor::ProbabilityUnits:
        items = &vocabulary.ProbabilityUnits;
        break;
    // Editors without a list (FreeNumber, Digits, None) write nothing here.
    default:
        return;
    }
    // A negative or too large index writes nothing.
    if (index < 0 || size_t(index) >= items->size())
        return;
    program.SetCell(col, row, (*items)[size_t(index)]);
    if (editor != TCellEditor::Commands)
        return;
    // A new command clears every cell from Value to the last column, so the old command's jumps
    // and counts cannot linger.
    for (int c = Col::Value; c < TProfilingProgram::ColCount; ++c)
        program.SetCell(c, row, {});
    // The list index is taken as the enum value, so the vocabulary's Commands list must follow
    // TProfilingCommand's order.
    const TDefaults defaults = DefaultsOf(Cmd(index));
    program.SetCell(Col::Value, row, defaults.Value);
    program.SetCell(Col::Unit, row, defaults.Unit);
}

std::string WriteTyped(TProfilingProgram& program, const TProfilingVocabulary& vocabulary, int row,
                       int col, TCellEditor editor, std::string_view text) {
    if (editor == TCellEditor::Digits) {
        // Digits are written as typed, an empty text included, which clears a jump or count.
        program.SetCell(col, row, std::string(text));
        return {};
    }
    // An empty free number leaves the cell unchanged.
    if (editor != TCellEditor::FreeNumber || text.empty())
        return {};
    const Cmd command = vocabulary.CommandOf(program.Cell(Col::Command, row));
    std::string cell(text);
    // For the random commands each range end must be a whole number. Otherwise the message is
    // returned and nothing is written.
    if (OneOf(command, {Cmd::RandomTemperature, Cmd::RandomTime}) && !WholeRangeEnd(text, cell))
        return "\"" + std::string(text) + "\" is not a whole number.";
    program.SetCell(col, row, std::move(cell));
    // Only a typed Value refreshes the fixed unit. For example, SetSpeed with "1500" also sets
    // Unit to "rpm".
    if (col == Col::Value)
        if (const char* unit = UnitOf(command))
            program.SetCell(Col::Unit, row, unit);
    return {};
}

} // namespace kyt
