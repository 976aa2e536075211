/*
 * Drives TProfilingLogic through a recording FakeView inside a temporary application folder, whose
 * "Profiling" subfolder holds the saved programs. The tests cover cell editing, saving and loading
 * program files, the checks on program names and file contents, locking during a run, and the
 * random-decision files written by the timer and by Stop. SetUp calls RefillPrograms before each
 * fixture test, as the window does, so load and delete indices refer to the list the view was last
 * shown. Some tests call the free file functions directly rather than going through the logic.
 */
#include "experiment/profiling_logic.h"
#include "tests/experiment/profiling_vocabulary.h"
#include "tests/support/temp_folder.h"

#include <algorithm>

#include <gtest/gtest.h>

namespace kyt {
namespace {

using Col = TProfilingProgram::Column;
using test::ReadFile;
using test::WriteFile;

// Records every call the logic makes, in the order made. Confirm answers with `answer` and
// AskRandomFile with `randomFile`, so a test sets the user's replies before the step that asks,
// then checks the question, folder and name that were put to the user.
struct FakeView final : IProfilingView {
    int shown = 0;
    std::vector<int> selectedRows;
    std::vector<bool> lockLooks;
    std::vector<std::string> programs, names, errors, questions;
    bool answer = true;
    std::optional<std::filesystem::path> randomFile;
    std::string randomFolder, randomName;

    void ShowProgram() override { ++shown; }
    void SelectRow(int row) override { selectedRows.push_back(row); }
    void ShowLocked(bool locked) override { lockLooks.push_back(locked); }
    void ShowPrograms(const std::vector<std::string>& texts) override { programs = texts; }
    void ShowProgramName(const std::string& name) override { names.push_back(name); }
    void ShowError(const std::string& message) override { errors.push_back(message); }
    bool Confirm(const std::string& question) override {
        questions.push_back(question);
        return answer;
    }
    std::optional<std::filesystem::path> AskRandomFile(const std::filesystem::path& folder,
                                                       const std::string& name) override {
        randomFolder = folder.string();
        randomName = name;
        return randomFile;
    }
};

// Counts only '\n' bytes, so a CR LF file whose last line also ends in a break gives its exact
// line count.
size_t LineCount(const std::string& bytes) {
    return size_t(std::count(bytes.begin(), bytes.end(), '\n'));
}

class ProfilingLogicTest : public ::testing::Test {
protected:
    test::TempFolder applDir;
    TExperiment experiment{"New Experiment 05-03-2024 14:30", "", TPortState::posIdle};
    FakeView view;
    // Members are built in declaration order, so the folder, experiment and view exist before
    // logic takes them; the last argument reappears at the end of RandomName.
    TProfilingLogic logic{view, test::Vocabulary(), applDir.path(), experiment, "00000000001234"};

    // As the window does when it is made.
    void SetUp() override { logic.RefillPrograms(); }

    // Opens the editor of (col, row) and closes it with a chosen item or typed text.
    void Edit(int row, int col, int chosen, const std::string& typed = {}) {
        const TCellEditor editor = logic.SelectCell(row, col);
        // A failing ASSERT here returns from Edit only, so the calling test goes on with its later
        // edits; the message names the cell.
        ASSERT_NE(editor, TCellEditor::None) << "row " << row << " col " << col;
        logic.CloseEditor(row, col, editor, chosen, typed);
    }
    // Set temperature 37 °C; Hold for 2 hrs, Go to step 1, Repeat 3; If OD >= 1.5, True 1.
    void TypeFourRowProgram() {
        // Trims the grid to the title row and three step rows, so the saved file has 2 + 8 × 4 =
        // 34 lines.
        while (logic.Program().RowCount() > 4)
            logic.DeleteRow(logic.Program().RowCount() - 1);
        // Choices index the command vocabulary: 1 is "Set temperature", 2 "Hold for", 5 "If OD";
        // time unit 2 is "hrs".
        Edit(1, Col::Command, 1);
        Edit(2, Col::Command, 2);
        Edit(2, Col::Value, -1, "2");
        Edit(2, Col::Unit, 2);
        Edit(2, Col::GoTo, -1, "1");
        Edit(2, Col::Repeat, -1, "3");
        Edit(3, Col::Command, 5);
        Edit(3, Col::Unit, -1, "1.5");
        Edit(3, Col::True, -1, "1");
    }
    std::filesystem::path Programs() const { return applDir / "Profiling"; }
};

TEST_F(ProfilingLogicTest, EditorWritesBackOnlyToTheCellItOpenedOn) {
    EXPECT_EQ(logic.SelectCell(1, Col::Command), TCellEditor::Commands);
    // The editor opened on row 1 is closed on row 2, so nothing is written and row 1 keeps its
    // empty Command.
    logic.CloseEditor(2, Col::Command, TCellEditor::Commands, 5, {}); // the grid moved on
    EXPECT_EQ(logic.Program().Cell(Col::Command, 1), "");
    // Item 13 is the random-temperature command, whose Value defaults to 35, so the refused 7.5
    // leaves 35 and one error.
    Edit(1, Col::Command, 13);
    Edit(1, Col::Value, -1, "7.5"); // a random range end must be whole
    EXPECT_EQ(view.errors.size(), 1u);
    EXPECT_EQ(logic.Program().Cell(Col::Value, 1), "35");

    // The wheel's selection opens nothing and only clears the flag; so does a locked program.
    logic.wheeled = true;
    EXPECT_EQ(logic.SelectCell(1, Col::Command), TCellEditor::None);
    EXPECT_FALSE(logic.wheeled);
    logic.SetLocked(true);
    EXPECT_EQ(logic.SelectCell(1, Col::Command), TCellEditor::None);
}

TEST_F(ProfilingLogicTest, DefaultProgramFileBytes) {
    logic.btnSaveClick("Experiment");
    // gtest evaluates the streamed message only when the assertion fails, so front() is never
    // called on an empty list.
    ASSERT_TRUE(view.errors.empty()) << view.errors.front();
    const std::string bytes = ReadFile(Programs() / "Experiment.txt");
    // Two count lines plus 13 rows × 8 columns give 2 + 104 = 106 lines.
    EXPECT_EQ(LineCount(bytes), 106u);
    EXPECT_EQ(bytes.size(), 274u);
    // Column count 8, row count 13, then the Step column from its title down, which shows cells
    // are written column by column: 3 + 4 + 6 + 3 × 3 = 22 bytes.
    EXPECT_EQ(bytes.substr(0, 22), "8\r\n13\r\nStep\r\n1\r\n2\r\n3\r\n");
}

TEST_F(ProfilingLogicTest, TypedProgramSavesExactlyAndLoadsBackEqual) {
    TypeFourRowProgram();
    logic.btnSaveClick("Four rows");
    ASSERT_TRUE(view.errors.empty()) << view.errors.front();
    const std::string bytes = ReadFile(Programs() / "Four rows.txt");
    EXPECT_EQ(LineCount(bytes), 34u);
    EXPECT_EQ(bytes.size(), 161u);
    // The last Value cells 37, 2 and >= are followed by the Unit column; the degree sign is saved
    // as one byte, and \x43 spells C because a hex escape would otherwise take the letter as one
    // more digit.
    EXPECT_NE(bytes.find("\r\n37\r\n2\r\n>=\r\nUnit\r\n\xB0\x43\r\nhrs\r\n1.5\r\n"),
              std::string::npos);
    const TProfilingProgram typed = logic.Program();

    // Adding a row makes the program differ from the file, so an equal result proves the load
    // replaced it.
    logic.btnAddRowClick();
    logic.RefillPrograms();
    ASSERT_EQ(view.programs, std::vector<std::string>{"Four rows"});
    logic.btnLoadClick(0);
    EXPECT_EQ(logic.Program(), typed);
    EXPECT_EQ(logic.currentStep, 1);
    EXPECT_EQ(view.names, std::vector<std::string>{"Four rows"});
}

TEST_F(ProfilingLogicTest, SaveRefusesNamesThatLeaveTheFolder) {
    const struct {
        std::string name, message;
    } cases[] = {
        {"", "Please enter program name"},
        {"../x", "A program name cannot contain / \\ : * ? \" < > | or control characters."},
        {"a:b", "A program name cannot contain / \\ : * ? \" < > | or control characters."},
        {"tab\there", "A program name cannot contain / \\ : * ? \" < > | or control characters."},
        {".", "A program name cannot be made of dots only."},
        {"..", "A program name cannot be made of dots only."},
        {" .. ", "A program name cannot be made of dots only."},
    };
    for (const auto& c : cases) {
        view.errors.clear();
        logic.btnSaveClick(c.name);
        EXPECT_EQ(view.errors, std::vector<std::string>{c.message}) << c.name;
    }
    // is_empty throws when the folder is missing, so this also shows the folder exists while no
    // refused name created a file in it.
    EXPECT_TRUE(std::filesystem::is_empty(Programs()));

    // A file that cannot be written is named with the reason.
    view.errors.clear();
    // A directory of the file's name makes the write fail.
    std::filesystem::create_directory(Programs() / "Taken.txt");
    logic.btnSaveClick("Taken");
    ASSERT_EQ(view.errors.size(), 1u);
    // The message quotes the file path and puts the reason after the closing quote and a colon.
    EXPECT_NE(view.errors[0].find("Taken.txt\": "), std::string::npos) << view.errors[0];
    // find and rfind agree only if the file name occurs once in the message.
    EXPECT_EQ(view.errors[0].find("Taken.txt"), view.errors[0].rfind("Taken.txt"));
}

TEST_F(ProfilingLogicTest, RefusedFilesChangeNothing) {
    TypeFourRowProgram();
    // A step other than the default shows that a refused load keeps currentStep as well.
    logic.btnSetClick("3");
    const TProfilingProgram before = logic.Program();
    // Sixteen empty cells, one line break each: 8 columns × 2 rows.
    const std::string cells(8 * 2, '\n');
    // cells.substr(3) drops three of the sixteen breaks, which gives the "13 of its 16 cells" in
    // that message; the huge row count is named in its message even though cells follow it.
    const struct {
        std::string label, bytes, why;
    } cases[] = {
        {"columns 7", "7\r\n2\r\n" + std::string(7 * 2 * 2, '\n'), "7 columns"},
        {"rows 0", "8\r\n0\r\n", "row count 0"},
        {"rows 10^9", "8\r\n1000000000\r\n" + cells, "row count 1000000000"},
        {"cut short", "8\r\n2\r\n" + cells.substr(3), "ends after 13 of its 16 cells"},
        {"count not a number", "8\r\nten\r\n" + cells, "column and row counts"},
        {"empty", "", "column and row counts"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // bad.txt is the only file in the folder, so it is item 0 after the refill.
        WriteFile(Programs() / "bad.txt", c.bytes);
        logic.RefillPrograms();
        view.errors.clear();
        logic.btnLoadClick(0);
        ASSERT_EQ(view.errors.size(), 1u);
        EXPECT_NE(view.errors[0].find("bad.txt"), std::string::npos) << view.errors[0];
        EXPECT_NE(view.errors[0].find(c.why), std::string::npos) << view.errors[0];
        EXPECT_EQ(logic.Program(), before);
        EXPECT_EQ(logic.currentStep, 3);
    }
    EXPECT_TRUE(view.names.empty());
}

TEST_F(ProfilingLogicTest, ReaderAcceptsLfLinesAMissingLastBreakAndEitherEncoding) {
    // Two-row programs whose Unit cell of row 1 is "°C", written four ways.
    auto file = [](const std::string& degree, const std::string& eol, bool lastBreak) {
        // Cells in file order, column by column: each pair is a column's title and its row-1 cell;
        // nullptr marks the Unit cell, filled with the degree form under test.
        const char* cells[] = {"Step",       "1",  "Command", "Set temperature",
                               "Value",      "37", "Unit",    nullptr,
                               "Go to step", "",   "Repeat",  "",
                               "True",       "",   "Else",    ""};
        std::string text = "8" + eol + "2" + eol;
        for (const char* cell : cells)
            text += (cell ? std::string(cell) : degree + "C") + eol;
        // Cuts only the final break, so the Else cell ends the file with no line ending.
        if (!lastBreak)
            text.resize(text.size() - eol.size());
        return text;
    };
    const struct {
        std::string label, bytes;
    } cases[] = {
        {"Windows-1252, CR LF", file("\xB0", "\r\n", true)},
        {"UTF-8 with byte-order mark, LF", "\xEF\xBB\xBF" + file("\xC2\xB0", "\n", true)},
        {"UTF-8 with byte-order mark", "\xEF\xBB\xBF" + file("\xC2\xB0", "\r\n", true)},
        {"no last line break", file("\xB0", "\r\n", false)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::string error;
        const std::optional<TProfilingProgram> program = ParseProgramFile(c.bytes, error);
        ASSERT_TRUE(program) << error;
        EXPECT_EQ(program->RowCount(), 2);
        // Every form reads back with the degree sign in UTF-8; the literal is split so the hex
        // escape stops before C.
        EXPECT_EQ(program->Cell(Col::Unit, 1), "\xC2\xB0"
                                               "C");
        EXPECT_EQ(program->Cell(Col::Else, 1), "");
    }
}

// Text whose Windows-1252 bytes happen to be valid UTF-8 comes back as it was typed; a name as
// long as the edit takes still gets its file.
TEST_F(ProfilingLogicTest, SavedTextAndLongNamesComeBackAsTyped) {
    // 128 two-byte letters make a 256-byte name.
    std::string longName;
    for (int i = 0; i < 128; ++i)
        longName += "Ж";
    for (const std::string text : {"ï»¿", "Ã©", "Â°C", "plain"}) {
        SCOPED_TRACE(text);
        TProfilingProgram program(2);
        program.SetCell(Col::Unit, 1, text);
        program.SetCell(Col::Command, 1, "Ã©Ã©");
        // Every pass saves to this same path, which is why one program is listed at the end.
        const std::filesystem::path file = ProgramFilePath(Programs(), longName);
        ASSERT_TRUE(SaveProgramFile(program, file));
        std::string error;
        const std::optional<TProfilingProgram> back = LoadProgramFile(file, error);
        ASSERT_TRUE(back) << error;
        EXPECT_EQ(*back, program);
    }
    EXPECT_EQ(ListPrograms(Programs()).size(), 1u);
}

TEST_F(ProfilingLogicTest, EachListedItemKeepsItsOwnFile) {
    // A directory whose name has an extension is not listed; only the two files are.
    std::filesystem::create_directories(Programs() / "folder.dir");
    TProfilingProgram one(2), two(3);
    one.SetCell(Col::Command, 1, "Stop");
    two.SetCell(Col::Command, 2, "Pause");
    ASSERT_TRUE(SaveProgramFile(one, Programs() / "note.txt"));
    ASSERT_TRUE(SaveProgramFile(two, Programs() / "notes.md"));
    logic.RefillPrograms();
    // Both files are shown as "note", so each list item must load and delete by its own file, not
    // by the shown name.
    ASSERT_EQ(view.programs, (std::vector<std::string>{"note", "note"}));

    // Item 1 is notes.md, the three-row program.
    logic.btnLoadClick(1);
    EXPECT_EQ(logic.Program(), two);
    logic.btnLoadClick(0);
    EXPECT_EQ(logic.Program(), one);

    logic.btnDeleteClick(1);
    EXPECT_TRUE(std::filesystem::exists(Programs() / "note.txt"));
    EXPECT_FALSE(std::filesystem::exists(Programs() / "notes.md"));
    logic.btnDeleteClick(1); // already gone: ignored
    EXPECT_TRUE(view.errors.empty());
}

TEST_F(ProfilingLogicTest, BlankSetAndClone) {
    TypeFourRowProgram();
    // A refused confirmation keeps the typed program.
    view.answer = false;
    logic.btnNewClick();
    EXPECT_EQ(logic.Program().Cell(Col::Command, 1), "Set temperature");
    view.answer = true;
    logic.currentStep = 2;
    logic.btnNewClick();
    // Clearing keeps the row count: the four-row grid becomes a blank four-row program, and the
    // step returns to 0.
    EXPECT_EQ(logic.Program(), TProfilingProgram(4));
    EXPECT_EQ(logic.currentStep, 0);
    EXPECT_EQ(view.questions,
              std::vector<std::string>(
                  2, "Are you sure you want to clear the current program and start new one?"));

    logic.btnSetClick("3");
    logic.btnSetClick("x"); // ignored
    logic.btnSetClick("20");
    // The step is set to 20 even though the four-row grid has no row 20.
    EXPECT_EQ(logic.currentStep, 20);
    EXPECT_EQ(view.selectedRows, std::vector<int>{3}); // row 20 does not exist: none selected

    TProfilingProgram source(6);
    source.SetCell(Col::Command, 5, "Stop");
    logic.CloneProfiling(source, 5);
    EXPECT_EQ(logic.Program(), source);
    EXPECT_EQ(logic.currentStep, 5);
}

TEST_F(ProfilingLogicTest, LockedProgramCannotBeChanged) {
    // Start locks the program; every change below is then ignored, Save included.
    logic.btnStartClick();
    EXPECT_TRUE(logic.locked);
    const TProfilingProgram before = logic.Program();
    logic.InsertRowBefore(1);
    logic.DeleteRow(1);
    logic.btnAddRowClick();
    logic.btnNewClick();
    logic.btnSetClick("4");
    logic.btnSaveClick("Experiment");
    EXPECT_EQ(logic.Program(), before);
    EXPECT_EQ(logic.currentStep, 0);
    EXPECT_FALSE(std::filesystem::exists(Programs() / "Experiment.txt"));
    logic.btnStopClick();
    // Start and Stop each told the view the lock state once.
    EXPECT_EQ(view.lockLooks, (std::vector<bool>{true, false}));
    EXPECT_TRUE(view.questions.empty()); // no random decisions: nothing asked
}

TEST(ProfilingRandomFileName, TheUnitAndTheExtensionAlwaysFit) {
    std::string longName;
    for (int i = 0; i < 128; ++i)
        longName += "\xE6\xBC\xA2"; // 384 bytes
    const std::string name = RandomFileName(longName, "../../../../zz");
    // With four bytes for ".txt" the file name stays within 255 bytes.
    EXPECT_LE(name.size() + 4, 255u);
    // Separators in the unit become underscores; " random " and the 14-byte unit make the 22 bytes
    // kept after the cut name.
    EXPECT_TRUE(name.ends_with(" random .._.._.._.._zz")) << name;
    // The kept part is a byte prefix of the long name.
    EXPECT_TRUE(longName.starts_with(name.substr(0, name.size() - 22)));
    EXPECT_EQ(RandomFileName("Run: 1", "KYT1"), "Run_ 1 random KYT1");
}

TEST_F(ProfilingLogicTest, RandomDecisionFiles) {
    // The experiment name's colon becomes an underscore, followed by " random " and the last
    // constructor argument.
    EXPECT_EQ(logic.RandomName(), "New Experiment 05-03-2024 14_30 random 00000000001234");
    const auto tmp = applDir / "Tmp random profiling saves" /
                     "New Experiment 05-03-2024 14_30 random 00000000001234.txt";
    logic.TimerTmpSaveRandomTimer();
    EXPECT_FALSE(std::filesystem::exists(tmp));
    logic.RandomList = {"a 1", "b \xC2\xB0"};
    logic.TimerTmpSaveRandomTimer();
    // A byte-order mark, then each decision followed by CR LF.
    EXPECT_EQ(ReadFile(tmp), "\xEF\xBB\xBF"
                             "a 1\r\nb \xC2\xB0\r\n");

    // Stop: Yes and a chosen file writes it; the list is emptied.
    view.randomFile = applDir / "chosen.txt";
    logic.btnStopClick();
    EXPECT_EQ(view.questions,
              std::vector<std::string>{"Would you like to save random temperature profiling?"});
    EXPECT_EQ(view.randomFolder, applDir.path().string());
    EXPECT_EQ(view.randomName, logic.RandomName());
    EXPECT_EQ(ReadFile(applDir / "chosen.txt"), ReadFile(tmp));
    EXPECT_TRUE(logic.RandomList.empty());

    // No: nothing written, emptied all the same.
    logic.RandomList = {"c"};
    view.answer = false;
    view.randomFile = applDir / "other.txt";
    logic.btnStopClick();
    EXPECT_FALSE(std::filesystem::exists(applDir / "other.txt"));
    EXPECT_TRUE(logic.RandomList.empty());

    // A file that cannot be written is named, and the decisions are kept.
    logic.RandomList = {"d"};
    view.answer = true;
    view.randomFile = applDir / "missing" / "x.txt";
    logic.btnStopClick();
    ASSERT_EQ(view.errors.size(), 1u);
    EXPECT_NE(view.errors[0].find("x.txt"), std::string::npos);
    // Unlike the two cases above, the failed write leaves the list as it was.
    EXPECT_EQ(logic.RandomList, std::vector<std::string>{"d"});
}

} // namespace
} // namespace kyt
