// The program's real windows (main window with its charts, event log and 3D view), built
// optimised and run under X with software OpenGL, each figure beside its anchor from the same run:
//
// - BM_SteadyRunning/rows/units/seconds/page: the live experiment filled with `rows` readings of
//   `units` running units through the program's own parser, merge and store, then `seconds` of
//   running with a packet of every unit each second (one unit after the other), data every
//   minute and status in between, the live page `page` shown (0 Main, 1 Plots, 2 Logger, 3 3D
//   graph). Figures: the GUI thread's holds over 30 ms (longest, how many over 100 ms), the
//   fill's time.
// - BM_PacketCpu/units/withOD/seconds/readers: CPU of the whole process (every thread) per packet
//   while every unit sends one packet a second, beside the in-process chain (parse + merge + row
//   of the live table, no window) of the same packets. `readers` 1: the packets come from a
//   thread as the serial readers' chunks do, through the ports' poster and the receive path; 0:
//   each is handed to the data message at once on the GUI thread. Also the CPU a second with no
//   packet at all, and the CPU of a bare thread woken as often as packets come, per wake.
// - BM_Frame3D/rows/units: the live experiment filled as above, then the 3D graph page shown
//   (its longest hold), then frames of its view with software OpenGL, each from the change to
//   the frame on screen: the camera turned a degree (mean and longest of 10), and a new reading
//   of one unit. The anchor is the same run's small table (2,400 rows).
// - BM_SetBaseline/rows/units: the live experiment filled as above, then Set Baseline pressed in
//   the baseline window with a new value for every unit. Figures: the GUI thread's holds over
//   30 ms while it runs (longest, how many over 100 ms), the click's own time and the whole time
//   until its message shows, beside the rewrite of every unit's rows of the same table alone (the
//   store, no window; unit by unit and in one pass), and the steps after the rewrite (log reload,
//   curve rebuild, 3D grid), each timed alone on the GUI thread.
// - BM_SaveReportOnline/rows/units: the live experiment filled with `rows` readings, then Save
//   (to a file of the test folder), the PDF report alone, and one online export cycle (workbook,
//   document, PDF, CSV). Figures for each: the GUI thread's longest hold and how many over 100 ms,
//   and the whole time; anchors from the same run: a snapshot of the live table alone, and the
//   write + fsync of the saved document's bytes.
// - BM_StartUp/starts: a child process per start: the program's windows made, the main window
//   shown and painted, beside a bare QMainWindow shown and painted; wall time from the spawn until
//   the first paint, and the resident memory then. Program and bare starts come in pairs; the
//   figure is the median of the pairs' ratios.
//
// Run under `xvfb-run -a` with LIBGL_ALWAYS_SOFTWARE=1; offscreen shows no 3D view.
#include "app/kyt_application.h"
#include "app/window_creation.h"
#include "experiment/experiment_store.h"
#include "experiment/kyt_context.h"
#include "experiment/port_record.h"
#include "experiment/system_critical.h"
#include "experiment/table_snapshot.h"
#include "experiment/ui/baseline_window.h"
#include "experiment/ui/main_window.h"
#include "experiment/ui/setup_shell.h"
#include "experiment/view3d_calls_adapter.h"
#include "link/frame_parser.h"
#include "link/state_merge.h"
#include "link/unit_packet.h"
#include "platform/clock.h"
#include "tests/support/gui_hold_recorder.h"
#include "tests/support/live_rack.h"
#include "views/grid3d.h"
#include "views/online_export.h"
#include "views/ui/graph_frame.h"
#include "views/ui/report_pdf.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QMainWindow>
#include <QMessageBox>
#include <QOpenGLWidget>
#include <QPaintEvent>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

namespace kyt {
namespace {

double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double ResidentMb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atof(line.c_str() + 6) / 1024.0;
    return 0;
}

void RunEventLoopFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The program's windows as main() makes them, the main window shown at 1600 x 1000.
struct Program {
    QTemporaryDir folder;
    TSystemCritical critical;
    std::unique_ptr<TFMain> main;
    AppWindows windows;

    // `asStarted`: the windows made as the program's start makes them.
    explicit Program(bool asStarted = false) {
        qputenv("KYT_DATA_DIR", folder.filePath(QStringLiteral("data")).toUtf8());
        qputenv("XDG_DATA_HOME", folder.filePath(QStringLiteral("share")).toUtf8());
        qputenv("KYT_SERIAL_PORTS", "");
        windows = asStarted ? CreateWindowsForStart(critical) : CreateWindows(critical);
        main.reset(windows.FMain);
        // KYT_BENCH_SIZE=<width>x<height> to look at another size.
        const QStringList size = qEnvironmentVariable("KYT_BENCH_SIZE").split(QLatin1Char('x'));
        main->resize(size.size() == 2 ? size[0].toInt() : 1600,
                     size.size() == 2 ? size[1].toInt() : 1000);
        main->show();
        main->Activate({});
        RunEventLoopFor(200);
    }
    ~Program() {
        // The units never ran on a serial line; nothing to stop, nothing to ask.
        for (TDLQPort* p = main->Context().PortList.Next(); p != &main->Context().PortList;
             p = p->Next())
            p->SetStatus(0);
        main->Context().RunState = TPortState::posReady;
    }
    void ShowPage(const char* name) {
        auto* pages = main->findChild<QTabWidget*>(QStringLiteral("sPageControl"));
        if (QWidget* page = main->findChild<QWidget*>(QString::fromLatin1(name)))
            pages->setCurrentWidget(page);
    }
    test::LiveRack Rack(int units, int64_t minutesBack) {
        const TTimeStamp now = main->Context().Clock.now();
        return test::LiveRack(main->Logic(), main->Setup().Frames(), units,
                              test::LiveRack::Later(now, -minutesBack * 60000),
                              folder.path().toStdString());
    }
};

const char* const PageNames[] = {"tsMain", "tsPlots", "tsTables", "ts3D"};

// The live experiment filled with `rows` readings; its time and the table's size as counters.
void FillRack(benchmark::State& state, Program& program, test::LiveRack& rack, int64_t rows) {
    QElapsedTimer fill;
    fill.start();
    rack.Fill(rows);
    state.counters["fill_s"] = double(fill.nsecsElapsed()) * 1e-9;
    state.counters["table_rows"] = double(program.main->Context().dm.DevData().RecordCount());
}

void BM_SteadyRunning(benchmark::State& state) {
    const int64_t rows = state.range(0);
    const int units = int(state.range(1));
    const int seconds = int(state.range(2));
    const int page = int(state.range(3));
    for (auto _ : state) {
        Program program;
        test::LiveRack rack = program.Rack(units, rows / units);
        FillRack(state, program, rack, rows);
        program.ShowPage(PageNames[page]);
        RunEventLoopFor(1000);
        // KYT_BENCH_SCREENSHOTS=<folder>: the window as the run shows it, to look at.
        if (const QString shots = qEnvironmentVariable("KYT_BENCH_SCREENSHOTS"); !shots.isEmpty())
            program.main->grab().save(shots + QStringLiteral("/steady-%1-%2-%3.png")
                                                  .arg(rows)
                                                  .arg(program.main->width())
                                                  .arg(QString::fromLatin1(PageNames[page])));

        test::GuiHoldRecorder holds(30);
        int64_t tick = 0;
        QTimer feed;
        QObject::connect(&feed, &QTimer::timeout, [&] {
            // Every unit's status each second, one unit after the other; each minute its data.
            const bool withOD = tick++ / units % 60 == 59;
            rack.NextPacket(program.main->Context().Clock.now(), withOD);
        });
        holds.Start();
        feed.start(1000 / units);
        RunEventLoopFor(seconds * 1000);
        holds.Stop();
        state.counters["hold_max_ms"] = holds.LongestMs();
        state.counters["holds_over_100ms"] = holds.CountOver(100);
        state.counters["holds_over_30ms"] = double(holds.Holds().size());
        for (const auto& hold : holds.Holds())
            if (hold.gapMs > 100)
                std::fprintf(stderr, "  hold %.0f ms at %.1f s\n", hold.gapMs, hold.atMs / 1000);
    }
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_SteadyRunning)
    ->ArgNames({"rows", "units", "seconds", "page"})
    ->Args({1000000, 24, 300, 0})
    ->Args({1000000, 24, 300, 1})
    ->Args({1000000, 24, 60, 2})
    ->Args({1000000, 24, 60, 3})
    // Shorter ones to iterate on.
    ->Args({200000, 24, 60, 0})
    ->Args({200000, 24, 60, 1})
    // The 3D page's anchor: a small table (1,000 rows of the 3D grid) in the same run.
    ->Args({24000, 24, 60, 3})
    // Quick ones, which CTest runs.
    ->Args({2400, 24, 3, 0})
    ->Args({2400, 24, 3, 2})
    ->Args({2400, 24, 3, 3})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

// Milliseconds from `change` until the 3D view's next frame is on screen.
double FrameMs(QOpenGLWidget* canvas, const std::function<void()>& change) {
    QEventLoop loop;
    const auto swapped =
        QObject::connect(canvas, &QOpenGLWidget::frameSwapped, &loop, &QEventLoop::quit);
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    QElapsedTimer clock;
    clock.start();
    change();
    loop.exec();
    QObject::disconnect(swapped);
    return double(clock.nsecsElapsed()) * 1e-6;
}

void BM_Frame3D(benchmark::State& state) {
    const int64_t rows = state.range(0);
    const int units = int(state.range(1));
    for (auto _ : state) {
        Program program;
        test::LiveRack rack = program.Rack(units, rows / units);
        FillRack(state, program, rack, rows);
        RunEventLoopFor(1000);
        {
            test::GuiHoldRecorder holds(30);
            holds.Start();
            program.ShowPage("ts3D");
            RunEventLoopFor(3000);
            holds.Stop();
            state.counters["show_page_hold_max_ms"] = holds.LongestMs();
        }
        auto* canvas = program.main->findChild<QOpenGLWidget*>(QStringLiteral("Canvas3D"));
        if (!canvas || !canvas->isVisible()) {
            state.SkipWithError("no 3D drawing on screen (run under xvfb-run with OpenGL)");
            return;
        }
        T3DView& view = program.main->Context().F3d;
        double sum = 0, longest = 0;
        const int frames = 10;
        for (int i = 0; i < frames; ++i) {
            const double ms = FrameMs(canvas, [&] {
                view.Camera().Rotate(1, 0, 0, 1);
                view.CameraMoved();
            });
            sum += ms;
            longest = std::max(longest, ms);
            RunEventLoopFor(50);
        }
        state.counters["turn_frame_mean_ms"] = sum / frames;
        state.counters["turn_frame_max_ms"] = longest;
        state.counters["new_reading_frame_ms"] =
            FrameMs(canvas, [&] { rack.NextPacket(program.main->Context().Clock.now(), true); });
        state.counters["grid_rows"] = view.rowsCount();
    }
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_Frame3D)
    ->ArgNames({"rows", "units"})
    ->Args({1000000, 24})
    // The anchor, and the quick one which CTest runs.
    ->Args({2400, 24})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

void BM_SetBaseline(benchmark::State& state) {
    const int64_t rows = state.range(0);
    const int units = int(state.range(1));
    for (auto _ : state) {
        Program program;
        test::LiveRack rack = program.Rack(units, rows / units);
        FillRack(state, program, rack, rows);
        RunEventLoopFor(1000);

        // The anchor: every unit's rows rewritten in the store alone, with the baselines they
        // already have.
        QElapsedTimer rewrite;
        rewrite.start();
        for (const TDLQPort* port : rack.Ports())
            program.main->Context().Store.AppendDBEBaseline(port->IDDevice(), port->Baseline());
        state.counters["rewrite_alone_ms"] = double(rewrite.nsecsElapsed()) * 1e-6;
        // The same in the one pass Set Baseline makes.
        std::vector<std::pair<std::string, float>> all;
        for (const TDLQPort* port : rack.Ports())
            all.emplace_back(port->IDDevice(), port->Baseline());
        rewrite.start();
        program.main->Context().Store.AppendDBEBaselines(all);
        state.counters["rewrite_one_pass_ms"] = double(rewrite.nsecsElapsed()) * 1e-6;

        TBaselineLogic& baseline = program.windows.FBaseline->Logic();
        for (size_t r = 0; r < baseline.Rows().size(); ++r)
            baseline.Rows()[r].Baseline = BaselineText(0.05 + 0.01 * double(r));
        test::GuiHoldRecorder holds(30);
        holds.Start();
        QElapsedTimer press;
        QTimer::singleShot(100, [&] {
            press.start();
            baseline.btnSetBaselineClick();
            state.counters["set_baseline_click_ms"] = double(press.nsecsElapsed()) * 1e-6;
        });
        // Until the message says it is done (the reload may end on a worker).
        QEventLoop waiting;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (press.isValid() && program.windows.FBaseline->findChild<QMessageBox*>())
                waiting.quit();
        });
        poll.start(5);
        QTimer::singleShot(60000, &waiting, &QEventLoop::quit);
        waiting.exec();
        state.counters["set_baseline_ms"] = double(press.nsecsElapsed()) * 1e-6;
        RunEventLoopFor(1000);
        holds.Stop();
        state.counters["hold_max_ms"] = holds.LongestMs();
        state.counters["holds_over_100ms"] = holds.CountOver(100);
        state.counters["holds_over_30ms"] = double(holds.Holds().size());
        for (const auto& hold : holds.Holds())
            std::fprintf(stderr, "  hold %.0f ms at %.2f s\n", hold.gapMs, hold.atMs / 1000);

        // Where the press's time goes: the steps after the rewrite, each alone.
        QElapsedTimer step;
        step.start();
        program.main->Context().Events.LoadDataFromDBToLogger(false);
        state.counters["log_reload_ms"] = double(step.nsecsElapsed()) * 1e-6;
        step.start();
        program.main->Logic().RebuildLivePlots();
        state.counters["rebuild_plots_ms"] = double(step.nsecsElapsed()) * 1e-6;
        step.start();
        T3DViewCalls(program.main->Context()).RecalculateBaseline();
        state.counters["recalc_3d_ms"] = double(step.nsecsElapsed()) * 1e-6;
        RunEventLoopFor(1000);
    }
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_SetBaseline)
    ->ArgNames({"rows", "units"})
    ->Args({1000000, 24})
    ->Args({100000, 24})
    // Quick, which CTest runs.
    ->Args({2400, 24})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

// The GUI thread's holds while `work` runs and until `ended` says it has ended.
void RecordHolds(
    benchmark::State& state, const char* name, const std::function<void()>& work,
    const std::function<bool()>& ended = [] { return true; }) {
    test::GuiHoldRecorder holds(30);
    QElapsedTimer clock;
    holds.Start();
    // From the event loop, as a click runs it.
    QTimer::singleShot(0, [&] {
        clock.start();
        work();
    });
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (clock.isValid() && ended())
            loop.quit();
    });
    poll.start(5);
    loop.exec();
    const double seconds = double(clock.nsecsElapsed()) * 1e-9;
    RunEventLoopFor(200);
    holds.Stop();
    const std::string prefix(name);
    state.counters[prefix + "_s"] = seconds;
    state.counters[prefix + "_hold_max_ms"] = holds.LongestMs();
    state.counters[prefix + "_holds_over_100ms"] = holds.CountOver(100);
    state.counters[prefix + "_holds_over_30ms"] = double(holds.Holds().size());
    for (const auto& hold : holds.Holds())
        if (hold.gapMs > 100)
            std::fprintf(stderr, "  %s: hold %.0f ms at %.2f s\n", name, hold.gapMs,
                         hold.atMs / 1000);
}

// Seconds to write `bytes` to `path` and fsync it.
double WriteAndSync(const std::string& bytes, const std::string& path) {
    QElapsedTimer clock;
    clock.start();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return 0;
    for (size_t at = 0; at < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + at, bytes.size() - at);
        if (n <= 0)
            break;
        at += size_t(n);
    }
    ::fsync(fd);
    ::close(fd);
    return double(clock.nsecsElapsed()) * 1e-9;
}

void BM_SaveReportOnline(benchmark::State& state) {
    const int64_t rows = state.range(0);
    const int units = int(state.range(1));
    for (auto _ : state) {
        Program program;
        test::LiveRack rack = program.Rack(units, rows / units);
        FillRack(state, program, rack, rows);
        RunEventLoopFor(1000);
        KytContext& context = program.main->Context();

        // Anchor: a snapshot of the live table alone.
        QElapsedTimer snap;
        snap.start();
        {
            TTableSnapshot snapshot(context.dm.DevData());
            benchmark::DoNotOptimize(snapshot.RecordCount());
        }
        state.counters["anchor_snapshot_ms"] = double(snap.nsecsElapsed()) * 1e-6;

        // Anchors of the page pictures Save takes: the Plots page drawn, and that picture
        // encoded as PNG.
        QElapsedTimer grab;
        grab.start();
        program.ShowPage("tsPlots");
        const QImage plots =
            program.main->findChild<QWidget*>(QStringLiteral("tsPlots"))->grab().toImage();
        state.counters["anchor_plots_grab_ms"] = double(grab.nsecsElapsed()) * 1e-6;
        program.ShowPage("tsMain");
        QElapsedTimer png;
        png.start();
        {
            QBuffer buffer;
            buffer.open(QIODevice::WriteOnly);
            plots.save(&buffer, "PNG");
        }
        state.counters["anchor_plots_png_ms"] = double(png.nsecsElapsed()) * 1e-6;
        RunEventLoopFor(500);

        // The report's own painting: the Plots page's three charts into a PDF of an empty
        // report, the Main page shown, then whatever redraw that leaves owed.
        {
            const auto chartOf = [&](const char* panel) -> QCustomPlot* {
                for (TfrGraphFrame* frame : program.main->findChildren<TfrGraphFrame*>())
                    if (frame->Owner() && frame->Owner()->objectName() == QLatin1String(panel))
                        return frame->Chart();
                return nullptr;
            };
            QElapsedTimer paint;
            paint.start();
            WriteReportPdf(
                TReportData{},
                {chartOf("PlotsOD"), chartOf("PlotsG1"), chartOf("PlotsG2"), QImage(), {}, {}},
                program.folder.filePath(QStringLiteral("charts.pdf")).toStdString(), nullptr);
            state.counters["pdf_charts_ms"] = double(paint.nsecsElapsed()) * 1e-6;
            RunEventLoopFor(500);
        }

        const QString saved = program.folder.filePath(QStringLiteral("saved.kyd"));
        RecordHolds(state, "save", [&] { program.main->SaveTo(saved); });
        // KYT_BENCH_SCREENSHOTS=<folder>: the pictures Save wrote, to look at.
        if (const QString shots = qEnvironmentVariable("KYT_BENCH_SCREENSHOTS"); !shots.isEmpty())
            for (const char* picture : {"savedMain.png", "savedPlots.png"})
                QFile::copy(program.folder.filePath(QLatin1String(picture)),
                            shots + QStringLiteral("/%1-%2-%3")
                                        .arg(rows)
                                        .arg(program.main->width())
                                        .arg(QLatin1String(picture)));
        std::string bytes;
        {
            std::ifstream in(saved.toStdString(), std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), {});
        }
        state.counters["saved_MB"] = double(bytes.size()) / 1e6;
        state.counters["anchor_write_fsync_s"] = WriteAndSync(
            bytes, program.folder.filePath(QStringLiteral("anchor.kyd")).toStdString());

        IOnlineWriters& writers = program.main->OnlineWriters();
        bool pdfDone = false;
        RecordHolds(
            state, "pdf",
            [&] {
                writers.WriteOnline(
                    {{TOnlineKind::Pdf,
                      program.folder.filePath(QStringLiteral("r.pdf")).toStdString()}},
                    [&](std::vector<TOnlineOutcome>) { pdfDone = true; });
            },
            [&] { return pdfDone; });
        // KYT_BENCH_SCREENSHOTS=<folder>: the report kept there, to look at its pages.
        if (const QString shots = qEnvironmentVariable("KYT_BENCH_SCREENSHOTS"); !shots.isEmpty())
            QFile::copy(program.folder.filePath(QStringLiteral("r.pdf")),
                        shots + QStringLiteral("/report-%1.pdf").arg(rows));

        bool cycleDone = false;
        std::vector<TOnlineOutcome> outcomes;
        const auto at = [&](const char* file) {
            return program.folder.filePath(QString::fromLatin1(file)).toStdString();
        };
        RecordHolds(
            state, "online",
            [&] {
                writers.WriteOnline({{TOnlineKind::Workbook, at("o.xlsx")},
                                     {TOnlineKind::Document, at("o.kyd")},
                                     {TOnlineKind::Pdf, at("o.pdf")},
                                     {TOnlineKind::Csv, at("o.csv")}},
                                    [&](std::vector<TOnlineOutcome> got) {
                                        outcomes = std::move(got);
                                        cycleDone = true;
                                    });
            },
            [&] { return cycleDone; });
        for (size_t i = 0; i < outcomes.size(); ++i) {
            static const char* const names[] = {"online_xlsx_s", "online_kyd_s", "online_pdf_s",
                                                "online_csv_s"};
            state.counters[names[i]] = outcomes[i].Seconds;
            if (!outcomes[i].Ok)
                state.SkipWithError(("online file failed: " + outcomes[i].Error).c_str());
        }
    }
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_SaveReportOnline)
    ->ArgNames({"rows", "units"})
    ->Args({1000000, 24})
    ->Args({200000, 24})
    ->Args({2400, 24})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

// BM_LogFilterAndDelete/rows/units: the live experiment filled as above, the Logger page shown;
// then a point of the first unit's OD curve deleted (as the chart's delete command does), a unit
// unticked in the log's list, and the Data box unticked. Figures for each: the GUI thread's
// longest hold and how many over 100 ms, and the time until the log (after the deletion also the
// curves and the 3D view) shows the result; anchors from the same run: a walk over the table's
// rows alone, and the log's rebuild alone on the GUI thread.
void BM_LogFilterAndDelete(benchmark::State& state) {
    const int64_t rows = state.range(0);
    const int units = int(state.range(1));
    for (auto _ : state) {
        Program program;
        test::LiveRack rack = program.Rack(units, rows / units);
        FillRack(state, program, rack, rows);
        program.ShowPage("tsTables");
        RunEventLoopFor(1000);
        KytContext& context = program.main->Context();
        TEventListLogic& log = context.Events;
        const TDataTable& table = context.dm.DevData();

        QElapsedTimer step;
        step.start();
        const TTableRows all = table.Rows();
        int64_t unitRowsSeen = 0;
        for (size_t row = 0; row < all.Count; ++row)
            unitRowsSeen += all.AsInteger(row, DevDataField::rtype) < HeaderRowType &&
                            !all.Text(row, DevDataField::ID).empty();
        benchmark::DoNotOptimize(unitRowsSeen);
        state.counters["table_walk_ms"] = double(step.nsecsElapsed()) * 1e-6;
        // Each click's end, or two minutes (said on stderr).
        QElapsedTimer clicked;
        const auto until = [&clicked](std::function<bool()> shown) {
            clicked.start();
            return [&clicked, shown = std::move(shown)] {
                if (shown())
                    return true;
                if (clicked.elapsed() < 120000)
                    return false;
                std::fprintf(stderr, "  the log never showed the click's result\n");
                return true;
            };
        };
        const int32_t curve = rack.Ports().front()->CurveID();
        const size_t logRows = log.RowCount();
        const size_t growthPoints = context.Plots.LiveGrowthRate.Series(curve).Points.size();
        RecordHolds(
            state, "delete_point",
            [&] {
                const auto& points = context.Plots.LiveOD.Series(curve).Points;
                const int32_t index = int32_t(points.size() / 2);
                const uint64_t key = points[size_t(index)].Key;
                context.Plots.LiveOD.DeletePoint(curve, index);
                program.main->Logic().DeletePoint(index, curve, key);
            },
            until([&] {
                return log.RowCount() == logRows - 1 &&
                       context.Plots.LiveGrowthRate.Series(curve).Points.size() ==
                           growthPoints - 1 &&
                       !program.main->Logic().LiveReload().Running();
            }));
        // The log each click should end with, made directly; the first is timed.
        const auto expected = [&](const std::function<void(TEventListLogic&)>& filter) {
            std::unique_ptr<TEventListLogic> copy = log.FilterCopy();
            filter(*copy);
            LoadDataFromDBToLogger(*copy, table, context.PortList,
                                   program.main->Logic().FirstDataTimeStampReal(), false);
            return copy->RowCount();
        };
        step.start();
        const size_t unitRows =
            expected([](TEventListLogic& l) { l.slvCheckBItemChecked(0, false); });
        state.counters["log_rebuild_alone_ms"] = double(step.nsecsElapsed()) * 1e-6;
        const size_t dataRows = expected([](TEventListLogic& l) {
            l.slvCheckBItemChecked(0, false);
            l.CheckBoxClick(TPortEvent::peData, false);
        });

        QWidget* page = program.main->findChild<QWidget*>(QStringLiteral("tsTables"));
        RecordHolds(
            state, "unit_filter",
            [&] {
                page->findChild<QTreeWidget*>(QStringLiteral("slvCheckB"))
                    ->topLevelItem(0)
                    ->setCheckState(0, Qt::Unchecked);
            },
            until([&] {
                return log.RowCount() == unitRows && !program.main->Logic().LiveReload().Running();
            }));
        RecordHolds(
            state, "kind_filter",
            [&] { page->findChild<QCheckBox*>(QStringLiteral("cbData"))->click(); }, until([&] {
                return log.RowCount() == dataRows && !program.main->Logic().LiveReload().Running();
            }));
    }
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_LogFilterAndDelete)
    ->ArgNames({"rows", "units"})
    ->Args({1000000, 24})
    ->Args({200000, 24})
    // Quick, which CTest runs.
    ->Args({2400, 24})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

// Keeps nothing: the chain's commands go to serial components that were never started.
class NoPoster final : public IPoster {
public:
    void post(std::function<void()>) override {}
};

// The in-process chain: the data message (frame parser, state merge) and a row of the live table
// per registered event, no window.
class ChainRegistrar final : public IEventRegistrar {
public:
    explicit ChainRegistrar(TExperimentStore& store) : fStore(store) {}
    void AppendDBRecord(const TDLQPort& port) override {
        fStore.AppendDBRecord(DevDataRecordOf(port));
    }
    void SaveRealTimeData(const TDLQPort&) override {}
    void Addxy(TLivePlot, int32_t, double, double) override {}
    void InitItemDB(const TDLQPort&) override {}
    void FillStringGridDB(const TDLQPort&) override {}
    void FeedProfiling(TDLQPort&, bool) override {}

private:
    TExperimentStore& fStore;
};

// Seconds of CPU per packet of the chain, `units` units each sending `rounds` packets.
double ChainSecondsPerPacket(int units, bool withOD, int rounds) {
    QTemporaryDir folder;
    SystemClock clock;
    NoPoster poster;
    KytContext context(clock, poster, folder.path().toStdString());
    TFrameParser parser(context);
    TStateMerge merge(context, parser);
    ChainRegistrar registrar(context.Store);
    merge.SetRegistrar(&registrar);
    context.dm.DevData().CreateDataSet();
    const TTimeStamp start = test::LiveRack::Later(clock.now(), -int64_t(rounds) * 60000);
    std::vector<TDLQPort*> ports;
    for (int n = 1; n <= units; ++n) {
        auto unit = std::make_unique<TDLQPort>();
        unit->SetPort(poster, "/dev/ttyKYTCHAIN" + std::to_string(n), 9600, 100);
        unit->SetRawData(std::make_unique<TRawData>());
        unit->SetDevType(TDevType::dtKYT);
        unit->SetIDDevice(test::LiveRack::UnitID(n));
        unit->SetProgramVersionDevice("9H");
        unit->SetVolumeValue(20);
        unit->SetCoefficients({{20, 1, 50000, 0.5L, 2}});
        unit->SetStatus(1);
        unit->SetPortState(TPortState::posRunning);
        unit->SetFirstDataTimeStamp(start);
        ports.push_back(context.PortList.Give(std::move(unit)));
    }
    context.RunState = TPortState::posRunning;
    const double before = CpuSeconds();
    for (int round = 0; round < rounds; ++round)
        for (int n = 0; n < units; ++n) {
            std::vector<std::string> terms = {"T370", "V2000", "s1"};
            if (withOD)
                terms.push_back("F" + std::to_string(30000 - round % 1000 * 10));
            terms.push_back("I?" + ports[size_t(n)]->IDDevice() + "9H");
            const std::vector<uint8_t> packet = BuildUnitPacket(terms);
            auto holder = std::make_unique<TDLQPort>();
            holder->SetData(packet.data(), int32_t(packet.size()));
            holder->SetLastActivity(test::LiveRack::Later(start, int64_t(round) * 60000));
            context.PortsWithWork.Queue(*ports[size_t(n)], std::move(holder));
            merge.WMRxData();
        }
    const double spent = CpuSeconds() - before;
    for (TDLQPort* port : ports)
        port->SetStatus(0);
    context.RunState = TPortState::posReady;
    return spent / double(rounds * units);
}

// Feeds the rack from a thread of its own as the ports' serial readers do: every unit once a
// second, one after the other, each packet posted as a chunk of its port to the ports' poster,
// whose work announces the port and hands the chunk to the receive path.
class ReaderFeed {
public:
    ReaderFeed(KytContext& context, const test::LiveRack& rack, bool withOD)
        : fContext(context), fWithOD(withOD) {
        for (const TDLQPort* port : rack.Ports()) {
            fNames.push_back(port->PortName());
            fIDs.push_back(port->IDDevice());
        }
    }
    ~ReaderFeed() { Stop(); }

    // Packets of `rounds` seconds are made first: a reader reads its bytes, it makes none.
    void Start(int rounds) {
        std::vector<std::vector<uint8_t>> packets;
        for (int round = 0; round < rounds; ++round)
            for (const std::string& id : fIDs) {
                std::vector<std::string> terms = {"T370", "V2000", "s1"};
                if (fWithOD)
                    terms.push_back("F" + std::to_string(30000 - round % 1000 * 10));
                terms.push_back("I?" + id + "9H");
                packets.push_back(BuildUnitPacket(terms));
            }
        fThread = std::thread([this, packets = std::move(packets)] {
            const double begin = ThreadCpuSeconds();
            const auto gap = std::chrono::microseconds(1000000 / int64_t(fNames.size()));
            auto next = std::chrono::steady_clock::now();
            for (size_t turn = 0; !fStop && turn < packets.size(); ++turn) {
                next += gap;
                std::this_thread::sleep_until(next);
                fContext.PortPoster.post([&context = fContext, name = fNames[turn % fNames.size()],
                                          packet = packets[turn]] {
                    context.Receiver.commPortNotify(name);
                    context.Receiver.commReceiveData(packet.data(), uint16_t(packet.size()));
                });
                ++fPackets;
            }
            fSpent = ThreadCpuSeconds() - begin;
        });
    }
    void Stop() {
        fStop = true;
        if (fThread.joinable())
            fThread.join();
    }
    int64_t Packets() const { return fPackets; }
    // The feeding thread's own CPU, once stopped.
    double Spent() const { return fSpent; }

private:
    KytContext& fContext;
    const bool fWithOD;
    std::vector<std::string> fNames;
    std::vector<std::string> fIDs;
    std::thread fThread;
    std::atomic<bool> fStop{false};
    std::atomic<int64_t> fPackets{0};
    double fSpent = 0;
};

// CPU of a bare thread woken `perSecond` times a second for `seconds`, per wake: what any thread
// that wakes for each packet costs at least.
double ThreadWakeSeconds(int perSecond, int seconds) {
    double spent = 0;
    std::thread bare([&] {
        timespec begin{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &begin);
        const auto gap = std::chrono::microseconds(1000000 / perSecond);
        auto next = std::chrono::steady_clock::now();
        for (int n = 0; n < perSecond * seconds; ++n) {
            next += gap;
            std::this_thread::sleep_until(next);
        }
        timespec end{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &end);
        spent = double(end.tv_sec - begin.tv_sec) + double(end.tv_nsec - begin.tv_nsec) * 1e-9;
    });
    bare.join();
    return spent / double(perSecond * seconds);
}

void BM_PacketCpu(benchmark::State& state) {
    const int units = int(state.range(0));
    const bool withOD = state.range(1) != 0;
    const int seconds = int(state.range(2));
    const bool fromReaders = state.range(3) != 0;
    for (auto _ : state) {
        Program program;
        test::LiveRack rack = program.Rack(units, 60);
        rack.Fill(int64_t(units) * 60);
        RunEventLoopFor(1000);
        // What the window spends a second with no packet at all: the floor under every figure.
        const int idleSeconds = std::max(1, seconds / 6);
        const double idleBefore = CpuSeconds();
        RunEventLoopFor(idleSeconds * 1000);
        state.counters["idle_cpu_ms_per_s"] = 1e3 * (CpuSeconds() - idleBefore) / idleSeconds;
        double spent = 0;
        double packets = 0;
        if (fromReaders) {
            ReaderFeed feed(program.main->Context(), rack, withOD);
            const double before = CpuSeconds();
            const double guiBefore = ThreadCpuSeconds();
            feed.Start(seconds + 1);
            RunEventLoopFor(seconds * 1000);
            feed.Stop();
            // The last batch reaches the window.
            RunEventLoopFor(1000);
            spent = CpuSeconds() - before;
            packets = double(feed.Packets());
            // Where it went: the GUI thread, the feeding thread (the readers' share), the rest.
            state.counters["gui_us_per_packet"] = 1e6 * (ThreadCpuSeconds() - guiBefore) / packets;
            state.counters["feed_us_per_packet"] = 1e6 * feed.Spent() / packets;
            // KYT_BENCH_SCREENSHOTS=<folder>: the window after the run, to look at.
            if (const QString shots = qEnvironmentVariable("KYT_BENCH_SCREENSHOTS");
                !shots.isEmpty()) {
                program.ShowPage("tsMain");
                RunEventLoopFor(500);
                program.main->grab().save(shots + QStringLiteral("/packets-%1-%2.png")
                                                      .arg(program.main->width())
                                                      .arg(withOD ? "od" : "status"));
            }
        } else {
            // Every unit once a second, one after the other, each handled as it comes.
            QTimer feed;
            feed.setTimerType(Qt::PreciseTimer);
            QObject::connect(&feed, &QTimer::timeout,
                             [&] { rack.NextPacket(program.main->Context().Clock.now(), withOD); });
            const int64_t packetsBefore = rack.Packets();
            const double before = CpuSeconds();
            feed.start(1000 / units);
            RunEventLoopFor(seconds * 1000);
            feed.stop();
            spent = CpuSeconds() - before;
            packets = double(rack.Packets() - packetsBefore);
        }
        const double chain = ChainSecondsPerPacket(units, withOD, 200);
        state.counters["thread_wake_us"] = 1e6 * ThreadWakeSeconds(units, 2);
        state.counters["window_us_per_packet"] = 1e6 * spent / packets;
        state.counters["chain_us_per_packet"] = 1e6 * chain;
        state.counters["x_chain"] = spent / packets / chain;
        state.counters["window_cpu_ms_per_s"] = 1e3 * spent / seconds;
    }
}
BENCHMARK(BM_PacketCpu)
    ->ArgNames({"units", "withOD", "seconds", "readers"})
    ->Args({64, 1, 30, 1})
    ->Args({64, 0, 30, 1})
    ->Args({64, 1, 2, 1})
    // Each packet handed to the window's data message directly, one per pass.
    ->Args({64, 1, 30, 0})
    ->Args({64, 0, 30, 0})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

// --- start-up, one child process per start ---

// The child: makes the windows (or a bare one), shows it and exits at its first paint with the
// resident memory as exit report on stdout.
class FirstPaint final : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->isWindow()) {
            std::printf("%.1f\n", ResidentMb());
            std::fflush(stdout);
            std::_Exit(0);
        }
        return false;
    }
};

int StartChild(int argc, char** argv, bool bare) {
    FirstPaint first;
    if (bare) {
        QApplication app(argc, argv);
        app.installEventFilter(&first);
        QMainWindow window;
        window.resize(1600, 1000);
        window.show();
        return app.exec();
    }
    // The program's own application object, as main() makes it.
    KytApplication app(argc, argv);
    app.installEventFilter(&first);
    Program program(true);
    return app.exec();
}

struct ChildFigures {
    double seconds = 0;
    double residentMb = 0;
};

ChildFigures SpawnChild(const char* mode) {
    char self[4096] = {};
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    ChildFigures figures;
    if (n <= 0)
        return figures;
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return figures;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    std::string flag = std::string("--startup-child=") + mode;
    char* args[] = {self, flag.data(), nullptr};
    const auto begin = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, self, &actions, nullptr, args, environ) != 0)
        return figures;
    close(pipeFds[1]);
    std::string out;
    char buffer[256];
    ssize_t got;
    while ((got = read(pipeFds[0], buffer, sizeof buffer)) > 0)
        out.append(buffer, size_t(got));
    int status = 0;
    waitpid(pid, &status, 0);
    figures.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    close(pipeFds[0]);
    posix_spawn_file_actions_destroy(&actions);
    figures.residentMb = std::atof(out.c_str());
    return figures;
}

// The starts come in pairs, the program's and the bare window's back to back, which of them
// goes first alternating: a shared machine's load changes from one second to the next, and the
// two starts of a pair see about the same. x_bare is the median of the pairs' ratios;
// x_bare_of_medians the ratio of the two medians, which a load that changes between the starts
// moves further.
void BM_StartUp(benchmark::State& state) {
    const int starts = int(state.range(0));
    for (auto _ : state) {
        std::vector<double> program, bare, programMb, bareMb, ratios;
        for (int i = 0; i < starts; ++i) {
            ChildFigures p, b;
            if (i % 2 == 0) {
                p = SpawnChild("program");
                b = SpawnChild("bare");
            } else {
                b = SpawnChild("bare");
                p = SpawnChild("program");
            }
            program.push_back(p.seconds);
            programMb.push_back(p.residentMb);
            bare.push_back(b.seconds);
            bareMb.push_back(b.residentMb);
            ratios.push_back(b.seconds > 0 ? p.seconds / b.seconds : 0);
        }
        const auto median = [](std::vector<double> v) {
            std::sort(v.begin(), v.end());
            return v[v.size() / 2];
        };
        state.counters["program_ms"] = 1e3 * median(program);
        state.counters["bare_ms"] = 1e3 * median(bare);
        state.counters["x_bare"] = median(ratios);
        state.counters["x_bare_of_medians"] = median(program) / median(bare);
        state.counters["program_MB"] = median(programMb);
        state.counters["bare_MB"] = median(bareMb);
    }
}
BENCHMARK(BM_StartUp)
    ->ArgNames({"starts"})
    ->Arg(5)
    ->Arg(21)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace kyt

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--startup-child=program" || arg == "--startup-child=bare") {
            int childArgc = 1;
            return kyt::StartChild(childArgc, argv, arg == "--startup-child=bare");
        }
    }
    // The plain Unix event dispatcher, as the program has on a lab PC without GLib.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
