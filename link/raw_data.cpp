#include "link/raw_data.h"

#include <algorithm>

namespace kyt {

namespace {

// Weight of the previous rate in the live smoother.
constexpr long double LiveWeight = 0.75L;

} // namespace

void TRawData::SetGrowthRateAndTime(float time, float value) {
    if (fGrowthRateLength >= 1) {
        const long double dt = static_cast<long double>(time) - fGrowthRateTime;
        if (!(dt > 0)) {
            // No slope across a step that does not move forward; the point replaces the last.
            fGrowthRateTime = time;
            fValue = value;
            return;
        }
        const long double s = static_cast<float>((static_cast<long double>(value) - fValue) / dt);
        fGrowthRate = static_cast<float>(
            fGrowthRateLength == 1 ? s
                                   : s + (static_cast<long double>(fGrowthRate) - s) * LiveWeight);
    } else {
        fGrowthRate = 0;
    }
    fGrowthRateTime = time;
    fValue = value;
    ++fGrowthRateLength;
}

void TRawData::ClearGrowthRate() {
    fGrowthRate = 0;
    fGrowthRateTime = 0;
    fValue = 0;
    fGrowthRateLength = 0;
}

bool TRawData::AddXY(float x, float y) {
    if (fBounded && fxbuf.size() >= static_cast<size_t>(MaxPoints))
        return false;
    fxbuf.push_back(x);
    fybuf.push_back(y);
    const size_t k = fxbuf.size();
    if (k < 2)
        return true;
    // The store is in minutes, the slope in OD per hour.
    const long double dt =
        static_cast<long double>(x) / 60 - static_cast<long double>(fxbuf[k - 2]) / 60;
    if (!(dt > 0))
        return true;
    const long double slope = (static_cast<long double>(y) - fybuf[k - 2]) / dt;
    if (fslopes == 0) {
        fd1 = static_cast<float>(slope);
    } else {
        // Like the live smoother, the new slope is narrowed to a single before it is weighted.
        const long double s = static_cast<float>(slope);
        fd1 = static_cast<float>(s + (static_cast<long double>(fd1) - s) * falf);
    }
    ++fslopes;
    return true;
}

void TRawData::Clear() {
    fxbuf.clear();
    fybuf.clear();
    fslopes = 0;
}

void TRawData::SetActualLen(int32_t len) {
    const auto n = static_cast<size_t>(std::clamp(len, 0, MaxPoints));
    fxbuf.resize(n);
    fybuf.resize(n);
}

} // namespace kyt
