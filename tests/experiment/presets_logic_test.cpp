// The presets window's navigator, Save and Close over "Presets.xml".
#include "experiment/dm.h"
#include "experiment/presets_logic.h"
#include "tests/support/temp_folder.h"

#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace kyt {
namespace {

// Stands in for the window: AskSaveChanges counts each question and returns answer, CloseWindow
// counts closes, and ShowRows does nothing, so tests check the counts afterwards.
struct FakePresetsView final : IPresetsView {
    bool answer = false;
    int asked = 0;
    int closed = 0;
    bool AskSaveChanges() override {
        ++asked;
        return answer;
    }
    void CloseWindow() override { ++closed; }
    void ShowRows() override {}
};

class PresetsLogicTest : public ::testing::Test {
protected:
    // Writes a file holding only the default preset and closes the table before FormActivate,
    // which must succeed; fNotify only counts, so tests can check how often the frames were told.
    PresetsLogicTest() {
        TDataTable& table = dm.Presets();
        table.SetFileName(file);
        table.CreateDataSet();
        dm.AppendDefaultPreset();
        EXPECT_TRUE(table.Close());
        logic.fNotify = [this] { ++notified; };
        EXPECT_TRUE(logic.FormActivate());
    }
    // The file as another reader sees it.
    std::vector<std::string> NamesOnDisk() {
        // Loads a separate table with the presets' fields, so the check sees the file and not dm's
        // open table; each entry joins column 0 and column 2, as in "default:1".
        TDataTable copy(Tdm::PresetsFields());
        EXPECT_TRUE(copy.LoadFromFile(file));
        std::vector<std::string> names;
        for (size_t row = 0; row < copy.RecordCount(); ++row)
            names.push_back(copy.AsString(row, 0) + ":" + copy.AsString(row, 2));
        return names;
    }

    test::TempFolder data;
    std::filesystem::path file = data / "Presets.xml";
    Tdm dm;
    FakePresetsView view;
    TPresetsLogic logic{dm.Presets(), view};
    int notified = 0;
};

TEST_F(PresetsLogicTest, EditingOnlyAfterEditOrInsert) {
    // Before Edit or Insert, SetCell is refused; Cancel then drops the typed name and the row
    // reads "default" again.
    EXPECT_FALSE(logic.SetCell(0, "typed"));
    logic.Edit();
    EXPECT_TRUE(logic.SetCell(0, "typed"));
    EXPECT_EQ(logic.Cell(0, 0), "typed");
    logic.Cancel();
    EXPECT_EQ(logic.Cell(0, 0), "default");
}

TEST_F(PresetsLogicTest, TwoRowsSavedAndReadBackFramesNotifiedOnce) {
    // Fills all six fields of the new row, "slow" as the name and "2.5" elsewhere, so the file
    // shows "slow:2.5".
    ASSERT_TRUE(logic.Insert());
    for (int f = 0; f < 6; ++f)
        logic.SetCell(f, f == 0 ? "slow" : "2.5");
    ASSERT_TRUE(logic.btnSaveClick());
    EXPECT_EQ(notified, 1);
    EXPECT_THAT(NamesOnDisk(), ::testing::ElementsAre("default:1", "slow:2.5"));
    EXPECT_TRUE(dm.Presets().Active()); // open again for more edits
    EXPECT_EQ(logic.RecordCount(), 2u);

    // A value that does not convert is refused; the edit stays.
    logic.Edit();
    // "fast" in a number field makes Save fail without notifying, and the row stays in edit.
    logic.SetCell(2, "fast");
    EXPECT_FALSE(logic.btnSaveClick());
    EXPECT_TRUE(logic.Editing());
    EXPECT_EQ(notified, 1);
}

TEST_F(PresetsLogicTest, CloseWithAPendingEditAsks) {
    // No: nothing written, the table closed, the frames told.
    logic.Edit();
    logic.SetCell(2, "9");
    logic.btnCloseClick();
    EXPECT_EQ(view.asked, 1);
    EXPECT_EQ(view.closed, 1);
    EXPECT_EQ(notified, 1);
    EXPECT_FALSE(dm.Presets().Active());
    EXPECT_THAT(NamesOnDisk(), ::testing::ElementsAre("default:1"));

    // Yes: written.
    logic.FormActivate();
    logic.Edit();
    logic.SetCell(2, "9");
    // With the answer now yes, Close saves the pending 9, the frames are told a second time and
    // the file shows "default:9".
    view.answer = true;
    ASSERT_TRUE(logic.btnCloseClick());
    EXPECT_EQ(notified, 2);
    EXPECT_THAT(NamesOnDisk(), ::testing::ElementsAre("default:9"));
}

TEST_F(PresetsLogicTest, CloseAfterMovingRowsOnlyClosesTheWindow) {
    ASSERT_TRUE(logic.Insert());
    logic.SetCell(0, "second");
    ASSERT_TRUE(logic.First()); // leaving the row posts the edit
    logic.Edit();
    logic.SetCell(2, "4");
    ASSERT_TRUE(logic.Next());
    // Both edits were posted by moving rows, so Close asks nothing, notifies nothing and leaves
    // the table open; only the later Save writes "second", with an empty column 2.
    logic.btnCloseClick();
    EXPECT_EQ(view.asked, 0);
    EXPECT_EQ(notified, 0);
    EXPECT_EQ(view.closed, 1);
    EXPECT_TRUE(dm.Presets().Active());
    EXPECT_THAT(NamesOnDisk(), ::testing::ElementsAre("default:1")); // Save writes, not Close
    ASSERT_TRUE(logic.btnSaveClick());
    EXPECT_THAT(NamesOnDisk(), ::testing::ElementsAre("default:4", "second:"));

    ASSERT_TRUE(logic.Last());
    ASSERT_TRUE(logic.Delete());
    EXPECT_EQ(logic.RecordCount(), 1u);
}

} // namespace
} // namespace kyt
