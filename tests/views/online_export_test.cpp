#include "tests/support/manual_clock.h"
#include "tests/support/temp_folder.h"
#include "views/export_name.h"
#include "views/online_export.h"
#include "views/report_data.h"

#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kyt {
namespace {

namespace fs = std::filesystem;
using test::ManualClock;
using test::TempFolder;

constexpr int32_t Dec10 = 739960; // day number of 2026-12-10

TTimeStamp At(int h, int m, int s) {
    return {((h * 60 + m) * 60 + s) * 1000, Dec10};
}

// Writes a small file per kind, or fails the kinds told to; with `deferred`, the cycle ends only
// when the test calls End (as the worker thread's hand-over does).
struct FakeWriters : IOnlineWriters {
    std::vector<std::string> calls;
    std::set<TOnlineKind> failing;
    bool deferred = false;
    std::vector<TOnlineFile> pending;
    TDone done;
    int finished = 0;

    void WriteOnline(std::vector<TOnlineFile> files, TDone whenDone) override {
        for (const TOnlineFile& file : files)
            calls.push_back(file.Path.filename().string());
        pending = std::move(files);
        done = std::move(whenDone);
        if (!deferred)
            End();
    }
    void Finish() override {
        ++finished;
        End();
    }
    void End() {
        if (!done)
            return;
        std::vector<TOnlineOutcome> outcomes;
        for (const TOnlineFile& file : pending) {
            if (failing.count(file.Kind)) {
                outcomes.push_back({false, "disk full", 0});
                continue;
            }
            std::ofstream(file.Path) << "cycle output " << calls.size();
            outcomes.push_back({true, {}, 0});
        }
        auto handOver = std::move(done);
        done = nullptr;
        handOver(std::move(outcomes));
    }
};

struct FakeView : IOnlineExportView {
    std::string time = "0:00:00", status;
    bool running = false;
    std::vector<std::string> informs, failures;
    void ShowTime(const std::string& text) override { time = text; }
    void SetRunning(bool r) override { running = r; }
    void Inform(const std::string& text) override { informs.push_back(text); }
    void ShowStatus(const std::string& text) override { status = text; }
    void ShowFailure(const std::string& text) override { failures.push_back(text); }
};

struct OnlineExportTest : ::testing::Test {
    TempFolder folder;
    ManualClock clock{At(14, 10, 0)};
    FakeWriters writers;
    FakeView view;
    std::string name = "Run 7";
    TOnlineExport online{clock, writers, view, [this] { return name; }};

    void Seconds(int n) {
        for (int i = 0; i < n; ++i) {
            clock.advanceMs(1000);
            online.tPeriodTimer();
        }
    }
    std::set<std::string> Files() const {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(folder.path()))
            names.insert(e.path().filename().string());
        return names;
    }
};

TEST(OnlineExportNames, CountdownAndTimedNames) {
    EXPECT_EQ(OnlineCountdownText(299), "0:04:59");
    EXPECT_EQ(OnlineCountdownText(86399), "23:59:59");
    EXPECT_EQ(OnlineCountdownText(0), "0:00:00");
    // 24-hour time, seconds dropped; ':' and path separators never reach the file name.
    EXPECT_EQ(OnlineFileName("New Experiment 10-12-2026 14:05", At(16, 20, 33), ".pdf"),
              "New Experiment 10-12-2026 14_05(16_20).pdf");
    EXPECT_EQ(OnlineFileName("a/b", At(9, 5, 59), ".csv"), "b(09_05).csv");
}

// Names the experiment edit takes, at their longest in bytes: every export's file can be made.
TEST(OnlineExportNames, LongestExperimentNamesLeaveRoomForTimeAndExtension) {
    const auto repeat = [](std::string_view c, int n) {
        std::string text;
        for (int i = 0; i < n; ++i)
            text += c;
        return text;
    };
    TempFolder folder;
    for (const std::string& name : {repeat("Ж", 128), repeat("漢", 128), repeat("😀", 64)}) {
        std::vector<std::string> files;
        for (const char* extension : {".xlsx", ".xls", ".kyd", ".pdf", ".csv"})
            files.push_back(OnlineFileName(name, At(16, 20, 33), extension));
        files.push_back(ReportDialogName(name) + ".xlsx");
        files.push_back(ExportBaseName(name, ExportExtensionBytes) + ".xlsx");
        for (const std::string& file : files) {
            EXPECT_LE(file.size(), 255u) << file;
            EXPECT_TRUE(name.starts_with(file.substr(0, file.find_first_of("(."))))
                << "cut on a character boundary: " << file;
            EXPECT_TRUE(std::ofstream(folder / file).good()) << file;
        }
        EXPECT_TRUE(files[0].ends_with("(16_20).xlsx"));
    }
}

TEST(OnlineExportNames, DefaultFolderIsFirstGoogleEntry) {
    TempFolder home;
    EXPECT_FALSE(FindDefaultOnlineFolder(home.path()));
    fs::create_directory(home / "Google Drive");
    fs::create_directory(home / "Documents");
    std::ofstream(home / "GoogleA.txt") << "x";
    EXPECT_EQ(FindDefaultOnlineFolder(home.path()), home / "Google Drive");
    EXPECT_FALSE(FindDefaultOnlineFolder(home / "missing"));
}

TEST(OnlineExportNames, DefaultFolderLookupIgnoresCase) {
    TempFolder home;
    fs::create_directory(home / "googledrive");
    fs::create_directory(home / "Goog");
    EXPECT_EQ(FindDefaultOnlineFolder(home.path()), home / "googledrive");
    fs::create_directory(home / "GOOGLE Drive");
    EXPECT_EQ(FindDefaultOnlineFolder(home.path()), home / "GOOGLE Drive");
}

TEST_F(OnlineExportTest, GuardsRefuseWithTheirMessages) {
    EXPECT_FALSE(online.bStartClick({}));
    online.SetFolder(folder.path());
    EXPECT_FALSE(online.bStartClick({false, false, false, false, 0, 0}));
    EXPECT_EQ(view.informs,
              (std::vector<std::string>{"Please select directory",
                                        "Please choose \"PDF/Excel/KYD/CSV\" to export."}));
    EXPECT_FALSE(online.Running());
    EXPECT_FALSE(view.running);
}

TEST_F(OnlineExportTest, CountdownCyclesAndStop) {
    online.SetFolder(folder.path());
    ASSERT_TRUE(online.bStartClick({}));
    EXPECT_TRUE(view.running);
    EXPECT_EQ(online.ExcelExtension(), ".xls");
    Seconds(1);
    EXPECT_EQ(view.time, "0:04:59");
    Seconds(298);
    EXPECT_TRUE(writers.calls.empty());
    Seconds(1); // 300 s after Start: the first cycle, the next countdown starts at once
    EXPECT_EQ(writers.calls, (std::vector<std::string>{"Run 7(14_15).xls", "Run 7(14_15).kyd",
                                                       "Run 7(14_15).pdf"}));
    EXPECT_EQ(online.Tick(), 300);
    Seconds(300);
    EXPECT_EQ(writers.calls.size(), 6u);

    online.bStopClick();
    EXPECT_EQ(view.time, "0:00:00");
    EXPECT_FALSE(view.running);
    Seconds(600);
    EXPECT_EQ(writers.calls.size(), 6u);

    // Start while running restarts with the current choices.
    ASSERT_TRUE(online.bStartClick({false, true, false, true, 1, 9}));
    Seconds(1);
    EXPECT_EQ(view.time, "23:59:59");
    ASSERT_TRUE(online.bStartClick({false, true, false, true, 1, 9}));
    EXPECT_EQ(online.Tick(), 86400);
    Seconds(86400);
    EXPECT_EQ(writers.calls.back(), "Run 7(14_30).csv");
    EXPECT_EQ(writers.calls[writers.calls.size() - 2], "Run 7(14_30).xlsx");
}

TEST_F(OnlineExportTest, DeletesOnlyWhatThePreviousCycleWrote) {
    online.SetFolder(folder.path());
    ASSERT_TRUE(online.bStartClick({true, true, true, false, 0, 0}));
    std::ofstream(folder / "Run 7 notes.txt") << "operator's notes";
    std::ofstream(folder / "Run 7(09_00).xls") << "an older export, not this one's";
    std::ofstream(folder / ".Run 7(09_00).xls.a1B2c3") << "what a killed write left";
    clock.set(At(16, 15, 0));
    online.RunCycle(); // the first cycle deletes nothing but the leftover
    EXPECT_EQ(Files(),
              (std::set<std::string>{"Run 7 notes.txt", "Run 7(09_00).xls", "Run 7(16_15).xls",
                                     "Run 7(16_15).kyd", "Run 7(16_15).pdf"}));
    clock.set(At(16, 20, 0));
    online.RunCycle();
    EXPECT_EQ(Files(),
              (std::set<std::string>{"Run 7 notes.txt", "Run 7(09_00).xls", "Run 7(16_20).xls",
                                     "Run 7(16_20).kyd", "Run 7(16_20).pdf"}));
    // An empty experiment name deletes nothing of the folder either.
    name.clear();
    clock.set(At(16, 25, 0));
    online.RunCycle();
    EXPECT_EQ(Files(), (std::set<std::string>{"Run 7 notes.txt", "Run 7(09_00).xls", "(16_25).xls",
                                              "(16_25).kyd", "(16_25).pdf"}));
}

TEST_F(OnlineExportTest, KeepsRewrittenAndChangedFiles) {
    online.SetFolder(folder.path());
    ASSERT_TRUE(online.bStartClick({false, false, true, false, 0, 9}));
    clock.set(At(16, 20, 0));
    online.RunCycle();
    clock.advanceMs(86400 * 1000); // 24 hours on: the same name again
    online.RunCycle();
    EXPECT_EQ(Files(), (std::set<std::string>{"Run 7(16_20).kyd"}));

    // The operator edited the file since it was written: it stays.
    std::ofstream(folder / "Run 7(16_20).kyd", std::ios::app) << " and a remark";
    clock.set(At(16, 21, 0));
    online.RunCycle();
    EXPECT_EQ(Files(), (std::set<std::string>{"Run 7(16_20).kyd", "Run 7(16_21).kyd"}));
}

TEST_F(OnlineExportTest, AFailingFileStopsNeitherTheOthersNorTheCountdown) {
    online.SetFolder(folder.path());
    ASSERT_TRUE(online.bStartClick({true, true, true, true, 0, 0}));
    clock.set(At(16, 15, 0));
    online.RunCycle();
    writers.failing = {TOnlineKind::Workbook};
    writers.calls.clear();
    clock.set(At(16, 20, 0));
    online.RunCycle();
    EXPECT_EQ(writers.calls.size(), 4u);
    // The previous workbook stays in place of the one that failed.
    EXPECT_EQ(Files(), (std::set<std::string>{"Run 7(16_15).xls", "Run 7(16_20).kyd",
                                              "Run 7(16_20).pdf", "Run 7(16_20).csv"}));
    ASSERT_EQ(view.failures.size(), 1u);
    EXPECT_NE(view.failures[0].find("disk full"), std::string::npos);
    EXPECT_NE(view.status.find("workbook"), std::string::npos);

    clock.set(At(16, 25, 0)); // the same failure again: no second box
    online.RunCycle();
    EXPECT_EQ(view.failures.size(), 1u);
    EXPECT_TRUE(online.Running());

    writers.failing.clear(); // mended: the kept workbook is replaced at last
    clock.set(At(16, 30, 0));
    online.RunCycle();
    EXPECT_EQ(Files(), (std::set<std::string>{"Run 7(16_30).xls", "Run 7(16_30).kyd",
                                              "Run 7(16_30).pdf", "Run 7(16_30).csv"}));
    EXPECT_EQ(view.status, "Last export at 16:30");
}

// The files are written on a worker: the cycle ends when they all have, and only then are the
// previous cycle's files deleted; a cycle due meanwhile is skipped, and closing waits for the
// files being written.
TEST_F(OnlineExportTest, CycleEndsWhenItsFilesHaveBeenWritten) {
    online.SetFolder(folder.path());
    ASSERT_TRUE(online.bStartClick({false, true, true, false, 0, 0}));
    clock.set(At(16, 15, 0));
    online.RunCycle();
    writers.deferred = true;
    Seconds(300); // 16:20
    EXPECT_TRUE(online.Writing());
    // Nothing deleted yet: the new files are not there.
    EXPECT_EQ(Files(), (std::set<std::string>{"Run 7(16_15).xls", "Run 7(16_15).kyd"}));
    online.RunCycle();
    Seconds(300); // due while the 16:20 files are still being written
    EXPECT_EQ(writers.calls.size(), 4u);
    EXPECT_EQ(view.status, "A cycle was skipped: the previous one was still being written.");
    writers.End();
    EXPECT_FALSE(online.Writing());
    EXPECT_EQ(Files(), (std::set<std::string>{"Run 7(16_20).xls", "Run 7(16_20).kyd"}));
    EXPECT_EQ(view.status, "Last export at 16:25");
    Seconds(300); // the next one runs again
    EXPECT_EQ(writers.calls.size(), 6u);

    {
        // Closing while the 16:30 files are written: they are finished and kept, the 16:20 ones
        // go, and the closing window is told nothing.
        FakeView closing;
        FakeWriters closingWriters;
        closingWriters.deferred = true;
        auto last =
            std::make_unique<TOnlineExport>(clock, closingWriters, closing, [] { return "Z"; });
        last->SetFolder(folder.path());
        ASSERT_TRUE(last->bStartClick({false, false, true, false, 0, 0}));
        last->RunCycle();
        EXPECT_TRUE(last->Writing());
        last.reset();
        EXPECT_EQ(closingWriters.finished, 1);
        EXPECT_TRUE(closing.status.empty());
    }
    EXPECT_TRUE(Files().count("Z(16_30).kyd"));
}

} // namespace
} // namespace kyt
