#include "experiment/experiment_store.h"

#include "experiment/ini_file.h"
#include "platform/folder_cleanup.h"
#include "platform/safe_file_name.h"

#include <algorithm>
#include <system_error>

namespace kyt {

namespace {

constexpr std::string_view SettingsSection = "MainOptions";
constexpr std::string_view SettingsPathKey = "Path";

bool FileExists(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::exists(path, error);
}

TStoreResult RemoveFile(const std::filesystem::path& path) {
    std::error_code error;
    std::filesystem::remove(path, error);
    if (error)
        return TStoreResult::Failure("Cannot delete \"" + path.string() + "\": " + error.message());
    return TStoreResult::Success();
}

std::filesystem::path PictureName(const std::filesystem::path& document, std::string_view suffix) {
    const std::string file = document.filename().string();
    return document.parent_path() / (file.substr(0, file.find('.')) + std::string(suffix));
}

} // namespace

TExperimentStore::TExperimentStore(Tdm& dm, const IClock& clock, IPoster& poster,
                                   std::filesystem::path applDir)
    : dm_(dm), clock_(clock), fApplDir(std::move(applDir)), fWriter(poster) {}

TStoreResult TExperimentStore::PreparePresets() {
    TDataTable& presets = dm_.Presets();
    presets.SetFileName(PresetsFileName());
    if (FileExists(PresetsFileName()))
        return TStoreResult::Success();
    presets.CreateDataSet();
    dm_.AppendDefaultPreset();
    return presets.Close();
}

TStoreResult TExperimentStore::RecreateLiveTable() {
    TDataTable& table = dm_.DevData();
    TStoreResult removed = RemoveFile(TempDataFileName());
    table.SetFileName(TempDataFileName());
    table.CreateDataSet();
    AppendDBHeader("<empty>", "");
    fLastSaved.clear();
    savedVersion_ = table.Version();
    return removed;
}

TStoreResult TExperimentStore::OpenLiveTable() {
    return dm_.DevData().Active() ? TStoreResult::Success() : dm_.DevData().Open();
}

TStoreResult TExperimentStore::AppendDBHeader(std::string_view experiment, std::string_view staff) {
    namespace F = DevDataField;
    if (TStoreResult opened = OpenLiveTable(); !opened)
        return opened;
    TDataTable& table = dm_.DevData();
    const TTimeStamp now = clock_.now();
    const size_t row = table.Append();
    table.SetInteger(row, F::Time, now.Time);
    table.SetInteger(row, F::Date, now.Date);
    table.SetString(row, F::Experiment, experiment);
    table.SetString(row, F::NickName, staff);
    table.SetInteger(row, F::rtype, HeaderRowType);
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
    namespace F = DevDataField;
    if (changed)
        *changed = 0;
    if (TStoreResult opened = OpenLiveTable(); !opened)
        return opened;
    TDataTable& table = dm_.DevData();
    for (size_t row = 0; row < table.RecordCount(); ++row) {
        if (table.AsInteger(row, F::rtype) < HeaderRowType && table.Text(row, F::ID) == idDevice) {
            table.SetFloat(row, F::Baseline, baseline);
            if (changed)
                ++*changed;
        }
    }
    return TStoreResult::Success();
}

std::string TExperimentStore::DefaultDocumentName(std::string_view experiment) {
    return FileSafeName(experiment);
}

std::filesystem::path TExperimentStore::MainPictureName(const std::filesystem::path& document) {
    return PictureName(document, "Main.png");
}

std::filesystem::path TExperimentStore::PlotsPictureName(const std::filesystem::path& document) {
    return PictureName(document, "Plots.png");
}

TStoreResult TExperimentStore::WriteLiveTable(std::vector<std::filesystem::path> targets,
                                              uint64_t* writtenVersion) {
    if (TStoreResult opened = OpenLiveTable(); !opened)
        return opened;
    // One write of the live table at a time: the one running ends first.
    fWriter.Wait(fWhileWriting);
    if (TStoreResult opened = OpenLiveTable(); !opened)
        return opened;
    const TDataTable& table = dm_.DevData();
    TTableSnapshot snapshot(table);
    const uint64_t version = snapshot.Version();
    const bool tempData =
        std::find(targets.begin(), targets.end(), table.FileName()) != targets.end();
    if (!fWriter.Start(std::move(snapshot), std::move(targets)))
        return TStoreResult::Failure("Cannot save: another save of the experiment is running");
    TStoreResult written = fWriter.Wait(fWhileWriting);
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
    if (TStoreResult header = AppendDBHeader(experiment, staff); !header)
        return header;
    uint64_t version = 0;
    if (TStoreResult copied = WriteLiveTable({TempDataFileName(), target}, &version); !copied)
        return copied;
    fLastSaved = target;
    // Rows that came while the document was written are not in it.
    savedVersion_ = version;
    if (!pictures)
        return TStoreResult::Success();
    return pictures->SavePagePictures(MainPictureName(target), PlotsPictureName(target));
}

std::filesystem::path TExperimentStore::TemporarySaveName(std::string_view experiment) const {
    return TemporarySavesDir() / (FileSafeName(experiment) + ".kyd");
}

TStoreResult TExperimentStore::PrepareTemporarySave(std::string_view experiment,
                                                    std::filesystem::path& name) {
    std::error_code error;
    std::filesystem::create_directories(TemporarySavesDir(), error);
    if (error)
        return TStoreResult::Failure("Cannot create \"" + TemporarySavesDir().string() +
                                     "\": " + error.message());
    PruneOldestEntry(TemporarySavesDir());
    if (TStoreResult opened = OpenLiveTable(); !opened)
        return opened;
    name = TemporarySaveName(experiment);
    return TStoreResult::Success();
}

bool TExperimentStore::TimerSaveTMPTimer(std::string_view experiment, TSnapshotWriter::TDone done) {
    if (!fWriter.Ready())
        return false;
    std::filesystem::path name;
    if (TStoreResult prepared = PrepareTemporarySave(experiment, name); !prepared) {
        if (done)
            done(prepared);
        return true;
    }
    return fWriter.Start(TTableSnapshot(dm_.DevData()), {name}, std::move(done));
}

TStoreResult TExperimentStore::SaveTemporaryNow(std::string_view experiment) {
    fWriter.Wait(fWhileWriting);
    std::filesystem::path name;
    if (TStoreResult prepared = PrepareTemporarySave(experiment, name); !prepared)
        return prepared;
    return WriteLiveTable({name});
}

std::string TExperimentStore::GetFileDir() const {
    TIniFile settings;
    if (!TIniFile::Load(SettingsFileName(), settings))
        return {};
    return settings.ReadString(SettingsSection, SettingsPathKey);
}

TStoreResult TExperimentStore::SetFileDir(std::string_view path) {
    TIniFile settings;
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
    state.SavedDocumentExists = !fLastSaved.empty() && FileExists(fLastSaved);
    state.ModifiedSinceSave = ModifiedSinceSave();
    OpenLiveTable();
    state.LiveRows = dm_.DevData().RecordCount();
    return state;
}

TStoreResult TExperimentStore::FinishClose(const TCloseDecision& decision) {
    if (!decision.CanClose)
        return TStoreResult::Success();
    TDataTable& table = dm_.DevData();
    if (decision.TempData == TTempDataAction::Keep) {
        // Written on the worker like any save; Close then writes only rows that came meanwhile.
        if (table.Active() && (table.ChangedSinceFile() || !FileExists(TempDataFileName())))
            if (TStoreResult written = WriteLiveTable({TempDataFileName()}); !written)
                return written;
        return table.Close();
    }
    // The file is deleted next, so the rows are not written to it first.
    const std::filesystem::path bound = table.FileName();
    table.SetFileName({});
    TStoreResult closed = table.Close();
    table.SetFileName(bound);
    if (!closed)
        return closed;
    return RemoveFile(TempDataFileName());
}

} // namespace kyt
