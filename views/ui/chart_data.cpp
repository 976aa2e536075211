#include "views/ui/chart_data.h"

#include <map>

namespace kyt {

namespace {

std::map<const TSeriesStore*, std::weak_ptr<TChartData>>& Registry() {
    static std::map<const TSeriesStore*, std::weak_ptr<TChartData>> registry;
    return registry;
}

} // namespace

std::shared_ptr<TChartData> TChartData::Of(TSeriesStore& store) {
    std::weak_ptr<TChartData>& slot = Registry()[&store];
    if (std::shared_ptr<TChartData> existing = slot.lock())
        return existing;
    auto made = std::make_shared<TChartData>(store);
    slot = made;
    return made;
}

TChartData::TChartData(TSeriesStore& store) : fStore(store) {
    fStore.AddListener(this);
    StoreChanged({TStoreChange::Kind::Rebuilt, -1});
}

TChartData::~TChartData() {
    fStore.RemoveListener(this);
    const auto found = Registry().find(&fStore);
    if (found != Registry().end() && found->second.expired())
        Registry().erase(found);
}

std::shared_ptr<void> TChartData::Follow(Callback callback) {
    auto shared = std::make_shared<Callback>(std::move(callback));
    fFollowers.push_back(shared);
    // The token only unhooks the callback; it keeps nothing alive.
    return std::shared_ptr<void>(nullptr, [this, weak = std::weak_ptr<Callback>(shared)](void*) {
        std::erase_if(fFollowers, [&](const auto& f) { return f == weak.lock(); });
    });
}

void TChartData::Reload(int32_t sn) {
    const std::vector<TPlotPoint>& points = fStore.Series(sn).Points;
    QVector<QCPGraphData> data;
    data.reserve(qsizetype(points.size()));
    for (const TPlotPoint& p : points)
        data.append(QCPGraphData(p.X, p.Y));
    fData[size_t(sn)]->set(data, fStore.Series(sn).XSorted);
}

void TChartData::StoreChanged(const TStoreChange& change) {
    switch (change.What) {
    case TStoreChange::Kind::Rebuilt:
        // Reordering keeps no container: they are few, and a rebuild is rare.
        fData.clear();
        for (int32_t sn = 0; sn < fStore.Count(); ++sn) {
            fData.push_back(QSharedPointer<QCPGraphDataContainer>::create());
            Reload(sn);
        }
        break;
    case TStoreChange::Kind::Appended: {
        // One point, or every point appended while appends were held; -1: those of every series
        // (after a hold's rebuild, none are left).
        const int32_t first = change.Series < 0 ? 0 : change.Series;
        const int32_t last = change.Series < 0 ? int32_t(fData.size()) : change.Series + 1;
        for (int32_t sn = first; sn < last && sn < int32_t(fData.size()); ++sn) {
            const std::vector<TPlotPoint>& points = fStore.Series(sn).Points;
            QCPGraphDataContainer& data = *fData[size_t(sn)];
            // Point by point, as they came: the container places equal times as single adds do.
            for (size_t i = size_t(data.size()); i < points.size(); ++i)
                data.add(QCPGraphData(points[i].X, points[i].Y));
        }
        break;
    }
    case TStoreChange::Kind::Points:
        Reload(change.Series);
        break;
    case TStoreChange::Kind::Look:
        break;
    }
    const auto followers = fFollowers;
    for (const auto& follower : followers)
        (*follower)(change);
}

} // namespace kyt
