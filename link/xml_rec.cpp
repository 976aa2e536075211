/*
 * Implements the record tree of reopened experiment documents: circular lists of unit and row
 * records, plus a stack of documents chained through each document's lazily made head. A head text
 * reads as a shared empty string until it is set. Push, Pop, FindDoc and DeleteDoc walk the chain
 * from the owner's top through each document's StkTop link, and the destructor takes the chain
 * apart in a loop.
 */
#include "link/xml_rec.h"

#include "link/kyt_helpers.h"

#include <cmath>
#include <filesystem>
#include <system_error>

namespace kyt {

TXMLRec::~TXMLRec() {
    // Unchain the stack one document at a time rather than by nested destructors.
    if (fHead)
        while (fHead->StkTop) {
            // Takes the document below the top out of the top's link. Assigning it as the new top
            // then destroys the old top with an empty link, so no destructor recurses down the
            // stack.
            std::unique_ptr<TXMLRec> below =
                fHead->StkTop->fHead ? std::move(fHead->StkTop->fHead->StkTop) : nullptr;
            fHead->StkTop = std::move(below);
        }
}

const std::string& TXMLRec::Empty() {
    static const std::string empty;
    return empty;
}

TXMLRec::THead& TXMLRec::Head() {
    if (!fHead)
        fHead = std::make_unique<THead>();
    return *fHead;
}

void TXMLRec::SetHeadText(std::string THead::*field, std::string v) {
    // Setting an empty text on a record without a head changes nothing a reader can see, so no
    // head is made for it.
    if (!v.empty() || fHead)
        Head().*field = std::move(v);
}

TXMLRec* TXMLRec::GiveTs(std::unique_ptr<TXMLRec> obj) {
    if (!obj)
        return nullptr;
    const float minutes = obj->Minutes();
    // Walks the circular list from the first entry until it comes back to this head. For times 1,
    // 2, 2, 5, a new 2 goes in before the 5.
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
    // Head texts go through the setters, so a row whose texts are empty gets no head.
    // RXEventCounter and Counter also stay at zero in the copy.
    c->Setexperiment(experiment());
    c->SetNickName(NickName());
    c->SetFileName(FileName());
    c->fd1 = fd1;
    c->SetValue(Value());
    c->fIDDevice = fIDDevice;
    c->SetProgramVersionDevice(ProgramVersionDevice());
    c->SetBaseline(Baseline());
    return c;
}

TXMLRec* TXMLRec::FindPort(std::string_view name) const {
    for (TXMLRec* p = Next(); p != this; p = p->Next())
        if (SameText(*p->fPortName, name))
            return p;
    return nullptr;
}

TXMLRec* TXMLRec::FindID(std::string_view name) const {
    for (TXMLRec* p = Next(); p != this; p = p->Next())
        if (SameText(*p->fIDDevice, name))
            return p;
    return nullptr;
}

TXMLRec* TXMLRec::NewRxQueue() {
    Head().rxq = std::make_unique<TXMLRec>();
    return fHead->rxq.get();
}

void TXMLRec::Push(std::unique_ptr<TXMLRec> obj) {
    if (!obj)
        return;
    THead& head = Head();
    // The link to the document below lives in obj's own head, so pushing gives obj a head.
    obj->Head().StkTop = std::move(head.StkTop);
    head.StkTop = std::move(obj);
    ++head.StkCnt;
}

std::unique_ptr<TXMLRec> TXMLRec::Pop() {
    if (!fHead || !fHead->StkTop)
        return nullptr;
    std::unique_ptr<TXMLRec> top = std::move(fHead->StkTop);
    // The popped document's link is moved out, so it comes back detached from the rest of the
    // stack.
    if (top->fHead)
        fHead->StkTop = std::move(top->fHead->StkTop);
    if (fHead->StkCnt > 0)
        --fHead->StkCnt;
    return top;
}

std::string TXMLRec::DocumentPath(std::string_view pathOrCaption) {
    constexpr std::string_view Loaded = " (Loaded)";
    if (pathOrCaption.ends_with(Loaded))
        pathOrCaption.remove_suffix(Loaded.size());
    if (pathOrCaption.empty())
        return {};
    std::error_code error;
    // If making the path absolute fails, the path is used as given. From /work, "x/../x/run.kyd
    // (Loaded)" gives "/work/x/run.kyd".
    std::filesystem::path path =
        std::filesystem::absolute(std::filesystem::path(pathOrCaption), error);
    if (error)
        path = std::filesystem::path(pathOrCaption);
    return path.lexically_normal().string();
}

bool TXMLRec::Matches(std::string_view DocName) const {
    return !FileName().empty() && DocumentPath(FileName()) == DocumentPath(DocName);
}

TXMLRec* TXMLRec::FindDoc(std::string_view DocName) const {
    for (TXMLRec* doc = TopOfStack(); doc; doc = doc->TopOfStack())
        if (doc->Matches(DocName))
            return doc;
    return nullptr;
}

bool TXMLRec::DeleteDoc(std::string_view DocName) {
    // Checking first guarantees that the loop below meets a match before the stack runs empty, so
    // Pop never returns null there.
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
    // Popping the aside stack reverses the order again. For A, B, C with B deleted, A goes back on
    // top of C, and StkCnt ends one lower.
    while (auto moved = aside.Pop())
        Push(std::move(moved));
    return true;
}

} // namespace kyt
