// Arbitrary byte streams from two lines, cut into chunks at arbitrary points, through the receive
// gate, the frame parser with its OD step, the state merge and the live table. Each input starts
// from a fresh program core, so a crash reproduces from its input alone.
//
// The same input also picks a stream of well-formed data and status packets and the points where
// a reader cuts it: the live table must get the same rows as when every packet came on its own.
#include "experiment/dm.h"
#include "experiment/main_logic.h"
#include "experiment/system_critical.h"
#include "link/dlq_port.h"
#include "link/packet_framing.h"
#include "link/unit_packet.h"
#include "tests/experiment/fake_main_view.h"
#include "tests/support/manual_clock.h"
#include "tests/support/queue_poster.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include <unistd.h>

namespace {

using namespace kyt;
using Bytes = std::vector<uint8_t>;

const std::vector<std::string> Lines = {"/dev/ttyKYT1", "/dev/ttyKYT2"};
const std::string Unit = "KYT00000000007";

const std::filesystem::path& Documents() {
    static const std::filesystem::path folder = [] {
        auto path = std::filesystem::temp_directory_path() /
                    ("kyt-receive-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
        return path;
    }();
    return folder;
}

struct Core {
    test::ManualClock clock;
    test::QueuePoster poster;
    test::FakeMainView view;
    TSystemCritical critical;
    TMainLogic logic{view, critical, clock, poster, Documents(), [] { return Lines; }};

    Core() {
        logic.ScanPorts();
        // A calibration on both lines, so a unit found on either computes ODs.
        TDLQPort& ports = logic.Context().PortList;
        for (TDLQPort* p = ports.Next(); p != &ports; p = p->Next())
            p->SetCoefficients({{10, 1, 50000, 0, 1}, {20, 6, 40000, 1, -1}});
    }
    void Receive(size_t line, std::span<const uint8_t> chunk) {
        ReceivePath& path = logic.Context().Receiver;
        path.commPortNotify(Lines[line]);
        path.commReceiveData(chunk.data(), uint16_t(chunk.size()));
    }
    using Row = std::tuple<std::string, int32_t, float, int32_t, float>;
    std::vector<Row> Rows() {
        poster.drain();
        const TDataTable& t = logic.Context().dm.DevData();
        std::vector<Row> rows;
        for (size_t r = 0; r < t.RecordCount(); ++r)
            rows.emplace_back(t.Text(r, DevDataField::ID), t.AsInteger(r, DevDataField::event),
                              t.AsFloat(r, DevDataField::od), t.AsInteger(r, DevDataField::devstat),
                              t.AsFloat(r, DevDataField::Temperature));
        return rows;
    }
};

std::string Digits(unsigned value, size_t width) {
    std::string text = std::to_string(value);
    return std::string(width - std::min(width, text.size()), '0') + text;
}

// A data (odd) or status (even) packet of the unit, its values taken from the byte.
Bytes PacketFor(uint8_t b) {
    const std::string run = std::string("s") + char('0' + ((b >> 1) & 1));
    const std::string id = "I?" + Unit + "9H";
    if (b & 1)
        return BuildUnitPacket(
            {"GL600", "T370", "V2000", run, "F" + Digits(1000u + (b >> 2) * 700u, 5), id});
    return BuildUnitPacket({"T" + Digits(300u + (b >> 2) * 3u, 3), "V2000", "P10", "v2000", run,
                            "t370", "d12", "o20", id});
}

// Whether some piece of the cut stream that is not a packet looks like one by its checksum:
// then the stream is ambiguous and may rightly split otherwise than packet by packet.
bool LooksLikeAPacketSomewhere(std::span<const uint8_t> stream, const std::vector<bool>& boundary,
                               const std::vector<size_t>& cuts) {
    const size_t n = stream.size();
    for (size_t q = 0; q < n; ++q)
        for (const size_t length : KnownPacketLengths)
            if (q + length <= n && !(boundary[q] && boundary[q + length]) &&
                ChunkPassesGate(stream.subspan(q, length)))
                return true;
    // A read that ends inside a packet, taken from a packet's start or from its own start.
    for (size_t c = 0; c + 1 < cuts.size(); ++c) {
        const size_t end = cuts[c + 1];
        if (!boundary[cuts[c]] && ChunkPassesGate(stream.subspan(cuts[c], end - cuts[c])))
            return true;
        if (boundary[end])
            continue;
        for (size_t from = end > MaxPacketLength ? end - MaxPacketLength : 0; from < end; ++from)
            if (boundary[from] && ChunkPassesGate(stream.subspan(from, end - from)))
                return true;
    }
    return false;
}

void CutAnywhereGivesTheSameRows(const uint8_t* data, size_t size) {
    if (size < 2)
        return;
    const size_t packets = std::min<size_t>(size / 2, 24);
    Bytes stream;
    std::vector<size_t> starts;
    for (size_t i = 0; i < packets; ++i) {
        starts.push_back(stream.size());
        const Bytes p = PacketFor(data[i]);
        stream.insert(stream.end(), p.begin(), p.end());
    }
    std::vector<bool> boundary(stream.size() + 1, false);
    for (const size_t s : starts)
        boundary[s] = true;
    boundary[stream.size()] = true;
    // Reads of 1 to 64 bytes, as a held-up reader makes them.
    std::vector<size_t> cuts{0};
    for (size_t i = packets; cuts.back() < stream.size(); i = i + 1 < size ? i + 1 : packets)
        cuts.push_back(std::min(stream.size(), cuts.back() + 1 + data[i] % 64));
    if (LooksLikeAPacketSomewhere(stream, boundary, cuts))
        return;

    const Bytes hello = PacketFor(0);
    auto whole = std::make_unique<Core>();
    whole->Receive(0, hello);
    whole->poster.drain();
    for (size_t i = 0; i < packets; ++i) {
        const size_t end = i + 1 < packets ? starts[i + 1] : stream.size();
        whole->Receive(0, std::span<const uint8_t>(stream).subspan(starts[i], end - starts[i]));
        whole->poster.drain();
    }
    auto cut = std::make_unique<Core>();
    cut->Receive(0, hello);
    cut->poster.drain();
    for (size_t c = 0; c + 1 < cuts.size(); ++c) {
        cut->Receive(0, std::span<const uint8_t>(stream).subspan(cuts[c], cuts[c + 1] - cuts[c]));
        cut->poster.drain();
    }
    if (whole->Rows() != cut->Rows())
        std::abort();
}

void ArbitraryBytes(const uint8_t* data, size_t size) {
    Core core;
    size_t pos = 0;
    while (pos < size) {
        // One control byte: which line, how long the chunk, whether time passes and the GUI
        // thread gets to run.
        const uint8_t control = data[pos++];
        const size_t length = (control & 0x3F) ? (control & 0x3F) : 64;
        const size_t take = std::min(length, size - pos);
        core.Receive(control >> 7, std::span<const uint8_t>(data + pos, take));
        pos += take;
        if (control & 0x40) {
            core.clock.advanceMs(60000);
            core.poster.drain();
        }
    }
    core.poster.drain();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ArbitraryBytes(data, size);
    CutAnywhereGivesTheSameRows(data, size);
    return 0;
}
