// The timed online export's cycle over a rack of 24 units with a million rows in the live table
// and the live plots holding every point: each file's time (workbook ".xlsx", document, PDF
// report, CSV; ".xls" is refused at that size), how long the cycle holds the GUI thread (the
// snapshots and the PDF report at its start, the deletion at its end; the other files are written
// on the worker meanwhile), the whole cycle and the peak resident set; and the PDF report of 24
// units with 100,000 points per curve (time, size).

#include "experiment/kyt_context.h"
#include "experiment/online_files.h"
#include "platform/ui/qt_poster.h"
#include "views/online_export.h"
#include "views/ui/report_pdf.h"

#include <QApplication>
#include <QTimer>
#include <qcustomplot.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>

#include <benchmark/benchmark.h>
#include <sys/resource.h>

namespace kyt {
namespace {

namespace fs = std::filesystem;

// Rows are dealt to the 24 units in turn, so unit u owns rows u, u+24, u+48 and so on.
constexpr int Units = 24;
constexpr int32_t StartDay = 739000;

TDevDataRecord UnitRow(int64_t i) {
    TDevDataRecord r;
    const int unit = int(i % Units);
    const int64_t ms = i * 5000;
    char id[16];
    // Unit 1 gives "KYT00000000001", 14 characters plus the terminator, which fits the 16-byte
    // buffer.
    std::snprintf(id, sizeof id, "KYT%011d", unit + 1);
    r.Port = "ttyACM" + std::to_string(unit);
    r.Time = int32_t(ms % 86400000);
    r.Date = int32_t(StartDay + ms / 86400000);
    r.od = 0.05f + float(i / Units % 1000) * 0.001234f;
    r.devstat = 1;
    r.Temperature = 37.0f;
    // Every 50th row is a status event, so those rows add nothing to the plots below.
    r.event = int32_t(i % 50 == 0 ? TPortEvent::peStat : TPortEvent::peData);
    r.NickName = "Flask " + std::to_string(unit + 1);
    r.rtype = 1;
    r.WaveLen = 600;
    r.Volume = 10;
    r.ID = id;
    r.PortState = int32_t(TPortState::posRunning);
    return r;
}

double PeakMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // ru_maxrss counts kilobytes on Linux, so dividing by 1024 gives megabytes.
    return double(usage.ru_maxrss) / 1024.0;
}

// The caller owns the returned plot. It has 24 curves at a point a minute (x in hours), and
// setData's true marks the keys as already sorted.
QCustomPlot* Chart(int points) {
    auto* plot = new QCustomPlot;
    plot->resize(700, 400);
    for (int u = 0; u < Units; ++u) {
        QVector<double> x(points), y(points);
        for (int i = 0; i < points; ++i) {
            x[i] = i / 60.0;
            y[i] = 0.05 + u * 0.01 + i * 1e-5;
        }
        plot->addGraph()->setData(x, y, true);
    }
    plot->rescaleAxes();
    return plot;
}

// Only nine unit boxes go into the report, whatever the rack size.
TReportData RackReport() {
    TReportData r;
    r.ExperimentName = "Rack";
    r.Duration = "138:53 hh:mm";
    r.Date = "10/12/2026";
    for (int u = 0; u < 9; ++u)
        r.Boxes.push_back({"KYT", "ttyACM", "Flask", 37, 2000, 1, 1, 10, 600, 0xFF0000});
    return r;
}

// Keeps the outcomes and times the hand-over on the GUI thread.
struct Timed final : IOnlineWriters {
    // The wrapped writers do the actual work; this object must outlive every write, since the
    // completion lambda captures this.
    IOnlineWriters& inner;
    std::vector<TOnlineFile> files;
    std::vector<TOnlineOutcome> outcomes;
    bool ended = false;
    explicit Timed(IOnlineWriters& w) : inner(w) {}
    // The files are copied before being moved on so that Seconds can pair each file's kind with
    // its outcome by index. The ended flag is cleared so the benchmark waits for this cycle's
    // callback.
    void WriteOnline(std::vector<TOnlineFile> f, TDone done) override {
        files = f;
        ended = false;
        inner.WriteOnline(std::move(f), [this, done](std::vector<TOnlineOutcome> o) {
            outcomes = o;
            done(std::move(o));
            // ended is set only after the outer done has run, so the wait loop never leaves before
            // the export has seen its outcomes.
            ended = true;
        });
    }
    void Finish() override { inner.Finish(); }
    // The first file of the kind is used: it reads -1 if it failed, or 0 if there is no such file
    // or no outcome yet.
    double Seconds(TOnlineKind kind) const {
        for (size_t i = 0; i < files.size() && i < outcomes.size(); ++i)
            if (files[i].Kind == kind)
                return outcomes[i].Ok ? outcomes[i].Seconds : -1;
        return 0;
    }
};

struct SilentView final : IOnlineExportView {
    void ShowTime(const std::string&) override {}
    void SetRunning(bool) override {}
    void Inform(const std::string&) override {}
    void ShowStatus(const std::string&) override {}
    void ShowFailure(const std::string&) override {}
};

void BM_OnlineCycle(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    // range(0) is the number of live-table rows; range(1) non-zero asks for ".xls" instead of
    // ".xlsx".
    const int64_t rows = state.range(0);
    const bool xls = state.range(1) != 0;
    const fs::path folder = fs::temp_directory_path() / "kyt-online-benchmark";
    fs::create_directories(folder);
    SystemClock clock;
    QtPoster poster;
    KytContext context(clock, poster, folder / "data");
    Tdm& dm = context.dm;
    dm.DevData().CreateDataSet();
    dm.DevData().Reserve(size_t(rows));
    std::array<int32_t, Units> curves{};
    for (TGraphFrameCore* frame :
         {&context.Plots.fPlotsOD, &context.Plots.fPlotsG1, &context.Plots.fPlotsG2})
        for (int u = 0; u < Units; ++u)
            curves[size_t(u)] = frame->Store().AddSeries("Flask " + std::to_string(u + 1), 0);
    // Each row is five seconds of the whole rack, so i=720 lands at one hour.
    for (int64_t i = 0; i < rows; ++i) {
        const TDevDataRecord row = UnitRow(i);
        dm.AppendDevDataRecord(row);
        if (row.event != int32_t(TPortEvent::peData))
            continue;
        const double hours = double(i) * 5 / 3600;
        const int32_t curve = curves[size_t(i % Units)];
        context.Plots.fPlotsOD.Store().Addxy(curve, hours, row.od);
        context.Plots.fPlotsG1.Store().Addxy(curve, hours, 0.01);
        context.Plots.fPlotsG2.Store().Addxy(curve, hours, 37);
    }
    LoadDataFromDBToLogger(context.Events, dm.DevData(), context.PortList, {0, StartDay}, true);
    // The report charts are 1000 points per curve and are fixed apart from the table's size.
    std::unique_ptr<QCustomPlot> od(Chart(1000)), gr(Chart(1000)), temp(Chart(1000));
    TReportJob report{RackReport(), {od.get(), gr.get(), temp.get(), {}, {}, {}}};
    // The PDF writer finishes the report before calling done, so its time counts inside the
    // cycle's start on the GUI thread.
    TOnlineFiles files(context, [&report](const fs::path& path, TOnlineFiles::TPdfDone done) {
        std::string error;
        const bool written = WriteReportPdf(report.Data, report.Pictures, path, &error);
        done(written, error);
    });
    Timed writers(files);
    SilentView view;
    TOnlineExport online(clock, writers, view, [] { return std::string("Rack"); });
    online.SetFolder(folder);
    // The fifth value picks the workbook format from the second benchmark argument.
    online.bStartClick({true, true, true, true, xls ? 0 : 1, 0});
    // The longest time the event loop did not get round: a timer that should tick every
    // millisecond notes the gaps.
    double start_s = 0, longest_s = 0;
    Clock::time_point last;
    // Each call records the gap since the previous one and keeps the largest.
    const auto tick = [&] {
        const Clock::time_point now = Clock::now();
        longest_s = std::max(longest_s, std::chrono::duration<double>(now - last).count());
        last = now;
    };
    // A 1 ms timer only fires when the event loop runs, so a long gap between its ticks means the
    // thread was held.
    QTimer probe;
    probe.setInterval(1);
    QObject::connect(&probe, &QTimer::timeout, tick);
    probe.start();
    for (auto _ : state) {
        const auto start = Clock::now();
        // Resetting last makes the first gap count from the start of this cycle rather than from
        // setup.
        last = start;
        online.RunCycle();
        // This tick catches the whole time RunCycle blocked the thread.
        tick();
        start_s = std::chrono::duration<double>(Clock::now() - start).count();
        // The 50 ms waits let the completion callback and the probe timer get their turns until
        // the write reports back.
        while (!writers.ended)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        // One more pass runs the work queued after the outcomes, the deletion at the cycle's end,
        // before the time is taken.
        QCoreApplication::processEvents();
        tick();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
    probe.stop();
    // A file that failed reads -1.
    state.counters["xlsx_or_xls_s"] = writers.Seconds(TOnlineKind::Workbook);
    state.counters["kyd_s"] = writers.Seconds(TOnlineKind::Document);
    state.counters["pdf_s"] = writers.Seconds(TOnlineKind::Pdf);
    state.counters["csv_s"] = writers.Seconds(TOnlineKind::Csv);
    state.counters["gui_start_s"] = start_s;
    // Because the PDF is written during the start, removing its time leaves the snapshots' share.
    state.counters["snapshots_s"] = start_s - writers.Seconds(TOnlineKind::Pdf);
    state.counters["gui_longest_hold_s"] = longest_s;
    state.counters["peak_MB"] = PeakMb();
    std::error_code ignored;
    // The error_code overload of remove_all does not throw, so a folder still in use only stays
    // behind.
    fs::remove_all(folder, ignored);
}
// Each cycle is heavy, so a single manually timed iteration is run per format.
BENCHMARK(BM_OnlineCycle)
    ->Args({1'000'000, 0})
    ->Args({1'000'000, 1})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_Report(benchmark::State& state) {
    const int points = int(state.range(0));
    std::unique_ptr<QCustomPlot> od(Chart(points)), gr(Chart(points)), temp(Chart(points));
    // A plain filled image takes the 3D picture's slot so the report carries four pictures.
    QImage threeD(700, 520, QImage::Format_RGB32);
    threeD.fill(Qt::darkBlue);
    const TReportJob job{RackReport(), {od.get(), gr.get(), temp.get(), threeD, {}, {}}};
    const fs::path file = fs::temp_directory_path() / "kyt-report-benchmark.pdf";
    for (auto _ : state) {
        std::string error;
        const auto start = std::chrono::steady_clock::now();
        if (!WriteReportPdf(job.Data, job.Pictures, file, &error))
            state.SkipWithError(error.c_str());
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    // The size is in MiB, or 0 if the file was never written.
    state.counters["size_MB"] = fs::exists(file) ? double(fs::file_size(file)) / 1048576.0 : 0;
    state.counters["peak_MB"] = PeakMb();
    std::error_code ignored;
    fs::remove(file, ignored);
}
BENCHMARK(BM_Report)->Arg(100'000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
} // namespace kyt

int main(int argc, char** argv) {
    // The offscreen platform must be set before QApplication exists so the charts and timers run
    // with no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
