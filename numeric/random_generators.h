#pragma once

#include <cstdint>
#include <optional>

namespace kyt {

// The library's random numbers. Generator states are kept per thread, like the library's other
// settings, so optimiser runs on different threads never share a sequence.

// Multiply-with-carry generator of two 16-bit lags with their carries, all 0 on a new thread.
// Seeding with 0 makes it return 0 for ever.
void SeedMWC(uint32_t Seed);
uint32_t NextMWC();

// The generator the optimisers draw from (the multiply-with-carry one).
void SeedGenerator(uint32_t Seed);
uint32_t NextRandomInt();
// (v + 2147483648.5) / 2^32 with v the next value read as a signed 32-bit integer: strictly
// between 0 and 1, the smallest value being 0.5 / 2^32.
double NextRandomReal();

// The published MT19937 Mersenne Twister with its standard seeding from 32 bits; it serves the
// expression evaluator's RND only. A thread that never seeded it gets the standard default seed.
void SeedMT(uint32_t Seed);
uint32_t NextMT();

// A seed for a run that should differ from the last one: the integer part of r * 1E8 for a value
// r in [0, 1) drawn from a generator seeded by the system clock. SetClockSeed fixes what it
// returns on this thread (tests reproduce stochastic runs with it); std::nullopt goes back to the
// clock.
uint32_t ClockSeed();
void SetClockSeed(std::optional<uint32_t> Seed);

} // namespace kyt
