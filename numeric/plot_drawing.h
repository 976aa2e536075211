#pragma once

#include "numeric/canvas.h"
#include "numeric/plot_settings.h"
#include "numeric/vector_matrix.h"

#include <functional>
#include <string>

namespace kyt {

// Drawing of the configured graph (numeric/plot_settings.h) on a canvas. Values on a
// logarithmic axis are given in data units and drawn at their log10; values <= 0 there lie
// off the axis. Nothing is drawn for points outside the plot window. The curve operations leave
// the canvas's pen and brush as they found them; the axes draw with the canvas's pen.
// Drawing leaves the library's error code alone (a plotted function may set it).

// An axis draws at most this many steps (MaxAxisTicks + 1 ticks) and the grid as many lines, so
// a scale with a tiny step cannot stall the drawing.
inline constexpr int MaxAxisTicks = 1000;

// Grid modes of DrawGrid.
inline constexpr int GridNone = 0;
inline constexpr int GridHorizontal = 1;
inline constexpr int GridVertical = 2;
inline constexpr int GridBoth = 3;

// The tick label of axis value v: on a linear axis v in the library's number format; on a
// logarithmic one 10^v ("0.1", "100"), or "1.0E" + v beyond the exponents -3..3 ("1.0E-5").
// Spaces trimmed.
std::string AxisLabel(const TAxisScale& scale, double v);

// The axis line along the window's bottom (left) edge with a labelled tick per step, minor ticks
// at 2..9 of each decade on a logarithmic axis, and the axis title when it is not empty.
void DrawXAxis(TCanvas& canvas);
void DrawYAxis(TCanvas& canvas);
// Dotted lines across the window at the inner steps of the Y (horizontal lines) and X (vertical
// lines) scales.
void DrawGrid(TCanvas& canvas, int grid);
// The graph title centred above the window, when it is not empty.
void DrawGraphTitle(TCanvas& canvas);

// Points X[k], Y[k] for k = Lb, Lb + Step, ... <= Ub (indices the vectors do not hold are passed
// over) with curve I's symbol, joined by its line where two successive drawn points both lie in
// the window. Nothing for a curve I that does not exist.
void DrawCurve(TCanvas& canvas, const TVector& X, const TVector& Y, int Lb, int Ub, int I);
// The same with an error bar of NSD standard deviations S[k] at every point whose S[k] > 0. A
// bar ending beyond the window stops at its edge without a cap.
void DrawCurveWithErrorBars(TCanvas& canvas, const TVector& X, const TVector& Y, const TVector& S,
                            int NSD, int Lb, int Ub, int I);

// f sampled at Npt + 1 evenly spaced axis values from Xmin to Xmax (the X scale's range when
// Xmin >= Xmax) with curve I's line; a segment is drawn where both ends lie in the window.
// On a logarithmic X axis f is given 10^x. Nothing when Npt < 2 or the curve's line is clear.
void DrawFunction(TCanvas& canvas, const std::function<double(double)>& f, double Xmin, double Xmax,
                  int Npt, int I);

} // namespace kyt
