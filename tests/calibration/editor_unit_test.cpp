// The editor's Measure and Stop on a unit of the port list: frames one gap apart on the
// scheduler, never a pause on the calling thread; a unit gone takes nothing.
#include "calibration/calibration_editor.h"
#include "link/dlq_port.h"
#include "link/host_frames.h"
#include "tests/link/fake_comm32.h"
#include "tests/support/manual_scheduler.h"
#include "tests/support/queue_poster.h"

#include <memory>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace kyt {
namespace {

using Bytes = std::vector<uint8_t>;
constexpr const char* Unit = "KYT00000000001";

TEST(EditorUnit, MeasureAndStopLeaveOneGapApartWithoutHoldingTheCaller) {
    test::QueuePoster poster;
    test::ManualScheduler scheduler;
    TDLQPort list;
    TDLQPort* port = list.Give(std::make_unique<TDLQPort>());
    port->SetIDDevice(Unit);
    port->SetPort(poster, "/dev/ttyKYT1", 9600, 100);
    ASSERT_TRUE(port->Port()->StartComm());
    TPortListUnit unit(list, scheduler);

    std::vector<std::pair<std::int64_t, Bytes>> sent;
    const auto note = [&] {
        const auto writes = test::FakeWritesOf(*port->Port());
        for (std::size_t i = sent.size(); i < writes.size(); ++i)
            sent.emplace_back(scheduler.nowMs(), writes[i].bytes);
    };
    EXPECT_TRUE(unit.Connected(Unit));
    unit.Measure(Unit);
    unit.StopDevice(Unit);
    note();
    // Without the scheduler nothing waited: no second frame yet, whatever the wall clock did.
    ASSERT_EQ(sent.size(), 1u);
    for (int step = 0; step < 40; ++step) {
        scheduler.advanceMs(5);
        note();
    }
    const std::vector<std::pair<std::int64_t, Bytes>> expected{
        {0, MeasureFrames()[0]}, {50, MeasureFrames()[1]}, {100, StopDeviceFrame()}};
    EXPECT_EQ(sent, expected);

    // A unit no longer in the list is neither measured nor stopped.
    EXPECT_FALSE(unit.Connected("KYT00000000002"));
    unit.Measure("KYT00000000002");
    unit.StopDevice("KYT00000000002");
    scheduler.advanceMs(500);
    note();
    EXPECT_EQ(sent.size(), 3u);
    port->Port()->StopComm();
}

} // namespace
} // namespace kyt
