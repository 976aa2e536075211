#pragma once

#include "experiment/setup_frame_parties.h"

#include <initializer_list>
#include <vector>

namespace kyt {

class TSeriesStore;

// A set of the plot frames' series stores acting as one chart set: the live stores (the Main
// page's chart shows the live OD store) or a reopened document's four stores. Every store keeps
// the same order, so a curve number is one place in all of them.
class TStoreCurveCharts final : public ICurveCharts {
public:
    // The stores must outlive this.
    explicit TStoreCurveCharts(std::initializer_list<TSeriesStore*> stores);

    void CreateSeries(const std::string& ID, uint32_t color, const std::string& title) override;
    void SetSeriesTitle(int32_t curve, const std::string& title) override;
    void SetSeriesColor(int32_t curve, uint32_t color) override;
    void SwapSeries(int32_t a, int32_t b) override;
    void MoveSeries(int32_t from, int32_t to) override;
    void ShowSeries(int32_t curve, bool visible) override;

private:
    std::vector<TSeriesStore*> fStores;
};

} // namespace kyt
