/*
 * Drives TFormEditorLogic through fakes: FakeView keeps what the logic shows and answers its
 * questions, FakeUnit records the commands sent to the unit, and QueuePoster holds posted work
 * until the test drains it. Each fixture writes the demo calibration file into a temporary folder,
 * and Load reads it and drains until the battery is done. The battery is injected: by default it
 * returns one fixed linear fit, the derived fixtures return no fit or one with a NaN parameter,
 * and an empty Battery runs the real fitting, whose numbers the refit test checks.
 */
#include "calibration/calibration_editor.h"
#include "calibration/calibration_text.h"
#include "demo_fixture.h"
#include "tests/calibration/fake_experiment_units.h"
#include "tests/support/queue_poster.h"
#include "tests/support/temp_folder.h"

#include <chrono>
#include <cmath>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace kyt {
namespace {

using namespace std::chrono_literals;
using test::DemoUnit;
using ::testing::ElementsAre;

// Long enough for a battery on a heavily loaded machine.
constexpr auto BatteryWait = std::chrono::milliseconds(120s);

// Each Show call replaces its stored copy, so after an action the fields hold the last state
// shown; messages, readings and questions accumulate.
struct FakeView final : IEditorView {
    std::vector<std::string> volumes, curves, messages, parameters, correlations;
    std::vector<TStdRow> grid;
    std::vector<std::vector<std::string>> readings;
    TEditorChart chart;
    std::optional<std::filesystem::path> saveAs;
    void ShowVolumes(const std::vector<std::string>& items, std::size_t) override {
        volumes = items;
    }
    void ShowGrid(const std::vector<TStdRow>& rows) override { grid = rows; }
    void ShowCurves(const std::vector<std::string>& names, std::size_t) override { curves = names; }
    void ShowFit(const std::vector<std::string>& p, const std::vector<std::string>& c) override {
        parameters = p;
        correlations = c;
    }
    void ShowChart(const TEditorChart& c) override { chart = c; }
    void AddReading(const std::string& hz, const std::string& unitOD,
                    const std::string& od) override {
        readings.push_back({hz, unitOD, od});
    }
    void SetBusy(bool) override {}
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    // Records the question and returns `answer`, so a test picks Yes or No beforehand.
    bool Confirm(const std::string& q) override {
        questions.push_back(q);
        return answer;
    }
    std::vector<std::string> questions;
    bool answer = true;
    // An empty saveAs stands for Cancel.
    std::optional<std::filesystem::path> AskSaveFile(const std::filesystem::path&,
                                                     const std::string&) override {
        return saveAs;
    }
};

struct FakeUnit final : IEditorUnit {
    bool connected = true;
    std::vector<std::string> sent;
    bool Connected(const std::string&) override { return connected; }
    void Measure(const std::string& id) override { sent.push_back("measure " + id); }
    void StopDevice(const std::string& id) override { sent.push_back("stop " + id); }
};

TFormulaClass DemoLinear10() {
    // The default battery returns only this, so the curve list holds just "Linear Gauss".
    return {"y = a + b.x",
            "Linear Gauss",
            {"a=-0.131258092118792", "b=4.65346051228961"},
            {"n=7", "s=0.1"}};
}

class EditorTest : public ::testing::Test {
protected:
    explicit EditorTest(TBatteryRunner::Battery battery =
                            [](const std::vector<double>&, const std::vector<double>&) {
                                return std::vector<TFormulaClass>{DemoLinear10()};
                            })
        : logic(view, poster, unit, std::move(battery)) {
        file = folder / (DemoUnit + ".stdb");
        test::WriteFile(file, test::DemoLinearFile);
    }
    void Load() {
        logic.LoadCalibrationFile(file);
        // Fails the test if the battery has not finished within BatteryWait.
        ASSERT_TRUE(poster.drainUntil([&] { return !logic.Busy(); }, BatteryWait));
    }
    test::TempFolder folder;
    std::filesystem::path file;
    test::QueuePoster poster;
    FakeView view;
    FakeUnit unit;
    TFormEditorLogic logic;
};

TEST_F(EditorTest, LoadsTheFirstVolumeAndChoosesItsBestFit) {
    Load();
    EXPECT_THAT(view.volumes, ElementsAre("10ml", "15ml"));
    EXPECT_EQ(logic.id(), DemoUnit);
    // A header row plus seven standards; row 7 is standard 6 at OD 5.
    ASSERT_EQ(view.grid.size(), 8u);
    EXPECT_EQ(view.grid[0], (TStdRow{"Std#", "Std OD", "Unit OD", false}));
    EXPECT_EQ(view.grid[7], (TStdRow{"6", "5", "1.07058107428571", true}));
    EXPECT_THAT(view.curves, ElementsAre("Linear Gauss"));
    EXPECT_EQ(view.parameters.back(), "Linear Gauss");
    // Auto-scaled to the standards; the fit from -0.2 to the ceiling of Xmax.
    EXPECT_EQ(view.chart.Xmax, 2);
    EXPECT_EQ(view.chart.Ymax, 5);
    EXPECT_EQ(view.chart.Points.X.size(), 7u);
    // 221 points are (2 − (−0.2)) / 0.01 + 1, a sample every 0.01; with 3 as the new x limit it is
    // 3.2 / 0.01 + 1 = 321.
    ASSERT_EQ(view.chart.Curve.X.size(), 221u);
    EXPECT_DOUBLE_EQ(view.chart.Curve.X.front(), -0.2);
    logic.btnScaleClick(0, 3, 0, 10);
    EXPECT_EQ(view.chart.Curve.X.size(), 321u);
}

TEST_F(EditorTest, LiveReadingTakesItsOwnUnitsNextPacket) {
    Load();
    logic.btnMeasureClick();
    EXPECT_TRUE(logic.MeasureOD());
    // Another unit's ID is ignored and the reading stays pending.
    logic.MeasuredOD("00000000000999", 5000);
    EXPECT_TRUE(logic.MeasureOD()) << "another unit's packet leaves it pending";
    EXPECT_TRUE(view.readings.empty());
    logic.MeasuredOD(DemoUnit, 8000);
    EXPECT_FALSE(logic.MeasureOD());
    ASSERT_EQ(view.readings.size(), 1u);
    EXPECT_EQ(view.readings[0][0], "8000");
    // The unit OD equals log10(20000 / 8000), 20000 being the 10 ml block's blank value; the OD is
    // a + b·x = −0.131258 + 4.653461 × 0.397940 = 1.720540.
    EXPECT_EQ(view.readings[0][1], "0.397940008672038");
    EXPECT_EQ(view.readings[0][2], "1.72054002449672");
    // The measure command goes out first, then stop once the packet has come.
    EXPECT_THAT(unit.sent, ElementsAre("measure " + DemoUnit, "stop " + DemoUnit));

    unit.connected = false;
    logic.btnMeasureClick();
    EXPECT_FALSE(logic.MeasureOD());
    // Disconnected: no command is sent and the reading never turns pending.
    EXPECT_THAT(view.messages, ElementsAre("Please connect device with ID " + DemoUnit));
}

// A unit of the running experiment: asked first; Yes takes it out of the run and stops it before
// the reading, whose packet stays out of the experiment until the parser is done with it.
TEST_F(EditorTest, MeasuringAUnitOfTheRunningExperimentAsksFirst) {
    Load();
    test::FakeExperimentUnits experiment;
    experiment.running = {{DemoUnit, "Alpha"}};
    logic.SetExperiment(&experiment);
    unit.sent.clear();
    // No: nothing is sent and the unit stays in the run.
    view.answer = false;
    logic.btnMeasureClick();
    EXPECT_THAT(view.questions, ElementsAre(StopPartQuestion("Alpha", DemoUnit)));
    EXPECT_FALSE(logic.MeasureOD());
    EXPECT_TRUE(unit.sent.empty());
    EXPECT_TRUE(experiment.stopped.empty());

    view.answer = true;
    logic.btnMeasureClick();
    EXPECT_THAT(experiment.stopped, ElementsAre(DemoUnit));
    // Yes: stopped in the experiment and on the unit before the measure command.
    EXPECT_THAT(unit.sent, ElementsAre("stop " + DemoUnit, "measure " + DemoUnit));
    EXPECT_EQ(experiment.measuring[DemoUnit], 1);
    logic.MeasuredOD(DemoUnit, 8000);
    EXPECT_EQ(experiment.measuring[DemoUnit], 1) << "its packet is still being handled";
    poster.drain();
    // The count drops only when the posted work runs.
    EXPECT_EQ(experiment.measuring[DemoUnit], 0);
    logic.SetExperiment(nullptr);
}

class EditorWithoutFits : public EditorTest {
protected:
    EditorWithoutFits()
        : EditorTest([](const std::vector<double>&, const std::vector<double>&) {
              return std::vector<TFormulaClass>{};
          }) {}
};

TEST_F(EditorWithoutFits, AReadingWithoutAFitIsToldAfterThePacketAndAddsNoRow) {
    Load();
    logic.btnMeasureClick();
    // Without a fit the reading is dropped without throwing and without a message box inside
    // MeasuredOD; the message is posted and only shows once drained.
    EXPECT_NO_THROW(logic.MeasuredOD(DemoUnit, 8000));
    EXPECT_FALSE(logic.MeasureOD());
    EXPECT_TRUE(view.readings.empty());
    EXPECT_TRUE(view.messages.empty()) << "never a box inside the parser";
    poster.drain();
    ASSERT_EQ(view.messages.size(), 1u);
    EXPECT_NE(view.messages[0].find("Please select a curve model."), std::string::npos);

    // Save is refused and the file stays as it was.
    view.saveAs = file;
    logic.btnSaveClick();
    EXPECT_EQ(view.messages.back(), "Please select a curve model.");
    // The file is byte for byte as written by the fixture.
    EXPECT_EQ(test::ReadFile(file), test::DemoLinearFile);
}

class EditorWithNaNFit : public EditorTest {
protected:
    EditorWithNaNFit()
        : EditorTest([](const std::vector<double>&, const std::vector<double>&) {
              TFormulaClass fit = DemoLinear10();
              // One parameter that is not finite is enough for Save to refuse.
              fit.Parameters[1] = "b=NAN";
              return std::vector<TFormulaClass>{fit};
          }) {}
};

TEST_F(EditorWithNaNFit, SaveRefusesAFitWithoutFiniteParameters) {
    Load();
    view.saveAs = file;
    logic.btnSaveClick();
    EXPECT_THAT(view.messages, ElementsAre("The selected fit has no finite parameters."));
    EXPECT_EQ(test::ReadFile(file), test::DemoLinearFile);
}

TEST_F(EditorTest, SaveAddsTheExtensionOnlyWhenMissing) {
    Load();
    for (const auto& [given, written] :
         {std::pair{"x", "x.stdb"}, std::pair{"y.stdb", "y.stdb"}, std::pair{"Z.STDB", "Z.STDB"}}) {
        view.saveAs = folder / given;
        logic.btnSaveClick();
        EXPECT_TRUE(std::filesystem::exists(folder / written)) << given;
        EXPECT_FALSE(std::filesystem::exists(folder / (std::string(written) + ".stdb"))) << given;
    }
    view.saveAs.reset(); // Cancel
    const auto before = logic.CalibrationList();
    logic.btnSaveClick();
    // Cancel writes nothing and leaves the list as it was.
    EXPECT_EQ(logic.CalibrationList(), before);
}

TEST_F(EditorTest, RowOperations) {
    Load();
    const std::vector<TStdRow> loaded = logic.Rows(); // header + 7 standards
    const TStdRow cleared2{"2", "0.00", "0.000000000000000", false};
    {
        TFormEditorLogic& l = logic;
        // Values shift down but numbers stay by position: the new row reads 2, the old standard 2
        // moves to row 4 numbered 3, and the new last row gets 7.
        l.InsertRowBefore(3);
        const auto& rows = l.Rows();
        ASSERT_EQ(rows.size(), 9u);
        EXPECT_EQ(rows[3], cleared2);
        for (std::size_t r = 4; r <= 8; ++r) {
            EXPECT_EQ(rows[r].OD, loaded[r - 1].OD) << r;
            EXPECT_EQ(rows[r].UnitOD, loaded[r - 1].UnitOD) << r;
            EXPECT_EQ(rows[r].Used, loaded[r - 1].Used) << r;
        }
        EXPECT_EQ(rows[8].Num, "7");
        EXPECT_EQ(rows[4].Num, loaded[4].Num) << "the other numbers stay";
    }
    const struct {
        const char* what;
        void (TFormEditorLogic::*op)(std::size_t);
        std::size_t row;
        std::size_t size;
    } cases[] = {
        {"delete on the blank", &TFormEditorLogic::DeleteRow, 1, 9},
        {"clear on the blank", &TFormEditorLogic::ClearRow, 1, 9},
        {"delete the last", &TFormEditorLogic::DeleteRow, 8, 8},
        {"insert after row 1", &TFormEditorLogic::InsertRowAfter, 1, 9},
    };
    // Row 1 is the blank, so deleting or clearing it changes nothing; deleting row 8 takes back
    // the insert, and inserting after row 1 adds a cleared row 2.
    for (const auto& c : cases) {
        const auto before = logic.Rows();
        (logic.*c.op)(c.row);
        EXPECT_EQ(logic.Rows().size(), c.size) << c.what;
        // Where the size is kept, except for the insert, the rows must be unchanged.
        if (c.size == before.size() && c.op != &TFormEditorLogic::InsertRowAfter) {
            EXPECT_EQ(logic.Rows(), before) << c.what;
        }
    }
    // The row inserted after the blank takes number 1 with zeroed values.
    EXPECT_EQ(logic.Rows()[2], (TStdRow{"1", "0.00", "0.000000000000000", false}));
    EXPECT_EQ(logic.Rows()[3].OD, "0.5") << "the old row 2 moved down";
    EXPECT_EQ(view.grid, logic.Rows());
    // Cells of the blank and the headers are not edited.
    logic.SetCell(1, 1, "9");
    logic.SetCell(3, 1, "0.75");
    EXPECT_EQ(logic.Rows()[1].OD, "0");
    EXPECT_EQ(logic.Rows()[3].OD, "0.75");
}

class EditorBattery : public EditorTest {
protected:
    // An empty battery is the real one.
    EditorBattery() : EditorTest(TBatteryRunner::Battery{}) {}
};

TEST_F(EditorBattery, RefitOfFiveStandardsRewritesOnlyItsBlock) {
    Load();
    const auto original = logic.CalibrationList();
    // Two rows used: the warning, and the fits stay.
    const auto fits = logic.Fits();
    // With rows 3 to 7 unused, only the blank and standard 1 remain, under the minimum of 3.
    for (std::size_t r = 3; r <= 7; ++r)
        logic.SetUsed(r, false);
    logic.btnCalculateClick();
    EXPECT_THAT(view.messages, ElementsAre("Please select at least 3 standards."));
    EXPECT_FALSE(logic.Busy());
    EXPECT_EQ(logic.Fits(), fits);
    for (std::size_t r = 3; r <= 7; ++r)
        logic.SetUsed(r, r != 3 && r != 6); // standards 2 and 5 out

    // Five standards, so the real battery runs, asynchronously until drained.
    logic.btnCalculateClick();
    ASSERT_TRUE(poster.drainUntil([&] { return !logic.Busy(); }, BatteryWait));
    const auto& list = logic.Fits();
    const auto linear = std::find_if(list.begin(), list.end(), [](const TFormulaClass& f) {
        return f.FormulaName == "Linear Gauss";
    });
    ASSERT_NE(linear, list.end());
    logic.cbCurvesSelect(std::size_t(linear - list.begin()));
    view.saveAs = folder / "Refit";
    logic.btnSaveClick();

    const auto written = TextLines(test::ReadFile(folder / "Refit.stdb"));
    ASSERT_EQ(written.size(), original.size());
    EXPECT_EQ(written[1], "@10");
    EXPECT_EQ(written[2], "20000") << "the blank line stays";
    // The five used rows are written renumbered 0 to 4, with their OD and unit OD values.
    EXPECT_EQ(written[3], "Std#,0,1,2,3,4");
    EXPECT_EQ(written[4], "\"Std OD\",0,0.5,2,3,5");
    EXPECT_EQ(written[5], "\"Unit OD\",0,0.1249387366083,0.488116639021126,0.698970004336019,"
                          "1.07058107428571");
    EXPECT_EQ(written[6], "Linear Gauss y = a + b.x");
    const auto parameters = SplitCommaText(written[7]);
    ASSERT_EQ(parameters.size(), 2u);
    const auto a = ParseCalibrationReal(ValueAfterEquals(parameters[0]));
    const auto b = ParseCalibrationReal(ValueAfterEquals(parameters[1]));
    ASSERT_TRUE(a && b);
    // Relative tolerance of 1e-9 on the refit's a and b.
    EXPECT_NEAR(double(*a), -0.104833807521208, 1e-9 * 0.104833807521208);
    EXPECT_NEAR(double(*b), 4.62693661302572, 1e-9 * 4.62693661302572);
    const auto s = ParseCalibrationReal(ValueAfterEquals(linear->Correlations[1]));
    ASSERT_TRUE(s);
    EXPECT_NEAR(double(*s), 0.158029651240811, 1e-9 * 0.158029651240811);
    // The 15 ml block byte for byte.
    const std::string bytes = test::ReadFile(folder / "Refit.stdb");
    const std::string demo = test::DemoLinearFile;
    // Everything from the 15 ml block on is byte for byte as in the demo file.
    EXPECT_EQ(bytes.substr(bytes.find("@15")), demo.substr(demo.find("@15")));
    // The list in memory matches what was written.
    EXPECT_EQ(logic.CalibrationList(), written);
}

} // namespace
} // namespace kyt
