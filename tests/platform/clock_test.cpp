/*
 * Checks that the system clock splits the current moment into a day number and milliseconds since
 * local midnight, and that the manual test clock carries time across midnight in both directions.
 */
#include "platform/clock.h"
#include "tests/support/manual_clock.h"

#include <chrono>
#include <cstdlib>

#include <gtest/gtest.h>

namespace kyt {
namespace {

TEST(SystemClock, DayNumberMatchesTheCivilCalendar) {
    using namespace std::chrono;
    const TTimeStamp stamp = SystemClock().now();
    EXPECT_GE(stamp.Time, 0);
    // Time counts milliseconds into the day, so it must stay below 86400000, the length of one
    // day.
    EXPECT_LT(stamp.Time, 86400000);
    // Local and UTC calendars differ by at most one day.
    const int32_t utcDays =
        int32_t(floor<days>(system_clock::now()).time_since_epoch().count()) + UnixEpochDayNumber;
    EXPECT_LE(std::abs(stamp.Date - utcDays), 1);
    // 2026-12-12 is day 739962 of the numbering (0001-01-01 = day 1).
    EXPECT_EQ(sys_days{year{2026} / 12 / 12}.time_since_epoch().count() + UnixEpochDayNumber,
              739962);
}

TEST(ManualClock, AdvanceCarriesAcrossMidnightBothWays) {
    // Starts one minute before midnight on day 100. Two minutes later it is 60000 ms into day 101,
    // and going back two minutes lands on the start again.
    test::ManualClock clock({86400000 - 60000, 100});
    clock.advanceMs(120000);
    EXPECT_EQ(clock.now(), (TTimeStamp{60000, 101}));
    clock.advanceMs(-120000);
    EXPECT_EQ(clock.now(), (TTimeStamp{86400000 - 60000, 100}));
}

} // namespace
} // namespace kyt
