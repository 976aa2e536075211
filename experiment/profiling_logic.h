#pragma once

#include "experiment/profiling_editing.h"
#include "experiment/profiling_files.h"
#include "experiment/profiling_program.h"
#include "link/device_types.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kyt {

// What the profiling logic needs of its window.
class IProfilingView {
public:
    virtual ~IProfilingView() = default;
    // The program changed: the grid shows it again.
    virtual void ShowProgram() = 0;
    // Makes `row` the grid's current row.
    virtual void SelectRow(int row) = 0;
    // The lock's look: grey text, locked picture and the editing controls disabled, or not.
    virtual void ShowLocked(bool locked) = 0;
    // The saved-program list shows `texts` with the first selected.
    virtual void ShowPrograms(const std::vector<std::string>& texts) = 0;
    virtual void ShowProgramName(const std::string& name) = 0;
    virtual void ShowError(const std::string& message) = 0;
    // A question with the buttons Yes and No; true for Yes.
    virtual bool Confirm(const std::string& question) = 0;
    // The save dialog for random decisions, opened in `folder` proposing `name`; nothing when
    // the operator cancels.
    virtual std::optional<std::filesystem::path> AskRandomFile(const std::filesystem::path& folder,
                                                               const std::string& name) = 0;
};

// A unit's profiling program and its editing: the grid, the in-cell editors' rules, the row
// operations, the program files, the lock, and the random decisions and their files. Each
// handler is a plain method the window calls.
class TProfilingLogic {
public:
    static constexpr int TmpSaveRandomMs = 900000;

    // `applDir` is the data folder; `experiment` the live experiment, read for file names.
    TProfilingLogic(IProfilingView& view, TProfilingVocabulary vocabulary,
                    std::filesystem::path applDir, const TExperiment& experiment,
                    std::string deviceID);

    const TProfilingProgram& Program() const { return fProgram; }
    const TProfilingVocabulary& Vocabulary() const { return fVocabulary; }
    const std::string& DeviceID() const { return fDeviceID; }
    void SetDeviceID(std::string ID) { fDeviceID = std::move(ID); }

    // A cell (col, row) was selected: which editor opens there. A selection by the mouse wheel
    // only clears `wheeled`. The cell is remembered for the editor's write-back.
    TCellEditor SelectCell(int row, int col);
    // The open editor closed. It writes back only when the grid's current cell (currentRow,
    // currentCol) is still the remembered one: a chosen item (`chosen` >= 0) of a list editor,
    // or the `typed` text of a free or digits editor. Bad text is shown and not written.
    void CloseEditor(int currentRow, int currentCol, TCellEditor editor, int chosen,
                     const std::string& typed);

    // The grid's pop-up menu, on row r; nothing while locked.
    void InsertRowBefore(int r);
    void InsertRowAfter(int r);
    void ClearRow(int r);
    void DeleteRow(int r);

    void btnAddRowClick();
    // Blank, after the operator's Yes: every cell emptied, titles and numbers rewritten,
    // currentStep 0, the row count kept.
    void btnNewClick();
    // Set: currentStep := the number, and that row selected when the grid has it. Text that is
    // not a number is ignored.
    void btnSetClick(const std::string& stepText);

    // The lock toggle (pressed by Start, released by Stop).
    void SetLocked(bool down);
    // Start presses the lock. Stop releases it and offers the random decisions for saving.
    void btnStartClick();
    void btnStopClick();

    // The saved-program list, refilled from the "Profiling" folder (made when missing): once
    // when the window is made, then each time it drops down.
    void RefillPrograms();
    const std::vector<TProgramItem>& Programs() const { return fPrograms; }
    // Save writes the grid as the program `name`. Load and Delete act on item `index` of the
    // list. Load replaces the program only when its file was read whole.
    void btnSaveClick(const std::string& name);
    void btnLoadClick(int index);
    void btnDeleteClick(int index);

    // A running program's own writes (its Repeat cells), shown at once; the lock does not apply.
    void SetRunCell(int col, int row, std::string text);
    // Start's compaction (TProfilingProgram::RemoveEmptyRows); the current step follows its
    // row too.
    void RemoveEmptyRows();

    // The setup frame's Clone: this program becomes a copy of `program` at `step`.
    void CloneProfiling(const TProfilingProgram& program, int step);

    // Every TmpSaveRandomMs: a non-empty RandomList goes to its file in the data folder's
    // "Tmp random profiling saves".
    void TimerTmpSaveRandomTimer();
    // N: the random-decision file's name, without ".txt".
    std::string RandomName() const;

    std::filesystem::path ProgramFolder() const { return fApplDir / ProgramFolderName; }

    int currentStep = 0;
    bool locked = false;
    bool wheeled = false;
    int SelectedRow = -1;
    int SelectedCol = -1;
    std::vector<std::string> RandomList;

private:
    void OfferRandomDecisions();
    void Changed() { fView.ShowProgram(); }

    IProfilingView& fView;
    TProfilingVocabulary fVocabulary;
    std::filesystem::path fApplDir;
    const TExperiment& fExperiment;
    std::string fDeviceID;
    TProfilingProgram fProgram;
    std::vector<TProgramItem> fPrograms;
};

} // namespace kyt
