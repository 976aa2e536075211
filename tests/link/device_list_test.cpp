/*
 * Checks TDeviceList as a list of name=value lines: lookups ignore case but need the whole name,
 * and Delete reports whether a line was there.
 */
#include "link/device_list.h"

#include <gtest/gtest.h>

namespace kyt {
namespace {

TEST(DeviceList, LinesAreFoundByNameIgnoringCase) {
    TDeviceList list;
    list.Add("KYT00000000001", "1");
    list.Add("KYT00000000002", "0");
    EXPECT_EQ(list.Value("kyt00000000001"), "1");
    EXPECT_EQ(list.IndexOfName("KYT00000000002"), 1);
    EXPECT_EQ(list.Value("KYT0000000000"), std::nullopt) << "the whole name must match";

    // An existing name keeps its place and takes the new value; an unknown name is appended as the
    // last line.
    list.SetValue("KYT00000000001", "0");
    list.SetValue("KYT00000000003", "1");
    EXPECT_EQ(list.Lines(), (std::vector<std::string>{"KYT00000000001=0", "KYT00000000002=0",
                                                      "KYT00000000003=1"}));

    EXPECT_TRUE(list.Delete("KYT00000000002"));
    EXPECT_FALSE(list.Delete("KYT00000000002"));
    EXPECT_EQ(list.Count(), 2);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

} // namespace
} // namespace kyt
