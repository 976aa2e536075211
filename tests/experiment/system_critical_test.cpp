/*
 * Checks that TSystemCritical asks its inhibitor to keep the machine awake only when the critical
 * flag changes. It withdraws that request on destruction and works with no inhibitor at all.
 */
#include "experiment/system_critical.h"

#include <vector>

#include <gtest/gtest.h>

namespace kyt {
namespace {

// Records each setKeepAwake argument in call order.
struct RecordingInhibitor final : IPowerInhibitor {
    std::vector<bool> calls;
    void setKeepAwake(bool keepAwake) override { calls.push_back(keepAwake); }
};

TEST(TSystemCritical, AppliesOnlyChangesAndWithdrawsOnDestruction) {
    RecordingInhibitor inhibitor;
    {
        TSystemCritical critical(&inhibitor);
        EXPECT_FALSE(critical.IsCritical());
        critical.SetIsCritical(false); // no change, nothing asked
        critical.SetIsCritical(true);
        critical.SetIsCritical(true);
        EXPECT_TRUE(critical.IsCritical());
        EXPECT_EQ(inhibitor.calls, (std::vector<bool>{true}));
    }
    EXPECT_EQ(inhibitor.calls, (std::vector<bool>{true, false}));
}

TEST(TSystemCritical, WorksWithoutAPowerManager) {
    TSystemCritical critical;
    critical.SetIsCritical(true);
    EXPECT_TRUE(critical.IsCritical());
}

} // namespace
} // namespace kyt
