#pragma once

#include <cstdint>
#include <string>

namespace kyt {

enum class SerialParity { None, Odd, Even, Mark, Space };
enum class SerialStopBits { One, OneAndHalf, Two };

struct SerialLineSettings {
    uint32_t baudRate = 9600;
    SerialParity parity = SerialParity::None;
    uint8_t byteSize = 8;
    SerialStopBits stopBits = SerialStopBits::One;
};

// A terminal device (a USB virtual COM port or a pseudo-terminal) held exclusively in raw mode,
// non-blocking. Only the line settings are imposed; hardware flow control and modem-line
// handling stay as the driver has them. A pseudo-terminal ignores baud rate, parity and byte
// size, which is harmless for the program.
class SerialDevice {
public:
    enum class OpenResult {
        Opened,
        Unavailable,  // missing, no permission, or held by another program
        NotATerminal, // opened, but not a terminal (a file, /dev/null...)
        BadSettings,  // a baud rate or byte size the line cannot take
    };

    SerialDevice() = default;
    ~SerialDevice() { close(); }
    SerialDevice(const SerialDevice&) = delete;
    SerialDevice& operator=(const SerialDevice&) = delete;

    // Opens the device path; on anything but Opened the device stays closed.
    OpenResult open(const std::string& path, const SerialLineSettings& settings);
    // Discards what the driver still holds for sending (closing would otherwise wait for it on
    // a stalled line), gives up exclusivity and closes. Safe to repeat.
    void close();

    bool isOpen() const { return fd_ >= 0; }
    // The system's error number of the last open that failed (EBUSY when another program holds
    // the device), 0 after one that succeeded.
    int error() const { return error_; }
    int fd() const { return fd_; }
    // Bytes accepted by the driver and not yet on the line; 0 when the driver cannot tell.
    int pendingOutput() const;

private:
    int fd_ = -1;
    bool exclusive_ = false;
    int error_ = 0;
};

} // namespace kyt
