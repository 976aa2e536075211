#pragma once

#include <cstdint>

namespace kyt {

// A moment as the device model keeps it: milliseconds since local midnight and a day number
// counted so that 0001-01-01 is day 1 (the numbering the stored documents use).
struct TTimeStamp {
    int32_t Time = 0;
    int32_t Date = 0;

    friend bool operator==(const TTimeStamp&, const TTimeStamp&) = default;
};

// Days between 0001-01-01 (day 1) and 1970-01-01.
inline constexpr int32_t UnixEpochDayNumber = 719163;

// Wall-clock source; the shell uses the system clock, tests step a manual one.
class IClock {
public:
    virtual ~IClock() = default;
    virtual TTimeStamp now() const = 0;
};

// Local wall time of this machine.
class SystemClock final : public IClock {
public:
    TTimeStamp now() const override;
};

} // namespace kyt
