#pragma once

#include <cmath>
#include <cstdint>
#include <random>

namespace kyt {

// The draws of a profiling program's random steps; tests script them.
class IProfilingRandom {
public:
    virtual ~IProfilingRandom() = default;
    // A whole number from lo to hi, both included (lo <= hi).
    virtual int64_t Integer(int64_t lo, int64_t hi) = 0;
    // A number in [0, 1).
    virtual double Uniform() = 0;
};

// The program's draws: one generator seeded once from the system's entropy. Seeding again from
// the clock before each draw would repeat a draw made within the same clock tick.
class TProfilingRandom final : public IProfilingRandom {
public:
    TProfilingRandom() : fEngine(std::random_device{}()) {}
    int64_t Integer(int64_t lo, int64_t hi) override {
        return std::uniform_int_distribution<int64_t>(lo, hi)(fEngine);
    }
    double Uniform() override {
        // The distribution may round up to its upper bound.
        const double r = std::uniform_real_distribution<double>(0.0, 1.0)(fEngine);
        return r < 1.0 ? r : std::nextafter(1.0, 0.0);
    }

private:
    std::mt19937_64 fEngine;
};

} // namespace kyt
