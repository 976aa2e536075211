#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kyt {

// Geometry of the Setup page's strip of setup frames, in pixels.
namespace SetupStrip {
inline constexpr int32_t FrameStep = 360; // one position
inline constexpr int32_t FrameTop = 50;
inline constexpr int32_t FrameWidth = 300;
inline constexpr int32_t FrameHeight = 530;
inline constexpr int32_t ArrowTop = 300;
inline constexpr int32_t ArrowHeight = 41;
inline constexpr int32_t ArrowOffset = 50;    // an arrow stands this far left of its frame
inline constexpr int32_t DevicePanelGap = 50; // the device list's panel after the last frame
inline constexpr int32_t SwapSteps = 36;      // timer ticks of one swap
inline constexpr int32_t SwapStepPixels = 10; // per tick
inline constexpr int32_t SwapIntervalMs = 1;
} // namespace SetupStrip

// The pictures a swap arrow shows.
enum class TArrowPicture { swap, swap_over, swap_down };

// What the strip asks of the Setup page.
class ISetupStripView {
public:
    virtual ~ISetupStripView() = default;
    virtual void MoveFrame(const std::string& name, int32_t left) = 0;
    // Arrow "imgArrowSwap" + n (tag n) at `left`, top ArrowTop, showing the swap picture.
    virtual void CreateArrow(int32_t n, int32_t left) = 0;
    // Frees arrow n when it exists.
    virtual void FreeArrow(int32_t n) = 0;
    virtual void ShowArrowPicture(int32_t n, TArrowPicture picture) = 0;
    // The device list's panel `tspandev`.
    virtual void PlaceDevicePanel(int32_t left) = 0;
    // lblKYT and lblKYTCount: shown with the count when there is a frame, hidden otherwise.
    virtual void ShowFrameCount(int32_t count) = 0;
    // Scrolls the page fully left when its horizontal scroll bar shows.
    virtual void ScrollFullyLeft() = 0;
    // timerSwap, whose ticks call timerSwapTimer.
    virtual void StartSwapTimer() = 0;
    virtual void StopSwapTimer() = 0;
};

// The setup frames side by side, left to right in the order of frameArrayLeft, a swap arrow
// between neighbours, and the swap of two neighbours with its animation. The frames themselves
// are the caller's; the strip keeps their names and places.
//
// A frame added or removed while a swap animates first finishes the swap (both frames at their
// end places), so the timer never moves a frame that has gone or a place that has changed.
class TSetupStrip {
public:
    explicit TSetupStrip(ISetupStripView& view) : fView(view) {}

    // Adds a frame at the right end and returns its position n: its left is n * FrameStep.
    int32_t Add(std::string name);
    // Removes the frame of that name: later frames move one place left. Returns its former
    // position, -1 when there is no such frame (then only the arrow clean-up runs, which finds
    // nothing).
    int32_t Remove(std::string_view name);

    // A click on arrow n of this page: the frames at n - 1 and n exchange places in
    // frameArrayLeft and the animation starts. False, and nothing done, while a swap runs or for
    // an n with no frames on both sides.
    bool imgArrowSwapClick(int32_t n);
    // The Main page swapped positions t and t + 1: the frames exchange places at once.
    void SwapAtOnce(int32_t t);
    // One tick of timerSwap.
    void timerSwapTimer();
    // Ends a running swap at once, both frames at their end places.
    void FinishSwap();

    void imgArrowSwapMouseEnter(int32_t n) { fView.ShowArrowPicture(n, TArrowPicture::swap_over); }
    void imgArrowSwapMouseLeave(int32_t n) { fView.ShowArrowPicture(n, TArrowPicture::swap); }

    // Component names of the frames, left to right.
    const std::vector<std::string>& frameArrayLeft() const { return fNames; }
    int32_t Count() const { return int32_t(fNames.size()); }
    // Position of the frame of that name, -1 when none.
    int32_t IndexOf(std::string_view name) const;
    // Where the frame is drawn now; -1 when there is no such frame.
    int32_t LeftOf(std::string_view name) const;
    int32_t DevicePanelLeft() const;
    bool canSwap() const { return fCanSwap; }
    uint8_t frameAnimationCount() const { return fCount; }

private:
    void ShowDevicePanel();

    ISetupStripView& fView;
    std::vector<std::string> fNames;
    std::vector<int32_t> fLefts; // by position in fNames
    bool fCanSwap = true;
    uint8_t fCount = 0;
    // The frames being swapped, by name.
    std::string fFrameLeft;
    std::string fFrameRight;
};

} // namespace kyt
