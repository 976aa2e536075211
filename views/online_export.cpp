/*
 * Runs the timed online export, driven by a one-second timer. tPeriodTimer counts the chosen
 * period down, and at zero RunCycle names each ticked file with the experiment name and the HH_MM
 * time, then hands the files to IOnlineWriters. CycleWritten takes the outcomes: it records what
 * was written with its size and time, keeps the previous file of any kind that failed, and deletes
 * the previous cycle's files in the same folder that nobody changed since. fWriting spans one
 * cycle from start to answer, blocking overlaps and ignoring a second answer. fLastCycle carries
 * files into the next cycle, and fFailing stops a repeated error from opening a box again.
 */
#include "views/online_export.h"

#include "platform/atomic_file.h"
#include "views/export_name.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <iostream>
#include <system_error>

namespace kyt {

namespace fs = std::filesystem;

namespace {

// Indexed by the enum's value, so the order must stay Workbook, Document, Pdf, Csv.
constexpr std::string_view KindNames[] = {"workbook", "document", "PDF report", "CSV file"};

size_t IndexOf(TOnlineKind kind) {
    return static_cast<size_t>(kind);
}

// Workbook is ticked by Excel and Document by KYD; a value outside the enum counts as unticked.
bool Ticked(const TOnlineChoices& c, TOnlineKind kind) {
    switch (kind) {
    case TOnlineKind::Workbook:
        return c.Excel;
    case TOnlineKind::Document:
        return c.KYD;
    case TOnlineKind::Pdf:
        return c.Pdf;
    case TOnlineKind::Csv:
        return c.CSV;
    }
    return false;
}

// Time is milliseconds since midnight: 16:20:33 is 58833000 ms, which is 980 minutes, so hour 16
// and minute 20 give "16_20" with '_' as the separator. The buffer holds the five characters and
// the terminator.
std::string ClockText(TTimeStamp now, char separator) {
    const int32_t minutes = now.Time / 60000;
    char text[8];
    std::snprintf(text, sizeof text, "%02d%c%02d", minutes / 60 % 24, separator, minutes % 60);
    return text;
}

} // namespace

// Hours are not padded, minutes and seconds are: 3725 s gives "1:02:05".
std::string OnlineCountdownText(int32_t seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%d:%2.2d:%2.2d", seconds / 3600, seconds % 3600 / 60,
                  seconds % 60);
    return text;
}

std::string OnlineFileName(std::string_view experimentName, TTimeStamp now,
                           std::string_view extension) {
    // The suffix is built first because its byte count is passed to ExportBaseName along with the
    // name.
    const std::string suffix = "(" + ClockText(now, '_') + ")" + std::string(extension);
    return ExportBaseName(experimentName, suffix.size()) + suffix;
}

std::optional<fs::path> FindDefaultOnlineFolder(const fs::path& home) {
    std::error_code error;
    std::vector<std::string> names;
    // A read error ends the scan quietly, keeping whatever was collected so far; a home that
    // cannot be opened yields no names.
    for (fs::directory_iterator it(home, error), end; !error && it != end; it.increment(error)) {
        std::string name = it->path().filename().string();
        // The profile's "Google*" entry, whatever the case of its letters.
        std::string start = name.substr(0, 6);
        std::transform(start.begin(), start.end(), start.begin(),
                       [](unsigned char c) { return char(std::tolower(c)); });
        if (start == "google")
            names.push_back(std::move(name));
    }
    if (names.empty())
        return std::nullopt;
    // The smallest name in plain byte order is taken, so the result does not depend on the order
    // of the directory listing.
    return home / *std::min_element(names.begin(), names.end());
}

TOnlineExport::TOnlineExport(const IClock& clock, IOnlineWriters& writers, IOnlineExportView& view,
                             std::function<std::string()> experimentName)
    : fClock(clock), fWriters(writers), fView(view), fExperimentName(std::move(experimentName)) {}

bool TOnlineExport::bStartClick(const TOnlineChoices& choices) {
    // An empty path is refused like a missing one.
    if (!fFolder || fFolder->empty()) {
        fView.Inform("Please select directory");
        return false;
    }
    if (!choices.Pdf && !choices.Excel && !choices.KYD && !choices.CSV) {
        fView.Inform("Please choose \"PDF/Excel/KYD/CSV\" to export.");
        return false;
    }
    fChoices = choices;
    timerStatus = true;
    // An out-of-range list index picks the nearest end: -1 gives 300 s and 12 gives 86400 s.
    // Format 1 gives ".xlsx" and any other value ".xls".
    const int period = std::clamp(choices.Period, 0, int(OnlinePeriodSeconds.size()) - 1);
    tick = OnlinePeriodSeconds[size_t(period)];
    excelF = choices.Format == 1 ? ".xlsx" : ".xls";
    tickSel = tick;
    fView.SetRunning(true);
    return true;
}

// A cycle already being written is not cancelled; its answer still arrives and deletes the old
// files.
void TOnlineExport::bStopClick() {
    timerStatus = false;
    fView.ShowTime("0:00:00");
    fView.SetRunning(false);
}

void TOnlineExport::tPeriodTimer() {
    if (!timerStatus)
        return;
    // The counter drops before it is shown, so a 300 s period shows 0:04:59 first and reaches 0 on
    // the 300th call.
    --tick;
    fView.ShowTime(OnlineCountdownText(tick));
    if (tick > 0)
        return;
    // The counter is reloaded before the overlap check, so a skipped cycle still waits one full
    // period.
    tick = tickSel;
    if (fWriting) {
        // The previous cycle is still being written: this one is left out.
        fView.ShowStatus("A cycle was skipped: the previous one was still being written.");
        return;
    }
    RunCycle();
}

std::string TOnlineExport::fileNameOf(TOnlineKind kind) const {
    // The clock is read for each file, so the files of one cycle can carry different minutes when
    // a minute boundary passes between them.
    const std::string name = fExperimentName ? fExperimentName() : std::string();
    const TTimeStamp now = fClock.now();
    switch (kind) {
    case TOnlineKind::Workbook:
        return OnlineFileName(name, now, excelF);
    case TOnlineKind::Document:
        return OnlineFileName(name, now, ".kyd");
    case TOnlineKind::Pdf:
        return OnlineFileName(name, now, ".pdf");
    case TOnlineKind::Csv:
        return OnlineFileName(name, now, ".csv");
    }
    return {};
}

TOnlineExport::~TOnlineExport() {
    if (!fWriting)
        return;
    // Set before Finish so that the answer Finish runs still deletes old files but tells the view
    // nothing; Finish's exceptions are caught because a destructor must not throw.
    fClosing = true;
    try {
        fWriters.Finish();
    } catch (const std::exception& e) {
        std::cerr << "The online export's last cycle did not end: " << e.what() << '\n';
    }
}

void TOnlineExport::RunCycle() {
    if (!fFolder || fWriting)
        return;
    // Set before WriteOnline because `done` may run before WriteOnline returns, and CycleWritten
    // clears it.
    fWriting = true;
    const fs::path folder = *fFolder;
    // What killed writes left in the folder (a synced one uploads it) goes before the first
    // cycle there; later cycles' writers remove a leftover of their own target themselves.
    if (fSweptFolder != folder) {
        RemoveAtomicWriteLeftovers(folder);
        fSweptFolder = folder;
    }
    std::vector<TOnlineFile> files;
    for (const TOnlineKind kind : OnlineKinds)
        if (Ticked(fChoices, kind))
            files.push_back({kind, folder / fileNameOf(kind)});
    try {
        // The folder and the file list are captured by value, so changing fFolder later does not
        // affect this cycle's answer.
        fWriters.WriteOnline(files, [this, folder, files](std::vector<TOnlineOutcome> outcomes) {
            CycleWritten(folder, files, std::move(outcomes));
        });
    } catch (const std::exception& e) {
        // A throw is turned into one failure per file with its message; if `done` had already run,
        // the cleared fWriting makes this call return at once.
        CycleWritten(folder, files,
                     std::vector<TOnlineOutcome>(files.size(), TOnlineOutcome{false, e.what()}));
    }
}

void TOnlineExport::CycleWritten(const fs::path& folder, const std::vector<TOnlineFile>& files,
                                 std::vector<TOnlineOutcome> outcomes) {
    if (!fWriting)
        return; // a writer that answered twice
    // Missing outcomes count as failures, and extra ones are dropped.
    outcomes.resize(files.size(), TOnlineOutcome{false, "the file was not written"});
    std::vector<TWritten> written;
    std::vector<std::string> failures;
    for (size_t i = 0; i < files.size(); ++i) {
        const auto& [kind, path] = files[i];
        std::string& failing = fFailing[IndexOf(kind)];
        if (outcomes[i].Ok) {
            std::error_code ec;
            TWritten file{kind, path, fs::file_size(path, ec), {}};
            // A file whose size or time cannot be read is not remembered, so no later cycle
            // deletes it.
            if (!ec)
                file.Time = fs::last_write_time(path, ec);
            if (!ec)
                written.push_back(std::move(file));
            failing.clear();
            continue;
        }
        std::string error = outcomes[i].Error.empty() ? "unknown error" : outcomes[i].Error;
        const std::string text =
            "The online " + std::string(KindNames[IndexOf(kind)]) + " was not written: " + error;
        std::cerr << text << '\n';
        failures.push_back(text);
        // A box appears only when a kind's error differs from its previous one: two identical
        // failures in a row show one box, and both reach the status line.
        if (failing != error && !fClosing)
            fView.ShowFailure(text);
        failing = error;
        // The previous file of this kind stays until one replaces it.
        for (const TWritten& old : fLastCycle)
            if (old.Kind == kind && old.Path.parent_path() == folder)
                written.push_back(old);
    }

    // Files of an earlier folder are neither deleted nor carried forward, so they are forgotten.
    for (const TWritten& old : fLastCycle) {
        if (old.Path.parent_path() != folder)
            continue;
        // A path written again, either in the same minute or carried forward for a failed kind, is
        // kept.
        const bool again = std::any_of(written.begin(), written.end(),
                                       [&](const TWritten& w) { return w.Path == old.Path; });
        if (again)
            continue;
        std::error_code ec;
        const uintmax_t size = fs::file_size(old.Path, ec);
        // A changed size or write time means someone else touched the file, so it stays.
        if (ec || size != old.Size)
            continue;
        const auto time = fs::last_write_time(old.Path, ec);
        if (ec || time != old.Time)
            continue;
        fs::remove(old.Path, ec);
    }
    fLastCycle = std::move(written);
    fWriting = false;
    // While closing, the status line is left alone.
    if (fClosing)
        return;

    if (failures.empty()) {
        fView.ShowStatus("Last export at " + ClockText(fClock.now(), ':'));
    } else {
        std::string status = failures.front();
        for (size_t i = 1; i < failures.size(); ++i)
            status += "; " + failures[i];
        fView.ShowStatus(status);
    }
}

} // namespace kyt
