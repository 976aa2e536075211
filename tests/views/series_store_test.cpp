/*
 * Exercises the series store through its public calls and a recording listener: finding and
 * reordering series, appending points with their Y span and sorted flag, range errors, and how
 * holds batch what listeners are told. Each notice is a TStoreChange. The hold tests compare its
 * kind and series, where series -1 stands for the whole store or for several series at once.
 */
#include "views/series_store.h"

#include <functional>
#include <stdexcept>

#include <gtest/gtest.h>

namespace kyt {
namespace {

// Keeps every change told, in order, so a test can compare the exact sequence.
struct Recorder : ISeriesStoreListener {
    std::vector<TStoreChange> changes;
    void StoreChanged(const TStoreChange& change) override { changes.push_back(change); }
};

std::vector<std::string> Titles(const TSeriesStore& store) {
    std::vector<std::string> titles;
    for (const TPlotSeries& s : store.All())
        titles.push_back(s.Title);
    return titles;
}

TEST(SeriesStore, CreateSeriesFindsATitleIgnoringCaseAndAppendsOtherwise) {
    TSeriesStore store;
    EXPECT_EQ(store.CreateSeries("AB", 0x112233), 0);
    EXPECT_EQ(store.CreateSeries("cd", 0), 1);
    // A case-insensitive match returns the existing index and keeps that series' first colour; the
    // new colour is ignored.
    EXPECT_EQ(store.CreateSeries("ab", 0x445566), 0);
    EXPECT_EQ(store.Count(), 2);
    EXPECT_EQ(store.Series(0).Color, 0x112233u);
}

TEST(SeriesStore, IndexOutsideTheStoreRaisesTheSeriesMessageOnBothSides) {
    TSeriesStore store;
    for (const char* t : {"a", "b", "c"})
        store.CreateSeries(t, 0);
    for (int32_t sn : {3, -1}) {
        try {
            store.SetSeriesColor(sn, 0xFF);
            FAIL() << sn;
        } catch (const std::out_of_range& e) {
            // The message is compared verbatim, for an index past the end and for a negative one
            // alike.
            EXPECT_EQ(std::string(e.what()), "Series[" + std::to_string(sn) + "] does not exists");
        }
    }
    store.SetSeriesColor(2, 0xFF);
    EXPECT_EQ(store.Series(2).Color, 0xFFu);
}

TEST(SeriesStore, AddxyIgnoresSeriesNotInTheStoreAndKeepsRunningSpans) {
    TSeriesStore store;
    store.CreateSeries("a", 0);
    Recorder recorder;
    store.AddListener(&recorder);
    // Series outside the store are refused with false, and listeners hear nothing.
    EXPECT_FALSE(store.Addxy(-1, 1, 1)); // a unit not identified yet
    EXPECT_FALSE(store.Addxy(1, 1, 1));
    EXPECT_TRUE(recorder.changes.empty());
    EXPECT_TRUE(store.Addxy(0, 0.5, 0.3));
    EXPECT_TRUE(store.Addxy(0, 1.0, 1.7));
    EXPECT_TRUE(store.Addxy(0, 1.5, 0.2));
    ASSERT_EQ(recorder.changes.size(), 3u);
    EXPECT_EQ(recorder.changes.back().What, TStoreChange::Kind::Appended);
    EXPECT_EQ(recorder.changes.back().Series, 0);
    // The span covers every Y so far: min 0.2, max 1.7.
    EXPECT_DOUBLE_EQ(store.YSpan().Min, 0.2);
    EXPECT_DOUBLE_EQ(store.YSpan().Max, 1.7);
    EXPECT_TRUE(store.Series(0).XSorted);
    // X 1.2 after 1.5 breaks the order; deleting that fourth point, index 3, restores XSorted.
    store.Addxy(0, 1.2, 0.5);
    EXPECT_FALSE(store.Series(0).XSorted);
    EXPECT_TRUE(store.DeletePoint(0, 3));
    EXPECT_TRUE(store.Series(0).XSorted);
    // Deleting the highest point narrows the span.
    EXPECT_TRUE(store.DeletePoint(0, 1));
    // Y 1.7 sat at index 1, so the remaining 0.3 and 0.2 give Max 0.3; with two points left, index
    // 5 is refused.
    EXPECT_DOUBLE_EQ(store.YSpan().Max, 0.3);
    EXPECT_FALSE(store.DeletePoint(0, 5));
}

TEST(SeriesStore, ExchangeAndMoveReorderWholeSeries) {
    TSeriesStore store;
    for (const char* t : {"a", "b", "c", "d"})
        store.CreateSeries(t, 0);
    store.Addxy(1, 1, 2);
    // Move takes the series out and inserts it at the target, and its points travel with it;
    // Exchange swaps two places.
    store.Move(1, 3);
    EXPECT_EQ(Titles(store), (std::vector<std::string>{"a", "c", "d", "b"}));
    EXPECT_EQ(store.Series(3).Points.size(), 1u);
    store.Move(3, 0);
    EXPECT_EQ(Titles(store), (std::vector<std::string>{"b", "a", "c", "d"}));
    store.Exchange(0, 2);
    EXPECT_EQ(Titles(store), (std::vector<std::string>{"c", "a", "b", "d"}));
    EXPECT_THROW(store.Move(0, 4), std::out_of_range);
}

// Held appends are told when the last append hold ends, as their series' append or, for several
// series, as one of series -1; any other change is told at once, after the appends held before
// it, and a whole hold inside takes everything as it does alone.
TEST(SeriesStore, HeldAppendsAreToldOncePerSeriesAfterWhatCameBefore) {
    using K = TStoreChange::Kind;
    using Told = std::vector<std::pair<K, int32_t>>;
    // "during" is read after the inner hold ends while the outer one still holds; "after" is read
    // once the outer hold ends.
    struct Case {
        const char* name;
        std::function<void(TSeriesStore&)> change;
        Told during, after; // told while the outer hold holds, and when it ends
    };
    // In the second case the pending append of series 1 is told before the Look, and the later
    // append waits for the outer hold. In the fourth, the end of the store hold tells Rebuilt and
    // the append it swallowed as -1, all before the outer append hold ends.
    const Case cases[] = {
        {"points of two series",
         [](TSeriesStore& s) { s.Addxy(1, 1, 2), s.Addxy(0, 1, 2), s.Addxy(1, 2, 3); },
         {},
         {{K::Appended, -1}}},
        {"points, a look, points",
         [](TSeriesStore& s) { s.Addxy(1, 1, 2), s.SetShown(0, false), s.Addxy(1, 2, 3); },
         {{K::Appended, 1}, {K::Look, 0}},
         {{K::Appended, 1}}},
        {"points, then a series added",
         [](TSeriesStore& s) { s.Addxy(0, 1, 2), s.AddSeries("c", 0), s.Addxy(2, 1, 2); },
         {{K::Appended, 0}, {K::Rebuilt, -1}},
         {{K::Appended, 2}}},
        {"points within a whole hold",
         [](TSeriesStore& s) {
             s.Addxy(0, 1, 2);
             const TSeriesStoreHold hold{&s};
             s.Addxy(1, 1, 2);
         },
         {{K::Appended, 0}, {K::Rebuilt, -1}, {K::Appended, -1}},
         {}},
        {"nothing", [](TSeriesStore&) {}, {}, {}},
    };
    const auto take = [](Recorder& recorder) {
        Told told;
        for (const TStoreChange& change : recorder.changes)
            told.push_back({change.What, change.Series});
        recorder.changes.clear();
        return told;
    };
    for (const Case& c : cases) {
        TSeriesStore store;
        store.AddSeries("a", 0);
        store.AddSeries("b", 0);
        Recorder recorder;
        store.AddListener(&recorder);
        // Append holds take a range of stores; there is just one here.
        TSeriesStore* const stores[] = {&store};
        {
            const TSeriesAppendHold outer(stores);
            {
                const TSeriesAppendHold inner(stores);
                c.change(store);
            }
            EXPECT_EQ(take(recorder), c.during) << c.name;
        }
        EXPECT_EQ(take(recorder), c.after) << c.name;
    }
}

TEST(SeriesStore, AHoldTellsItsChangesOnceWhenTheLastHoldEnds) {
    using K = TStoreChange::Kind;
    struct Case {
        const char* name;
        std::function<void(TSeriesStore&)> change;
        // A store hold reports only whole-store notices: cleared points leave just Rebuilt, and a
        // title change adds no kind of its own.
        std::vector<K> told; // after the hold, each of the whole store
    };
    const Case cases[] = {
        {"points added",
         [](TSeriesStore& s) { s.Addxy(0, 1, 2), s.Addxy(0, 2, 3); },
         {K::Rebuilt, K::Appended}},
        {"points added, then a title",
         [](TSeriesStore& s) { s.Addxy(0, 1, 2), s.SetTitle(0, "b"); },
         {K::Rebuilt, K::Appended}},
        {"points added, then cleared",
         [](TSeriesStore& s) { s.Addxy(0, 1, 2), s.Clear(0); },
         {K::Rebuilt}},
        {"a series added", [](TSeriesStore& s) { s.AddSeries("c", 0); }, {K::Rebuilt}},
        {"nothing", [](TSeriesStore&) {}, {}},
    };
    for (const Case& c : cases) {
        TSeriesStore store;
        store.AddSeries("a", 0);
        Recorder recorder;
        store.AddListener(&recorder);
        {
            const TSeriesStoreHold outer{&store};
            {
                const TSeriesStoreHold inner{&store};
                c.change(store);
            }
            EXPECT_TRUE(recorder.changes.empty()) << c.name; // the outer hold still holds
        }
        std::vector<K> told;
        for (const TStoreChange& change : recorder.changes) {
            told.push_back(change.What);
            EXPECT_EQ(change.Series, -1) << c.name;
        }
        EXPECT_EQ(told, c.told) << c.name;
    }
}

TEST(SeriesStore, ListenerMayLeaveWhileTold) {
    TSeriesStore store;
    // Leaver is registered first, so it removes second before second's turn. Second must then be
    // skipped rather than told the change.
    struct Leaver : ISeriesStoreListener {
        TSeriesStore* store = nullptr;
        ISeriesStoreListener* other = nullptr;
        void StoreChanged(const TStoreChange&) override { store->RemoveListener(other); }
    } leaver;
    Recorder second;
    leaver.store = &store;
    leaver.other = &second;
    store.AddListener(&leaver);
    store.AddListener(&second);
    store.CreateSeries("a", 0);
    EXPECT_TRUE(second.changes.empty());
}

} // namespace
} // namespace kyt
