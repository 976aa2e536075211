#pragma once

// A unit on a manual clock: its port records the frames it is given (fake_comm32.cpp), each
// stamped with the scheduler's moment, and commands leave through a paced sender.
#include "link/comm32.h"
#include "link/dlq_port.h"
#include "link/host_frames.h"
#include "link/paced_sender.h"
#include "tests/link/fake_comm32.h"
#include "tests/support/manual_clock.h"
#include "tests/support/manual_scheduler.h"
#include "tests/support/queue_poster.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kyt::test {

// A frame by what it says: RUN, STOP, MEAS1, T(37) (the whole degrees; the tenths frame that
// follows is left out), else its bytes in hex.
inline std::string FrameName(const std::vector<uint8_t>& frame) {
    if (frame == RunDeviceFrame())
        return "RUN";
    if (frame == StopDeviceFrame())
        return "STOP";
    if (frame == SetRunStopFrame(0x41))
        return "MEAS1";
    if (frame.size() == 5 && frame[1] == 0x21)
        return "T(" + std::to_string(int(int8_t(frame[2]))) + ")";
    std::string hex;
    for (uint8_t byte : frame) {
        char text[4];
        std::snprintf(text, sizeof text, hex.empty() ? "%02X" : " %02X", byte);
        hex += text;
    }
    return hex;
}

using TimedFrames = std::vector<std::pair<int64_t, std::string>>;

// The scheduler of a unit run: after every timer, the frames given meanwhile are stamped.
class UnitRun : public IScheduler {
public:
    static constexpr const char* ID = "KYT00000000001";

    // head: the list the unit's port joins (a port list of the test's own when null).
    explicit UnitRun(TDLQPort* head = nullptr) : ports(head ? *head : ownPorts) {
        ports.Give(MakePort(ID));
        port = ports.FindID(ID);
    }

    std::unique_ptr<TDLQPort> MakePort(const std::string& id) {
        auto made = std::make_unique<TDLQPort>();
        made->SetPort(poster, "/dev/ttyKYT" + std::to_string(++made_), 9600, 100);
        made->SetActive(made->Port()->StartComm());
        made->SetIDDevice(id);
        made->SetNickName("KYT1");
        made->SetDevType(TDevType::dtKYT);
        made->SetStatus(1);
        made->SetRawData(std::make_unique<TRawData>());
        return made;
    }

    TimerId after(int64_t ms, std::function<void()> work) override {
        return scheduler.after(ms, [this, work = std::move(work)] {
            work();
            Stamp();
        });
    }
    void cancel(TimerId id) override { scheduler.cancel(id); }

    // Stamps what the unit was given since the last stamp with the moment now.
    void Stamp() {
        if (!port)
            return;
        const auto& writes = FakeWritesOf(*port->Port());
        for (; seen < writes.size(); ++seen)
            if (!(writes[seen].bytes.size() == 5 && writes[seen].bytes[1] == 0x22))
                frames.emplace_back(scheduler.nowMs(), FrameName(writes[seen].bytes));
    }
    void Advance(int64_t ms) {
        Stamp();
        scheduler.advanceMs(ms);
    }
    // The frames stamped so far, forgotten.
    TimedFrames Take() {
        Stamp();
        return std::exchange(frames, {});
    }
    // The unit unplugged: its port leaves the list.
    void Unplug() {
        Stamp();
        port->Remove().reset();
        port = nullptr;
    }

    QueuePoster poster;
    ManualClock clock;
    ManualScheduler scheduler{&clock};
    TDLQPort ownPorts;
    TDLQPort& ports;
    TDLQPort* port = nullptr;
    TPacedSender sender{*this, [this](const std::string& id) { return ports.FindID(id); }};
    TimedFrames frames;

private:
    size_t seen = 0;
    int made_ = 0;
};

} // namespace kyt::test
