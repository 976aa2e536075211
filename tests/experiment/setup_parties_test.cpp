// The setup frames' parties over the program's own libraries: the calibration folder and the
// plot frames' series stores.
#include "calibration/calibration_file.h"
#include "experiment/calibration_folder.h"
#include "experiment/curve_charts.h"
#include "tests/support/temp_folder.h"
#include "views/plot_frames.h"

#include <fstream>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace kyt {
namespace {

using ::testing::ElementsAre;

// Builds one calibration block as its list of lines. The lines are the volume with "@" in front,
// the blank, three fixed lines, the model line and its parameters. ToCoefficients reads the
// volume, the blank and the parameters back as numbers.
TCalibrationBlock Block(const std::string& volume, const std::string& blank,
                        const std::string& model, const std::string& parameters) {
    return {{"@" + volume, blank, "Std#,0,1", "\"Std OD\",0,1", "\"Unit OD\",0,0.5", model,
             parameters}};
}

// Writes the same two-block file under three mixed-case calibration names. Listing for the ID must
// then give Alpha, beta, gamma in that order.
TEST(CalibrationFolder, ListsSortedIgnoringCaseAndReadsTheModels) {
    test::TempFolder data;
    const std::string ID = "KYT00000001234";
    TCalibrationFolder folder(data.path());
    std::string error;
    for (const char* name : {"beta", "Alpha", "gamma"})
        std::filesystem::create_directories(folder.FileOf(name, ID).parent_path());
    for (const char* name : {"beta", "Alpha", "gamma"})
        ASSERT_TRUE(WriteCalibrationFile(
            folder.FileOf(name, ID),
            {Block("10", "1000", "Linear (GJ) y=a+b*x", "a=0,b=2"),
             Block("20", "900.5", "Poly (SVD) y=...", "b0=1,b1=2,b2=3,b3=4,b4=5")},
            &error))
            << error;
    // A calibration folder holding no file for ID must not appear in the listing.
    std::filesystem::create_directories(data.path() / "Calibrations" / "empty");
    EXPECT_THAT(folder.CalibrationsHolding(ID), ElementsAre("Alpha", "beta", "gamma"));
    // An ID that no calibration holds gives an empty list rather than an error.
    EXPECT_THAT(folder.CalibrationsHolding("KYT00000000000"), ::testing::IsEmpty());

    // One row per block, in file order.
    const TCoefficients models = folder.ToCoefficients(folder.FileOf("beta", ID));
    ASSERT_EQ(models.size(), 2u);
    // Each row is the volume, a number for the model line, the blank, then the parameters in
    // order. For "Linear (GJ)" the number is 1, and "a=0,b=2" gives 0, 2.
    EXPECT_THAT(models[0], ElementsAre(10, 1, 1000, 0, 2));
    // The blank 900.5 is compared as a long double; the polynomial line's number is 9.
    EXPECT_THAT(models[1], ElementsAre(20, 9, 900.5L, 1, 2, 3, 4, 5));

    // The file is cut short after the first line of a block, so reading it must throw instead of
    // returning partial models.
    std::ofstream(folder.FileOf("beta", ID), std::ios::trunc) << "3\r\n@10\r\n";
    EXPECT_THROW(folder.ToCoefficients(folder.FileOf("beta", ID)), ECalibrationFileError);
}

TEST(StoreCurveCharts, ActOnEveryLiveStoreAlike) {
    TPlotFrames plots;
    // One TStoreCurveCharts drives the three live stores, and every call must leave them alike.
    TStoreCurveCharts charts({&plots.LiveOD, &plots.LiveGrowthRate, &plots.LiveTemperature});
    for (const char* ID : {"C", "A", "B"})
        charts.CreateSeries(ID, 0x10, std::string("KYT ") + ID);
    // A repeated ID keeps one series but still takes the new title "again", which is checked
    // below.
    charts.CreateSeries("A", 0x20, "again"); // found: no second series
    // The order goes C,A,B, then A,C,B after this move, then A,B,C after the swap. The color then
    // lands on C and series 0, A, is hidden.
    charts.MoveSeries(1, 0);
    charts.SwapSeries(1, 2);
    charts.SetSeriesColor(2, 0x30);
    charts.ShowSeries(0, false);
    for (const TSeriesStore* store : plots.LiveStores) {
        ASSERT_EQ(store->Count(), 3);
        EXPECT_EQ(store->Series(0).Identifier, "A");
        EXPECT_EQ(store->Series(0).Title, "again");
        EXPECT_FALSE(store->Series(0).Shown);
        EXPECT_EQ(store->Series(1).Identifier, "B");
        EXPECT_EQ(store->Series(2).Identifier, "C");
        EXPECT_EQ(store->Series(2).Color, 0x30u);
    }
}

} // namespace
} // namespace kyt
