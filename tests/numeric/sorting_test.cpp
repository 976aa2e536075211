/*
 * Tests the range sorts and the median helper. Each sort must reorder only the elements from lb to
 * ub inclusive and leave the rest of the vector unchanged, and on large inputs it must agree with
 * std::sort. MedianOf sorts the caller's range in place unless told the range is already sorted,
 * averages the two middle values for an even count, and gives NaN for an empty range.
 */
#include "numeric/sorting.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <random>

#include <gtest/gtest.h>

namespace kyt {
namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

// The vectors hold the whole expected result after each sort, so any change outside lb..ub also
// fails the test.
struct SortCase {
    const char* what;
    TVector x;
    int lb;
    int ub;
    TVector ascending;
    TVector descending;
};

TEST(Sorting, SortsOnlyTheGivenRange) {
    const SortCase cases[] = {
        {"data series 1..N", {99, 3, 1, 2}, 1, 3, {99, 1, 2, 3}, {99, 3, 2, 1}},
        {"inner range, ends untouched", {9, 5, 3, 1, 0}, 1, 3, {9, 1, 3, 5, 0}, {9, 5, 3, 1, 0}},
        {"ties", {2, 1, 2, 1, 2}, 0, 4, {1, 1, 2, 2, 2}, {2, 2, 2, 1, 1}},
        {"all equal", {7, 7, 7, 7}, 0, 3, {7, 7, 7, 7}, {7, 7, 7, 7}},
        {"one element", {3, 2, 1}, 1, 1, {3, 2, 1}, {3, 2, 1}},
        {"empty range", {3, 2, 1}, 2, 1, {3, 2, 1}, {3, 2, 1}},
        {"two elements", {5, 4}, 0, 1, {4, 5}, {5, 4}},
        {"infinities", {1, inf, -inf, 0}, 0, 3, {-inf, 0, 1, inf}, {inf, 1, 0, -inf}},
    };
    for (const SortCase& c : cases) {
        SCOPED_TRACE(c.what);
        TVector up = c.x;
        SortAscending(up, c.lb, c.ub);
        EXPECT_EQ(up, c.ascending);
        TVector down = c.x;
        SortDescending(down, c.lb, c.ub);
        EXPECT_EQ(down, c.descending);
    }
}

// Many duplicates and both presorted orders exercise every branch of the partition.
TEST(Sorting, AgreesWithTheStandardSortOnLargeInputs) {
    // A fixed seed keeps the inputs the same on every run.
    std::mt19937 gen(20240611);
    std::uniform_int_distribution<int> few(0, 20);
    std::uniform_real_distribution<double> many(-1e6, 1e6);
    for (int round = 0; round < 4; ++round) {
        TVector x(5000);
        for (double& v : x)
            v = round % 2 == 0 ? few(gen) : many(gen);
        if (round == 2)
            std::sort(x.begin(), x.end());
        if (round == 3)
            std::sort(x.begin(), x.end(), std::greater<>());

        TVector expected = x;
        // Only indices 1 to size-2 are sorted, matching the bounds passed below, so the first and
        // last elements show whether the range is kept.
        std::sort(expected.begin() + 1, expected.end() - 1);
        TVector up = x;
        SortAscending(up, 1, static_cast<int>(x.size()) - 2);
        EXPECT_EQ(up, expected);

        std::sort(expected.begin() + 1, expected.end() - 1, std::greater<>());
        TVector down = x;
        SortDescending(down, 1, static_cast<int>(x.size()) - 2);
        EXPECT_EQ(down, expected);
    }
}

// NaN compares false both ways; the scans must still stay inside the range (the sanitizer build
// sees any step outside this exactly sized vector) and the elements must all survive.
TEST(Sorting, NanDoesNotDriveTheScansOutOfTheRange) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const TVector original = {nan, 3, nan, -1, inf, nan, 0, -inf, nan, 2, 1, nan};
    for (bool ascending : {true, false}) {
        TVector x = original;
        x.shrink_to_fit();
        if (ascending)
            SortAscending(x, 0, static_cast<int>(x.size()) - 1);
        else
            SortDescending(x, 0, static_cast<int>(x.size()) - 1);
        // Where the NaNs end up is unspecified, so only the other values are compared, after
        // sorting them again. The NaN count checks that none were lost or copied.
        TVector numbers;
        for (double v : x)
            if (!std::isnan(v))
                numbers.push_back(v);
        std::sort(numbers.begin(), numbers.end());
        EXPECT_EQ(numbers, (TVector{-inf, -1, 0, 1, 2, 3, inf}));
        EXPECT_EQ(std::count_if(x.begin(), x.end(), [](double v) { return std::isnan(v); }), 5);
    }
}

TEST(Median, OddCountTakesTheMiddleAndSortsTheCallersData) {
    TVector x = {42, 3, 1, 2};
    // The range 1..3 holds 3, 1, 2, which sorts to 1, 2, 3, so the middle value is 2.
    EXPECT_EQ(MedianOf(x, 1, 3, false), 2.0);
    EXPECT_EQ(x, (TVector{42, 1, 2, 3}));
}

TEST(Median, EvenCountAveragesTheTwoMiddleValues) {
    TVector x = {0, 4, 1, 3, 2};
    EXPECT_EQ(MedianOf(x, 1, 4, false), 2.5);
    TVector ties = {5, 1, 5, 1};
    // The values sort to 1, 1, 5, 5, and the middle pair 1 and 5 averages to 3.
    EXPECT_EQ(MedianOf(ties, 0, 3, false), 3.0);
    TVector same = {2, 2, 2, 2, 2, 2};
    EXPECT_EQ(MedianOf(same, 0, 5, false), 2.0);
}

TEST(Median, SortedTakesTheMiddleAsItStands) {
    TVector odd = {5, 1, 9};
    // With sorted set to true, the middle position is read as it stands: index 1 of {5, 1, 9}
    // gives 1.
    EXPECT_EQ(MedianOf(odd, 0, 2, true), 1.0);
    EXPECT_EQ(odd, (TVector{5, 1, 9}));
    TVector even = {4, 1, 3, 2};
    EXPECT_EQ(MedianOf(even, 0, 3, true), 2.0); // (1 + 3) / 2
    EXPECT_EQ(even, (TVector{4, 1, 3, 2}));
}

TEST(Median, OneElementAndEmptyRange) {
    TVector x = {8, 6};
    EXPECT_EQ(MedianOf(x, 1, 1, false), 6.0);
    // When lb exceeds ub the range is empty and gives NaN, even on an empty vector.
    EXPECT_TRUE(std::isnan(MedianOf(x, 1, 0, false)));
    TVector none;
    EXPECT_TRUE(std::isnan(MedianOf(none, 1, 0, false)));
    EXPECT_EQ(x, (TVector{8, 6}));
}

TEST(Median, TwoHugeValuesDoNotOverflow) {
    const double big = std::numeric_limits<double>::max();
    TVector x = {big, big};
    // Adding the two values directly would overflow to infinity, so an exact result of max shows
    // the mean is formed some other way.
    EXPECT_EQ(MedianOf(x, 0, 1, true), big);
}

} // namespace
} // namespace kyt
