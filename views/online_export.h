#pragma once

#include "platform/clock.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kyt {

// The files of one cycle, in the order they are written.
enum class TOnlineKind { Workbook, Document, Pdf, Csv };
inline constexpr std::array<TOnlineKind, 4> OnlineKinds{
    TOnlineKind::Workbook, TOnlineKind::Document, TOnlineKind::Pdf, TOnlineKind::Csv};

// The periods of "Export every:", by list index.
inline constexpr std::array<int32_t, 10> OnlinePeriodSeconds{300,  600,   1200,  1800,  3600,
                                                             7200, 10800, 21600, 43200, 86400};
inline constexpr std::array<std::string_view, 10> OnlinePeriodNames{
    "5 min", "10 min", "20 min", "30 min", "1 hr", "2 hr", "3 hr", "6 hr", "12 hr", "24 hr"};
inline constexpr std::array<std::string_view, 2> OnlineFormatNames{
    "Excel 97-2003 Workbook (xls)", "Excel 2007 and Higher Workbook (xlsx)"};

// What the window's boxes and lists hold at Start.
struct TOnlineChoices {
    bool Pdf = true;
    bool Excel = true;
    bool KYD = true;
    bool CSV = false;
    int Format = 0; // index into OnlineFormatNames
    int Period = 0; // index into OnlinePeriodNames
};

// "h:mm:ss" of the seconds left.
std::string OnlineCountdownText(int32_t seconds);

// A timed file name: the experiment's export name + "(" + the 24-hour time as HH_MM + ")" +
// `extension`. "Run: 7" at 16:20:33 with ".xls" gives "Run_ 7(16_20).xls".
std::string OnlineFileName(std::string_view experimentName, TTimeStamp now,
                           std::string_view extension);

// The first entry of `home` (in name order) whose name begins with "Google": the folder of a
// Google Drive client. None when there is no such entry or `home` cannot be read.
std::optional<std::filesystem::path> FindDefaultOnlineFolder(const std::filesystem::path& home);

// One file of a cycle and what became of it.
struct TOnlineFile {
    TOnlineKind Kind;
    std::filesystem::path Path;
};
struct TOnlineOutcome {
    bool Ok = false;
    std::string Error;  // why it was not written
    double Seconds = 0; // how long writing it took
};

// Writes the files of a cycle, each whole or not at all (a temporary file renamed over the
// target): a file that fails leaves the previous file of its name untouched.
class IOnlineWriters {
public:
    using TDone = std::function<void(std::vector<TOnlineOutcome> outcomes)>;
    virtual ~IOnlineWriters() = default;
    // Writes `files` and hands their outcomes, in the same order, to `done` on the calling thread
    // once all have ended: later, or before this returns.
    virtual void WriteOnline(std::vector<TOnlineFile> files, TDone done) = 0;
    // Blocks until the files being written (if any) have ended and their `done` has run.
    virtual void Finish() = 0;
};

// What the export asks of its window and of the main window.
class IOnlineExportView {
public:
    virtual ~IOnlineExportView() = default;
    // The countdown label.
    virtual void ShowTime(const std::string& text) = 0;
    // Starts or stops the one-second timer and the main window's animated indicator.
    virtual void SetRunning(bool running) = 0;
    // An information box with OK and Cancel (the start guards).
    virtual void Inform(const std::string& text) = 0;
    // The window's status line.
    virtual void ShowStatus(const std::string& text) = 0;
    // A message box for a failure that was not there in the cycle before.
    virtual void ShowFailure(const std::string& text) = 0;
};

// The timed online export: a countdown of the chosen period and, each time it runs out, one cycle
// that writes the ticked files into the chosen folder and then deletes what the previous cycle
// wrote there. Only files this export wrote are ever deleted, and only when nobody changed them
// since: never by name, so an operator's files beside them stay.
class TOnlineExport {
public:
    struct TWritten {
        TOnlineKind Kind;
        std::filesystem::path Path;
        uintmax_t Size = 0;
        std::filesystem::file_time_type Time;
    };

    // `experimentName` gives the live experiment's name at the moment a file is named.
    TOnlineExport(const IClock& clock, IOnlineWriters& writers, IOnlineExportView& view,
                  std::function<std::string()> experimentName);
    // A cycle still being written is finished first: its files are kept, the temporary ones
    // never, and the previous cycle's go as usual; the view is told nothing more.
    ~TOnlineExport();
    TOnlineExport(const TOnlineExport&) = delete;
    TOnlineExport& operator=(const TOnlineExport&) = delete;

    // The chosen folder; none until one is chosen.
    const std::optional<std::filesystem::path>& Folder() const { return fFolder; }
    void SetFolder(std::optional<std::filesystem::path> folder) { fFolder = std::move(folder); }

    // Start: refuses (with its message) without a folder or without a ticked file; while running
    // it restarts the countdown with the choices given.
    bool bStartClick(const TOnlineChoices& choices);
    void bStopClick();
    // The one-second timer.
    void tPeriodTimer();

    bool Running() const { return timerStatus; }
    // A cycle's files are being written.
    bool Writing() const { return fWriting; }
    int32_t Tick() const { return tick; }
    const std::string& ExcelExtension() const { return excelF; }
    // What the last cycle wrote (and what it kept of the one before, for files it failed to
    // replace): the next cycle deletes these.
    const std::vector<TWritten>& LastCycle() const { return fLastCycle; }

    // Starts writing one cycle now (what the countdown does when it runs out); the previous
    // cycle's files are deleted once all of this one's have ended. Nothing while one is written.
    void RunCycle();

private:
    std::string fileNameOf(TOnlineKind kind) const;
    void CycleWritten(const std::filesystem::path& folder, const std::vector<TOnlineFile>& files,
                      std::vector<TOnlineOutcome> outcomes);

    const IClock& fClock;
    IOnlineWriters& fWriters;
    IOnlineExportView& fView;
    std::function<std::string()> fExperimentName;
    std::optional<std::filesystem::path> fFolder;
    std::filesystem::path fSweptFolder; // leftovers swept there
    TOnlineChoices fChoices;
    std::string excelF = ".xls";
    int32_t tick = 0;
    int32_t tickSel = 0;
    bool timerStatus = false;
    bool fWriting = false;
    bool fClosing = false;
    std::vector<TWritten> fLastCycle;
    std::array<std::string, 4> fFailing; // each kind's error of its last attempt, empty when ok
};

} // namespace kyt
