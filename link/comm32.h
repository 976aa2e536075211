#pragma once

#include "platform/poster.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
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
// poster, where OnPortNotify and then OnReceiveData run. A line that goes away (the device
// unplugged, the far end of a pseudo-terminal closed) ends the reader, and the writer at its next
// write, and is reported once through OnRequestHangup, also on the GUI thread; the component
// stays open until StopComm.
// CommPort is the device path (/dev/ttyUSB0, a pseudo-terminal...). The setters take effect at
// the next StartComm. All methods but WriteCommData belong to the GUI thread.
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
    // Silence in ms after a byte that ends a chunk; 0 or less hands on each read at once.
    int32_t RxTimeout() const { return fto; }
    void SetRxTimeout(int32_t ms) { fto = ms; }
    int32_t BufferSize() const { return fbs; }
    void SetBufferSize(int32_t) { fbs = 64; }

    void SetOnReceiveData(TReceiveDataEvent handler) { FOnReceiveData = std::move(handler); }
    void SetOnPortNotify(TNotifyPort handler) { FOnPortNotify = std::move(handler); }
    void SetOnRequestHangup(TNotifyEvent handler) { FOnRequestHangup = std::move(handler); }

    // Closes an open port first, then opens CommPort exclusively and starts both threads. False
    // when the device is missing, held by another program or cannot take the line settings;
    // throws ECommsError when it is not a terminal or a thread cannot start.
    bool StartComm();
    // The system's error number of the last StartComm that failed to open the device, 0 after
    // one that opened it.
    int LastOpenError() const { return lastOpenError_; }
    // Stops the reader, then the writer (each woken at once, joined within 10000 ms), letting
    // blocks queued before the call go out for up to about 500 ms, and closes the port.
    void StopComm();
    // Queues a copy of the bytes for the writer; any thread may call it. False when the port is
    // not started or its writer has ended on a line failure.
    bool WriteCommData(const uint8_t* data, uint16_t count);
    // Driver queue sizes; nothing in the program needs them on Linux.
    void ResetComm() {}

    // True from a successful StartComm to StopComm, also after the line hung up.
    bool IsOpen() const;
    // True while the reader, resp. the writer, of the open port runs; a hang-up ends them.
    bool ReadCreated() const;
    bool WriteCreated() const;

private:
    struct Impl;
    struct Liveness {};

    std::shared_ptr<Impl> current() const;

    IPoster& poster_;
    std::string FCommPort = "COM2";
    uint32_t FBaudRate = 9600;
    TParity FParity = TParity::pNone;
    uint8_t FByteSize = 8;
    TStopBits FStopBits = TStopBits::sb1_0;
    int32_t fto = 5;
    int lastOpenError_ = 0;
    int32_t fbs = 64;
    TReceiveDataEvent FOnReceiveData;
    TNotifyPort FOnPortNotify;
    TNotifyEvent FOnRequestHangup;
    // The open port's state, shared with its threads so that a thread given up on at StopComm
    // never outlives what it uses. Swapped under implMutex_: WriteCommData may come from any
    // thread.
    mutable std::mutex implMutex_;
    std::shared_ptr<Impl> impl_;
    // Work posted to the GUI thread checks this before touching the component.
    std::shared_ptr<Liveness> alive_ = std::make_shared<Liveness>();
};

} // namespace kyt
