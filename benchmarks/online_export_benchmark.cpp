// The timed online export's cycle over a rack of 24 units with a million rows in the live table:
// each file's time (workbook ".xlsx", document, PDF report, CSV; ".xls" is refused at that size),
// the cycle's hold of the GUI thread (the writers run on it) and the peak resident set; and the
// PDF report of 24 units with 100,000 points per curve (time, size).

#include "experiment/datapacket_writer.h"
#include "experiment/dm.h"
#include "experiment/event_log_walk.h"
#include "link/kyt_globs.h"
#include "views/event_list_logic.h"
#include "views/event_log_csv.h"
#include "views/online_export.h"
#include "views/ui/report_pdf.h"
#include "views/workbook_export.h"

#include <QApplication>
#include <qcustomplot.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>

#include <benchmark/benchmark.h>
#include <sys/resource.h>

namespace kyt {
namespace {

namespace fs = std::filesystem;

constexpr int Units = 24;
constexpr int32_t StartDay = 739000;

TDevDataRecord UnitRow(int64_t i) {
    TDevDataRecord r;
    const int unit = int(i % Units);
    const int64_t ms = i * 5000;
    char id[16];
    std::snprintf(id, sizeof id, "KYT%011d", unit + 1);
    r.Port = "ttyACM" + std::to_string(unit);
    r.Time = int32_t(ms % 86400000);
    r.Date = int32_t(StartDay + ms / 86400000);
    r.od = 0.05f + float(i / Units % 1000) * 0.001234f;
    r.devstat = 1;
    r.Temperature = 37.0f;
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
    return double(usage.ru_maxrss) / 1024.0;
}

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

TReportData RackReport() {
    TReportData r;
    r.ExperimentName = "Rack";
    r.Duration = "138:53 hh:mm";
    r.Date = "10/12/2026";
    for (int u = 0; u < 9; ++u)
        r.Boxes.push_back({"KYT", "ttyACM", "Flask", 37, 2000, 1, 1, 10, 600, 0xFF0000});
    return r;
}

struct Writers final : IOnlineWriters {
    Tdm& dm;
    TEventListLogic& log;
    TReportJob& report;
    std::map<TOnlineKind, double> seconds;
    Writers(Tdm& d, TEventListLogic& l, TReportJob& r) : dm(d), log(l), report(r) {}
    bool WriteOnline(TOnlineKind kind, const fs::path& path, std::string& error) override {
        const auto start = std::chrono::steady_clock::now();
        bool ok = false;
        switch (kind) {
        case TOnlineKind::Workbook:
            ok = ExportWorkbook(path, {}, log, &error);
            break;
        case TOnlineKind::Document: {
            const TStoreResult result = WriteDatapacketFile(path, dm.DevData());
            ok = result.Ok;
            error = result.Message;
            break;
        }
        case TOnlineKind::Pdf:
            ok = WriteReportPdf(report.Data, report.Pictures, path, &error);
            break;
        case TOnlineKind::Csv:
            ok = CreateCSV(log, path, &error);
            break;
        }
        seconds[kind] =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return ok;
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
    const int64_t rows = state.range(0);
    const bool xls = state.range(1) != 0;
    const fs::path folder = fs::temp_directory_path() / "kyt-online-benchmark";
    fs::create_directories(folder);
    Tdm dm;
    dm.DevData().CreateDataSet();
    dm.DevData().Reserve(size_t(rows));
    for (int64_t i = 0; i < rows; ++i)
        dm.AppendDevDataRecord(UnitRow(i));
    KytGlobs globs;
    TEventListLogic log(true);
    LoadDataFromDBToLogger(log, dm.DevData(), globs.PortList, {0, StartDay}, true);
    std::unique_ptr<QCustomPlot> od(Chart(1000)), gr(Chart(1000)), temp(Chart(1000));
    TReportJob report{RackReport(), {od.get(), gr.get(), temp.get(), {}}};
    Writers writers(dm, log, report);
    SilentView view;
    SystemClock clock;
    TOnlineExport online(clock, writers, view, [] { return std::string("Rack"); });
    online.SetFolder(folder);
    online.bStartClick({true, true, true, true, xls ? 0 : 1, 0});
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        online.RunCycle();
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["xlsx_or_xls_s"] = writers.seconds[TOnlineKind::Workbook];
    state.counters["kyd_s"] = writers.seconds[TOnlineKind::Document];
    state.counters["pdf_s"] = writers.seconds[TOnlineKind::Pdf];
    state.counters["csv_s"] = writers.seconds[TOnlineKind::Csv];
    state.counters["peak_MB"] = PeakMb();
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}
BENCHMARK(BM_OnlineCycle)
    ->Args({1'000'000, 0})
    ->Args({1'000'000, 1})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_Report(benchmark::State& state) {
    const int points = int(state.range(0));
    std::unique_ptr<QCustomPlot> od(Chart(points)), gr(Chart(points)), temp(Chart(points));
    QImage threeD(700, 520, QImage::Format_RGB32);
    threeD.fill(Qt::darkBlue);
    const TReportJob job{RackReport(), {od.get(), gr.get(), temp.get(), threeD}};
    const fs::path file = fs::temp_directory_path() / "kyt-report-benchmark.pdf";
    for (auto _ : state) {
        std::string error;
        const auto start = std::chrono::steady_clock::now();
        if (!WriteReportPdf(job.Data, job.Pictures, file, &error))
            state.SkipWithError(error.c_str());
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["size_MB"] = fs::exists(file) ? double(fs::file_size(file)) / 1048576.0 : 0;
    state.counters["peak_MB"] = PeakMb();
    std::error_code ignored;
    fs::remove(file, ignored);
}
BENCHMARK(BM_Report)->Arg(100'000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
} // namespace kyt

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
