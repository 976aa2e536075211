/*
 * Keeps per-thread generator state: a two-lag multiply-with-carry generator, which SeedGenerator,
 * NextRandomInt and NextRandomReal route to, an MT19937 generator, and an optional fixed value
 * that ClockSeed returns in place of a seed drawn from the system clock.
 */
#include "numeric/random_generators.h"

#include <chrono>
#include <random>

namespace kyt {
namespace {

struct TMWCState {
    uint32_t x1 = 0;
    uint32_t x2 = 0;
    uint32_t c1 = 0;
    uint32_t c2 = 0;
};

thread_local TMWCState mwc;
thread_local std::mt19937 mersenneTwister;
thread_local std::optional<uint32_t> fixedClockSeed;

// Mixes the clock's nanoseconds into 64 well-spread bits (the splitmix64 finaliser), so that runs
// started close together still get unrelated seeds.
uint64_t Mix(uint64_t z) {
    z += 0x9E3779B97F4A7C15u;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
}

} // namespace

void SeedMWC(uint32_t Seed) {
    // The high 16 bits of the seed start one lag and the low 16 bits the other, with both carries
    // cleared.
    mwc.x1 = Seed >> 16;
    mwc.x2 = Seed & 0xFFFFu;
    mwc.c1 = 0;
    mwc.c2 = 0;
}

uint32_t NextMWC() {
    // The new lag is the low 16 bits of a x + c and the new carry the high 16 bits; 18000 * 65535
    // plus a carry below 18000 stays under 2^32, so nothing wraps.
    const uint32_t t1 = 18000u * mwc.x1 + mwc.c1;
    mwc.x1 = t1 & 0xFFFFu;
    mwc.c1 = t1 >> 16;
    const uint32_t t2 = 30903u * mwc.x2 + mwc.c2;
    mwc.x2 = t2 & 0xFFFFu;
    mwc.c2 = t2 >> 16;
    // The output joins the two 16-bit lags into one 32-bit value.
    return (mwc.x1 << 16) | mwc.x2;
}

void SeedGenerator(uint32_t Seed) {
    SeedMWC(Seed);
}

uint32_t NextRandomInt() {
    return NextMWC();
}

double NextRandomReal() {
    const auto v = static_cast<int32_t>(NextRandomInt());
    return (static_cast<double>(v) + 2147483648.5) * 0x1p-32;
}

void SeedMT(uint32_t Seed) {
    mersenneTwister.seed(Seed);
}

uint32_t NextMT() {
    return static_cast<uint32_t>(mersenneTwister());
}

uint32_t ClockSeed() {
    if (fixedClockSeed)
        return *fixedClockSeed;
    const auto ticks = std::chrono::system_clock::now().time_since_epoch();
    const uint64_t bits = Mix(
        static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(ticks).count()));
    // The top 53 mixed bits times 2^-53 give an r a double holds exactly, at most 1 - 2^-53.
    const double r = static_cast<double>(bits >> 11) * 0x1p-53; // [0, 1)
    // The seed therefore lies in 0..99999999.
    return static_cast<uint32_t>(r * 1e8);
}

void SetClockSeed(std::optional<uint32_t> Seed) {
    fixedClockSeed = Seed;
}

} // namespace kyt
