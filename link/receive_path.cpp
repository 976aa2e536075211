#include "link/receive_path.h"

#include "link/comm32.h"
#include "link/dlq_port.h"
#include "link/kyt_globs.h"
#include "link/kyt_helpers.h"
#include "platform/poster.h"

#include <utility>

namespace kyt {

ReceivePath::ReceivePath(KytGlobs& globs, const IClock& clock, IPoster& poster,
                         const std::filesystem::path& dataFolder)
    : fGlobs(globs), fPoster(poster), fTracer(clock, dataFolder / "Log", globs.CurrentExperiment),
      fFirstDataTimeStampReal(clock.now()), fAlive(std::make_shared<ReceivePath*>(this)) {
    fGlobs.PortPoster.Connect(&poster, &clock);
}

ReceivePath::~ReceivePath() {
    fGlobs.PortPoster.Connect(nullptr, nullptr);
}

void ReceivePath::Attach(TComm32& comm) {
    const std::weak_ptr<ReceivePath*> alive = fAlive;
    comm.SetOnPortNotify([alive](const std::string& name) {
        if (const auto path = alive.lock())
            (*path)->commPortNotify(name);
    });
    comm.SetOnReceiveData([alive](const uint8_t* data, uint16_t length) {
        if (const auto path = alive.lock())
            (*path)->commReceiveData(data, length);
    });
}

void ReceivePath::commPortNotify(const std::string& Name) {
    fCurrPortName = Name;
    fCurrPort = PortNamed(Name);
    if (fCurrPort)
        fCurrPort->SetLastActivity(fGlobs.PortPoster.Arrival());
}

TDLQPort* ReceivePath::PortNamed(const std::string& name) {
    // Every chunk names its port: a walk over the rack's ports for each would cost more than
    // the packet's own handling.
    if (const auto found = fFound.find(name); found != fFound.end()) {
        TDLQPort* const port = found->second.port;
        if (!found->second.alive.expired() && port->iParent() == &fGlobs.PortList && port->Port() &&
            SameText(port->Port()->CommPort(), name))
            return port;
    }
    TDLQPort* const port = fGlobs.PortList.FindPort(name);
    if (port)
        fFound[name] = {port, port->Lifetime()};
    else
        fFound.erase(name);
    return port;
}

void ReceivePath::commReceiveData(const uint8_t* Buffer, uint16_t BufferLength) {
    // Every chunk is announced on its own, and the port may be dropped once it is handled.
    TDLQPort* const port = std::exchange(fCurrPort, nullptr);
    if (!Buffer || BufferLength == 0)
        return;
    if (!port) {
        std::exception_ptr failure;
        Refuse(fCurrPortName, BufferLength, "no port", failure);
        if (failure)
            std::rethrow_exception(failure);
        return;
    }
    std::vector<uint8_t>& held = fHeld[port->PortName()];
    const size_t heldLength = held.size();
    std::vector<uint8_t> bytes = std::move(held);
    held.clear();
    bytes.insert(bytes.end(), Buffer, Buffer + BufferLength);
    const TFraming framing = SplitPackets(bytes, heldLength);
    held.assign(bytes.end() - std::ptrdiff_t(framing.held), bytes.end());

    std::exception_ptr failure;
    for (const TFramedPiece& piece : framing.pieces) {
        const std::span<const uint8_t> span(bytes.data() + piece.begin, piece.end - piece.begin);
        if (piece.packet)
            TakePacket(*port, span, failure);
        else
            Refuse(port->PortName(), span.size(), RefusalText(piece.why), failure);
    }
    // A gathered chunk's packets are handled before the next chunk of the batch, as a chunk
    // handled on its own pass is followed by its data message: the rows keep their arrival
    // order across the ports.
    if (std::exchange(fHandleNow, false) && fOnDataMessage) {
        try {
            fOnDataMessage();
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
}

void ReceivePath::TakePacket(TDLQPort& port, std::span<const uint8_t> packet,
                             std::exception_ptr& failure) {
    Trace(port, packet, failure);
    Queue(port, packet, failure);
    if (port.DevFrame() && fOnCheckParameters) {
        try {
            fOnCheckParameters(port, packet);
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    if (port.RXEventCounter() == 0)
        port.SetFirstDataTimeStamp(fFirstDataTimeStampReal);
    port.SetRXEventCounter(port.RXEventCounter() + 1);
    PostDataMessage();
}

size_t ReceivePath::RefusedChunks(const std::string& portName) const {
    const auto found = fRefused.find(portName);
    return found == fRefused.end() ? 0 : found->second;
}

void ReceivePath::Refuse(const std::string& portName, size_t length, const char* why,
                         std::exception_ptr& failure) {
    ++fRefused[portName];
    try {
        const TTimeStamp now = fGlobs.PortPoster.Arrival();
        fTracer.Add(TraceNote(now, portName,
                              "refused [" + std::to_string(length) + "] " + std::string(why)),
                    now);
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
}

void ReceivePath::RxData(TDLQPort& dlqp, const uint8_t* pbuf, int32_t len) {
    const std::span<const uint8_t> chunk(pbuf, pbuf && len > 0 ? size_t(len) : 0);
    std::exception_ptr failure;
    Trace(dlqp, chunk, failure);
    Queue(dlqp, chunk, failure);
    if (failure)
        std::rethrow_exception(failure);
}

void ReceivePath::Trace(TDLQPort& dlqp, std::span<const uint8_t> chunk,
                        std::exception_ptr& failure) {
    try {
        const TTimeStamp now = fGlobs.PortPoster.Arrival();
        fTracer.Add(TraceLine(now, dlqp.PortName(), chunk), now);
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
}

void ReceivePath::Queue(TDLQPort& dlqp, std::span<const uint8_t> chunk,
                        std::exception_ptr& failure) {
    try {
        if (dlqp.rxqueue()) {
            auto holder = std::make_unique<TDLQPort>();
            holder->SetData(chunk.data(), int32_t(chunk.size()));
            holder->SetLastActivity(dlqp.LastActivity());
            fGlobs.PortsWithWork.Queue(dlqp, std::move(holder));
        }
        fDataAvailable = true;
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
}

void ReceivePath::PostDataMessage() {
    // The handler drains every queue: packets that arrive before it runs need no message of
    // their own, so a burst of all units costs one walk over the ports, not one per packet.
    if (fGlobs.PortPoster.InGatheredItem()) {
        fHandleNow = true;
        return;
    }
    if (fMessagePosted)
        return;
    fMessagePosted = true;
    fPoster.post([alive = std::weak_ptr<ReceivePath*>(fAlive)] {
        const auto path = alive.lock();
        if (!path)
            return;
        // Cleared first: a packet taken while the handler runs (a nested event loop) gets its
        // own message.
        (*path)->fMessagePosted = false;
        if ((*path)->fOnDataMessage)
            (*path)->fOnDataMessage();
    });
}

} // namespace kyt
