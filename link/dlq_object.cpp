#include "link/dlq_object.h"

namespace kyt {

TDLQlist::~TDLQlist() {
    FreeEntries();
    // Only a list frees its entries, but a node must never leave dangling links behind.
    if (parent_)
        Unlink();
}

void TDLQlist::Init() {
    FreeEntries();
}

void TDLQlist::Clear() {
    FreeEntries();
}

void TDLQlist::FreeEntries() {
    // Entries that are heads themselves free their own lists in their destructors.
    while (Take()) {
    }
}

TDLQlist* TDLQlist::Link(TDLQlist* head, TDLQlist* prev, TDLQlist* next,
                         std::unique_ptr<TDLQlist> mce) {
    if (!mce)
        return nullptr;
    TDLQlist* node = mce.release();
    node->linkback_ = prev;
    node->linkfor_ = next;
    prev->linkfor_ = node;
    next->linkback_ = node;
    node->parent_ = head;
    ++head->numOfEntr_;
    return node;
}

void TDLQlist::Unlink() {
    linkback_->linkfor_ = linkfor_;
    linkfor_->linkback_ = linkback_;
    --parent_->numOfEntr_;
    linkfor_ = this;
    linkback_ = this;
    parent_ = nullptr;
}

TDLQlist* TDLQlist::Give(std::unique_ptr<TDLQlist> obj) {
    assert(parent_ == nullptr && "Give is called on a head");
    return Link(this, linkback_, this, std::move(obj));
}

std::unique_ptr<TDLQlist> TDLQlist::Take() {
    if (numOfEntr_ <= 0 || linkfor_ == this)
        return nullptr;
    return linkfor_->Remove();
}

TDLQlist* TDLQlist::EntryByNum(int32_t num) const {
    if (num < 0 || num > numOfEntr_)
        return nullptr;
    const TDLQlist* node = this;
    for (int32_t i = 0; i < num; ++i)
        node = node->linkfor_;
    return const_cast<TDLQlist*>(node);
}

std::unique_ptr<TDLQlist> TDLQlist::Remove() {
    if (!parent_)
        return nullptr;
    Unlink();
    return std::unique_ptr<TDLQlist>(this);
}

void TDLQlist::RemoveAndFree() {
    // Frees this very object when a list owned it; nothing may touch it afterwards.
    std::unique_ptr<TDLQlist> self = Remove();
}

TDLQlist* TDLQlist::Append(std::unique_ptr<TDLQlist> mce) {
    return Link(OwnList(), this, linkfor_, std::move(mce));
}

TDLQlist* TDLQlist::Insert(std::unique_ptr<TDLQlist> mce) {
    return Link(OwnList(), linkback_, this, std::move(mce));
}

} // namespace kyt
