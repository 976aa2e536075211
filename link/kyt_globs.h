#pragma once

#include "link/device_list.h"
#include "link/device_types.h"
#include "link/dlq_port.h"
#include "link/gathered_poster.h"
#include "link/ports_with_work.h"

namespace kyt {

// The device link's process-wide state. The shell creates one for the program's lifetime; each
// test creates its own. The list heads start empty. The poster that the ports' serial components
// were given must outlive the context, whose destruction stops those components.
struct KytGlobs {
    // What the ports' serial components post goes through it (the receive path connects it).
    // First, so that it outlives the components.
    TGatheredPoster PortPoster;
    // Opened serial ports, in the order they were found; freeing one stops its serial threads.
    TDLQPort PortList;
    // Ports of PortList with packets queued for the data message: packets are queued through it.
    TPortsWithWork PortsWithWork;
    // One holder (NickName = port name) per port closed for not identifying itself in time.
    TDLQPort UnknownPortList;
    TExperiment CurrentExperiment;
    // posReady at start and after Stop, posSuspended after Pause.
    TPortState RunState = TPortState::posReady;
    // The pending run request per unit, written by experiment control and settled by the units'
    // status packets.
    TDeviceList deviceList;
    // Counts the changes of a port's run bit (Status) and of the ports in PortList: the tool bar
    // shows what follows from them.
    uint64_t RunBitChanges = 0;
};

} // namespace kyt
