#include "views/event_log_row.h"

#include <charconv>
#include <chrono>
#include <cstdio>

namespace kyt {

uint32_t EventLogRowColor(TPortEvent event) {
    switch (event) {
    case TPortEvent::peTemp:
        return 0xFF77FF;
    case TPortEvent::peStat:
        return 0x77FF77;
    case TPortEvent::peNone:
        return 0xFF0000;
    case TPortEvent::peConnect:
        return 0x00FFFF;
    default:
        return 0xFFFFFF;
    }
}

std::string EventLogStamp(TTimeStamp stamp) {
    using namespace std::chrono;
    static constexpr const char* Months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const year_month_day ymd{sys_days{days{int64_t{stamp.Date} - UnixEpochDayNumber}}};
    const int minutes = stamp.Time / 60000;
    const unsigned month = unsigned(ymd.month());
    char text[40];
    std::snprintf(text, sizeof text, "%02u/%s %04d %02d:%02d", unsigned(ymd.day()),
                  month >= 1 && month <= 12 ? Months[month - 1] : "", int(ymd.year()),
                  minutes / 60 % 24, minutes % 60);
    return text;
}

std::string FixedText(double value, int decimals) {
    if (!std::isfinite(value))
        return {};
    char text[400];
    const auto result =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    return std::string(text, result.ptr);
}

} // namespace kyt
