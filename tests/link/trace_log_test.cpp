/*
 * Tests the trace log: the text of one traced line, the name of a log file, and TTraceLog, which
 * holds added lines in memory and writes them to a file in a per-experiment folder under its log
 * folder. Lines are written when RollLines of them are held or when the log is destroyed. When the
 * folder can't be written, the log keeps a bounded trace and tries again after RetryMs. A roll
 * also prunes old experiment folders. The fixture runs a log on a manual clock in a temporary
 * folder and counts its cleared and error callbacks, so each test drives it by adding lines and
 * moving time.
 */
#include "link/trace_log.h"
#include "tests/support/manual_clock.h"
#include "tests/support/temp_folder.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kyt {
namespace {

namespace fs = std::filesystem;

// Opened in binary mode, so a carriage return stays in its line. A missing file gives an empty
// vector.
std::vector<std::string> FileLines(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Sorted so that results don't depend on the order in which the directory is listed.
std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(TraceText, LineAndFileNameFormats) {
    // The zero and 0xFF bytes appear unchanged in the expected line: frame bytes are copied as
    // they are, and "[8]" is their count.
    const uint8_t frame[] = {'G', '1', '2', '3', '#', 0x00, 0xFF, '#'};
    // 10.12.2026 (day 739960) at 14:03:07.999.
    const TTimeStamp at{(14 * 3600 + 3 * 60 + 7) * 1000 + 999, 739960};
    EXPECT_EQ(TraceLine(at, "/dev/ttyUSB0", frame),
              "10.12.26 14:03:07 /dev/ttyUSB0 [8] " +
                  std::string(reinterpret_cast<const char*>(frame), sizeof frame));
    EXPECT_EQ(LogFileName(at), "10.12.2026 14.03.07.log");
    EXPECT_EQ(LogFileName({0, 719163}), "01.01.1970 00.00.00.log");

    // Only the first 64 bytes are traced; the length counts them all.
    const std::vector<uint8_t> chunk(70, 'x');
    EXPECT_EQ(TraceLine({0, 719163}, "COM5", chunk),
              "01.01.70 00:00:00 COM5 [70] " + std::string(64, 'x'));
}

class TraceLogTest : public ::testing::Test {
protected:
    TraceLogTest() {
        experiment.experiment = "Run 12:30";
        // The log folder doesn't exist yet; the tests check when the log creates it.
        log = std::make_unique<TTraceLog>(clock, data.path() / "Log", experiment);
        log->SetOnCleared([this] { ++cleared; });
        log->SetOnError([this](const std::string& message) { errors.push_back(message); });
    }

    void AddLines(size_t count) {
        for (size_t i = 0; i < count; ++i)
            log->Add("line " + std::to_string(++added), clock.now());
    }

    test::TempFolder data;
    test::ManualClock clock{{(14 * 3600 + 3 * 60 + 7) * 1000, 739960}}; // 10.12.2026 14:03:07
    TExperiment experiment;
    std::unique_ptr<TTraceLog> log;
    size_t added = 0;
    int cleared = 0;
    std::vector<std::string> errors;
};

TEST_F(TraceLogTest, TheLineThatFillsTheTraceRollsItIntoTheExperimentsFolder) {
    AddLines(TTraceLog::RollLines - 1);
    // One line short of a roll, nothing has touched the disk yet.
    EXPECT_FALSE(fs::exists(data.path() / "Log"));
    AddLines(1);
    EXPECT_TRUE(log->Lines().empty());
    EXPECT_EQ(cleared, 1);
    // The colon in the experiment's name becomes an underscore, and the file is named after the
    // clock's time at the roll.
    const fs::path file = data.path() / "Log" / "Run 12_30" / "10.12.2026 14.03.07.log";
    const std::vector<std::string> lines = FileLines(file);
    ASSERT_EQ(lines.size(), TTraceLog::RollLines);
    EXPECT_EQ(lines.front(), "line 1");
    EXPECT_EQ(lines.back(), "line 30000");

    AddLines(1);
    EXPECT_EQ(log->Lines(), std::deque<std::string>{"line 30001"});
    EXPECT_TRUE(errors.empty());
}

TEST_F(TraceLogTest, ExperimentNameCannotLeaveTheLogFolder) {
    const std::pair<const char*, const char*> cases[] = {
        {"Run 12:30", "Run 12_30"}, {"../../etc", ".._.._etc"}, {"..", "__"}};
    // Slashes and the colon come out as underscores, and ".." turns into "__", so each result sits
    // directly under Log.
    for (const auto& [name, folder] : cases) {
        experiment.experiment = name;
        EXPECT_EQ(log->ExperimentFolder(), data.path() / "Log" / folder) << name;
    }
}

TEST_F(TraceLogTest, ALongExperimentNameStillGetsItsLogFolder) {
    // In UTF-8 these characters take 2, 3 and 4 bytes, which makes names of 256, 384 and 256
    // bytes; the test asks only that some .log file gets written somewhere under Log.
    for (const auto& [character, count] : {std::pair{"Ж", 128}, {"漢", 128}, {"😀", 64}}) {
        experiment.experiment.clear();
        for (int i = 0; i < count; ++i)
            experiment.experiment += character;
        AddLines(1);
        log.reset(); // exit writes what is held
        // The message after << is built only when the check fails, so front() is called only if an
        // error was recorded.
        EXPECT_TRUE(errors.empty()) << character << ": " << errors.front();
        const fs::path folder = data.path() / "Log";
        ASSERT_TRUE(fs::exists(folder));
        bool written = false;
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            written = written || entry.path().extension() == ".log";
        EXPECT_TRUE(written) << character;
        fs::remove_all(folder);
        log = std::make_unique<TTraceLog>(clock, data.path() / "Log", experiment);
    }
}

TEST_F(TraceLogTest, ExitSavesWhatIsHeldAndARollOfTheSameSecondIsKept) {
    // The roll and the exit write fall in the same second and so share a file name; all RollLines
    // + 5 lines must end up in it.
    AddLines(TTraceLog::RollLines + 5);
    log.reset(); // program exit, within the same second as the roll
    const std::vector<std::string> lines =
        FileLines(data.path() / "Log" / "Run 12_30" / "10.12.2026 14.03.07.log");
    ASSERT_EQ(lines.size(), TTraceLog::RollLines + 5);
    EXPECT_EQ(lines.back(), "line 30005");
}

TEST_F(TraceLogTest, NothingHeldWritesNothingAtExit) {
    log.reset();
    EXPECT_FALSE(fs::exists(data.path() / "Log"));
}

TEST_F(TraceLogTest, UnwritableLogHoldsABoundedTraceAndRetriesAMinuteLater) {
    // A plain file named Log stops the folder from being created.
    std::ofstream(data.path() / "Log") << "in the way";
    AddLines(TTraceLog::MaxHeldLines + 7);
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_EQ(log->Lines().size(), TTraceLog::MaxHeldLines);
    // The 7 oldest lines were dropped to keep the limit, and the failure was reported only once.
    EXPECT_EQ(log->Lines().front(), "line 8");

    clock.advanceMs(TTraceLog::RetryMs);
    AddLines(1); // the folder is still blocked: tried, not reported again
    EXPECT_EQ(errors.size(), 1u);

    fs::remove(data.path() / "Log");
    clock.advanceMs(TTraceLog::RetryMs);
    AddLines(1);
    // With the blocker gone, the retry writes every held line and empties the trace.
    EXPECT_TRUE(log->Lines().empty());

    // Trouble after a clean roll is news again.
    fs::remove_all(data.path() / "Log");
    std::ofstream(data.path() / "Log") << "in the way";
    // A write is tried again only at a roll, so it takes a full RollLines to reach one.
    AddLines(TTraceLog::RollLines);
    EXPECT_EQ(errors.size(), 2u);
    fs::remove(data.path() / "Log");
}

class LogFolderTest : public ::testing::Test {
protected:
    test::TempFolder data;
};

TEST_F(LogFolderTest, RollPrunesTheLogFolder) {
    const fs::path logFolder = data.path() / "Log";
    fs::create_directories(logFolder);
    {
        test::ManualClock clock;
        TExperiment experiment{"Today", "", TPortState::posIdle};
        TTraceLog log(clock, logFolder, experiment);
        // Ten older experiments, made just before.
        const auto now = fs::file_time_type::clock::now();
        for (int i = 0; i < 10; ++i) {
            const fs::path folder = logFolder / ("old" + std::to_string(i));
            fs::create_directories(folder);
            // old0 is the oldest, at 20 hours back, and old9 the newest, at 11.
            fs::last_write_time(folder, now - std::chrono::hours(20 - i));
        }
        for (size_t i = 0; i < TTraceLog::RollLines; ++i)
            log.Add("x", clock.now());
    }
    const std::vector<std::string> names = Names(logFolder);
    // Once Today is added, the folder still holds ten entries because the oldest, old0, is gone.
    EXPECT_EQ(names.size(), 10u);
    EXPECT_EQ(std::count(names.begin(), names.end(), "old0"), 0);
    EXPECT_EQ(std::count(names.begin(), names.end(), "Today"), 1);
}

} // namespace
} // namespace kyt
