/*
 * A test clock holding a fixed timestamp that changes only through set or advanceMs. advanceMs
 * keeps the milliseconds within one day by carrying whole days into the date.
 */
#pragma once

#include "platform/clock.h"

namespace kyt::test {

// A clock that moves only when the test says so.
class ManualClock final : public IClock {
public:
    explicit ManualClock(TTimeStamp start = {12 * 3600 * 1000, 739000}) : now_(start) {}
    TTimeStamp now() const override { return now_; }
    void set(TTimeStamp stamp) { now_ = stamp; }
    void advanceMs(int64_t ms) {
        int64_t total = int64_t(now_.Time) + ms;
        int64_t days = total / 86400000;
        total %= 86400000;
        // Division truncates toward zero, so a negative total must be folded back. For example,
        // 60000 ms minus 120000 gives -60000, which becomes 86340000 on the previous day.
        if (total < 0) {
            total += 86400000;
            --days;
        }
        now_.Time = int32_t(total);
        now_.Date = int32_t(now_.Date + days);
    }

private:
    TTimeStamp now_;
};

} // namespace kyt::test
