/*
 * Exercises the circular doubly linked list whose head is a node of the entry type. Give, Append
 * and Insert link nodes in and take ownership; Take and Remove hand it back; Clear, Init and
 * destruction free the rest. Probe counts its destructions so each test checks which calls free
 * nodes, and the last test covers TDLQobject's data slots.
 */
#include "link/dlq_object.h"

#include <memory>
#include <vector>

#include <gtest/gtest.h>

namespace kyt {
namespace {

// A typed entry that reports its destruction, so the tests see who frees what.
struct Probe : TDLQTyped<Probe> {
    explicit Probe(int tag = 0, int* deaths = nullptr) : tag(tag), deaths(deaths) {}
    // Counts into the shared counter, if one was given, so a test sees how many nodes were
    // destroyed and when.
    ~Probe() override {
        if (deaths)
            ++*deaths;
    }
    int tag;
    int* deaths;
};

class ListTest : public ::testing::Test {
protected:
    // The list takes ownership; the returned raw pointer lets the test reach the node afterwards.
    Probe* Add(int tag) { return head.Give(std::make_unique<Probe>(tag, &deaths)); }

    // Tags walking forward from the head, checked against the backward walk and the count.
    std::vector<int> Tags() const {
        // The head is its own sentinel: both walks stop when they come back to it, so an empty
        // list yields no tags.
        std::vector<int> forward, backward;
        for (Probe* p = head.Next(); p != &head; p = p->Next())
            forward.push_back(p->tag);
        for (Probe* p = head.Prev(); p != &head; p = p->Prev())
            backward.insert(backward.begin(), p->tag);
        EXPECT_EQ(forward, backward);
        EXPECT_EQ(head.NumOfEntries(), static_cast<int32_t>(forward.size()));
        return forward;
    }

    int deaths = 0;
    Probe head;
};

TEST_F(ListTest, EmptyHeadLinksToItselfAndTakesNothing) {
    EXPECT_TRUE(head.Eof());
    EXPECT_EQ(head.Next(), &head);
    EXPECT_EQ(head.Prev(), &head);
    EXPECT_EQ(head.Take(), nullptr);
    EXPECT_EQ(head.NumOfEntries(), 0);
    EXPECT_TRUE(head.Eof());
}

TEST_F(ListTest, GiveAppendsInOrderAndTakeIsFirstInFirstOut) {
    Probe* first = Add(1);
    Add(2);
    Add(3);
    EXPECT_FALSE(head.Eof());
    EXPECT_EQ(Tags(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(first->iParent(), &head);
    // A null entry is refused with nullptr and leaves the count at three.
    EXPECT_EQ(head.Give(nullptr), nullptr);
    EXPECT_EQ(head.NumOfEntries(), 3);

    std::unique_ptr<Probe> taken = head.Take();
    ASSERT_EQ(taken.get(), first);
    EXPECT_EQ(taken->iParent(), nullptr);
    // The unique_ptr from this Take is a temporary destroyed at the end of the statement, which is
    // the one death counted below.
    EXPECT_EQ(head.Take()->tag, 2);
    EXPECT_EQ(Tags(), (std::vector<int>{3}));
    EXPECT_EQ(deaths, 1); // the second one, dropped at once
}

TEST_F(ListTest, EntryByNumCountsFromTheHead) {
    Add(1);
    Add(2);
    // Position 0 is the head itself; numbers past the last entry or below zero give nullptr.
    EXPECT_EQ(head.EntryByNum(0), &head);
    EXPECT_EQ(head.EntryByNum(1)->tag, 1);
    EXPECT_EQ(head.EntryByNum(2)->tag, 2);
    EXPECT_EQ(head.EntryByNum(3), nullptr);
    EXPECT_EQ(head.EntryByNum(-1), nullptr);
}

TEST_F(ListTest, AppendAndInsertPlaceBesideANodeOfTheSameList) {
    Probe* one = Add(1);
    Probe* three = Add(3);
    Probe* two = one->Append(std::make_unique<Probe>(2, &deaths));
    three->Append(std::make_unique<Probe>(4, &deaths));
    one->Insert(std::make_unique<Probe>(0, &deaths));
    EXPECT_EQ(Tags(), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(two->iParent(), &head);

    // On the head itself: at the front and at the tail.
    head.Append(std::make_unique<Probe>(-1, &deaths));
    // Append puts a node right after the one it is called on and Insert right before it; on the
    // head that means first place and last place, since the tail sits just before the head.
    head.Insert(std::make_unique<Probe>(5, &deaths));
    EXPECT_EQ(Tags(), (std::vector<int>{-1, 0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(one->Append(nullptr), nullptr);
    EXPECT_EQ(head.NumOfEntries(), 7);
}

TEST_F(ListTest, RemoveHandsBackAndRemoveAndFreeFrees) {
    Add(1);
    Probe* two = Add(2);
    Add(3);
    std::unique_ptr<Probe> removed = two->Remove();
    EXPECT_EQ(removed.get(), two);
    EXPECT_EQ(Tags(), (std::vector<int>{1, 3}));
    EXPECT_EQ(deaths, 0);

    // Position 1 is now tag 1, freed in place, as the death count confirms.
    head.EntryByNum(1)->RemoveAndFree();
    EXPECT_EQ(Tags(), (std::vector<int>{3}));
    EXPECT_EQ(deaths, 1);

    // A node in no list belongs to its holder: nothing happens to it.
    removed->RemoveAndFree();
    EXPECT_EQ(removed->Remove(), nullptr);
    EXPECT_EQ(deaths, 1);
    // The head is not in any list, so there is nothing to remove it from.
    EXPECT_EQ(head.Remove(), nullptr);

    // A removed node can be given again.
    head.Give(std::move(removed));
    EXPECT_EQ(Tags(), (std::vector<int>{3, 2}));
}

TEST_F(ListTest, ClearInitAndDestructionFreeEveryEntry) {
    Add(1);
    Add(2);
    head.Clear();
    EXPECT_EQ(deaths, 2);
    EXPECT_TRUE(head.Eof());
    EXPECT_EQ(head.NumOfEntries(), 0);

    Add(3);
    // Init frees the entries like Clear, bringing deaths from 2 to 3.
    head.Init();
    EXPECT_EQ(deaths, 3);
    EXPECT_TRUE(head.Eof());

    {
        // A head going out of scope frees its two entries: deaths goes from 3 to 5.
        Probe inner;
        inner.Give(std::make_unique<Probe>(4, &deaths));
        inner.Give(std::make_unique<Probe>(5, &deaths));
    }
    EXPECT_EQ(deaths, 5);
}

TEST(TDLQobject, PlainListCarriesTheMeasurementSlots) {
    TDLQobject head;
    TDLQobject* node = head.Give(std::make_unique<TDLQobject>());
    node->SetValue(0.95L);
    node->SetNickName("Flask A");
    EXPECT_EQ(head.EntryByNum(1)->Value(), 0.95L);
    EXPECT_EQ(head.Next()->NickName(), "Flask A");
    EXPECT_EQ(head.Take().get(), node);

    // X, Y and Z read 0 until set and keep each its own value.
    TDLQobject point;
    EXPECT_EQ(point.X(), 0.0L);
    point.SetY(0.0L);
    EXPECT_EQ(point.Y(), 0.0L);
    point.SetZ(-2.5L);
    point.SetX(1e-4000L);
    EXPECT_EQ(point.X(), 1e-4000L);
    EXPECT_EQ(point.Y(), 0.0L);
    EXPECT_EQ(point.Z(), -2.5L);
    point.SetZ(0.0L);
    EXPECT_EQ(point.Z(), 0.0L);
}

} // namespace
} // namespace kyt
