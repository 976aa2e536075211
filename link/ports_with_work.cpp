/*
 * Keeps the ports whose queues were given packets, so a drain visits only those. Queue hands a
 * packet to a port's queue and notes the port once, with a weak token that expires when the port
 * is freed. Take hands back the noted ports of one list in list order and leaves the rest noted.
 * Restore notes again the ports a drain did not reach, without raising NotedSinceTake.
 */
#include "link/ports_with_work.h"

#include "link/dlq_port.h"

#include <utility>

namespace kyt {

void TPortsWithWork::Queue(TDLQPort& port, std::unique_ptr<TDLQPort> holder) {
    TDLQPort* const queue = port.rxqueue();
    if (!queue)
        return;
    queue->Give(std::move(holder));
    Note(&port, port.Lifetime());
}

void TPortsWithWork::Note(TDLQPort* port, std::weak_ptr<const void> alive) {
    for (TNoted& noted : fNoted)
        if (noted.port == port) {
            // A port freed while noted may leave its address to this one.
            if (noted.alive.expired())
                noted.alive = std::move(alive);
            return;
        }
    fNoted.push_back({port, std::move(alive)});
    fNotedSinceTake = true;
}

void TPortsWithWork::Restore(std::vector<TNoted> ports) {
    // Ports noted again are not new work, so the flag keeps its value from before.
    const bool noted = fNotedSinceTake;
    for (TNoted& port : ports)
        if (!port.alive.expired())
            Note(port.port, std::move(port.alive));
    fNotedSinceTake = noted;
}

std::vector<TPortsWithWork::TNoted> TPortsWithWork::Take(const TDLQPort& list,
                                                         const TDLQPort* after) {
    fNotedSinceTake = false;
    std::vector<TNoted> taken;
    taken.swap(fNoted);
    std::erase_if(taken, [&](TNoted& noted) {
        if (noted.alive.expired())
            return true;
        // A port of another list stays noted for that list's drain.
        if (noted.port->iParent() == &list)
            return false;
        fNoted.push_back(std::move(noted));
        return true;
    });
    // A single entry taken from the list's start is already in order.
    if (taken.empty() || (!after && taken.size() == 1))
        return taken;
    // Packets are handled port by port in list order, whichever port's packet came first.
    std::vector<TNoted> ordered;
    ordered.reserve(taken.size());
    // The walk stops at the list head (the list is a ring) or once every taken port is placed.
    for (const TDLQPort* port = after ? after->Next() : list.Next();
         port != &list && ordered.size() < taken.size(); port = port->Next())
        for (TNoted& noted : taken)
            if (noted.port == port) {
                ordered.push_back(std::move(noted));
                // A null port marks the entry as moved.
                noted.port = nullptr;
                break;
            }
    // Ports before `after` were not reached and stay noted.
    for (TNoted& noted : taken)
        if (noted.port)
            fNoted.push_back(std::move(noted));
    return ordered;
}

} // namespace kyt
