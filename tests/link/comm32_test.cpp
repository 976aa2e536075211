#include "link/comm32.h"
#include "tests/support/queue_poster.h"

#include <gtest/gtest.h>

namespace kyt {
namespace {

TEST(TComm32, NeverStartedComponentRefusesWritesAndStopsQuietly) {
    test::QueuePoster poster;
    TComm32 comm(poster);
    const uint8_t frame[] = {0xFF, 0x26, 0x00, 0x25};
    EXPECT_FALSE(comm.WriteCommData(frame, sizeof frame));
    comm.StopComm();
    EXPECT_EQ(poster.pending(), 0u);
}

} // namespace
} // namespace kyt
