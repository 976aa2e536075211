#pragma once

#include "experiment/close_query.h"
#include "experiment/dm.h"
#include "experiment/store_result.h"
#include "platform/clock.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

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
class TExperimentStore {
public:
    // `applDir` is the data folder; it must exist.
    TExperimentStore(Tdm& dm, const IClock& clock, std::filesystem::path applDir);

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
    // Appends one unit row with the given values.
    TStoreResult AppendDBRecord(const TDevDataRecord& record);
    // Sets `Baseline` of every unit row (rtype below 3) of the device `idDevice` (exact ID) in
    // one pass that nothing else can interleave with; header and baseline rows keep theirs.
    // `changed` (when given) receives the number of rows changed.
    TStoreResult AppendDBEBaseline(std::string_view idDevice, float baseline,
                                   size_t* changed = nullptr);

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

    // Temporary save (every 15 minutes): cuts "Temporary saves" back by its oldest entry when it
    // holds more than 10, then writes the live table there as experiment name + ".kyd".
    TStoreResult TimerSaveTMPTimer(std::string_view experiment);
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

    Tdm& dm_;
    const IClock& clock_;
    std::filesystem::path fApplDir;
    std::filesystem::path fLastSaved;
    uint64_t savedVersion_ = 0;
};

} // namespace kyt
