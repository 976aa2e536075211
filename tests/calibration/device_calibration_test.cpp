// A unit's calibration frame against a recording serial component (tests/link/fake_comm32.cpp)
// on a manual scheduler: the run's frames and waits, the readings, the stored mean.
#include "calibration/calibration_text.h"
#include "calibration/device_calibration_logic.h"
#include "link/dlq_port.h"
#include "link/host_frames.h"
#include "tests/link/fake_comm32.h"
#include "tests/support/manual_scheduler.h"
#include "tests/support/queue_poster.h"
#include "tests/support/temp_folder.h"

#include <fstream>
#include <iterator>
#include <map>

#include <gtest/gtest.h>

namespace kyt {
namespace {

using Bytes = std::vector<uint8_t>;
using Label = IDeviceCalibrationView::TLabel;
// The only ID the fixture's port lookup answers with a port, and the ID the logic and the port are
// both given.
const std::string Unit = "KYT00000000001";

// Records each view call in a public field. The two index getters return whatever the test last
// stored. Confirm logs the question and answers with `answer`, so a test can choose Yes or No
// before clicking.
struct FakeFrameView final : IDeviceCalibrationView {
    std::vector<std::string> volumes, standards, messages, questions;
    std::size_t volume = 0, standard = 0;
    bool idle = true, answer = true;
    // Stays empty until ShowCalibrated is called, so a test can tell "never shown" apart from
    // "shown false".
    std::optional<bool> calibrated;
    std::map<Label, std::string> labels;
    void ShowVolumes(const std::vector<std::string>& v) override { volumes = v; }
    void ShowStandards(const std::vector<std::string>& s) override { standards = s; }
    std::size_t VolumeIndex() const override { return volume; }
    std::size_t StandardIndex() const override { return standard; }
    void SelectVolume(std::size_t i) override { volume = i; }
    void SelectStandard(std::size_t i) override { standard = i; }
    void SetIdle(bool i) override { idle = i; }
    void ShowCalibrated(bool c) override { calibrated = c; }
    void ShowLabel(Label l, const std::string& text) override { labels[l] = text; }
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    bool Confirm(const std::string& q) override {
        questions.push_back(q);
        return answer;
    }
};

// The host's DataFolder is the temporary folder and `name` is the calibration folder name, which
// is why the frequency file appears under Tmp/Demo. `chimes` counts Chime calls: a finished run
// rings once and a stopped run never does.
struct FakeHost final : ICalibrationFrameHost {
    std::filesystem::path folder;
    std::string name = "Demo";
    // Left default-constructed, this gives the first test its five readings and 30000 ms of
    // mixing; the other tests set {3, 1, 1}, which gives three readings and a first Measure at
    // 1900 ms.
    TMeasureSettings settings;
    int chimes = 0;
    std::string CalibrationName() const override { return name; }
    TMeasureSettings Settings() const override { return settings; }
    std::filesystem::path DataFolder() const override { return folder; }
    void Chime() override { ++chimes; }
};

std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class DeviceCalibration : public ::testing::Test {
protected:
    // Members are built in declaration order, so `frame` already holds references to view, host
    // and scheduler when this body runs. The port must have started before any frame is sent, or
    // the fake records no writes. ApplyTemplate's "volume=standards" lines give the two volumes
    // and seven standards that the first test checks.
    DeviceCalibration() {
        host.folder = folder.path();
        port.SetIDDevice(Unit);
        port.SetPort(poster, "/dev/ttyKYT1", 9600, 100);
        EXPECT_TRUE(port.Port()->StartComm());
        frame.ApplyTemplate({"10=0,0.5,1,2,3,4,5", "15=0,0.5,1,2,3,4,5"}, false);
    }
    ~DeviceCalibration() override { port.Port()->StopComm(); }

    // Moves time on in 5 ms steps, noting the moment of every frame written.
    void Advance(std::int64_t ms) {
        // Time only moves in 5 ms steps, so Advance(ms) moves on by ms rounded up to a multiple of
        // 5. Each frame is stamped with the end of the step it left in.
        for (std::int64_t t = 0; t < ms; t += 5) {
            scheduler.advanceMs(5);
            Note();
        }
    }
    void Note() {
        // The fake returns every write so far. Only the entries beyond sent.size() are new, and
        // that relies on `sent` mirroring those writes one for one and in order.
        const auto writes = test::FakeWritesOf(*port.Port());
        for (std::size_t i = sent.size(); i < writes.size(); ++i)
            sent.emplace_back(scheduler.nowMs(), writes[i].bytes);
    }
    // The frames sent from `from` on, with their moments relative to `origin`.
    std::vector<std::pair<std::int64_t, Bytes>> From(std::size_t from, std::int64_t origin) const {
        std::vector<std::pair<std::int64_t, Bytes>> frames;
        for (std::size_t i = from; i < sent.size(); ++i)
            frames.emplace_back(sent[i].first - origin, sent[i].second);
        return frames;
    }

    test::TempFolder folder;
    test::QueuePoster poster;
    test::ManualScheduler scheduler;
    TDLQPort port;
    bool present = true;
    FakeFrameView view;
    FakeHost host;
    // The lookup lambda reads `present` on every call, so clearing it makes the unit vanish
    // mid-run without touching the port itself.
    TDeviceCalibrationLogic frame{Unit, view, host, scheduler,
                                  [this](const std::string& id) -> TDLQPort* {
                                      return present && id == Unit ? &port : nullptr;
                                  }};
    // Each entry pairs the scheduler time in ms of one written frame with its bytes, in write
    // order.
    std::vector<std::pair<std::int64_t, Bytes>> sent;
};

// Built once from the frame builders so the expected sequences compare bytes exactly; M0 and M1
// are the first two Measure frames.
const Bytes RunFrame = RunDeviceFrame(), Stop = StopDeviceFrame(), M0 = MeasureFrames()[0],
            M1 = MeasureFrames()[1];

TEST_F(DeviceCalibration, OneRunSendsItsFramesOnTimeAndStoresTheTrimmedMean) {
    ASSERT_EQ(view.volumes, (std::vector<std::string>{"10", "15"}));
    EXPECT_EQ(view.standards, (std::vector<std::string>{"0", "0.5", "1", "2", "3", "4", "5"}));
    EXPECT_EQ(view.calibrated, false);
    frame.MeasureClicked();
    Note();
    EXPECT_FALSE(view.idle);
    // The denominator is the number of readings the run will take, five with default settings.
    EXPECT_EQ(view.labels[Label::Progress], "0/5");

    Advance(600);
    const Bytes volume{0xFF, 0x27, 0x0A, 0x30, 0x23};
    const Bytes setup[] = {volume, SetVelocityFrame(2000), SetRSPeriodFrame(1), SetPeriodFrame(1)};
    std::vector<std::pair<std::int64_t, Bytes>> expected;
    // The four set-up frames go out twice, 50 ms apart, at 0 to 350 ms. Run follows 500 ms after
    // the last set-up frame, at 850 ms, and again 50 ms later.
    for (int i = 0; i < 8; ++i)
        expected.emplace_back(50 * i, setup[i % 4]);
    expected.emplace_back(850, RunFrame);
    expected.emplace_back(900, RunFrame);
    Advance(400);
    EXPECT_EQ(From(0, 0), expected) << "set-up twice, 500 ms, Run twice";

    const std::int64_t readings[] = {16010, 15990, 16000, 16005, 15995};
    // The first reading window opens 30000 ms after the second Run frame, at 30900 ms.
    std::int64_t start = 900 + 30000;
    for (int i = 0; i < 5; ++i) {
        const std::size_t from = sent.size();
        // This stops one step short of the window, so the NextStep(1234) below arrives before any
        // wait is armed. Advance(60) then reaches start + 55, with M0 at +0 and M1 at +50 already
        // sent.
        Advance(start - scheduler.nowMs() - 5);
        EXPECT_EQ(sent.size(), from) << "reading " << i << ": nothing during the mixing";
        frame.NextStep(1234); // before the reading's wait: ignored
        Advance(60);          // the first Measure frames are out, the wait armed before them
        frame.NextStep(readings[i]);
        const std::int64_t answered = scheduler.nowMs();
        EXPECT_EQ(view.labels[Label::Progress], std::to_string(i + 1) + "/5");
        Advance(200);
        std::vector<std::pair<std::int64_t, Bytes>> frames{{0, M0}, {50, M1}, {100, M0}, {150, M1}};
        if (i == 4) { // after the last reading the unit stops
            frames.emplace_back(200, Stop);
            frames.emplace_back(250, Stop);
        }
        EXPECT_EQ(From(from, start), frames) << "reading " << i;
        // Once a reading has been accepted, a further NextStep before the next window must neither
        // count nor replace it. The Hertz label therefore ends at 15995, the fifth reading.
        frame.NextStep(99999); // a second answer is not a reading
        // Each later window opens 15000 ms after the previous reading was answered, not after its
        // frames were sent.
        start = answered + 15000;
    }
    EXPECT_EQ(view.labels[Label::Hertz], "15995Hz");
    EXPECT_TRUE(view.idle);
    EXPECT_EQ(view.labels[Label::Min], "15990");
    EXPECT_EQ(view.labels[Label::Max], "16010");
    // Dropping the minimum 15990 and the maximum 16010 leaves 16000, 16005 and 15995, whose mean
    // is 16000; the mean of all five is also 80000 / 5 = 16000.
    EXPECT_EQ(view.labels[Label::Average], "16000.00");
    // View indices 0 and 0 at Measure put the mean into volume 10, standard 0.
    EXPECT_EQ(frame.Curves()[0].HertzArr[0], 16000);
    EXPECT_EQ(host.chimes, 1);
    // The file is a UTF-8 BOM, then one CRLF-terminated row per volume with seven comma-separated
    // values per row.
    EXPECT_EQ(ReadAll(folder.path() / "Tmp" / "Demo" / (Unit + ".txt")),
              "\xEF\xBB\xBF"
              "16000,0,0,0,0,0,0\r\n0,0,0,0,0,0,0\r\n");

    // Measuring it again asks first; No keeps it.
    view.answer = false;
    // The standard already holds a value, so Measure asks first; answering No starts no run.
    frame.MeasureClicked();
    EXPECT_EQ(view.questions, std::vector<std::string>{RemeasureQuestion});
    EXPECT_FALSE(frame.Busy());
}

// Stopping at 5000 ms falls inside the 30000 ms mixing. Exactly one Stop frame goes out, a later
// NextStep is ignored, and no value, file or chime follows.
TEST_F(DeviceCalibration, StopInTheFirstMixingSendsOneStopAndStoresNothing) {
    frame.MeasureClicked();
    Advance(5000);
    const std::size_t from = sent.size();
    frame.StopClicked();
    EXPECT_TRUE(view.idle);
    EXPECT_EQ(view.labels[Label::Progress], "0/0");
    Advance(60000);
    frame.NextStep(16000);
    ASSERT_EQ(From(from, 0).size(), 1u);
    EXPECT_EQ(From(from, 0)[0].second, Stop);
    EXPECT_EQ(frame.Curves()[0].HertzArr[0], 0);
    EXPECT_FALSE(std::filesystem::exists(frame.HertzFile()));
    EXPECT_EQ(host.chimes, 0);
}

// Stop while Run or Measure frames still wait for their pacing: the run ends and the unit
// still gets exactly one Stop.
TEST_F(DeviceCalibration, StopBetweenPacedFramesStillSendsOneStop) {
    // Run frames leave at 850 and 900 ms, the first reading's Measure frames at 1900 ms on.
    for (const std::int64_t at : {860, 910, 1960, 2010}) {
        // The fixture carries over between iterations, so every time is taken relative to
        // `origin`, the moment this run was clicked.
        SCOPED_TRACE(at);
        host.settings = {3, 1, 1};
        const std::int64_t origin = scheduler.nowMs();
        frame.MeasureClicked();
        Advance(at);
        const std::size_t from = sent.size();
        frame.StopClicked();
        // The run ends as soon as Stop is clicked, and the following 5000 ms must bring no paced
        // Run or Measure frame, only the single Stop.
        EXPECT_FALSE(frame.Busy());
        Advance(5000);
        const auto after = From(from, origin);
        ASSERT_EQ(after.size(), 1u);
        EXPECT_EQ(after[0].second, Stop);
    }
}

// One reading is taken at 2000 ms. At 3000 ms the lookup starts returning null, and within the
// next 1000 ms the run must end with nothing stored and no task left on the scheduler.
TEST_F(DeviceCalibration, AVanishedPortEndsTheRunStoringNothing) {
    host.settings = {3, 1, 1};
    frame.MeasureClicked();
    Advance(2000);
    frame.NextStep(500);
    Advance(1000);
    present = false;
    Advance(1000);
    EXPECT_FALSE(frame.Busy());
    EXPECT_TRUE(view.idle);
    frame.NextStep(500);
    EXPECT_EQ(frame.Curves()[0].HertzArr[0], 0);
    EXPECT_EQ(scheduler.pending(), 0u);
}

// Volume and standard are read at the click, and later changes to the view must not redirect the
// result. Readings 100, 200 and 300 give 200 whether trimmed or not, stored at volume 15, standard
// 1.
TEST_F(DeviceCalibration, TheMeanGoesToTheStandardChosenAtMeasure) {
    host.settings = {3, 1, 1};
    view.volume = 1;
    view.standard = 2;
    frame.MeasureClicked();
    view.volume = 0; // the operator looks at another standard meanwhile
    view.standard = 0;
    for (int i = 0; i < 3; ++i) {
        Advance(2000);
        frame.NextStep(100 * (i + 1));
    }
    Advance(500);
    EXPECT_EQ(frame.Curves()[1].HertzArr[2], 200);
    EXPECT_EQ(frame.Curves()[0].HertzArr[0], 0);
}

TEST_F(DeviceCalibration, RefusalsAndCurveChecks) {
    frame.MeasureClicked();
    // A second click while a run is going shows the busy message instead of starting another run.
    frame.MeasureClicked();
    EXPECT_EQ(view.messages, std::vector<std::string>{DeviceBusyMessage});
    frame.StopClicked();

    // With nothing measured, the check lists the uncalibrated standards, starting with volume 10
    // at its first standard.
    EXPECT_EQ(
        frame.CurveCheck().value_or("").rfind("This standards are not calibrated:\n10ml 0.00\n", 0),
        0u);
    std::ofstream(folder.path() / "blank", std::ios::binary) << "";
    Tarr dummy;
    // Every standard measured: the unit ODs are computed.
    std::filesystem::create_directories(frame.HertzFile().parent_path());
    // One row per volume of seven frequencies. Reapplying the template with true then computes the
    // unit ODs from this file, so the check passes.
    std::ofstream(frame.HertzFile(), std::ios::binary)
        << "20000,15000,11000,6500,4000,2600,1700\r\n19000,14000,10000,5800,3500,2200,1500\r\n";
    frame.ApplyTemplate(frame.Entries(), true);
    EXPECT_FALSE(frame.CurveCheck());
    EXPECT_NEAR(double(frame.Curves()[0].ODNormalArr[6]), 1.07058107428571, 1e-12);

    // Add's template without ODs: refused until saved.
    frame.ApplyTemplate({"10=0,,,,,,", "15=0,,,,,,"}, true);
    EXPECT_EQ(frame.CurveCheck().value_or(""), SaveTemplateFirstMessage);

    // A logic for another ID with no template applied refuses Measure, and its lookup never yields
    // a port.
    TDeviceCalibrationLogic empty{"X", view, host, scheduler,
                                  [](const std::string&) { return nullptr; }};
    view.messages.clear();
    empty.MeasureClicked();
    EXPECT_EQ(view.messages, std::vector<std::string>{ChooseTemplateMessage});
}

} // namespace
} // namespace kyt
