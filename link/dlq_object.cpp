#include "link/dlq_object.h"

namespace kyt {

TDLQobject::~TDLQobject() {
    FreeEntries();
    // Only a list frees its entries, but a node must never leave dangling links behind.
    if (parent_)
        Unlink();
}

void TDLQobject::Init() {
    FreeEntries();
}

void TDLQobject::Clear() {
    FreeEntries();
}

void TDLQobject::FreeEntries() {
    // Entries that are heads themselves free their own lists in their destructors.
    while (Take()) {
    }
}

TDLQobject* TDLQobject::Link(TDLQobject* head, TDLQobject* prev, TDLQobject* next,
                             std::unique_ptr<TDLQobject> mce) {
    if (!mce)
        return nullptr;
    TDLQobject* node = mce.release();
    node->linkback_ = prev;
    node->linkfor_ = next;
    prev->linkfor_ = node;
    next->linkback_ = node;
    node->parent_ = head;
    ++head->numOfEntr_;
    return node;
}

void TDLQobject::Unlink() {
    linkback_->linkfor_ = linkfor_;
    linkfor_->linkback_ = linkback_;
    --parent_->numOfEntr_;
    linkfor_ = this;
    linkback_ = this;
    parent_ = nullptr;
}

TDLQobject* TDLQobject::Give(std::unique_ptr<TDLQobject> obj) {
    assert(parent_ == nullptr && "Give is called on a head");
    return Link(this, linkback_, this, std::move(obj));
}

std::unique_ptr<TDLQobject> TDLQobject::Take() {
    if (numOfEntr_ <= 0 || linkfor_ == this)
        return nullptr;
    return linkfor_->Remove();
}

TDLQobject* TDLQobject::EntryByNum(int32_t num) const {
    if (num < 0 || num > numOfEntr_)
        return nullptr;
    const TDLQobject* node = this;
    for (int32_t i = 0; i < num; ++i)
        node = node->linkfor_;
    return const_cast<TDLQobject*>(node);
}

std::unique_ptr<TDLQobject> TDLQobject::Remove() {
    if (!parent_)
        return nullptr;
    Unlink();
    return std::unique_ptr<TDLQobject>(this);
}

void TDLQobject::RemoveAndFree() {
    // Frees this very object when a list owned it; nothing may touch it afterwards.
    std::unique_ptr<TDLQobject> self = Remove();
}

TDLQobject* TDLQobject::Append(std::unique_ptr<TDLQobject> mce) {
    return Link(OwnList(), this, linkfor_, std::move(mce));
}

TDLQobject* TDLQobject::Insert(std::unique_ptr<TDLQobject> mce) {
    return Link(OwnList(), linkback_, this, std::move(mce));
}

} // namespace kyt
