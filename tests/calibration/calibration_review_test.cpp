/*
 * Tests StoredFit, which evaluates a model from its title and the stored "name=value" parameters,
 * and TCalibrationReview, which parses a calibration file into one tab per stored volume and one
 * per whole volume between them. RealCurve charts a stored fit with its standard points.
 * CalculatedCurve charts a curve blended from the two neighbouring fits, with no points. The
 * expected values trace back to the demo file's linear parameters.
 */
#include "calibration/calibration_file.h"
#include "calibration/calibration_review.h"
#include "calibration/stored_fit.h"
#include "demo_fixture.h"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

namespace kyt {
namespace {

using test::DemoLinearFile;

// Relative tolerance: with an expected value of 0 the tolerance is 0 too, so the actual value must
// be exactly 0.
void ExpectNear(double actual, double expected) {
    EXPECT_NEAR(actual, expected, 1e-9 * std::fabs(expected)) << "expected " << expected;
}

// `from` must occur in `text`; if it does not, find gives npos and replace throws
// std::out_of_range.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    text.replace(text.find(from), from.size(), to);
    return text;
}

// Worked values: 1 + 2·0.5 = 2; 4 + (0 − 4)/(1 + 0.5²) = 0.8; 2·1/(1 + 1) = 1; 1 + 2 + 2² = 7.
TEST(StoredFit, EvaluatesEachModelWithTheStoredParameterOrder) {
    struct Case {
        const char* name;
        std::vector<std::string> items;
        long double x, expected;
    } cases[] = {
        {"Linear Gauss y = a + b.x", {"a=1", "b=2"}, 0.5, 2},
        // A, D, C, B in the file; D + (A - D) / (1 + (x/C)^B).
        {"4 Parameter Marquardt", {"A=0", "D=4", "C=1", "B=2"}, 0.5, 0.8},
        {"Michaelis Simplex", {"Ymax=2", "Km=1"}, 1, 1},
        {"Polynomial Singular", {"b0=1", "b1=1", "b2=1", "b3=0", "b4=0"}, 2, 7},
    };
    for (const Case& c : cases) {
        const auto fit = StoredFit(c.name, c.items);
        ASSERT_TRUE(fit) << c.name;
        const auto y = fit->At(c.x);
        ASSERT_TRUE(y) << c.name;
        EXPECT_NEAR(double(*y), double(c.expected), 1e-12) << c.name;
    }
}

TEST(StoredFit, UnknownModelTooFewOrUnreadableParametersGiveNothing) {
    // An unknown model or too few parameters still yields a fit object, whose At gives no value;
    // unreadable parameters give no fit at all.
    EXPECT_FALSE(StoredFit("Mystery", {"a=1", "b=2"})->At(1));
    EXPECT_FALSE(StoredFit("Log2", {"a=1", "b=2"})->At(1));
    EXPECT_FALSE(StoredFit("Linear", {"a=1", "b=two"}));
    EXPECT_FALSE(StoredFit("Linear", {"a=1", "b"}));
    // The model's own answer stays what it is: a NaN is not read as 0.
    const auto hill = StoredFit("Hill", {"b=1", "K=1", "n=0.5"})->At(-1);
    ASSERT_TRUE(hill);
    EXPECT_TRUE(std::isnan(*hill));
}

TEST(CalibrationReview, TabsForCalibratedAndInterpolatedVolumes) {
    const auto review = TCalibrationReview::Parse(DemoLinearFile, "Demo.stdb");
    ASSERT_EQ(review.Real().size(), 2u);
    EXPECT_EQ(review.Real()[0].Caption, "10ml");
    EXPECT_EQ(review.Real()[1].Caption, "15ml");
    std::vector<std::string> between;
    for (const TReviewFrame& frame : review.Calculated())
        between.push_back(frame.Caption);
    // Interpolated captions put a space before "ml", while the stored ones do not.
    EXPECT_EQ(between, (std::vector<std::string>{"11 ml", "12 ml", "13 ml", "14 ml"}));
    const TReviewFrame& f10 = review.Real()[0];
    // Each row keeps its header cell first, so seven standards make eight entries and UnitOD[7] is
    // the last standard.
    EXPECT_EQ(f10.StdNum.size(), 8u);
    EXPECT_EQ(f10.StdOD[0], "Std OD");
    EXPECT_EQ(f10.UnitOD[7], "1.07058107428571");
    EXPECT_EQ(f10.Formula, "Linear Gauss y = a + b.x");
    EXPECT_EQ(f10.Coeff, (std::vector<std::string>{"a=-0.131258092118792", "b=4.65346051228961"}));

    // Neighbouring volumes, or a single block, leave nothing between.
    std::string file = Replaced(DemoLinearFile, "@15", "@11");
    EXPECT_TRUE(TCalibrationReview::Parse(file, "x").Calculated().empty());
    // The hex escape and "2" are split into two literals because a hex escape goes on taking hex
    // digits; the count becomes 1, so only the first block is read.
    file = Replaced(DemoLinearFile,
                    "\xEF\xBB\xBF"
                    "2",
                    "1");
    const auto one = TCalibrationReview::Parse(file, "x");
    EXPECT_EQ(one.Real().size(), 1u);
    EXPECT_TRUE(one.Calculated().empty());
}

TEST(CalibrationReview, RealCurveRunsFromMinus020ToTheCeilingOfTheLastUnitOD) {
    const auto chart = TCalibrationReview::Parse(DemoLinearFile, "Demo.stdb").RealCurve(0);
    EXPECT_EQ(chart.LineTitle, "Fit 10ml");
    EXPECT_EQ(chart.PointTitle, "10ml");
    // From −0.20 up to ceil(1.0706) = 2 in steps of 0.01 gives 221 points; y = a + b·x gives
    // −0.131258 − 0.2·4.653461 ≈ −1.061950 at the start.
    ASSERT_EQ(chart.Curve.X.size(), 221u);
    ExpectNear(chart.Curve.X.front(), -0.20);
    ExpectNear(chart.Curve.Y.front(), -1.06195019457671);
    ExpectNear(chart.Curve.X.back(), 2.00);
    ExpectNear(chart.Curve.Y.back(), 9.17566293246043);
    ASSERT_EQ(chart.Points.X.size(), 7u);
    // Points plot each standard's unit OD as x against its standard OD as y; the header cell is
    // not a point, so seven standards give seven points.
    ExpectNear(chart.Points.X[6], 1.07058107428571);
    ExpectNear(chart.Points.Y[6], 5);
}

TEST(CalibrationReview, InterpolatedCurveBlendsTheNeighbouringFits) {
    const auto review = TCalibrationReview::Parse(DemoLinearFile, "Demo.stdb");
    const auto chart = review.CalculatedCurve(1); // 12 ml: w = 0.4
    EXPECT_EQ(chart.LineTitle, "Fit 12ml");
    EXPECT_TRUE(chart.PointTitle.empty());
    EXPECT_TRUE(chart.Points.X.empty());
    // The blended curve stops one step short of 2.00, at 1.99, so it has 220 points; index 70 is
    // −0.20 + 0.70 = 0.5.
    ASSERT_EQ(chart.Curve.X.size(), 220u);
    ExpectNear(chart.Curve.X.front(), -0.20);
    ExpectNear(chart.Curve.X.back(), 1.99);
    ExpectNear(chart.Curve.X[70], 0.5);
    // At x = 0.5 the 10 ml fit gives 2.195472 and the 15 ml fit 2.086079; 0.6·2.195472 +
    // 0.4·2.086079 ≈ 2.151715.
    ExpectNear(chart.Curve.Y[70], 2.15171483620018);
    EXPECT_TRUE(review.CalculatedCurve(99).Curve.X.empty());
}

TEST(CalibrationReview, UnreadableParametersLeaveThePointsOrAnEmptyChart) {
    const std::string file = Replaced(DemoLinearFile, "a=-0.131258092118792", "a=oops");
    const auto review = TCalibrationReview::Parse(file, "x");
    const auto real = review.RealCurve(0);
    EXPECT_EQ(real.Points.X.size(), 7u);
    EXPECT_TRUE(real.Curve.X.empty());
    EXPECT_TRUE(review.CalculatedCurve(0).Curve.X.empty());
    // An unknown model: points, no curve.
    const auto unknown =
        TCalibrationReview::Parse(Replaced(DemoLinearFile, "Linear Gauss", "Mystery"), "x");
    // With "Linear Gauss" renamed, the model is unknown, so the points remain but there is no
    // curve.
    EXPECT_TRUE(unknown.RealCurve(0).Curve.X.empty());
}

TEST(CalibrationReview, HillCurveStartsAfterZeroAndItsBlendTakesZeroThere) {
    std::string file = Replaced(
        DemoLinearFile, "Linear Gauss y = a + b.x\r\na=-0.131258092118792,b=4.65346051228961",
        "Hill Marquardt\r\nb=10,K=1,n=1");
    const auto review = TCalibrationReview::Parse(file, "x");
    const auto real = review.RealCurve(0);
    // The Hill curve starts at 0.01 rather than −0.20, so 0.01 to 2.00 gives 200 points.
    ExpectNear(real.Curve.X.front(), 0.01);
    EXPECT_EQ(real.Curve.X.size(), 200u);
    const auto blend = review.CalculatedCurve(0); // 11 ml, w = 0.2
    // Index 20 is −0.20 + 0.20 = 0, and ExpectNear with 0 demands an exact zero.
    ExpectNear(blend.Curve.X[20], 0);
    // At 0 the Hill side counts 0: only the 15 ml line's share is left.
    ExpectNear(blend.Curve.Y[20], 0.2 * -0.153246438371521);
}

// A count that is not a number, a volume that is not a number and a volume of 2000000000 must each
// throw, with the path in the message.
TEST(CalibrationReview, UnreadableCountOrVolumeLinesAreRefusedNamingTheFile) {
    for (const std::string& file : {Replaced(DemoLinearFile,
                                             "\xEF\xBB\xBF"
                                             "2",
                                             "two"),
                                    Replaced(DemoLinearFile, "@15", "@fifteen"),
                                    Replaced(DemoLinearFile, "@15", "@2000000000")}) {
        try {
            TCalibrationReview::Parse(file, "/data/Demo/123.stdb");
            ADD_FAILURE() << "accepted";
        } catch (const ECalibrationFileError& error) {
            EXPECT_NE(std::string(error.what()).find("/data/Demo/123.stdb"), std::string::npos)
                << error.what();
        }
    }
}

} // namespace
} // namespace kyt
