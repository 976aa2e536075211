/*
 * Builds a rack of units from one RackConfig. Each unit gets its ID from RackUnitID, the shared
 * timing and running settings, an optional ttyKYT link in dir, and a forwarder that tags each
 * received frame with the unit's index. Start, Stop and SerialPorts then act on the units in
 * order.
 */
#include "tools/unitsim/simulated_rack.h"

#include <charconv>

namespace kyt::unitsim {
namespace {

// 24 characters hold any 64-bit size_t in decimal, which needs at most 20 digits.
std::string decimal(std::size_t n) {
    char text[24];
    return std::string(text, std::to_chars(text, text + sizeof text, n).ptr);
}

} // namespace

// Pads the number with zeros to 11 digits, e.g. 7 gives KYT00000000007; a longer number is used
// unpadded.
std::string RackUnitID(std::size_t n) {
    constexpr std::size_t Digits = 11;
    const std::string number = decimal(n);
    return "KYT" + std::string(number.size() < Digits ? Digits - number.size() : 0, '0') + number;
}

SimulatedRack::SimulatedRack(const RackConfig& config) {
    if (!config.dir.empty())
        std::filesystem::create_directories(config.dir);
    for (std::size_t n = 1; n <= config.units; ++n) {
        UnitConfig unit;
        unit.deviceID = RackUnitID(n);
        unit.statusInterval = config.statusInterval;
        unit.timeScale = config.timeScale;
        unit.running = config.running;
        if (!config.dir.empty())
            unit.link = config.dir / ("ttyKYT" + decimal(n));
        if (config.onReceived)
            unit.onReceived = [n, report = config.onReceived](const ReceivedFrame& frame) {
                report(n - 1, frame);
            };
        units_.push_back(std::make_unique<SimulatedUnit>(std::move(unit)));
    }
}

void SimulatedRack::Start() {
    for (auto& unit : units_)
        unit->Start();
}

void SimulatedRack::Stop() {
    for (auto& unit : units_)
        unit->Stop();
}

std::string SimulatedRack::SerialPorts() const {
    std::string ports;
    for (const auto& unit : units_) {
        if (!ports.empty())
            ports += ':';
        ports += unit->PortPath();
    }
    return ports;
}

} // namespace kyt::unitsim
