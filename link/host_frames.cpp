#include "link/host_frames.h"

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

uint8_t frameSum(std::span<const uint8_t> bytes) {
    return static_cast<uint8_t>(std::accumulate(bytes.begin(), bytes.end(), 0u));
}

// The byte of an already whole value, saturated to [lo, hi]; negative values give their
// two's-complement byte.
uint8_t saturatedByte(long double whole, long double lo, long double hi) {
    if (std::isnan(whole))
        return 0;
    return static_cast<uint8_t>(static_cast<int>(std::clamp(whole, lo, hi)));
}

// Setpoints the unit reads as 0..255.
uint8_t roundedSetpoint(long double value) {
    return saturatedByte(std::nearbyint(value), 0, 255);
}

// A coefficient as a signed 8.8 fixed-point word: truncated to hundredths, scaled by 256/100 in
// 64-bit integers, low 16 bits; a negative value is the two's complement of its magnitude's word.
uint16_t coefficientWord(long double v) {
    const long double hundredths = std::trunc(std::fabs(v) * 100);
    // NaN and magnitudes beyond 64-bit integers have no word.
    if (!(hundredths < 0x1p63L))
        return 0;
    const auto scaled = static_cast<int64_t>(static_cast<uint64_t>(hundredths) * 256u);
    const auto word = static_cast<uint16_t>(scaled / 100);
    return v < 0 ? static_cast<uint16_t>(-static_cast<int32_t>(word)) : word;
}

// Malformed sequences become U+FFFD; code points past the BMP become surrogate pairs.
std::u16string utf16FromUtf8(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t extra = lead < 0x80             ? 0
                                  : (lead & 0xE0) == 0xC0 ? 1
                                  : (lead & 0xF0) == 0xE0 ? 2
                                  : (lead & 0xF8) == 0xF0 ? 3
                                                          : 4;
        if (extra == 4) {
            out.push_back(u'\uFFFD');
            ++i;
            continue;
        }
        constexpr char32_t leadMask[] = {0x7F, 0x1F, 0x0F, 0x07};
        constexpr char32_t minimum[] = {0, 0x80, 0x800, 0x10000};
        char32_t cp = lead & leadMask[extra];
        std::size_t used = 1;
        bool valid = true;
        for (; used <= extra; ++used) {
            if (i + used >= text.size() ||
                (static_cast<unsigned char>(text[i + used]) & 0xC0) != 0x80) {
                valid = false;
                break;
            }
            cp = (cp << 6) | (static_cast<unsigned char>(text[i + used]) & 0x3F);
        }
        i += used;
        if (!valid || cp < minimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out.push_back(u'\uFFFD');
        } else if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

// The low bytes of the first `count` code units, filled up with `fill`.
void appendLowBytes(std::vector<uint8_t>& data, std::u16string_view text, std::size_t count,
                    uint8_t fill) {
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
    frame.push_back(frameSum(frame));
    frame.push_back(FrameEnd);
    return frame;
}

std::vector<uint8_t> SetRunStopFrame(uint8_t rs) {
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
    const long double whole = std::trunc(t);
    const long double tenths = std::nearbyint((t - whole) * 10);
    return {singleByteFrame(CmdTempWhole, saturatedByte(whole, -128, 127)),
            singleByteFrame(CmdTempTenths, saturatedByte(tenths, -128, 127))};
}

std::vector<uint8_t> SetVelocityFrame(float val) {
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
    std::vector<uint8_t> data{SetIDData};
    appendLowBytes(data, id, IDLength, ' ');
    return BuildHostFrame(CmdSetID, data);
}

std::vector<uint8_t> SetIDFrame(std::string_view idUtf8) {
    return SetIDFrame(utf16FromUtf8(idUtf8));
}

std::vector<uint8_t> SetODFrame(std::u16string_view od) {
    std::vector<uint8_t> data;
    appendLowBytes(data, od, ODCodeLength, 0);
    return BuildHostFrame(CmdSetOD, data);
}

std::vector<uint8_t> SetODFrame(std::string_view odUtf8) {
    return SetODFrame(utf16FromUtf8(odUtf8));
}

std::vector<uint8_t> SetTemperatureCoefficientsFrame(long double A1, long double B1, long double A2,
                                                     long double B2) {
    std::vector<uint8_t> data;
    for (const long double c : {A1, B1, A2, B2}) {
        const uint16_t word = coefficientWord(c);
        data.push_back(static_cast<uint8_t>(word >> 8));
        data.push_back(static_cast<uint8_t>(word & 0xFF));
    }
    return BuildHostFrame(CmdTempCoefficients, data);
}

std::vector<uint8_t> SetNameFrame(std::u16string_view nm) {
    if (nm.empty())
        return {};
    std::vector<uint8_t> data;
    appendLowBytes(data, nm, NameLength, ' ');
    return BuildHostFrame(CmdSetName, data);
}

std::vector<uint8_t> SetNameFrame(std::string_view nmUtf8) {
    return SetNameFrame(utf16FromUtf8(nmUtf8));
}

std::vector<uint8_t> WatchdogFrame() {
    return {FrameEnd};
}

std::vector<uint8_t> ExitStopFrame() {
    std::vector<uint8_t> frame{FrameStart, CmdRunStop, 0x00};
    frame.push_back(frameSum(frame));
    return frame;
}

} // namespace kyt
