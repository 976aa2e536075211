#pragma once

#include "link/packet_framing.h"
#include "link/trace_log.h"
#include "platform/clock.h"

#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace kyt {

class IPoster;
class TComm32;
class TDLQPort;
struct KytGlobs;

// Where every chunk a port's reader delivers arrives, on the GUI thread: the chunk is split into
// packets by their framing (a reader held up on a busy machine hands on several packets, or
// parts of them, in one chunk), and each packet is traced, queued on its port with its arrival
// time, and announced by a data message whose handler (the frame parser) drains the queues of
// all ports: one message stands for every packet queued before it runs. A chunk that runs in a
// batch of the ports' gathering poster has its handler run when the chunk is through instead,
// so a batch handles its packets in the order they came, as chunks each in a pass of their own
// do. A port's bytes that may still become a packet are held for its next chunk.
//
// A chunk that passes the test is always queued and always has a message to come: trouble with
// the trace log is handled by the log itself, and an exception from a step on the way (the trace
// window, the setup-frame check) is thrown on to the caller only after the message is posted.
class ReceivePath {
public:
    // The trace log goes to dataFolder / "Log". globs, clock and poster must outlive the path.
    ReceivePath(KytGlobs& globs, const IClock& clock, IPoster& poster,
                const std::filesystem::path& dataFolder);
    ~ReceivePath();
    ReceivePath(const ReceivePath&) = delete;
    ReceivePath& operator=(const ReceivePath&) = delete;

    // Makes this path the receiver of the component's chunks. Chunks that arrive after the path
    // is gone are ignored.
    void Attach(TComm32& comm);

    // The component announces the port of the chunk that follows: it becomes the current port
    // (none when PortList has no such port) and its LastActivity is the chunk's arrival: when the
    // ports' poster gathers, the moment the component posted it; else now.
    void commPortNotify(const std::string& Name);
    // Takes one chunk of the current port; the current port is used up by it.
    void commReceiveData(const uint8_t* Buffer, uint16_t BufferLength);
    // Traces the chunk and queues a copy on dlqp with dlqp's LastActivity as its arrival.
    void RxData(TDLQPort& dlqp, const uint8_t* pbuf, int32_t len);

    // The data message's handler: the frame parser, which drains every port's queue.
    void SetOnDataMessage(std::function<void()> handler) { fOnDataMessage = std::move(handler); }
    // Called for every accepted chunk of a port that has a setup frame.
    void SetOnCheckParameters(std::function<void(TDLQPort&, std::span<const uint8_t>)> handler) {
        fOnCheckParameters = std::move(handler);
    }

    // The experiment start stamp that a port's first accepted chunk takes as its
    // FirstDataTimeStamp; the time of creation until the experiment sets it.
    TTimeStamp FirstDataTimeStampReal() const { return fFirstDataTimeStampReal; }
    void SetFirstDataTimeStampReal(TTimeStamp stamp) { fFirstDataTimeStampReal = stamp; }

    // Chunks and bytes refused on the port named so (as announced): no such port, or no packet.
    // Every refusal also has a trace line that says why.
    size_t RefusedChunks(const std::string& portName) const;

    const std::string& CurrPortName() const { return fCurrPortName; }
    TDLQPort* CurrPort() const { return fCurrPort; }
    // Set by the first queued chunk.
    bool DataAvailable() const { return fDataAvailable; }

    TTraceLog& Tracer() { return fTracer; }

private:
    // Each step catches what it throws into `failure` (the first one kept).
    void Trace(TDLQPort& dlqp, std::span<const uint8_t> chunk, std::exception_ptr& failure);
    void Queue(TDLQPort& dlqp, std::span<const uint8_t> chunk, std::exception_ptr& failure);
    void PostDataMessage();
    void TakePacket(TDLQPort& port, std::span<const uint8_t> packet, std::exception_ptr& failure);
    void Refuse(const std::string& portName, size_t length, const char* why,
                std::exception_ptr& failure);
    // PortList.FindPort(name), from the port last found under that name while it is still
    // listed under it.
    TDLQPort* PortNamed(const std::string& name);

    KytGlobs& fGlobs;
    IPoster& fPoster;
    TTraceLog fTracer;
    std::string fCurrPortName;
    TDLQPort* fCurrPort = nullptr;
    TTimeStamp fFirstDataTimeStampReal;
    bool fDataAvailable = false;
    // A data message is posted and has not run yet.
    bool fMessagePosted = false;
    // A gathered chunk took a packet: its data message runs when the chunk is through.
    bool fHandleNow = false;
    std::function<void()> fOnDataMessage;
    std::function<void(TDLQPort&, std::span<const uint8_t>)> fOnCheckParameters;
    // Per port name: received bytes that may still become a packet.
    std::map<std::string, std::vector<uint8_t>> fHeld;
    std::map<std::string, size_t> fRefused;
    struct TFound {
        TDLQPort* port = nullptr;
        std::weak_ptr<const void> alive;
    };
    std::unordered_map<std::string, TFound> fFound;
    // Posted work and component callbacks hold it weakly, so they find out when the path is gone.
    std::shared_ptr<ReceivePath*> fAlive;
};

} // namespace kyt
