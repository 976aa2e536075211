#include "experiment/datapacket_reader.h"
#include "experiment/kyt_context.h"
#include "experiment/online_files.h"
#include "tests/support/manual_clock.h"
#include "tests/support/queue_poster.h"
#include "tests/support/temp_folder.h"

#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

namespace kyt {
namespace {

namespace fs = std::filesystem;

constexpr int32_t Dec10 = 739960;

TDevDataRecord Row(int i) {
    TDevDataRecord r;
    r.Port = "ttyACM0";
    r.Time = (14 * 3600 + i * 60) * 1000;
    r.Date = Dec10;
    r.od = 0.1f + 0.01f * float(i);
    r.devstat = 1;
    r.Temperature = 37;
    r.event = int32_t(TPortEvent::peData);
    r.NickName = "Flask A";
    r.rtype = 1;
    r.WaveLen = 850;
    r.Volume = 10;
    r.ID = "KYTA0000000001";
    r.PortState = int32_t(TPortState::posRunning);
    return r;
}

std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

size_t Lines(const fs::path& path) {
    const std::string text = Read(path);
    size_t lines = 0;
    for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2))
        ++lines;
    return lines;
}

size_t DocumentRows(const fs::path& path) {
    size_t rows = 0;
    const TStoreResult read = ReadDatapacket(path, [&](auto) {
        ++rows;
        return true;
    });
    EXPECT_TRUE(read.Ok) << read.Message;
    return rows;
}

struct OnlineFilesTest : ::testing::Test {
    test::TempFolder folder;
    test::ManualClock clock{{14 * 3600 * 1000, Dec10}};
    test::QueuePoster poster;
    KytContext context{clock, poster, folder / "data"};
    std::thread::id pdfThread;
    TOnlineFiles files{context, [this](const fs::path& path, TOnlineFiles::TPdfDone done) {
                           pdfThread = std::this_thread::get_id();
                           std::ofstream(path) << "%PDF";
                           done(true, {});
                       }};

    OnlineFilesTest() {
        context.dm.DevData().CreateDataSet();
        for (int i = 0; i < 5; ++i)
            context.dm.AppendDevDataRecord(Row(i));
        LoadDataFromDBToLogger(context.Events, context.dm.DevData(), context.PortList, {0, Dec10},
                               true);
    }
    std::vector<TOnlineFile> Cycle(const std::string& base) {
        return {{TOnlineKind::Workbook, folder / (base + ".xlsx")},
                {TOnlineKind::Document, folder / (base + ".kyd")},
                {TOnlineKind::Pdf, folder / (base + ".pdf")},
                {TOnlineKind::Csv, folder / (base + ".csv")}};
    }
    // Files in the folder besides the data folder.
    std::set<std::string> Names() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder.path()))
            if (entry.path().filename() != "data")
                names.insert(entry.path().filename().string());
        return names;
    }
};

// The worker writes what the table and the log held when the cycle started, while both go on;
// the report is painted on the calling thread; the outcomes come back there, once, in order.
TEST_F(OnlineFilesTest, CycleIsWrittenFromItsStartOnTheWorker) {
    ASSERT_EQ(context.Events.RowCount(), 6u);
    std::optional<std::vector<TOnlineOutcome>> outcomes;
    int calls = 0;
    files.WriteOnline(Cycle("a"), [&](std::vector<TOnlineOutcome> o) {
        ++calls;
        outcomes = std::move(o);
    });
    for (int i = 5; i < 8; ++i) { // the experiment goes on meanwhile
        context.dm.AppendDevDataRecord(Row(i));
        LoadDataFromDBToLogger(context.Events, context.dm.DevData(), context.PortList, {0, Dec10},
                               true);
    }
    EXPECT_EQ(pdfThread, std::this_thread::get_id());
    ASSERT_TRUE(poster.stepUntil([&] { return outcomes.has_value(); }, std::chrono::seconds(60)));
    ASSERT_EQ(outcomes->size(), 4u);
    for (const TOnlineOutcome& o : *outcomes)
        EXPECT_TRUE(o.Ok) << o.Error;
    EXPECT_EQ(DocumentRows(folder / "a.kyd"), 5u);
    EXPECT_EQ(Lines(folder / "a.csv"), 6u); // header and the five rows
    EXPECT_GT(fs::file_size(folder / "a.xlsx"), 0u);
    poster.drain();
    EXPECT_EQ(calls, 1);

    // A failing file fails alone, with its reason.
    fs::create_directory(folder / "b.csv");
    outcomes.reset();
    files.WriteOnline(Cycle("b"), [&](std::vector<TOnlineOutcome> o) { outcomes = std::move(o); });
    files.Finish(); // hands the outcome over at once
    ASSERT_TRUE(outcomes.has_value());
    EXPECT_TRUE((*outcomes)[0].Ok && (*outcomes)[1].Ok && (*outcomes)[2].Ok);
    EXPECT_FALSE((*outcomes)[3].Ok);
    EXPECT_FALSE((*outcomes)[3].Error.empty());
    EXPECT_EQ(DocumentRows(folder / "b.kyd"), 8u);
}

// The tool bar's export shares the worker: it waits for the cycle being written, runs on the
// worker, and its outcome comes back through the poster, in the order the writes were asked.
TEST_F(OnlineFilesTest, ExportsRunOnTheWorkerAfterTheCycleBeingWritten) {
    std::vector<std::string> order;
    files.WriteOnline({{TOnlineKind::Document, folder / "a.kyd"}},
                      [&](auto) { order.push_back("cycle"); });
    std::thread::id writer;
    files.Run(
        [&](std::string*) {
            writer = std::this_thread::get_id();
            return true;
        },
        [&](bool written, const std::string&) {
            order.push_back(written ? "first" : "first failed");
        });
    files.Run(
        [](std::string* error) {
            *error = "disk full";
            return false;
        },
        [&](bool written, const std::string& error) {
            order.push_back(written ? "second" : error);
        });
    EXPECT_TRUE(order.empty()) << "never before Run returns";
    ASSERT_TRUE(poster.stepUntil([&] { return order.size() == 3; }, std::chrono::seconds(60)));
    EXPECT_EQ(order, (std::vector<std::string>{"cycle", "first", "disk full"}));
    EXPECT_NE(writer, std::thread::id());
    EXPECT_NE(writer, std::this_thread::get_id());
}

// A report that ends passes later: the cycle's outcomes come once, after it, with its failure;
// gone before the report ends, the files hand nothing over when it does.
TEST_F(OnlineFilesTest, ACycleEndsWithItsReportWrittenLater) {
    std::vector<TOnlineFiles::TPdfDone> writing;
    auto later =
        std::make_unique<TOnlineFiles>(context, [&](const fs::path&, TOnlineFiles::TPdfDone done) {
            writing.push_back(std::move(done));
        });
    int calls = 0;
    std::vector<TOnlineOutcome> outcomes;
    later->WriteOnline(Cycle("a"), [&](std::vector<TOnlineOutcome> o) {
        ++calls;
        outcomes = std::move(o);
    });
    later->Finish();
    poster.drain();
    EXPECT_EQ(calls, 0) << "the report has not ended";
    ASSERT_EQ(writing.size(), 1u);
    writing[0](false, "disk full");
    ASSERT_EQ(calls, 1);
    ASSERT_EQ(outcomes.size(), 4u);
    EXPECT_TRUE(outcomes[0].Ok && outcomes[1].Ok && outcomes[3].Ok);
    EXPECT_FALSE(outcomes[2].Ok);
    EXPECT_EQ(outcomes[2].Error, "disk full");

    later->WriteOnline({{TOnlineKind::Pdf, folder / "b.pdf"}}, [&](auto) { ++calls; });
    ASSERT_EQ(writing.size(), 2u);
    later.reset();
    writing[1](true, {});
    poster.drain();
    EXPECT_EQ(calls, 1);
}

// Closing while a cycle is written waits for its files: they are whole, no temporary file stays.
TEST_F(OnlineFilesTest, ClosingKeepsTheFilesBeingWritten) {
    bool handedOver = false;
    {
        TOnlineFiles closing(context, {});
        closing.WriteOnline(
            {{TOnlineKind::Document, folder / "c.kyd"}, {TOnlineKind::Csv, folder / "c.csv"}},
            [&](auto) { handedOver = true; });
    }
    poster.drain();
    EXPECT_FALSE(handedOver);
    EXPECT_EQ(Names(), (std::set<std::string>{"c.csv", "c.kyd"}));
    EXPECT_EQ(DocumentRows(folder / "c.kyd"), 5u);
    EXPECT_EQ(Lines(folder / "c.csv"), 6u);
}

} // namespace
} // namespace kyt
