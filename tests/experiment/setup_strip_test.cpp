// The Setup page's strip of setup frames and the per-unit memory of frame settings.
#include "experiment/saved_frames.h"
#include "experiment/setup_strip.h"

#include <map>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace kyt {
namespace {

using ::testing::ElementsAre;

// The page as the strip leaves it: where each frame and arrow stands.
struct FakeStripView final : ISetupStripView {
    // Holds the last left the strip gave each frame name; frames never moved are absent.
    std::map<std::string, int32_t> frames; // frames moved by the strip
    // FreeArrow erases entries, so only arrows still alive remain.
    std::map<int32_t, int32_t> arrows;     // n -> left
    std::map<int32_t, TArrowPicture> pictures;
    // Stays -1 until the strip first places the device panel.
    int32_t devicePanel = -1;
    int32_t count = 0;
    bool timer = false;
    // Counts every MoveFrame call, so a test can prove that a tick moved nothing.
    int frameMoves = 0;

    void MoveFrame(const std::string& name, int32_t left) override {
        frames[name] = left;
        ++frameMoves;
    }
    void CreateArrow(int32_t n, int32_t left) override { arrows[n] = left; }
    void FreeArrow(int32_t n) override { arrows.erase(n); }
    void ShowArrowPicture(int32_t n, TArrowPicture p) override { pictures[n] = p; }
    void PlaceDevicePanel(int32_t left) override { devicePanel = left; }
    void ShowFrameCount(int32_t n) override { count = n; }
    void ScrollFullyLeft() override {}
    void StartSwapTimer() override { timer = true; }
    void StopSwapTimer() override { timer = false; }
};

class SetupStripTest : public ::testing::Test {
protected:
    void AddThree() {
        for (const char* name : {"FrmA", "FrmB", "FrmC"})
            strip.Add(name);
    }
    // Reads the strip's own positions in frame order, not what the view was told.
    std::vector<int32_t> Lefts() const {
        std::vector<int32_t> lefts;
        for (const std::string& name : strip.frameArrayLeft())
            lefts.push_back(strip.LeftOf(name));
        return lefts;
    }

    FakeStripView view;
    // Declared after view, so view is built first and is alive when the strip takes it.
    TSetupStrip strip{view};
};

TEST_F(SetupStripTest, AddsFramesSideBySideWithArrowsBetween) {
    std::vector<int32_t> panel;
    for (const char* name : {"FrmA", "FrmB", "FrmC"}) {
        strip.Add(name);
        panel.push_back(view.devicePanel);
    }
    // Frames stand 360 pixels apart: frame i sits at 360 × i.
    EXPECT_THAT(Lefts(), ElementsAre(0, 360, 720));
    // The first frame gets no arrow; arrow n stands 50 pixels left of frame n.
    EXPECT_THAT(view.arrows, ElementsAre(std::pair(1, 310), std::pair(2, 670)));
    // After each add the panel sits 350 past the last frame's left: 0+350, 360+350, 720+350.
    EXPECT_THAT(panel, ElementsAre(350, 710, 1070));
    EXPECT_EQ(view.count, 3);
}

TEST_F(SetupStripTest, RemovingTheMiddleFrameClosesTheGap) {
    AddThree();
    // Remove returns the removed frame's index, here 1.
    EXPECT_EQ(strip.Remove("FrmB"), 1);
    EXPECT_THAT(strip.frameArrayLeft(), ElementsAre("FrmA", "FrmC"));
    // FrmC slides from 720 to 360, the panel follows to 360+350=710, and arrow 2 is freed.
    EXPECT_EQ(view.frames["FrmC"], 360);
    EXPECT_EQ(view.devicePanel, 710);
    EXPECT_THAT(view.arrows, ElementsAre(std::pair(1, 310)));
    EXPECT_EQ(view.count, 2);

    // A name without a frame changes nothing.
    EXPECT_EQ(strip.Remove("FrmX"), -1);
    EXPECT_THAT(strip.frameArrayLeft(), ElementsAre("FrmA", "FrmC"));
    EXPECT_EQ(view.devicePanel, 710);

    strip.Remove("FrmA");
    strip.Remove("FrmC");
    EXPECT_EQ(view.count, 0);
    EXPECT_TRUE(view.arrows.empty());
}

TEST_F(SetupStripTest, SwapAnimatesOverThirtySixTicksAndIgnoresASecondClick) {
    AddThree();
    // Arrow 2 stands between frames 1 and 2. The click swaps them in the order at once, then
    // starts the animation.
    ASSERT_TRUE(strip.imgArrowSwapClick(2));
    EXPECT_THAT(strip.frameArrayLeft(), ElementsAre("FrmA", "FrmC", "FrmB"));
    EXPECT_FALSE(strip.canSwap());
    EXPECT_TRUE(view.timer);
    EXPECT_EQ(view.pictures[2], TArrowPicture::swap_down);

    for (int tick = 0; tick < 10; ++tick)
        strip.timerSwapTimer();
    // Each tick moves both frames 10 pixels toward each other: after 10 ticks B is at 460 and C at
    // 620. 36 ticks × 10 covers the 360-pixel spacing.
    EXPECT_EQ(view.frames["FrmB"], 360 + 100);
    EXPECT_EQ(view.frames["FrmC"], 720 - 100);
    EXPECT_EQ(strip.frameAnimationCount(), 10);
    // A click while the animation runs is ignored.
    EXPECT_FALSE(strip.imgArrowSwapClick(1));
    EXPECT_FALSE(strip.imgArrowSwapClick(2));

    for (int tick = 10; tick < 36; ++tick)
        strip.timerSwapTimer();
    // The 36th tick puts both frames at their targets, stops the timer and resets the count to 0.
    EXPECT_EQ(view.frames["FrmB"], 720);
    EXPECT_EQ(view.frames["FrmC"], 360);
    EXPECT_TRUE(strip.canSwap());
    EXPECT_EQ(strip.frameAnimationCount(), 0);
    EXPECT_FALSE(view.timer);
    EXPECT_THAT(strip.frameArrayLeft(), ElementsAre("FrmA", "FrmC", "FrmB"));

    // Arrows without frames on both sides do nothing.
    EXPECT_FALSE(strip.imgArrowSwapClick(0));
    EXPECT_FALSE(strip.imgArrowSwapClick(3));
}

TEST_F(SetupStripTest, RemovalDuringASwapFinishesItFirst) {
    AddThree();
    ASSERT_TRUE(strip.imgArrowSwapClick(1)); // A and B
    for (int tick = 0; tick < 5; ++tick)
        strip.timerSwapTimer();
    // Remove ends the half-done swap first, so B and C land at their final lefts 0 and 360 before
    // FrmA goes.
    strip.Remove("FrmA");
    EXPECT_TRUE(strip.canSwap());
    EXPECT_EQ(strip.frameAnimationCount(), 0);
    EXPECT_FALSE(view.timer);
    EXPECT_THAT(strip.frameArrayLeft(), ElementsAre("FrmB", "FrmC"));
    EXPECT_THAT(Lefts(), ElementsAre(0, 360));
    EXPECT_EQ(view.frames["FrmB"], 0);
    EXPECT_EQ(view.frames["FrmC"], 360);
    // A stray tick after that moves nothing.
    const int moves = view.frameMoves;
    strip.timerSwapTimer();
    EXPECT_EQ(view.frameMoves, moves);

    // The same for an add.
    ASSERT_TRUE(strip.imgArrowSwapClick(1));
    strip.timerSwapTimer();
    strip.Add("FrmD");
    EXPECT_TRUE(strip.canSwap());
    EXPECT_THAT(Lefts(), ElementsAre(0, 360, 720));
}

TEST_F(SetupStripTest, SwapFromTheMainPageIsImmediate) {
    AddThree();
    // Swaps frames 0 and 1 without the timer.
    strip.SwapAtOnce(0);
    EXPECT_THAT(strip.frameArrayLeft(), ElementsAre("FrmB", "FrmA", "FrmC"));
    EXPECT_EQ(view.frames["FrmB"], 0);
    EXPECT_EQ(view.frames["FrmA"], 360);
    EXPECT_FALSE(view.timer);
    // During an animation it ends the animation first, then swaps.
    ASSERT_TRUE(strip.imgArrowSwapClick(2));
    strip.timerSwapTimer();
    strip.SwapAtOnce(0); // B, C, A after the animated swap
    // B,A,C becomes B,C,A through the animated swap, and C,B,A after this one.
    EXPECT_THAT(strip.frameArrayLeft(), ElementsAre("FrmC", "FrmB", "FrmA"));
    EXPECT_THAT(Lefts(), ElementsAre(0, 360, 720));
    EXPECT_TRUE(strip.canSwap());
}

TEST(SavedFrames, FindAddUpdateGet) {
    TSavedFrames saved;
    // A missing record gives -1.
    EXPECT_EQ(saved.SavedFrameFindByID("A"), -1);
    TSavedFrameData a;
    a.IDDevice = "A";
    a.NickName = "one";
    saved.SavedFrameAdd(a);
    a.NickName = "two";
    saved.SavedFrameAdd(a); // the later record wins: searched from the end
    // Index 1 is the later of the two records for "A".
    EXPECT_EQ(saved.SavedFrameFindByID("A"), 1);
    EXPECT_EQ(saved.SavedFrameFindByID("a"), -1); // exact comparison

    TSavedFrameData update;
    update.IDDevice = "other";
    update.NickName = "three";
    update.RPM = 1500;
    // Copies every field except IDDevice into record 1.
    saved.SavedFrameUpdate(1, update);
    const TSavedFrameData got = saved.SavedFrameGet(1);
    EXPECT_EQ(got.IDDevice, "A"); // the key stays
    EXPECT_EQ(got.NickName, "three");
    EXPECT_EQ(got.RPM, 1500);

    // Indexes -1 and 2 lie outside the two records and change nothing.
    saved.SavedFrameUpdate(-1, update);
    saved.SavedFrameUpdate(2, update);
    EXPECT_EQ(saved.size(), 2u);
    // Reading past the end throws std::out_of_range.
    EXPECT_THROW(saved.SavedFrameGet(2), std::out_of_range);
    // -1 is stored as the byte 255 and read back from 255 as -1.
    EXPECT_EQ(ItemIndexByte(-1), 255);
    EXPECT_EQ(ItemIndexOf(255), -1);
}

} // namespace
} // namespace kyt
