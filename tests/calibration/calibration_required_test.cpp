/*
 * Tests TFormCalibrationErrorLogic, which offers calibrations to the frames that have none and
 * applies the chosen one. FakeView records what the logic shows, and FakeFrames stands in for the
 * devices. The fixture lays out folders X, Y and Z with their unit files, and each test then sets
 * which frames exist and which calibration each one already has. cbCalibrationDropDown must run
 * before btnSetClick, since the index passed to btnSetClick picks from the list that the drop-down
 * showed.
 */
#include "calibration/calibration_required.h"
#include "tests/support/temp_folder.h"

#include <fstream>
#include <map>

#include <gtest/gtest.h>

namespace kyt {
namespace {

// Keeps the last list shown, every message in order and how many times the dialog was closed, so
// tests can check that nothing was shown or closed.
struct FakeView final : ICalibrationErrorView {
    std::vector<std::string> shown;
    std::vector<std::string> messages;
    int closed = 0;
    void ShowCalibrations(const std::vector<std::string>& names) override { shown = names; }
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    void CloseDialog() override { ++closed; }
};

// Frames by ID with their chosen calibration ("" for none); a name in `broken` fails to load.
struct FakeFrames final : ICalibrationFrames {
    std::vector<std::pair<std::string, std::string>> frames;
    std::map<std::string, std::string> broken; // ID -> error
    int runs = 0;
    std::vector<std::string> FrameIDs() const override {
        std::vector<std::string> ids;
        for (const auto& f : frames)
            ids.push_back(f.first);
        return ids;
    }
    std::vector<std::string> FramesWithoutCalibration() const override {
        std::vector<std::string> ids;
        for (const auto& f : frames)
            if (f.second.empty())
                ids.push_back(f.first);
        return ids;
    }
    // A broken ID has its calibration cleared and its error returned at once, so no frame after it
    // in `frames` is set on that call; the others take `name`.
    std::optional<std::string> SetCalibration(const std::string& ID,
                                              const std::string& name) override {
        for (auto& f : frames)
            if (f.first == ID) {
                if (broken.count(ID)) {
                    f.second.clear();
                    return broken[ID];
                }
                f.second = name;
            }
        return std::nullopt;
    }
    // Counts the runs, so a test can check that a failed load started no device.
    void RunAllDevices() override { ++runs; }
};

class CalibrationRequired : public ::testing::Test {
protected:
    void SetUp() override {
        // X{A, B}, Y{A}, Z{}
        for (const char* file : {"X/A.stdb", "X/B.stdb", "Y/A.stdb"}) {
            std::filesystem::create_directories((folder.path() / file).parent_path());
            std::ofstream(folder.path() / file) << "1\n";
        }
        std::filesystem::create_directories(folder.path() / "Z");
    }
    test::TempFolder folder;
    FakeView view;
    FakeFrames frames;
};

// The offered list depends only on which frame IDs exist: A and B only share X, A alone is in X
// and Y, and no IDs offers every folder, empty Z included.
TEST_F(CalibrationRequired, OffersTheCalibrationsHoldingEveryUnit) {
    TFormCalibrationErrorLogic logic(view, frames, folder.path());
    const struct {
        std::vector<std::string> ids;
        std::vector<std::string> offered;
    } cases[] = {
        {{"A", "B"}, {"X"}},
        {{"A"}, {"X", "Y"}},
        {{}, {"X", "Y", "Z"}},
    };
    for (const auto& c : cases) {
        frames.frames.clear();
        for (const std::string& id : c.ids)
            frames.frames.push_back({id, ""});
        // The drop-down replaces `view.shown` on each call rather than appending to it.
        logic.cbCalibrationDropDown();
        EXPECT_EQ(view.shown, c.offered);
    }
    // Rebuilt at every drop-down: a calibration saved meanwhile appears.
    std::filesystem::create_directories(folder.path() / "W");
    std::ofstream(folder.path() / "W" / "A.stdb") << "1\n";
    frames.frames = {{"A", ""}};
    logic.cbCalibrationDropDown();
    EXPECT_EQ(view.shown, (std::vector<std::string>{"W", "X", "Y"}));
    // No folder: an empty list.
    TFormCalibrationErrorLogic none(view, frames, folder.path() / "missing");
    none.cbCalibrationDropDown();
    EXPECT_TRUE(view.shown.empty());
}

TEST_F(CalibrationRequired, SetAndRunFillsOnlyTheFramesWithoutACalibration) {
    TFormCalibrationErrorLogic logic(view, frames, folder.path());
    frames.frames = {{"A", "Z"}, {"B", ""}};
    logic.cbCalibrationDropDown();
    // An index of -1 means nothing is selected: the logic must only ask for a choice, neither
    // running nor closing.
    logic.btnSetClick(-1);
    EXPECT_EQ(view.messages, (std::vector<std::string>{"Please select calibration."}));
    EXPECT_EQ(frames.runs, 0);
    EXPECT_EQ(view.closed, 0);

    // Index 0 picks X, the only folder holding both A and B. Frame A keeps its own Z, since only
    // frames without a calibration are filled, and then the devices run once and the dialog
    // closes.
    logic.btnSetClick(0);
    EXPECT_EQ(frames.frames[0].second, "Z");
    EXPECT_EQ(frames.frames[1].second, "X");
    EXPECT_EQ(frames.runs, 1);
    EXPECT_EQ(view.closed, 1);
}

TEST_F(CalibrationRequired, AFileThatDoesNotLoadStartsNothing) {
    TFormCalibrationErrorLogic logic(view, frames, folder.path());
    frames.frames = {{"A", ""}, {"B", ""}};
    frames.broken["B"] = "X/B.stdb: the count line is not a number.";
    logic.cbCalibrationDropDown();
    // B's load error is shown as the message, B's calibration stays empty, and the devices do not
    // run.
    logic.btnSetClick(0);
    EXPECT_EQ(frames.frames[1].second, "");
    EXPECT_EQ(view.messages, (std::vector<std::string>{frames.broken["B"]}));
    EXPECT_EQ(frames.runs, 0);
    EXPECT_EQ(view.closed, 0);
    // Closing after the failure must not start the devices either.
    logic.btnCloseClick();
    EXPECT_EQ(frames.runs, 0);
}

} // namespace
} // namespace kyt
