/*
 * Tests how saved documents open onto tabs next to the live tab, how switching and closing tabs
 * keep each tab's document and 3D view, and how documents handed over during a read are queued and
 * reported. Other tests check that filling the loaded pages in slices gives the same pages as
 * filling them in one go, and that cutting a fill short leaves nothing of its document behind.
 * Each test builds a Rig that wires the main logic, a unit panel and TDocumentTabs over a
 * temporary folder. A FakeTabsView records view calls and acts as the tab bar and event loop. The
 * usual order is: OpenDocument queues a file, TimerLoadingProgressTimer reads the queue and adds
 * tabs, then RunFill drives FillSlice until no further pass is scheduled.
 */
#include "experiment/dev_main_panel.h"
#include "experiment/document_reader.h"
#include "experiment/document_tabs.h"
#include "experiment/loaded_document.h"
#include "experiment/main_logic.h"
#include "experiment/setup_frame_parties.h"
#include "experiment/system_critical.h"
#include "tests/experiment/fake_main_view.h"
#include "tests/support/manual_clock.h"
#include "tests/support/queue_poster.h"
#include "tests/support/temp_folder.h"
#include "views/grid3d_documents.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace kyt {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

// Passed to TMainLogic as its port lister, so the rig runs with no live ports.
std::vector<std::string> NoPorts() {
    return {};
}

// Two units with two OD points each, then the save's header.
std::string Document(const std::string& experiment) {
    // Two points by two IDs gives four data rows; the second point's Time is 900000 later,
    // 36000000 becomes 36900000.
    std::string rows;
    for (int point = 0; point < 2; ++point)
        for (const char* id : {"KYT01", "KYT02"})
            rows += "<ROW ID=\"" + std::string(id) +
                    "\" rtype=\"1\" event=\"3\" od=\"0.5\" WaveLen=\"600\" Date=\"739000\" "
                    "Time=\"" +
                    std::to_string(36000000 + point * 900000) + "\"/>";
    // The rtype 3 row comes after the data rows and carries the experiment name that the tests
    // read back through ShowSavedNames.
    return "<DATAPACKET><ROWDATA>" + rows + "<ROW rtype=\"3\" Experiment=\"" + experiment +
           "\" NickName=\"Op\"/></ROWDATA></DATAPACKET>";
}

struct NoPanelView final : IDevMainPanelView {
    void AddRow(const TPanelRow&) override {}
    void FreeRow(const std::string&) override {}
    void MoveRow(const std::string&, int32_t) override {}
    void SetRowColor(const std::string&, uint32_t) override {}
    void SetRowName(const std::string&, const std::string&) override {}
    void SetRowChecked(const std::string&, bool) override {}
    void AddArrow(int32_t) override {}
    void FreeArrow(int32_t) override {}
    void FreeAll() override {}
    void SetShowAll(bool) override {}
};

// The tab bar and pages as the logic drives them: a tab added becomes the current one.
struct FakeTabsView final : IDocumentTabsView {
    // Calls are recorded in order, so ElementsAre checks both which calls happened and their
    // sequence.
    std::vector<std::string> calls;
    // Index 0 is the live tab; captions stay index-aligned with the indices the logic receives.
    std::vector<std::string> tabs{"Live run"};
    int current = 0;
    // Must be set before Select or Close is used; the Rig constructor sets it.
    TDocumentTabs* logic = nullptr;
    // Runs on every loading-progress report, which lets a test act while a read is still in
    // progress.
    std::function<void()> onProgress;

    // The caption of the tab being left is taken before current moves, so the logic gets both the
    // new and the old caption.
    void Select(int index) {
        const std::string left = tabs[size_t(current)];
        current = index;
        logic->DocPageControlChange(index, tabs[size_t(index)], left);
    }
    // The logic is asked first; when it refuses, as it does for the live tab, the tab bar stays as
    // it was.
    bool Close(int index) {
        if (!logic->DocPageControlCloseBtnClick(index, tabs[size_t(index)]))
            return false;
        tabs.erase(tabs.begin() + index);
        // Closing a tab after the current one changes nothing else. Closing the current tab picks
        // the same index, clamped to the last tab. Closing a tab before it shifts current down by
        // one. Example: with tabs Live, A, B and current 2, Close(2) gives min(2, 1) = 1, so A is
        // shown.
        if (index <= current && current > 0) {
            const int next = index == current ? std::min(index, int(tabs.size()) - 1) : current - 1;
            current = next;
            // The left caption is empty because that tab no longer exists.
            logic->DocPageControlChange(next, tabs[size_t(next)], {});
        }
        return true;
    }

    void ShowLoadingProgress(uint64_t, uint64_t) override {
        if (onProgress)
            onProgress();
    }
    void EndLoading() override { calls.push_back("EndLoading"); }
    // Like a real tab bar, an added tab becomes current, so the logic receives its page change
    // from inside this call.
    void AddDocumentTab(const std::string& caption) override {
        calls.push_back("Tab " + caption);
        tabs.push_back(caption);
        Select(int(tabs.size()) - 1);
    }
    void ShowError(const std::string& message) override { calls.push_back("Error " + message); }
    void BusyCursor(bool) override {}
    void ShowLoadedPages(TMainPage) override { calls.push_back("LoadedPages"); }
    void ShowLivePages(TMainPage shown) override {
        calls.push_back("LivePages " + std::to_string(int(shown)));
    }
    void EnableLiveControls(bool enabled) override {
        calls.push_back(enabled ? "LiveControls on" : "LiveControls off");
    }
    void ClearSmoothPoints() override {}
    void Hide3DWindow() override {}
    void ShowSavedNames(const std::string& experiment, const std::string&) override {
        shownExperiment = experiment;
    }
    // The flag stands for a posted event-loop pass; EndFillProgress withdraws it.
    void ScheduleFill() override { fillScheduled = true; }
    void ShowFillProgress(uint32_t permille) override { fillProgress.push_back(permille); }
    void EndFillProgress() override { fillScheduled = false; }
    // The event loop's passes until the fill asks for none; how many it took.
    int RunFill() {
        int passes = 0;
        // The flag is cleared before each slice, so only a slice that schedules again keeps the
        // loop going.
        while (std::exchange(fillScheduled, false)) {
            ++passes;
            logic->FillSlice();
        }
        return passes;
    }
    std::string shownExperiment;
    bool fillScheduled = false;
    std::vector<uint32_t> fillProgress;
};

// The main logic, the loaded unit panel and the tabs over a folder of documents.
struct Rig {
    // Set in the body because the view is declared before the tabs object it points to.
    Rig() { view.logic = &tabs; }

    // Parent folders are created so nested names such as "y/x/run.kyd" work. The returned full
    // path is also what tab captions and FileName() show.
    std::string Write(const std::string& name, const std::string& text) {
        const fs::path path = folder / name;
        fs::create_directories(path.parent_path());
        test::WriteFile(path, text);
        return path.string();
    }
    // Returns the calls so far and empties the list, so each later check sees only new calls.
    std::vector<std::string> TakeCalls() { return std::exchange(view.calls, {}); }

    test::TempFolder folder;
    test::ManualClock clock{{36000000, 739000}};
    test::QueuePoster poster;
    test::FakeMainView mainView;
    TSystemCritical critical;
    // Members are built in declaration order, so everything the logic takes by reference already
    // exists. Documents go to the "documents" folder under the temporary folder.
    TMainLogic logic{mainView, critical, clock, poster, folder / "documents", NoPorts};
    NoPanelView panelView;
    TNoCurveCharts charts;
    // Uses the logic's port list, so it must come after logic.
    TDevMainPanel panel{panelView, charts, logic.Context().PortList, nullptr};
    FakeTabsView view;
    // Declared last because it takes the logic, the view and the panel.
    TDocumentTabs tabs{logic, view, panel};
};

// Inherits Rig so the test bodies use the rig's members directly.
class DocumentTabs : public ::testing::Test, protected Rig {};

TEST_F(DocumentTabs, OpenSwitchAndCloseKeepEachTabsDocumentAndView) {
    const std::string a = Write("x/run.kyd", Document("A"));
    const std::string b = Write("y/x/run.kyd", Document("B"));
    // Setting the sheet to the devices page and then changing to plots leaves tsPlots as the live
    // page to return to.
    logic.fActiveSheet = TMainPage::tsDevices;
    logic.sPageControlChange(TMainPage::tsPlots);
    // Both files are queued and one timer tick reads them both. Only the first tab switches to the
    // loaded pages and turns the live controls off, and each read ends with EndLoading.
    logic.OpenDocument(a);
    logic.OpenDocument(b);
    tabs.TimerLoadingProgressTimer();
    EXPECT_THAT(TakeCalls(),
                ElementsAre("Tab " + a + " (Loaded)", "LoadedPages", "LiveControls off",
                            "EndLoading", "Tab " + b + " (Loaded)", "EndLoading", "EndLoading"));
    EXPECT_EQ(view.shownExperiment, "B");
    EXPECT_EQ(logic.fActiveSheet, TMainPage::tsPlots); // the live page to return to
    EXPECT_EQ(tabs.ShownDocument()->FileName(), b);
    // Four 3D points are B's two units times two points; the store holds one series per unit.
    EXPECT_EQ(logic.Context().F3d.LoadedXMLArray().Points().size(), 4u);
    EXPECT_EQ(logic.Context().Plots.SavedODStore.Count(), 2);
    EXPECT_EQ(panel.CurveIDList.size(), 2u);

    // Index 1 is a's tab, because tabs are Live, a, b in the order they were added.
    view.Select(1);
    EXPECT_EQ(view.shownExperiment, "A");
    EXPECT_EQ(tabs.ShownDocument()->FileName(), a);
    // Going back to the live tab restores the live pages and controls, and no document is shown.
    view.Select(0);
    EXPECT_THAT(TakeCalls(), ElementsAre("LivePages 1", "LiveControls on"));
    EXPECT_EQ(tabs.ShownDocument(), nullptr);
    // Every tab left kept its 3D view: the live one first, then each document's.
    const T3DView& view3d = logic.Context().F3d;
    // Position3DCheck gives 0 for the live view, a positive value for a kept document view, and -1
    // once the view is gone.
    EXPECT_EQ(view3d.Position3DCheck("Live run"), 0);
    EXPECT_GT(view3d.Position3DCheck(a + " (Loaded)"), 0);
    EXPECT_GT(view3d.Position3DCheck(b + " (Loaded)"), 0);

    // The live tab cannot be closed; a document's tab takes its document and view along.
    EXPECT_FALSE(view.Close(0));
    // b is made current first, so closing it exercises the branch that selects the neighbouring
    // tab.
    view.Select(2);
    EXPECT_TRUE(view.Close(2));
    EXPECT_EQ(logic.fXMLDocs.StackCount(), 1);
    EXPECT_EQ(logic.fXMLDocs.FindDoc(a)->FileName(), a);
    EXPECT_EQ(view3d.Position3DCheck(b + " (Loaded)"), -1);
    EXPECT_EQ(view.shownExperiment, "A"); // the neighbouring document shows
    // Closing a's tab, now current at index 1, clamps to min(1, 0) = 0, which is the live tab.
    EXPECT_TRUE(view.Close(1));
    EXPECT_EQ(logic.fXMLDocs.StackCount(), 0);
    EXPECT_EQ(view.tabs.size(), 1u);
    EXPECT_EQ(tabs.ShownDocument(), nullptr);
}

TEST_F(DocumentTabs, DocumentsHandedOverDuringAReadWaitAndAFailedOneSaysWhy) {
    const std::string first = Write("first.kyd", Document("F"));
    // A single ROW with no attributes is the file that fails to read.
    const std::string bad = Write("bad.kyd", "<DATAPACKET><ROWDATA><ROW/></ROWDATA></DATAPACKET>");
    const std::string good = Write("good.kyd", Document("G"));
    // -1 means the hook has not run yet; it acts only on the first progress report.
    int stackWhenHandedOver = -1;
    view.onProgress = [&] {
        if (stackWhenHandedOver >= 0)
            return;
        // Zero here shows that the first document is not yet on the stack while its read runs.
        stackWhenHandedOver = logic.fXMLDocs.StackCount();
        // Both handovers arrive mid-read and must wait as pending documents.
        logic.OnSecondInstanceofApplication(bad);
        logic.OnSecondInstanceofApplication(good);
        tabs.TimerLoadingProgressTimer(); // the timer ticks while the read runs: no second read
    };
    logic.OpenDocument(first);
    tabs.TimerLoadingProgressTimer();
    EXPECT_EQ(stackWhenHandedOver, 0);
    // The inner tick and the outer tick each end loading for the first read. The bad file then
    // yields an error naming its path, and the good file gets its own tab.
    EXPECT_THAT(TakeCalls(),
                ElementsAre("Tab " + first + " (Loaded)", "LoadedPages", "LiveControls off",
                            "EndLoading", "EndLoading", "Error Invalid data file format " + bad,
                            "Tab " + good + " (Loaded)", "EndLoading", "EndLoading"));
    // Only first and good are kept; the failed file is not stacked and nothing is left pending.
    EXPECT_EQ(logic.fXMLDocs.StackCount(), 2);
    EXPECT_FALSE(logic.fXMLDocs.FindDoc(bad));
    EXPECT_TRUE(logic.PendingDocuments().empty());
    // Nothing waits: a tick only ends the loading.
    tabs.TimerLoadingProgressTimer();
    EXPECT_THAT(TakeCalls(), ElementsAre("EndLoading"));
}

// Three units with temperature rows, equal times across units, a renamed unit, a unit with an
// ID whose port is "SPECIAL" (in the log and the 3D grid, not plotted), rows without an ID, and
// the save's header. `inOrder` false: one unit's rows are not in time order.
std::string LongDocument(const std::string& experiment, bool inOrder) {
    // The leading rtype 3 row holds an escaped placeholder name and the start time; the name the
    // pages show comes from the final header.
    std::string rows = "<ROW rtype=\"3\" Experiment=\"&lt;empty&gt;\" Date=\"739000\" "
                       "Time=\"36000000\"/>";
    // 40 points by 3 units gives 120 data rows.
    for (int point = 0; point < 40; ++point)
        for (int unit = 0; unit < 3; ++unit) {
            // Unit 1 is one minute later than the others, while units 0 and 2 share times. Example
            // at point 10: unit 0 gets minute 20, unit 1 gets 21, and unit 2 gets 20 in order or 3
            // when out of order.
            const int minute = unit == 2 && !inOrder && point == 10 ? 3 : point * 2 + (unit == 1);
            // Points 3, 10, 17, 24, 31 and 38 are temperature rows, which use event 4.
            const bool temperature = point % 7 == 3;
            // The nickname changes at point 20. Colours are 255 shifted by 8 bits per unit: 255,
            // 65280 and 16711680.
            rows +=
                "<ROW ID=\"KYT0" + std::to_string(unit + 1) + "\" Port=\"" +
                (unit == 2 ? std::string("SPECIAL") : "ttyUSB" + std::to_string(unit)) +
                "\" NickName=\"" + (point < 20 ? "Unit " : "Renamed ") + std::to_string(unit) +
                "\" Color=\"" + std::to_string(255 << (unit * 8)) + "\" rtype=\"1\" event=\"" +
                (temperature ? "4" : "3") + "\" od=\"" + std::to_string(0.1 * point + 0.01 * unit) +
                "\" WaveLen=\"600\" Temperature=\"" + std::to_string(37 + 0.1 * unit) +
                "\" Date=\"739000\" Time=\"" + std::to_string(36000000 + minute * 60000) + "\"/>";
        }
    return "<DATAPACKET><ROWDATA>" + rows + "<ROW rtype=\"3\" Experiment=\"" + experiment +
           "\" NickName=\"Op\"/></ROWDATA></DATAPACKET>";
}

// Everything the loaded pages show of the shown document, as text.
std::string Pages(Rig& rig) {
    std::ostringstream out;
    // Seventeen digits print each double exactly enough that a difference in the last bit changes
    // the text.
    out.precision(17);
    const KytContext& context = rig.logic.Context();
    const TPlotFrames& plots = context.Plots;
    // The four stores are printed in a fixed order, so the text of two rigs can be compared
    // directly.
    for (const TSeriesStore* store : {&plots.SavedODStore, &plots.SavedPlotsODStore,
                                      &plots.SavedPlotsG1Store, &plots.SavedTempStore}) {
        out << "store " << store->Count() << "\n";
        for (int32_t sn = 0; sn < store->Count(); ++sn) {
            const TPlotSeries& series = store->Series(sn);
            out << series.Title << " " << series.Color << " " << series.Identifier << " "
                << series.Shown << ":";
            for (const TPlotPoint& p : series.Points)
                out << " " << p.X << "," << p.Y;
            out << "\n";
        }
    }
    // Each panel curve is printed as its unit ID paired with its curve.
    for (const auto& [id, curve] : rig.panel.CurveIDList)
        out << "panel " << id << " " << curve << "\n";
    const TEventListLogic& log = context.SavedEvents;
    // Every cell of every log row is printed, header row included.
    for (size_t row = 0; row < log.RowCount(); ++row) {
        for (int column = 0; column < EventLogColumns; ++column)
            out << log.Cell(row, column) << "|";
        out << "\n";
    }
    for (const TEventLogUnit& unit : log.Units())
        out << "log unit " << unit.Name << " " << unit.ID << " " << unit.Checked << "\n";
    const T3DView& view = context.F3d;
    // The 3D part covers column names and IDs, both value arrays, every grid point and the camera
    // matrix.
    for (const TDevSortName& column : view.strArr())
        out << "3d column " << column.name << " " << column.IDDevice << "\n";
    for (long double v : view.OpticalDensityArrayOL())
        out << double(v) << " ";
    for (long double v : view.GrowRateArrayOL())
        out << double(v) << " ";
    for (const Tdevice& d : view.LoadedXMLArray().Points())
        out << double(d.Value) << "/" << d.Unit << "/" << d.d1 << " ";
    for (float m : view.Camera().Data())
        out << m << " ";
    // The Filling flag is part of the text, so a reference taken with no fill underway only
    // matches a finished fill.
    out << "\nshown " << rig.view.shownExperiment << " " << rig.tabs.Filling() << "\n";
    return out.str();
}

// The pages of `text` filled in one go, as the loaded pages were filled before they were filled
// in slices: the reference a fill in slices must equal.
std::string FilledAtOnce(const std::string& text) {
    // A separate rig is filled step by step through the free fill functions: plots, panel curves,
    // log, saved names, then the 3D grid.
    Rig rig;
    TDocumentReadResult read = ReadDocument(rig.Write("run.kyd", text));
    EXPECT_TRUE(read.Document) << read.Error;
    TXMLRec& document = *read.Document;
    KytContext& context = rig.logic.Context();
    for (const TLoadedUnit& unit : FillLoadedPlots(document, context.Plots)) {
        // Each unit's curve is paired with its first row's ID, matching what the tabs store in the
        // panel.
        rig.panel.CurveIDList.emplace_back(unit.FirstRow->IDDevice(), unit.Curve);
        rig.panel.Add(*unit.FirstRow);
    }
    std::string experiment, staff;
    // The log and the 3D grid both take the rows in time order, and the same pass yields the
    // header's names.
    const std::vector<const TXMLRec*> rows = DocumentRowsInTimeOrder(document, &experiment, &staff);
    FillLoadedEvents(rows, context.SavedEvents, nullptr);
    rig.view.ShowSavedNames(experiment, staff);
    Build3DFromDocument(&context.F3d, rows, -1);
    return Pages(rig);
}

TEST(DocumentFill, AFillInSlicesEndsAsAFillInOneGo) {
    for (const bool inOrder : {true, false}) {
        const std::string text = LongDocument("Run", inOrder);
        const std::string reference = FilledAtOnce(text);
        // The SPECIAL unit appears in the 3D grid under its latest name.
        ASSERT_NE(reference.find("3d column Renamed 2 KYT03"), std::string::npos);
        // One step per slice up to 100 steps, so both the many-pass and the single-pass case are
        // covered.
        for (const uint32_t steps : {1u, 2u, 7u, 100u}) {
            SCOPED_TRACE(testing::Message() << "in order " << inOrder << ", steps " << steps);
            Rig rig;
            rig.tabs.SetStepsPerSlice(steps);
            rig.logic.OpenDocument(rig.Write("run.kyd", text));
            rig.tabs.TimerLoadingProgressTimer();
            // The tick only starts the fill; the pages are completed by the scheduled passes.
            EXPECT_TRUE(rig.tabs.Filling());
            const int passes = rig.view.RunFill();
            // The pass count has a lower bound of 240/steps minus one. Example: 7 steps gives 34 -
            // 1 = 33, and 100 steps gives 1.
            EXPECT_GE(passes, int(240 / steps) - 1);
            EXPECT_FALSE(rig.tabs.Filling());
            EXPECT_EQ(Pages(rig), reference);
            // The loading window counts up to the end, once a pass.
            EXPECT_EQ(rig.view.fillProgress.size(), size_t(passes));
            EXPECT_TRUE(std::is_sorted(rig.view.fillProgress.begin(), rig.view.fillProgress.end()));
            EXPECT_LT(rig.view.fillProgress.back(), 1000u);
        }
        // What pictures the pages has a fill underway run to its end at once.
        Rig rig;
        // Seven steps per slice and one slice leave the fill unfinished, which the assertion
        // checks.
        rig.tabs.SetStepsPerSlice(7);
        rig.logic.OpenDocument(rig.Write("run.kyd", text));
        rig.tabs.TimerLoadingProgressTimer();
        rig.tabs.FillSlice();
        ASSERT_TRUE(rig.tabs.Filling());
        // FinishFill completes the rest at once and withdraws the scheduled pass.
        rig.tabs.FinishFill();
        EXPECT_FALSE(rig.view.fillScheduled);
        EXPECT_EQ(Pages(rig), reference);
    }
}

// The pages of a reopened document, and its log once a unit is unticked, are what they were
// before the rows and the log's grid were kept more compactly (FNV-1a of their text).
TEST(DocumentFill, TheLoadedPagesAreWhatTheyWere) {
    // 64-bit FNV-1a with the standard offset basis and prime, applied to each byte of the text.
    const auto fnv = [](const std::string& text) {
        uint64_t hash = 14695981039346656037ull;
        for (const unsigned char c : text)
            hash = (hash ^ c) * 1099511628211ull;
        return hash;
    };
    for (const bool inOrder : {true, false}) {
        SCOPED_TRACE(inOrder);
        Rig rig;
        rig.logic.OpenDocument(rig.Write("run.kyd", LongDocument("Run", inOrder)));
        rig.tabs.TimerLoadingProgressTimer();
        // The fill is run to its end before hashing, so Filling is false in the text.
        rig.view.RunFill();
        const uint64_t pages = fnv(Pages(rig));
        // Unticking log unit 1 changes only the log's rows, giving a second fixed hash.
        rig.logic.Context().SavedEvents.slvCheckBItemChecked(1, false);
        const uint64_t filtered = fnv(Pages(rig));
        EXPECT_EQ(pages, inOrder ? 2880941710789771618ull : 16701778167392807431ull);
        EXPECT_EQ(filtered, inOrder ? 12053469126359196959ull : 9891429376256206470ull);
    }
}

TEST(DocumentFill, AFillCutShortLeavesNothingOfItsDocumentBehind) {
    const std::string textA = LongDocument("A", true);
    const std::string textB = LongDocument("B", false);
    const std::string referenceA = FilledAtOnce(textA);
    const std::string referenceB = FilledAtOnce(textB);
    // Holds the pages of a rig with nothing loaded. A header-only document is opened and then the
    // live tab is shown, and the cases compare against this text.
    std::string empty;
    {
        Rig rig;
        rig.logic.OpenDocument(rig.Write("empty.kyd", "<DATAPACKET><ROWDATA><ROW rtype=\"3\" "
                                                      "/></ROWDATA></DATAPACKET>"));
        rig.tabs.TimerLoadingProgressTimer();
        rig.view.Select(0);
        empty = Pages(rig);
    }
    // The reference members bind to locals declared above, which outlive the array.
    struct Case {
        const char* what;
        // Done to the rig after the first passes of A's fill; the pages then and at the end.
        std::function<void(Rig&, const std::string& b)> cut;
        const std::string& cut_pages;
        const std::string& end_pages;
    };
    const Case cases[] = {
        {"the tab closed", [](Rig& rig, const std::string&) { rig.view.Close(1); }, empty, empty},
        {"the live tab shown", [](Rig& rig, const std::string&) { rig.view.Select(0); }, empty,
         empty},
        {"another document opened",
         [](Rig& rig, const std::string& b) {
             // Opening B cuts A's fill short; B then fills whole.
             rig.logic.OpenDocument(b);
             rig.tabs.TimerLoadingProgressTimer();
         },
         empty, referenceB},
        {"the same document handed over again",
         [](Rig& rig, const std::string&) {
             // Handing over the file already shown reads it again, so the fill restarts and ends
             // at A's full pages.
             rig.logic.OnSecondInstanceofApplication(rig.tabs.ShownDocument()->FileName());
             rig.tabs.TimerLoadingProgressTimer();
         },
         empty, referenceA},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig;
        const std::string a = rig.Write("a.kyd", textA);
        const std::string b = rig.Write("b.kyd", textB);
        // Five steps per slice over twenty slices is 100 steps, which leaves A's fill still
        // running.
        rig.tabs.SetStepsPerSlice(5);
        rig.logic.OpenDocument(a);
        rig.tabs.TimerLoadingProgressTimer();
        for (int pass = 0; pass < 20; ++pass)
            rig.tabs.FillSlice();
        ASSERT_TRUE(rig.tabs.Filling());
        c.cut(rig, b);
        // Comparing addresses picks out the cases whose document must be gone rather than
        // refilled.
        if (&c.end_pages == &empty) {
            EXPECT_FALSE(rig.tabs.Filling());
            EXPECT_FALSE(rig.view.fillScheduled); // the loading window went with it
            EXPECT_EQ(Pages(rig), c.cut_pages);
        }
        rig.view.RunFill();
        EXPECT_EQ(Pages(rig), c.end_pages);
        // A grid filled part way left no view to come back to; nor did the document once closed.
        if (&c.end_pages == &empty) {
            EXPECT_EQ(rig.logic.Context().F3d.Position3DCheck(a + " (Loaded)"), -1);
        }
    }
    // Shown again after the live tab cut it short, the document fills whole.
    Rig rig;
    rig.tabs.SetStepsPerSlice(5);
    rig.logic.OpenDocument(rig.Write("a.kyd", textA));
    rig.tabs.TimerLoadingProgressTimer();
    rig.tabs.FillSlice();
    // Going to the live tab cuts the fill; returning to tab 1 must start it again from the
    // beginning.
    rig.view.Select(0);
    rig.view.Select(1);
    rig.view.RunFill();
    EXPECT_EQ(Pages(rig), referenceA);
}

TEST(DocumentFill, TabsGoneMidFillHoldNothingBack) {
    Rig rig;
    // Held in an optional so the tabs can be destroyed while a fill is running, with the view
    // repointed to the new object.
    std::optional<TDocumentTabs> tabs(std::in_place, rig.logic, rig.view, rig.panel);
    rig.view.logic = &*tabs;
    tabs->SetStepsPerSlice(5);
    rig.logic.OpenDocument(rig.Write("a.kyd", LongDocument("A", true)));
    tabs->TimerLoadingProgressTimer();
    ASSERT_TRUE(tabs->Filling());
    // Destroys the tabs mid-fill; the stores must still be usable afterwards.
    tabs.reset();
    // The stores tell their listeners again, and the 3D window hears of changes.
    struct Listener final : ISeriesStoreListener {
        int told = 0;
        void StoreChanged(const TStoreChange&) override { ++told; }
    } listener;
    TSeriesStore& od = rig.logic.Context().Plots.SavedODStore;
    od.AddListener(&listener);
    // One AddSeries tells the listener exactly once, so the store is no longer held back by the
    // fill.
    od.AddSeries("X", 0);
    EXPECT_EQ(listener.told, 1);
    od.RemoveListener(&listener);
    EXPECT_EQ(od.Count(), 1);
}

} // namespace
} // namespace kyt
