/*
 * Drives the best-fit window logic through its fake view and the Demo frame. Batteries run off the
 * calling thread and post their results through the QueuePoster, so each step that starts one is
 * followed by Settle, which drains posted tasks until the logic is no longer busy. The tests cover
 * choosing and accepting a fit per volume, saving the calibration file and reading it back into a
 * port's coefficients, refused and failing saves, autocalibration, and scripted batteries that
 * return non-finite or stale results.
 */
#include "calibration/calibration_file.h"
#include "calibration/form_curve_logic.h"
#include "link/dlq_port.h"
#include "link/od_models.h"
#include "numeric/nonlinear_fit.h"
#include "tests/calibration/fake_curve.h"
#include "tests/support/queue_poster.h"
#include "tests/support/temp_folder.h"

#include <chrono>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace kyt {
namespace {

using namespace std::chrono_literals;

// Waits long enough for batteries on a heavily loaded machine.
constexpr auto BatteryWait = 120s;

class FormCurveLogicTest : public testing::Test {
protected:
    // `logic` is built after `view` and `poster`, and `frame` after `logic` and `folder`, as their
    // declaration order requires. The default battery argument is empty; ScriptedCurveLogicTest
    // passes its own.
    explicit FormCurveLogicTest(TBatteryRunner::Battery battery = {})
        : logic(view, poster, std::move(battery)),
          frame(logic, folder / "Demo" / (test::DemoUnit + ".stdb"), folder / "Tmp" / "Demo") {
        std::filesystem::create_directories(folder / "Demo");
        std::filesystem::create_directories(folder / "Tmp" / "Demo");
        // Every test starts with a frequency file present, so the tests can see whether closing
        // removes it or keeps it.
        test::WriteFile(folder / "Tmp" / "Demo" / (test::DemoUnit + ".txt"), "20000");
        logic.SetUnitFrames({&frame});
    }

    void Prepare(std::size_t k) {
        frame.PrepareVolume(k);
        Settle();
    }
    void Settle() {
        // Runs posted tasks, including each battery's posted result, until the logic is idle. The
        // assertion fails if BatteryWait passes first.
        ASSERT_TRUE(poster.drainUntil([&] { return !logic.Busy(); }, BatteryWait));
    }
    std::size_t IndexOf(const std::string& name) {
        const auto& list = logic.List();
        for (std::size_t i = 0; i < list.size(); ++i)
            if (list[i].FormulaName == name)
                return i;
        // Returns 0 after recording the failure, so the test goes on with a wrong but valid index.
        ADD_FAILURE() << name;
        return 0;
    }
    std::filesystem::path File() const { return frame.CalibrationFile(); }
    std::filesystem::path HertzFile() const {
        return folder / "Tmp" / "Demo" / (test::DemoUnit + ".txt");
    }

    test::TempFolder folder;
    test::QueuePoster poster;
    test::FakeCurveView view;
    TFormCurveLogic logic;
    test::DemoFrame frame;
};

TEST_F(FormCurveLogicTest, DemoWithLinearChosenForBothVolumesGivesTheFixtureODs) {
    Prepare(0);
    EXPECT_EQ(view.volumes, (std::vector<int>{10, 15}));
    EXPECT_EQ(view.currentVolume, 0u);
    // Manual mode enables the formula list, which Auto leaves disabled.
    logic.ModeChanged(TFormCurveLogic::TMode::Manual);
    EXPECT_TRUE(view.listEnabled);
    logic.FormulaClicked(IndexOf("Linear Gauss"));
    EXPECT_EQ(view.parameters.back(), "Linear Gauss");
    logic.SelectCalibrationClicked();

    logic.VolumeChanged(1);
    Settle();
    EXPECT_EQ(view.currentVolume, 1u);
    logic.FormulaClicked(IndexOf("Linear Gauss"));
    logic.SelectCalibrationClicked();
    logic.SaveClicked();
    EXPECT_THAT(view.messages, testing::IsEmpty());
    EXPECT_EQ(view.closed, 1);
    EXPECT_EQ(frame.written, 1);
    EXPECT_EQ(test::ReadFile(File()), test::DemoLinearFile);

    // The setup frame's way: the file into the port's table, then the OD of 8000 Hz.
    TDLQPort port;
    port.SetCoefficients(ToCoefficients(ReadCalibrationFile(File())));
    // Volume 12 lies between the two calibrated volumes; at 30, outside them, the OD comes out as
    // -99.
    const std::pair<float, double> ods[] = {
        {10, 1.72054002449672}, {15, 1.52921961879449}, {12, 1.68391913732547}, {30, -99}};
    for (const auto& [volume, od] : ods)
        EXPECT_NEAR(double(ComputeOD(port.GetCoefficients(), volume, 8000, 0).Value), od,
                    std::fabs(od) * 1e-9);

    // Written by this window: closing drops the frequency file and its emptied folder.
    logic.Closing();
    EXPECT_EQ(frame.calibrated, std::vector<bool>{true});
    EXPECT_FALSE(std::filesystem::exists(folder / "Tmp" / "Demo"));
}

TEST_F(FormCurveLogicTest, AutoFollowsTheRuleAndShowsTheChosenFit) {
    // The battery runs on a worker: this thread's library settings stay as they were.
    SelectOptimizer(OptimizerAnnealing);
    // The optimizer is switched after the battery has finished; the assertion below shows the
    // battery did not change it on this thread.
    Prepare(0);
    EXPECT_EQ(CurrentOptimizer(), OptimizerAnnealing);
    SelectOptimizer(OptimizerMarquardt);
    // Busy is set once for the battery and cleared once when its result arrives.
    EXPECT_EQ(view.busy, (std::vector<bool>{true, false}));
    ASSERT_EQ(view.names.size(), logic.List().size());
    EXPECT_EQ(view.selected, BestFitIndex(logic.List()));
    const TFormulaClass& chosen = logic.List()[view.selected];
    EXPECT_EQ(view.correlations, chosen.Correlations);
    EXPECT_EQ(view.parameters.back(), chosen.FormulaName);
    EXPECT_FALSE(view.listEnabled);

    // The chart: the seven standards, and the fit from -0.2 to 2 (the last unit OD is 1.07).
    EXPECT_EQ(view.chart.pointX.size(), 7u);
    EXPECT_EQ(view.chart.pointY.back(), 5);
    ASSERT_FALSE(view.chart.curveX.empty());
    EXPECT_DOUBLE_EQ(view.chart.curveX.front(), -0.2);
    EXPECT_DOUBLE_EQ(view.chart.curveX.back(), 2);
    // From -0.2 to 2 in steps of 0.01 gives 2.2 / 0.01 + 1 = 221 points.
    EXPECT_EQ(view.chart.curveX.size(), 221u);

    logic.ModeChanged(TFormCurveLogic::TMode::Manual);
    logic.FormulaClicked(IndexOf("Linear Gauss"));
    // Returning to Auto reselects the rule's best fit and discards the manual choice.
    logic.ModeChanged(TFormCurveLogic::TMode::Auto);
    EXPECT_EQ(view.selected, BestFitIndex(logic.List()));
    EXPECT_EQ(view.parameters.back(), chosen.FormulaName);
}

TEST_F(FormCurveLogicTest, SaveNeedsEveryVolumeAndReselectingIsRefused) {
    Prepare(0);
    logic.SelectCalibrationClicked();
    logic.SelectCalibrationClicked();
    // The second click on the same accepted fit is refused; only volume 10 is then accepted, so
    // Save refuses next.
    EXPECT_THAT(
        view.messages,
        testing::ElementsAre("Current calibration is already selected, no need to reselect it."));
    logic.SaveClicked();
    ASSERT_EQ(view.messages.size(), 2u);
    EXPECT_EQ(view.messages[1], "Not all volume calibrations were selected:\n"
                                "Choose volumes from \"Select volumes list\",\n"
                                "and then click \"Select Calibration\" button to accept a "
                                "calibration.");
    EXPECT_EQ(view.closed, 0);
    EXPECT_FALSE(std::filesystem::exists(File()));

    // Discard empties the accepted blocks.
    logic.DiscardClicked();
    EXPECT_TRUE(logic.FinalList().Lines().empty());
}

TEST_F(FormCurveLogicTest, FailedWriteShowsWhyKeepsTheOldFileAndTheWindow) {
    test::WriteFile(File(), "old calibration");
    test::WriteFile(HertzFile(), "frequencies");
    Prepare(0);
    logic.SelectCalibrationClicked();
    logic.VolumeChanged(1);
    Settle();
    logic.SelectCalibrationClicked();
    {
        // While this guard is in scope, the write of the new calibration fails.
        test::FileSizeLimit full(16);
        logic.SaveClicked();
    }
    ASSERT_EQ(view.messages.size(), 1u);
    EXPECT_THAT(view.messages[0], testing::StartsWith("Could not write " + File().string() + ": "));
    EXPECT_EQ(view.closed, 0);
    EXPECT_EQ(test::ReadFile(File()), "old calibration");
    // Both accepted blocks, 2 × 7 lines, survive the failed write.
    EXPECT_EQ(logic.FinalList().Lines().size(), 14u);

    // A later Save succeeds with the same list.
    logic.SaveClicked();
    EXPECT_EQ(view.closed, 1);
    EXPECT_EQ(ReadCalibrationFile(File()).Blocks.size(), 2u);
}

TEST_F(FormCurveLogicTest, ClosingWithoutSaveKeepsTheFrequencyFileBesideAnOlderCalibration) {
    test::WriteFile(File(), "1\n");
    Prepare(0);
    // No new calibration was saved here, but an older file exists: the frame is still reported
    // calibrated, and the frequency file stays.
    logic.Closing();
    EXPECT_EQ(frame.calibrated, std::vector<bool>{true});
    EXPECT_TRUE(std::filesystem::exists(HertzFile()));
}

TEST_F(FormCurveLogicTest, AutocalibrationOfZigZagStandardsWritesLinearGauss) {
    // These zigzag standards give the same Linear Gauss a and b that the battery test finds for
    // them.
    frame.ods = {0, 20, 0, 20, 0, 20, 0};
    Prepare(0);
    logic.AutocalibrationClicked();
    Settle();
    ASSERT_TRUE(poster.drainUntil([&] { return view.closed == 1; }, BatteryWait));
    const TCalibrationFile file = ReadCalibrationFile(File());
    ASSERT_EQ(file.Blocks.size(), 2u);
    const auto& block = file.Blocks[0].Lines;
    EXPECT_EQ(block[TCalibrationBlock::VolumeLine], "@10");
    EXPECT_EQ(block[TCalibrationBlock::ModelLine], "Linear Gauss y = a + b.x");
    const TCoefficients table = ToCoefficients(file);
    // Entries 3 and 4 of the first volume's row hold those a and b.
    EXPECT_NEAR(double(table[0][3]), 8.70773762942703, 8.70773762942703 * 1e-9);
    EXPECT_NEAR(double(table[0][4]), -0.270431452668358, 0.270431452668358 * 1e-9);
    EXPECT_EQ(file.Blocks[1].Lines[TCalibrationBlock::VolumeLine], "@15");
}

// A battery whose fits are given by the test, recording the points it got.
std::vector<TFormulaClass> ScriptedFits(const std::vector<double>& x, const std::vector<double>&) {
    // Listed first, the 15 ml Linear Gauss has the smaller s but a NAN parameter; the Linear
    // Singular after it is finite.
    if (x.size() == 7 && x[1] > 0.13) // the 15 ml standards
        return {{"y = a + b.x", "Linear Gauss", {"a=1", "b=NAN"}, {"n=7", "s=0.1"}},
                {"y = a + b.x", "Linear Singular", {"a=1", "b=2"}, {"n=7", "s=0.2"}}};
    return {{"y = a + b.x", "Linear Gauss", {"a=1", "b=2"}, {"n=7", "s=0.1"}}};
}

class ScriptedCurveLogicTest : public FormCurveLogicTest {
protected:
    ScriptedCurveLogicTest() : FormCurveLogicTest(ScriptedFits) {}
};

TEST_F(ScriptedCurveLogicTest, FitsWithoutFiniteParametersAreNeverAccepted) {
    Prepare(1);
    // The rule picks the NAN fit for 15 ml, so Select has to refuse it.
    ASSERT_EQ(view.selected, 0u);
    logic.SelectCalibrationClicked();
    EXPECT_THAT(view.messages, testing::ElementsAre("The selected fit has no finite parameters."));
    EXPECT_TRUE(logic.FinalList().Lines().empty());

    view.messages.clear();
    logic.AutocalibrationClicked();
    ASSERT_TRUE(poster.drainUntil([&] { return !view.messages.empty(); }, BatteryWait));
    // Autocalibration refuses the whole save for 15 ml rather than write a partial file.
    EXPECT_THAT(view.messages, testing::ElementsAre("No usable fit for 15 ml; nothing was saved."));
    EXPECT_FALSE(std::filesystem::exists(File()));
    EXPECT_EQ(view.closed, 0);
}

TEST_F(ScriptedCurveLogicTest, AStaleBatteryResultIsDropped) {
    // The 15 ml battery is asked for first and the 10 ml one replaces it before either result is
    // drained. Only the 10 ml result, one fit with b=2, may remain, and the final drain runs any
    // late posts.
    frame.PrepareVolume(1);
    frame.PrepareVolume(0);
    Settle();
    poster.drain();
    ASSERT_EQ(logic.List().size(), 1u);
    EXPECT_EQ(logic.List()[0].Parameters[1], "b=2");
    EXPECT_EQ(view.currentVolume, 0u);
}

} // namespace
} // namespace kyt
