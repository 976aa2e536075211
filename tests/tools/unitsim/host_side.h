#pragma once

#include "link/packet_framing.h"
#include "tools/unitsim/simulated_unit.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace kyt::unitsim::test {

using namespace std::chrono_literals;

// The program's side of a unit's port, with nothing but open(), read(), write() and poll().
class HostSide {
public:
    explicit HostSide(const std::string& path)
        : fd_(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC)) {}
    ~HostSide() { Close(); }
    HostSide(const HostSide&) = delete;
    HostSide& operator=(const HostSide&) = delete;

    int fd() const { return fd_; }
    bool IsOpen() const { return fd_ >= 0; }
    void Close() {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

    bool Write(std::span<const uint8_t> bytes) {
        return ::write(fd_, bytes.data(), bytes.size()) == ssize_t(bytes.size());
    }

    // One read as the program's reader cuts them: at most 64 bytes, ended by 100 ms without a
    // byte (on a loaded machine parts of several packets). nullopt when nothing came within
    // `timeout`.
    std::optional<std::vector<uint8_t>> ReadChunk(std::chrono::milliseconds timeout = 10s) {
        if (!waitReadable(timeout))
            return std::nullopt;
        std::vector<uint8_t> chunk;
        while (chunk.size() < MaxChunk) {
            uint8_t buffer[MaxChunk];
            const ssize_t got = ::read(fd_, buffer, MaxChunk - chunk.size());
            if (got > 0) {
                chunk.insert(chunk.end(), buffer, buffer + got);
                continue;
            }
            if (got < 0 && errno != EAGAIN && errno != EINTR)
                break;
            if (got == 0 || !waitReadable(ChunkGap))
                break;
        }
        if (chunk.empty())
            return std::nullopt;
        return chunk;
    }

    // A packet as the program's receive path frames it from what the host reads, however the
    // reads happened to cut the stream, with the bytes before it that began no packet.
    struct Framed {
        std::vector<uint8_t> before;
        std::vector<uint8_t> packet;
    };
    std::optional<Framed> ReadFramed(std::chrono::milliseconds timeout = 10s) {
        const auto deadline = SteadyClock::now() + timeout;
        while (framed_.empty()) {
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(deadline - SteadyClock::now());
            if (left <= 0ms)
                return std::nullopt;
            const auto chunk = ReadChunk(left);
            if (!chunk)
                continue;
            std::vector<uint8_t> bytes = std::move(held_);
            const std::size_t heldLength = bytes.size();
            bytes.insert(bytes.end(), chunk->begin(), chunk->end());
            const TFraming framing = SplitPackets(bytes, heldLength);
            for (const TFramedPiece& piece : framing.pieces) {
                std::vector<uint8_t> part(bytes.begin() + std::ptrdiff_t(piece.begin),
                                          bytes.begin() + std::ptrdiff_t(piece.end));
                if (!piece.packet) {
                    refused_.insert(refused_.end(), part.begin(), part.end());
                    continue;
                }
                framed_.push_back({std::move(refused_), std::move(part)});
                refused_.clear();
            }
            held_.assign(bytes.end() - std::ptrdiff_t(framing.held), bytes.end());
        }
        Framed next = std::move(framed_.front());
        framed_.pop_front();
        return next;
    }

    // The next packet that `match` accepts, skipping others.
    template <typename Match>
    std::optional<std::vector<uint8_t>> NextPacket(Match match,
                                                   std::chrono::milliseconds timeout = 10s) {
        const auto deadline = SteadyClock::now() + timeout;
        while (SteadyClock::now() < deadline) {
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(deadline - SteadyClock::now());
            auto framed = ReadFramed(left);
            if (framed && match(framed->packet))
                return std::move(framed->packet);
        }
        return std::nullopt;
    }

    // The next status packet (57 bytes, starting with the T term).
    std::optional<std::vector<uint8_t>> NextStatus(std::chrono::milliseconds timeout = 10s) {
        return NextPacket(
            [](const std::vector<uint8_t>& b) {
                return b.size() == StatusPacketLength && b[0] == 'T';
            },
            timeout);
    }

    // The next data packet (starting with the GL term).
    std::optional<std::vector<uint8_t>> NextData(std::chrono::milliseconds timeout = 10s) {
        return NextPacket(
            [](const std::vector<uint8_t>& b) {
                return b.size() >= 2 && b[0] == 'G' && b[1] == 'L';
            },
            timeout);
    }

private:
    static constexpr std::size_t MaxChunk = 64;
    static constexpr std::chrono::milliseconds ChunkGap{100};

    bool waitReadable(std::chrono::milliseconds timeout) {
        pollfd fd{fd_, POLLIN, 0};
        return ::poll(&fd, 1, int(timeout.count())) > 0 && (fd.revents & POLLIN);
    }

    int fd_;
    std::vector<uint8_t> held_;
    std::vector<uint8_t> refused_;
    std::deque<Framed> framed_;
};

// The bytes of a packet from `first`, `count` of them, as text.
inline std::string Field(const std::vector<uint8_t>& packet, std::size_t first, std::size_t count) {
    if (first + count > packet.size())
        return {};
    return std::string(packet.begin() + std::ptrdiff_t(first),
                       packet.begin() + std::ptrdiff_t(first + count));
}

} // namespace kyt::unitsim::test
