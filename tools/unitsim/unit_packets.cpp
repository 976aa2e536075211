/*
 * Turns a unit report into the ASCII terms of a status or a data packet, and BuildUnitPacket joins
 * them into the finished packet. Each number is clamped and zero-padded to its field width, so
 * every term, and with it every byte offset the host reads, keeps a fixed length whatever the
 * values are.
 */
#include "tools/unitsim/unit_packets.h"

#include "link/unit_packet.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace kyt::unitsim {
namespace {

constexpr std::size_t IDLength = 14;
constexpr std::size_t VersionLength = 2;

// `value` as exactly `width` decimal digits, held to what the width can show.
std::string digits(long value, int width) {
    // The largest value is 10^width − 1: width 4 holds values at 9999, so 12345 becomes "9999", -5
    // becomes "0000", and 37 at width 3 becomes "037".
    long largest = 1;
    for (int k = 0; k < width; ++k)
        largest *= 10;
    value = std::clamp(value, 0L, largest - 1);
    char text[16];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    std::string result(std::size_t(width) - std::size_t(end - text), '0');
    result.append(text, end);
    return result;
}

// Tenths of a degree, rounded half to even; NaN reads as 0.
long tenths(float celsius) {
    // A NaN product stays NaN after nearbyint, so it is caught before clamping. Negative values
    // become 0 and 100 °C (1000 tenths) is held at 999.
    const double scaled = std::nearbyint(double(celsius) * 10);
    return std::isnan(scaled) ? 0 : long(std::clamp(scaled, 0.0, 999.0));
}

// Cuts or space-pads to exactly `length`, so an empty ID still takes its 14 bytes.
std::string fitted(const std::string& text, std::size_t length) {
    std::string result = text.substr(0, length);
    result.resize(length, ' ');
    return result;
}

std::string temperatureTerm(float celsius) {
    const long t = tenths(celsius);
    // Both forms take 4 characters: 9.5 °C gives "T?95" and 37.1 °C gives "T371".
    return t < 100 ? "T?" + digits(t, 2) : "T" + digits(t, 3);
}

std::string identityTerm(const UnitReport& report) {
    return "I?" + fitted(report.deviceID, IDLength) + fitted(report.firmwareVersion, VersionLength);
}

} // namespace

std::vector<uint8_t> StatusPacket(const UnitReport& report) {
    const UnitSettings& set = report.settings;
    // The order and widths of these terms fix the offsets listed in the header; adding a term or
    // changing a width moves them all.
    return BuildUnitPacket({
        temperatureTerm(report.temperature),
        "V" + digits(report.velocity, 4),
        "P" + digits(set.period, 2),
        "v" + digits(set.velocity, 4),
        std::string("s") + report.runDigit,
        "t" + digits(tenths(set.temperature), 3),
        "d" + digits(set.rsPeriod, 2),
        "o" + digits(set.volume, 2),
        identityTerm(report),
    });
}

std::vector<uint8_t> DataPacket(const UnitReport& report, int wavelength, long frequency) {
    // Unlike the status packet, this packet carries no set values.
    return BuildUnitPacket({
        "GL" + digits(wavelength, 3),
        temperatureTerm(report.temperature),
        "V" + digits(report.velocity, 4),
        std::string("s") + report.runDigit,
        "F" + digits(frequency, 5),
        identityTerm(report),
    });
}

} // namespace kyt::unitsim
