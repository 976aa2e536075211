#include "link/xml_rec.h"

#include "link/kyt_helpers.h"

#include <cmath>
#include <filesystem>
#include <system_error>

namespace kyt {

namespace {} // namespace

TXMLRec::~TXMLRec() {
    // Unchain the stack one document at a time rather than by nested destructors.
    while (fStkTop)
        fStkTop = std::move(fStkTop->fStkTop);
}

TXMLRec* TXMLRec::GiveTs(std::unique_ptr<TXMLRec> obj) {
    if (!obj)
        return nullptr;
    const float minutes = obj->Minutes();
    for (TXMLRec* p = Next(); p != this; p = p->Next())
        if (p->Minutes() > minutes)
            return p->Insert(std::move(obj));
    return Give(std::move(obj));
}

float TXMLRec::Minutes() const {
    return MinutesBetween(ffd, fts);
}

TTimeStamp TXMLRec::RunTimeStamp(const IClock& clock) const {
    return ElapsedStamp(Minutes(), clock.now().Date);
}

std::unique_ptr<TXMLRec> TXMLRec::Clone() const {
    auto c = std::make_unique<TXMLRec>();
    c->fActive = fActive;
    c->fPortState = fPortState;
    c->fts = fts;
    c->ffd = ffd;
    c->frpm = frpm;
    c->frpm3 = frpm3;
    c->ftmp = ftmp;
    c->ftmp3 = ftmp3;
    c->fperiod = fperiod;
    c->fstat = fstat;
    c->fdirt = fdirt;
    c->fvol = fvol;
    c->fPortEvent = fPortEvent;
    c->fDevType = fDevType;
    c->fWaveLen = fWaveLen;
    c->fPortName = fPortName;
    c->fExperiment = fExperiment;
    c->SetNickName(NickName());
    c->fFileName = fFileName;
    c->fd1 = fd1;
    c->SetValue(Value());
    c->fIDDevice = fIDDevice;
    c->fProgramVersionDevice = fProgramVersionDevice;
    c->SetBaseline(Baseline());
    return c;
}

TXMLRec* TXMLRec::FindPort(std::string_view name) const {
    for (TXMLRec* p = Next(); p != this; p = p->Next())
        if (SameText(p->fPortName, name))
            return p;
    return nullptr;
}

TXMLRec* TXMLRec::FindID(std::string_view name) const {
    for (TXMLRec* p = Next(); p != this; p = p->Next())
        if (SameText(p->fIDDevice, name))
            return p;
    return nullptr;
}

TXMLRec* TXMLRec::NewRxQueue() {
    frxq = std::make_unique<TXMLRec>();
    return frxq.get();
}

void TXMLRec::Push(std::unique_ptr<TXMLRec> obj) {
    if (!obj)
        return;
    obj->fStkTop = std::move(fStkTop);
    fStkTop = std::move(obj);
    ++fStkCnt;
}

std::unique_ptr<TXMLRec> TXMLRec::Pop() {
    if (!fStkTop)
        return nullptr;
    std::unique_ptr<TXMLRec> top = std::move(fStkTop);
    fStkTop = std::move(top->fStkTop);
    if (fStkCnt > 0)
        --fStkCnt;
    return top;
}

std::string TXMLRec::DocumentPath(std::string_view pathOrCaption) {
    constexpr std::string_view Loaded = " (Loaded)";
    if (pathOrCaption.ends_with(Loaded))
        pathOrCaption.remove_suffix(Loaded.size());
    if (pathOrCaption.empty())
        return {};
    std::error_code error;
    std::filesystem::path path =
        std::filesystem::absolute(std::filesystem::path(pathOrCaption), error);
    if (error)
        path = std::filesystem::path(pathOrCaption);
    return path.lexically_normal().string();
}

bool TXMLRec::Matches(std::string_view DocName) const {
    return !fFileName.empty() && DocumentPath(fFileName) == DocumentPath(DocName);
}

TXMLRec* TXMLRec::FindDoc(std::string_view DocName) const {
    for (TXMLRec* doc = fStkTop.get(); doc; doc = doc->fStkTop.get())
        if (doc->Matches(DocName))
            return doc;
    return nullptr;
}

bool TXMLRec::DeleteDoc(std::string_view DocName) {
    if (!FindDoc(DocName))
        return false;
    // Lift the documents above the match aside, drop the match, put the others back in order.
    TXMLRec aside;
    std::unique_ptr<TXMLRec> doc = Pop();
    while (!doc->Matches(DocName)) {
        aside.Push(std::move(doc));
        doc = Pop();
    }
    doc.reset();
    while (auto moved = aside.Pop())
        Push(std::move(moved));
    return true;
}

} // namespace kyt
