/*
 * Keeps the live data table's files in the data folder. At start, the table is recreated empty on
 * "TempData.xml", after any unsaved rows left there are moved into "Temporary saves". The main
 * window then appends header, unit and baseline rows through Tdm's tables. Every write of the live
 * table, by WriteLiveTable or the timer save, hands a TTableSnapshot to the one TSnapshotWriter,
 * so only one write runs at a time. fLastSaved and savedVersion_ hold the last document save and
 * the table version it wrote; ModifiedSinceSave and the close query compare against them.
 */
#include "experiment/experiment_store.h"

#include "experiment/data_folder.h"
#include "experiment/datapacket_reader.h"
#include "experiment/experiment_start.h"
#include "experiment/ini_file.h"
#include "platform/atomic_file.h"
#include "platform/folder_cleanup.h"
#include "platform/safe_file_name.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <system_error>
#include <unordered_map>

namespace kyt {

namespace {

// Section and key under which GetFileDir and SetFileDir keep the last document's path in
// "Settings.ini".
constexpr std::string_view SettingsSection = "MainOptions";
constexpr std::string_view SettingsPathKey = "Path";
// Extension of the timer and end-of-run temporary saves; its length is reserved when the
// experiment name is cut to a file name.
constexpr std::string_view TemporarySaveSuffix = ".kyd";

// An error while checking, such as denied access, reads as not existing, so callers treat such a
// file as absent instead of failing.
bool FileExists(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::exists(path, error);
}

// True when both files hold the same bytes; compared block by block, as a large experiment's
// files would not fit in memory twice.
bool SameBytes(const std::filesystem::path& a, const std::filesystem::path& b) {
    std::ifstream first(a, std::ios::binary), second(b, std::ios::binary);
    if (!first || !second)
        return false;
    // Blocks of 64 KiB. Each pass reads one block of each file, and a short read ends the loop.
    // Two 100000-byte files compare as 65536 bytes, then 34464 bytes; read counts that differ mean
    // different lengths.
    std::string x(1 << 16, '\0'), y(1 << 16, '\0');
    while (first && second) {
        first.read(x.data(), std::streamsize(x.size()));
        second.read(y.data(), std::streamsize(y.size()));
        if (first.gcount() != second.gcount() ||
            x.compare(0, size_t(first.gcount()), y, 0, size_t(second.gcount())) != 0)
            return false;
    }
    // Both streams must have stopped at their end, not on a read error. Two empty files read zero
    // bytes, reach eof together and count as equal.
    return !first.bad() && !second.bad() && first.eof() && second.eof();
}

// "dd-mm-yyyy hh_nn_ss", usable in a file name.
std::string StampText(TTimeStamp at) {
    using namespace std::chrono;
    // Date is a day number; subtracting UnixEpochDayNumber gives days counted from the epoch
    // sys_days uses, which year_month_day splits into day, month and year.
    const year_month_day ymd{sys_days{days{int64_t{at.Date} - UnixEpochDayNumber}}};
    // Time is milliseconds of the day: 45296000 gives 45296 seconds, written as 12_34_56.
    const int seconds = at.Time / 1000;
    char text[40];
    std::snprintf(text, sizeof text, "%02u-%02u-%04d %02d_%02d_%02d", unsigned(ymd.day()),
                  unsigned(ymd.month()), int(ymd.year()), seconds / 3600 % 24, seconds / 60 % 60,
                  seconds % 60);
    return text;
}

// std::filesystem::remove does not treat a missing file as an error, so only a real failure, such
// as denied access, is reported.
TStoreResult RemoveFile(const std::filesystem::path& path) {
    std::error_code error;
    std::filesystem::remove(path, error);
    if (error)
        return TStoreResult::Failure("Cannot delete \"" + path.string() + "\": " + error.message());
    return TStoreResult::Success();
}

// The name is cut at its first '.', not at the extension: "run.v2.kyd" in folder d gives
// d/"runMain.png". A name with no dot is used whole.
std::filesystem::path PictureName(const std::filesystem::path& document, std::string_view suffix) {
    const std::string file = document.filename().string();
    return document.parent_path() / (file.substr(0, file.find('.')) + std::string(suffix));
}

} // namespace

TExperimentStore::TExperimentStore(Tdm& dm, const IClock& clock, IPoster& poster,
                                   std::filesystem::path applDir)
    : dm_(dm), clock_(clock), fApplDir(std::move(applDir)), fWriter(poster) {}

// The file name is bound first, so an existing file is left for the table to read when it opens.
// Only a missing file gets a new data set with the default preset, which Close then writes out.
TStoreResult TExperimentStore::PreparePresets() {
    TDataTable& presets = dm_.Presets();
    presets.SetFileName(PresetsFileName());
    if (FileExists(PresetsFileName()))
        return TStoreResult::Success();
    presets.CreateDataSet();
    dm_.AppendDefaultPreset();
    return presets.Close();
}

// The cheap test comes first: only regular files of exactly the same size get a byte comparison. A
// file whose size cannot be read, or a folder that cannot be listed, counts as not held, so the
// file is kept.
bool TExperimentStore::HeldByATemporarySave(const std::filesystem::path& file) const {
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    if (error)
        return false;
    // With an error_code, iteration stops quietly on a folder error instead of throwing; a missing
    // folder gives no entries.
    for (std::filesystem::directory_iterator it(TemporarySavesDir(), error), end;
         !error && it != end; it.increment(error)) {
        std::error_code ignored;
        if (it->is_regular_file(ignored) && it->file_size(ignored) == size &&
            SameBytes(file, it->path()))
            return true;
    }
    return false;
}

// Succeeds without doing anything when there is no "TempData.xml". `recovered` is set only when
// the file was actually moved.
TStoreResult TExperimentStore::RecoverTempData(std::filesystem::path* recovered) {
    const std::filesystem::path file = TempDataFileName();
    if (!FileExists(file))
        return TStoreResult::Success();
    // The experiment's name from its last header row; a file that cannot be read is kept too,
    // since it may hold rows all the same.
    size_t rows = 0;
    std::string experiment;
    const TStoreResult read =
        ReadDatapacket(file, [&](std::span<const TDatapacketAttribute> attributes) {
            ++rows;
            std::string_view name, type;
            for (const TDatapacketAttribute& a : attributes) {
                if (a.Name == "Experiment")
                    name = a.Value;
                else if (a.Name == "rtype")
                    type = a.Value;
            }
            // Only header rows (rtype "3") carry a name. The "<empty>" placeholder a fresh table
            // starts with is skipped, and each later header overwrites an earlier one, so the last
            // named experiment gives the file name.
            if (type == "3" && name != "<empty>" && !name.empty())
                experiment = name;
            return true;
        });
    // Only the start's header row, or rows a temporary save already holds (the last close
    // made one): nothing to keep.
    if ((read && rows <= 1) || HeldByATemporarySave(file))
        return TStoreResult::Success();
    std::error_code error;
    std::filesystem::create_directories(TemporarySavesDir(), error);
    // The stamp's length is passed to FileSafeName as the room to leave, so the stamp and ".kyd"
    // follow the cut name.
    const std::string stamp = " recovered " + StampText(clock_.now()) + ".kyd";
    const std::filesystem::path target =
        TemporarySavesDir() /
        (FileSafeName(experiment.empty() ? "TempData" : experiment, stamp.size()) + stamp);
    // If the folder could not be made, the rename is skipped. Either error leaves the file where
    // it was and is reported with both paths.
    if (!error)
        std::filesystem::rename(file, target, error);
    if (error)
        return TStoreResult::Failure("Cannot keep the unsaved rows of \"" + file.string() +
                                     "\" in \"" + target.string() + "\": " + error.message());
    if (recovered)
        *recovered = target;
    return TStoreResult::Success();
}

TStoreResult TExperimentStore::RecreateLiveTable(std::filesystem::path* recovered) {
    TDataTable& table = dm_.DevData();
    // No writer of this run works in these folders yet.
    RemoveDataFolderLeftovers(fApplDir);
    // Rows that could not be moved stay in the file: it is not deleted then.
    const TStoreResult kept = RecoverTempData(recovered);
    // The file is deleted only when recovery succeeded. A failed recovery is passed on as the
    // result, but the table below is still recreated on the same name.
    TStoreResult removed = kept ? RemoveFile(TempDataFileName()) : kept;
    table.SetFileName(TempDataFileName());
    // A new empty data set on the bound name; the "<empty>" header becomes its first row.
    table.CreateDataSet();
    AppendDBHeader("<empty>", "");
    fLastSaved.clear();
    // Taken after the header row, so a fresh start reports no change since save.
    savedVersion_ = table.Version();
    return removed;
}

TStoreResult TExperimentStore::OpenLiveTable() {
    // Runs before every row write and every write of the table, so a table closed meanwhile is
    // read back from its file before use.
    return dm_.DevData().Active() ? TStoreResult::Success() : dm_.DevData().Open();
}

TStoreResult TExperimentStore::AppendDBHeader(std::string_view experiment, std::string_view staff) {
    namespace F = DevDataField;
    if (TStoreResult opened = OpenLiveTable(); !opened)
        return opened;
    TDataTable& table = dm_.DevData();
    // The clock is read once, so Time and Date of the row belong to the same instant.
    const TTimeStamp now = clock_.now();
    const size_t row = table.Append();
    table.SetInteger(row, F::Time, now.Time);
    table.SetInteger(row, F::Date, now.Date);
    table.SetString(row, F::Experiment, experiment);
    table.SetString(row, F::NickName, staff);
    table.SetInteger(row, F::rtype, HeaderRowType);
    return TStoreResult::Success();
}

TStoreResult TExperimentStore::AppendDBStart(std::string_view experiment, std::string_view staff) {
    if (TStoreResult appended = AppendDBHeader(experiment, staff); !appended)
        return appended;
    TDataTable& table = dm_.DevData();
    // The header just appended is the last row, so RecordCount() - 1 is its index.
    table.SetInteger(table.RecordCount() - 1, DevDataField::event, int32_t(StartRowEvent));
    return TStoreResult::Success();
}

TStoreResult TExperimentStore::AppendDBRecord(const TDevDataRecord& record, uint64_t* key) {
    if (TStoreResult opened = OpenLiveTable(); !opened)
        return opened;
    const size_t row = dm_.AppendDevDataRecord(record);
    if (key)
        *key = dm_.DevData().Key(row);
    return TStoreResult::Success();
}

TStoreResult TExperimentStore::AppendDBEBaseline(std::string_view idDevice, float baseline,
                                                 size_t* changed) {
    const std::pair<std::string, float> one{std::string(idDevice), baseline};
    // One pair viewed as a one-element span, so a single device goes through the same pass over
    // the rows.
    return AppendDBEBaselines(std::span(&one, 1), changed);
}

TStoreResult
TExperimentStore::AppendDBEBaselines(std::span<const std::pair<std::string, float>> baselines,
                                     size_t* changed, size_t from, size_t to) {
    namespace F = DevDataField;
    // Zeroed before the open, so the caller also sees 0 when the table could not be opened.
    if (changed)
        *changed = 0;
    if (TStoreResult opened = OpenLiveTable(); !opened)
        return opened;
    TDataTable& table = dm_.DevData();
    // A row's ID text is the table's one copy of it: its address names the device, so the
    // baseline of a row is one lookup, however many devices are rewritten.
    std::unordered_map<const char*, const float*> baselineOf;
    // `to` is clamped to the row count, so the default SIZE_MAX means up to the end, and from >=
    // to changes nothing.
    for (size_t row = from; row < std::min(to, table.RecordCount()); ++row) {
        if (table.AsInteger(row, F::rtype) >= HeaderRowType)
            continue;
        const std::string_view id = table.Text(row, F::ID);
        // Each distinct ID text is searched in `baselines` only once. Every later row with the
        // same text reuses that result, including nullptr for a device that is not listed.
        auto [known, fresh] = baselineOf.try_emplace(id.data(), nullptr);
        // The scan does not stop at the first match, so a device listed twice ends with its later
        // baseline.
        if (fresh)
            for (const auto& [device, baseline] : baselines)
                if (device == id)
                    known->second = &baseline;
        if (known->second) {
            table.SetFloat(row, F::Baseline, *known->second);
            if (changed)
                ++*changed;
        }
    }
    return TStoreResult::Success();
}

std::string TExperimentStore::DefaultDocumentName(std::string_view experiment) {
    // Room for the longest name made from it: the document's "Plots.png" picture.
    return FileSafeName(experiment, std::string_view("Plots.png").size());
}

std::filesystem::path TExperimentStore::MainPictureName(const std::filesystem::path& document) {
    return PictureName(document, "Main.png");
}

std::filesystem::path TExperimentStore::PlotsPictureName(const std::filesystem::path& document) {
    return PictureName(document, "Plots.png");
}

TStoreResult TExperimentStore::SaveTempData() {
    // Only "TempData.xml" is a target, so a success also marks the table's file as written.
    return WriteLiveTable({TempDataFileName()});
}

TStoreResult TExperimentStore::WriteLiveTable(std::vector<std::filesystem::path> targets,
                                              uint64_t* writtenVersion) {
    if (TStoreResult opened = OpenLiveTable(); !opened)
        return opened;
    // One write of the live table at a time: the one running ends first.
    fWriter.Wait(fWhileWriting);
    // Checked again because the wait lets the shell's events run, and they may have closed the
    // table meanwhile.
    if (TStoreResult opened = OpenLiveTable(); !opened)
        return opened;
    const TDataTable& table = dm_.DevData();
    // The snapshot fixes the rows and version now; rows appended while the worker writes go to a
    // later write.
    TTableSnapshot snapshot(table);
    const uint64_t version = snapshot.Version();
    // Tells whether the table's own bound file is among the targets. It is for SaveTempData,
    // SaveDocumentCopy and Save, but not for the name SaveTemporaryNow passes.
    const bool tempData =
        std::find(targets.begin(), targets.end(), table.FileName()) != targets.end();
    // When Start refuses, nothing is written and the caller gets the message.
    if (!fWriter.Start(std::move(snapshot), std::move(targets)))
        return TStoreResult::Failure("Cannot save: another save of the experiment is running");
    TStoreResult written = fWriter.Wait(fWhileWriting);
    // The mark passes the snapshot's version, not the table's current one, and only while the
    // table is still open.
    if (written && tempData && table.Active())
        table.MarkFileWritten(version);
    if (writtenVersion)
        *writtenVersion = version;
    return written;
}

TStoreResult TExperimentStore::SaveDocumentCopy(const std::filesystem::path& target) {
    return WriteLiveTable({TempDataFileName(), target});
}

TStoreResult TExperimentStore::Save(const std::filesystem::path& target,
                                    std::string_view experiment, std::string_view staff,
                                    IPagePictures* pictures) {
    // The header row is appended before the snapshot is taken, so the saved document ends with a
    // header naming the experiment, the operator and the save time.
    if (TStoreResult header = AppendDBHeader(experiment, staff); !header)
        return header;
    uint64_t version = 0;
    if (TStoreResult copied = WriteLiveTable({TempDataFileName(), target}, &version); !copied)
        return TStoreResult::Failure("The document was not saved to \"" + target.string() +
                                     "\" (a file already there is left as it was). " +
                                     copied.Message);
    // Set only after the document is written, so a failed save leaves LastSaved and
    // ModifiedSinceSave as they were.
    fLastSaved = target;
    // Rows that came while the document was written are not in it.
    savedVersion_ = version;
    // Without a painter the save ends here. A picture failure is returned after the document
    // already counts as saved.
    if (!pictures)
        return TStoreResult::Success();
    return pictures->SavePagePictures(MainPictureName(target), PlotsPictureName(target));
}

std::filesystem::path TExperimentStore::TemporarySaveName(std::string_view experiment) const {
    // The name depends only on the experiment, so each temporary save of one experiment is written
    // over the previous one.
    return TemporarySavesDir() / (FileSafeName(experiment, TemporarySaveSuffix.size()) +
                                  std::string(TemporarySaveSuffix));
}

TStoreResult TExperimentStore::PrepareTemporarySave(std::string_view experiment,
                                                    std::filesystem::path& name) {
    std::error_code error;
    // Creating a folder that already exists is not an error, so this can run before every
    // temporary save.
    std::filesystem::create_directories(TemporarySavesDir(), error);
    if (error)
        return TStoreResult::Failure("Cannot create \"" + TemporarySavesDir().string() +
                                     "\": " + error.message());
    // What killed saves left behind neither fills the folder nor counts toward the saves kept.
    RemoveAtomicWriteLeftovers(TemporarySavesDir());
    // Pruning happens before the new save exists, so the new save is not part of the count
    // PruneOldestEntry checks.
    PruneOldestEntry(TemporarySavesDir());
    // A closed table is opened so that the caller's snapshot holds its rows. An open failure stops
    // the save before a name is given.
    if (TStoreResult opened = OpenLiveTable(); !opened)
        return opened;
    name = TemporarySaveName(experiment);
    return TStoreResult::Success();
}

bool TExperimentStore::TimerSaveTMPTimer(std::string_view experiment, TSnapshotWriter::TDone done) {
    // Checked first, so a busy writer costs nothing: no pruning and no snapshot while the previous
    // write runs.
    if (!fWriter.Ready())
        return false;
    std::filesystem::path name;
    if (TStoreResult prepared = PrepareTemporarySave(experiment, name); !prepared) {
        if (done)
            done(prepared);
        // Returns true because the failure was already delivered through `done`.
        return true;
    }
    // The snapshot is taken here on the calling thread; the worker writes it and later calls
    // `done`.
    return fWriter.Start(TTableSnapshot(dm_.DevData()), {name}, std::move(done));
}

TStoreResult TExperimentStore::SaveTemporaryNow(std::string_view experiment) {
    // Waits before pruning and naming, so a running write, which may be a timer save into the same
    // folder, has ended first.
    fWriter.Wait(fWhileWriting);
    std::filesystem::path name;
    if (TStoreResult prepared = PrepareTemporarySave(experiment, name); !prepared)
        return prepared;
    return WriteLiveTable({name});
}

std::string TExperimentStore::GetFileDir() const {
    TIniFile settings;
    // A missing file loads as empty and gives ReadString's fallback; a file that cannot be read
    // gives an empty string.
    if (!TIniFile::Load(SettingsFileName(), settings))
        return {};
    return settings.ReadString(SettingsSection, SettingsPathKey);
}

TStoreResult TExperimentStore::SetFileDir(std::string_view path) {
    TIniFile settings;
    // Stops when the read fails, so a file that cannot be read is not overwritten with just this
    // key. Other sections and lines are written back as they were read.
    if (TStoreResult loaded = TIniFile::Load(SettingsFileName(), settings); !loaded)
        return loaded;
    if (TStoreResult set = settings.WriteString(SettingsSection, SettingsPathKey, path); !set)
        return set;
    return settings.Save(SettingsFileName());
}

bool TExperimentStore::ModifiedSinceSave() const {
    return dm_.DevData().Version() != savedVersion_;
}

TCloseQueryState TExperimentStore::CloseQueryState(bool anyUnitRuns, bool suspended,
                                                   bool anyPortRunning) {
    TCloseQueryState state;
    state.AnyUnitRuns = anyUnitRuns;
    state.Suspended = suspended;
    state.AnyPortRunning = anyPortRunning;
    // A document that was saved and then deleted or moved counts as not existing.
    state.SavedDocumentExists = !fLastSaved.empty() && FileExists(fLastSaved);
    state.ModifiedSinceSave = ModifiedSinceSave();
    OpenLiveTable();
    state.LiveRows = dm_.DevData().RecordCount();
    return state;
}

TStoreResult TExperimentStore::FinishClose(const TCloseDecision& decision) {
    // A refused close changes nothing and succeeds.
    if (!decision.CanClose)
        return TStoreResult::Success();
    TDataTable& table = dm_.DevData();
    // Keep writes only when rows changed since the file was written or the file is missing, so a
    // close right after a save does not write again.
    if (decision.TempData == TTempDataAction::Keep) {
        // Written on the worker like any save; Close then writes only rows that came meanwhile.
        if (table.Active() && (table.ChangedSinceFile() || !FileExists(TempDataFileName())))
            if (TStoreResult written = WriteLiveTable({TempDataFileName()}); !written)
                return written;
        return table.Close();
    }
    // The file is deleted next, so the rows are not written to it first.
    const std::filesystem::path bound = table.FileName();
    // The binding is cleared only around Close and then restored, so the table still names
    // "TempData.xml" for any later open.
    table.SetFileName({});
    TStoreResult closed = table.Close();
    table.SetFileName(bound);
    if (!closed)
        return closed;
    return RemoveFile(TempDataFileName());
}

} // namespace kyt
