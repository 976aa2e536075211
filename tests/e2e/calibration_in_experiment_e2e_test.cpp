// Simulated units running an experiment while one of them is measured for a calibration: the
// program's core with the calibration window's logic joined to it. The measurement's waits run
// on a manual scheduler, the units answer in real time; the test thread plays the GUI thread.
#include "calibration/calibration_template.h"
#include "calibration/calibration_window_logic.h"
#include "experiment/curve_charts.h"
#include "experiment/data_table.h"
#include "experiment/dm.h"
#include "experiment/main_logic.h"
#include "experiment/system_critical.h"
#include "link/dlq_port.h"
#include "platform/serial_port_list.h"
#include "tests/calibration/calibration_window_fakes.h"
#include "tests/experiment/fake_main_view.h"
#include "tests/support/manual_clock.h"
#include "tests/support/manual_scheduler.h"
#include "tests/support/queue_poster.h"
#include "tests/support/temp_folder.h"
#include "tools/unitsim/simulated_unit.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kyt {
namespace {

using namespace std::chrono_literals;
using unitsim::SimulatedUnit;

constexpr double Blank = 50000;
// Packets on a heavily loaded machine.
constexpr auto Patience = 60s;

class CalibrationInExperiment : public ::testing::Test {
protected:
    // A unit that reads 0.5 through the identity calibration and measures only when asked.
    SimulatedUnit& AddUnit(const std::string& id) {
        unitsim::UnitConfig config;
        config.deviceID = id;
        config.statusInterval = 200ms;
        config.settings.period = 0;
        config.settings.volume = 20;
        config.blankFrequency = Blank;
        config.curve = unitsim::ConstantOD(0.5);
        config.link = folder / "units" / ("ttyKYT" + std::to_string(units.size() + 1));
        SimulatedUnit& unit = *units.emplace_back(std::make_unique<SimulatedUnit>(config));
        configured.push_back(unit.PortPath());
        unit.Start();
        return unit;
    }
    TDLQPort* Port(const SimulatedUnit& unit) {
        return logic.Context().PortList.FindPort(unit.PortPath());
    }
    static std::string ID(const SimulatedUnit& unit) { return unit.State().deviceID; }
    bool Identified(const SimulatedUnit& unit) {
        const TDLQPort* port = Port(unit);
        return port && port->DevType() == TDevType::dtKYT &&
               std::count(view.unitsFound.begin(), view.unitsFound.end(), unit.PortPath()) > 0;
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
    // The unit's rows of the live table that register a reading.
    size_t DataRows(const SimulatedUnit& unit) {
        const TDataTable& table = logic.Context().dm.DevData();
        size_t rows = 0;
        for (size_t row = 0; row < table.RecordCount(); ++row)
            rows += table.Text(row, DevDataField::ID) == ID(unit) &&
                    table.AsInteger(row, DevDataField::event) == int(TPortEvent::peData);
        return rows;
    }
    // Asks the unit for one reading and waits for its point; asked again when a loaded machine
    // read the answer together with the next status packet.
    void Record(const SimulatedUnit& unit) {
        const size_t before = ODPoints(unit).size();
        const auto recorded = [&] { return ODPoints(unit).size() > before; };
        for (int ask = 0; ask < 3 && !recorded(); ++ask) {
            Port(unit)->SendMeasureFrame(1);
            poster.drainUntil(recorded, 10s);
        }
        ASSERT_TRUE(recorded());
    }
    // Runs the unit's calibration measurement to its end: the manual scheduler moves on, and the
    // GUI thread runs while the measurement waits for a reading.
    bool MeasureToTheEnd(const std::string& id) {
        const auto deadline = std::chrono::steady_clock::now() + Patience;
        while (std::chrono::steady_clock::now() < deadline) {
            const TDeviceCalibrationLogic* frame = window->Frame(id);
            if (!frame->Busy())
                return true;
            // The reading's paced Measure frames go out on the scheduler too.
            scheduler.advanceMs(50);
            if (frame->Measurement().Waiting())
                poster.drainUntil([] { return false; }, 20ms);
        }
        return false;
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
    test::FakeWindow windowView;
    test::FakeTrash trash;
    test::CountingSound sound;
    std::unique_ptr<TCalibrationWindowLogic> window;
    int setupFrame = 0; // any address names the unit's setup frame
};

TEST_F(CalibrationInExperiment, AStandardMeasuredOnARunningUnitStaysOutOfTheExperiment) {
    std::filesystem::create_directories(folder / "units");
    SimulatedUnit& a = AddUnit("KYT00000000001");
    SimulatedUnit& b = AddUnit("KYT00000000002");
    ASSERT_TRUE(logic.Activate(""));
    ASSERT_TRUE(poster.drainUntil([&] { return Identified(a) && Identified(b); }, Patience));
    for (int32_t curve = 0; curve < 2; ++curve)
        for (const SimulatedUnit* unit : {&a, &b})
            if (Port(*unit)->CurveID() == curve)
                liveCurves.CreateSeries(ID(*unit), 0, ID(*unit));
    for (const SimulatedUnit* unit : {&a, &b})
        Port(*unit)->SetCoefficients({{20, 1, Blank, 0, 1}});
    Port(a)->SetDevFrame(reinterpret_cast<TfrDevFrame*>(&setupFrame));
    Port(a)->SetNickName("Alpha");

    logic.Control().RunAllDevices();
    ASSERT_TRUE(poster.drainUntil(
        [&] {
            return Port(a)->PortState() == TPortState::posRunning &&
                   Port(b)->PortState() == TPortState::posRunning;
        },
        Patience));
    Record(a);
    Record(b);
    ASSERT_EQ(DataRows(a), 1u);
    const int32_t growthUpdates = Port(a)->RawData()->GetGrowthRateLength();

    // The calibration window, as the program joins it, with "Demo" (10 15 20 ml) chosen.
    const std::filesystem::path data = logic.ApplDir();
    TTemplate demo = BuildTemplate("10 15 20", 3);
    for (TTemplateVolume& v : demo)
        v.stdOD = {"0", "1", "2"};
    std::string error;
    ASSERT_TRUE(WriteTemplateFile(data / "Calibrations" / "Demo" / "Demo", demo, &error)) << error;
    window = std::make_unique<TCalibrationWindowLogic>(windowView, logic.Context(), data, trash,
                                                       sound, scheduler);
    window->SetExperiment(&logic.ExperimentUnits());
    logic.SetCalibrationMeasurement(window.get());
    for (const SimulatedUnit* unit : {&a, &b})
        window->AddDevice(ID(*unit));
    windowView.list = window->Store().Names();
    windowView.Select("Demo");
    window->ShowOnlyConnectedDevices();
    windowView.settings = {3, 1, 1};

    // No starts nothing.
    test::FakeUnitView& frameView = *windowView.units[ID(a)];
    frameView.answer = false;
    window->Frame(ID(a))->MeasureClicked();
    ASSERT_EQ(frameView.questions.size(), 1u);
    EXPECT_NE(frameView.questions[0].find("Alpha"), std::string::npos);
    EXPECT_NE(frameView.questions[0].find(ID(a)), std::string::npos);
    EXPECT_FALSE(window->Frame(ID(a))->Busy());
    EXPECT_EQ(Port(a)->PortState(), TPortState::posRunning);

    // Yes stops its part of the run; its frame shows it stopped.
    frameView.answer = true;
    window->Frame(ID(a))->MeasureClicked();
    ASSERT_TRUE(window->Frame(ID(a))->Busy());
    EXPECT_EQ(Port(a)->PortState(), TPortState::posReady);
    ASSERT_FALSE(view.animations.empty());
    EXPECT_EQ(
        view.animations.back(),
        std::make_pair(static_cast<const TfrDevFrame*>(reinterpret_cast<TfrDevFrame*>(&setupFrame)),
                       false));
    ASSERT_TRUE(MeasureToTheEnd(ID(a)));
    EXPECT_GT(window->Frame(ID(a))->Curves()[0].HertzArr[0], 0) << "the standard is measured";

    // Its readings made no point, row or growth update; the other unit goes on.
    poster.drainUntil([] { return false; }, 400ms);
    EXPECT_EQ(ODPoints(a).size(), 1u);
    EXPECT_EQ(DataRows(a), 1u);
    EXPECT_EQ(Port(a)->RawData()->GetGrowthRateLength(), growthUpdates);
    Record(b);
    EXPECT_EQ(ODPoints(b).size(), 2u);
    EXPECT_EQ(DataRows(b), 2u);
}

} // namespace
} // namespace kyt
