// Two simulated units calibrated through the program's core: the "Demo" calibration's standards
// held in the units' tubes, every run's waits on a manual scheduler and its readings from the
// units' packets; Curve, Linear Gauss and Save give each unit its calibration file, and the unit
// then reads ODs through it.
#include "calibration/calibration_file.h"
#include "calibration/calibration_window_logic.h"
#include "calibration/form_curve_logic.h"
#include "experiment/main_logic.h"
#include "experiment/system_critical.h"
#include "link/comm32.h"
#include "link/dlq_port.h"
#include "platform/serial_port_list.h"
#include "tests/calibration/calibration_window_fakes.h"
#include "tests/calibration/fake_curve.h"
#include "tests/experiment/fake_main_view.h"
#include "tests/support/manual_clock.h"
#include "tests/support/manual_scheduler.h"
#include "tests/support/queue_poster.h"
#include "tests/support/temp_folder.h"
#include "tools/unitsim/simulated_unit.h"

#include <chrono>
#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>

#include <gtest/gtest.h>

namespace kyt {
namespace {

using namespace std::chrono_literals;
using unitsim::SimulatedUnit;

// Batteries and packets on a heavily loaded machine.
constexpr auto Patience = 120s;

// Reads the whole file in binary mode, so line endings are compared byte for byte; a file that
// cannot be opened gives an empty string, and the comparison fails instead of throwing.
std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class CalibrationEndToEnd : public ::testing::Test {
protected:
    // Each unit gets its own link, ttyKYT1, ttyKYT2 and so on, numbered from the count before this
    // one is added; its path goes into configured, which the port-list lambda reports, and the
    // unit starts before Activate scans.
    SimulatedUnit& AddUnit(const std::string& id) {
        unitsim::UnitConfig config;
        config.deviceID = id;
        config.statusInterval = 200ms;
        config.timeScale = 600;
        config.link = folder / "units" / ("ttyKYT" + std::to_string(units.size() + 1));
        SimulatedUnit& unit = *units.emplace_back(std::make_unique<SimulatedUnit>(config));
        configured.push_back(unit.PortPath());
        unit.Start();
        return unit;
    }
    TDLQPort* Port(const SimulatedUnit& unit) {
        // Null until the port scan has found this path.
        return logic.Context().PortList.FindPort(unit.PortPath());
    }
    bool Identified(const SimulatedUnit& unit) {
        const TDLQPort* port = Port(unit);
        // Both are needed: the port must have taken the unit as a KYT, and the view must have been
        // told the path was found.
        return port && port->DevType() == TDevType::dtKYT &&
               std::count(view.unitsFound.begin(), view.unitsFound.end(), unit.PortPath()) > 0;
    }
    // Runs the units' measurements to their ends: the manual scheduler moves on while no unit
    // waits for a reading, the GUI thread runs while one does.
    bool MeasureToTheEnd() {
        // The deadline is on the steady clock because the scheduler's time only moves when
        // advanced here.
        const auto deadline = std::chrono::steady_clock::now() + Patience;
        while (std::chrono::steady_clock::now() < deadline) {
            bool busy = false, waiting = false;
            for (const std::string& id : ids) {
                busy |= window->Frame(id)->Busy();
                waiting |= window->Frame(id)->Measurement().Waiting();
            }
            // Done only when no frame is busy; a false return after the deadline lets the caller's
            // ASSERT print the volume and standard that hung.
            if (!busy)
                return true;
            if (waiting)
                poster.drainUntil([] { return false; }, 20ms);
            else
                scheduler.advanceMs(50);
        }
        return false;
    }

    test::TempFolder folder;
    std::vector<std::unique_ptr<SimulatedUnit>> units;
    std::vector<std::string> configured, ids;

    test::ManualClock clock;
    test::QueuePoster poster;
    test::FakeMainView view;
    TSystemCritical critical;
    // The scan sees exactly the simulated units: their paths are joined with ':' and handed out by
    // the lambda, and the sysfs folder given does not exist.
    TMainLogic logic{view, critical, clock, poster, folder / "documents", [this] {
                         std::string list;
                         for (const std::string& path : configured)
                             list += path + ":";
                         return ListPresentSerialPorts(folder / "no-sysfs",
                                                       [list](const char*) { return list; });
                     }};
    test::ManualScheduler scheduler;
    test::FakeWindow windowView;
    test::FakeTrash trash;
    test::CountingSound sound;
    test::FakeCurveView curveView;
    TFormCurveLogic curve{curveView, poster};
    // Built inside the test, after the units are identified, because it needs the context and the
    // data folder.
    std::unique_ptr<TCalibrationWindowLogic> window;
};

TEST_F(CalibrationEndToEnd, TwoUnitsMeasureDemoFitLinearGaussAndReadODsThroughIt) {
    std::filesystem::create_directories(folder / "units");
    SimulatedUnit* sims[] = {&AddUnit("KYT00000000001"), &AddUnit("KYT00000000002")};
    // An empty argument opens no document; identification then arrives on the poster, which only
    // draining runs.
    ASSERT_TRUE(logic.Activate(""));
    ASSERT_TRUE(
        poster.drainUntil([&] { return Identified(*sims[0]) && Identified(*sims[1]); }, Patience));
    const std::filesystem::path data = logic.ApplDir();
    window = std::make_unique<TCalibrationWindowLogic>(windowView, logic.Context(), data, trash,
                                                       sound, scheduler);
    window->SetCurveLogic(&curve);
    logic.SetCalibrationMeasurement(window.get());
    for (SimulatedUnit* sim : sims) {
        ids.push_back(sim->State().deviceID);
        window->AddDevice(ids.back()); // the setup frame of an identified unit does this
    }

    // "Demo": volumes 10 and 15 ml, seven standards.
    windowView.nameText = "Demo";
    // Name then Add, volumes then Form Template: each click reads the view's text at that moment.
    window->AddClicked();
    windowView.volumesText = "10 15";
    window->FormTemplateClicked();
    const char* ods[] = {"0", "0.5", "1", "2", "3", "4", "5"};
    // Row 0 is left as the template formed it, so ods[0] is never written; this gives 2 volumes ×
    // 6 rows = 12 edits.
    for (std::size_t v = 0; v < 2; ++v)
        for (std::size_t row = 1; row < 7; ++row)
            window->CellEdited(v, row, ods[row]);
    window->SaveClicked();
    ASSERT_EQ(windowView.messages.back(), SavedMessage);

    const test::DemoVolume* volumes[] = {&test::Demo10, &test::Demo15};
    // 2 volumes × 7 standards = 14 rounds, each measuring both units, hence the 28 sounds expected
    // below.
    for (std::size_t v = 0; v < 2; ++v)
        for (std::size_t s = 0; s < 7; ++s) {
            for (std::size_t u = 0; u < 2; ++u) {
                // Each unit holds the standard's frequency before the round starts, and the view
                // picks the volume and standard its frame measures.
                sims[u]->HoldFrequency(long(volumes[v]->frequencies[s]));
                windowView.units[ids[u]]->volume = v;
                windowView.units[ids[u]]->standard = s;
            }
            window->MeasureAllClicked();
            ASSERT_TRUE(MeasureToTheEnd()) << v << " " << s;
        }
    for (const std::string& id : ids) {
        // Curves()[1] is the 15 ml volume and HertzArr[6] its seventh standard.
        EXPECT_EQ(window->Frame(id)->Curves()[1].HertzArr[6], 1500) << id;
        EXPECT_TRUE(std::filesystem::exists(data / "Tmp" / "Demo" / (id + ".txt")));
    }
    EXPECT_EQ(sound.played.size(), 28u);

    for (const std::string& id : ids) {
        window->CurveClicked(id);
        // id refers into ids, so the pointer difference is its index; curveShown counts from 1.
        ASSERT_EQ(windowView.curveShown, int(&id - &ids[0]) + 1);
        for (std::size_t v = 0; v < 2; ++v) {
            if (v == 1)
                curve.VolumeChanged(1);
            // Draining until the curve logic is idle lets its work finish before the mode and
            // formula are set.
            ASSERT_TRUE(poster.drainUntil([&] { return !curve.Busy(); }, Patience));
            curve.ModeChanged(TFormCurveLogic::TMode::Manual);
            std::size_t linear = 0;
            // Keeps the last row named "Linear Gauss"; 0 if none is.
            for (std::size_t i = 0; i < curve.List().size(); ++i)
                if (curve.List()[i].FormulaName == "Linear Gauss")
                    linear = i;
            curve.FormulaClicked(linear);
            curve.SelectCalibrationClicked();
        }
        curve.SaveClicked();
        curve.Closing(); // the window closes
        // Advancing by zero runs what Closing scheduled for now, which writes the file and removes
        // the frequency file.
        scheduler.advanceMs(0);
        EXPECT_EQ(ReadAll(data / "Calibrations" / "Demo" / (id + ".stdb")), test::DemoLinearFile);
        EXPECT_FALSE(std::filesystem::exists(data / "Tmp" / "Demo" / (id + ".txt")))
            << "the frequency file goes";
        EXPECT_EQ(windowView.units[id]->calibrated, true);
    }
    EXPECT_TRUE(curveView.messages.empty());
    EXPECT_EQ(windowView.unitFiles, (std::vector<std::string>{ids[0] + ".stdb", ids[1] + ".stdb"}));

    // The first unit's calibration in its port (as its setup frame loads it) at 10 ml: the next
    // 8000 Hz packet reads its OD.
    TDLQPort* port = Port(*sims[0]);
    // The path a setup frame takes: file, then coefficients, then port.
    port->SetCoefficients(
        ToCoefficients(ReadCalibrationFile(data / "Calibrations" / "Demo" / (ids[0] + ".stdb"))));
    port->SetVolume(10);
    // The volume is set through the unit, so the port only reports 10 once a packet has come back.
    ASSERT_TRUE(poster.drainUntil([&] { return port->Volume() == 10; }, Patience));
    sims[0]->HoldFrequency(8000);
    // Clearing the last frequency makes the wait below see a packet sent after the hold.
    port->SetHertz(0);
    port->RunDevice();
    ASSERT_TRUE(poster.drainUntil([&] { return port->Hertz() == 8000; }, Patience));
    // 1e-12 leaves room only for floating-point rounding.
    EXPECT_NEAR(double(port->RealValue()), 1.72054002449672, 1e-12);
}

// Units on the line that call themselves by a path: their packets are refused where the ID is
// read, so they never become units of the rack; a calibration frame given such an ID all the same
// keeps its files in their folders.
TEST_F(CalibrationEndToEnd, UnitsCallingThemselvesByAPathWriteNothingOutsideTheDataFolder) {
    std::filesystem::create_directories(folder / "units");
    // One relative ID that climbs out of any folder, and one absolute path.
    const std::string hostile[] = {"../../../../zz", "/var/lib/abcde"};
    SimulatedUnit* sims[] = {&AddUnit(hostile[0]), &AddUnit(hostile[1]),
                             &AddUnit("KYT00000000001")};
    ASSERT_TRUE(logic.Activate(""));
    // Counts trace lines that refuse this port for exactly this ID's separator.
    const auto refusedLines = [&](const SimulatedUnit& unit) {
        size_t count = 0;
        for (const std::string& line : logic.Context().Receiver.Tracer().Lines())
            count +=
                line.find(unit.PortPath() + " Packet refused: the unit ID \"" +
                          unit.State().deviceID + "\" holds a path separator") != std::string::npos;
        return count;
    };
    ASSERT_TRUE(poster.drainUntil(
        [&] {
            // More than one refusal each shows repeated packets were refused too, not just the
            // first; the third unit shows the scan went on.
            return Identified(*sims[2]) && refusedLines(*sims[0]) > 1 && refusedLines(*sims[1]) > 1;
        },
        Patience));
    EXPECT_FALSE(Identified(*sims[0]));
    EXPECT_FALSE(Identified(*sims[1]));
    // The refused ID was never registered under its name.
    EXPECT_EQ(logic.Context().PortList.FindID(hostile[0]), nullptr);

    const std::filesystem::path data = logic.ApplDir();
    window = std::make_unique<TCalibrationWindowLogic>(windowView, logic.Context(), data, trash,
                                                       sound, scheduler);
    logic.SetCalibrationMeasurement(window.get());
    windowView.nameText = "Demo";
    window->AddClicked();
    // A template with one volume and no standards edited is enough for the frames to name their
    // files.
    windowView.volumesText = "10";
    window->FormTemplateClicked();
    window->SaveClicked();
    for (const std::string& id : hostile) {
        // Added directly, though the rack never accepted these IDs; the frame must still keep its
        // files inside the data folder.
        window->AddDevice(id);
        EXPECT_EQ(window->Frame(id)->HertzFile().parent_path(), data / "Tmp" / "Demo") << id;
        EXPECT_EQ(window->Frame(id)->CalibrationFile().parent_path(),
                  data / "Calibrations" / "Demo")
            << id;
    }
    // A second of GUI work lets any writing the frames queued take place.
    poster.drainUntil([] { return false; }, 1s);
    // The temp folder's top level may hold only the program's documents and the units' links.
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        EXPECT_TRUE(entry.path().filename() == "documents" || entry.path().filename() == "units")
            << entry.path();
    // Where an absolute ID would have put its frequency file.
    EXPECT_FALSE(std::filesystem::exists("/var/lib/abcde.txt"));
    // And its calibration file.
    EXPECT_FALSE(std::filesystem::exists("/var/lib/abcde.stdb"));
}

} // namespace
} // namespace kyt
