#pragma once

#include <bit>
#include <cstdint>
#include <limits>

namespace kyt {

// 2^-52, the spacing of doubles at 1: pivot threshold, floor of the convergence tests.
inline constexpr double MachineEpsilon = std::numeric_limits<double>::epsilon();

// 1.797693134862315E+308, four units in the last place below the largest double. It stands for
// "overflow" and "pole" in results and starts minimum searches; callers compare against it, so
// it must stay this exact value and not become the largest double.
inline constexpr double MaxReal = std::bit_cast<double>(UINT64_C(0x7FEFFFFFFFFFFFFB));

// ln of the smallest normal double and of the largest double: the range of the guarded
// exponential (exp(MaxExpArg) is still finite).
inline constexpr double MinExpArg = -708.3964185322641;
inline constexpr double MaxExpArg = 709.782712893384;

} // namespace kyt
