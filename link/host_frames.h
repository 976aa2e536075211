#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace kyt {

// Command frames the host sends to a unit: FF, command, data bytes, the low byte of the sum of
// everything before it, 23 ('#'). Each function only builds bytes; handing them to the port is
// the caller's business.
//
// Numbers are rounded half to even. Setpoints that only make sense as 0..255 (speed in tens of
// rpm, period, reverse-spin period, volume) saturate there instead of wrapping, so 2560 rpm goes
// out as 2550, not as 0. The set temperature is a signed byte: negative values go out in two's
// complement and the value saturates at -128..127. NaN goes out as 0.
//
// Text commands take UTF-16 code units (or UTF-8, converted) and send the low byte of each.

// Builds FF, command, data, checksum, 23.
std::vector<uint8_t> BuildHostFrame(uint8_t command, std::span<const uint8_t> data);

// FF 26 (rs | 80) s 23.
std::vector<uint8_t> SetRunStopFrame(uint8_t rs);
// FF 26 81 A6 23.
std::vector<uint8_t> RunDeviceFrame();
// FF 26 80 A5 23.
std::vector<uint8_t> StopDeviceFrame();

// Run, then run/stop with 41 (take one OD reading); the port waits MeasurePause between them.
std::array<std::vector<uint8_t>, 2> MeasureFrames();
inline constexpr std::chrono::milliseconds MeasurePause{50};

// Whole degrees (command 21), then tenths (command 22). The port sends the tenths only when the
// first frame was handed over.
std::array<std::vector<uint8_t>, 2> SetTempFrames(float temp);
// Set speed in tens of rpm.
std::vector<uint8_t> SetVelocityFrame(float val);
// Measurement interval in minutes.
std::vector<uint8_t> SetPeriodFrame(float val);
// Reverse-spin period in seconds; 0 switches reverse spin off.
std::vector<uint8_t> SetRSPeriodFrame(float val);
// Sample volume in ml.
std::vector<uint8_t> SetVolumeFrame(float val);
// FF 5D AA 06 23.
std::vector<uint8_t> GetParamsFrame();

// FF 5A B1, 14 ID bytes, checksum, 23. A shorter ID is filled up with spaces, a longer one cut.
std::vector<uint8_t> SetIDFrame(std::u16string_view id);
std::vector<uint8_t> SetIDFrame(std::string_view idUtf8);

// FF 5B, 4 display-code bytes, checksum, 23. A shorter code is filled up with zero bytes (a
// three-digit OD has a three-character code).
std::vector<uint8_t> SetODFrame(std::u16string_view od);
std::vector<uint8_t> SetODFrame(std::string_view odUtf8);

// FF 5C, the four coefficients as signed 8.8 words (high byte first), checksum, 23.
std::vector<uint8_t> SetTemperatureCoefficientsFrame(long double A1, long double B1, long double A2,
                                                     long double B2);

// FF 80, 8 name bytes (filled up with spaces, longer names cut), checksum, 23. An empty name
// gives no frame at all (an empty vector): nothing is to be sent.
std::vector<uint8_t> SetNameFrame(std::u16string_view nm);
std::vector<uint8_t> SetNameFrame(std::string_view nmUtf8);

// The single byte 23 the watchdog sends to every unit.
std::vector<uint8_t> WatchdogFrame();

// FF 26 00 25: what every unit gets when the program closes. Unlike the ordinary stop it lacks
// the 80 flag and the trailing 23.
std::vector<uint8_t> ExitStopFrame();

} // namespace kyt
