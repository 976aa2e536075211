/*
 * Copies a curve's samples into a QCustomPlot graph, adding a NaN point wherever two neighbouring
 * X values are further apart than the sampling step.
 */
#include "calibration/ui/chart_series.h"

#include <qcustomplot.h>

#include <limits>

namespace kyt {

void SetCurveData(QCPGraph* graph, const TCurvePoints& curve) {
    // Curves are sampled every 0.01; a larger step is a gap.
    constexpr double MaxStep = 0.015;
    QVector<double> x, y;
    x.reserve(qsizetype(curve.X.size()));
    y.reserve(qsizetype(curve.Y.size()));
    for (std::size_t i = 0; i < curve.X.size(); ++i) {
        // For X values 1.00, 1.01 and 1.05, the step 0.04 exceeds 0.015, so a point at 1.03 with
        // NaN breaks the line. Y must be as long as X.
        if (i > 0 && curve.X[i] - curve.X[i - 1] > MaxStep) {
            x.push_back((curve.X[i] + curve.X[i - 1]) / 2);
            y.push_back(std::numeric_limits<double>::quiet_NaN());
        }
        x.push_back(curve.X[i]);
        y.push_back(curve.Y[i]);
    }
    // Passing true tells QCustomPlot the keys are already sorted, which holds only when curve.X
    // ascends.
    graph->setData(x, y, true);
}

} // namespace kyt
