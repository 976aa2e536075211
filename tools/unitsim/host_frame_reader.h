#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace kyt::unitsim {

// What the host asked for, by the frame's command byte.
enum class HostCommand {
    Watchdog,         // the byte 23 alone
    RunStop,          // 26 with the 80 flag: run bit 0, measure bit 40
    ExitStop,         // 26 without the flag: FF 26 00 25, four bytes, sent at program exit
    TempWhole,        // 21: whole degrees of the set temperature (signed)
    TempTenths,       // 22: its tenths (signed)
    Velocity,         // 23: set speed in tens of rpm
    Period,           // 24: measurement interval, minutes
    RSPeriod,         // 25: reverse-spin period, s
    Volume,           // 27: ml
    GetParams,        // 5D: send the status now
    SetID,            // 5A: B1 and the 14 ID bytes
    SetOD,            // 5B: the 4-byte OD display code
    TempCoefficients, // 5C: four 16-bit words, high byte first
    SetName,          // 80: 8 name bytes
    Unknown,          // stray bytes between frames, or FF with a command no unit knows
};

std::string_view HostCommandName(HostCommand command);

enum class FrameStatus {
    Accepted,    // whole, checksum and end byte right, applied
    Ignored,     // whole and right, but not applied (a fault the unit was told to play)
    BadChecksum, // not applied
    BadEnd,      // the last byte is not 23; not applied
    Truncated,   // the line went quiet before the frame was complete; not applied
    Stray,       // bytes that start no frame
};

std::string_view FrameStatusName(FrameStatus status);

struct HostFrame {
    HostCommand command = HostCommand::Unknown;
    FrameStatus status = FrameStatus::Stray;
    std::vector<uint8_t> bytes;

    // The data bytes between the command and the checksum (empty for a watchdog byte or a
    // frame that is not whole).
    std::span<const uint8_t> Data() const;
};

// Cuts the bytes a unit receives into the host's frames. A frame starts with FF; its command
// fixes its length, so data bytes of any value (FF and 23 included) never resynchronise it. A
// 23 between frames is the watchdog. A frame with a bad checksum or end byte is still consumed
// whole, so the next frame is read as it was sent.
class HostFrameReader {
public:
    // The frames completed by these bytes, in order; an incomplete one waits for more.
    std::vector<HostFrame> Feed(std::span<const uint8_t> bytes);
    // Gives up on an incomplete frame: it comes back Truncated. Nothing when none is pending.
    std::optional<HostFrame> Flush();
    bool Pending() const { return !pending_.empty(); }

private:
    std::vector<uint8_t> pending_;
};

} // namespace kyt::unitsim
