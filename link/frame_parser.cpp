#include "link/frame_parser.h"

#include "link/dlq_port.h"
#include "link/kyt_globs.h"
#include "link/od_display_code.h"
#include "link/trace_log.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <exception>
#include <optional>

namespace kyt {
namespace {

enum class TTerm {
    XOff,
    XOn,
    WaveLen,
    Frequency,
    UnitOD,
    Velocity,
    Temperature,
    Period,
    Velocity3,
    Status,
    Temperature3,
    DirChangeTime,
    Volume,
    Identity,
};

struct TTermRule {
    std::string_view lead;
    bool wholeTerm; // the term is the lead and nothing more
    TTerm term;
};

// In the order a term is tested; the first rule that matches reads the term.
constexpr TTermRule TermTable[] = {
    {"(", true, TTerm::XOff},          {")", true, TTerm::XOn},
    {"GL", false, TTerm::WaveLen},     {"F", false, TTerm::Frequency},
    {"G", false, TTerm::UnitOD},       {"V", false, TTerm::Velocity},
    {"T", false, TTerm::Temperature},  {"P", false, TTerm::Period},
    {"v", false, TTerm::Velocity3},    {"s", false, TTerm::Status},
    {"t", false, TTerm::Temperature3}, {"d", false, TTerm::DirChangeTime},
    {"o", false, TTerm::Volume},       {"I", false, TTerm::Identity},
};

const TTermRule* MatchTerm(std::string_view term) {
    for (const TTermRule& rule : TermTable)
        if (rule.wholeTerm ? term == rule.lead : term.starts_with(rule.lead))
            return &rule;
    return nullptr;
}

// Characters from..from+count-1 of the term, counted from 1, as far as the term has them.
std::string_view Copy(std::string_view term, size_t from, size_t count) {
    if (from > term.size())
        return {};
    return term.substr(from - 1, count);
}

std::optional<int32_t> ToInt(std::string_view text) {
    int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::optional<long double> ToReal(std::string_view text) {
    long double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
        !std::isfinite(value))
        return std::nullopt;
    return value;
}

// A single decimal digit; anything else does not convert.
std::optional<uint8_t> ToDigit(std::string_view text) {
    if (text.size() != 1 || text[0] < '0' || text[0] > '9')
        return std::nullopt;
    return uint8_t(text[0] - '0');
}

// The unit's own OD: a three-digit mantissa and a code that places its decimal point and sign.
std::optional<long double> UnitODOf(std::string_view term) {
    const auto mantissa = ToReal(Copy(term, 2, 3));
    const auto code = ToDigit(Copy(term, 5, 1));
    if (!mantissa || !code)
        return std::nullopt;
    switch (*code) {
    case 0:
        return *mantissa / 100;
    case 1:
        return *mantissa / 10;
    case 8:
        return *mantissa / -100;
    case 9:
        return *mantissa / -10;
    default:
        return *mantissa;
    }
}

// The ID of a packet's identity term, when it has one.
std::optional<std::string_view> IdentityID(TKYTdata& data) {
    while (!data.Eof()) {
        data.CurrentTerm();
        const std::string_view term = data.Term();
        if (const TTermRule* rule = MatchTerm(term); rule && rule->term == TTerm::Identity)
            return Copy(term, 3, 14);
    }
    return std::nullopt;
}

// The ID as trace text: control bytes as \xNN, so the line stays one line.
std::string Printable(std::string_view ID) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string text;
    for (const char c : ID) {
        const auto byte = uint8_t(c);
        if (byte < 0x20 || byte == 0x7F) {
            text += "\\x";
            text += Hex[byte >> 4];
            text += Hex[byte & 15];
        } else {
            text += c;
        }
    }
    return text;
}

} // namespace

std::optional<std::string> UnitIDFault(std::string_view ID) {
    for (const char c : ID)
        if (uint8_t(c) < 0x20 || c == 0x7F)
            return "a control byte";
    if (ID.find_first_of("/\\") != std::string_view::npos)
        return "a path separator";
    if (ID.find("..") != std::string_view::npos)
        return "\"..\"";
    return std::nullopt;
}

void CopyPortState(TDLQPort& dst, const TDLQPort& src) {
    dst.SetStatus(src.Status());
    dst.SetTemperature(src.Temperature());
    dst.Setxon(src.xon());
    dst.SetVelocityValue(src.Velocity());
    dst.SetPeriodValue(src.Period());
    dst.SetVelocity3(src.Velocity3());
    dst.SetTemperature3(src.Temperature3());
    dst.SetDirChangeTime(src.DirChangeTime());
    dst.SetDevType(src.DevType());
    dst.SetVolumeValue(src.Volume());
    dst.SetDevFrame(src.DevFrame());
    dst.SetIDDevice(src.IDDevice());
    dst.SetProgramVersionDevice(src.ProgramVersionDevice());
    dst.SetODnormal(src.ODnormal());
    dst.SetHertz(src.Hertz());
    dst.SetBaseline(src.Baseline());
    dst.SetWaveLen(src.WaveLen());
}

TFrameParser::TFrameParser(KytGlobs& globs) : fGlobs(globs) {}

bool TFrameParser::FirmwareAccepted(std::string_view version) {
    return std::find(AcceptedFirmwareVersions.begin(), AcceptedFirmwareVersions.end(), version) !=
           AcceptedFirmwareVersions.end();
}

bool TFrameParser::ParseFrame(TDLQPort& port, std::span<const uint8_t> packet, bool* refused) {
    fKYTdata.SetData(packet.data(), int32_t(std::min<size_t>(packet.size(), INT32_MAX)));
    // The ID names files and folders: a packet with an unsound one is refused before any of its
    // terms (a first V term would identify the port) is applied.
    if (const auto ID = IdentityID(fKYTdata)) {
        if (const auto fault = UnitIDFault(*ID)) {
            if (fTrace)
                fTrace(TraceNote(port.LastActivity(), port.NickName(),
                                 "Packet refused: the unit ID \"" + Printable(*ID) + "\" holds " +
                                     *fault),
                       port.LastActivity());
            if (refused)
                *refused = true;
            return true;
        }
    }
    fKYTdata.SetData(packet.data(), int32_t(std::min<size_t>(packet.size(), INT32_MAX)));
    TPacket state;
    while (!state.stop && !fKYTdata.Eof()) {
        fKYTdata.CurrentTerm();
        ApplyTerm(port, fKYTdata.Term(), state);
    }
    return state.result;
}

void TFrameParser::ApplyTerm(TDLQPort& port, std::string_view term, TPacket& packet) {
    const TTermRule* rule = MatchTerm(term);
    if (!rule)
        return;
    switch (rule->term) {
    case TTerm::XOff:
        port.Setxon(false);
        break;
    case TTerm::XOn:
        port.Setxon(true);
        break;
    case TTerm::WaveLen:
        if (const auto nm = ToInt(Copy(term, 3, 3))) {
            // A pending baseline point keeps the wavelength the unit had.
            const bool baselinePending =
                fHooks.baseline && fHooks.baseline->CheckForBaselineMeasuring(port.IDDevice());
            if (!baselinePending)
                port.SetWaveLen(*nm);
        }
        break;
    case TTerm::Frequency:
        if (const auto hz = ToInt(Copy(term, 2, 5))) {
            packet.frequency = *hz;
            packet.hasFrequency = true;
        }
        break;
    case TTerm::UnitOD:
        if (const auto od = UnitODOf(term)) {
            port.SetValue(*od);
            port.SetRealValue(*od);
            port.SetDataAvailable(true);
        }
        break;
    case TTerm::Velocity:
        if (const auto rpm = ToReal(Copy(term, 2, 4))) {
            port.SetVelocityValue(float(*rpm));
            if (port.DevType() == TDevType::dtUnknown) {
                port.SetDevType(TDevType::dtKYT);
                if (fHooks.deviceFound && fHooks.deviceFound->PostDeviceFound(port.NickName()))
                    packet.result = false;
            }
        }
        break;
    case TTerm::Temperature: {
        const auto tenths = ToReal(Copy(term, 2, 1) == "?" ? Copy(term, 3, 2) : Copy(term, 2, 3));
        if (tenths)
            port.SetTemperature(float(*tenths / 10));
        break;
    }
    case TTerm::Period:
        if (const auto minutes = ToReal(Copy(term, 2, 2)))
            port.SetPeriodValue(float(*minutes));
        break;
    case TTerm::Velocity3:
        if (const auto rpm = ToReal(Copy(term, 2, 4)))
            port.SetVelocity3(float(*rpm));
        break;
    case TTerm::Status:
        if (const auto digit = ToDigit(Copy(term, 2, 1)))
            port.SetStatus(GetBitsRunStop(*digit));
        break;
    case TTerm::Temperature3:
        if (const auto tenths = ToReal(Copy(term, 2, 3)))
            port.SetTemperature3(float(*tenths / 10));
        break;
    case TTerm::DirChangeTime:
        if (const auto seconds = ToReal(Copy(term, 2, 2)))
            port.SetDirChangeTime(float(*seconds));
        break;
    case TTerm::Volume:
        if (const auto ml = ToReal(Copy(term, 2, 2)))
            port.SetVolumeValue(float(*ml));
        break;
    case TTerm::Identity:
        Identity(port, term, packet);
        break;
    }
}

void TFrameParser::Identity(TDLQPort& port, std::string_view term, TPacket& packet) {
    port.SetIDDevice(std::string(Copy(term, 3, 14)));
    port.SetProgramVersionDevice(std::string(Copy(term, 17, 2)));
    if (!FirmwareAccepted(port.ProgramVersionDevice())) {
        if (fHooks.firmwareWarning)
            fHooks.firmwareWarning->FirmwareRejected(port.IDDevice());
        packet.stop = true;
        return;
    }
    // Only a frequency of this very packet gives an OD: a packet without one, or a frequency
    // left over from a packet that ended early, computes nothing.
    if (!packet.hasFrequency)
        return;
    packet.hasFrequency = false;
    // The first packet after a (re)connection: no port has its unit before the merge, and no
    // calibration is loaded before "unit found" has run. Its OD is computed then.
    if (!fGlobs.PortList.FindID(port.IDDevice())) {
        fFirstPacketOD[port.NickName()] = {packet.frequency, port.LastActivity(), port.IDDevice()};
        return;
    }
    try {
        ODStep(port, packet.frequency);
    } catch (const std::exception&) {
        // A waiting party that fails ends the step; the packet's terms stay valid.
    }
}

std::optional<TFrameParser::TFirstPacketOD>
TFrameParser::TakeFirstPacketOD(const std::string& portName, const std::string& ID) {
    const auto found = fFirstPacketOD.find(portName);
    if (found == fFirstPacketOD.end())
        return std::nullopt;
    TFirstPacketOD pending = std::move(found->second);
    fFirstPacketOD.erase(found);
    if (pending.ID != ID)
        return std::nullopt;
    return pending;
}

void TFrameParser::ODStep(TDLQPort& port, int32_t frequency) {
    if (ICalibrationEditor* editor = fHooks.calibrationEditor; editor && editor->MeasureOD()) {
        // A reading the editor cannot use is the editor's trouble: the unit's point goes on.
        try {
            editor->MeasuredOD(port.IDDevice(), frequency);
        } catch (const std::exception&) {
        }
    }

    const TDLQPort* unit = fGlobs.PortList.FindID(port.IDDevice());
    if (!unit)
        return; // no connected port has this unit yet
    const TODResult od =
        ComputeOD(unit->GetCoefficients(), unit->Volume(), frequency, port.Baseline());
    if (od.ODnormal)
        port.SetODnormal(*od.ODnormal);
    port.SetRealValue(od.RealValue);
    port.SetValue(od.Value);
    const bool baselinePoint =
        fHooks.baseline && fHooks.baseline->CheckForMeasure(port.IDDevice(), od.RealValue);
    port.SetDataAvailable(!baselinePoint);
    port.SetHertz(frequency);

    if (port.DataAvailable())
        AdvancedMeasurement(port);
    port.SetOD(ODDisplayCode(port.Value()));
    if (fHooks.calibrationMeasurement)
        fHooks.calibrationMeasurement->ThreadNextStep(port.IDDevice(), frequency);
}

void TFrameParser::AdvancedMeasurement(TDLQPort& port) {
    IAdvancedMeasurement* advanced = fHooks.advancedMeasurement;
    if (!advanced)
        return;
    const std::string& ID = port.IDDevice();
    const auto series = advanced->Enabled(ID);
    if (!series)
        return;
    const TODPoint point{port.Value(), port.LastActivity()};
    if (series->running) {
        // A series gives the experiment one point: its last reading, carrying the result.
        if (const auto result = advanced->ResumeSeries(ID, point)) {
            port.SetRealValue(port.RealValue() + (*result - port.Value()));
            port.SetValue(*result);
        } else {
            port.SetDataAvailable(false);
        }
    } else if (port.Value() >= series->threshold) {
        if (advanced->StartSeries(ID, point))
            port.SetDataAvailable(false);
    }
}

TParsedPacket TFrameParser::ParsePacket(TDLQPort& port, const TDLQPort& holder) {
    auto scratch = std::make_unique<TDLQPort>();
    scratch->SetNickName(port.PortName());
    scratch->BorrowPort(port.Port());
    CopyPortState(*scratch, port);
    scratch->SetValue(port.Value());
    scratch->SetRealValue(port.RealValue());
    scratch->SetDataAvailable(false);
    scratch->SetFirstDataTimeStamp(port.FirstDataTimeStamp());
    scratch->SetLastActivity(holder.LastActivity());
    bool refused = false;
    const bool ok = ParseFrame(*scratch, holder.GetDataP(), &refused);
    return {std::move(scratch), !ok, refused};
}

void TFrameParser::ParseQueued(const TMergeSink& merge) {
    TDLQPort& ports = fGlobs.PortList;
    TPortsWithWork& work = fGlobs.PortsWithWork;
    std::vector<TPortsWithWork::TNoted> pending = work.Take(ports);
    for (size_t next = 0; next < pending.size();) {
        const TPortsWithWork::TNoted noted = std::move(pending[next++]);
        // A merge may have freed or dropped a port further on (a nested event loop).
        if (noted.alive.expired() || noted.port->iParent() != &ports)
            continue;
        TDLQPort& port = *noted.port;
        if (TDLQPort* queue = port.rxqueue()) {
            while (std::unique_ptr<TDLQPort> holder = queue->Take()) {
                TParsedPacket parsed = ParsePacket(port, *holder);
                holder.reset();
                if (merge && !parsed.refused)
                    merge(port, std::move(parsed));
            }
        }
        // Packets queued meanwhile on a port further on in the list are handled by this drain
        // in their place, the others by the next one.
        if (work.NotedSinceTake()) {
            pending.erase(pending.begin(), pending.begin() + std::ptrdiff_t(next));
            work.Restore(std::move(pending));
            const bool inPlace = !noted.alive.expired() && port.iParent() == &ports;
            pending = work.Take(ports, inPlace ? &port : nullptr);
            next = 0;
        }
    }
}

void TFrameParser::CheckParameters(TDLQPort& dlqp, std::span<const uint8_t> packet) {
    const size_t len = packet.size();
    if (std::find(std::begin(SetpointPacketLengths), std::end(SetpointPacketLengths), len) ==
        std::end(SetpointPacketLengths))
        return;
    const auto bytes = [&](size_t from, size_t to) {
        return std::string(packet.begin() + from, packet.begin() + to + 1);
    };

    ISetupFrameEditors* frames = fHooks.setupFrames;
    if (TfrDevFrame* frame = dlqp.DevFrame(); frames && frame) {
        std::string signature = bytes(12, 19) + bytes(25, 35);
        if (signature != frames->params(*frame)) {
            TSetpointTexts texts;
            texts.params = std::move(signature);
            texts.dseTemp =
                (packet[25] == '0' ? bytes(26, 26) : bytes(25, 26)) + "." + bytes(27, 27);
            texts.seVelocity = packet[16] == '0' ? bytes(17, 19) : bytes(16, 19);
            texts.seTime = packet[12] == '0' ? bytes(13, 13) : bytes(12, 13);
            texts.sereverse = packet[30] == '0' ? bytes(31, 31) : bytes(30, 31);
            texts.dseVolume = packet[34] == '0' ? bytes(35, 35) : bytes(34, 35);
            frames->SetSetpoints(*frame, texts);
        }
    }

    if (len == 55)
        return;
    // A damaged run digit tells nothing about the unit's state: no reconciliation this time.
    const auto digit = ToDigit(std::string_view(reinterpret_cast<const char*>(&packet[22]), 1));
    if (!digit)
        return;
    const std::string ID = bytes(39, 52);
    if (UnitIDFault(ID))
        return; // the packet itself is refused by the parser
    Reconcile(dlqp, ID, GetBitsRunStop(*digit));
}

void TFrameParser::Reconcile(TDLQPort& dlqp, const std::string& ID, uint8_t run) {
    TDeviceList& requests = fGlobs.deviceList;
    const std::optional<std::string> request = requests.Value(ID);
    if (!request) {
        // The unit changed its state by itself.
        if (IRunRequests* control = fHooks.runRequests)
            control->RunReportedByUnit(ID, run != 0);
    } else if (*request == "1") {
        // Run asks every unit, but a unit the operator left out must not be started; its request
        // stays and is followed up once the unit takes part again.
        if (run == 1)
            requests.Delete(ID);
        else if (dlqp.PortState() != TPortState::posIdle)
            dlqp.RunDevice();
    } else if (*request == "0") {
        if (run == 0)
            requests.Delete(ID);
        else
            dlqp.StopDevice();
    }
}

} // namespace kyt
