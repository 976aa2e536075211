// A unit's advanced measurement on a manual clock, fed by the frame parser and the state merge
// the way received packets feed it, against a port that records its frames.
#include "experiment/advanced_measurement.h"
#include "link/frame_parser.h"
#include "link/kyt_globs.h"
#include "link/state_merge.h"
#include "tests/experiment/unit_run_fixture.h"
#include "tests/link/merge_fakes.h"

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

namespace kyt {
namespace {

using test::TimedFrames;

// Keeps every step text the unit shows, in order, so a test can compare the whole sequence of
// progress labels, for example "1/3", "2/3", "3/3", "0/0".
struct StepLabel final : IAdvancedMeasurementView {
    std::vector<std::string> shown;
    void ShowStep(const std::string& text) override { shown.push_back(text); }
};

class AdvancedMeasurementTest : public ::testing::Test {
protected:
    // The parser's advanced-measurement hook points at measurements, so each parsed packet reaches
    // the unit the way a received packet would. The merge registers ordinary points into the fake
    // registrar. With these settings OD 2.69 starts a series and OD 2.34 does not.
    AdvancedMeasurementTest() {
        // 20 ml, linear calibration OD = 0.5 + 2 log10(50000 / f).
        run.port->SetVolumeValue(20);
        run.port->SetProgramVersionDevice("9H");
        run.port->SetCoefficients({{20, 1, 50000, 0.5L, 2}});
        TParserHooks hooks;
        hooks.advancedMeasurement = &measurements;
        parser.SetHooks(hooks);
        merge.SetRegistrar(&registrar);
        unit.SetView(&label);
        unit.SetEnabled(true);
        unit.Settings = {3, 10, 1, 2.5L};
    }
    // Mirrors the calibration set in the constructor. For 4000 Hz: 50000 / 4000 = 12.5, log10 is
    // about 1.097, times 2 plus 0.5 gives about 2.69. 6000 Hz gives about 2.34 and 20000 Hz about
    // 1.30.
    static long double OD(int32_t hz) { return 0.5L + 2 * std::log10(50000.0L / hz); }

    // A packet of the unit with a frequency, its run bit and reverse-spin period, arriving now.
    void Packet(int32_t hz, char run_bit = '1', const std::string& rs = "03") {
        // "F%05d" zero-pads to five digits, so "F" plus five digits plus the terminator fits in 8
        // bytes for any rate up to 99999 Hz. For 4000 Hz, run bit '1' and "03", the text is
        // "s1#d03#F04000#I?" followed by the unit ID and "9H".
        char f[8];
        std::snprintf(f, sizeof f, "F%05d", hz);
        const std::string text =
            std::string("s") + run_bit + "#d" + rs + "#" + f + "#I?" + test::UnitRun::ID + "9H";
        // The raw bytes and their arrival time travel on a separate holder port; the parse result
        // is applied to run.port, the unit under test.
        TDLQPort holder;
        holder.SetData(reinterpret_cast<const uint8_t*>(text.data()), int32_t(text.size()));
        holder.SetLastActivity(run.clock.now());
        run.Stamp();
        merge.MergeParsed(*run.port, parser.ParsePacket(*run.port, holder));
        run.Stamp();
    }
    // The frames the unit was given, without the OD display codes the parser sends back.
    TimedFrames Frames() {
        TimedFrames frames = run.Take();
        // rfind with position 0 only matches at the start, so this drops exactly the frames that
        // begin with "FF 5B".
        std::erase_if(frames, [](const auto& f) { return f.second.rfind("FF 5B", 0) == 0; });
        return frames;
    }
    std::vector<long double> RegisteredODs() const {
        std::vector<long double> ods;
        // Only rows whose data flag is set carry an OD; other registrar rows are skipped.
        for (const auto& row : registrar.rows)
            if (row.data)
                ods.push_back(row.value);
        return ods;
    }

    KytGlobs globs;
    test::UnitRun run{&globs.PortList};
    TFrameParser parser{globs};
    TStateMerge merge{globs, parser};
    test::FakeRegistrar registrar;
    std::vector<std::string> traced;
    // Members are built in declaration order, so run exists before this constructor uses it, and
    // unit below can be taken from measurements. Trace lines collect in traced, where withheld
    // points show up.
    TAdvancedMeasurements measurements{
        run, run.sender, [this](const std::string& id) { return run.ports.FindID(id); },
        [this](const std::string& line, TTimeStamp) { traced.push_back(line); }};
    TAdvancedMeasurement& unit = measurements.Of(test::UnitRun::ID);
    StepLabel label;
};

TEST_F(AdvancedMeasurementTest, ASeriesGivesOnePointTheTrimmedMean) {
    const std::string rs1 = "FF 25 01 25 23";
    // The series starts at t = 0 with this reading, so rs1 goes out at once, RUN 10.1 s later and
    // MEAS1 50 ms after that. The second reading at 12000 repeats the same offsets, giving 22100
    // and 22150.
    Packet(4000);                       // OD 2.69 reaches the threshold: reading 1
    unit.Settings.MeasurementCount = 5; // applies to the next series
    run.Advance(12000);
    Packet(3000); // reading 2
    run.Advance(11000);
    EXPECT_EQ(Frames(), (TimedFrames{{0, rs1},
                                     {10100, "RUN"},
                                     {10150, "MEAS1"},
                                     {12000, rs1},
                                     {22100, "RUN"},
                                     {22150, "MEAS1"}}));
    EXPECT_TRUE(RegisteredODs().empty()) << "readings are withheld";
    // With N = 3 the sorted readings are about 2.69 (4000 Hz), 2.81 (3500 Hz) and 2.94 (3000 Hz).
    // The trimmed mean keeps only the middle one, OD(3500). The labels still end in "/3" although
    // MeasurementCount was changed to 5 during the series.
    Packet(3500); // reading 3 ends the series

    const std::vector<long double> ods = RegisteredODs();
    ASSERT_EQ(ods.size(), 1u);
    EXPECT_NEAR(double(ods[0]), double(OD(3500)), 1e-12) << "N = 3: the middle reading";
    // Only the single registered result is fed as a new OD; the two rows before it carry no data.
    EXPECT_EQ(registrar.fedNewOD, (std::vector<bool>{false, false, true}));
    EXPECT_EQ(label.shown, (std::vector<std::string>{"1/3", "2/3", "3/3", "0/0"}));
    EXPECT_FALSE(unit.Running());
    // Once the series is over, a minute passes without any frame.
    run.Advance(60000);
    EXPECT_TRUE(Frames().empty());
}

TEST_F(AdvancedMeasurementTest, AUnitThatDoesNotRunIsToldToAndItsPeriodIsLeftWhenRight) {
    // A run bit of '0' makes the unit send RUN at 100 ms. Period "01" leaves rs1 unsent, which the
    // first test does send for "03". The series frames then follow at 10100, 10200 and 10250.
    Packet(4000, '0', "01");
    run.Advance(11000);
    EXPECT_EQ(Frames(),
              (TimedFrames{{100, "RUN"}, {10100, "RUN"}, {10200, "RUN"}, {10250, "MEAS1"}}));
}

TEST_F(AdvancedMeasurementTest, UncheckingOrUnpluggingEndsTheSeriesWithoutResult) {
    // Both ways of ending a series run in turn. Frames() consumes what was sent, and the label and
    // the enabled state are reset, so the second pass starts clean.
    for (const bool unplug : {false, true}) {
        Packet(4000, '1', "01");
        run.Advance(5000);
        if (unplug)
            run.Unplug();
        else
            unit.SetEnabled(false);
        run.Advance(60000);
        EXPECT_TRUE(Frames().empty()) << unplug;
        EXPECT_EQ(label.shown.back(), "0/0") << unplug;
        EXPECT_FALSE(unit.Running()) << unplug;
        EXPECT_TRUE(RegisteredODs().empty()) << unplug;
        label.shown.clear();
        unit.SetEnabled(true);
    }
}

TEST_F(AdvancedMeasurementTest, APointWhileTheSeriesIsNotWaitingIsWithheldAndTraced) {
    Packet(4000, '1', "01");
    run.Advance(5000);
    // At 5 s the series is still in its interval before RUN, so this point is neither registered
    // nor counted. The count stays at 1, and one trace line containing "withheld" is written.
    Packet(4500); // during the interval
    EXPECT_TRUE(RegisteredODs().empty());
    ASSERT_EQ(traced.size(), 1u);
    EXPECT_NE(traced[0].find("withheld"), std::string::npos) << traced[0];
    EXPECT_EQ(unit.currentCount(), 1);
    run.Advance(6000);
    // The two frames are RUN and MEAS1 at about 10.1 s. No rs1 is sent because the period was
    // "01".
    EXPECT_EQ(Frames().size(), 2u) << "the series goes on";
}

// "Set" arms a series without a reading: the next point, whatever its OD, is its first.
TEST_F(AdvancedMeasurementTest, AnArmedSeriesTakesTheNextPointAsItsFirstReading) {
    unit.Settings.MeasurementCount = 4;
    // Returns true when it arms the series and false while one is already armed or running.
    ASSERT_TRUE(unit.CreateAdvancedMeasureSettingsThread());
    EXPECT_EQ(label.shown, (std::vector<std::string>{"0/4"}));
    EXPECT_TRUE(unit.Armed());
    EXPECT_FALSE(unit.CreateAdvancedMeasureSettingsThread()) << "one series at a time";
    run.Advance(60000);
    EXPECT_TRUE(Frames().empty()) << "armed, not started";

    // Once armed, even a point below the threshold becomes reading 1, and it is withheld from the
    // registrar.
    Packet(20000, '1', "01"); // OD 1.30, below the threshold
    EXPECT_TRUE(RegisteredODs().empty());
    EXPECT_TRUE(unit.Running());
    EXPECT_EQ(unit.currentCount(), 1);
    EXPECT_EQ(label.shown.back(), "1/4");
    EXPECT_FALSE(unit.CreateAdvancedMeasureSettingsThread());

    // Unticking the box disarms as it stops.
    unit.SetEnabled(false);
    // Arming after a stop succeeds again; the second SetEnabled(false) then disarms it and resets
    // the label to "0/0".
    ASSERT_TRUE(unit.CreateAdvancedMeasureSettingsThread());
    unit.SetEnabled(false);
    EXPECT_FALSE(unit.Armed());
    EXPECT_EQ(label.shown.back(), "0/0");
    unit.SetEnabled(true);
    // With nothing armed, this below-threshold point is ordinary and is registered.
    Packet(20000);
    EXPECT_EQ(RegisteredODs().size(), 1u);
}

TEST_F(AdvancedMeasurementTest, PointsBelowTheThresholdOrWhileDisabledAreOrdinary) {
    Packet(6000); // OD 2.34
    unit.SetEnabled(false);
    Packet(4000);
    EXPECT_EQ(RegisteredODs().size(), 2u);
    EXPECT_EQ(unit.currentCount(), 0);
    // A MeasurementCount of 2 is below the minimum of 3, so even a point above the threshold stays
    // ordinary.
    unit.Settings.MeasurementCount = 2;
    unit.SetEnabled(true);
    Packet(4000);
    EXPECT_EQ(RegisteredODs().size(), 3u) << "fewer than 3 readings start no series";
}

} // namespace
} // namespace kyt
