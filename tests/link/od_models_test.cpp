/*
 * Checks the calibration models and the OD computation built on them. CalcFunc evaluates one row
 * of a coefficient table at x. ComputeOD picks or blends rows by volume and evaluates them at the
 * unit OD, log10(blank / frequency). It then subtracts a baseline and reports NoOD for rows it
 * cannot use and for undefined results.
 */
#include "link/od_models.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace kyt {
namespace {

// NaN in extended precision, used as a coefficient, model number, x and baseline.
constexpr long double NaN = std::numeric_limits<long double>::quiet_NaN();
// Results are compared as doubles within 1e-15.
constexpr double Tolerance = 1e-15;

// One row at 10 ml with a blank of 20000 Hz and the given model.
TCoefficients rowOf(long double model, std::vector<long double> coefficients) {
    // Row layout: volume, model number, blank frequency, then the model's coefficients.
    std::vector<long double> row{10, model, 20000};
    row.insert(row.end(), coefficients.begin(), coefficients.end());
    return {row};
}

TEST(CalcFunc, EachModelMatchesHandComputedValues) {
    const long double ln2 = std::log(2.0L);
    const long double ln3 = std::log(3.0L);
    struct Case {
        const char* model;
        TCoefficients table;
        long double x;
        double od;
    };
    // The Poly values match 1 + 2x + 3x² + 4x³ + 5x⁴: 129 at x = 2 and 3 at x = -1. Model 6.9
    // truncates to 6 and gives the same 2 as the Michaelis case.
    const Case cases[] = {
        {"Linear", rowOf(1, {0.5, 2}), 1.5, 3.5},
        {"Exp", rowOf(2, {1, 2, ln2, 4, 2 * ln2}), 1, 3},
        {"Log1", rowOf(3, {1, 3, 2, 2 + ln3}), 1, 1.5},
        {"Log2", rowOf(4, {1, 5, 1, 1 + ln3, 0.5}), 1, 3},
        {"Hill", rowOf(5, {4, 2, 3}), 1, 4.0 / 9},
        // An integral exponent is defined for a negative base.
        {"Hill, negative base", rowOf(5, {4, 2, 3}), -1, -4.0 / 7},
        {"Michaelis", rowOf(6, {3, 1}), 2, 2},
        // File order A, D, C, B: 3 + (1 - 3) / (1 + (4 / 2)^3).
        {"4 Parameter", rowOf(7, {1, 3, 2, 3}), 4, 25.0 / 9},
        // File order A, D, C, B, E: 1 + 2 / (1 + (4 / 2)^3)^0.5.
        {"5 Parameter", rowOf(8, {1, 2, 2, 3, 0.5}), 4, 5.0 / 3},
        {"Poly", rowOf(9, {1, 2, 3, 4, 5}), 2, 129},
        {"Poly, negative x", rowOf(9, {1, 2, 3, 4, 5}), -1, 3},
        {"Rational", rowOf(10, {2, 3, 1}), 2, 16.0 / 3},
        {"model number is truncated", rowOf(6.9L, {3, 1}), 2, 2},
    };
    // Index 0 selects the table's only row.
    for (const Case& c : cases)
        EXPECT_NEAR(static_cast<double>(formcurve::CalcFunc(c.table, 0, c.x)), c.od, Tolerance)
            << c.model;
}

TEST(CalcFunc, UndefinedResultsFollowEachModelsRule) {
    // Hill, 4- and 5-parameter read NaN as 0.
    EXPECT_EQ(formcurve::CalcFunc(rowOf(5, {4, NaN, 2}), 0, 1), 0);
    // At x = -4 the base -4/2 is raised to 0.5, which is undefined, and the 4-parameter rule turns
    // that into 0.
    EXPECT_EQ(formcurve::CalcFunc(rowOf(7, {1, 3, 2, 0.5}), 0, -4), 0);
    EXPECT_EQ(formcurve::CalcFunc(rowOf(8, {1, 2, 2, 3, NaN}), 0, 4), 0);
    // The others pass NaN and infinities on.
    EXPECT_TRUE(std::isnan(formcurve::CalcFunc(rowOf(1, {NaN, 2}), 0, 1)));
    // This infinity is passed on unchanged rather than read as 0.
    EXPECT_TRUE(std::isinf(formcurve::CalcFunc(rowOf(10, {2, 3, 1}), 0, -1)));
    EXPECT_TRUE(std::isnan(formcurve::CalcFunc(rowOf(4, {1, 5, 1, 1, 0.5}), 0, NaN)));
}

TEST(CalcFunc, RowsWithoutAUsableModelGiveTheMarker) {
    // Model numbers 0, 11, NaN and ModelUnknown name no model. Exp needs five coefficients, and
    // index 1 lies past a one-row table. Each case gives NoOD instead of a number.
    EXPECT_EQ(formcurve::CalcFunc(rowOf(formcurve::ModelUnknown, {1, 2, 3, 4, 5}), 0, 1), NoOD);
    EXPECT_EQ(formcurve::CalcFunc(rowOf(0, {1, 2}), 0, 1), NoOD);
    EXPECT_EQ(formcurve::CalcFunc(rowOf(11, {1, 2, 3, 4, 5}), 0, 1), NoOD);
    EXPECT_EQ(formcurve::CalcFunc(rowOf(NaN, {1, 2}), 0, 1), NoOD);
    EXPECT_EQ(formcurve::CalcFunc(rowOf(2, {1, 2, 3, 4}), 0, 1), NoOD) << "one coefficient short";
    EXPECT_EQ(formcurve::CalcFunc(rowOf(1, {1, 2}), 1, 1), NoOD) << "index past the table";
}

// Linear rows: 10 ml (blank 20000 Hz, OD = 2x) and 20 ml (blank 40000 Hz, OD = 1 + 4x).
const TCoefficients TwoVolumes{{10, 1, 20000, 0, 2}, {20, 1, 40000, 1, 4}};

// At 10 ml and 2000 Hz the unit OD is log10(20000 / 2000) = 1, so OD = 0 + 2 × 1 = 2. 10.9 ml
// truncates to 10, and 266 ml is 10 modulo 256. With a zero baseline Value equals RealValue, and
// ODnormal holds the unit OD.
TEST(ComputeOD, PicksTheRowOfTheWholeVolume) {
    struct Case {
        float volume;
        double od;
    };
    for (const Case c : {Case{10, 2}, Case{10.9f, 2}, Case{20, 1 + 4 * std::log10(20.0)},
                         // Whole millilitres modulo 256.
                         Case{266, 2}}) {
        const TODResult r = ComputeOD(TwoVolumes, c.volume, 2000, 0);
        EXPECT_NEAR(static_cast<double>(r.RealValue), c.od, Tolerance) << c.volume;
        EXPECT_EQ(r.Value, r.RealValue) << c.volume;
    }
    const TODResult r = ComputeOD(TwoVolumes, 10, 2000, 0);
    ASSERT_TRUE(r.ODnormal);
    EXPECT_NEAR(static_cast<double>(*r.ODnormal), 1, Tolerance);
}

TEST(ComputeOD, BlendsNeighbouringRowsAtTheLowerBlanksUnitOD) {
    // Unit OD log10(20000 / 2000) = 1 for both rows: 2 at 10 ml, 5 at 20 ml.
    const TODResult mid = ComputeOD(TwoVolumes, 15, 2000, 0);
    ASSERT_TRUE(mid.ODnormal);
    EXPECT_NEAR(static_cast<double>(*mid.ODnormal), 1, Tolerance);
    // 15 ml lies halfway from 10 to 20 ml: 2 + 0.5 × (5 − 2) = 3.5. 12 ml lies a fifth of the way:
    // 2 + 0.2 × 3 = 2.6.
    EXPECT_NEAR(static_cast<double>(mid.Value), 3.5, Tolerance);
    EXPECT_NEAR(static_cast<double>(ComputeOD(TwoVolumes, 12, 2000, 0).Value), 2.6, Tolerance);
}

TEST(ComputeOD, AnExactRowWithoutResultFallsBackToABracketingPair) {
    // The 10-ml row gives NaN; the first pair around 10 ml is 5 (OD 2) and 20 ml (OD 4).
    const TCoefficients table{{10, 1, 20000, NaN, 2}, {5, 1, 20000, 0, 2}, {20, 1, 200000, 0, 4}};
    // Both rows are evaluated at the 5-ml row's blank 20000, so x = 1 and the ODs are 2 and 4; the
    // 20-ml row's own blank 200000 is not used. 10 ml is a third of the way from 5 to 20 ml: 2 +
    // 2/3 = 8/3.
    EXPECT_NEAR(static_cast<double>(ComputeOD(table, 10, 2000, 0).Value), 8.0 / 3, Tolerance);
}

TEST(ComputeOD, SubtractsTheBaselineFromTheCalibratedOD) {
    // Linear {0, 1} at unit OD 1 gives 1. Only Value has the 0.05 baseline taken off.
    const TODResult r = ComputeOD(rowOf(1, {0, 1}), 10, 2000, 0.05L);
    EXPECT_NEAR(static_cast<double>(r.RealValue), 1.00, Tolerance);
    EXPECT_NEAR(static_cast<double>(r.Value), 0.95, Tolerance);
}

TEST(ComputeOD, NoUsableRowKeepsTheMarkerMinusTheBaseline) {
    struct Case {
        const char* what;
        TCoefficients table;
        float volume;
    };
    const Case cases[] = {
        {"single row, other volume", rowOf(1, {0, 2}), 12},
        {"empty table", {}, 10},
        {"unknown model", rowOf(formcurve::ModelUnknown, {0, 2}), 10},
        {"row without blank", {{10, 1}}, 10},
    };
    for (const Case& c : cases) {
        // RealValue stays NoOD, yet the baseline is still subtracted, so Value is NoOD − 0.25 and
        // not NoOD.
        const TODResult r = ComputeOD(c.table, c.volume, 2000, 0.25L);
        EXPECT_EQ(r.RealValue, NoOD) << c.what;
        EXPECT_EQ(r.Value, NoOD - 0.25L) << c.what;
    }
    // ODnormal is empty when no row could be used.
    EXPECT_FALSE(ComputeOD(rowOf(1, {0, 2}), 12, 2000, 0).ODnormal);
}

TEST(ComputeOD, UndefinedODsBecomeTheMarkerInBothValues) {
    struct Case {
        const char* what;
        TCoefficients table;
        long double frequency;
        long double baseline;
    };
    const Case cases[] = {
        {"frequency 0", rowOf(1, {0, 2}), 0, 0.25L},
        {"negative frequency", rowOf(1, {0, 2}), -2000, 0.25L},
        {"NaN coefficient", rowOf(1, {NaN, 2}), 2000, 0.25L},
        {"infinite model result", rowOf(6, {3, -1}), 2000, 0.25L},
    };
    for (const Case& c : cases) {
        // Frequency 0 makes the unit OD infinite and a negative frequency makes it undefined. In
        // these cases, and for a NaN coefficient or an infinite model result, no baseline is
        // subtracted and both values are NoOD.
        const TODResult r = ComputeOD(c.table, 10, c.frequency, c.baseline);
        EXPECT_EQ(r.RealValue, NoOD) << c.what;
        EXPECT_EQ(r.Value, NoOD) << c.what;
    }
    // ODnormal keeps the infinity itself rather than the marker.
    EXPECT_TRUE(std::isinf(*ComputeOD(rowOf(1, {0, 2}), 10, 0, 0).ODnormal));

    // A baseline that is not a number spoils only the subtracted value.
    const TODResult r = ComputeOD(rowOf(1, {0, 2}), 10, 2000, NaN);
    EXPECT_NEAR(static_cast<double>(r.RealValue), 2, Tolerance);
    EXPECT_EQ(r.Value, NoOD);

    // An extreme calibration: finite in extended precision, infinite once stored as a float
    // (the row stores RealValue).
    for (const long double slope : {1e300L, -1e300L}) {
        // 1e300 fits a long double but overflows a float, so both values become NoOD.
        const TODResult extreme = ComputeOD(rowOf(1, {0, slope}), 10, 2000, 0);
        EXPECT_EQ(extreme.RealValue, NoOD) << static_cast<double>(slope);
        EXPECT_EQ(extreme.Value, NoOD) << static_cast<double>(slope);
    }
}

TEST(ComputeOD, HillNaNReadsAsZeroBeforeTheBaseline) {
    // Hill turns its NaN into 0 before the baseline is taken off, so Value is −0.25 rather than
    // NoOD.
    const TODResult r = ComputeOD(rowOf(5, {4, NaN, 2}), 10, 2000, 0.25L);
    EXPECT_EQ(r.RealValue, 0);
    EXPECT_EQ(r.Value, -0.25L);
}

} // namespace
} // namespace kyt
