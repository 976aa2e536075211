#include "platform/safe_file_name.h"

#include <string>

#include <gtest/gtest.h>

namespace kyt {
namespace {

TEST(FileSafeName, KeepsNamesInsideTheirFolder) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"New Experiment 12-12-2026 14:05", "New Experiment 12-12-2026 14_05"},
        {"../../etc/passwd", ".._.._etc_passwd"},
        {"a\\b", "a_b"},
        {std::string("a\0b", 3), "a_b"},
        {".", "_"},
        {"..", "__"},
        {"...", "..."},
        {"Versuch ä", "Versuch ä"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileSafeName(c.in), c.out) << c.in;
}

} // namespace
} // namespace kyt
