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
    std::string text;
    AppendEventLogStamp(text, stamp);
    return text;
}

void AppendEventLogStamp(std::string& out, TTimeStamp stamp) {
    using namespace std::chrono;
    static constexpr const char* Months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const year_month_day ymd{sys_days{days{int64_t{stamp.Date} - UnixEpochDayNumber}}};
    const int minutes = stamp.Time / 60000;
    const unsigned month = unsigned(ymd.month());
    const int year = int(ymd.year());
    const char* name = month >= 1 && month <= 12 ? Months[month - 1] : "";
    if (year < 0 || year > 9999 || minutes < 0 || !name[0]) {
        char text[40];
        std::snprintf(text, sizeof text, "%02u/%s %04d %02d:%02d", unsigned(ymd.day()), name, year,
                      minutes / 60 % 24, minutes % 60);
        out += text;
        return;
    }
    // The common stamp without printf: an export writes one per row.
    const auto two = [](char* at, unsigned v) {
        at[0] = char('0' + v / 10 % 10);
        at[1] = char('0' + v % 10);
    };
    char text[17];
    two(text, unsigned(ymd.day()));
    text[2] = '/';
    text[3] = name[0];
    text[4] = name[1];
    text[5] = name[2];
    text[6] = ' ';
    two(text + 7, unsigned(year / 100));
    two(text + 9, unsigned(year % 100));
    text[11] = ' ';
    two(text + 12, unsigned(minutes / 60 % 24));
    text[14] = ':';
    two(text + 15, unsigned(minutes % 60));
    out.append(text, sizeof text);
}

std::string FixedText(double value, int decimals) {
    std::string text;
    AppendFixedText(text, value, decimals);
    return text;
}

void AppendFixedText(std::string& out, double value, int decimals) {
    if (!std::isfinite(value))
        return;
    char text[400];
    const auto result =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    out.append(text, result.ptr);
}

} // namespace kyt
