/*
 * Builds the byte frames the host sends to a unit. Most are a command and its data wrapped as
 * 0xFF, command, data, checksum, 0x23. Setpoints become one saturated byte, and text fields become
 * fixed-length runs of low bytes.
 */
#include "link/host_frames.h"

#include "link/kyt_helpers.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>

namespace kyt {
namespace {

constexpr uint8_t FrameStart = 0xFF;
constexpr uint8_t FrameEnd = 0x23;

constexpr uint8_t CmdTempWhole = 0x21;
constexpr uint8_t CmdTempTenths = 0x22;
constexpr uint8_t CmdVelocity = 0x23;
constexpr uint8_t CmdPeriod = 0x24;
constexpr uint8_t CmdRSPeriod = 0x25;
constexpr uint8_t CmdRunStop = 0x26;
constexpr uint8_t CmdVolume = 0x27;
constexpr uint8_t CmdSetID = 0x5A;
constexpr uint8_t CmdSetOD = 0x5B;
constexpr uint8_t CmdTempCoefficients = 0x5C;
constexpr uint8_t CmdGetParams = 0x5D;
constexpr uint8_t CmdSetName = 0x80;

constexpr uint8_t RunStopFlag = 0x80;
constexpr uint8_t RunBit = 0x01;
constexpr uint8_t MeasureBits = 0x41;
constexpr uint8_t GetParamsData = 0xAA;
constexpr uint8_t SetIDData = 0xB1;

constexpr std::size_t IDLength = 14;
constexpr std::size_t ODCodeLength = 4;
constexpr std::size_t NameLength = 8;

// The byte of an already whole value, saturated to [lo, hi]; negative values give their
// two's-complement byte.
uint8_t saturatedByte(long double whole, long double lo, long double hi) {
    // NaN gives 0; otherwise the value is clamped, then cast, so -5 becomes 0xFB and 300 against a
    // limit of 255 becomes 255.
    if (std::isnan(whole))
        return 0;
    return static_cast<uint8_t>(static_cast<int>(std::clamp(whole, lo, hi)));
}

// Setpoints the unit reads as 0..255.
uint8_t roundedSetpoint(long double value) {
    // nearbyint rounds ties to even in the default mode: 123.5 gives 124 and 2.5 gives 2.
    return saturatedByte(std::nearbyint(value), 0, 255);
}

// The low bytes of the first `count` code units, filled up with `fill`.
void appendLowBytes(std::vector<uint8_t>& data, std::u16string_view text, std::size_t count,
                    uint8_t fill) {
    // Only the low byte of each code unit is kept, so U+0141 goes out as 0x41. Text past count is
    // cut off.
    for (std::size_t k = 0; k < count; ++k)
        data.push_back(k < text.size() ? static_cast<uint8_t>(text[k] & 0xFF) : fill);
}

std::vector<uint8_t> singleByteFrame(uint8_t command, uint8_t data) {
    return BuildHostFrame(command, std::span<const uint8_t>(&data, 1));
}

} // namespace

std::vector<uint8_t> BuildHostFrame(uint8_t command, std::span<const uint8_t> data) {
    std::vector<uint8_t> frame;
    frame.reserve(data.size() + 4);
    frame.push_back(FrameStart);
    frame.push_back(command);
    frame.insert(frame.end(), data.begin(), data.end());
    // The checksum covers the start, command and data bytes, not the end byte.
    frame.push_back(FrameCheckSum(frame.data(), int32_t(frame.size())));
    frame.push_back(FrameEnd);
    return frame;
}

std::vector<uint8_t> SetRunStopFrame(uint8_t rs) {
    // The flag marks a run/stop setting: Run sends 0x81, Stop 0x80 and the measure bits 0xC1.
    return singleByteFrame(CmdRunStop, rs | RunStopFlag);
}

std::vector<uint8_t> RunDeviceFrame() {
    return SetRunStopFrame(RunBit);
}

std::vector<uint8_t> StopDeviceFrame() {
    return SetRunStopFrame(0);
}

std::array<std::vector<uint8_t>, 2> MeasureFrames() {
    return {RunDeviceFrame(), SetRunStopFrame(MeasureBits)};
}

std::array<std::vector<uint8_t>, 2> SetTempFrames(float temp) {
    // Split the single value in extended precision: 37.25 has tenths Round(2.5) = 2, and 0.35
    // (0.3499999940 as a single) has 3, where single arithmetic would make it 4.
    const long double t = std::isnan(temp) ? 0.0L : std::clamp<long double>(temp, -128, 127);
    // Truncation keeps the sign in both parts: -3.7 gives whole -3 and tenths -7, sent as 0xFD and
    // 0xF9.
    const long double whole = std::trunc(t);
    const long double tenths = std::nearbyint((t - whole) * 10);
    return {singleByteFrame(CmdTempWhole, saturatedByte(whole, -128, 127)),
            singleByteFrame(CmdTempTenths, saturatedByte(tenths, -128, 127))};
}

std::vector<uint8_t> SetVelocityFrame(float val) {
    // Velocity goes out in tens: 1235 gives 123.5, which rounds to 124, and 3000 saturates at 255.
    return singleByteFrame(CmdVelocity, roundedSetpoint(static_cast<long double>(val) / 10));
}

std::vector<uint8_t> SetPeriodFrame(float val) {
    return singleByteFrame(CmdPeriod, roundedSetpoint(val));
}

std::vector<uint8_t> SetRSPeriodFrame(float val) {
    return singleByteFrame(CmdRSPeriod, roundedSetpoint(val));
}

std::vector<uint8_t> SetVolumeFrame(float val) {
    return singleByteFrame(CmdVolume, roundedSetpoint(val));
}

std::vector<uint8_t> GetParamsFrame() {
    return singleByteFrame(CmdGetParams, GetParamsData);
}

std::vector<uint8_t> SetIDFrame(std::u16string_view id) {
    // The data is the 0xB1 marker plus 14 ID positions padded with spaces, 15 bytes in all.
    std::vector<uint8_t> data{SetIDData};
    appendLowBytes(data, id, IDLength, ' ');
    return BuildHostFrame(CmdSetID, data);
}

std::vector<uint8_t> SetIDFrame(std::string_view idUtf8) {
    // Converting first makes each ID position one UTF-16 code unit rather than one UTF-8 byte.
    return SetIDFrame(Utf8ToUtf16(idUtf8));
}

std::vector<uint8_t> SetODFrame(std::u16string_view od) {
    std::vector<uint8_t> data;
    // Short OD codes are padded with zero bytes, not spaces.
    appendLowBytes(data, od, ODCodeLength, 0);
    return BuildHostFrame(CmdSetOD, data);
}

std::vector<uint8_t> SetODFrame(std::string_view odUtf8) {
    return SetODFrame(Utf8ToUtf16(odUtf8));
}

std::vector<uint8_t> SetTemperatureCoefficientsFrame(long double A1, long double B1, long double A2,
                                                     long double B2) {
    std::vector<uint8_t> data;
    for (const long double c : {A1, B1, A2, B2}) {
        // Each coefficient goes out as its CoefToWord word, high byte first, which gives 8 data
        // bytes.
        const uint16_t word = CoefToWord(c);
        data.push_back(static_cast<uint8_t>(word >> 8));
        data.push_back(static_cast<uint8_t>(word & 0xFF));
    }
    return BuildHostFrame(CmdTempCoefficients, data);
}

std::vector<uint8_t> SetNameFrame(std::u16string_view nm) {
    // An empty name yields an empty vector, with no frame at all.
    if (nm.empty())
        return {};
    std::vector<uint8_t> data;
    appendLowBytes(data, nm, NameLength, ' ');
    return BuildHostFrame(CmdSetName, data);
}

std::vector<uint8_t> SetNameFrame(std::string_view nmUtf8) {
    return SetNameFrame(Utf8ToUtf16(nmUtf8));
}

std::vector<uint8_t> WatchdogFrame() {
    // This is only the end byte, with no start, command or checksum.
    return {FrameEnd};
}

std::vector<uint8_t> ExitStopFrame() {
    // Unlike StopDeviceFrame, the data byte lacks the 0x80 flag and the frame has no trailing end
    // byte.
    std::vector<uint8_t> frame{FrameStart, CmdRunStop, 0x00};
    frame.push_back(FrameCheckSum(frame.data(), int32_t(frame.size())));
    return frame;
}

} // namespace kyt
