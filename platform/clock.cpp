#include "platform/clock.h"

#include <chrono>
#include <ctime>

namespace kyt {

TTimeStamp SystemClock::now() const {
    using namespace std::chrono;
    const auto nowPoint = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(nowPoint);
    const auto millis = duration_cast<milliseconds>(nowPoint.time_since_epoch()).count() % 1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    // Local calendar day -> days since the Unix epoch, without going through the time zone again.
    const year_month_day ymd{year{local.tm_year + 1900}, month{unsigned(local.tm_mon + 1)},
                             day{unsigned(local.tm_mday)}};
    const int32_t days = sys_days{ymd}.time_since_epoch().count();
    TTimeStamp stamp;
    stamp.Date = days + UnixEpochDayNumber;
    stamp.Time = int32_t(((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * 1000 + millis);
    return stamp;
}

} // namespace kyt
