#pragma once

#include "views/series_store.h"

#include <qcustomplot.h>

#include <functional>
#include <memory>
#include <vector>

namespace kyt {

// The chart's copy of a series store's points, one data container per series, shared by every
// chart that shows the store: two frames showing one store hold the points twice in all (store
// and chart), not three times. Charts follow it through the callbacks they add; it is told by
// the store first.
class TChartData final : private ISeriesStoreListener {
public:
    // The one instance for `store`, made when none exists; it goes with its last holder.
    static std::shared_ptr<TChartData> Of(TSeriesStore& store);
    ~TChartData() override;
    TChartData(const TChartData&) = delete;
    TChartData& operator=(const TChartData&) = delete;

    TSeriesStore& Store() { return fStore; }
    const QSharedPointer<QCPGraphDataContainer>& Data(int32_t sn) const {
        return fData[size_t(sn)];
    }

    using Callback = std::function<void(const TStoreChange&)>;
    // The callback runs after every change of the store, once the data are up to date; the
    // returned token removes it when destroyed.
    std::shared_ptr<void> Follow(Callback callback);

    explicit TChartData(TSeriesStore& store);

private:
    void StoreChanged(const TStoreChange& change) override;
    void Reload(int32_t sn);

    TSeriesStore& fStore;
    std::vector<QSharedPointer<QCPGraphDataContainer>> fData;
    std::vector<std::shared_ptr<Callback>> fFollowers;
};

} // namespace kyt
