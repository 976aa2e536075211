#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kyt::unitsim {

// The values a unit is set to, as its packets report them.
struct UnitSettings {
    float temperature = 37.0f; // set temperature, °C
    int velocity = 2000;       // set speed, rpm
    int period = 10;           // measurement interval, minutes
    int rsPeriod = 12;         // reverse-spin period, s
    int volume = 20;           // tube volume, ml
};

// What one packet says about the unit.
struct UnitReport {
    float temperature = 37.0f; // measured, °C
    int velocity = 0;          // measured, rpm
    UnitSettings settings;
    char runDigit = '0';         // '1' running, '0' stopped (anything else only as a fault)
    std::string deviceID;        // 14 characters (filled up with spaces, or cut)
    std::string firmwareVersion; // 2 characters (likewise)
};

// The status packet, 57 bytes:
//
//     T371#V2000#P10#v1950#s1#t370#d12#o20#I?<ID><version><checksum><end>
//
// Every field has a fixed width, so the set values land at the byte offsets the host reads
// without parsing (interval 12..13, set speed 16..19, run digit 22, set temperature 25..27,
// reverse spin 30..31, volume 34..35, ID 39..52). Values beyond a field's width are held at its
// largest (99 minutes, 9999 rpm, 99.9 °C) and negative ones at 0. A measured temperature below
// 10 °C is written as "T?" and two digits of tenths, the form the host reads for it.
inline constexpr std::size_t StatusPacketLength = 57;
std::vector<uint8_t> StatusPacket(const UnitReport& report);

// The data packet of one OD measurement, 47 bytes:
//
//     GL600#T371#V2000#s1#F12345#I?<ID><version><checksum><end>
//
// wavelength (nm, 3 digits), measured temperature and speed, run digit, the light-sensor
// frequency (Hz, 5 digits) and, last, the I term whose arrival makes the host compute the OD
// from the frequency before it.
inline constexpr std::size_t DataPacketLength = 47;
std::vector<uint8_t> DataPacket(const UnitReport& report, int wavelength, long frequency);

} // namespace kyt::unitsim
