#pragma once

#include "link/device_types.h"
#include "link/dlq_object.h"
#include "link/text_pool.h"
#include "platform/clock.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace kyt {

// A record of a reopened experiment document, on one of three levels: the document (head of its
// unit records, found by FileName), one unit (its rxqueue heads its rows) or one row. Rows carry
// their measurement in slots of the names a port has (Value, RealValue, Baseline, Hertz,
// ODnormal, NickName); field meanings and units are those of the port record. A document stores
// its measurements as floats, so a row keeps them so: a value set is taken as a float. Names,
// ports and IDs are pooled texts (PooledText).
//
// Reopened documents form a stack owned by the record it was built on (the main window's
// fXMLDocs): Push hands a document over, Pop and DeleteDoc take it back off.
class TXMLRec : public TDLQTyped<TXMLRec, TDLQlist> {
public:
    TXMLRec() = default;
    ~TXMLRec() override;

    // Inserts obj before the first entry whose Minutes() is greater, else at the tail, so that
    // entries stay in time order and equal times keep their order of arrival. Returns obj.
    TXMLRec* GiveTs(std::unique_ptr<TXMLRec> obj);

    // Minutes from FirstDataTimeStamp to LastActivity.
    float Minutes() const;
    // The elapsed time as a stamp: whole days and the rest in ms, the days counted on from
    // today's day number.
    TTimeStamp RunTimeStamp(const IClock& clock) const;

    // A free copy of the row's fields; CurveID, Color, RealValue, Hertz, ODnormal, the rows and
    // the stack links are not copied.
    std::unique_ptr<TXMLRec> Clone() const;

    // Entries of this head whose PortName / IDDevice equals the text ignoring (ASCII) case; null
    // when none does.
    TXMLRec* FindPort(std::string_view name) const;
    TXMLRec* FindID(std::string_view name) const;

    std::string_view PortStateToString() const { return PortStateName(fPortState); }
    std::string_view PortEventToString() const { return PortEventName(fPortEvent); }

    // The row list of a unit record; null until made.
    TXMLRec* rxqueue() const { return fHead ? fHead->rxq.get() : nullptr; }
    // Gives the record an empty row list (dropping rows it had) and returns it.
    TXMLRec* NewRxQueue();

    // The document stack, called on its owner.
    // Puts obj on top; nothing for a null obj.
    void Push(std::unique_ptr<TXMLRec> obj);
    // Takes the top document off; null when the stack is empty.
    std::unique_ptr<TXMLRec> Pop();
    // From the top down, the first document whose FileName is the path DocName names (both
    // made absolute and normal, DocumentPath), so a tab caption of path + " (Loaded)" finds its
    // own document and "y/x/run.kyd" is not taken for "x/run.kyd". A document without a file
    // name is never found.
    TXMLRec* FindDoc(std::string_view DocName) const;
    // The path a document is known by: absolute and lexically normal; a tab caption's
    // " (Loaded)" is taken off first.
    static std::string DocumentPath(std::string_view pathOrCaption);
    // Frees the document FindDoc would find; the others keep their order. False, with the stack
    // as it was, when there is none.
    bool DeleteDoc(std::string_view DocName);
    TXMLRec* TopOfStack() const { return fHead ? fHead->StkTop.get() : nullptr; }
    int32_t StackCount() const { return fHead ? fHead->StkCnt : 0; }

    bool Active() const { return fActive; }
    void SetActive(bool v) { fActive = v; }
    TPortState PortState() const { return fPortState; }
    void SetPortState(TPortState v) { fPortState = v; }
    // The row's time stamp.
    TTimeStamp LastActivity() const { return fts; }
    void SetLastActivity(TTimeStamp v) { fts = v; }
    // The start stamp the row's elapsed time counts from.
    TTimeStamp FirstDataTimeStamp() const { return ffd; }
    void SetFirstDataTimeStamp(TTimeStamp v) { ffd = v; }
    int32_t RXEventCounter() const { return fdecnt; }
    void SetRXEventCounter(int32_t v) { fdecnt = v; }
    float Velocity() const { return frpm; }
    void SetVelocity(float v) { frpm = v; }
    float Temperature() const { return ftmp; }
    void SetTemperature(float v) { ftmp = v; }
    float Period() const { return fperiod; }
    void SetPeriod(float v) { fperiod = v; }
    float Velocity3() const { return frpm3; }
    void SetVelocity3(float v) { frpm3 = v; }
    uint8_t Status() const { return fstat; }
    void SetStatus(uint8_t v) { fstat = v; }
    float Temperature3() const { return ftmp3; }
    void SetTemperature3(float v) { ftmp3 = v; }
    float DirChangeTime() const { return fdirt; }
    void SetDirChangeTime(float v) { fdirt = v; }
    float Volume() const { return fvol; }
    void SetVolume(float v) { fvol = v; }
    // Smoothed growth rate at this row; the reader gives -999 before a unit's second OD point.
    float d1() const { return fd1; }
    void Setd1(float v) { fd1 = v; }
    TPortEvent PortEvent() const { return fPortEvent; }
    void SetPortEvent(TPortEvent v) { fPortEvent = v; }
    TDevType DevType() const { return fDevType; }
    void SetDevType(TDevType v) { fDevType = v; }
    int32_t CurveID() const { return fCurveID; }
    void SetCurveID(int32_t v) { fCurveID = v; }
    uint32_t Color() const { return fColor; }
    void SetColor(uint32_t v) { fColor = v; }
    int32_t WaveLen() const { return fWaveLen; }
    void SetWaveLen(int32_t v) { fWaveLen = v; }
    const std::string& PortName() const { return *fPortName; }
    void SetPortName(std::string_view v) { fPortName = &PooledText(v); }
    // The same text as `other`'s, without looking it up again.
    void SharePortName(const TXMLRec& other) { fPortName = other.fPortName; }
    const std::string& experiment() const { return fHead ? fHead->Experiment : Empty(); }
    void Setexperiment(std::string v) { SetHeadText(&THead::Experiment, std::move(v)); }
    // Full path the document was read from.
    const std::string& FileName() const { return fHead ? fHead->FileName : Empty(); }
    void SetFileName(std::string v) { SetHeadText(&THead::FileName, std::move(v)); }
    // Carried for the document reader; nothing reads it back.
    TXMLRec* ActiveDoc() const { return fHead ? fHead->ActiveDoc : nullptr; }
    void SetActiveDoc(TXMLRec* v) {
        if (v || fHead)
            Head().ActiveDoc = v;
    }
    const std::string& IDDevice() const { return *fIDDevice; }
    void SetIDDevice(std::string_view v) { fIDDevice = &PooledText(v); }
    void ShareIDDevice(const TXMLRec& other) { fIDDevice = other.fIDDevice; }

    long double Value() const { return fValue; } // OD after baseline subtraction
    void SetValue(long double v) { fValue = static_cast<float>(v); }
    long double RealValue() const { return fRealValue; } // calibrated OD before baseline
    void SetRealValue(long double v) { fRealValue = static_cast<float>(v); }
    long double Baseline() const { return fBaseline; }
    void SetBaseline(long double v) { fBaseline = static_cast<float>(v); }
    long double ODnormal() const { return fODnormal; }
    void SetODnormal(long double v) { fODnormal = static_cast<float>(v); }
    int32_t Hertz() const { return fHertz; }
    void SetHertz(int32_t v) { fHertz = v; }
    int32_t Counter() const { return fCounter; }
    void SetCounter(int32_t v) { fCounter = v; }
    const std::string& NickName() const { return *fNick; }
    void SetNickName(std::string_view v) { fNick = &PooledText(v); }
    void ShareNickName(const TXMLRec& other) { fNick = other.fNick; }
    const std::string& ProgramVersionDevice() const {
        return fHead ? fHead->ProgramVersionDevice : Empty();
    }
    void SetProgramVersionDevice(std::string v) {
        SetHeadText(&THead::ProgramVersionDevice, std::move(v));
    }

private:
    // What documents, units and the stack owner hold and a million rows do without: made when
    // first set.
    struct THead {
        std::unique_ptr<TXMLRec> rxq;
        std::string Experiment;
        std::string FileName;
        // On the stack owner: the top document; on a document: the one below it.
        std::unique_ptr<TXMLRec> StkTop;
        int32_t StkCnt = 0;
        TXMLRec* ActiveDoc = nullptr;
        std::string ProgramVersionDevice;
    };

    static const std::string& Empty();
    THead& Head();
    void SetHeadText(std::string THead::*field, std::string v);
    bool Matches(std::string_view DocName) const;

    // Small fields first, so that a row packs tightly.
    int32_t fHertz = 0; // in the room after the list's count
    TTimeStamp fts;
    TTimeStamp ffd;
    int32_t fdecnt = 0;
    float frpm = 0;
    float ftmp = 0;
    float fperiod = 0;
    float frpm3 = 0;
    float ftmp3 = 0;
    float fdirt = 0;
    float fvol = 0;
    float fd1 = 0;
    TPortState fPortState = TPortState::posIdle;
    TPortEvent fPortEvent = TPortEvent::peNone;
    TDevType fDevType = TDevType::dtUnknown;
    int32_t fCurveID = 0;
    uint32_t fColor = 0;
    int32_t fWaveLen = 0;
    bool fActive = false;
    uint8_t fstat = 0;
    int32_t fCounter = 0;
    float fValue = 0;
    float fRealValue = 0;
    float fBaseline = 0;
    float fODnormal = 0;
    std::unique_ptr<THead> fHead;
    const std::string* fPortName = &PooledText({});
    const std::string* fIDDevice = &PooledText({});
    const std::string* fNick = &PooledText({});
};

} // namespace kyt
