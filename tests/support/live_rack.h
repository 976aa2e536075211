#pragma once

#include "experiment/main_logic.h"
#include "experiment/setup_frames.h"
#include "link/dlq_port.h"
#include "link/unit_packet.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace kyt::test {

// A rack of running units inside the real main window's logic, fed through the program's own
// chain: each reading is a unit packet queued on its port and drained by the window's data
// message (frame parser, state merge), so it becomes a row of the live table, points of the live
// plots, a point of the 3D view and a row of the event log, as a packet from a serial port does. No
// serial component is started. `frames` (the window's setup frames) makes each unit's frame and
// curves as "unit found" does. Each unit's port is a plain file `portFolder`/ttyKYT<n>, listed in
// KYT_SERIAL_PORTS so the window's port scans find it present, and marked open so they do not try
// to open it.
class LiveRack {
public:
    LiveRack(TMainLogic& logic, TSetupFrames& frames, int units, TTimeStamp start,
             const std::filesystem::path& portFolder)
        : fLogic(logic), fStart(start) {
        KytContext& context = logic.Context();
        std::string listed;
        for (int n = 1; n <= units; ++n) {
            const std::string path = (portFolder / ("ttyKYT" + std::to_string(n))).string();
            std::ofstream{path};
            listed += (listed.empty() ? "" : ":") + path;
        }
        ::setenv("KYT_SERIAL_PORTS", listed.c_str(), 1);
        for (int n = 1; n <= units; ++n) {
            auto unit = std::make_unique<TDLQPort>();
            unit->SetPort(context.Poster, (portFolder / ("ttyKYT" + std::to_string(n))).string(),
                          9600, 100);
            unit->SetRawData(std::make_unique<TRawData>());
            unit->SetDevType(TDevType::dtKYT);
            unit->SetIDDevice(UnitID(n));
            unit->SetProgramVersionDevice("9H");
            TDLQPort* port = context.PortList.Give(std::move(unit));
            // Marked open, as an opened serial port is: a port scan leaves it alone.
            port->SetActive(true);
            frames.UnitFound(*port);
            port->SetNickName("Unit " + std::to_string(n));
            port->SetVolumeValue(20);
            port->SetCoefficients({{20, 1, 50000, 0.5L, 2}});
            port->SetTemperature(37.0f);
            port->SetTemperature3(37.0f);
            port->SetStatus(1);
            port->SetPortState(TPortState::posRunning);
            port->SetFirstDataTimeStamp(start);
            fPorts.push_back(port);
        }
        context.RunState = TPortState::posRunning;
        logic.SetFirstDataTimeStampReal(start);
    }

    static std::string UnitID(int n) {
        std::string digits = std::to_string(n);
        return "KYT" + std::string(11 - digits.size(), '0') + digits;
    }
    static TTimeStamp Later(TTimeStamp t, int64_t ms) {
        int64_t total = int64_t(t.Time) + ms;
        t.Date = int32_t(t.Date + total / 86400000);
        t.Time = int32_t(total % 86400000);
        return t;
    }

    // One packet of unit `index` arriving at `at`: a data packet with an OD on a growth curve, or
    // a status packet that changes nothing.
    void Packet(size_t index, TTimeStamp at, bool withOD) {
        TDLQPort& port = *fPorts[index];
        std::vector<std::string> terms = {"T370", "V2000", "s1"};
        if (withOD) {
            // The frequency falls as the culture grows; the OD follows from the calibration.
            const double hours = double(fMinute[index]) / 60;
            const double growth =
                1 / (1 + 19 * std::exp(-0.1 * (1 + 0.02 * double(index)) * hours));
            terms.push_back("F" + std::to_string(int(40000 - 30000 * growth)));
            ++fMinute[index];
        }
        terms.push_back("I?" + port.IDDevice() + "9H");
        const std::vector<uint8_t> packet = BuildUnitPacket(terms);
        // Queued on the port as its reader thread queues a chunk, then the data message.
        auto holder = std::make_unique<TDLQPort>();
        holder->SetData(packet.data(), int32_t(packet.size()));
        holder->SetLastActivity(at);
        fLogic.Context().PortsWithWork.Queue(port, std::move(holder));
        fLogic.Merge().WMRxData();
        ++fPackets;
    }

    // `rows` readings, every unit once a minute from the start, in time order.
    void Fill(int64_t rows) {
        for (int64_t i = 0; i < rows; ++i) {
            const size_t unit = size_t(i % int64_t(fPorts.size()));
            Packet(unit, Later(fStart, int64_t(fMinute[unit]) * 60000), true);
        }
    }
    // The next reading of every unit, a minute after its last.
    void NextMinute() {
        for (size_t unit = 0; unit < fPorts.size(); ++unit)
            Packet(unit, Later(fStart, int64_t(fMinute[unit]) * 60000), true);
    }

    // One packet of the next unit in turn, as packets arrive one by one from the serial lines: a
    // data packet (the unit's next minute) or a status packet arriving at `now`.
    void NextPacket(TTimeStamp now, bool withOD) {
        const size_t unit = fTurn++ % fPorts.size();
        Packet(unit, withOD ? Later(fStart, int64_t(fMinute[unit]) * 60000) : now, withOD);
    }

    const std::vector<TDLQPort*>& Ports() const { return fPorts; }
    int64_t Packets() const { return fPackets; }

private:
    TMainLogic& fLogic;
    TTimeStamp fStart;
    std::vector<TDLQPort*> fPorts;
    std::vector<int64_t> fMinute = std::vector<int64_t>(256, 0);
    int64_t fPackets = 0;
    size_t fTurn = 0;
};

} // namespace kyt::test
