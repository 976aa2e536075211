#pragma once

#include "link/kyt_data.h"
#include "link/parser_hooks.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kyt {

class TDLQPort;
struct KytGlobs;

// Firmware versions this program works with (exact, case-sensitive).
inline constexpr std::array<std::string_view, 8> AcceptedFirmwareVersions{"9H", "9j", "9I", "9G",
                                                                          "9F", "9J", "9D", "9A"};

// Lengths of the status packets that carry the setpoint block, and of those that also carry the
// device ID and are reconciled with the run requests.
inline constexpr size_t SetpointPacketLengths[] = {55, 57, 59};

// One packet of a port, parsed: what the merge takes over into the port.
struct TParsedPacket {
    // The scratch record the packet was read into: a fresh record initialised from its own port
    // (its state, its serial component, so that commands sent while parsing reach that unit,
    // and the packet's arrival as LastActivity).
    std::unique_ptr<TDLQPort> fPort;
    // The packet identified the unit: the merge treats it as a reconnection.
    bool reconnect = false;
    // The packet was refused (its unit ID is not sound): nothing of it is merged.
    bool refused = false;
};

// Why a unit ID from a packet cannot be taken (it names files and folders): it holds a path
// separator, "..", or a control byte. Nothing when the ID is sound.
std::optional<std::string> UnitIDFault(std::string_view ID);

// What the merge does with each parsed packet, in arrival order per port.
using TMergeSink = std::function<void(TDLQPort& port, TParsedPacket parsed)>;

// Takes over from src what a parse starts from and what the merge compares with: Status,
// Temperature, xon, Velocity, Period, Velocity3, Temperature3, DirChangeTime, DevType, Volume,
// DevFrame, IDDevice, ProgramVersionDevice, ODnormal, Hertz, Baseline and WaveLen.
void CopyPortState(TDLQPort& dst, const TDLQPort& src);

// The unit-to-host half of the protocol. A unit's packet is a run of terms; each term is read by
// its leading characters into a scratch record of the port, and a packet whose identity term
// follows a frequency term gets its OD computed from the unit's calibration, the display code
// sent back to the unit and the parties waiting for a new point served.
//
// Terms, tested in this order (positions counted from 1 within the term; a term whose number
// does not convert is skipped, the packet goes on):
//   "("  xon := false                ")"  xon := true
//   "GL" 3..5  WaveLen, nm (not while a baseline point is pending for the unit)
//   "F"  2..6  frequency, Hz, for the OD of this packet
//   "G"  2..4 mantissa, 5 exponent code (0: /100, 1: /10, 8: /-100, 9: /-10, other digit: as
//        read): the unit's own OD, a new point
//   "V"  2..5  Velocity (the first V of an unidentified port identifies it)
//   "T"  2..4, or 3..4 after "T?", tenths of °C     "P" 2..3 Period, minutes
//   "v"  2..5  Velocity3                           "s" 2 Status, bit 0 of the digit
//   "t"  2..4  Temperature3, tenths of °C          "d" 2..3 DirChangeTime, s
//   "o"  2..3  Volume, ml
//   "I"  3..16 device ID, 17..18 firmware version; a version not accepted warns and ends the
//        packet; an accepted one after an F term of this packet runs the OD step.
//
// Everything runs on the GUI thread.
class TFrameParser {
public:
    // globs must outlive the parser.
    explicit TFrameParser(KytGlobs& globs);

    const TParserHooks& Hooks() const { return fHooks; }
    void SetHooks(const TParserHooks& hooks) { fHooks = hooks; }

    // Where the parser's own trace lines go (a line and the time of the packet it is about).
    using TTraceSink = std::function<void(std::string line, TTimeStamp at)>;
    void SetTrace(TTraceSink trace) { fTrace = std::move(trace); }

    // Reads one packet into port (a scratch record prepared from the packet's port). False when
    // the packet identified a new unit, true otherwise. Every term is read, whatever the value
    // of the packet's last byte. A packet whose identity term holds an unsound ID is refused
    // whole before any of its terms is applied (`refused` set, a trace line says why).
    bool ParseFrame(TDLQPort& port, std::span<const uint8_t> packet, bool* refused = nullptr);
    // A fresh scratch record for port, with the packet of holder (a queue entry) read into it.
    TParsedPacket ParsePacket(TDLQPort& port, const TDLQPort& holder);
    // The data message: every packet queued through PortsWithWork on a port of PortList, port by
    // port in list order and first in first out per port, parsed and handed to merge (the holder
    // is freed).
    void ParseQueued(const TMergeSink& merge);

    // The setpoint block of a 55-, 57- or 59-byte status packet of dlqp, a port with a setup
    // frame: shows changed setpoints in the frame, and, for 57 and 59 bytes, reconciles the
    // unit's run bit with its run request (re-sending Run or Stop until the unit reports what
    // was asked, then dropping the request; Run only to a port that takes part, not posIdle).
    // A run bit that is not a digit skips the reconciliation. Other lengths do nothing.
    void CheckParameters(TDLQPort& dlqp, std::span<const uint8_t> packet);

    // The frequency a packet carried when no port had its unit yet (its first after a
    // (re)connection, which the merge has still to give to its port), the packet's time and the
    // unit it came from. Kept through the unit's later packets until "unit found" takes it.
    struct TFirstPacketOD {
        int32_t frequency = 0;
        TTimeStamp at;
        std::string ID;
    };
    // Takes the first packet's frequency kept for the port of that name, when there is one and
    // it came from unit ID (a reading of another unit once on that port is dropped).
    std::optional<TFirstPacketOD> TakeFirstPacketOD(const std::string& portName,
                                                    const std::string& ID);
    // The OD step for `frequency` on port, whose unit is that of a port of PortList: the OD from
    // that unit's calibration, the display code, the waiting parties told.
    void ODStep(TDLQPort& port, int32_t frequency);

    static uint8_t GetBitsRunStop(uint8_t status) { return status & 1; }
    static bool FirmwareAccepted(std::string_view version);

private:
    // What one packet carries beside the scratch record. Nothing here outlives the packet.
    struct TPacket {
        bool result = true;
        int32_t frequency = 0;
        // An F term came since the last OD step of this packet.
        bool hasFrequency = false;
        // A rejected firmware version ends the packet.
        bool stop = false;
    };

    void ApplyTerm(TDLQPort& port, std::string_view term, TPacket& packet);
    void Identity(TDLQPort& port, std::string_view term, TPacket& packet);
    void AdvancedMeasurement(TDLQPort& port);
    void Reconcile(TDLQPort& dlqp, const std::string& ID, uint8_t run);

    KytGlobs& fGlobs;
    TParserHooks fHooks;
    TKYTdata fKYTdata;
    std::map<std::string, TFirstPacketOD, std::less<>> fFirstPacketOD; // by port name
    TTraceSink fTrace;
};

} // namespace kyt
