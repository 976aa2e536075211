/*
 * Implements the port: giving it an owned or borrowed serial component, searching and counting the
 * entries of a head's list, saving and restoring a unit's document record, holding one received
 * packet, and the unit commands. Each command gets its bytes from a frame builder and goes through
 * Send, which stores HandOver's result in the atomic ftxResult. HandOver writes only through
 * fComm32, so a scratch port that borrowed another port's component reaches that unit. The
 * head-only methods walk from Next() until the head comes back, so an empty head finds nothing and
 * counts 0.
 */
#include "link/dlq_port.h"

#include "link/comm32.h"
#include "link/host_frames.h"
#include "link/kyt_helpers.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>

namespace kyt {

namespace {} // namespace

TDLQPort::TDLQPort() = default;

TDLQPort::~TDLQPort() = default;

// Assigning fOwnedComm frees any earlier component before fComm32 is repointed, and the new frxq
// frees every holder still queued on the old queue.
void TDLQPort::SetPort(IPoster& poster, std::string PortName, uint32_t BaudRate,
                       int32_t RxTimeout) {
    auto comm = std::make_unique<TComm32>(poster);
    comm->SetCommPort(std::move(PortName));
    comm->SetBaudRate(BaudRate);
    comm->SetRxTimeout(RxTimeout);
    fOwnedComm = std::move(comm);
    fComm32 = fOwnedComm.get();
    fActive = false;
    fdecnt = 0;
    flen = 0;
    fxon = true;
    frxq = std::make_unique<TDLQPort>();
}

// The shared token carries no data; only its owner matters. It is destroyed with the port, which
// expires every weak_ptr handed out here, including those taken before a later call.
std::weak_ptr<const void> TDLQPort::Lifetime() {
    if (!fLifetime)
        fLifetime = std::make_shared<const char>(0);
    return fLifetime;
}

void TDLQPort::BorrowPort(TComm32* comm) {
    // Without this check, lending the port its own component would free it through reset() and
    // leave fComm32 dangling.
    if (comm == fOwnedComm.get())
        return;
    fOwnedComm.reset();
    fComm32 = comm;
}

std::string TDLQPort::PortName() const {
    return fComm32 ? fComm32->CommPort() : std::string();
}

TDLQPort* TDLQPort::FindID(std::string_view id) const {
    for (TDLQPort* p = Next(); p != this; p = p->Next())
        if (SameText(p->fIDDevice, id))
            return p;
    return nullptr;
}

TDLQPort* TDLQPort::FindNickName(std::string_view name) const {
    for (TDLQPort* p = Next(); p != this; p = p->Next())
        if (SameText(p->NickName(), name))
            return p;
    return nullptr;
}

TDLQPort* TDLQPort::FindPort(std::string_view name) const {
    for (TDLQPort* p = Next(); p != this; p = p->Next())
        if (p->fComm32 && SameText(p->fComm32->CommPort(), name))
            return p;
    return nullptr;
}

int32_t TDLQPort::NumOfUnknownPorts() const {
    int32_t n = 0;
    // Counts every type other than dtKYT, so both unidentified ports and any other type count as
    // unknown.
    for (const TDLQPort* p = Next(); p != this; p = p->Next())
        if (p->fDevType != TDevType::dtKYT)
            ++n;
    return n;
}

void TDLQPort::CopyDevParams(const TDLQPort& src) {
    frpm3 = src.frpm3;
    ftmp3 = src.ftmp3;
    fperiod = src.fperiod;
    fdirt = src.fdirt;
    fvol = src.fvol;
}

TSavedKYTData TDLQPort::GetSavedData() const {
    // A port without growth-rate state saves that of a fresh one.
    const TRawData none;
    const TRawData& rd = fRawData ? *fRawData : none;
    TSavedKYTData d;
    d.sCurveID = fCurveID;
    d.sIDDevice = fIDDevice;
    d.sNickName = NickName();
    d.sPortName = PortName();
    d.sLen = rd.ActualLen();
    d.sDalen = rd.DynArrLen();
    d.sGrowthRate = rd.GetGrowthRate();
    d.sColor = fColor;
    d.sAlpha = rd.Alpha();
    // Value and RealValue are long double on the node but are stored as float in the record.
    d.sValue = static_cast<float>(Value());
    d.sHertz = Hertz();
    d.sWaveLen = fWaveLen;
    d.sRealValue = static_cast<float>(RealValue());
    d.sBaseline = Baseline();
    d.sGrowthRateTime = rd.GetGrowthRateTime();
    d.sGrowthRateLength = rd.GetGrowthRateLength();
    d.sPortState = PortState();
    return d;
}

void TDLQPort::SetSavedData(const TSavedKYTData& data) {
    fCurveID = data.sCurveID;
    fIDDevice = data.sIDDevice;
    SetNickName(data.sNickName);
    // Without a TRawData the growth-rate fields of data are dropped, but sValue still reaches the
    // node through SetValue below.
    if (fRawData) {
        fRawData->SetActualLen(data.sLen);
        fRawData->SetDynArrLen(data.sDalen);
        fRawData->SetGrowthRate(data.sGrowthRate);
        fRawData->SetGrowthRateTime(data.sGrowthRateTime);
        fRawData->SetGrowthRateLength(data.sGrowthRateLength);
        fRawData->SetAlpha(data.sAlpha);
        fRawData->SetValue(data.sValue);
    }
    SetValue(data.sValue);
    SetRealValue(data.sRealValue);
    SetHertz(data.sHertz);
    fWaveLen = data.sWaveLen;
    fColor = data.sColor;
    SetBaseline(data.sBaseline);
}

void TDLQPort::SetData(const uint8_t* pbuf, int32_t len) {
    // A null pbuf or a negative len leaves an empty packet. For example, len 200 keeps 128 bytes
    // and len -5 keeps 0.
    const int32_t n = pbuf ? std::clamp(len, 0, MaxPacket) : 0;
    if (n > 0)
        std::memcpy(fdat.data(), pbuf, static_cast<size_t>(n));
    flen = n;
}

int32_t TDLQPort::GetData(uint8_t* pbuf, int32_t maxlen) const {
    // A negative maxlen gives n <= 0, so nothing is copied and 0 is returned.
    const int32_t n = std::min(flen, maxlen);
    if (n <= 0 || !pbuf)
        return 0;
    std::memcpy(pbuf, fdat.data(), static_cast<size_t>(n));
    return n;
}

float TDLQPort::Minutes() const {
    return MinutesBetween(ffd, fts);
}

TTimeStamp TDLQPort::RunTimeStamp(const IClock& clock) const {
    return ElapsedStamp(Minutes(), clock.now().Date);
}

bool TDLQPort::HandOver(std::span<const uint8_t> frame) const {
    // WriteCommData takes a 16-bit count, so a frame over 65535 bytes is refused instead of being
    // cut short.
    if (!fComm32 || frame.empty() || frame.size() > std::numeric_limits<uint16_t>::max())
        return false;
    return fComm32->WriteCommData(frame.data(), static_cast<uint16_t>(frame.size()));
}

void TDLQPort::SetRunStop(uint8_t rs) {
    Send(SetRunStopFrame(rs));
}

void TDLQPort::RunDevice() {
    Send(RunDeviceFrame());
}

void TDLQPort::StopDevice() {
    Send(StopDeviceFrame());
}

void TDLQPort::Measure() {
    const auto frames = MeasureFrames();
    Send(frames[0]);
    // The unit needs the run command settled before it takes the reading.
    std::this_thread::sleep_for(MeasurePause);
    Send(frames[1]);
}

void TDLQPort::SendMeasureFrame(size_t index) {
    const auto frames = MeasureFrames();
    Send(frames.at(index));
}

void TDLQPort::SetTemp(float temp) {
    const auto frames = SetTempFrames(temp);
    Send(frames[0]);
    // The tenths frame depends on the first frame's hand-over. When it is sent, ftxResult then
    // holds the result of the second frame.
    if (ftxResult)
        Send(frames[1]);
}

void TDLQPort::SetVelocity(float val) {
    Send(SetVelocityFrame(val));
}

void TDLQPort::SetPeriod(float val) {
    Send(SetPeriodFrame(val));
}

void TDLQPort::SetRSPeriod(float val) {
    Send(SetRSPeriodFrame(val));
}

void TDLQPort::SetVolume(float val) {
    Send(SetVolumeFrame(val));
}

void TDLQPort::GetParams() {
    Send(GetParamsFrame());
}

void TDLQPort::SetID(std::string_view id) {
    Send(SetIDFrame(id));
}

void TDLQPort::SetOD(std::string_view OD) {
    Send(SetODFrame(OD));
}

void TDLQPort::SetTemperatureCoefficients(long double A1, long double B1, long double A2,
                                          long double B2) {
    Send(SetTemperatureCoefficientsFrame(A1, B1, A2, B2));
}

void TDLQPort::SetName(std::string_view nm) {
    // An empty frame from the builder skips Send, so ftxResult keeps the previous command's
    // result.
    const auto frame = SetNameFrame(nm);
    if (!frame.empty())
        Send(frame);
}

void TDLQPort::WriteWatchdogToAll() const {
    // The frame is built once and shared by all entries. Entries without a component are skipped
    // by HandOver's null check.
    const auto frame = WatchdogFrame();
    for (const TDLQPort* p = Next(); p != this; p = p->Next())
        p->HandOver(frame);
}

void TDLQPort::WriteExitStopToAll() const {
    const auto frame = ExitStopFrame();
    for (const TDLQPort* p = Next(); p != this; p = p->Next())
        p->HandOver(frame);
}

} // namespace kyt
