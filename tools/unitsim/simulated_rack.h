#pragma once

#include "tools/unitsim/simulated_unit.h"

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kyt::unitsim {

struct RackConfig {
    std::size_t units = 1;
    // Where each unit's stable link goes ("ttyKYT1", "ttyKYT2", ...); created when missing.
    // Empty: no links, the hosts open the slave paths.
    std::filesystem::path dir;
    std::chrono::milliseconds statusInterval{1000};
    double timeScale = 1;
    // The units start running, as if a host had started them.
    bool running = false;
    // Told of every frame any unit receives (its index, the frame), on that unit's thread.
    std::function<void(std::size_t, const ReceivedFrame&)> onReceived;
};

// The device ID of a rack's unit n (counted from 1): "KYT" and n in 11 digits.
std::string RackUnitID(std::size_t n);

// N units with distinct IDs, each on its own pseudo-terminal.
class SimulatedRack {
public:
    explicit SimulatedRack(const RackConfig& config);

    std::size_t size() const { return units_.size(); }
    SimulatedUnit& operator[](std::size_t index) { return *units_[index]; }
    const SimulatedUnit& operator[](std::size_t index) const { return *units_[index]; }

    void Start();
    void Stop();

    // The units' port paths joined by ':', the form of KYT_SERIAL_PORTS.
    std::string SerialPorts() const;

private:
    std::vector<std::unique_ptr<SimulatedUnit>> units_;
};

} // namespace kyt::unitsim
