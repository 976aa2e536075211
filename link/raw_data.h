#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace kyt {

// One unit's growth-rate state: the smoothed slope of OD over time.
//
// The live state (SetGrowthRateAndTime) follows a connected unit point by point: the first
// update gives 0, the second the plain slope, every later one s + (rate - s) * 0.75. The point
// store (AddXY) serves the rebuild of a reopened document's curves: up to MaxPoints points whose
// smoothed slope, weighted by Alpha, is d1.
//
// A point whose time does not move forward (a repeated time, or a clock set back by a new
// experiment start) is kept as the latest point, but no slope is taken across it: the rate stays
// as it was instead of turning into an infinity or NaN that every later update would inherit.
class TRawData {
public:
    static constexpr int32_t MaxPoints = 20000;

    explicit TRawData(float alpha = 0.75f) : falf(alpha) {}

    // Live update with the time in hours and the OD.
    void SetGrowthRateAndTime(float time, float value);
    float GetGrowthRate() const { return fGrowthRate; }
    void SetGrowthRate(float v) { fGrowthRate = v; }
    // Time of the latest live update, hours.
    float GetGrowthRateTime() const { return fGrowthRateTime; }
    void SetGrowthRateTime(float v) { fGrowthRateTime = v; }
    // Number of live updates taken; the rate means something from 2 on.
    int32_t GetGrowthRateLength() const { return fGrowthRateLength; }
    void SetGrowthRateLength(int32_t v) { fGrowthRateLength = v; }
    // OD of the latest live update.
    float Value() const { return fValue; }
    void SetValue(float v) { fValue = v; }
    // Forgets the live state: rate, time, last OD and count become 0.
    void ClearGrowthRate();

    // Stores a point (minutes, OD) and updates d1; false, storing nothing, when the store is
    // full.
    bool AddXY(float x, float y);
    // Lifts the MaxPoints bound of the point store (a reopened document's curves take every
    // point).
    void SetUnbounded() { fBounded = false; }
    // Forgets the stored points; the live state and d1 stay as they are.
    void Clear();
    int32_t ActualLen() const { return static_cast<int32_t>(fxbuf.size()); }
    // Sets the point count as a saved state records it (clamped to 0..MaxPoints); points added
    // this way are (0, 0).
    void SetActualLen(int32_t len);
    std::span<const float> XBuf() const { return fxbuf; }
    std::span<const float> YBuf() const { return fybuf; }
    // Smoothed slope of the stored points, OD per hour.
    float d1() const { return fd1; }
    float Alpha() const { return falf; }
    void SetAlpha(float v) { falf = v; }
    // Length of the averaging window, which no filter uses; carried for saved states.
    int32_t DynArrLen() const { return fdalen; }
    void SetDynArrLen(int32_t v) { fdalen = v; }

private:
    std::vector<float> fxbuf; // minutes
    std::vector<float> fybuf; // OD
    bool fBounded = true;
    int32_t fslopes = 0; // slopes taken since the store was last emptied
    float fd1 = 0;
    float falf;
    int32_t fdalen = 0;
    float fGrowthRate = 0;
    float fGrowthRateTime = 0;
    int32_t fGrowthRateLength = 0;
    float fValue = 0;
};

} // namespace kyt
