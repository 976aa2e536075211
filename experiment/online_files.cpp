/*
 * Runs online export cycles and queued tool-bar exports on one snapshot worker. WriteOnline builds
 * a shared cycle holding the files and their outcomes. It writes every non-PDF file in a single
 * worker job and each PDF through the injected writer. A pending counter in the cycle lets Ended
 * hand the outcomes over only after the last file ends. Queued exports wait in a FIFO, and each
 * finished worker job starts the next through StartQueued.
 */
#include "experiment/online_files.h"

#include "experiment/datapacket_writer.h"
#include "experiment/kyt_context.h"
#include "views/event_log_csv.h"
#include "views/workbook_curves.h"

#include <chrono>
#include <exception>

namespace kyt {

namespace {

using Clock = std::chrono::steady_clock;

// Uses the steady clock, so the timing ignores wall-clock changes.
double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

} // namespace

struct TOnlineFiles::TCycle {
    std::vector<TOnlineFile> Files;
    // Each file's outcome: the worker sets its files', the GUI thread the PDF's.
    std::vector<TOnlineOutcome> Outcomes;
    IOnlineWriters::TDone Done;
    // This call, each PDF and the worker, while they have not ended; GUI thread only.
    int Pending = 1;
    // The worker's input besides the table snapshot.
    std::unique_ptr<TEventListLogic> Log;
    TWorkbookCurves Curves;
};

TOnlineFiles::TOnlineFiles(KytContext& context, TWritePdf writePdf)
    : fContext(context), fWritePdf(std::move(writePdf)), fWorker(context.Poster) {}

TOnlineFiles::~TOnlineFiles() = default;

void TOnlineFiles::Ended(const std::shared_ptr<TCycle>& cycle) {
    // The initial count of 1, held by WriteOnline itself, keeps outcomes back until every PDF and
    // the worker have been started.
    if (--cycle->Pending > 0)
        return;
    // Moved out and cleared, so the callback runs at most once.
    const IOnlineWriters::TDone done = std::move(cycle->Done);
    cycle->Done = nullptr;
    if (done)
        done(std::move(cycle->Outcomes));
}

void TOnlineFiles::WriteOnline(std::vector<TOnlineFile> files, IOnlineWriters::TDone done) {
    auto cycle = std::make_shared<TCycle>();
    cycle->Files = std::move(files);
    cycle->Outcomes.resize(cycle->Files.size());
    cycle->Done = std::move(done);
    // The worker is needed for any non-PDF file, the log copy for a workbook or CSV, and the
    // curves for a workbook only.
    bool worker = false, log = false, curves = false;
    for (const TOnlineFile& file : cycle->Files) {
        worker |= file.Kind != TOnlineKind::Pdf;
        log |= file.Kind == TOnlineKind::Workbook || file.Kind == TOnlineKind::Csv;
        curves |= file.Kind == TOnlineKind::Workbook;
    }

    if (worker) {
        // The log and curves are copied here, before the worker starts, so the worker never reads
        // the live log or plots.
        if (log)
            cycle->Log = fContext.Events.Copy();
        if (curves) {
            const TPlotFrames& plots = fContext.Plots;
            cycle->Curves = WorkbookCurvesOf(plots.fPlotsOD, plots.fPlotsG1, plots.fPlotsG2);
        }
        // Runs on the worker and fills each non-PDF file's outcome by index. An exception becomes
        // that file's error, so one failure does not stop the rest. The job itself always reports
        // success.
        const auto write = [cycle](const TTableRows& rows,
                                   std::span<const std::filesystem::path>) -> TStoreResult {
            for (size_t i = 0; i < cycle->Files.size(); ++i) {
                const auto& [kind, path] = cycle->Files[i];
                if (kind == TOnlineKind::Pdf)
                    continue;
                TOnlineOutcome& outcome = cycle->Outcomes[i];
                const Clock::time_point start = Clock::now();
                try {
                    if (kind == TOnlineKind::Workbook) {
                        outcome.Ok =
                            ExportWorkbook(path, cycle->Curves, *cycle->Log, &outcome.Error);
                    } else if (kind == TOnlineKind::Csv) {
                        outcome.Ok = CreateCSV(*cycle->Log, path, &outcome.Error);
                    } else {
                        // Any remaining kind goes to WriteDatapacketFiles with this single path.
                        const TStoreResult result = WriteDatapacketFiles(rows, std::span(&path, 1));
                        outcome.Ok = result.Ok;
                        outcome.Error = result.Message;
                    }
                } catch (const std::exception& e) {
                    outcome.Ok = false;
                    outcome.Error = e.what();
                }
                outcome.Seconds = SecondsSince(start);
            }
            return TStoreResult::Success();
        };
        const auto written = [this, cycle](const TStoreResult& result) {
            // The worker's input goes on this thread, with the table snapshot.
            cycle->Log.reset();
            cycle->Curves = {};
            // A failed job's message goes only to worker files that failed without an error of
            // their own.
            if (!result.Ok)
                for (size_t i = 0; i < cycle->Files.size(); ++i)
                    if (cycle->Files[i].Kind != TOnlineKind::Pdf && !cycle->Outcomes[i].Ok &&
                        cycle->Outcomes[i].Error.empty())
                        cycle->Outcomes[i].Error = result.Message;
            Ended(cycle);
            // The worker is free again, so a waiting export may start.
            StartQueued();
        };
        // The worker is counted before it starts. If Start refuses, the count is taken back and
        // every worker file is marked failed.
        ++cycle->Pending;
        if (!fWorker.Start(TTableSnapshot(fContext.dm.DevData()), {}, written, write)) {
            for (size_t i = 0; i < cycle->Files.size(); ++i)
                if (cycle->Files[i].Kind != TOnlineKind::Pdf)
                    cycle->Outcomes[i] = {false, "the files before are still being written", 0};
            --cycle->Pending;
        }
    }

    for (size_t i = 0; i < cycle->Files.size(); ++i) {
        if (cycle->Files[i].Kind != TOnlineKind::Pdf)
            continue;
        const Clock::time_point start = Clock::now();
        ++cycle->Pending;
        // fAlive dies with this object, so a PDF ending later finds the weak pointer expired and
        // changes nothing.
        const std::weak_ptr<bool> alive = fAlive;
        const auto ended = [cycle, i, start, alive](bool written, const std::string& error) {
            if (alive.expired())
                return;
            cycle->Outcomes[i] = {written, written ? std::string() : error, SecondsSince(start)};
            Ended(cycle);
        };
        // Without a PDF writer, or when it throws, the file ends at once as failed, which keeps
        // Pending balanced.
        try {
            if (fWritePdf)
                fWritePdf(cycle->Files[i].Path, ended);
            else
                ended(false, "There is no report to write.");
        } catch (const std::exception& e) {
            ended(false, e.what());
        }
    }
    // Drops the initial count. Example: two PDFs that end synchronously take Pending 1→2→1→2→1,
    // and this call reaches 0 and hands the outcomes over.
    Ended(cycle);
}

void TOnlineFiles::Finish() {
    fWorker.Wait();
}

void TOnlineFiles::Run(TWrite write, IExportWorker::TDone done) {
    // Jobs start in arrival order. A job arriving while the worker is busy waits until a finished
    // job calls StartQueued.
    fQueued.push_back({std::move(write), std::move(done)});
    StartQueued();
}

void TOnlineFiles::StartQueued() {
    // Each job's completion handler re-enters here, so the queue drains one job at a time.
    if (fQueued.empty() || !fWorker.Ready())
        return;
    TJob job = std::move(fQueued.front());
    fQueued.pop_front();
    struct TOutcome {
        bool Written = false;
        std::string Error;
    };
    auto outcome = std::make_shared<TOutcome>();
    // The export writes its own data, so the snapshot rows are ignored. Its success and error
    // travel through the shared outcome.
    const auto write = [write = std::move(job.Write),
                        outcome](const TTableRows&,
                                 std::span<const std::filesystem::path>) -> TStoreResult {
        outcome->Written = write(&outcome->Error);
        return TStoreResult::Success();
    };
    const auto written = [this, done = std::move(job.Done), outcome](const TStoreResult& result) {
        // Done gets true only when both the export and the worker job succeeded.
        if (!result.Ok && outcome->Error.empty())
            outcome->Error = result.Message;
        if (done)
            done(outcome->Written && result.Ok, outcome->Error);
        StartQueued();
    };
    // The table's snapshot is the worker's ticket: the export brings its own copy.
    fWorker.Start(TTableSnapshot(fContext.dm.DevData()), {}, written, write);
}

} // namespace kyt
