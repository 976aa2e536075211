/*
 * Splits the bytes a unit receives into host frames. Feed appends them to pending_ and keeps
 * classifying the front of the buffer: a lone end byte is a watchdog, a run of non-start bytes is
 * stray, FF with an unknown command byte is stray, the flagless run/stop is the four-byte exit
 * frame, and any other frame takes its length from the Commands table and is checked by
 * checkedFrame. An incomplete frame stays in pending_ across calls until more bytes complete it or
 * Flush hands it back as Truncated. HostFrame::Data uses the same layouts to slice out the data
 * bytes.
 */
#include "tools/unitsim/host_frame_reader.h"

#include "link/kyt_helpers.h"

#include <algorithm>

namespace kyt::unitsim {
namespace {

constexpr uint8_t FrameStart = 0xFF;
constexpr uint8_t FrameEnd = 0x23;
constexpr uint8_t RunStopFlag = 0x80;

// Maps a command byte to its HostCommand and the whole frame length, which is all Feed needs to
// cut a frame without looking at its data bytes.
struct CommandLayout {
    uint8_t code;
    HostCommand command;
    std::size_t length; // FF, command, data, checksum, 23
};

// Searched by findCommand from the front, and each code appears once. The lengths count every byte
// of the frame; for example 5 is FF, code, one data byte, checksum, 23, and SetID's 19 leaves 15
// data bytes. RunStop's entry covers only the flagged form, since the exit form is cut separately.
constexpr CommandLayout Commands[] = {
    {0x21, HostCommand::TempWhole, 5}, {0x22, HostCommand::TempTenths, 5},
    {0x23, HostCommand::Velocity, 5},  {0x24, HostCommand::Period, 5},
    {0x25, HostCommand::RSPeriod, 5},  {0x26, HostCommand::RunStop, 5},
    {0x27, HostCommand::Volume, 5},    {0x5A, HostCommand::SetID, 19},
    {0x5B, HostCommand::SetOD, 8},     {0x5C, HostCommand::TempCoefficients, 12},
    {0x5D, HostCommand::GetParams, 5}, {0x80, HostCommand::SetName, 12},
};

// The exit frame: run/stop without the flag and without the trailing 23.
constexpr std::size_t ExitStopLength = 4;

// Returns nullptr when no entry has the code, and Feed then treats the FF and its command byte as
// stray.
const CommandLayout* findCommand(uint8_t code) {
    const auto it =
        std::find_if(std::begin(Commands), std::end(Commands),
                     [code](const CommandLayout& layout) { return layout.code == code; });
    return it == std::end(Commands) ? nullptr : it;
}

// Both Feed and Flush use this to read an FF 26 frame as the shorter ExitStop when the 80 flag is
// clear in its first data byte. It needs three bytes so that the flag byte can be examined.
bool isRunStopWithoutFlag(const std::vector<uint8_t>& bytes) {
    return bytes.size() >= 3 && bytes[1] == 0x26 && (bytes[2] & RunStopFlag) == 0;
}

// The checksum byte sits just before the end byte, or last when withEnd is false, and it covers
// every byte before it, the FF included. A five-byte frame has sumAt 3 and sums bytes 0..2, and
// the four-byte exit frame also has sumAt 3. A checksum mismatch is reported before a bad end
// byte. The bytes are returned either way so that a rejected frame is still logged whole.
HostFrame checkedFrame(HostCommand command, std::vector<uint8_t> bytes, bool withEnd) {
    const std::size_t sumAt = bytes.size() - (withEnd ? 2 : 1);
    FrameStatus status = FrameStatus::Accepted;
    if (bytes[sumAt] != FrameCheckSum(bytes.data(), int32_t(sumAt)))
        status = FrameStatus::BadChecksum;
    else if (withEnd && bytes.back() != FrameEnd)
        status = FrameStatus::BadEnd;
    return {command, status, std::move(bytes)};
}

} // namespace

// Gives display names for the logs; the return after the switch covers values outside the listed
// enumerators.
std::string_view HostCommandName(HostCommand command) {
    switch (command) {
    case HostCommand::Watchdog:
        return "Watchdog";
    case HostCommand::RunStop:
        return "RunStop";
    case HostCommand::ExitStop:
        return "ExitStop";
    case HostCommand::TempWhole:
        return "TempWhole";
    case HostCommand::TempTenths:
        return "TempTenths";
    case HostCommand::Velocity:
        return "Velocity";
    case HostCommand::Period:
        return "Period";
    case HostCommand::RSPeriod:
        return "RSPeriod";
    case HostCommand::Volume:
        return "Volume";
    case HostCommand::GetParams:
        return "GetParams";
    case HostCommand::SetID:
        return "SetID";
    case HostCommand::SetOD:
        return "SetOD";
    case HostCommand::TempCoefficients:
        return "TempCoefficients";
    case HostCommand::SetName:
        return "SetName";
    case HostCommand::Unknown:
        return "Unknown";
    }
    return "Unknown";
}

std::string_view FrameStatusName(FrameStatus status) {
    switch (status) {
    case FrameStatus::Accepted:
        return "accepted";
    case FrameStatus::Ignored:
        return "ignored";
    case FrameStatus::BadChecksum:
        return "bad checksum";
    case FrameStatus::BadEnd:
        return "bad end";
    case FrameStatus::Truncated:
        return "truncated";
    case FrameStatus::Stray:
        return "stray";
    }
    return "stray";
}

// Skips the start and command bytes and drops the trailer, which is the checksum and end byte, or
// only the checksum for ExitStop. A five-byte frame and the four-byte exit frame both yield the
// single byte at index 2. Truncated frames are not at their layout's length, so they give nothing,
// and neither do stray bytes.
std::span<const uint8_t> HostFrame::Data() const {
    if (command == HostCommand::Watchdog || command == HostCommand::Unknown ||
        status == FrameStatus::Truncated)
        return {};
    const std::size_t trailer = command == HostCommand::ExitStop ? 1 : 2;
    return std::span<const uint8_t>(bytes).subspan(2, bytes.size() - 2 - trailer);
}

// Consumes frames from the front of pending_ until it is empty or its head is an incomplete frame.
// In that case the loop breaks and the bytes wait for the next call or for Flush.
std::vector<HostFrame> HostFrameReader::Feed(std::span<const uint8_t> bytes) {
    pending_.insert(pending_.end(), bytes.begin(), bytes.end());
    std::vector<HostFrame> frames;
    // Moves the first count bytes out of pending_; at each call site count is at most
    // pending_.size().
    auto take = [this](std::size_t count) {
        std::vector<uint8_t> taken(pending_.begin(), pending_.begin() + std::ptrdiff_t(count));
        pending_.erase(pending_.begin(), pending_.begin() + std::ptrdiff_t(count));
        return taken;
    };
    while (!pending_.empty()) {
        // A 23 is a watchdog only at a frame boundary; inside a frame it is taken as data, because
        // whole frames are cut by length.
        if (pending_[0] == FrameEnd) {
            frames.push_back({HostCommand::Watchdog, FrameStatus::Accepted, take(1)});
            continue;
        }
        // A non-FF head is stray up to the next FF or 23, since either of those may begin a frame
        // or be a watchdog. The run is at least one byte long because pending_[0] is neither of
        // them.
        if (pending_[0] != FrameStart) {
            // One record for a whole run of bytes that start nothing.
            const auto end = std::find_if(pending_.begin(), pending_.end(), [](uint8_t b) {
                return b == FrameStart || b == FrameEnd;
            });
            frames.push_back({HostCommand::Unknown, FrameStatus::Stray,
                              take(std::size_t(end - pending_.begin()))});
            continue;
        }
        // The command byte fixes the length, so the frame waits until that byte has arrived.
        if (pending_.size() < 2)
            break;
        const CommandLayout* layout = findCommand(pending_[1]);
        if (layout == nullptr) {
            // A second FF may be the real start; anything else goes with its FF.
            frames.push_back({HostCommand::Unknown, FrameStatus::Stray,
                              take(pending_[1] == FrameStart ? 1 : 2)});
            continue;
        }
        // RunStop's two forms differ in length, so the flag byte must arrive before a length can
        // be chosen.
        if (layout->command == HostCommand::RunStop && pending_.size() < 3)
            break;
        // Cutting the four-byte exit frame at RunStop's five-byte layout would swallow the first
        // byte of the following frame.
        if (isRunStopWithoutFlag(pending_)) {
            if (pending_.size() < ExitStopLength)
                break;
            frames.push_back(checkedFrame(HostCommand::ExitStop, take(ExitStopLength), false));
            continue;
        }
        if (pending_.size() < layout->length)
            break;
        // The frame is taken whole whatever its checksum, which keeps the next frame aligned.
        frames.push_back(checkedFrame(layout->command, take(layout->length), true));
    }
    return frames;
}

// Names the partial frame by its command byte when the table has that byte, choosing ExitStop when
// the flag byte is present and clear; a single FF is Unknown. It moves pending_ out, so the reader
// is left empty.
std::optional<HostFrame> HostFrameReader::Flush() {
    if (pending_.empty())
        return std::nullopt;
    const HostCommand command =
        pending_.size() >= 2 && findCommand(pending_[1]) != nullptr
            ? (isRunStopWithoutFlag(pending_) ? HostCommand::ExitStop
                                              : findCommand(pending_[1])->command)
            : HostCommand::Unknown;
    HostFrame frame{command, FrameStatus::Truncated, std::move(pending_)};
    // A moved-from vector is valid but unspecified, and clear() makes Pending() false afterwards.
    pending_.clear();
    return frame;
}

} // namespace kyt::unitsim
