/*
 * Turns the numbers kept in an event log row into its on-screen colour and its cell texts. Stamps
 * go through WriteEventLogStamp and numbers through WriteFixedText, which both write into a
 * caller's buffer and return the end. The string and Append forms are thin wrappers around a stack
 * buffer, so an export can build a line without one allocation per cell. Common cases take
 * hand-written digit paths; unusual ones fall back to snprintf or std::to_chars.
 */
#include "views/event_log_row.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>

namespace kyt {

// Any kind not listed here takes the last colour.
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

// The stamp goes into a stack buffer of MaxEventLogStampBytes first, and only its written length
// is appended.
void AppendEventLogStamp(std::string& out, TTimeStamp stamp) {
    char text[MaxEventLogStampBytes];
    out.append(text, size_t(WriteEventLogStamp(text, stamp) - text));
}

char* WriteEventLogStamp(char* at, TTimeStamp stamp) {
    using namespace std::chrono;
    static constexpr const char* Months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // Subtracting UnixEpochDayNumber gives days since the sys_days epoch, which year_month_day
    // turns into a civil date.
    const year_month_day ymd{sys_days{days{int64_t{stamp.Date} - UnixEpochDayNumber}}};
    // Time counts milliseconds into the day: 50,700,000 gives 845 minutes, shown as 14:05.
    const int minutes = stamp.Time / 60000;
    const unsigned month = unsigned(ymd.month());
    const int year = int(ymd.year());
    const char* name = month >= 1 && month <= 12 ? Months[month - 1] : "";
    // Years outside 0..9999, a negative time or a month outside the table go through snprintf,
    // whose %04d and %02d may print more digits or a sign than the fixed 17-character layout below
    // holds.
    if (year < 0 || year > 9999 || minutes < 0 || !name[0]) {
        const int written =
            std::snprintf(at, MaxEventLogStampBytes, "%02u/%s %04d %02d:%02d", unsigned(ymd.day()),
                          name, year, minutes / 60 % 24, minutes % 60);
        // snprintf returns the length it wanted, or a negative value on error; the clamp keeps the
        // returned end inside the buffer either way.
        return at + std::clamp(written, 0, MaxEventLogStampBytes - 1);
    }
    // The common stamp without printf: an export writes one per row.
    const auto two = [](char* to, unsigned v) {
        // v / 10 % 10 keeps only the last two digits, so a larger value never writes past two
        // characters.
        to[0] = char('0' + v / 10 % 10);
        to[1] = char('0' + v % 10);
    };
    // Fixed layout "dd/Mmm yyyy hh:mm", 17 characters: day 3 of December 2026 at 845 minutes
    // writes "03/Dec 2026 14:05".
    two(at, unsigned(ymd.day()));
    at[2] = '/';
    at[3] = name[0];
    at[4] = name[1];
    at[5] = name[2];
    at[6] = ' ';
    two(at + 7, unsigned(year / 100));
    two(at + 9, unsigned(year % 100));
    at[11] = ' ';
    two(at + 12, unsigned(minutes / 60 % 24));
    at[14] = ':';
    two(at + 15, unsigned(minutes % 60));
    return at + 17;
}

std::string FixedText(double value, int decimals) {
    std::string text;
    AppendFixedText(text, value, decimals);
    return text;
}

namespace {

// `magnitude` (finite, below 2^52) times 10^Decimals, rounded to the nearest integer, a tie to the
// even one, from its exact binary value: mantissa times 10^Decimals fits 64 bits, then a shift.
template <int Decimals>
uint64_t ScaledUnits(double magnitude) {
    // The mantissa is below 2^53, so even times 1000 it stays below 2^63 and the product cannot
    // overflow.
    static_assert(Decimals >= 0 && Decimals <= 3);
    constexpr uint64_t Scale = Decimals == 0 ? 1 : Decimals == 1 ? 10 : Decimals == 2 ? 100 : 1000;
    const auto bits = std::bit_cast<uint64_t>(magnitude);
    // Exponent 0 is a subnormal: no implicit leading bit, and it scales as exponent 1.
    const auto exponent = int((bits >> 52) & 0x7FF);
    const uint64_t fraction = bits & ((uint64_t(1) << 52) - 1);
    const uint64_t mantissa = exponent == 0 ? fraction : fraction | (uint64_t(1) << 52);
    // The value is mantissa / 2^shift (1075 is the bias 1023 plus 52 fraction bits); 2.5 has
    // exponent 1024, mantissa 5 * 2^50 and shift 51.
    const int shift = 1075 - (exponent == 0 ? 1 : exponent);
    const uint64_t scaled = mantissa * Scale;
    if (shift <= 0)
        return scaled << -shift;
    if (shift >= 64)
        return 0; // below a half
    const uint64_t whole = scaled >> shift;
    const uint64_t rest = scaled & ((uint64_t(1) << shift) - 1);
    const uint64_t half = uint64_t(1) << (shift - 1);
    // Ties go to the even result: 2.5 at Decimals 0 gives whole 2 with rest exactly half, and 2 is
    // even, so it stays 2; 3.5 gives 4.
    return whole + (rest > half || (rest == half && (whole & 1) != 0) ? 1 : 0);
}

// The integer part of a cell: most have a few digits.
char* WriteWhole(char* at, uint64_t value) {
    // Five or more digits go to std::to_chars; fewer are written right to left into their known
    // width.
    if (value >= 10000)
        return std::to_chars(at, at + 24, value).ptr;
    const int digits = value < 10 ? 1 : value < 100 ? 2 : value < 1000 ? 3 : 4;
    for (int digit = digits; digit-- > 0; value /= 10)
        at[digit] = char('0' + value % 10);
    return at + digits;
}

template <int Decimals>
char* WriteScaled(char* at, double value) {
    constexpr uint64_t Scale = Decimals == 0 ? 1 : Decimals == 1 ? 10 : Decimals == 2 ? 100 : 1000;
    // The sign comes from signbit, so -0.0 gets a '-' too.
    const uint64_t units = ScaledUnits<Decimals>(std::fabs(value));
    if (std::signbit(value))
        *at++ = '-';
    at = WriteWhole(at, units / Scale);
    if constexpr (Decimals > 0) {
        *at++ = '.';
        // Leading zeros of the fraction are kept: 1005 units at three decimals write "1.005".
        uint64_t fraction = units % Scale;
        for (int digit = Decimals; digit-- > 0; fraction /= 10)
            at[digit] = char('0' + fraction % 10);
        at += Decimals;
    }
    return at;
}

} // namespace

void AppendFixedText(std::string& out, double value, int decimals) {
    char text[MaxFixedTextBytes];
    out.append(text, size_t(WriteFixedText(text, value, decimals) - text));
}

char* WriteFixedText(char* at, double value, int decimals) {
    // A NaN or infinity writes nothing, so the cell stays empty.
    if (!std::isfinite(value))
        return at;
    // The cells' own magnitudes in integer arithmetic, the digits std::to_chars makes (an export
    // writes five a row); anything larger through it.
    if (std::fabs(value) < 1e12) {
        switch (decimals) {
        case 0:
            return WriteScaled<0>(at, value);
        case 1:
            return WriteScaled<1>(at, value);
        case 2:
            return WriteScaled<2>(at, value);
        case 3:
            return WriteScaled<3>(at, value);
        default:
            break;
        }
    }
    // Other decimal counts and magnitudes of 1e12 or more; on failure nothing is written and `at`
    // comes back unchanged.
    const auto result =
        std::to_chars(at, at + MaxFixedTextBytes, value, std::chars_format::fixed, decimals);
    return result.ec == std::errc() ? result.ptr : at;
}

} // namespace kyt
