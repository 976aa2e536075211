#pragma once

#include "link/coefficients.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kyt {

class TDLQPort;

// Editor ranges of the unit setup frame.
namespace DevFrameRange {
inline constexpr int32_t VelocityMax = 2400;
inline constexpr int32_t VelocityStep = 50;
inline constexpr int32_t TimeMax = 60;
inline constexpr int32_t ReverseMax = 60;
inline constexpr int32_t VolumeMin = 10;
inline constexpr int32_t VolumeMax = 30;
inline constexpr double TemperatureMax = 100.0;
inline constexpr size_t NameLength = 8;
} // namespace DevFrameRange

// The speed editor's spin buttons: down, a value below 100 becomes 0, any other goes down by 50;
// up, a value below 50 becomes 50, any other goes up by 50, capped at the range's end.
int32_t SpeedStepDown(int32_t value);
int32_t SpeedStepUp(int32_t value);

// The characters a unit's name may hold: codes 33 to 62 and 64 to 125 (no space, "?", "~", and
// nothing outside that range).
bool NameCharAllowed(char32_t c);
// The text a name edit keeps of typed or pasted text: the allowed characters, at most
// NameLength of them.
std::string FilterName(std::string_view text);

// The name a unit with device ID `ID` gets for `candidate`: while another unit (another ID) of
// `ports` has the candidate as name, ignoring case, the next candidate is its base plus "(" n+1
// ")", where a candidate ending in "(" digits ")" has the part before "(" as base and that number
// as n, and any other is its own base with n = 0.
std::string UniqueNickName(const TDLQPort& ports, std::string_view ID, std::string candidate);

// A volume outside the unit's calibrated volumes (rounded to whole ml): the warning for the
// operator and the volume to use instead, the smallest calibrated one.
struct TVolumeCorrection {
    std::string Message;
    int32_t Volume = 0;
};
// Nothing for a volume within the calibrated ones, and for a unit without calibration rows.
std::optional<TVolumeCorrection> CheckVolume(const TCoefficients& coefficients, int32_t volume,
                                             std::string_view ID);

// "Run time= hh:mm hh:mm" of whole minutes.
std::string RunTimeLine(int64_t minutes);

} // namespace kyt
