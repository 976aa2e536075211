#include "experiment/dev_main_panel.h"
#include "experiment/document_tabs.h"
#include "experiment/main_logic.h"
#include "experiment/setup_frame_parties.h"
#include "experiment/system_critical.h"
#include "tests/experiment/fake_main_view.h"
#include "tests/support/manual_clock.h"
#include "tests/support/queue_poster.h"
#include "tests/support/temp_folder.h"

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace kyt {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

std::vector<std::string> NoPorts() {
    return {};
}

// Two units with two OD points each, then the save's header.
std::string Document(const std::string& experiment) {
    std::string rows;
    for (int point = 0; point < 2; ++point)
        for (const char* id : {"KYT01", "KYT02"})
            rows += "<ROW ID=\"" + std::string(id) +
                    "\" rtype=\"1\" event=\"3\" od=\"0.5\" WaveLen=\"600\" Date=\"739000\" "
                    "Time=\"" +
                    std::to_string(36000000 + point * 900000) + "\"/>";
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
    std::vector<std::string> calls;
    std::vector<std::string> tabs{"Live run"};
    int current = 0;
    TDocumentTabs* logic = nullptr;
    std::function<void()> onProgress;

    void Select(int index) {
        const std::string left = tabs[size_t(current)];
        current = index;
        logic->DocPageControlChange(index, tabs[size_t(index)], left);
    }
    bool Close(int index) {
        if (!logic->DocPageControlCloseBtnClick(index, tabs[size_t(index)]))
            return false;
        tabs.erase(tabs.begin() + index);
        if (index <= current && current > 0) {
            const int next = index == current ? std::min(index, int(tabs.size()) - 1) : current - 1;
            current = next;
            logic->DocPageControlChange(next, tabs[size_t(next)], {});
        }
        return true;
    }

    void ShowLoadingProgress(uint64_t, uint64_t) override {
        if (onProgress)
            onProgress();
    }
    void EndLoading() override { calls.push_back("EndLoading"); }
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
    std::string shownExperiment;
};

class DocumentTabs : public ::testing::Test {
protected:
    DocumentTabs() { view.logic = &tabs; }

    std::string Write(const std::string& name, const std::string& text) {
        const fs::path path = folder / name;
        fs::create_directories(path.parent_path());
        test::WriteFile(path, text);
        return path.string();
    }
    std::vector<std::string> TakeCalls() { return std::exchange(view.calls, {}); }

    test::TempFolder folder;
    test::ManualClock clock{{36000000, 739000}};
    test::QueuePoster poster;
    test::FakeMainView mainView;
    TSystemCritical critical;
    TMainLogic logic{mainView, critical, clock, poster, folder / "documents", NoPorts};
    NoPanelView panelView;
    TNoCurveCharts charts;
    TDevMainPanel panel{panelView, charts, logic.Context().PortList, nullptr};
    FakeTabsView view;
    TDocumentTabs tabs{logic, view, panel};
};

TEST_F(DocumentTabs, OpenSwitchAndCloseKeepEachTabsDocumentAndView) {
    const std::string a = Write("x/run.kyd", Document("A"));
    const std::string b = Write("y/x/run.kyd", Document("B"));
    logic.fActiveSheet = TMainPage::tsDevices;
    logic.sPageControlChange(TMainPage::tsPlots);
    logic.OpenDocument(a);
    logic.OpenDocument(b);
    tabs.TimerLoadingProgressTimer();
    EXPECT_THAT(TakeCalls(),
                ElementsAre("Tab " + a + " (Loaded)", "LoadedPages", "LiveControls off",
                            "EndLoading", "Tab " + b + " (Loaded)", "EndLoading", "EndLoading"));
    EXPECT_EQ(view.shownExperiment, "B");
    EXPECT_EQ(logic.fActiveSheet, TMainPage::tsPlots); // the live page to return to
    EXPECT_EQ(tabs.ShownDocument()->FileName(), b);
    EXPECT_EQ(logic.Context().F3d.LoadedXMLArray().Points().size(), 4u);
    EXPECT_EQ(logic.Context().Plots.SavedODStore.Count(), 2);
    EXPECT_EQ(panel.CurveIDList.size(), 2u);

    view.Select(1);
    EXPECT_EQ(view.shownExperiment, "A");
    EXPECT_EQ(tabs.ShownDocument()->FileName(), a);
    view.Select(0);
    EXPECT_THAT(TakeCalls(), ElementsAre("LivePages 1", "LiveControls on"));
    EXPECT_EQ(tabs.ShownDocument(), nullptr);
    // Every tab left kept its 3D view: the live one first, then each document's.
    const T3DView& view3d = logic.Context().F3d;
    EXPECT_EQ(view3d.Position3DCheck("Live run"), 0);
    EXPECT_GT(view3d.Position3DCheck(a + " (Loaded)"), 0);
    EXPECT_GT(view3d.Position3DCheck(b + " (Loaded)"), 0);

    // The live tab cannot be closed; a document's tab takes its document and view along.
    EXPECT_FALSE(view.Close(0));
    view.Select(2);
    EXPECT_TRUE(view.Close(2));
    EXPECT_EQ(logic.fXMLDocs.StackCount(), 1);
    EXPECT_EQ(logic.fXMLDocs.FindDoc(a)->FileName(), a);
    EXPECT_EQ(view3d.Position3DCheck(b + " (Loaded)"), -1);
    EXPECT_EQ(view.shownExperiment, "A"); // the neighbouring document shows
    EXPECT_TRUE(view.Close(1));
    EXPECT_EQ(logic.fXMLDocs.StackCount(), 0);
    EXPECT_EQ(view.tabs.size(), 1u);
    EXPECT_EQ(tabs.ShownDocument(), nullptr);
}

TEST_F(DocumentTabs, DocumentsHandedOverDuringAReadWaitAndAFailedOneSaysWhy) {
    const std::string first = Write("first.kyd", Document("F"));
    const std::string bad = Write("bad.kyd", "<DATAPACKET><ROWDATA><ROW/></ROWDATA></DATAPACKET>");
    const std::string good = Write("good.kyd", Document("G"));
    int stackWhenHandedOver = -1;
    view.onProgress = [&] {
        if (stackWhenHandedOver >= 0)
            return;
        stackWhenHandedOver = logic.fXMLDocs.StackCount();
        logic.OnSecondInstanceofApplication(bad);
        logic.OnSecondInstanceofApplication(good);
        tabs.TimerLoadingProgressTimer(); // the timer ticks while the read runs: no second read
    };
    logic.OpenDocument(first);
    tabs.TimerLoadingProgressTimer();
    EXPECT_EQ(stackWhenHandedOver, 0);
    EXPECT_THAT(TakeCalls(),
                ElementsAre("Tab " + first + " (Loaded)", "LoadedPages", "LiveControls off",
                            "EndLoading", "EndLoading", "Error Invalid data file format " + bad,
                            "Tab " + good + " (Loaded)", "EndLoading", "EndLoading"));
    EXPECT_EQ(logic.fXMLDocs.StackCount(), 2);
    EXPECT_FALSE(logic.fXMLDocs.FindDoc(bad));
    EXPECT_TRUE(logic.PendingDocuments().empty());
    // Nothing waits: a tick only ends the loading.
    tabs.TimerLoadingProgressTimer();
    EXPECT_THAT(TakeCalls(), ElementsAre("EndLoading"));
}

} // namespace
} // namespace kyt
