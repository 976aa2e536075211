#pragma once

#include <cstdint>
#include <initializer_list>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kyt {

// One point of a plot: X in hours since the experiment start, Y the value shown.
struct TPlotPoint {
    double X = 0;
    double Y = 0;
    // The live table row the point shows (that table's row key); 0: none.
    uint64_t Key = 0;

    // Points are equal where they are drawn; the row they stand for does not move them.
    friend bool operator==(const TPlotPoint& a, const TPlotPoint& b) {
        return a.X == b.X && a.Y == b.Y;
    }
};

// Smallest and largest value seen; empty (Min > Max) until the first one.
struct TValueSpan {
    double Min = std::numeric_limits<double>::infinity();
    double Max = -std::numeric_limits<double>::infinity();

    bool Empty() const { return Min > Max; }
    void Take(double v) {
        // NaN never widens a span: it has no place on an axis.
        if (v < Min)
            Min = v;
        if (v > Max)
            Max = v;
    }
    void Take(const TValueSpan& other) {
        if (!other.Empty()) {
            Take(other.Min);
            Take(other.Max);
        }
    }
};

// One unit's line in a plot.
struct TPlotSeries {
    std::string Title;      // the legend text
    uint32_t Color = 0;     // 24-bit RGB
    std::string Identifier; // the unit's device ID, when the series belongs to one
    bool Shown = true;
    std::vector<TPlotPoint> Points;
    // Kept as points come and go, so that scaling after a point does not walk the points.
    TValueSpan XSpan;
    TValueSpan YSpan;
    // The points are in time order (as they arrive), so a time can be searched for.
    bool XSorted = true;
};

// What changed in a store; `Series` is the series concerned, -1 for the whole store.
struct TStoreChange {
    enum class Kind {
        Rebuilt,  // series added, removed or reordered: every series is read again
        Look,     // title, colour or shown flag of `Series`
        Appended, // points at the end of `Series` (one, or those of an append hold); -1: points
                  // at the ends of several (or after a hold, of any)
        Points,   // the points of `Series` changed in any other way
    };
    Kind What = Kind::Rebuilt;
    int32_t Series = -1;
};

class ISeriesStoreListener {
public:
    virtual ~ISeriesStoreListener() = default;
    virtual void StoreChanged(const TStoreChange& change) = 0;
};

// The series of a plot frame: one line per unit, in curve order, so that a unit's curve ID is
// its index. The points live here once; the frames that show the store (the main page's and the
// Plots page's OD charts share one) and the exports read them from here. Listeners are told of
// every change, in the order they were added. GUI thread only.
class TSeriesStore {
public:
    TSeriesStore() = default;
    TSeriesStore(const TSeriesStore&) = delete;
    TSeriesStore& operator=(const TSeriesStore&) = delete;

    int32_t Count() const { return int32_t(fSeries.size()); }
    bool Has(int32_t sn) const { return sn >= 0 && sn < Count(); }
    // Throws std::out_of_range for an index not in the store.
    const TPlotSeries& Series(int32_t sn) const;
    const std::vector<TPlotSeries>& All() const { return fSeries; }

    // The index of the first series titled `cap` (ASCII letters compared ignoring case); when
    // there is none, a new series titled `cap` in `color` at the end, and its index.
    int32_t CreateSeries(std::string_view cap, uint32_t color);
    // A new series at the end, whatever the titles of the others; its index.
    int32_t AddSeries(std::string title, uint32_t color);
    // The first series whose identifier is `identifier`, or -1.
    int32_t FindIdentifier(std::string_view identifier) const;
    // These throw std::out_of_range "Series[<sn>] does not exists" for an index not in the store.
    void SetTitle(int32_t sn, std::string cap);
    void SetSeriesColor(int32_t sn, uint32_t color);
    void SetIdentifier(int32_t sn, std::string identifier);
    void SetShown(int32_t sn, bool shown);

    // Appends (X, Y) to series cn; false, and nothing changes, when there is no such series
    // (a unit without a curve has -1).
    bool Addxy(int32_t cn, double X, double Y, uint64_t key = 0);
    // Room for `points` points in series sn (nothing for an index not in the store): a series
    // filled point by point then takes no more memory than its points.
    void Reserve(int32_t sn, size_t points);
    // Removes point `index` of series sn; false when either does not exist.
    bool DeletePoint(int32_t sn, int32_t index);
    // Replaces the Y values of series sn, point by point (extra values are ignored).
    void SetYs(int32_t sn, const std::vector<double>& ys);
    // Empties series sn, keeping the series.
    void Clear(int32_t sn);
    // Appends (X, Y) to a series held elsewhere as Addxy appends it to one of the store's.
    static void AddPoint(TPlotSeries& series, double X, double Y, uint64_t key = 0);
    // Points gathered elsewhere with AddPoint, one series of them per series of the store:
    // series 0 .. cleared-1 take theirs in place of their own points, the later ones have theirs
    // appended; told as Clear of those series and then Addxy of every gathered point would be
    // (within a hold, the same). The gathered series are left empty.
    void TakeGathered(std::vector<TPlotSeries>& gathered, int32_t cleared);
    // Frees every series.
    void RemoveAll();
    // Series a and b trade places.
    void Exchange(int32_t a, int32_t b);
    // Series `from` goes to place `to`; the series between move by one.
    void Move(int32_t from, int32_t to);

    // Y values of every series together.
    TValueSpan YSpan() const;
    TValueSpan XSpan() const;

    void AddListener(ISeriesStoreListener* listener);
    void RemoveListener(ISeriesStoreListener* listener);

    // Changes made while held are told when the last hold ends, at once: a rebuild, then, when
    // points were added, one append of series -1. Filling a series point by point then costs the
    // listeners one pass over the points, not one per point. Holds nest.
    void HoldNotifications() { ++fHolds; }
    void ReleaseNotifications();
    // Points appended while appends are held are told when the last such hold ends: as an
    // append of their series when they all went to one, else as one append of series -1. Any
    // other change is told at once, after the appends held until then. The listeners then
    // follow a burst of readings of a rack once, not once per point. Holds nest.
    void HoldAppends() { ++fAppendHolds; }
    void ReleaseAppends();

private:
    TPlotSeries& At(int32_t sn);
    void Notify(TStoreChange::Kind what, int32_t sn = -1);
    static void Respan(TPlotSeries& series);

    std::vector<TPlotSeries> fSeries;
    std::vector<ISeriesStoreListener*> fListeners;
    void TellHeldAppends();

    int fHolds = 0;
    bool fHeldChange = false;
    bool fHeldAppend = false;
    int fAppendHolds = 0;
    std::vector<int32_t> fHeldAppends;
};

// Holds the appends of the stores given for its lifetime (see HoldAppends).
class TSeriesAppendHold {
public:
    explicit TSeriesAppendHold(std::span<TSeriesStore* const> stores)
        : fStores(stores.begin(), stores.end()) {
        for (TSeriesStore* store : fStores)
            store->HoldAppends();
    }
    ~TSeriesAppendHold() {
        for (TSeriesStore* store : fStores)
            store->ReleaseAppends();
    }
    TSeriesAppendHold(const TSeriesAppendHold&) = delete;
    TSeriesAppendHold& operator=(const TSeriesAppendHold&) = delete;

private:
    std::vector<TSeriesStore*> fStores;
};

// Holds the notifications of the stores given for its lifetime (see HoldNotifications).
class TSeriesStoreHold {
public:
    explicit TSeriesStoreHold(std::initializer_list<TSeriesStore*> stores) : fStores(stores) {
        for (TSeriesStore* store : fStores)
            store->HoldNotifications();
    }
    ~TSeriesStoreHold() {
        for (TSeriesStore* store : fStores)
            store->ReleaseNotifications();
    }
    TSeriesStoreHold(const TSeriesStoreHold&) = delete;
    TSeriesStoreHold& operator=(const TSeriesStoreHold&) = delete;

private:
    std::vector<TSeriesStore*> fStores;
};

} // namespace kyt
