/*
 * Keeps the frame names in left-to-right order, each with its drawn left position, and drives the
 * view. Frames rest at index * FrameStep. A swap moves them over timer ticks, and FinishSwap snaps
 * every frame back to its resting place. Add, Remove and SwapAtOnce call FinishSwap first, so a
 * running animation never sees indices shift.
 */
#include "experiment/setup_strip.h"

#include <algorithm>
#include <utility>

namespace kyt {

using namespace SetupStrip;

int32_t TSetupStrip::IndexOf(std::string_view name) const {
    const auto found = std::find(fNames.begin(), fNames.end(), name);
    return found == fNames.end() ? -1 : int32_t(found - fNames.begin());
}

int32_t TSetupStrip::LeftOf(std::string_view name) const {
    const int32_t i = IndexOf(name);
    return i < 0 ? -1 : fLefts[size_t(i)];
}

int32_t TSetupStrip::DevicePanelLeft() const {
    // After the last frame; at the page's left edge when there is none.
    return fNames.empty() ? 0 : Count() * FrameStep - FrameStep + FrameWidth + DevicePanelGap;
}

void TSetupStrip::ShowDevicePanel() {
    fView.PlaceDevicePanel(DevicePanelLeft());
    fView.ShowFrameCount(Count());
}

int32_t TSetupStrip::Add(std::string name) {
    FinishSwap();
    const int32_t n = Count();
    if (n > 0) {
        fView.ScrollFullyLeft();
        // Arrow n sits in the gap between frames n - 1 and n, so the first frame gets no arrow.
        fView.CreateArrow(n, n * FrameStep - ArrowOffset);
    }
    fNames.push_back(std::move(name));
    fLefts.push_back(n * FrameStep);
    ShowDevicePanel();
    return n;
}

int32_t TSetupStrip::Remove(std::string_view name) {
    FinishSwap();
    fView.ScrollFullyLeft();
    const int32_t i = IndexOf(name);
    if (i >= 0) {
        fNames.erase(fNames.begin() + i);
        fLefts.erase(fLefts.begin() + i);
        for (size_t j = size_t(i); j < fNames.size(); ++j) {
            fLefts[j] = int32_t(j) * FrameStep;
            fView.MoveFrame(fNames[j], fLefts[j]);
        }
    }
    // After a removal, Count() is the number of the former last arrow.
    fView.FreeArrow(Count());
    if (i >= 0)
        ShowDevicePanel();
    return i;
}

bool TSetupStrip::imgArrowSwapClick(int32_t n) {
    if (!fCanSwap || n < 1 || n >= Count())
        return false;
    fCanSwap = false;
    fView.ShowArrowPicture(n, TArrowPicture::swap_down);
    const size_t l = size_t(n - 1);
    const size_t r = size_t(n);
    // Stored by name, because the names swap indices. The timer moves fFrameLeft right and
    // fFrameRight left.
    fFrameLeft = fNames[l];
    fFrameRight = fNames[r];
    std::swap(fNames[l], fNames[r]);
    // The places follow the names: each frame keeps where it is drawn until the timer moves it.
    std::swap(fLefts[l], fLefts[r]);
    fView.StartSwapTimer();
    return true;
}

void TSetupStrip::SwapAtOnce(int32_t t) {
    FinishSwap();
    if (t < 0 || t + 1 >= Count())
        return;
    const size_t l = size_t(t);
    const size_t r = l + 1;
    std::swap(fNames[l], fNames[r]);
    fLefts[l] = t * FrameStep;
    fLefts[r] = (t + 1) * FrameStep;
    fView.MoveFrame(fNames[l], fLefts[l]);
    fView.MoveFrame(fNames[r], fLefts[r]);
}

void TSetupStrip::timerSwapTimer() {
    if (fCanSwap)
        return;
    if (fCount < SwapSteps) {
        const int32_t l = IndexOf(fFrameLeft);
        const int32_t r = IndexOf(fFrameRight);
        fLefts[size_t(l)] += SwapStepPixels;
        fLefts[size_t(r)] -= SwapStepPixels;
        fView.MoveFrame(fFrameLeft, fLefts[size_t(l)]);
        fView.MoveFrame(fFrameRight, fLefts[size_t(r)]);
        ++fCount;
    }
    if (fCount >= SwapSteps)
        FinishSwap();
}

void TSetupStrip::FinishSwap() {
    if (fCanSwap)
        return;
    fView.StopSwapTimer();
    for (size_t j = 0; j < fNames.size(); ++j) {
        // Only frames that are out of place are moved. This snap also fixes any rounding left by
        // SwapSteps * SwapStepPixels.
        if (fLefts[j] != int32_t(j) * FrameStep) {
            fLefts[j] = int32_t(j) * FrameStep;
            fView.MoveFrame(fNames[j], fLefts[j]);
        }
    }
    fCount = 0;
    fCanSwap = true;
}

} // namespace kyt
