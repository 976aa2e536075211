// Simulated units on pseudo-terminals -> the main window's logic -> the baseline window's logic
// as the program joins them: the baseline timers and the 50 ms gaps between repeated frames run
// on a manual scheduler, the units answer in real time. The test thread plays the GUI thread by
// draining the poster.
#include "experiment/curve_charts.h"
#include "experiment/data_table.h"
#include "experiment/dm.h"
#include "experiment/main_baseline.h"
#include "experiment/main_logic.h"
#include "experiment/system_critical.h"
#include "link/dlq_port.h"
#include "link/host_frames.h"
#include "platform/serial_port_list.h"
#include "tests/experiment/fake_main_view.h"
#include "tests/support/manual_clock.h"
#include "tests/support/manual_scheduler.h"
#include "tests/support/queue_poster.h"
#include "tests/support/temp_folder.h"
#include "tools/unitsim/simulated_unit.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kyt {
namespace {

using namespace std::chrono_literals;
using unitsim::SimulatedUnit;

constexpr double Blank = 50000;
constexpr double TubeOD = 0.1234;
// Packets on a heavily loaded machine.
constexpr auto Patience = 30s;

struct RecordingView final : IBaselineView {
    int rowsChanged = 0;
    std::vector<std::string> messages;
    void RowsChanged() override { ++rowsChanged; }
    void ShowMessage(const std::string& text, bool error) override {
        messages.push_back((error ? "error: " : "") + text);
    }
    void ShowProgress(size_t, size_t) override {}
    bool Confirm(const std::string&) override { return true; }
};

class BaselineEndToEnd : public ::testing::Test {
protected:
    // A unit that reads TubeOD through the identity calibration and measures only when asked
    // (period 0), so that every data packet answers a request of the test or of the baseline.
    SimulatedUnit& AddUnit(const std::string& id, int wavelength = 600) {
        unitsim::UnitConfig config;
        config.deviceID = id;
        config.statusInterval = 200ms;
        config.settings.period = 0;
        config.settings.volume = 20;
        config.wavelength = wavelength;
        config.blankFrequency = Blank;
        config.curve = unitsim::ConstantOD(TubeOD);
        config.link = folder / "units" / ("ttyKYT" + std::to_string(units.size() + 1));
        SimulatedUnit& unit = *units.emplace_back(std::make_unique<SimulatedUnit>(config));
        configured.push_back(unit.PortPath());
        unit.Start();
        return unit;
    }
    TDLQPort* Port(const SimulatedUnit& unit) {
        return logic.Context().PortList.FindPort(unit.PortPath());
    }
    bool Identified(const SimulatedUnit& unit) {
        const TDLQPort* port = Port(unit);
        return port && port->DevType() == TDevType::dtKYT &&
               std::count(view.unitsFound.begin(), view.unitsFound.end(), unit.PortPath()) > 0;
    }
    // Starts the units and lists them in the baseline window as their setup frames would;
    // `calibrated` units get the identity calibration at 20 ml, the others none (their OD is
    // -99).
    void Start(const std::vector<SimulatedUnit*>& rack, const std::vector<bool>& calibrated) {
        ASSERT_TRUE(logic.Activate(""));
        ASSERT_TRUE(poster.drainUntil(
            [&] {
                return std::all_of(rack.begin(), rack.end(),
                                   [&](const SimulatedUnit* u) { return Identified(*u); });
            },
            Patience));
        // Each unit's live curves, in curve order, as its setup frame makes them.
        for (int32_t curve = 0; curve < int32_t(rack.size()); ++curve)
            for (const SimulatedUnit* unit : rack)
                if (Port(*unit)->CurveID() == curve)
                    liveCurves.CreateSeries(unit->State().deviceID, 0, unit->State().deviceID);
        for (size_t i = 0; i < rack.size(); ++i) {
            TDLQPort* port = Port(*rack[i]);
            if (calibrated[i])
                port->SetCoefficients({{20, 1, Blank, 0, 1}});
            baseline.Logic().Add(*port);
        }
    }
    TBaselineRow& Row(const SimulatedUnit& unit) {
        for (TBaselineRow& row : baseline.Logic().Rows())
            if (row.ID == unit.State().deviceID)
                return row;
        throw std::logic_error("no row");
    }
    void Select(std::initializer_list<const SimulatedUnit*> chosen) {
        for (TBaselineRow& row : baseline.Logic().Rows())
            row.Selected = std::any_of(chosen.begin(), chosen.end(), [&](const SimulatedUnit* u) {
                return u->State().deviceID == row.ID;
            });
    }
    enum class Frame { Run, Measure, Stop };
    static size_t Count(const SimulatedUnit& unit, Frame frame) {
        const std::vector<uint8_t> bytes = frame == Frame::Run       ? RunDeviceFrame()
                                           : frame == Frame::Measure ? MeasureFrames()[1]
                                                                     : StopDeviceFrame();
        const auto frames = unit.Received();
        return size_t(std::count_if(frames.begin(), frames.end(),
                                    [&](const auto& f) { return f.bytes == bytes; }));
    }
    // Lets the GUI thread run until the unit has received `n` such frames.
    bool Reaches(const SimulatedUnit& unit, Frame frame, size_t n) {
        return poster.drainUntil([&] { return Count(unit, frame) >= n; }, Patience);
    }
    // Lets the GUI thread run for a while: what was to reach a unit has reached it.
    void Settle() {
        poster.drainUntil([] { return false; }, 400ms);
    }
    // The unit's data rows of the live table that hold the tube's OD.
    size_t RowsWithOD(const SimulatedUnit& unit) {
        const TDataTable& table = logic.Context().dm.DevData();
        size_t rows = 0;
        for (size_t row = 0; row < table.RecordCount(); ++row)
            rows += table.Text(row, DevDataField::ID) == unit.State().deviceID &&
                    table.AsInteger(row, DevDataField::event) == int(TPortEvent::peData) &&
                    std::abs(table.AsFloat(row, DevDataField::od) - TubeOD) < 0.01;
        return rows;
    }
    std::vector<double> ODPoints(const SimulatedUnit& unit) {
        std::vector<double> y;
        const TSeriesStore& od = logic.Context().Plots.LiveOD;
        const int32_t curve = Port(unit)->CurveID();
        if (od.Has(curve))
            for (const TPlotPoint& point : od.Series(curve).Points)
                y.push_back(point.Y);
        return y;
    }
    // Asks the unit for one reading outside the baseline window and waits for its point. On a
    // heavily loaded machine the program can read the answer in one piece with the unit's next
    // status packet, which then registers no reading; the unit is asked again.
    void Record(const SimulatedUnit& unit) {
        const size_t before = ODPoints(unit).size();
        const auto recorded = [&] { return ODPoints(unit).size() > before; };
        for (int ask = 0; ask < 3 && !recorded(); ++ask) {
            Port(unit)->SendMeasureFrame(1);
            poster.drainUntil(recorded, 10s);
        }
        ASSERT_TRUE(recorded());
    }

    test::TempFolder folder;
    // The units go last, after the program has let go of their ports.
    std::vector<std::unique_ptr<SimulatedUnit>> units;
    std::vector<std::string> configured;

    test::ManualClock clock;
    test::QueuePoster poster;
    test::FakeMainView view;
    TSystemCritical critical;
    TMainLogic logic{view, critical, clock, poster, folder / "documents", [this] {
                         std::string list;
                         for (const std::string& path : configured)
                             list += path + ":";
                         return ListPresentSerialPorts(folder / "no-sysfs",
                                                       [list](const char*) { return list; });
                     }};
    TStoreCurveCharts liveCurves{{&logic.Context().Plots.LiveOD,
                                  &logic.Context().Plots.LiveGrowthRate,
                                  &logic.Context().Plots.LiveTemperature}};
    test::ManualScheduler scheduler;
    RecordingView baselineView;
    TMainBaseline baseline{logic, scheduler, baselineView};
};

// Each chosen unit gets Run at 0 and 50 ms and the reading request at 10000 and 10050 ms; its
// answer fills its Baseline cell and stops it, and is neither recorded nor plotted. A unit that
// cannot read its OD (-99) gives no baseline.
TEST_F(BaselineEndToEnd, MeasureSpinsAsksAndTheAnswerBecomesTheBaselineCellOnly) {
    std::filesystem::create_directories(folder / "units");
    SimulatedUnit& a = AddUnit("KYT00000000001");
    SimulatedUnit& b = AddUnit("KYT00000000002");
    Start({&a, &b}, {true, false});
    ASSERT_EQ(logic.Parser().Hooks().baseline, &baseline.Logic());

    Select({&a, &b});
    baseline.Logic().btnMeasureClick();
    for (const SimulatedUnit* unit : {&a, &b}) {
        EXPECT_TRUE(Reaches(*unit, Frame::Run, 1));
        EXPECT_TRUE(baseline.Logic().CheckForBaselineMeasuring(unit->State().deviceID));
    }
    scheduler.advanceMs(49);
    Settle();
    EXPECT_EQ(Count(a, Frame::Run), 1u) << "the second Run waits 50 ms";
    scheduler.advanceMs(1);
    EXPECT_TRUE(Reaches(a, Frame::Run, 2));
    EXPECT_TRUE(Reaches(b, Frame::Run, 2));
    scheduler.advanceMs(9949); // 9999 ms
    Settle();
    EXPECT_EQ(Count(a, Frame::Run), 2u);
    EXPECT_EQ(Count(a, Frame::Measure), 0u) << "the unit spins 10 s first";
    scheduler.advanceMs(1);
    EXPECT_TRUE(Reaches(a, Frame::Run, 3)); // the request's own Run
    Settle();
    EXPECT_EQ(Count(a, Frame::Measure), 0u);
    scheduler.advanceMs(50); // 10050 ms
    EXPECT_TRUE(Reaches(a, Frame::Measure, 1));
    EXPECT_TRUE(Reaches(b, Frame::Measure, 1));

    ASSERT_TRUE(poster.drainUntil(
        [&] {
            return !baseline.Logic().Pending(a.State().deviceID) &&
                   !baseline.Logic().Pending(b.State().deviceID);
        },
        Patience));
    EXPECT_EQ(Row(a).Baseline, "0.12");
    EXPECT_EQ(Row(a).Mark, TBaselineMark::None);
    EXPECT_EQ(Row(b).Baseline, "0.00");
    EXPECT_EQ(Row(b).Mark, TBaselineMark::Failed);
    // Stop twice, 50 ms apart, after the gap that follows the request.
    scheduler.advanceMs(50);
    for (const SimulatedUnit* unit : {&a, &b})
        EXPECT_TRUE(Reaches(*unit, Frame::Stop, 1));
    Settle();
    EXPECT_EQ(Count(a, Frame::Stop), 1u);
    scheduler.advanceMs(50);
    for (const SimulatedUnit* unit : {&a, &b}) {
        EXPECT_TRUE(Reaches(*unit, Frame::Stop, 2));
        EXPECT_EQ(RowsWithOD(*unit), 0u) << unit->State().deviceID;
        EXPECT_TRUE(ODPoints(*unit).empty());
    }
    EXPECT_FALSE(a.State().running);
    EXPECT_FLOAT_EQ(Port(a)->Baseline(), 0.0f) << "nothing applied before Set Baseline";
}

// Measure twice within 10 s: one timer, restarted; four Runs before the request. A unit that
// never answers is stopped 60 s after its request, its cell unchanged and its row failed; its
// readings are experiment points again.
TEST_F(BaselineEndToEnd, ASecondMeasureRestartsTheTimerAndAnUnansweredRequestEndsAfterAMinute) {
    std::filesystem::create_directories(folder / "units");
    SimulatedUnit& a = AddUnit("KYT00000000001");
    Start({&a}, {true});
    Select({&a});
    baseline.Logic().btnMeasureClick();
    scheduler.advanceMs(5000);
    baseline.Logic().btnMeasureClick();
    scheduler.advanceMs(100); // the gap after the second Run is over
    EXPECT_TRUE(Reaches(a, Frame::Run, 4));
    EXPECT_EQ(scheduler.pending(), 1u) << "one timer";
    a.IgnoreRunStop(2);        // the request goes unanswered
    scheduler.advanceMs(9899); // 14999 ms
    Settle();
    EXPECT_EQ(Count(a, Frame::Run), 4u);
    scheduler.advanceMs(51); // 15050 ms
    EXPECT_TRUE(Reaches(a, Frame::Measure, 1));
    EXPECT_EQ(Count(a, Frame::Run), 5u);

    scheduler.advanceMs(59949); // 74999 ms
    Settle();
    EXPECT_TRUE(baseline.Logic().Pending(a.State().deviceID));
    EXPECT_EQ(Count(a, Frame::Stop), 0u);
    scheduler.advanceMs(1); // 60 s after the request at 15000 ms
    EXPECT_FALSE(baseline.Logic().CheckForBaselineMeasuring(a.State().deviceID));
    EXPECT_EQ(Row(a).Mark, TBaselineMark::Failed);
    EXPECT_EQ(Row(a).Baseline, "0.00");
    EXPECT_TRUE(Reaches(a, Frame::Stop, 1));
    scheduler.advanceMs(50);
    EXPECT_TRUE(Reaches(a, Frame::Stop, 2));

    Record(a);
    EXPECT_EQ(RowsWithOD(a), 1u);
}

// Set Baseline rewrites every row of the units and rebuilds the curves 0.25 lower; later points
// come 0.25 lower too. A unit whose wavelength is 0 keeps its shown OD. Reset takes it all back.
TEST_F(BaselineEndToEnd, SetBaselineShiftsTheCurvesDownAndResetTakesThemBack) {
    std::filesystem::create_directories(folder / "units");
    SimulatedUnit& a = AddUnit("KYT00000000001");
    SimulatedUnit& c = AddUnit("KYT00000000003", 0);
    Start({&a, &c}, {true, true});
    // Running units: their readings are data rows, which the rebuild takes.
    for (SimulatedUnit* unit : {&a, &c}) {
        Port(*unit)->RunDevice();
        ASSERT_TRUE(poster.drainUntil([&] { return Port(*unit)->Status() == 1; }, Patience));
    }
    for (SimulatedUnit* unit : {&a, &c}) {
        Record(*unit);
        Record(*unit);
    }
    const std::vector<double> before = ODPoints(a);
    ASSERT_EQ(before.size(), 2u);
    EXPECT_NEAR(before[0], TubeOD, 1e-4);
    ASSERT_EQ(Port(c)->WaveLen(), 0);
    const long double shownC = Port(c)->Value();

    Row(a).Baseline = "0.25";
    Row(c).Baseline = "0.25";
    baseline.Logic().btnSetBaselineClick();
    EXPECT_EQ(baselineView.messages, std::vector<std::string>{"Baseline for all devices is set."});
    EXPECT_EQ(Row(a).Mark, TBaselineMark::Set);
    for (SimulatedUnit* unit : {&a, &c}) {
        const std::vector<double> after = ODPoints(*unit);
        ASSERT_EQ(after.size(), 2u);
        for (size_t i = 0; i < after.size(); ++i)
            EXPECT_NEAR(after[i], before[i] - 0.25, 1e-6) << unit->State().deviceID << " " << i;
    }
    const TDataTable& table = logic.Context().dm.DevData();
    for (size_t row = 0; row < table.RecordCount(); ++row)
        if (table.AsInteger(row, DevDataField::rtype) < 3) {
            EXPECT_FLOAT_EQ(table.AsFloat(row, DevDataField::Baseline), 0.25f) << row;
        }
    EXPECT_NEAR(double(Port(a)->Value()), TubeOD - 0.25, 1e-4);
    EXPECT_EQ(Port(c)->Value(), shownC) << "wavelength 0: the shown OD stays";
    EXPECT_FLOAT_EQ(Port(c)->Baseline(), 0.25f);

    Record(a);
    EXPECT_NEAR(ODPoints(a).back(), before[0] - 0.25, 1e-6) << "a later point";

    baseline.Logic().btnResetClick();
    EXPECT_EQ(Row(a).Baseline, "0.00");
    EXPECT_EQ(Row(a).Mark, TBaselineMark::Reset);
    EXPECT_FLOAT_EQ(Port(a)->Baseline(), 0.0f);
    const std::vector<double> reset = ODPoints(a);
    ASSERT_EQ(reset.size(), 3u);
    for (double y : reset)
        EXPECT_NEAR(y, before[0], 1e-6);
}

} // namespace
} // namespace kyt
