// Reopening a document of 24 units in the real main window, shown offscreen at 1600 x 900: the
// time from the hand-over until the loaded OD chart is first painted whole ("tab_s") and until the
// window has nothing left to do ("idle_s", the event loop about to wait with nothing posted);
// then the same for showing the loaded Plots page, choosing the live tab and the document's tab
// again. "replots" counts the
// full redraws of the four loaded charts over each step.
//
// Beside them, from the same run: pugixml parsing the same file alone ("anchor_parse_s",
// "x_anchor" = tab_s over it), the file's size, and how much the process grew ("grown_MB", the
// resident set after idle less before) and at its peak ("peak_grown_MB") over the open, and the
// longest time the GUI thread did not answer while it opened ("open_longest_hold_ms") with the
// number of holds over 100 ms.
//
// Run with QT_QPA_PLATFORM=offscreen (the default here), or under xvfb-run -a with
// QT_QPA_PLATFORM=xcb and LIBGL_ALWAYS_SOFTWARE=1 for the 3D view with software OpenGL. Timing runs
// on the event loop, so each benchmark is one iteration of the real sequence, not a tight loop.
#include "experiment/dm.h"
#include "experiment/system_critical.h"
#include "experiment/ui/loading_progress_window.h"
#include "experiment/ui/main_window.h"
#include "experiment/ui/main_window_documents.h"
#include "tests/support/gui_hold_recorder.h"
#include "views/ui/graph_frame.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <qcustomplot.h>

#include <cstring>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

namespace kyt {
namespace {

constexpr int32_t FirstDay = 739000;
constexpr int32_t Minute = 60000;

// Measurement noise in [-1, 1), the same on every run.
double Noise(uint32_t& state) {
    state = state * 1664525u + 1013904223u;
    return double(state >> 8) / double(1u << 23) - 1;
}

// A run as Save writes it: a header, then every unit measured once a minute (data rows, with a
// temperature row now and then) on a growth curve with the noise of a real reading, the save's
// header at the end.
bool WriteDocument(const QString& path, int rows, int units) {
    uint32_t noise = 1;
    Tdm dm;
    TDataTable& table = dm.DevData();
    table.CreateDataSet();
    TDevDataRecord header;
    header.rtype = HeaderRowType;
    header.Experiment = "<empty>";
    header.Date = FirstDay;
    dm.AppendDevDataRecord(header);
    for (int i = 0; i < rows; ++i) {
        const int unit = i % units;
        const int minute = i / units;
        TDevDataRecord row;
        row.ID = "KYT0000000" + std::to_string(10 + unit);
        row.Port = "ttyUSB" + std::to_string(unit);
        row.NickName = "Unit " + std::to_string(unit);
        row.Color = 0x101010u * uint32_t(unit % 15 + 1);
        row.rtype = 1;
        row.event = minute % 10 == 5 ? 4 : 3; // temperature now and then, else data
        const double hours = minute / 60.0;
        const double growth = 2.0 / (1 + 19 * std::exp(-0.1 * (1 + 0.02 * unit) * hours));
        row.od = float(growth + 0.01 * Noise(noise));
        row.WaveLen = 600;
        row.Temperature = float(37 + 0.1 * std::sin(minute * 0.01 + unit) + 0.05 * Noise(noise));
        row.Date = FirstDay + minute / 1440;
        row.Time = (minute % 1440) * Minute;
        dm.AppendDevDataRecord(row);
    }
    header.Experiment = "Benchmark run";
    header.NickName = "Lab";
    header.Date = FirstDay + rows / units / 1440;
    header.Time = (rows / units % 1440) * Minute;
    dm.AppendDevDataRecord(header);
    return bool(dm.DevData().SaveToFile(path.toStdU16String()));
}

struct Window {
    QTemporaryDir folder;
    TSystemCritical critical;
    std::unique_ptr<TFMain> main;
    QTabBar* tabs = nullptr;
    std::vector<QCustomPlot*> loaded;
    TDocumentTabs* documents = nullptr;

    Window() {
        qputenv("KYT_DATA_DIR", folder.filePath(QStringLiteral("data")).toUtf8());
        qputenv("XDG_DATA_HOME", folder.filePath(QStringLiteral("share")).toUtf8());
        main = std::make_unique<TFMain>(critical, [] { return std::vector<std::string>{}; });
        new TFLoadingProgress(main.get());
        main->Activate({});
        // KYT_BENCH_SIZE=<width>x<height> to look at another size.
        const QStringList size = qEnvironmentVariable("KYT_BENCH_SIZE").split(QLatin1Char('x'));
        main->resize(size.size() == 2 ? size[0].toInt() : 1600,
                     size.size() == 2 ? size[1].toInt() : 900);
        main->show();
        tabs = main->findChild<QTabBar*>(QStringLiteral("DocPageControl"));
        documents = &main->findChild<TDocumentTabsShell*>()->Logic();
        for (TMainChart chart : {TMainChart::fSavedOD, TMainChart::fSavedTemp,
                                 TMainChart::fSavedPlotsOD, TMainChart::fSavedPlotsG1})
            loaded.push_back(main->GraphFrame(chart)->Chart());
        Settle();
    }

    // Runs the event loop until it is about to wait with nothing posted, after `ready` holds.
    // Seconds from `clock`'s start until `ready` first held (`readyAt`) and until idle.
    double Settle(
        const std::function<bool()>& ready = [] { return true; },
        const QElapsedTimer* clock = nullptr, double* readyAt = nullptr) {
        QEventLoop loop;
        double idleAt = 0;
        bool seen = false;
        const auto check = [&](bool aboutToWait) {
            if (!seen && ready()) {
                seen = true;
                if (clock && readyAt)
                    *readyAt = double(clock->nsecsElapsed()) * 1e-9;
            }
            if (seen && aboutToWait) {
                if (clock)
                    idleAt = double(clock->nsecsElapsed()) * 1e-9;
                loop.quit();
            }
        };
        const auto connection =
            QObject::connect(QAbstractEventDispatcher::instance(),
                             &QAbstractEventDispatcher::aboutToBlock, &loop, [&] { check(true); });
        QTimer::singleShot(0, &loop, [&] { check(false); });
        QTimer::singleShot(600000, &loop, &QEventLoop::quit);
        loop.exec();
        QObject::disconnect(connection);
        return idleAt;
    }
};

// KYT_BENCH_SCREENSHOTS=<folder>: the window as the screen shows it, to look at.
void Screenshot(const QWidget& main, const char* name) {
    const QString shots = qEnvironmentVariable("KYT_BENCH_SCREENSHOTS");
    if (shots.isEmpty() || !main.screen())
        return;
    main.screen()
        ->grabWindow(main.winId())
        .save(shots + QStringLiteral("/%1-%2.png").arg(QLatin1String(name)).arg(main.width()));
}

// Full redraws of the charts and the time they took.
struct Counter {
    int replots = 0;
    double seconds = 0;
    QElapsedTimer clock;
    std::vector<QMetaObject::Connection> connections;
    explicit Counter(const std::vector<QCustomPlot*>& charts) {
        for (QCustomPlot* chart : charts) {
            connections.push_back(
                QObject::connect(chart, &QCustomPlot::beforeReplot, [this] { clock.start(); }));
            connections.push_back(QObject::connect(chart, &QCustomPlot::afterReplot, [this] {
                ++replots;
                seconds += double(clock.nsecsElapsed()) * 1e-9;
            }));
        }
    }
    ~Counter() {
        for (const auto& c : connections)
            QObject::disconnect(c);
    }
};

// Paints of the widgets `counts` accepts, counted from construction.
struct Painted final : QObject {
    int paints = 0;
    std::function<bool(QWidget*)> counts;
    explicit Painted(std::function<bool(QWidget*)> accepted) : counts(std::move(accepted)) {
        qApp->installEventFilter(this);
    }
    ~Painted() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched->isWidgetType() &&
            counts(static_cast<QWidget*>(watched)))
            ++paints;
        return false;
    }
};

// Kilobytes of the process' resident set ("VmRSS") or its peak ("VmHWM").
double StatusMegabytes(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(std::strlen(field)) + 1).trimmed().split(' ').front().toDouble() /
                   1024.0;
    return 0;
}

// The peak resident set counts from now.
void ResetPeak() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// Seconds pugixml takes to parse `path` alone, the file read into memory first.
double ParseSeconds(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray bytes = file.readAll();
    QElapsedTimer clock;
    clock.start();
    pugi::xml_document document;
    const pugi::xml_parse_result parsed =
        document.load_buffer(bytes.constData(), size_t(bytes.size()));
    const double seconds = double(clock.nsecsElapsed()) * 1e-9;
    return parsed ? seconds : 0;
}

void Report(benchmark::State& state, const char* prefix, double shown, double idle,
            const Counter& counter) {
    state.counters[std::string(prefix) + "tab_s"] = shown;
    state.counters[std::string(prefix) + "idle_s"] = idle;
    state.counters[std::string(prefix) + "replots"] = counter.replots;
    state.counters[std::string(prefix) + "replot_s"] = counter.seconds;
}

void BM_OpenDocumentInMainWindow(benchmark::State& state) {
    const int rows = int(state.range(0));
    const int units = int(state.range(1));
    for (auto _ : state) {
        Window window;
        QCustomPlot* od = window.loaded.front();
        const QString path = window.folder.filePath(QStringLiteral("run.kyd"));
        if (!WriteDocument(path, rows, units)) {
            state.SkipWithError("the document could not be written");
            return;
        }
        const double parse = ParseSeconds(path);
        state.counters["anchor_parse_s"] = parse;
        state.counters["file_MB"] = double(QFileInfo(path).size()) / (1024.0 * 1024.0);
        window.Settle();
        const double before = StatusMegabytes("VmRSS:");
        ResetPeak();
        {
            // Opened as a second start hands it over.
            // Painted once the loaded pages are whole (they fill in slices).
            Painted painted([&](QWidget* w) { return w == od && !window.documents->Filling(); });
            Counter counter(window.loaded);
            test::GuiHoldRecorder holds;
            holds.Start();
            QElapsedTimer clock;
            clock.start();
            window.main->OnDocumentHandedOver(path);
            double shown = 0;
            const double idle = window.Settle(
                [&] {
                    const bool ready = window.tabs->count() == 2 && painted.paints > 0;
                    if (ready && shown == 0)
                        Screenshot(*window.main, "opened-drawing-ahead");
                    return ready;
                },
                &clock, &shown);
            holds.Stop();
            Report(state, "open_", shown, idle, counter);
            state.counters["open_longest_hold_ms"] = holds.LongestMs();
            state.counters["open_holds_over_100ms"] = holds.CountOver(100);
            if (parse > 0)
                state.counters["x_anchor"] = shown / parse;
            state.counters["grown_MB"] = StatusMegabytes("VmRSS:") - before;
            state.counters["peak_grown_MB"] = StatusMegabytes("VmHWM:") - before;
        }
        // The loaded Plots page (its three charts), the live tab, the document's tab again.
        QTabWidget* pages = window.main->findChild<QTabWidget*>(QStringLiteral("sPageControl"));
        const std::pair<std::function<void()>, const char*> steps[] = {
            {[&] {
                 pages->setCurrentWidget(
                     window.main->findChild<QWidget*>(QStringLiteral("tsSavedPlots")));
             },
             "plots_"},
            {[&] { window.tabs->setCurrentIndex(0); }, "live_"},
            {[&] { window.tabs->setCurrentIndex(1); }, "again_"},
        };
        for (const auto& [step, prefix] : steps) {
            // Anything painted on the page shown afterwards.
            Painted painted([&](QWidget* w) {
                return pages->currentWidget() && pages->currentWidget()->isAncestorOf(w) &&
                       !window.documents->Filling();
            });
            Counter counter(window.loaded);
            test::GuiHoldRecorder holds;
            holds.Start();
            QElapsedTimer clock;
            clock.start();
            step();
            double shownAt = 0;
            const double idle = window.Settle([&] { return painted.paints > 0; }, &clock, &shownAt);
            holds.Stop();
            Report(state, prefix, shownAt, idle, counter);
            state.counters[std::string(prefix) + "longest_hold_ms"] = holds.LongestMs();
            Screenshot(*window.main, prefix);
        }
        if (!qEnvironmentVariable("KYT_BENCH_SCREENSHOTS").isEmpty()) {
            // The Plots page chosen as soon as the pages are whole, its charts still to draw.
            window.tabs->setCurrentIndex(0);
            window.Settle();
            window.tabs->setCurrentIndex(1);
            QEventLoop filled;
            QTimer poll;
            QObject::connect(&poll, &QTimer::timeout, &filled, [&] {
                if (!window.documents->Filling())
                    filled.quit();
            });
            poll.start(1);
            filled.exec();
            pages->setCurrentWidget(
                window.main->findChild<QWidget*>(QStringLiteral("tsSavedPlots")));
            window.Settle();
            Screenshot(*window.main, "plots_chosen_while_drawing_ahead");
        }
    }
    state.counters["rows"] = rows;
    state.counters["units"] = units;
}
// Rows, units: a month of 24 units at one reading a minute is a million rows; one unit of
// 100,000 readings is one long series.
BENCHMARK(BM_OpenDocumentInMainWindow)
    ->Args({16000, 24})
    ->Args({100000, 24})
    ->Args({1000000, 24})
    ->Args({100000, 1})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

} // namespace
} // namespace kyt

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The plain Unix event dispatcher says "about to block" only with nothing posted.
    qputenv("QT_NO_GLIB", "1");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
