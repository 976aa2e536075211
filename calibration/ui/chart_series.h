#pragma once

#include "calibration/stored_fit.h"

#include <QVector>

class QCPGraph;

namespace kyt {

// Puts a curve into a graph. Where the curve left points out (values without a number), a NaN
// point breaks the line, so the gap shows instead of a straight line across it.
void SetCurveData(QCPGraph* graph, const TCurvePoints& curve);

} // namespace kyt
