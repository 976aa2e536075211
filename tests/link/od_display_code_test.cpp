/*
 * Pins the text built from an OD value: the code ODDisplayCode writes for the unit's display, and
 * FixedGeneralText's plain number. Tiny excesses such as 1.000001 give the same code as the whole
 * value.
 */
#include "link/od_display_code.h"

#include <gtest/gtest.h>

namespace kyt {
namespace {

TEST(ODDisplayCode, CodesOfTheUnitsDisplay) {
    const std::pair<long double, const char*> cases[] = {
        {1.23L, "1230"},     {1.2L, "1200"},
        {1.0L, "1000"},      {-0.5L, "0508"},
        {12.34L, "1231"},    {12, "1201"},
        {-12.3L, "1239"},    {123.4L, "123"},
        {0, "0000"},         {0.05L, "0050"},
        {-1.23L, "1238"},    {1.999L, "1990"},
        {1.000001L, "1000"}, {1.0000001L, "1000"},
        {12.00001L, "1201"}, {5.0000000000000001L, "5000"},
        {1234.5L, "1234"},   {12345, "12345"},
        {-99, "9909"},
    };
    for (const auto& [od, code] : cases)
        EXPECT_EQ(ODDisplayCode(od), code) << double(od);
}

TEST(ODDisplayCode, FractionsAreWrittenInFixedNotation) {
    // Fixed notation never switches to an exponent, even for 1e-20 or 1e17. It keeps 15
    // significant digits, as the 0.123456789012345678 case shows.
    const std::pair<long double, const char*> cases[] = {
        {0, "0"},
        {0.25L, "0.25"},
        {0.5L, "0.5"},
        {0.1L, "0.1"},
        {0.00001L, "0.00001"},
        {0.000001L, "0.000001"},
        {1e-20L, "0.00000000000000000001"},
        {0.123456789012345678L, "0.123456789012346"},
        {0.0999999999999999999L, "0.1"},
        {123.5L, "123.5"},
        {1e17L, "100000000000000000"},
    };
    for (const auto& [x, text] : cases)
        EXPECT_EQ(FixedGeneralText(x), text) << double(x);
}

} // namespace
} // namespace kyt
