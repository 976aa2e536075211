/*
 * Holds the plotted series by index and tells registered listeners about each change. Every
 * mutator updates a series' points, X and Y spans or sorted flag, then calls Notify with the kind
 * of change. Notify delivers the change at once, or folds it into one Rebuilt (plus Appended)
 * while fHolds is non-zero. While only append holds are active, it collects appended series
 * numbers until ReleaseAppends. Spans grow incrementally on append and are recomputed by Respan
 * whenever points are removed or changed.
 */
#include "views/series_store.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace kyt {

namespace {

bool SameTitle(std::string_view a, std::string_view b) {
    // Folds only ASCII case: titles differing only in A-Z case match, and other bytes compare
    // exactly.
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](char x, char y) { return lower(x) == lower(y); });
}

} // namespace

const TPlotSeries& TSeriesStore::Series(int32_t sn) const {
    // Reuses At's bounds check and exception; nothing is modified through the cast.
    return const_cast<TSeriesStore*>(this)->At(sn);
}

TPlotSeries& TSeriesStore::At(int32_t sn) {
    // Out-of-range numbers throw instead of returning a default series.
    if (!Has(sn))
        throw std::out_of_range("Series[" + std::to_string(sn) + "] does not exists");
    return fSeries[size_t(sn)];
}

int32_t TSeriesStore::CreateSeries(std::string_view cap, uint32_t color) {
    // A title already present, ignoring case, returns that series. Its colour is left unchanged
    // and nothing is notified.
    for (int32_t i = 0; i < Count(); ++i)
        if (SameTitle(fSeries[size_t(i)].Title, cap))
            return i;
    return AddSeries(std::string(cap), color);
}

int32_t TSeriesStore::AddSeries(std::string title, uint32_t color) {
    TPlotSeries& series = fSeries.emplace_back();
    series.Title = std::move(title);
    series.Color = color;
    // Adding a series is reported as Rebuilt, not Appended.
    Notify(TStoreChange::Kind::Rebuilt);
    return Count() - 1;
}

int32_t TSeriesStore::FindIdentifier(std::string_view identifier) const {
    for (int32_t i = 0; i < Count(); ++i)
        if (fSeries[size_t(i)].Identifier == identifier)
            return i;
    return -1;
}

void TSeriesStore::SetTitle(int32_t sn, std::string cap) {
    At(sn).Title = std::move(cap);
    Notify(TStoreChange::Kind::Look, sn);
}

void TSeriesStore::SetSeriesColor(int32_t sn, uint32_t color) {
    At(sn).Color = color;
    Notify(TStoreChange::Kind::Look, sn);
}

void TSeriesStore::SetIdentifier(int32_t sn, std::string identifier) {
    // An identifier change sends no notification.
    At(sn).Identifier = std::move(identifier);
}

void TSeriesStore::SetShown(int32_t sn, bool shown) {
    At(sn).Shown = shown;
    Notify(TStoreChange::Kind::Look, sn);
}

void TSeriesStore::AddPoint(TPlotSeries& series, double X, double Y, uint64_t key) {
    // The sorted flag stays set only while each new X is no smaller than the last. Once cleared,
    // only Respan can set it again.
    series.XSorted = series.XSorted && (series.Points.empty() || series.Points.back().X <= X);
    series.Points.push_back({X, Y, key});
    series.XSpan.Take(X);
    series.YSpan.Take(Y);
}

void TSeriesStore::Reserve(int32_t sn, size_t points) {
    // Unlike At, this ignores an unknown number without throwing.
    if (Has(sn))
        fSeries[size_t(sn)].Points.reserve(points);
}

bool TSeriesStore::Addxy(int32_t cn, double X, double Y, uint64_t key) {
    // An unknown series returns false rather than throwing.
    if (!Has(cn))
        return false;
    AddPoint(fSeries[size_t(cn)], X, Y, key);
    Notify(TStoreChange::Kind::Appended, cn);
    return true;
}

// Series below cleared get their points replaced, either by the gathered ones with their spans or
// by nothing when none were gathered. Series from cleared on have the gathered points appended.
// Replacements are told as Points at once, and appends afterwards, one Appended per series that
// gained or now holds points.
void TSeriesStore::TakeGathered(std::vector<TPlotSeries>& gathered, int32_t cleared) {
    const int32_t n = std::min(Count(), int32_t(gathered.size()));
    for (int32_t sn = 0; sn < std::min(cleared, Count()); ++sn) {
        TPlotSeries& series = fSeries[size_t(sn)];
        if (sn < n) {
            TPlotSeries& from = gathered[size_t(sn)];
            // The swap hands the gathered storage over, and clearing leaves the gathered entry
            // empty for reuse.
            series.Points.swap(from.Points);
            series.XSpan = from.XSpan;
            series.YSpan = from.YSpan;
            series.XSorted = from.XSorted;
            from.Points.clear();
        } else {
            series.Points.clear();
            Respan(series);
        }
        Notify(TStoreChange::Kind::Points, sn);
    }
    std::vector<int32_t> appended;
    for (int32_t sn = 0; sn < n; ++sn) {
        TPlotSeries& from = gathered[size_t(sn)];
        if (sn < cleared) {
            if (!fSeries[size_t(sn)].Points.empty())
                appended.push_back(sn);
            continue;
        }
        if (from.Points.empty())
            continue;
        // Points are appended through AddPoint so the spans and sorted flag extend the existing
        // ones.
        for (const TPlotPoint& p : from.Points)
            AddPoint(fSeries[size_t(sn)], p.X, p.Y, p.Key);
        from.Points.clear();
        appended.push_back(sn);
    }
    for (const int32_t sn : appended)
        Notify(TStoreChange::Kind::Appended, sn);
}

bool TSeriesStore::DeletePoint(int32_t sn, int32_t index) {
    if (!Has(sn))
        return false;
    TPlotSeries& series = fSeries[size_t(sn)];
    if (index < 0 || index >= int32_t(series.Points.size()))
        return false;
    // Removing a point can shrink the spans or make the points sorted, so both are recomputed.
    series.Points.erase(series.Points.begin() + index);
    Respan(series);
    Notify(TStoreChange::Kind::Points, sn);
    return true;
}

void TSeriesStore::SetYs(int32_t sn, const std::vector<double>& ys) {
    TPlotSeries& series = At(sn);
    // Only as many Ys as both sides have are replaced: extra ys are ignored, and extra points keep
    // their Y.
    const size_t n = std::min(ys.size(), series.Points.size());
    for (size_t i = 0; i < n; ++i)
        series.Points[i].Y = ys[i];
    Respan(series);
    Notify(TStoreChange::Kind::Points, sn);
}

void TSeriesStore::Clear(int32_t sn) {
    TPlotSeries& series = At(sn);
    series.Points.clear();
    Respan(series);
    Notify(TStoreChange::Kind::Points, sn);
}

void TSeriesStore::RemoveAll() {
    fSeries.clear();
    Notify(TStoreChange::Kind::Rebuilt);
}

void TSeriesStore::Exchange(int32_t a, int32_t b) {
    // Swaps whole series, including title, colour, identifier and shown state.
    std::swap(At(a), At(b));
    Notify(TStoreChange::Kind::Rebuilt);
}

void TSeriesStore::Move(int32_t from, int32_t to) {
    // Both numbers are checked first, so an invalid one throws before anything moves.
    At(from);
    At(to);
    if (from == to)
        return;
    const auto first = fSeries.begin();
    // Rotation shifts the series in between by one place. Moving 1 to 3 in A B C D gives A C D B,
    // and moving 3 to 1 gives A D B C.
    if (from < to)
        std::rotate(first + from, first + from + 1, first + to + 1);
    else
        std::rotate(first + to, first + from, first + from + 1);
    Notify(TStoreChange::Kind::Rebuilt);
}

TValueSpan TSeriesStore::YSpan() const {
    // Takes the union of every series' span, whether shown or not.
    TValueSpan span;
    for (const TPlotSeries& series : fSeries)
        span.Take(series.YSpan);
    return span;
}

TValueSpan TSeriesStore::XSpan() const {
    TValueSpan span;
    for (const TPlotSeries& series : fSeries)
        span.Take(series.XSpan);
    return span;
}

void TSeriesStore::AddListener(ISeriesStoreListener* listener) {
    // Null and already-registered listeners are ignored, so each listener is told once per change.
    if (listener && std::find(fListeners.begin(), fListeners.end(), listener) == fListeners.end())
        fListeners.push_back(listener);
}

void TSeriesStore::RemoveListener(ISeriesStoreListener* listener) {
    std::erase(fListeners, listener);
}

void TSeriesStore::ReleaseNotifications() {
    // Releasing with no hold does nothing, and only the last release of nested holds sends
    // anything, if a change was held. The held changes become one Rebuilt, followed by an Appended
    // without a series when the last non-Look change was an append.
    if (fHolds == 0 || --fHolds > 0 || !fHeldChange)
        return;
    const bool appended = fHeldAppend;
    // The flags are cleared before telling, so changes a listener makes in response are told
    // afresh.
    fHeldChange = false;
    fHeldAppend = false;
    Notify(TStoreChange::Kind::Rebuilt);
    if (appended)
        Notify(TStoreChange::Kind::Appended);
}

void TSeriesStore::ReleaseAppends() {
    // Like ReleaseNotifications, only the last release of nested append holds tells anything.
    if (fAppendHolds == 0 || --fAppendHolds > 0)
        return;
    TellHeldAppends();
}

void TSeriesStore::TellHeldAppends() {
    std::vector<int32_t> held;
    held.swap(fHeldAppends);
    // Series no longer present are dropped. A single remaining series is named, while several
    // collapse into one Appended without a series number.
    std::erase_if(held, [this](int32_t sn) { return !Has(sn); });
    if (held.size() == 1)
        Notify(TStoreChange::Kind::Appended, held.front());
    else if (!held.empty())
        Notify(TStoreChange::Kind::Appended);
}

void TSeriesStore::Notify(TStoreChange::Kind what, int32_t sn) {
    // While only append holds are active, each named series' appends are collected once. Any other
    // change first flushes them, with the holds briefly zeroed so the flush is delivered rather
    // than collected again.
    if (fHolds == 0 && fAppendHolds > 0) {
        if (what == TStoreChange::Kind::Appended && sn >= 0) {
            if (std::find(fHeldAppends.begin(), fHeldAppends.end(), sn) == fHeldAppends.end())
                fHeldAppends.push_back(sn);
            return;
        }
        // What came before is told first, so the listeners see the changes in their order.
        const int holds = std::exchange(fAppendHolds, 0);
        TellHeldAppends();
        fAppendHolds = holds;
    }
    // Under a full hold every change is folded. Look changes mark a change but leave fHeldAppend
    // as the last non-Look change set it.
    if (fHolds > 0) {
        fHeldChange = true;
        // What a listener does after an append (auto scale) follows the last change.
        if (what != TStoreChange::Kind::Look)
            fHeldAppend = what == TStoreChange::Kind::Appended;
        return;
    }
    // A listener may remove itself (or another) while it is told.
    const std::vector<ISeriesStoreListener*> listeners = fListeners;
    for (ISeriesStoreListener* listener : listeners)
        if (std::find(fListeners.begin(), fListeners.end(), listener) != fListeners.end())
            listener->StoreChanged({what, sn});
}

void TSeriesStore::Respan(TPlotSeries& series) {
    series.XSpan = {};
    series.YSpan = {};
    // Spans are recomputed from scratch. Sorted means no X is smaller than the one before, so
    // equal Xs count as sorted, matching AddPoint's rule.
    series.XSorted =
        std::is_sorted(series.Points.begin(), series.Points.end(),
                       [](const TPlotPoint& a, const TPlotPoint& b) { return a.X < b.X; });
    for (const TPlotPoint& p : series.Points) {
        series.XSpan.Take(p.X);
        series.YSpan.Take(p.Y);
    }
}

} // namespace kyt
