/*
 * Checks the experiment store through a Tdm data module, a manual clock fixed at 10:30:00 on day
 * 738917, and a poster whose queue carries background outcomes, all rooted in a temporary folder.
 * The cases cover the presets file, the live table kept in TempData.xml with its header rows, and
 * how unit rows are rounded. They also cover documents read back through ReadDatapacket, temporary
 * saves under "Temporary saves" with pruning and leftover cleanup, and background temporary saves
 * finished through the event queue. The remembered path in Settings.ini and the close decision are
 * tested as well. RecordingPictures stands in for the page pictures, and FileSizeLimit makes
 * writes fail partway.
 */
#include "experiment/datapacket_reader.h"
#include "experiment/experiment_store.h"
#include "tests/support/manual_clock.h"
#include "tests/support/queue_poster.h"
#include "tests/support/temp_folder.h"

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kyt {
namespace {

namespace fs = std::filesystem;
namespace F = DevDataField;

// Records the two picture paths Save asks for and returns the set result. The default result lets
// Save succeed, and a failure message set here becomes Save's own result.
struct RecordingPictures final : IPagePictures {
    std::vector<fs::path> saved;
    TStoreResult result;
    TStoreResult SavePagePictures(const fs::path& mainPicture,
                                  const fs::path& plotsPicture) override {
        saved = {mainPicture, plotsPicture};
        return result;
    }
};

// Fills every unit field the table stores, so a round trip can check each column. Only ID and Time
// vary. Experiment and Baseline keep their defaults, which the table shows as null and 0.
TDevDataRecord UnitRow(const std::string& id, int32_t time) {
    TDevDataRecord r;
    r.Port = "ttyACM0";
    r.Time = time;
    r.Date = 739000;
    r.od = 0.5f;
    r.devstat = 1;
    r.Velocity = 2000;
    r.Period = 1;
    r.rsPeriod = 1;
    r.Temperature = 37.25f;
    r.event = 3;
    r.Color = 0x4080FF;
    r.NickName = "Unit " + id;
    r.rtype = 1;
    r.WaveLen = 600;
    r.Volume = 10;
    r.Temperature3 = 37;
    r.ID = id;
    r.PortState = 1;
    r.Hz = 123456;
    return r;
}

class ExperimentStore : public ::testing::Test {
protected:
    // The rows of a document as the reader of documents sees them.
    std::vector<std::vector<std::pair<std::string, std::string>>>
    DocumentRows(const fs::path& file) {
        std::vector<std::vector<std::pair<std::string, std::string>>> rows;
        const TStoreResult read =
            ReadDatapacket(file, [&](std::span<const TDatapacketAttribute> attributes) {
                auto& row = rows.emplace_back();
                for (const TDatapacketAttribute& a : attributes)
                    row.emplace_back(a.Name, a.Value);
                return true;
            });
        EXPECT_TRUE(read) << read.Message;
        return rows;
    }

    test::TempFolder folder;
    // 10 h 30 min is 37,800,000 ms; this Time and Date appear in the header row the store writes.
    test::ManualClock clock{TTimeStamp{10 * 3600 * 1000 + 30 * 60 * 1000, 738917}};
    Tdm dm;
    test::QueuePoster poster;
    TExperimentStore store{dm, clock, poster, folder.path()};
    // The live table the store appends to, owned by dm.
    TDataTable& table = dm.DevData();
};

// PreparePresets writes Presets.xml with a single "default" row only when the file is absent; a
// file already there is kept and loaded. RecreateLiveTable then replaces TempData.xml with a table
// holding one header row.
TEST_F(ExperimentStore, StartCreatesPresetsOnceAndAFreshLiveTable) {
    ASSERT_TRUE(store.PreparePresets());
    Tdm other;
    ASSERT_TRUE(other.Presets().LoadFromFile(folder / "Presets.xml"));
    ASSERT_EQ(other.Presets().RecordCount(), 1u);
    const TDataTable& presets = other.Presets();
    EXPECT_EQ(presets.Text(0, PresetsField::Name), "default");
    EXPECT_EQ(presets.AsFloat(0, PresetsField::Temperature), 37.0f);
    EXPECT_EQ(presets.AsFloat(0, PresetsField::Measure), 1.0f);
    EXPECT_EQ(presets.AsFloat(0, PresetsField::Velocity), 2000.0f);
    EXPECT_EQ(presets.AsFloat(0, PresetsField::RSPeriod), 1.0f);
    EXPECT_EQ(presets.AsFloat(0, PresetsField::Volume), 10.0f);
    // Overwriting the file with one "mine" row shows the second PreparePresets keeps what it
    // finds.
    test::WriteFile(folder / "Presets.xml", "<D><ROWDATA><ROW Name=\"mine\"/></ROWDATA></D>");
    ASSERT_TRUE(store.PreparePresets());
    ASSERT_TRUE(dm.Presets().Open());
    EXPECT_EQ(dm.Presets().Text(0, PresetsField::Name), "mine");

    // A leftover TempData.xml holding only a header row (rtype 3) is removed, and nothing is
    // recovered from it.
    test::WriteFile(folder / "TempData.xml", "<D><ROWDATA><ROW rtype=\"3\"/></ROWDATA></D>");
    fs::path recovered;
    ASSERT_TRUE(store.RecreateLiveTable(&recovered));
    EXPECT_FALSE(fs::exists(folder / "TempData.xml"));
    EXPECT_EQ(recovered, fs::path()) << "only a header row: nothing to keep";
    ASSERT_EQ(table.RecordCount(), 1u);
    // Only Time, Date, Experiment and rtype are set in the fresh header row; every other field
    // must be null.
    for (int field = 0; field < table.FieldCount(); ++field) {
        const bool set =
            field == F::Time || field == F::Date || field == F::Experiment || field == F::rtype;
        EXPECT_EQ(table.IsNull(0, field), !set) << table.Fields()[size_t(field)].Name;
    }
    EXPECT_EQ(table.Text(0, F::Experiment), "<empty>");
    EXPECT_EQ(table.AsInteger(0, F::rtype), HeaderRowType);
    EXPECT_EQ(table.AsInteger(0, F::Time), 37800000);
    EXPECT_EQ(table.AsInteger(0, F::Date), 738917);
    // A freshly created table counts as unmodified, so closing right away loses nothing.
    EXPECT_FALSE(store.ModifiedSinceSave());
}

// Integer columns round the given floats, and the results fit rounding half to even: 2000.5 to
// 2000, 2.5 to 2, 3.5 to 4, 10.5 to 10. Period 300 is held to 255, and a NaN rsPeriod becomes 0.
// Ports longer than six characters are kept whole.
TEST_F(ExperimentStore, UnitRowsKeepEveryValueWithTheTablesRounding) {
    ASSERT_TRUE(store.RecreateLiveTable());
    TDevDataRecord r = UnitRow("KYT00000000001", 1000);
    r.Port = "/dev/pts/12";
    r.Velocity = 2000.5f;
    r.Period = 2.5f;
    r.rsPeriod = 3.5f;
    r.Volume = 10.5f;
    r.Baseline = 0.125f;
    ASSERT_TRUE(store.AppendDBRecord(r));
    r.Port = "ttyUSB10";
    r.Period = 300;
    r.rsPeriod = std::numeric_limits<float>::quiet_NaN();
    ASSERT_TRUE(store.AppendDBRecord(r));

    ASSERT_EQ(table.RecordCount(), 3u);
    EXPECT_EQ(table.Text(1, F::Port), "/dev/pts/12");
    EXPECT_EQ(table.Text(2, F::Port), "ttyUSB10");
    EXPECT_EQ(table.AsInteger(1, F::Velocity), 2000);
    EXPECT_EQ(table.AsInteger(1, F::Period), 2);
    EXPECT_EQ(table.AsInteger(1, F::rsPeriod), 4);
    EXPECT_EQ(table.AsInteger(1, F::Volume), 10);
    EXPECT_EQ(table.AsInteger(2, F::Period), 255);
    EXPECT_EQ(table.AsInteger(2, F::rsPeriod), 0);
    // 0x4080FF is 4227327 in decimal, the text the document carries for Color.
    EXPECT_EQ(table.AsInteger(1, F::Color), 0x4080FF);
    EXPECT_EQ(table.AsFloat(1, F::Baseline), 0.125f);
    EXPECT_TRUE(table.IsNull(1, F::Experiment));
    EXPECT_TRUE(store.ModifiedSinceSave());

    // The document carries all 21 columns in the table's order, numbers as plain text.
    const fs::path document = folder / "run.kyd";
    // Experiment is null in the unit row, so it is absent from the row's attributes, while
    // Baseline's 0.125 is written as plain text.
    ASSERT_TRUE(store.SaveDocumentCopy(document));
    const auto rows = DocumentRows(document);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(
        rows[1],
        (std::vector<std::pair<std::string, std::string>>{
            {"Port", "/dev/pts/12"}, {"Time", "1000"},         {"Date", "739000"},
            {"od", "0.5"},           {"devstat", "1"},         {"Velocity", "2000"},
            {"Period", "2"},         {"rsPeriod", "4"},        {"Temperature", "37.25"},
            {"event", "3"},          {"Color", "4227327"},     {"NickName", "Unit KYT00000000001"},
            {"rtype", "1"},          {"WaveLen", "600"},       {"Volume", "10"},
            {"Temperature3", "37"},  {"ID", "KYT00000000001"}, {"PortState", "1"},
            {"Hz", "123456"},        {"Baseline", "0.125"}}));
}

// An older document declares Port six characters wide and carries fewer fields. It still loads:
// the escaped "&lt;empty&gt;" is read back as "<empty>", "1.5E-2" as 0.015, and the five-character
// port is kept.
TEST_F(ExperimentStore, ReadsDocumentsWithTheOlderSixCharacterPort) {
    const fs::path old = folder / "old.kyd";
    test::WriteFile(
        old,
        "<?xml version=\"1.0\" standalone=\"yes\"?>  <DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
        "<FIELD attrname=\"Port\" fieldtype=\"string\" WIDTH=\"6\"/>"
        "<FIELD attrname=\"Time\" fieldtype=\"i4\"/><FIELD attrname=\"Date\" fieldtype=\"i4\"/>"
        "<FIELD attrname=\"od\" fieldtype=\"r4\"/>"
        "<FIELD attrname=\"Experiment\" fieldtype=\"string.uni\" WIDTH=\"256\"/>"
        "<FIELD attrname=\"rtype\" fieldtype=\"i4\"/><FIELD attrname=\"ID\" fieldtype=\"string\" "
        "WIDTH=\"14\"/></FIELDS><PARAMS/></METADATA><ROWDATA>"
        "<ROW Time=\"1\" Date=\"738000\" Experiment=\"&lt;empty&gt;\" rtype=\"3\"/>"
        "<ROW Port=\"COM12\" Time=\"2\" Date=\"738000\" od=\"1.5E-2\" rtype=\"1\" ID=\"KYT1\"/>"
        "</ROWDATA></DATAPACKET>");
    ASSERT_TRUE(table.LoadFromFile(old));
    ASSERT_EQ(table.RecordCount(), 2u);
    EXPECT_EQ(table.Text(0, F::Experiment), "<empty>");
    EXPECT_EQ(table.Text(1, F::Port), "COM12");
    EXPECT_EQ(table.AsFloat(1, F::od), 0.015f);
    EXPECT_EQ(table.Text(1, F::ID), "KYT1");
}

// Save appends a header row with the experiment name and the nick, writes the document, and leaves
// TempData.xml byte-identical to it. The pictures are named from the document's file name cut at
// its first dot, so "run.1.kyd" gives "runMain.png". The name is cut in the file name only, so
// "/da.ta/run" keeps its folder's dot.
TEST_F(ExperimentStore, SaveWritesHeaderDocumentAndPictures) {
    ASSERT_TRUE(store.RecreateLiveTable());
    // One minute later, the save's header row gets Time 37,860,000, next to the first header's
    // 37,800,000.
    clock.advanceMs(60000);
    RecordingPictures pictures;
    const fs::path document = folder / "run.1.kyd";
    // The name holds '&' and quotes, to show they come back from the document unchanged.
    ASSERT_TRUE(store.Save(document, "Growth: E. coli & \"B\"", "Ann", &pictures));

    EXPECT_EQ(pictures.saved,
              (std::vector<fs::path>{folder / "runMain.png", folder / "runPlots.png"}));
    EXPECT_EQ(store.LastSaved(), document);
    EXPECT_FALSE(store.ModifiedSinceSave());
    EXPECT_EQ(test::ReadFile(document), test::ReadFile(folder / "TempData.xml"));
    const auto rows = DocumentRows(document);
    ASSERT_EQ(rows.size(), 2u);
    using Row = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(
        rows[0],
        (Row{{"Time", "37800000"}, {"Date", "738917"}, {"Experiment", "<empty>"}, {"rtype", "3"}}));
    EXPECT_EQ(rows[1], (Row{{"Time", "37860000"},
                            {"Date", "738917"},
                            {"Experiment", "Growth: E. coli & \"B\""},
                            {"NickName", "Ann"},
                            {"rtype", "3"}}));

    // A ':' in the default document name becomes '_'.
    EXPECT_EQ(TExperimentStore::DefaultDocumentName("New Experiment 01-02-2024 10:30"),
              "New Experiment 01-02-2024 10_30");
    EXPECT_EQ(TExperimentStore::MainPictureName("/data/.kyd"), fs::path("/data/Main.png"));
    EXPECT_EQ(TExperimentStore::PlotsPictureName("/da.ta/run"), fs::path("/da.ta/runPlots.png"));
}

// A failed save reports the file it failed on, leaves any existing document as it was, skips the
// pictures, and keeps LastSaved and the unsaved state. A save whose document is written but whose
// picture fails still counts as saved, yet returns the picture's failure.
TEST_F(ExperimentStore, AFailedSaveIsReportedAndDoesNotCount) {
    ASSERT_TRUE(store.RecreateLiveTable());
    RecordingPictures pictures;
    const fs::path document = folder / "run.kyd";
    ASSERT_TRUE(store.Save(document, "first", "", &pictures));
    const std::string saved = test::ReadFile(document);
    // Fifty more rows make the next document larger than the first one plus 100 bytes, so the size
    // limit below cuts its write short.
    for (int i = 0; i < 50; ++i)
        ASSERT_TRUE(store.AppendDBRecord(UnitRow("KYT1", i)));

    pictures.saved.clear();
    const TStoreResult missingFolder =
        store.Save(folder / "absent" / "x.kyd", "second", "", &pictures);
    EXPECT_FALSE(missingFolder);
    EXPECT_NE(missingFolder.Message.find("x.kyd"), std::string::npos) << missingFolder.Message;

    TStoreResult full;
    {
        // The limit holds only inside this block.
        test::FileSizeLimit limit(saved.size() + 100);
        full = store.Save(document, "third", "", &pictures);
    }
    EXPECT_FALSE(full);
    // The disk being full is named by the file that filled it: the message says what it means.
    EXPECT_TRUE(full.Message.starts_with("The document was not saved to \"" + document.string() +
                                         "\" (a file already there is left as it was). "))
        << full.Message;
    EXPECT_NE(full.Message.find("Cannot write"), std::string::npos) << full.Message;
    // The previous document survives the failed write byte for byte.
    EXPECT_EQ(test::ReadFile(document), saved);
    EXPECT_TRUE(pictures.saved.empty());
    EXPECT_EQ(store.LastSaved(), document);
    EXPECT_TRUE(store.ModifiedSinceSave());

    // The document counts once written, even when a picture then fails.
    pictures.result = TStoreResult::Failure("Cannot write runMain.png");
    const fs::path other = folder / "other.kyd";
    const TStoreResult picturesFailed = store.Save(other, "fourth", "", &pictures);
    EXPECT_EQ(picturesFailed.Message, "Cannot write runMain.png");
    EXPECT_EQ(store.LastSaved(), other);
    EXPECT_FALSE(store.ModifiedSinceSave());
}

// AppendDBEBaseline sets Baseline only on unit rows whose ID matches exactly; "kyt1" is left
// alone. Rows of BaselineRowType and header rows are also skipped, and the count of changed rows
// is reported. Rows here: 0 header, 1 KYT1, 2 kyt1, 3 KYT2, 4 KYT1, 5 baseline row, 6 header, so
// only rows 1 and 4 change.
TEST_F(ExperimentStore, BaselineRewriteTouchesOnlyThatUnitsRows) {
    ASSERT_TRUE(store.RecreateLiveTable());
    for (const char* id : {"KYT1", "kyt1", "KYT2", "KYT1"})
        ASSERT_TRUE(store.AppendDBRecord(UnitRow(id, 0)));
    TDevDataRecord baselineRow = UnitRow("KYT1", 0);
    baselineRow.rtype = BaselineRowType;
    ASSERT_TRUE(store.AppendDBRecord(baselineRow));
    ASSERT_TRUE(store.AppendDBHeader("run", "Ann"));

    size_t changed = 0;
    ASSERT_TRUE(store.AppendDBEBaseline("KYT1", 0.25f, &changed));
    EXPECT_EQ(changed, 2u);
    const std::vector<float> expected = {0, 0.25f, 0, 0, 0.25f, 0, 0};
    for (size_t row = 0; row < table.RecordCount(); ++row)
        EXPECT_EQ(table.AsFloat(row, F::Baseline), expected[row]) << row;
    EXPECT_TRUE(table.IsNull(0, F::Baseline));
    // Header rows keep a null Baseline, while the untouched unit rows and the baseline row read 0.
    EXPECT_TRUE(table.IsNull(6, F::Baseline));
}

// A temporary save is named from the experiment name with ':' and '/' turned into '_', so
// "../../escape" stays inside the folder. When the folder grows, the oldest save is removed, and a
// tie is broken by name.
TEST_F(ExperimentStore, TemporarySavesStayInTheirFolderAndPruneTheOldest) {
    ASSERT_TRUE(store.RecreateLiveTable());
    const fs::path saves = folder / "Temporary saves";
    ASSERT_TRUE(store.SaveTemporaryNow("New Experiment 01-02-2024 10:30"));
    EXPECT_TRUE(fs::exists(saves / "New Experiment 01-02-2024 10_30.kyd"));
    ASSERT_TRUE(store.SaveTemporaryNow("../../escape"));
    EXPECT_TRUE(fs::exists(saves / ".._.._escape.kyd"));

    const auto now = fs::file_time_type::clock::now();
    for (int i = 0; i < 9; ++i) {
        const fs::path file = saves / ("older " + std::to_string(i) + ".kyd");
        test::WriteFile(file, "x");
        // Backdating the nine files by an hour makes them older than the two saves just written.
        fs::last_write_time(file, now - std::chrono::hours(1)); // all equally old
    }
    // Two saves, nine older files and "latest" make twelve; one is pruned, and among the equally
    // old it is "older 0", first by name.
    ASSERT_TRUE(store.SaveTemporaryNow("latest"));
    EXPECT_FALSE(fs::exists(saves / "older 0.kyd")); // first by name among the oldest
    EXPECT_TRUE(fs::exists(saves / "older 1.kyd"));
    EXPECT_TRUE(fs::exists(saves / "latest.kyd"));

    const std::string previous = test::ReadFile(saves / "latest.kyd");
    for (int i = 0; i < 50; ++i)
        ASSERT_TRUE(store.AppendDBRecord(UnitRow("KYT1", i)));
    TStoreResult full;
    {
        // A temporary save that fails partway leaves the previous file with the same name
        // untouched and names that file in its message.
        test::FileSizeLimit limit(previous.size() + 100);
        full = store.SaveTemporaryNow("latest");
    }
    EXPECT_FALSE(full);
    EXPECT_NE(full.Message.find("latest.kyd"), std::string::npos) << full.Message;
    EXPECT_EQ(test::ReadFile(saves / "latest.kyd"), previous);
}

// TimerSaveTMPTimer starts the write and returns at once; Writing stays true until the outcome
// arrives through the poster's queue. The file holds exactly the rows present when it started.
// Rows appended and the baseline rewrite made meanwhile show up only in the next save.
TEST_F(ExperimentStore, TemporarySaveWritesTheRowsOfItsTickWhileRowsKeepComing) {
    using namespace std::chrono_literals;
    ASSERT_TRUE(store.RecreateLiveTable());
    for (int i = 0; i < 200'000; ++i)
        ASSERT_TRUE(store.AppendDBRecord(UnitRow("KYT1", i)));
    // Counts the header row too: 200,001 rows.
    const size_t atTick = table.RecordCount();
    std::optional<TStoreResult> outcome;
    const auto done = [&](const TStoreResult& saved) { outcome = saved; };
    ASSERT_TRUE(store.TimerSaveTMPTimer("run", done));
    // The tick is back; the outcome comes later, through the event loop.
    EXPECT_TRUE(store.Writing());
    EXPECT_FALSE(outcome);
    for (int i = 0; i < 1000; ++i)
        ASSERT_TRUE(store.AppendDBRecord(UnitRow("KYT2", i)));
    ASSERT_TRUE(store.AppendDBEBaseline("KYT1", 0.75f));
    // drainUntil runs queued events until the outcome has been handed over, for at most 120
    // seconds.
    ASSERT_TRUE(poster.drainUntil([&] { return outcome.has_value(); }, 120s));
    ASSERT_TRUE(*outcome) << outcome->Message;

    const fs::path saved = folder / "Temporary saves" / "run.kyd";
    const auto value = [](const auto& row, std::string_view name) {
        for (const auto& [field, text] : row)
            if (field == name)
                return text;
        return std::string();
    };
    auto rows = DocumentRows(saved);
    ASSERT_EQ(rows.size(), atTick);
    // The last row is the last KYT1 row; the 0.75 baseline arrived after the tick, so the row
    // still reads 0.
    EXPECT_EQ(value(rows.back(), "Time"), "199999");
    EXPECT_EQ(value(rows.back(), "Baseline"), "0");
    EXPECT_EQ(value(rows[1], "ID"), "KYT1");

    outcome.reset();
    ASSERT_TRUE(store.TimerSaveTMPTimer("run", done));
    ASSERT_TRUE(poster.drainUntil([&] { return outcome.has_value(); }, 120s));
    ASSERT_TRUE(*outcome) << outcome->Message;
    rows = DocumentRows(saved);
    ASSERT_EQ(rows.size(), atTick + 1000);
    EXPECT_EQ(value(rows.back(), "ID"), "KYT2");
    // The second save picks up both the thousand KYT2 rows and the baseline rewrite.
    EXPECT_EQ(value(rows[1], "Baseline"), "0.75");
}

// Save waits for a running temporary save, then writes the document. Meanwhile the callback set by
// SetWhileWriting runs, where no second temporary save may start but rows may still be appended.
// Both the document and TempData.xml end up holding the same rows.
TEST_F(ExperimentStore, SaveWaitsForARunningTemporarySaveThenWritesWhileEventsRun) {
    ASSERT_TRUE(store.RecreateLiveTable());
    for (int i = 0; i < 20'000; ++i)
        ASSERT_TRUE(store.AppendDBRecord(UnitRow("KYT1", i)));
    int waits = 0;
    // Each call appends one KYT3 row, so the document may hold at most one extra row per call
    // beyond the rows present when Save was asked.
    store.SetWhileWriting([&] {
        ++waits;
        EXPECT_TRUE(store.Writing());
        // What the shell's events may do meanwhile: no second write starts, rows still come.
        EXPECT_FALSE(store.TimerSaveTMPTimer("other", [](const TStoreResult&) {}));
        ASSERT_TRUE(store.AppendDBRecord(UnitRow("KYT3", 0)));
    });
    std::optional<TStoreResult> temporary;
    ASSERT_TRUE(store.TimerSaveTMPTimer("run", [&](const TStoreResult& r) { temporary = r; }));
    // The live rows now, plus the header row Save itself appends.
    const size_t rowsAtSave = table.RecordCount() + 1; // and the save's header row
    ASSERT_TRUE(store.Save(folder / "run.kyd", "run", "", nullptr));
    // The temporary save ended first and was handed over; the document holds the rows of the
    // moment Save was asked for.
    ASSERT_TRUE(temporary && *temporary);
    EXPECT_FALSE(store.Writing());
    // The refused temporary save for "other" never wrote a file.
    EXPECT_FALSE(fs::exists(folder / "Temporary saves" / "other.kyd"));
    const auto document = DocumentRows(folder / "run.kyd");
    EXPECT_GE(document.size(), rowsAtSave);
    EXPECT_LE(document.size(), rowsAtSave + size_t(waits));
    EXPECT_EQ(DocumentRows(folder / "TempData.xml"), document);
    // Rows that came while the document was written are not in it: they count as unsaved.
    EXPECT_EQ(store.ModifiedSinceSave(), document.size() < table.RecordCount());
}

// SetFileDir stores the path in memory and in Settings.ini under [MainOptions] as Path. A path
// with a line break is refused, and a write that fails leaves the remembered path as it was.
TEST_F(ExperimentStore, RemembersTheDocumentOpenedLast) {
    EXPECT_EQ(store.GetFileDir(), "");
    ASSERT_TRUE(store.SetFileDir("/home/lab/My docs/run 12_30.kyd"));
    EXPECT_EQ(store.GetFileDir(), "/home/lab/My docs/run 12_30.kyd");
    EXPECT_EQ(test::ReadFile(folder / "Settings.ini"),
              "[MainOptions]\nPath=/home/lab/My docs/run 12_30.kyd\n");

    const TStoreResult refused = store.SetFileDir("two\nlines");
    EXPECT_FALSE(refused);
    EXPECT_EQ(store.GetFileDir(), "/home/lab/My docs/run 12_30.kyd");
    {
        test::FileSizeLimit limit(10);
        EXPECT_FALSE(store.SetFileDir("/a/much/longer/path/than/ten/bytes.kyd"));
    }
    EXPECT_EQ(store.GetFileDir(), "/home/lab/My docs/run 12_30.kyd");
}

// CloseQueryDecision is a plain function of the state. It refuses to close while a unit runs, or
// while paused with a port still running, and then gives ExperimentStillActiveMessage. Otherwise
// TempData.xml is deleted only when a saved document exists and nothing changed since. When no
// document exists, it is deleted only if the table holds at most its header row and the rack is
// not paused.
TEST(CloseQueryDecision, RefusesWhileRunningAndDeletesTempDataOnlyWhenNothingIsLost) {
    struct Case {
        const char* what;
        TCloseQueryState state;
        bool canClose;
        TTempDataAction tempData;
    };
    using enum TTempDataAction;
    // AnyUnitRuns, Suspended, AnyPortRunning, SavedDocumentExists, ModifiedSinceSave, LiveRows
    const std::vector<Case> cases = {
        {"a unit runs", {true, false, false, true, false, 5}, false, Keep},
        {"paused, a port still running", {false, true, true, false, true, 5}, false, Keep},
        {"paused, saved, unchanged", {false, true, false, true, false, 5}, true, Delete},
        {"paused, saved, changed", {false, true, false, true, true, 5}, true, Keep},
        {"paused, never saved, header only", {false, true, false, false, true, 1}, true, Keep},
        {"saved, unchanged", {false, false, true, true, false, 5}, true, Delete},
        {"saved, changed", {false, false, false, true, true, 5}, true, Keep},
        {"saved document gone", {false, false, false, false, false, 5}, true, Keep},
        {"never saved, header only", {false, false, false, false, true, 1}, true, Delete},
        {"never saved, empty", {false, false, false, false, true, 0}, true, Delete},
        {"never saved, rows", {false, false, false, false, true, 2}, true, Keep},
    };
    // When closing is refused, the TempData action is not compared.
    for (const Case& c : cases) {
        const TCloseDecision decision = CloseQueryDecision(c.state);
        EXPECT_EQ(decision.CanClose, c.canClose) << c.what;
        EXPECT_EQ(decision.Message, c.canClose ? "" : ExperimentStillActiveMessage) << c.what;
        if (c.canClose) {
            EXPECT_EQ(decision.TempData, c.tempData) << c.what;
        }
    }
}

// A baseline rewrite leaves every row count unchanged but still marks the store modified, so
// closing keeps TempData.xml with the new values. FinishClose closes the live table, and a later
// Save reopens it. Once saved again, closing deletes TempData.xml and keeps the document.
TEST_F(ExperimentStore, CloseKeepsTempDataWheneverTheDocumentLacksSomething) {
    ASSERT_TRUE(store.RecreateLiveTable());
    ASSERT_TRUE(store.AppendDBRecord(UnitRow("KYT1", 0)));
    ASSERT_TRUE(store.Save(folder / "run.kyd", "run", "", nullptr));
    // A baseline rewrite keeps every size as it is, yet the document no longer holds the table.
    ASSERT_TRUE(store.AppendDBEBaseline("KYT1", 0.5f));
    TCloseDecision decision = CloseQueryDecision(store.CloseQueryState(false, false, false));
    EXPECT_EQ(decision.TempData, TTempDataAction::Keep);
    ASSERT_TRUE(store.FinishClose(decision));
    EXPECT_FALSE(table.Active());
    ASSERT_TRUE(fs::exists(folder / "TempData.xml"));
    EXPECT_NE(test::ReadFile(folder / "TempData.xml").find("Baseline=\"0.5\""), std::string::npos);

    ASSERT_TRUE(store.Save(folder / "run.kyd", "run", "", nullptr)); // reopens the table
    decision = CloseQueryDecision(store.CloseQueryState(false, false, false));
    EXPECT_EQ(decision.TempData, TTempDataAction::Delete);
    ASSERT_TRUE(store.FinishClose(decision));
    EXPECT_FALSE(fs::exists(folder / "TempData.xml"));
    EXPECT_TRUE(fs::exists(folder / "run.kyd"));
}

// A run that ended without its close (killed, or "Close anyway?" after a failed save) leaves
// rows only in "TempData.xml": the next start keeps them as a temporary save.
TEST_F(ExperimentStore, StartKeepsTheRowsOfAnUnfinishedRunAsATemporarySave) {
    // The first store writes a header and three unit rows, then closes the table without a close
    // decision, as a killed run would leave it.
    const fs::path saves = folder / "Temporary saves";
    ASSERT_TRUE(store.RecreateLiveTable());
    ASSERT_TRUE(store.AppendDBHeader("Growth: run 7", "ann"));
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(store.AppendDBRecord(UnitRow("KYT1", i)));
    ASSERT_TRUE(table.Close()); // what was on disk when the run ended
    const std::string rows = test::ReadFile(folder / "TempData.xml");

    {
        // A second store on the same folder plays the next start. It copies the rows byte for byte
        // into a temporary save named from the header's experiment, with ':' turned into '_', plus
        // " recovered " and the clock's date and time. Then it starts a fresh table.
        Tdm nextDm;
        TExperimentStore next{nextDm, clock, poster, folder.path()};
        fs::path recovered;
        ASSERT_TRUE(next.RecreateLiveTable(&recovered));
        EXPECT_EQ(recovered, saves / "Growth_ run 7 recovered 01-02-2024 10_30_00.kyd");
        EXPECT_EQ(test::ReadFile(recovered), rows);
        EXPECT_EQ(nextDm.DevData().RecordCount(), 1u) << "a fresh table starts";

        // The next run closes the usual way: its temporary save holds its rows, so the start
        // after it has nothing to recover.
        ASSERT_TRUE(next.AppendDBRecord(UnitRow("KYT2", 0)));
        ASSERT_TRUE(next.SaveTemporaryNow("Growth: run 8"));
        // The close keeps TempData.xml, since the rows changed after the last document.
        ASSERT_TRUE(
            next.FinishClose(CloseQueryDecision(next.CloseQueryState(false, false, false))));
        ASSERT_TRUE(fs::exists(folder / "TempData.xml"));
    }
    Tdm lastDm;
    TExperimentStore last{lastDm, clock, poster, folder.path()};
    fs::path recovered;
    // This start finds TempData.xml matching the temporary save for run 8, so it recovers nothing
    // and removes the file. The folder holds only the recovered save and the one for run 8.
    ASSERT_TRUE(last.RecreateLiveTable(&recovered));
    EXPECT_EQ(recovered, fs::path());
    EXPECT_FALSE(fs::exists(folder / "TempData.xml"));
    EXPECT_EQ(std::distance(fs::directory_iterator(saves), fs::directory_iterator()), 2);
}

// RecreateLiveTable removes half-written files left by killed writes in every folder the program
// writes. Such a file starts with a dot and carries a six-character suffix after its target's
// name. Complete files and files the store does not recognise are kept.
TEST_F(ExperimentStore, KilledWritesLeaveNothingBehindAndNeverCountAsSaves) {
    const fs::path saves = folder / "Temporary saves";
    fs::create_directories(saves);
    for (const fs::path& leftover : {folder / ".TempData.xml.a1B2c3", saves / ".run.kyd.Zz9y8X"})
        test::WriteFile(leftover, std::string(1000, 'x'));
    test::WriteFile(saves / "notes.txt", "the operator's"); // not ours: stays
    // Every folder the program writes: calibrations, frequency files, programs, random
    // decisions, logs, screenshots.
    const fs::path elsewhere[] = {
        folder / "Calibrations" / "Demo" / ".KYT00000000001.stdb.a1B2c3",
        folder / "Calibrations" / "Demo" / ".Demo.Q1w2E3",
        folder / "Tmp" / "Demo" / ".KYT00000000001.txt.x9Y8z7",
        folder / "Profiling" / ".Experiment.txt.AbC123",
        folder / "Tmp random profiling saves" / ".run random KYT1.txt.000000",
        folder / "Log" / "run" / ".13.12.2026 10.30.00.log.zzzzzz",
        folder / "ScreenShots" / ".Plots.png.a1a1a1",
    };
    for (const fs::path& leftover : elsewhere) {
        fs::create_directories(leftover.parent_path());
        test::WriteFile(leftover, "killed mid-write");
    }
    test::WriteFile(folder / "Calibrations" / "Demo" / "KYT00000000001.stdb", "kept");
    ASSERT_TRUE(store.RecreateLiveTable());
    EXPECT_FALSE(fs::exists(folder / ".TempData.xml.a1B2c3"));
    EXPECT_FALSE(fs::exists(saves / ".run.kyd.Zz9y8X"));
    for (const fs::path& leftover : elsewhere)
        EXPECT_FALSE(fs::exists(leftover)) << leftover;
    EXPECT_TRUE(fs::exists(folder / "Calibrations" / "Demo" / "KYT00000000001.stdb"));

    for (int i = 0; i < 9; ++i)
        test::WriteFile(saves / ("run " + std::to_string(i) + ".kyd"), "x");
    test::WriteFile(saves / ".run 3.kyd.a1b2c3", "killed mid-write");
    ASSERT_TRUE(store.SaveTemporaryNow("latest")); // 11 with the leftover: nothing is pruned
    // SaveTemporaryNow also clears such leftovers in its own folder, and neither the leftover nor
    // notes.txt counts toward pruning.
    EXPECT_FALSE(fs::exists(saves / ".run 3.kyd.a1b2c3"));
    EXPECT_TRUE(fs::exists(saves / "notes.txt"));
    for (int i = 0; i < 9; ++i)
        EXPECT_TRUE(fs::exists(saves / ("run " + std::to_string(i) + ".kyd"))) << i;
}

// 128 characters fit the experiment edit; in these scripts they are far more than 255 bytes.
TEST_F(ExperimentStore, LongNamesAreCutToFitTheirFilesWithTheFullNameInTheRows) {
    // Builds a string of count copies of one character.
    const auto repeated = [](std::string_view character, size_t count) {
        std::string text;
        for (size_t i = 0; i < count; ++i)
            text += character;
        return text;
    };
    ASSERT_TRUE(store.RecreateLiveTable());
    // In UTF-8, 128 × "Ж" is 256 bytes, 128 × "漢" is 384 and 64 × "😀" is 256. Each is over the
    // 255-byte file name limit even before ".kyd" is added.
    for (const std::string& name : {repeated("Ж", 128), repeated("漢", 128), repeated("😀", 64)}) {
        ASSERT_TRUE(store.SaveTemporaryNow(name)) << name;
        const fs::path save = store.TemporarySaveName(name);
        EXPECT_TRUE(fs::exists(save));
        // The temporary save's name is cut to fit, and TemporarySaveName gives the same cut path
        // the save used.
        EXPECT_LE(save.filename().string().size(), 255u);

        const std::string document = TExperimentStore::DefaultDocumentName(name);
        const fs::path target = folder / (document + ".kyd");
        ASSERT_TRUE(store.Save(target, name, "", nullptr)) << name;
        // The plots picture adds "Plots.png" to the cut name and still fits in 255 bytes.
        EXPECT_LE(TExperimentStore::PlotsPictureName(target).filename().string().size(), 255u);
        const auto rows = DocumentRows(target);
        ASSERT_FALSE(rows.empty());
        bool fullName = false;
        // The last row is Save's header row, which keeps the whole uncut name.
        for (const auto& [field, value] : rows.back())
            fullName = fullName || (field == "Experiment" && value == name);
        EXPECT_TRUE(fullName) << "the rows keep the whole name";
    }
}

} // namespace
} // namespace kyt
