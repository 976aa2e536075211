#pragma once

#include "experiment/snapshot_writer.h"
#include "views/export_worker.h"
#include "views/online_export.h"

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace kyt {

struct KytContext;

// The timed online export's files of the live experiment, whatever tab is shown. The workbook
// (with the curve sheets of the live plots), the document and the CSV file are written on one
// worker thread from a snapshot taken when the cycle starts: the live table's, a copy of the live
// log's grid and the plots' points. The PDF report paints the windows' charts, so it is written
// on the calling (GUI) thread meanwhile, a part per event-loop pass. A cycle's outcomes come back
// once all its files ended. The tool bar's exports run on the same worker, one write after
// another.
class TOnlineFiles final : public IOnlineWriters, public IExportWorker {
public:
    // Whether the PDF report was written, else why not.
    using TPdfDone = std::function<void(bool written, const std::string& error)>;
    // Starts writing the PDF report to a path; `done` runs when it has ended (at once or later).
    using TWritePdf = std::function<void(const std::filesystem::path& path, TPdfDone done)>;

    // `context` outlives this; its poster hands the worker's outcome back.
    TOnlineFiles(KytContext& context, TWritePdf writePdf);
    // Waits for the files being written; their outcome is then not handed over.
    ~TOnlineFiles() override;

    void WriteOnline(std::vector<TOnlineFile> files, IOnlineWriters::TDone done) override;
    void Finish() override;

    // An export's write: runs after the cycle or export being written (if any).
    void Run(TWrite write, IExportWorker::TDone done) override;

private:
    struct TJob {
        TWrite Write;
        IExportWorker::TDone Done;
    };
    // Starts the next waiting export when the worker is free.
    void StartQueued();

    struct TCycle;
    // Hands the cycle's outcomes over once its PDF and its worker files have all ended.
    static void Ended(const std::shared_ptr<TCycle>& cycle);

    KytContext& fContext;
    TWritePdf fWritePdf;
    // Gone with this: a PDF ending later hands nothing over.
    std::shared_ptr<bool> fAlive = std::make_shared<bool>(true);
    std::deque<TJob> fQueued;
    // Last: it goes first, waiting for its write, whose hand-over then never runs.
    TSnapshotWriter fWorker;
};

} // namespace kyt
