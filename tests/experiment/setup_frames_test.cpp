// The setup frames of the Setup page, the units' panel of the Main page and the live curves, on
// ports whose serial component records what it is given.
#include "experiment/calibration_frames.h"
#include "experiment/data_table.h"
#include "experiment/dev_frame_logic.h"
#include "experiment/dev_main_panel.h"
#include "experiment/experiment_control.h"
#include "experiment/kyt_context.h"
#include "experiment/setup_frames.h"
#include "link/comm32.h"
#include "link/host_frames.h"
#include "link/kyt_helpers.h"
#include "link/port_discovery.h"
#include "tests/experiment/fake_main_view.h"
#include "tests/experiment/setup_fakes.h"
#include "tests/link/fake_comm32.h"
#include "tests/support/manual_clock.h"
#include "tests/support/queue_poster.h"
#include "tests/support/temp_folder.h"

#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace kyt {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using Bytes = std::vector<uint8_t>;

// Tests derive a unit's default name and chart title from the last four digits of its ID, so UnitA
// becomes "KYT 1234" after "KYT " is put in front.
const std::string UnitA = "KYT00000001234";
const std::string UnitB = "KYT00000005678";
const std::string UnitC = "KYT00000009012";

// Members are built in declaration order, so each one here only receives objects declared above
// it: context needs clock, poster and data, and frames, which is last, needs the context, control,
// discovery, setup view, panel and calibration files. Moving a member above one it takes would
// hand it a reference to an object not yet constructed.
class SetupFramesTest : public ::testing::Test {
protected:
    // The body runs after every member exists. PreparePresets must succeed because AddPreset and
    // the preset tests open that table. The calibration root is placed under the temporary folder,
    // and the fake panel view gets a pointer to the panel.
    SetupFramesTest() {
        EXPECT_TRUE(context.Store.PreparePresets());
        files.root = data.path() / "Calibrations";
        frames.SetParties({&charts, &units, &units, &windows});
        panelView.panel = &panel;
    }

    // Makes a started, identified port without telling discovery or the frames, for tests that
    // drive those steps themselves. The port list takes ownership through Give, so the returned
    // reference lives until RemoveAndFree.
    TDLQPort& Open(const std::string& ID, const std::string& portName) {
        TDLQPort* port = context.PortList.Give(std::make_unique<TDLQPort>());
        port->SetPort(poster, portName, 9600, 100);
        port->SetActive(port->Port()->StartComm());
        port->SetIDDevice(ID);
        port->SetDevType(TDevType::dtKYT);
        return *port;
    }
    // A unit identifies itself: "unit found" as the port discovery hands it on.
    TDLQPort& Plug(const std::string& ID, const std::string& portName) {
        // The order matters: the port must exist and be active before discovery learns its name,
        // and the frames are told last.
        TDLQPort& port = Open(ID, portName);
        discovery.WMDeviceFound(portName);
        frames.UnitFound(port);
        return port;
    }
    // The unit's port goes: what the port discovery does and tells the main window.
    void Unplug(TDLQPort& port) {
        // UnitLeft runs while the port still exists so the frames can read it. PortsChanged runs
        // after RemoveAndFree, and the caller's reference must not be used after this call.
        frames.UnitLeft(port);
        port.RemoveAndFree();
        frames.PortsChanged();
    }
    // A missing frame is recorded as a failure that names the ID.
    TDevFrameLogic& Frame(const std::string& ID) {
        TDevFrameLogic* frame = frames.FrameOfID(ID);
        EXPECT_NE(frame, nullptr) << ID;
        return *frame;
    }
    // Frame views are keyed by "Frm" plus the unit ID. at throws when that frame has no view.
    test::FakeFrameView& View(const std::string& ID) { return *setupView.frames.at("Frm" + ID); }
    // Lists the bytes of every write the fake serial component recorded, oldest first. Tests note
    // the count before an action and compare only the writes that follow it.
    static std::vector<Bytes> Writes(const TDLQPort& port) {
        std::vector<Bytes> writes;
        for (const test::FakeWrite& write : test::FakeWritesOf(*port.Port()))
            writes.push_back(write.bytes);
        return writes;
    }
    // The expected setpoint write is six frames in this order: two for temperature, then velocity,
    // period, RS period and volume. With the name frame that WriteDevParams adds, one write comes
    // to seven frames.
    static std::vector<Bytes> SetpointFrames(float temp, float rpm, float period, float rs,
                                             float volume) {
        const auto t = SetTempFrames(temp);
        return {t[0],
                t[1],
                SetVelocityFrame(rpm),
                SetPeriodFrame(period),
                SetRSPeriodFrame(rs),
                SetVolumeFrame(volume)};
    }
    // Appends one preset row with the name in field 0 and the five values in fields 1 to 5, so
    // values[f - 1] puts temp in field 1 and volume in field 5. The table has to be closed again
    // so the frames can open it themselves.
    void AddPreset(const std::string& name, double temp, double measure, double velocity, double rs,
                   double volume) {
        TDataTable& presets = context.dm.Presets();
        ASSERT_TRUE(presets.Open());
        const size_t row = presets.Append();
        presets.SetString(row, 0, name);
        const double values[] = {temp, measure, velocity, rs, volume};
        for (int f = 1; f <= 5; ++f)
            presets.SetFloat(row, f, values[f - 1]);
        ASSERT_TRUE(presets.Close());
    }

    test::TempFolder data;
    test::ManualClock clock;
    test::QueuePoster poster;
    KytContext context{clock, poster, data.path()};
    test::FakeMainView mainView;
    TExperimentControl control{context, mainView};
    // The line-listing callback returns no names, so no serial line is enumerated and the tests
    // announce ports through WMDeviceFound.
    TPortDiscovery discovery{context, context.Receiver, clock,
                             poster,  mainView,         [] { return std::vector<std::string>{}; }};
    test::FakeCharts charts;
    test::FakePanelView panelView;
    // The panel reads the shared port list and reorders curves through discovery.
    TDevMainPanel panel{panelView, charts, context.PortList, &discovery};
    test::FakeCalibrationFiles files;
    test::FakeSetupView setupView;
    test::RecordingUnitWindows windows;
    test::RecordingUnits units;
    TSetupFrames frames{context, control, discovery, setupView, panel, files};
};

TEST_F(SetupFramesTest, UnitFoundAddsFrameRowCurvesAndRemembersTheUnit) {
    // Registers one calibration named "Cal1" for UnitA, so it becomes the first and only entry in
    // the frame's list.
    files.Add("Cal1", UnitA, {{10, 1, 1000, 0, 1}});
    TDLQPort& port = Plug(UnitA, "/dev/ttyACM0");

    TDevFrameLogic& frame = Frame(UnitA);
    EXPECT_EQ(frame.DevCap(), "/dev/ttyACM0");
    // The first frame sits at left 0. Later tests show the second place at 360.
    EXPECT_EQ(setupView.lefts["Frm" + UnitA], 0);
    EXPECT_EQ(setupView.numbers["Frm" + UnitA], "KYT1");
    EXPECT_EQ(port.Color(), NameToColor("/dev/ttyACM0"));
    EXPECT_EQ(frame.Color(), port.Color());
    EXPECT_THAT(charts.series, ElementsAre(UnitA));
    EXPECT_EQ(charts.titles[0], "KYT 1234");
    EXPECT_EQ(panelView.rows.size(), 1u);
    // The units party gets an add and then a baseline, in that order.
    EXPECT_THAT(units.calls, ElementsAre("add " + UnitA, "baseline " + UnitA));
    EXPECT_EQ(View(UnitA).attached, &port);

    // The new record: name from the ID, the first calibration listed, loaded into the port.
    EXPECT_EQ(port.NickName(), "KYT 1234");
    EXPECT_EQ(frame.Editors().edName, "KYT 1234");
    EXPECT_EQ(frame.Editors().lblID, UnitA);
    EXPECT_EQ(frame.Editors().cbCalibration, 0);
    EXPECT_EQ(port.GetCoefficients(), (TCoefficients{{10, 1, 1000, 0, 1}}));
    const TSavedFrameData record =
        frames.SavedFrames().SavedFrameGet(frames.SavedFrames().SavedFrameFindByID(UnitA));
    EXPECT_EQ(record.CalibrationName, "Cal1");
    // Plugging writes only the name frame. The setpoints are not sent until a write is asked for.
    EXPECT_EQ(Writes(port), std::vector<Bytes>{SetNameFrame(std::string_view("KYT 1234"))});

    // Found again: nothing more.
    frames.UnitFound(port);
    EXPECT_EQ(setupView.frames.size(), 1u);
    EXPECT_EQ(charts.series.size(), 1u);
    EXPECT_EQ(panelView.rows.size(), 1u);
}

TEST_F(SetupFramesTest, AUnitWithoutIDGetsTheDefaultOne) {
    // An empty ID is replaced by a fixed default ID, and both the frame and its view are keyed by
    // it.
    Plug("", "/dev/ttyACM0");
    EXPECT_NE(frames.FrameOfID("00000000000007"), nullptr);
    EXPECT_EQ(setupView.frames.count("Frm00000000000007"), 1u);
}

TEST_F(SetupFramesTest, WriteDevParamsSendsTheSetpointsAndTheName) {
    TDLQPort& port = Plug(UnitA, "/dev/ttyACM0");
    TDevFrameLogic& frame = Frame(UnitA);
    frame.dseTempChange(37.0);
    frame.seVelocityChange(2000);
    frame.seTimeChange(1);
    frame.sereverseChange(1);
    frame.dseVolumeChange(10);
    // Only the frames sent by WriteDevParams are compared, leaving out the name frame Plug already
    // wrote.
    const size_t before = Writes(port).size();
    frame.WriteDevParams(&port);
    std::vector<Bytes> expected = SetpointFrames(37.0f, 2000, 1, 1, 10);
    expected.push_back(SetNameFrame(std::string_view("KYT 1234")));
    const std::vector<Bytes> all = Writes(port);
    EXPECT_EQ(std::vector<Bytes>(all.begin() + long(before), all.end()), expected);
    // Besides sending, WriteDevParams stores each setpoint in the port.
    EXPECT_EQ(port.Temperature3(), 37.0f);
    EXPECT_EQ(port.Velocity3(), 2000.0f);
    EXPECT_EQ(port.Period(), 1.0f);
    EXPECT_EQ(port.DirChangeTime(), 1.0f);
    EXPECT_EQ(port.Volume(), 10.0f);
    // A null port returns without writing and without failing.
    frame.WriteDevParams(nullptr); // nothing for no port
}

TEST_F(SetupFramesTest, SwitchesSendAtOnceAndRestore) {
    TDLQPort& port = Plug(UnitA, "/dev/ttyACM0");
    TDevFrameLogic& frame = Frame(UnitA);
    frame.dseTempChange(36.6);
    frame.sereverseChange(12);
    // Each switch click below sends at once, so the six expected frames are: temperature off as a
    // pair, temperature back on as a pair, RS period 0 and RS period 12.
    size_t before = Writes(port).size();

    frame.btnTemperatureOnOffClick();
    // Switching temperature off sets the editor to 0 and disables it. Switching it on restores the
    // earlier 36.6.
    EXPECT_EQ(frame.Editors().dseTemp, 0.0);
    EXPECT_FALSE(frame.Editors().dseTempEnabled);
    EXPECT_EQ(frame.Editors().btnTemperatureOnOff, 1);
    frame.btnTemperatureOnOffClick();
    EXPECT_DOUBLE_EQ(frame.Editors().dseTemp, 36.6);
    EXPECT_TRUE(frame.Editors().dseTempEnabled);
    frame.btnRevSpinOnOffClick();
    EXPECT_EQ(frame.Editors().sereverse, 0);
    EXPECT_FALSE(frame.Editors().sereverseEnabled);
    // With reverse spin off, the editor shows 0 while its tag keeps 12, and that tag is what the
    // second click restores.
    EXPECT_EQ(frame.Editors().sereverseTag, 12);
    frame.btnRevSpinOnOffClick();
    EXPECT_EQ(frame.Editors().sereverse, 12);

    const auto off = SetTempFrames(0);
    const auto on = SetTempFrames(36.6f);
    const std::vector<Bytes> expected = {
        off[0], off[1], on[0], on[1], SetRSPeriodFrame(0), SetRSPeriodFrame(12)};
    const std::vector<Bytes> all = Writes(port);
    EXPECT_EQ(std::vector<Bytes>(all.begin() + long(before), all.end()), expected);
}

TEST_F(SetupFramesTest, PresetsApplyRoundedHalfToEvenAndSendNothing) {
    // The ".5" values test rounding: the integer editors take measure 2.5 as 2 and RS 3.5 as 4,
    // both to the even neighbour, while the double temperature keeps 30.5.
    AddPreset("tie", 30.5, 2.5, 1500, 3.5, 25);
    TDLQPort& port = Plug(UnitA, "/dev/ttyACM0");
    TDevFrameLogic& frame = Frame(UnitA);
    // The list starts with "default" ahead of the added preset, so "tie" is at index 1.
    ASSERT_THAT(frame.Editors().cbTemplateItems, ElementsAre("default", "tie"));
    const size_t before = Writes(port).size();
    frame.cbTemplateSelect(1);
    EXPECT_DOUBLE_EQ(frame.Editors().dseTemp, 30.5);
    EXPECT_EQ(frame.Editors().seTime, 2);
    EXPECT_EQ(frame.Editors().seVelocity, 1500);
    EXPECT_EQ(frame.Editors().sereverse, 4);
    EXPECT_EQ(frame.Editors().dseVolume, 10); // the preset's volume is not applied
    // Picking a preset only fills the editors and sends nothing to the unit.
    EXPECT_EQ(Writes(port).size(), before);
    EXPECT_FALSE(context.dm.Presets().Active()); // the frame closed what it opened
}

// Row 0 of the preset table is "default", so row 1 is "warm", and field 1 is its temperature.
TEST_F(SetupFramesTest, PresetsChangedReappliesOrClearsTheSelection) {
    AddPreset("warm", 40, 5, 1000, 2, 20);
    Plug(UnitA, "/dev/ttyACM0");
    Plug(UnitB, "/dev/ttyACM1");
    TDevFrameLogic& a = Frame(UnitA);
    TDevFrameLogic& b = Frame(UnitB);
    a.cbTemplateSelect(1);
    b.cbTemplateSelect(1);

    // "warm" is edited in one frame's absence and renamed in the other's.
    TDataTable& presets = context.dm.Presets();
    ASSERT_TRUE(presets.Open());
    presets.SetFloat(1, 1, 42.0);
    ASSERT_TRUE(presets.Close());
    // A's editor is changed after the selection, so the 42 below can only come from the preset
    // being applied again.
    a.dseTempChange(20);
    frames.PresetsNotify();
    EXPECT_EQ(a.Editors().cbTemplate, 1);
    EXPECT_DOUBLE_EQ(a.Editors().dseTemp, 42.0);

    ASSERT_TRUE(presets.Open());
    presets.SetString(1, 0, "hot");
    ASSERT_TRUE(presets.Close());
    frames.PresetsNotify();
    // After the rename no entry matches the old name, so B's selection is cleared to -1 and its
    // list is refreshed.
    EXPECT_EQ(b.Editors().cbTemplate, -1);
    EXPECT_THAT(b.Editors().cbTemplateItems, ElementsAre("default", "hot"));
}

TEST_F(SetupFramesTest, SetMakesTheNameUniqueChecksTheVolumeAndSaves) {
    // Only UnitB has a calibration file here.
    files.Add("Cal", UnitB, {{10, 1, 1000, 0, 1}, {20, 1, 900, 0, 1}});
    TDLQPort& a = Plug(UnitA, "/dev/ttyACM0");
    TDLQPort& b = Plug(UnitB, "/dev/ttyACM1");
    // A is renamed "a", so B's "A" clashes with it even though the case differs, and B gets the
    // suffix "(1)".
    a.SetNickName("a");
    TDevFrameLogic& frame = Frame(UnitB);
    frame.edNameChange("A");
    frame.dseVolumeChange(30);
    const size_t before = Writes(b).size();
    frame.bWriteClick();

    EXPECT_EQ(frame.Editors().edName, "A(1)");
    EXPECT_EQ(b.NickName(), "A(1)");
    // A volume of 30 is refused with exactly one warning, and the editor goes back to 10. The
    // expected frames and the saved record both use 10.
    ASSERT_EQ(View(UnitB).warnings.size(), 1u);
    EXPECT_EQ(frame.Editors().dseVolume, 10);
    std::vector<Bytes> expected =
        SetpointFrames(float(frame.Editors().dseTemp), float(frame.Editors().seVelocity),
                       float(frame.Editors().seTime), float(frame.Editors().sereverse), 10);
    expected.push_back(SetNameFrame(std::string_view("A(1)")));
    const std::vector<Bytes> all = Writes(b);
    EXPECT_EQ(std::vector<Bytes>(all.begin() + long(before), all.end()), expected);
    // One Set updates every place the name shows: the panel row, the chart title, the windows
    // party's "3d" call and the saved record. It also triggers one animation on the frame's view.
    EXPECT_EQ(panelView.rows[panelView.Row(UnitB)].name, "A(1)");
    EXPECT_EQ(charts.titles[b.CurveID()], "A(1)");
    EXPECT_THAT(windows.calls, ElementsAre("3d " + UnitB + " A(1)"));
    EXPECT_EQ(View(UnitB).setAnimations, 1);
    const TSavedFrameData record =
        frames.SavedFrames().SavedFrameGet(frames.SavedFrames().SavedFrameFindByID(UnitB));
    EXPECT_EQ(record.NickName, "A(1)");
    EXPECT_EQ(record.volume, 10);
}

TEST_F(SetupFramesTest, RunNeedsACalibration) {
    TDLQPort& port = Plug(UnitA, "/dev/ttyACM0");
    TDevFrameLogic& frame = Frame(UnitA);
    // With no calibration chosen, this frame is the one the frames report as lacking a
    // calibration.
    ASSERT_EQ(frame.Editors().cbCalibration, -1); // no folder holds its file
    EXPECT_EQ(frames.FrameWithoutCalibration(), &frame);
    const size_t before = Writes(port).size();
    frame.bRunClick();
    frame.btnCloneToNextClick();
    frame.bWriteAllClick();
    frame.btnEditProfilingClick();
    frame.btnAdvancedMeasureSettingsClick();
    // Each of the five buttons only shows the same notice. Nothing is written and no window is
    // asked for.
    EXPECT_THAT(View(UnitA).informations,
                ElementsAre("Please select calibration!", "Please select calibration!",
                            "Please select calibration!", "Please select calibration!",
                            "Please select calibration!"));
    EXPECT_EQ(Writes(port).size(), before);
    EXPECT_THAT(windows.calls, IsEmpty());

    files.Add("Cal", UnitA, {{10, 1, 1000, 0, 1}});
    // The drop-down reloads the list, so a file added after plugging can then be picked at index
    // 0.
    frame.cbCalibrationDropDown();
    frame.cbCalibrationSelect(0);
    EXPECT_EQ(frames.FrameWithoutCalibration(), nullptr);
    frame.bRunClick();
    EXPECT_EQ(Writes(port).back(), RunDeviceFrame());
    // Run adds the unit to the device list with "=1", and Stop rewrites the same line as "=0"
    // instead of adding another.
    EXPECT_THAT(context.deviceList.Lines(), ElementsAre(UnitA + "=1"));
    frame.bStopClick();
    EXPECT_EQ(Writes(port).back(), StopDeviceFrame());
    EXPECT_THAT(context.deviceList.Lines(), ElementsAre(UnitA + "=0"));
}

TEST_F(SetupFramesTest, CalibrationFilesThatDoNotConvert) {
    files.Add("Bad", UnitA, {});
    files.bad.push_back("Bad");
    // The bad file is picked first on plug, but it neither reaches the port nor shows an error.
    TDLQPort& port = Plug(UnitA, "/dev/ttyACM0"); // Init swallows the error
    TDevFrameLogic& frame = Frame(UnitA);
    EXPECT_THAT(View(UnitA).errors, IsEmpty());
    EXPECT_TRUE(port.GetCoefficients().empty());

    files.Add("Good", UnitA, {{10, 1, 1000, 0, 1}});
    frame.cbCalibrationDropDown();
    // After the reload the list reads "Bad", "Good", so index 1 is the good file.
    frame.cbCalibrationSelect(1);
    ASSERT_EQ(port.GetCoefficients().size(), 1u);
    frame.cbCalibrationSelect(0); // the operator is told; the port keeps its table
    EXPECT_THAT(View(UnitA).errors, ElementsAre("bad calibration file"));
    EXPECT_EQ(port.GetCoefficients().size(), 1u);
}

TEST_F(SetupFramesTest, AReturningUnitKeepsColourCurvesAndCalibration) {
    files.Add("B-cal", UnitA, {{10, 1, 1000, 0, 1}});
    files.Add("C-cal", UnitA, {{10, 1, 2000, 0, 1}});
    TDLQPort* port = &Plug(UnitA, "/dev/ttyACM0");
    Plug(UnitB, "/dev/ttyACM1");
    TDevFrameLogic* frame = &Frame(UnitA);
    frame->cbCalibrationSelect(1); // C-cal
    // One colour change reaches the port, the unit's chart series and its panel row.
    frame->cselectChange(0x123456);
    EXPECT_EQ(port->Color(), 0x123456u);
    EXPECT_EQ(charts.colors[port->CurveID()], 0x123456u);
    EXPECT_EQ(panelView.rows[panelView.Row(UnitA)].color, 0x123456u);

    Unplug(*port);
    EXPECT_EQ(frames.FrameOfID(UnitA), nullptr);
    EXPECT_EQ(setupView.frames.count("Frm" + UnitA), 0u);
    // When A leaves, B closes up to place 0.
    EXPECT_EQ(setupView.lefts["Frm" + UnitB], 0);
    EXPECT_EQ(panelView.rows.size(), 1u);

    // A calibration sorted before the unit's own appears meanwhile; the unit comes back on
    // another port, its colour restored by the merge of its first packet.
    files.Add("A-cal", UnitA, {{10, 1, 3000, 0, 1}});
    TDLQPort& back = Open(UnitA, "/dev/ttyACM5");
    back.SetColor(0x123456);
    discovery.WMDeviceFound("/dev/ttyACM5");
    // The saved record is found by the unit ID. It brings back C-cal by name, now at index 2
    // because A-cal sorts first, and places the frame after B at 360.
    frames.UnitFound(back);

    frame = &Frame(UnitA);
    EXPECT_EQ(back.Color(), 0x123456u);
    EXPECT_EQ(frame->Color(), 0x123456u);
    // The returning unit reuses its old series instead of creating a third one.
    EXPECT_EQ(charts.series.size(), 2u); // no new series
    ASSERT_EQ(frame->Editors().cbCalibration, 2);
    EXPECT_EQ(frame->Editors().cbCalibrationItems[2], "C-cal");
    EXPECT_EQ(back.GetCoefficients(), (TCoefficients{{10, 1, 2000, 0, 1}}));
    EXPECT_EQ(setupView.lefts["Frm" + UnitA], 360);
}

TEST_F(SetupFramesTest, CloneToAllSetsEveryUnitButItsNameAndColour) {
    for (const std::string& ID : {UnitA, UnitB, UnitC})
        files.Add("Cal", ID, {{10, 1, 1000, 0, 1}});
    TDLQPort& a = Plug(UnitA, "/dev/ttyACM0");
    TDLQPort& b = Plug(UnitB, "/dev/ttyACM1");
    TDLQPort& c = Plug(UnitC, "/dev/ttyACM2");
    TDevFrameLogic& source = Frame(UnitB);
    source.dseTempChange(30);
    source.seVelocityChange(1200);
    source.seTimeChange(5);
    source.sereverseChange(7);
    source.dseVolumeChange(10);
    // Reverse spin is switched off on the source, so the targets get an RS period of 0 while the
    // source's tag of 7 and its button state are still copied.
    source.btnRevSpinOnOffClick();
    const size_t beforeA = Writes(a).size();
    source.bWriteAllClick();

    for (TDLQPort* port : {&a, &b, &c}) {
        EXPECT_EQ(port->Temperature3(), 30.0f);
        EXPECT_EQ(port->Velocity3(), 1200.0f);
        EXPECT_EQ(port->Period(), 5.0f);
        EXPECT_EQ(port->DirChangeTime(), 0.0f); // reverse spin off
    }
    // Cloning copies the settings but not the target's own name or colour.
    EXPECT_EQ(Frame(UnitA).Editors().edName, "KYT 1234");
    EXPECT_EQ(Frame(UnitA).Editors().btnRevSpinOnOff, 1);
    EXPECT_EQ(Frame(UnitA).Editors().sereverseTag, 7);
    EXPECT_NE(Frame(UnitA).Color(), source.Color());
    // A's write is the six setpoint frames with RS 0, followed by A's own name.
    std::vector<Bytes> expected = SetpointFrames(30, 1200, 5, 0, 10);
    expected.push_back(SetNameFrame(std::string_view("KYT 1234")));
    const std::vector<Bytes> all = Writes(a);
    EXPECT_EQ(std::vector<Bytes>(all.begin() + long(beforeA), all.end()), expected);
    // The windows party records the program copy from B to C.
    EXPECT_THAT(windows.calls, ::testing::Contains("clone " + UnitB + " " + UnitC));
    const TSavedFrameData record =
        frames.SavedFrames().SavedFrameGet(frames.SavedFrames().SavedFrameFindByID(UnitC));
    EXPECT_EQ(record.RPM, 1200);

    // Clone to Next on the right-most frame only sets that frame.
    Frame(UnitB).seVelocityChange(600);
    const size_t beforeC = Writes(c).size();
    // C has no frame to its right, so it writes only to itself: six setpoint frames and a name,
    // seven in all. B keeps the 1200 it was sent, because the 600 in its editor was never written.
    Frame(UnitC).btnCloneToNextClick();
    EXPECT_EQ(b.Velocity3(), 1200.0f);
    EXPECT_EQ(Writes(c).size(), beforeC + 7);
}

// A target without a calibration gets the settings but not the program: its profiling window
// opens only through its own calibration gate.
TEST_F(SetupFramesTest, CloneCopiesTheProgramOnlyToATargetWithACalibration) {
    for (const std::string& ID : {UnitA, UnitC})
        files.Add("Cal", ID, {{10, 1, 1000, 0, 1}});
    Plug(UnitA, "/dev/ttyACM0");
    TDLQPort& b = Plug(UnitB, "/dev/ttyACM1");
    Plug(UnitC, "/dev/ttyACM2");
    TDevFrameLogic& source = Frame(UnitA);
    source.seVelocityChange(1200);

    // B takes the settings. The program copy is refused, and B's frame shows the calibration
    // notice.
    source.btnCloneToNextClick(); // to B, which has no calibration
    EXPECT_EQ(b.Velocity3(), 1200.0f);
    EXPECT_THAT(View(UnitB).informations, ElementsAre("Please select calibration!"));
    EXPECT_THAT(windows.calls, Not(Contains(HasSubstr("clone"))));

    // Write-all reaches every frame to the right of A. B is refused again while C receives the
    // program.
    source.bWriteAllClick();
    EXPECT_THAT(View(UnitB).informations, ElementsAre("Please select calibration!", //
                                                      "Please select calibration!"));
    EXPECT_THAT(windows.calls, Contains("clone " + UnitA + " " + UnitC));
    EXPECT_THAT(windows.calls, Not(Contains("clone " + UnitA + " " + UnitB)));

    // Without a program to copy there is nothing to open: no question.
    windows.withoutProgram = {UnitA};
    source.bWriteAllClick();
    EXPECT_EQ(View(UnitB).informations.size(), 2u);
    EXPECT_TRUE(View(UnitA).informations.empty());
}

TEST_F(SetupFramesTest, WriteAllAndSetAllCallbacks) {
    TDLQPort& a = Plug(UnitA, "/dev/ttyACM0");
    TDLQPort& b = Plug(UnitB, "/dev/ttyACM1");
    Frame(UnitA).dseTempChange(25);
    Frame(UnitA).seVelocityChange(800);
    const size_t beforeA = Writes(a).size();
    const size_t beforeB = Writes(b).size();

    // Set to All: every frame's editors, nothing sent.
    Frame(UnitA).bSetAllClick();
    EXPECT_DOUBLE_EQ(Frame(UnitB).Editors().dseTemp, 25.0);
    EXPECT_EQ(Frame(UnitB).Editors().seVelocity, 800);
    EXPECT_EQ(Writes(a).size(), beforeA);
    EXPECT_EQ(Writes(b).size(), beforeB);

    // Write to all: the five set values to every identified unit, the source included.
    frames.DevFrameWriteAll("/dev/ttyACM0");
    const std::vector<Bytes> expected = SetpointFrames(
        25, 800, float(Frame(UnitA).Editors().seTime), float(Frame(UnitA).Editors().sereverse), 10);
    for (const auto& [port, before] : {std::pair{&a, beforeA}, std::pair{&b, beforeB}}) {
        const std::vector<Bytes> all = Writes(*port);
        EXPECT_EQ(std::vector<Bytes>(all.begin() + long(before), all.end()), expected);
    }
}

TEST_F(SetupFramesTest, ConnectFollowsTheDeviceListTicks) {
    TDLQPort& a = Plug(UnitA, "/dev/ttyACM0");
    Plug(UnitB, "/dev/ttyACM1");
    Plug(UnitC, "/dev/ttyACM2");
    // The list rows follow the order of the given names, so ticks on rows 0 and 2 keep A and C and
    // leave out B.
    discovery.FillDevList({"/dev/ttyACM0", "/dev/ttyACM1", "/dev/ttyACM2"});
    discovery.acDevListClick(0, true);
    discovery.acDevListClick(1, false);
    discovery.acDevListClick(2, true);
    frames.bAttachClick();
    EXPECT_THAT(frames.Strip().frameArrayLeft(), ElementsAre("Frm" + UnitA, "Frm" + UnitC));
    // C moves up to the second place at 360. The device panel is then placed at 710 and one arrow
    // at 310 between the two frames.
    EXPECT_EQ(setupView.lefts["Frm" + UnitC], 360);
    EXPECT_EQ(setupView.devicePanel, 710);
    EXPECT_THAT(setupView.arrows, ElementsAre(std::pair(1, 310)));
    // B's frame is gone, so its panel row is removed too and the units party is told to remove it.
    EXPECT_EQ(panelView.rows.size(), 2u); // its port is still there: its row goes too
    EXPECT_THAT(units.calls, ::testing::Contains("remove " + UnitB));
    EXPECT_EQ(a.DevFrame(), nullptr); // no widget in this test: nothing was linked

    // The unit left out keeps its own series when the others are put in row order.
    panel.UpdatePlots();
    TDLQPort* b = context.PortList.FindID(UnitB);
    EXPECT_EQ(charts.series[size_t(b->CurveID())], UnitB);
    EXPECT_EQ(discovery.Curves()[size_t(b->CurveID())], UnitB);
}

TEST_F(SetupFramesTest, PanelRowsGiveTheCurveOrder) {
    // The curves come in the order C, A, B; the rows are added A, B, C.
    for (const auto& [ID, name] :
         {std::pair{UnitC, "/dev/ttyACM2"}, std::pair{UnitA, "/dev/ttyACM0"},
          std::pair{UnitB, "/dev/ttyACM1"}}) {
        Open(ID, name);
        discovery.WMDeviceFound(name);
        charts.CreateSeries(ID, 0, "");
    }
    // Series are created in port order, so discovery's curves start as C, A, B.
    ASSERT_THAT(discovery.Curves(), ElementsAre(UnitC, UnitA, UnitB));
    // Adding rows A, B, C reorders both the chart series and discovery's curves to row order. Each
    // port's CurveID follows its row, so A is 0 and C is 2.
    for (const std::string& ID : {UnitA, UnitB, UnitC})
        panel.Add(*context.PortList.FindID(ID));
    EXPECT_THAT(charts.series, ElementsAre(UnitA, UnitB, UnitC));
    EXPECT_THAT(discovery.Curves(), ElementsAre(UnitA, UnitB, UnitC));
    EXPECT_EQ(context.PortList.FindID(UnitA)->CurveID(), 0);
    EXPECT_EQ(context.PortList.FindID(UnitC)->CurveID(), 2);
    // Three rows get two swap arrows, at rows 0 and 1.
    EXPECT_THAT(panelView.arrows, ElementsAre(0, 1));

    // Adding a unit twice leaves one row.
    panel.Add(*context.PortList.FindID(UnitA));
    EXPECT_EQ(panelView.rows.size(), 3u);
}

TEST_F(SetupFramesTest, TwelveRowsSortByPositionNotText) {
    std::vector<std::string> IDs;
    for (int i = 0; i < 12; ++i) {
        // Fifteen bytes hold "KYT", eleven digits and the terminator. For i = 0 the ID is
        // "KYT00000000011", and for i = 11 it is "KYT00000000000".
        char ID[15];
        std::snprintf(ID, sizeof ID, "KYT%011d", 11 - i); // IDs in falling order
        IDs.push_back(ID);
        // The port names run /dev/pts/0 to /dev/pts/11, so in text order "/dev/pts/10" would come
        // before "/dev/pts/2". Ordering by position keeps them in the order they were added.
        const std::string name = "/dev/pts/" + std::to_string(i);
        Open(ID, name);
        discovery.WMDeviceFound(name);
        charts.CreateSeries(ID, 0, "");
        panel.Add(*context.PortList.FindID(ID));
    }
    EXPECT_EQ(charts.series, IDs);
    EXPECT_EQ(discovery.Curves(), IDs);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(context.PortList.FindID(IDs[size_t(i)])->CurveID(), i);
    // Each row is added in curve order, so the charts need no swap and no move.
    EXPECT_EQ(charts.swaps + charts.moves, 0);
}

TEST_F(SetupFramesTest, SwapsMoveFramesRowsAndCurvesTogether) {
    for (const auto& [ID, name] :
         {std::pair{UnitA, "/dev/ttyACM0"}, std::pair{UnitB, "/dev/ttyACM1"},
          std::pair{UnitC, "/dev/ttyACM2"}})
        Plug(ID, name);
    ASSERT_THAT(charts.series, ElementsAre(UnitA, UnitB, UnitC));

    // The Setup page's arrow 2: frames, rows and curves of places 1 and 2.
    frames.imgArrowSwapClick(2);
    frames.imgArrowSwapClick(1); // ignored while the frames move
    // Thirty-six timer ticks complete the move. Only then are the series, curves, rows and
    // CurveIDs checked.
    for (int tick = 0; tick < 36; ++tick)
        frames.timerSwapTimer();
    const std::vector<std::string> swapped = {UnitA, UnitC, UnitB};
    EXPECT_EQ(charts.series, swapped);
    EXPECT_EQ(discovery.Curves(), swapped);
    EXPECT_THAT(frames.Strip().frameArrayLeft(),
                ElementsAre("Frm" + UnitA, "Frm" + UnitC, "Frm" + UnitB));
    EXPECT_EQ(setupView.lefts["Frm" + UnitC], 360);
    EXPECT_EQ(panelView.rows[1].ID, UnitC);
    EXPECT_EQ(context.PortList.FindID(UnitC)->CurveID(), 1);
    EXPECT_EQ(context.PortList.FindID(UnitB)->CurveID(), 2);

    // The Main page's arrow 0: at once.
    panel.SwapClick(0);
    const std::vector<std::string> again = {UnitC, UnitA, UnitB};
    EXPECT_EQ(charts.series, again);
    EXPECT_EQ(discovery.Curves(), again);
    EXPECT_THAT(frames.Strip().frameArrayLeft(),
                ElementsAre("Frm" + UnitC, "Frm" + UnitA, "Frm" + UnitB));
    EXPECT_EQ(setupView.lefts["Frm" + UnitC], 0);
    EXPECT_EQ(panelView.rows[0].ID, UnitC);
    EXPECT_EQ(context.PortList.FindID(UnitC)->CurveID(), 0);

    // A departure now moves the right series: A's, at place 1.
    TDLQPort* a = context.PortList.FindID(UnitA);
    EXPECT_EQ(a->CurveID(), 1);
    EXPECT_EQ(charts.series[size_t(a->CurveID())], UnitA);
}

TEST_F(SetupFramesTest, ShowBoxesAndShowAll) {
    for (const auto& [ID, name] :
         {std::pair{UnitA, "/dev/ttyACM0"}, std::pair{UnitB, "/dev/ttyACM1"},
          std::pair{UnitC, "/dev/ttyACM2"}})
        Plug(ID, name);
    // Unchecking one unit hides only its curve, number 1, and clears Show All. Checking it again
    // sets Show All back.
    panel.CheckBoxClick(UnitB, false);
    EXPECT_FALSE(panelView.showAll);
    EXPECT_FALSE(charts.shown.at(1));
    EXPECT_TRUE(panelView.rows[0].checked); // the others stay
    panel.CheckBoxClick(UnitB, true);
    EXPECT_TRUE(panelView.showAll);

    // Show All hides or shows all three curves at once.
    panel.chbShowAllClick(false);
    for (int curve = 0; curve < 3; ++curve)
        EXPECT_FALSE(charts.shown.at(curve));
    EXPECT_FALSE(panel.ShowAll());
    panel.chbShowAllClick(true);
    for (int curve = 0; curve < 3; ++curve)
        EXPECT_TRUE(charts.shown.at(curve));
}

TEST_F(SetupFramesTest, NameEditedOnTheMainPageRunsTheFramesSet) {
    TDLQPort& a = Plug(UnitA, "/dev/ttyACM0");
    TDLQPort& b = Plug(UnitB, "/dev/ttyACM1");
    b.SetNickName("Growth");
    // The panel's name edit goes through the frame's Set. "growth long name" keeps its first eight
    // characters, "growth l", and the space is then filtered out.
    panel.EditExit(UnitA, "growth long name");
    EXPECT_EQ(a.NickName(), "growthl"); // 8 characters taken, then filtered
    // "growth" clashes with B's "Growth" whatever the case, so it becomes "growth(1)", which is
    // sent to the unit and shown in its row.
    panel.EditExit(UnitA, "growth");
    EXPECT_EQ(a.NickName(), "growth(1)"); // made unique
    EXPECT_EQ(panelView.rows[0].name, "growth(1)");
    EXPECT_EQ(Writes(a).back(), SetNameFrame(std::string_view("growth(1)")));

    // A colour picked on the panel reaches the frame, the port and the unit's curve.
    panel.ColorSelectChange(UnitA, 0xABCDEF);
    EXPECT_EQ(Frame(UnitA).Color(), 0xABCDEFu);
    EXPECT_EQ(a.Color(), 0xABCDEFu);
    EXPECT_EQ(charts.colors[a.CurveID()], 0xABCDEFu);
}

TEST(DevMainPanel, SevenParameterLines) {
    TDLQPort ports;
    TDLQPort* port = ports.Give(std::make_unique<TDLQPort>());
    port->SetIDDevice(UnitA);
    // The last activity comes 125 minutes and 59 seconds after the first data, which prints as
    // "02:05". Whole minutes are shown and the seconds are dropped.
    port->SetFirstDataTimeStamp({0, 739000});
    port->SetLastActivity({125 * 60000 + 59000, 739000});
    port->SetWaveLen(600);
    // The measured 1999.6 prints as 2000 and the measured 37.04 as 37.0, each next to its
    // setpoint.
    port->SetVelocityValue(1999.6f);
    port->SetVelocity3(2000);
    port->SetDirChangeTime(15);
    port->SetTemperature(37.04f);
    port->SetTemperature3(37);
    port->SetPortState(TPortState::posRunning);
    EXPECT_THAT(ParameterLines(*port),
                ElementsAre("Port= ", "Run time= 02:05 hh:mm", "λ= 600nm", "RPM= 2000/2000",
                            "RS period= 15 sec", "Temp= 37.0/37.0°C", "Status= Running"));
}

TEST(DevMainPanel, DocumentSwapKeepsEachPlacesCurveNumber) {
    test::FakeCharts charts;
    charts.series = {"A", "B", "C"};
    test::FakePanelView view;
    TDLQPort none;
    // The panel is built with no discovery and an empty port list. It orders curves only through
    // its own CurveIDList, which maps each ID to a curve number.
    TDevMainPanel saved(view, charts, none, nullptr);
    saved.CurveIDList = {{"A", 0}, {"B", 1}, {"C", 2}};
    for (const char* ID : {"A", "B", "C"}) {
        TXMLRec unit;
        unit.SetIDDevice(ID);
        saved.Add(unit);
    }
    // Swapping places 1 and 2 moves the IDs while each place keeps its curve number, so C gets 1
    // and B gets 2, and the chart series are swapped to match.
    saved.SwapClick(1);
    using Entry = std::pair<std::string, int32_t>;
    EXPECT_THAT(saved.CurveIDList, ElementsAre(Entry{"A", 0}, Entry{"C", 1}, Entry{"B", 2}));
    EXPECT_THAT(charts.series, ElementsAre("A", "C", "B"));
    EXPECT_EQ(view.rows[2].ID, "B");
    // Its boxes and colours act on the curve of the entry.
    saved.CheckBoxClick("C", false);
    EXPECT_FALSE(charts.shown.at(1));
    saved.ColorSelectChange("B", 0xFF);
    EXPECT_EQ(charts.colors.at(2), 0xFFu);
    saved.ClearDevices();
    EXPECT_THAT(view.rows, IsEmpty());
}

} // namespace
} // namespace kyt

namespace kyt {
namespace {

// Records the dialog's messages and counts how many times it closes. The list of calibrations it
// is shown is not checked.
struct DialogView final : ICalibrationErrorView {
    std::vector<std::string> messages;
    int closed = 0;
    void ShowCalibrations(const std::vector<std::string>&) override {}
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    void CloseDialog() override { ++closed; }
};

TEST_F(SetupFramesTest, CalibrationDialogSetsTheFramesWithoutOneAndRuns) {
    TDLQPort& a = Plug(UnitA, "/dev/ttyACM0");
    TDLQPort& b = Plug(UnitB, "/dev/ttyACM1");
    files.Add("Z", UnitA, {{10, 1, 1000, 0, 1}});
    files.Add("X", UnitA, {{10, 1, 2000, 0, 2}});
    files.Add("X", UnitB, {{10, 1, 3000, 0, 3}});
    Frame(UnitA).cbCalibrationDropDown();
    // A's list is sorted as "X", "Z", so index 1 picks Z. That leaves B as the only frame without
    // a calibration.
    Frame(UnitA).cbCalibrationSelect(1); // Z
    ASSERT_EQ(frames.FrameWithoutCalibration(), &Frame(UnitB));

    TSetupCalibrationFrames adapter(frames, control);
    DialogView view;
    TFormCalibrationErrorLogic dialog(view, adapter, files.root);
    dialog.cbCalibrationDropDown();
    // The dialog lists only "X", the one file found for B.
    ASSERT_THAT(dialog.Items(), ElementsAre("X"));

    // A file that does not load: the choice is cleared and nothing runs.
    files.bad = {"X/" + UnitB};
    dialog.btnSetClick(0);
    // A failed load clears B's choice back to -1 and shows the error, and no unit is started.
    EXPECT_EQ(Frame(UnitB).Editors().cbCalibration, -1);
    EXPECT_THAT(view.messages, ElementsAre("bad calibration file"));
    EXPECT_THAT(context.deviceList.Lines(), IsEmpty());

    files.bad.clear();
    // Once X loads, A keeps its own Z while B gets X. Both units start, as the two "=1" lines
    // show, and the dialog closes exactly once.
    dialog.btnSetClick(0);
    EXPECT_EQ(
        Frame(UnitA).Editors().cbCalibrationItems[size_t(Frame(UnitA).Editors().cbCalibration)],
        "Z");
    EXPECT_THAT(Frame(UnitB).Editors().cbCalibrationItems, ElementsAre("X"));
    EXPECT_EQ(Frame(UnitB).Editors().cbCalibration, 0);
    EXPECT_EQ(a.GetCoefficients(), (TCoefficients{{10, 1, 1000, 0, 1}}));
    EXPECT_EQ(b.GetCoefficients(), (TCoefficients{{10, 1, 3000, 0, 3}}));
    EXPECT_EQ(frames.FrameWithoutCalibration(), nullptr);
    EXPECT_THAT(context.deviceList.Lines(), ElementsAre(UnitA + "=1", UnitB + "=1"));
    EXPECT_EQ(view.closed, 1);
}

} // namespace
} // namespace kyt
