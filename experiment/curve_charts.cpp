/*
 * Mirrors one curve's series across several series stores so the charts stay in step. Creation
 * finds the curve by ID in the first store and reuses that index wherever a store has it. Each
 * later change is applied by index to each store holding that index.
 */
#include "experiment/curve_charts.h"

#include "views/series_store.h"

namespace kyt {

TStoreCurveCharts::TStoreCurveCharts(std::initializer_list<TSeriesStore*> stores)
    : fStores(stores) {}

void TStoreCurveCharts::CreateSeries(const std::string& ID, uint32_t color,
                                     const std::string& title) {
    // With no stores this is -1 and the loop below does nothing.
    const int32_t curve = fStores.empty() ? -1 : fStores.front()->FindIdentifier(ID);
    for (TSeriesStore* store : fStores) {
        // A store lacking the found index adds a new series, whose index may differ from the first
        // store's.
        const int32_t sn = curve >= 0 && store->Has(curve) ? curve : store->AddSeries(title, color);
        store->SetIdentifier(sn, ID);
        store->SetTitle(sn, title);
        store->SetSeriesColor(sn, color);
    }
}

void TStoreCurveCharts::SetSeriesTitle(int32_t curve, const std::string& title) {
    for (TSeriesStore* store : fStores)
        if (store->Has(curve))
            store->SetTitle(curve, title);
}

void TStoreCurveCharts::SetSeriesColor(int32_t curve, uint32_t color) {
    for (TSeriesStore* store : fStores)
        if (store->Has(curve))
            store->SetSeriesColor(curve, color);
}

void TStoreCurveCharts::SwapSeries(int32_t a, int32_t b) {
    // A store is changed only when it holds both indexes; others keep their order.
    for (TSeriesStore* store : fStores)
        if (store->Has(a) && store->Has(b))
            store->Exchange(a, b);
}

void TStoreCurveCharts::MoveSeries(int32_t from, int32_t to) {
    for (TSeriesStore* store : fStores)
        if (store->Has(from) && store->Has(to))
            store->Move(from, to);
}

void TStoreCurveCharts::ShowSeries(int32_t curve, bool visible) {
    for (TSeriesStore* store : fStores)
        if (store->Has(curve))
            store->SetShown(curve, visible);
}

} // namespace kyt
