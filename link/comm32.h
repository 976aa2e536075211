#pragma once

#include "platform/poster.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace kyt {

// Raised when a port cannot be used as a serial line or its threads cannot start.
class ECommsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class TParity { pNone, pOdd, pEven, pMark, pSpace };
enum class TStopBits { sb1_0, sb1_5, sb2_0 };

using TReceiveDataEvent = std::function<void(const uint8_t* data, uint16_t length)>;
using TNotifyPort = std::function<void(const std::string& portName)>;
using TNotifyEvent = std::function<void()>;

// The serial transport of one port: a reader thread that cuts the incoming bytes into chunks of
// at most 64 bytes at each silence longer than RxTimeout, a writer thread that sends queued
// blocks whole and in order, and the hand-over of every chunk to the GUI thread through the
// poster, where OnPortNotify and then OnReceiveData run.
class TComm32 {
public:
    explicit TComm32(IPoster& poster);
    ~TComm32(); // stops the threads (bounded wait) if the port is still open
    TComm32(const TComm32&) = delete;
    TComm32& operator=(const TComm32&) = delete;

    const std::string& CommPort() const { return FCommPort; }
    void SetCommPort(std::string name) { FCommPort = std::move(name); }
    uint32_t BaudRate() const { return FBaudRate; }
    void SetBaudRate(uint32_t rate) { FBaudRate = rate; }
    TParity Parity() const { return FParity; }
    void SetParity(TParity parity) { FParity = parity; }
    uint8_t ByteSize() const { return FByteSize; }
    void SetByteSize(uint8_t size) { FByteSize = size; }
    TStopBits StopBits() const { return FStopBits; }
    void SetStopBits(TStopBits bits) { FStopBits = bits; }
    int32_t RxTimeout() const { return fto; }
    void SetRxTimeout(int32_t ms) { fto = ms; }
    int32_t BufferSize() const { return fbs; }
    void SetBufferSize(int32_t) { fbs = 64; }

    void SetOnReceiveData(TReceiveDataEvent handler) { FOnReceiveData = std::move(handler); }
    void SetOnPortNotify(TNotifyPort handler) { FOnPortNotify = std::move(handler); }
    void SetOnRequestHangup(TNotifyEvent handler) { FOnRequestHangup = std::move(handler); }

    // Opens the port and starts both threads. False when the device cannot be opened; throws
    // ECommsError when it is not a terminal or a thread cannot start.
    bool StartComm();
    // Stops the reader, then the writer (each woken at once, joined within 10000 ms), after
    // letting already queued writes go out for a short bounded time.
    void StopComm();
    // Queues a copy of the bytes for the writer. False when the port is not started.
    bool WriteCommData(const uint8_t* data, uint16_t count);
    // Driver queue sizes; nothing in the program needs them on Linux.
    void ResetComm() {}

    bool IsOpen() const;
    bool ReadCreated() const;
    bool WriteCreated() const;

private:
    struct Impl;

    IPoster& poster_;
    std::string FCommPort = "COM2";
    uint32_t FBaudRate = 9600;
    TParity FParity = TParity::pNone;
    uint8_t FByteSize = 8;
    TStopBits FStopBits = TStopBits::sb1_0;
    int32_t fto = 5;
    int32_t fbs = 64;
    TReceiveDataEvent FOnReceiveData;
    TNotifyPort FOnPortNotify;
    TNotifyEvent FOnRequestHangup;
    std::shared_ptr<Impl> impl_;
};

} // namespace kyt
