#pragma once

#include <array>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace kyt {

// Node and head of a circular doubly linked list. A head is a sentinel of the same class: an empty
// head links to itself, its first entry is Next() and a walk stops when the head comes back.
//
// A list owns its entries: Give, Append and Insert take ownership, Take and Remove hand it back,
// and a head frees its remaining entries when cleared or destroyed. A node that is in no list
// belongs to whoever holds it, so RemoveAndFree on such a node does nothing.
class TDLQlist {
public:
    TDLQlist() = default;
    virtual ~TDLQlist();
    TDLQlist(const TDLQlist&) = delete;
    TDLQlist& operator=(const TDLQlist&) = delete;

    // Makes this an empty head, freeing any entries it still holds.
    virtual void Init();
    // Frees every entry.
    virtual void Clear();

    // Appends obj at the tail of this head's list and returns it; nothing for a null obj.
    TDLQlist* Give(std::unique_ptr<TDLQlist> obj);
    // Unlinks and returns the first entry; null when the list is empty.
    std::unique_ptr<TDLQlist> Take();
    // True on an empty head. (Spelled Eof: EOF is a macro of the C library.)
    bool Eof() const { return linkfor_ == this; }
    // The node num links after the head: 0 is the head, 1 the first entry; null when num is
    // negative or exceeds the count.
    TDLQlist* EntryByNum(int32_t num) const;
    TDLQlist* Next() const { return linkfor_; }
    TDLQlist* Prev() const { return linkback_; }

    // Unlinks this node from its list and hands it back; null when it is in no list.
    [[nodiscard]] std::unique_ptr<TDLQlist> Remove();
    // Unlinks and frees this node. Nothing happens to a node that is in no list.
    void RemoveAndFree();
    // Inserts mce right after / right before this node, in the same list (on a head: at the
    // front / at the tail of its own list). Returns mce; nothing for a null mce.
    TDLQlist* Append(std::unique_ptr<TDLQlist> mce);
    TDLQlist* Insert(std::unique_ptr<TDLQlist> mce);

    // The head this node was given to; null for a head or a free node.
    TDLQlist* iParent() const { return parent_; }
    // Number of entries; kept in the head.
    int32_t NumOfEntries() const { return numOfEntr_; }

private:
    // Links mce between prev and next, as an entry of head.
    static TDLQlist* Link(TDLQlist* head, TDLQlist* prev, TDLQlist* next,
                          std::unique_ptr<TDLQlist> mce);
    void Unlink();
    void FreeEntries();
    // The head of the list this node walks in: its parent, or itself when it is a head.
    TDLQlist* OwnList() { return parent_ ? parent_ : this; }

    TDLQlist* linkfor_ = this;
    TDLQlist* linkback_ = this;
    TDLQlist* parent_ = nullptr;
    int32_t numOfEntr_ = 0;
};

class TDLQobject;

// The list operations typed for lists whose head and entries are all of class T (ports, packet
// holders, document records): T derives from TDLQTyped<T> (or TDLQTyped<T, TDLQlist> for a
// node without the measurement slots).
template <class T, class Base = TDLQobject>
class TDLQTyped : public Base {
public:
    T* Give(std::unique_ptr<T> obj) { return Cast(TDLQlist::Give(std::move(obj))); }
    std::unique_ptr<T> Take() { return Own(TDLQlist::Take()); }
    T* EntryByNum(int32_t num) const { return Cast(TDLQlist::EntryByNum(num)); }
    T* Next() const { return Cast(TDLQlist::Next()); }
    T* Prev() const { return Cast(TDLQlist::Prev()); }
    T* iParent() const { return Cast(TDLQlist::iParent()); }
    [[nodiscard]] std::unique_ptr<T> Remove() { return Own(TDLQlist::Remove()); }
    T* Append(std::unique_ptr<T> mce) { return Cast(TDLQlist::Append(std::move(mce))); }
    T* Insert(std::unique_ptr<T> mce) { return Cast(TDLQlist::Insert(std::move(mce))); }

protected:
    TDLQTyped() = default;

private:
    static T* Cast(TDLQlist* p) {
        assert(p == nullptr || dynamic_cast<T*>(p) != nullptr);
        return static_cast<T*>(p);
    }
    static std::unique_ptr<T> Own(std::unique_ptr<TDLQlist> p) {
        return std::unique_ptr<T>(Cast(p.release()));
    }
};

// A list node that carries the measurement slots ports and packet holders share.
class TDLQobject : public TDLQTyped<TDLQobject, TDLQlist> {
public:
    TDLQobject() = default;

    long double Value() const { return fValue; } // OD after baseline subtraction
    void SetValue(long double v) { fValue = v; }
    long double RealValue() const { return fRealValue; } // calibrated OD before baseline
    void SetRealValue(long double v) { fRealValue = v; }
    long double Baseline() const { return fBaseline; }
    void SetBaseline(long double v) { fBaseline = v; }
    int32_t Hertz() const { return fHertz; } // last light-sensor frequency
    void SetHertz(int32_t v) { fHertz = v; }
    long double ODnormal() const { return fODnormal; } // unit OD: log10(blank Hz / Hz)
    void SetODnormal(long double v) { fODnormal = v; }
    const std::string& NickName() const { return fNick; }
    void SetNickName(std::string v) { fNick = std::move(v); }
    int32_t Counter() const { return fCounter; }
    void SetCounter(int32_t v) { fCounter = v; }
    long double X() const { return fxyz ? (*fxyz)[0] : 0; }
    void SetX(long double v) { SetXYZ(0, v); }
    long double Y() const { return fxyz ? (*fxyz)[1] : 0; }
    void SetY(long double v) { SetXYZ(1, v); }
    long double Z() const { return fxyz ? (*fxyz)[2] : 0; }
    void SetZ(long double v) { SetXYZ(2, v); }

private:
    void SetXYZ(size_t i, long double v) {
        if (!fxyz) {
            if (v == 0 && !std::signbit(v))
                return;
            fxyz = std::make_unique<std::array<long double, 3>>();
        }
        (*fxyz)[i] = v;
    }

    // These take the room after the list's count: no padding before the long doubles.
    int32_t fHertz = 0;
    int32_t fCounter = 0;

    long double fValue = 0;
    long double fRealValue = 0;
    long double fBaseline = 0;
    long double fODnormal = 0;
    std::string fNick;
    // Made when first set: a million document rows go without them.
    std::unique_ptr<std::array<long double, 3>> fxyz;
};

} // namespace kyt
