/*
 * Checks that the final list keeps one block per volume, ordered by volume as a number. Selecting
 * a volume again either reports it as already selected or replaces its block in place, and Clear
 * empties the list.
 */
#include "calibration/final_list.h"

#include <gtest/gtest.h>

namespace kyt {
namespace {

// Builds a seven-line block whose first line is "@ml" and whose model line starts with the fit
// name.
TCalibrationBlock Block(int ml, const std::string& fit) {
    return {{"@" + std::to_string(ml), "20000", "Std#,0", "\"Std OD\",0", "\"Unit OD\",0",
             fit + " y = a + b.x", "a=1,b=2"}};
}

std::vector<std::string> Volumes(const TFinalList& list) {
    std::vector<std::string> keys;
    for (const TCalibrationBlock& b : list.Blocks())
        keys.push_back(b.Lines[0] + " " + b.Lines[TCalibrationBlock::ModelLine].substr(0, 12));
    return keys;
}

TEST(FinalList, KeepsVolumesAscendingAndReplacesInPlace) {
    TFinalList list;
    using S = TFinalList::TSelect;
    EXPECT_EQ(list.Select(20, Block(20, "Linear Gauss"), "Linear Gauss"), S::Added);
    EXPECT_EQ(list.Select(10, Block(10, "Linear Gauss"), "Linear Gauss"), S::Added);
    EXPECT_EQ(list.Select(15, Block(15, "Linear Gauss"), "Linear Gauss"), S::Added);
    using V = std::vector<std::string>;
    EXPECT_EQ(Volumes(list), (V{"@10 Linear Gauss", "@15 Linear Gauss", "@20 Linear Gauss"}));
    EXPECT_TRUE(list.HoldsVolumes(3));
    // Three blocks of seven lines give 21 lines.
    EXPECT_EQ(list.Lines().size(), 21u);
    EXPECT_FALSE(list.HoldsVolumes(2));

    EXPECT_EQ(list.Select(15, Block(15, "Linear Gauss"), "Linear Gauss"), S::AlreadySelected);
    // Same volume, different fit: the block is swapped where it stands, so the order and the 21
    // lines stay.
    EXPECT_EQ(list.Select(15, Block(15, "Hill BFGS"), "Hill BFGS"), S::Replaced);
    EXPECT_EQ(Volumes(list), (V{"@10 Linear Gauss", "@15 Hill BFGS y ", "@20 Linear Gauss"}));
    EXPECT_EQ(list.Lines().size(), 21u);
    // Volumes compare as numbers: 100 goes after 20.
    list.Select(100, Block(100, "Exp BFGS"), "Exp BFGS");
    list.Select(5, Block(5, "Exp BFGS"), "Exp BFGS");
    EXPECT_EQ(list.Blocks().front().Lines[0], "@5");
    EXPECT_EQ(list.Blocks().back().Lines[0], "@100");

    list.Clear();
    EXPECT_TRUE(list.Lines().empty());
    EXPECT_TRUE(list.HoldsVolumes(0));
}

} // namespace
} // namespace kyt
