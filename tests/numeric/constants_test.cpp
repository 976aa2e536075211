#include "numeric/constants.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>

#include <gtest/gtest.h>

namespace kyt {
namespace {

double Parse(std::string_view text) {
    double value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

TEST(Constants, MachineEpsilonIsTheDoubleSpacingAtOne) {
    EXPECT_EQ(MachineEpsilon, std::numeric_limits<double>::epsilon());
    EXPECT_EQ(MachineEpsilon, Parse("2.220446049250313E-16"));
    EXPECT_EQ(1.0 + MachineEpsilon, std::nextafter(1.0, 2.0));
}

TEST(Constants, MaxRealIsFourUlpsBelowTheLargestDouble) {
    EXPECT_EQ(std::bit_cast<std::uint64_t>(MaxReal), UINT64_C(0x7FEFFFFFFFFFFFFB));
    EXPECT_EQ(MaxReal, Parse("1.797693134862315E+308"));
    double x = std::numeric_limits<double>::max();
    for (int i = 0; i < 4; ++i)
        x = std::nextafter(x, 0.0);
    EXPECT_EQ(MaxReal, x);
    EXPECT_EQ(1 / MaxReal, Parse("5.56268464626801E-309"));
}

TEST(Constants, ExpArgumentsBoundTheFiniteNormalRangeOfExp) {
    EXPECT_EQ(MinExpArg, std::log(std::numeric_limits<double>::min()));
    EXPECT_EQ(MaxExpArg, std::log(std::numeric_limits<double>::max()));
    EXPECT_TRUE(std::isfinite(std::exp(MaxExpArg)));
    EXPECT_TRUE(std::isinf(std::exp(std::nextafter(MaxExpArg, 1000.0))));
    EXPECT_GE(std::exp(MinExpArg), std::numeric_limits<double>::min());
}

// Intermediates rely on the 80-bit extended format: 64 mantissa bits, exponent beyond double's.
TEST(Constants, LongDoubleIsExtendedPrecision) {
    EXPECT_EQ(std::numeric_limits<long double>::digits, 64);
    EXPECT_GT(std::numeric_limits<long double>::max_exponent,
              std::numeric_limits<double>::max_exponent);
}

} // namespace
} // namespace kyt
