#pragma once

#include "experiment/close_query.h"
#include "experiment/dm.h"
#include "experiment/snapshot_writer.h"
#include "experiment/store_result.h"
#include "platform/clock.h"
#include "platform/poster.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace kyt {

// The two pictures that go with a saved document; the shell renders its Main and Plots pages
// into them.
class IPagePictures {
public:
    virtual ~IPagePictures() = default;
    virtual TStoreResult SavePagePictures(const std::filesystem::path& mainPicture,
                                          const std::filesystem::path& plotsPicture) = 0;
};

// The main window's side of the experiment store: the rows it writes into the live data table,
// saving documents and temporary saves, the settings file and the close query's file handling.
// Every file goes through an atomic replace; a failure comes back as a message and leaves the
// previous file as it was.
//
// The live table is written from a snapshot on a worker thread, one write at a time: temporary
// saves run while the program goes on; Save and close wait for their write, letting the shell's
// events run meanwhile (SetWhileWriting).
class TExperimentStore {
public:
    // `applDir` is the data folder; it must exist. clock and poster must outlive the store.
    TExperimentStore(Tdm& dm, const IClock& clock, IPoster& poster, std::filesystem::path applDir);

    const std::filesystem::path& ApplDir() const { return fApplDir; }
    std::filesystem::path TempDataFileName() const { return fApplDir / "TempData.xml"; }
    std::filesystem::path PresetsFileName() const { return fApplDir / "Presets.xml"; }
    std::filesystem::path SettingsFileName() const { return fApplDir / "Settings.ini"; }
    std::filesystem::path TemporarySavesDir() const { return fApplDir / "Temporary saves"; }

    // Start: binds the presets table to "Presets.xml", creating the file with the default preset
    // when it is missing.
    TStoreResult PreparePresets();
    // Start: removes what killed atomic writes left in the data folder and "Temporary saves";
    // keeps a leftover "TempData.xml" that holds rows no temporary save holds (the previous run
    // ended without its close) as "<experiment> recovered <time>.kyd" in "Temporary saves"
    // (`recovered`, when given, receives its path) and deletes any other; then opens the live
    // table empty on that file with the "<empty>" header row. Rows that cannot be moved stay in
    // the file, which is then not deleted; the failure says why.
    TStoreResult RecreateLiveTable(std::filesystem::path* recovered = nullptr);

    // The three row writers open a closed live table first (reading its file); when that fails
    // nothing is written and the reason comes back.
    // Appends a header row: now, the experiment name and the operator, rtype 3.
    TStoreResult AppendDBHeader(std::string_view experiment, std::string_view staff);
    // A header row that marks now as the experiment's start (event StartRowEvent).
    TStoreResult AppendDBStart(std::string_view experiment, std::string_view staff);
    // Appends one unit row with the given values; `key` (when given) receives its row key.
    TStoreResult AppendDBRecord(const TDevDataRecord& record, uint64_t* key = nullptr);
    // Sets `Baseline` of every unit row (rtype below 3) of the device `idDevice` (exact ID) in
    // one pass that nothing else can interleave with; header and baseline rows keep theirs.
    // `changed` (when given) receives the number of rows changed.
    TStoreResult AppendDBEBaseline(std::string_view idDevice, float baseline,
                                   size_t* changed = nullptr);
    // The same for several devices in one pass over the table's rows `from` up to (not
    // including) `to`; a device listed twice takes the later baseline.
    TStoreResult AppendDBEBaselines(std::span<const std::pair<std::string, float>> baselines,
                                    size_t* changed = nullptr, size_t from = 0,
                                    size_t to = SIZE_MAX);

    // The save dialog's proposed file name for an experiment.
    static std::string DefaultDocumentName(std::string_view experiment);
    // The pictures of a document: its folder + its name up to the first '.' + "Main.png" /
    // "Plots.png".
    static std::filesystem::path MainPictureName(const std::filesystem::path& document);
    static std::filesystem::path PlotsPictureName(const std::filesystem::path& document);

    // Writes the live table to "TempData.xml".
    TStoreResult SaveTempData();
    // Writes the live table to "TempData.xml" and the same over `target`.
    TStoreResult SaveDocumentCopy(const std::filesystem::path& target);
    // Save to the chosen `target`: a header row, the document, then the two pictures (when a
    // painter is given). The save counts (LastSaved, ModifiedSinceSave) only once the document
    // is written; the pictures' failure is reported after that.
    TStoreResult Save(const std::filesystem::path& target, std::string_view experiment,
                      std::string_view staff, IPagePictures* pictures);

    // Called every few tens of milliseconds on the GUI thread while a save waits for its write
    // of the live table; the shell lets pending events run there. None: the save just waits.
    void SetWhileWriting(TSnapshotWriter::TWhileWaiting whileWriting) {
        fWhileWriting = std::move(whileWriting);
    }
    // True while a write of the live table runs.
    bool Writing() const { return fWriter.Running(); }

    // Temporary save (every 15 minutes): cuts "Temporary saves" back by its oldest entry when it
    // holds more than 10, then writes a snapshot of the live table there as experiment name +
    // ".kyd" on the worker and returns. The outcome goes to `done` on the GUI thread (at once
    // when the save cannot start). Returns false, doing nothing, while the previous write of the
    // live table still runs.
    bool TimerSaveTMPTimer(std::string_view experiment, TSnapshotWriter::TDone done);
    // The temporary save of the program's end: waits for a running write of the live table to
    // end, then writes the temporary save and waits for it; the outcome comes back.
    TStoreResult SaveTemporaryNow(std::string_view experiment);
    std::filesystem::path TemporarySaveName(std::string_view experiment) const;

    // "Path" in section "MainOptions" of "Settings.ini": the document opened last.
    std::string GetFileDir() const;
    TStoreResult SetFileDir(std::string_view path);

    // Name of the document saved last; empty before the first save.
    const std::filesystem::path& LastSaved() const { return fLastSaved; }
    // True when the live table changed since the last save (since the start before one).
    bool ModifiedSinceSave() const;

    // The close query's state: the store's share and the rack's three facts.
    TCloseQueryState CloseQueryState(bool anyUnitRuns, bool suspended, bool anyPortRunning);
    // Carries out an allowed close: keeps (writing when needed) or deletes "TempData.xml".
    // A failed write is reported and leaves the table open, so nothing is lost.
    TStoreResult FinishClose(const TCloseDecision& decision);

private:
    TStoreResult OpenLiveTable();
    TStoreResult RecoverTempData(std::filesystem::path* recovered);
    bool HeldByATemporarySave(const std::filesystem::path& file) const;
    // Cuts "Temporary saves" back and gives the temporary save's name, or why not.
    TStoreResult PrepareTemporarySave(std::string_view experiment, std::filesystem::path& name);
    // Writes the live table as it is now to `targets` and waits for the write, after the one
    // running; "TempData.xml" among them counts as the bound file written. `version` (when
    // given) receives the table's version that was written.
    TStoreResult WriteLiveTable(std::vector<std::filesystem::path> targets,
                                uint64_t* version = nullptr);

    Tdm& dm_;
    const IClock& clock_;
    std::filesystem::path fApplDir;
    std::filesystem::path fLastSaved;
    uint64_t savedVersion_ = 0;
    TSnapshotWriter::TWhileWaiting fWhileWriting;
    // Last member: destroyed first, so a write still running ends before the rest goes.
    TSnapshotWriter fWriter;
};

} // namespace kyt
