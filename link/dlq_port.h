#pragma once

#include "link/device_types.h"
#include "link/dlq_object.h"
#include "link/raw_data.h"
#include "link/saved_kyt_data.h"
#include "platform/clock.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace kyt {

class IPoster;
class TComm32;
class TfrDevFrame;

// One opened serial port and the unit behind it. The same class serves as list head (the port
// lists, each port's packet queue), as the parser's scratch port and as the holder of one received
// packet in a queue.
//
// A port owns its serial component, its packet queue and its growth-rate state; freeing the port
// frees all three, and destroying the component stops its threads. The setup frame and the form
// are the shell's objects, only referred to.
class TDLQPort : public TDLQTyped<TDLQPort> {
public:
    // Bytes a packet holder keeps.
    static constexpr int32_t MaxPacket = 128;

    // Idle, inactive, unidentified, without component and queue.
    TDLQPort();
    ~TDLQPort() override;

    // Gives the port a new serial component (poster, name, line speed, read-interval time-out
    // in ms) and an empty packet queue; clears Active, RXEventCounter and the held packet length,
    // sets xon.
    void SetPort(IPoster& poster, std::string PortName, uint32_t BaudRate, int32_t RxTimeout);
    // The serial component; null before SetPort.
    TComm32* Port() const { return fComm32; }
    // Makes comm (owned by another port) this port's component, so that commands sent through
    // this port reach that unit; drops a component of its own. The lender must outlive the use.
    void BorrowPort(TComm32* comm);
    // The component's port name; "" without a component.
    std::string PortName() const;

    // Entries of this head, compared ignoring (ASCII) case; null when none matches. FindPort
    // skips entries without a serial component.
    TDLQPort* FindID(std::string_view id) const;
    TDLQPort* FindNickName(std::string_view name) const;
    TDLQPort* FindPort(std::string_view name) const;
    // Entries of this head that are not identified units.
    int32_t NumOfUnknownPorts() const;

    // Takes over the set values of src: Velocity3, Temperature3, Period, DirChangeTime, Volume.
    void CopyDevParams(const TDLQPort& src);

    void SetCoefficients(const TCoefficients& Arr) { fCoefficients = Arr; }
    const TCoefficients& GetCoefficients() const { return fCoefficients; }

    TSavedKYTData GetSavedData() const;
    // Restores all but sPortName; the growth-rate fields only when the port has a TRawData.
    void SetSavedData(const TSavedKYTData& data);

    // Keeps the first min(len, MaxPacket) bytes.
    void SetData(const uint8_t* pbuf, int32_t len);
    std::span<const uint8_t> GetDataP() const { return {fdat.data(), static_cast<size_t>(flen)}; }
    // Copies min(held length, maxlen) bytes to pbuf and returns that count.
    int32_t GetData(uint8_t* pbuf, int32_t maxlen) const;

    // Minutes from FirstDataTimeStamp to LastActivity.
    float Minutes() const;
    // The experiment time as a stamp: whole days and the rest in ms, the days counted on from
    // today's day number.
    TTimeStamp RunTimeStamp(const IClock& clock) const;

    std::string_view PortStateToString() const { return PortStateName(fPortState); }
    std::string_view PortEventToString() const { return PortEventName(fPortEvent); }

    void DoCalc() {}

    // Commands to the unit. Each builds its frame and hands it to the serial component's write
    // queue, and txResult() then tells whether that worked; nothing else reports a failure (a
    // port without a component or with a stopped one hands nothing over). Measurement threads
    // send too: the component's write call and txResult() take any thread.
    void SetRunStop(uint8_t rs);
    void RunDevice();
    void StopDevice();
    // Run, a pause of 50 ms on the calling thread, then one OD reading.
    void Measure();
    // One frame of Measure (0: its Run, 1: the reading request), for callers that leave the
    // pause between them to a scheduler instead of sleeping.
    void SendMeasureFrame(size_t index);
    // Whole degrees, then the tenths, which go only when the first frame was handed over.
    void SetTemp(float temp);
    void SetVelocity(float val); // rpm
    void SetPeriod(float val);   // minutes
    void SetRSPeriod(float val); // seconds; 0 switches reverse spin off
    void SetVolume(float val);   // ml
    void GetParams();
    void SetID(std::string_view id);
    // The OD display code, at most 4 characters.
    void SetOD(std::string_view OD);
    void SetTemperatureCoefficients(long double A1, long double B1, long double A2, long double B2);
    // Sends nothing, and leaves txResult() as it was, for an empty name.
    void SetName(std::string_view nm);
    // A frame the caller built (MeasureFrames() sent one by one, without the pause on this
    // thread).
    void SendFrame(std::span<const uint8_t> frame) { Send(frame); }
    // Whether the last command reached the serial component's write queue.
    bool txResult() const { return ftxResult; }

    // Called on a head: hands every entry's component the watchdog byte, resp. the frame every
    // unit gets when the program closes. txResult() of the entries stays as it was.
    void WriteWatchdogToAll() const;
    void WriteExitStopToAll() const;

    bool Active() const { return fActive; } // the serial port was opened
    void SetActive(bool v) { fActive = v; }
    TPortState PortState() const { return fPortState; }
    void SetPortState(TPortState v) { fPortState = v; }
    // Arrival of the latest packet.
    TTimeStamp LastActivity() const { return fts; }
    void SetLastActivity(TTimeStamp v) { fts = v; }
    // Experiment start stamp.
    TTimeStamp FirstDataTimeStamp() const { return ffd; }
    void SetFirstDataTimeStamp(TTimeStamp v) { ffd = v; }
    // Packets accepted so far.
    int32_t RXEventCounter() const { return fdecnt; }
    void SetRXEventCounter(int32_t v) { fdecnt = v; }
    void* Form() const { return fForm; }
    void SetForm(void* v) { fForm = v; }
    TDLQobject* PortCurve() const { return fPortCurve; }
    void SetPortCurve(TDLQobject* v) { fPortCurve = v; }
    // Head of the received-packet queue; null before SetPort.
    TDLQPort* rxqueue() const { return frxq.get(); }
    // Expires when the port is freed, so that a note of the port finds out it is gone.
    std::weak_ptr<const void> Lifetime();
    bool xon() const { return fxon; }
    void Setxon(bool v) { fxon = v; }
    // Velocity, Period and Volume are recorded with Set...Value: SetVelocity, SetPeriod and
    // SetVolume are the commands that send a setpoint to the unit.
    float Velocity() const { return frpm; } // measured rpm
    void SetVelocityValue(float v) { frpm = v; }
    float Temperature() const { return ftmp; } // °C; on a connected port the last registered one
    void SetTemperature(float v) { ftmp = v; }
    float Period() const { return fperiod; } // measurement interval, minutes
    void SetPeriodValue(float v) { fperiod = v; }
    float Velocity3() const { return frpm3; } // set rpm
    void SetVelocity3(float v) { frpm3 = v; }
    uint8_t Status() const { return fstat; } // run bit reported by the unit
    void SetStatus(uint8_t v) { fstat = v; }
    float Temperature3() const { return ftmp3; } // set temperature, °C
    void SetTemperature3(float v) { ftmp3 = v; }
    float DirChangeTime() const { return fdirt; } // reverse-spin period, seconds
    void SetDirChangeTime(float v) { fdirt = v; }
    float Volume() const { return fvol; } // sample volume, ml
    void SetVolumeValue(float v) { fvol = v; }
    bool DataAvailable() const { return fDataAvail; } // the last update carried a new OD
    void SetDataAvailable(bool v) { fDataAvail = v; }
    bool MustReg() const { return fMustReg; } // the last update is to be registered
    void SetMustReg(bool v) { fMustReg = v; }
    TPortEvent PortEvent() const { return fPortEvent; }
    void SetPortEvent(TPortEvent v) { fPortEvent = v; }
    TDevType DevType() const { return fDevType; }
    void SetDevType(TDevType v) { fDevType = v; }
    // The unit's series in the live plots; -1 until the unit identified itself (no plot takes
    // a point of -1).
    int32_t CurveID() const { return fCurveID; }
    void SetCurveID(int32_t v) { fCurveID = v; }
    uint32_t Color() const { return fColor; } // 24-bit RGB
    void SetColor(uint32_t v) { fColor = v; }
    // Growth-rate state; null on scratch ports and packet holders.
    TRawData* RawData() const { return fRawData.get(); }
    void SetRawData(std::unique_ptr<TRawData> v) { fRawData = std::move(v); }
    int32_t WaveLen() const { return fWaveLen; } // nm
    void SetWaveLen(int32_t v) { fWaveLen = v; }
    const std::string& IDDevice() const { return fIDDevice; } // 14 characters once identified
    void SetIDDevice(std::string v) { fIDDevice = std::move(v); }
    const std::string& ProgramVersionDevice() const { return fProgramVersionDevice; }
    void SetProgramVersionDevice(std::string v) { fProgramVersionDevice = std::move(v); }
    TfrDevFrame* DevFrame() const { return fFrame; }
    void SetDevFrame(TfrDevFrame* v) { fFrame = v; }
    // A port's baseline is a single real, kept in the slot every node has.
    float Baseline() const { return static_cast<float>(TDLQobject::Baseline()); }
    void SetBaseline(float v) { TDLQobject::SetBaseline(v); }

private:
    // Hands the frame to the component; false without one or when it refuses.
    bool HandOver(std::span<const uint8_t> frame) const;
    void Send(std::span<const uint8_t> frame) { ftxResult = HandOver(frame); }

    bool fActive = false;
    TPortState fPortState = TPortState::posIdle;
    TTimeStamp fts;
    TTimeStamp ffd;
    int32_t fdecnt = 0;
    void* fForm = nullptr; // never read
    TDLQobject* fPortCurve = nullptr;
    std::atomic<bool> ftxResult = false; // commands may come from measurement threads
    std::array<uint8_t, MaxPacket> fdat{};
    int32_t flen = 0;
    bool fxon = false;
    float frpm = 0;
    float ftmp = 0;
    float fperiod = 0;
    float frpm3 = 0;
    uint8_t fstat = 0;
    float ftmp3 = 0;
    float fdirt = 0;
    float fvol = 0;
    bool fDataAvail = false;
    bool fMustReg = false;
    TPortEvent fPortEvent = TPortEvent::peNone;
    TDevType fDevType = TDevType::dtUnknown;
    int32_t fCurveID = -1;
    uint32_t fColor = 0;
    int32_t fWaveLen = 0;
    std::string fIDDevice;
    std::string fProgramVersionDevice;
    TfrDevFrame* fFrame = nullptr;
    TCoefficients fCoefficients;
    // Freed in reverse order: the queue, then the component (stopping its threads), then the
    // growth-rate state.
    std::unique_ptr<TRawData> fRawData;
    std::unique_ptr<TComm32> fOwnedComm;
    TComm32* fComm32 = nullptr; // fOwnedComm or a borrowed component
    std::unique_ptr<TDLQPort> frxq;
    std::shared_ptr<const void> fLifetime; // made when first asked for
};

} // namespace kyt
