// Arbitrary byte streams from two lines, cut into chunks at arbitrary points, through the receive
// gate, the frame parser with its OD step, the state merge and the live table. Each input starts
// from a fresh program core, so a crash reproduces from its input alone.
#include "experiment/main_logic.h"
#include "experiment/system_critical.h"
#include "link/dlq_port.h"
#include "tests/experiment/fake_main_view.h"
#include "tests/support/manual_clock.h"
#include "tests/support/queue_poster.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using namespace kyt;

const std::vector<std::string> Lines = {"/dev/ttyKYT1", "/dev/ttyKYT2"};

const std::filesystem::path& Documents() {
    static const std::filesystem::path folder = [] {
        auto path = std::filesystem::temp_directory_path() /
                    ("kyt-receive-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
        return path;
    }();
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    test::ManualClock clock;
    test::QueuePoster poster;
    test::FakeMainView view;
    TSystemCritical critical;
    TMainLogic logic{view, critical, clock, poster, Documents(), [] { return Lines; }};
    logic.ScanPorts();
    // A calibration on both lines, so a unit found on either computes ODs.
    TDLQPort& ports = logic.Context().PortList;
    for (TDLQPort* p = ports.Next(); p != &ports; p = p->Next())
        p->SetCoefficients({{10, 1, 50000, 0, 1}, {20, 6, 40000, 1, -1}});

    ReceivePath& path = logic.Context().Receiver;
    size_t pos = 0;
    while (pos < size) {
        // One control byte: which line, how long the chunk, whether time passes and the GUI
        // thread gets to run.
        const uint8_t control = data[pos++];
        const size_t length = (control & 0x3F) ? (control & 0x3F) : 64;
        const size_t take = std::min(length, size - pos);
        path.commPortNotify(Lines[control >> 7]);
        path.commReceiveData(data + pos, uint16_t(take));
        pos += take;
        if (control & 0x40) {
            clock.advanceMs(60000);
            poster.drain();
        }
    }
    poster.drain();
    return 0;
}
