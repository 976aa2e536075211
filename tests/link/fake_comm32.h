#pragma once

#include "link/comm32.h"

#include <chrono>
#include <cstdint>
#include <vector>

namespace kyt::test {

// Test executables that link fake_comm32.cpp get a TComm32 that opens nothing: StartComm
// succeeds at once and every WriteCommData call is recorded instead of sent, accepted while the
// component is started.
struct FakeWrite {
    std::vector<uint8_t> bytes;
    bool accepted;
    std::chrono::steady_clock::time_point at;
};

// The write calls made on comm so far, in order.
std::vector<FakeWrite> FakeWritesOf(const TComm32& comm);

} // namespace kyt::test
