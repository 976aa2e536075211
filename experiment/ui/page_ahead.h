#pragma once

#include <QPointer>
#include <QSize>

#include <functional>
#include <vector>

class QTabWidget;
class QWidget;

namespace kyt {

class TFrameChart;

// Lays `page`, a page of `pages` that does not show, out as it will show: in the place of the
// page shown, with its layouts and sizes settled, so that its charts can draw ahead at the size
// they will show at. Nothing when `page` shows or is not one of `pages`.
void LayOutAsShown(QTabWidget& pages, QWidget& page);

// The charts of the plot frames on `widget` and below it.
std::vector<TFrameChart*> ChartsOn(const QWidget& widget);

// Charts asked to draw their present picture ahead, each with the mark of its asking.
class TChartsAhead {
public:
    void Prepare(TFrameChart* chart);
    // The picture `chart` will show laid out at `size`.
    void PrepareAt(TFrameChart* chart, QSize size);
    // Each chart asked (and still there) holds a whole picture of what it held then or later,
    // or gave one for another size up (the picture then draws it when taken).
    bool Ready() const;
    // Runs the event loop until Ready or `giveUp` says so.
    void Wait(const std::function<bool()>& giveUp = [] { return false; }) const;

private:
    struct TAsked {
        QPointer<TFrameChart> chart;
        quint64 mark;
        QSize size; // invalid: its own
    };
    std::vector<TAsked> fCharts;
};

} // namespace kyt
