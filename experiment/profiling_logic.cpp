/*
 * Implements the profiling window's handlers on one program grid: cell selection and editor
 * write-back, row operations, saved-program files, the lock and the random decisions. Each edit
 * changes fProgram and then calls Changed, which has the view redraw the whole grid. The editing
 * handlers do nothing while locked, but SetRunCell, RemoveEmptyRows and CloneProfiling skip that
 * check so a running program can still change the grid. SelectCell must come before CloseEditor,
 * which writes back only to the cell SelectCell remembered. RandomList is written by the periodic
 * save and by Stop's offer, and only the offer clears it.
 */
#include "experiment/profiling_logic.h"

#include "platform/atomic_file.h"

#include <charconv>

namespace kyt {

TProfilingLogic::TProfilingLogic(IProfilingView& view, TProfilingVocabulary vocabulary,
                                 std::filesystem::path applDir, const TExperiment& experiment,
                                 std::string deviceID)
    : fView(view), fVocabulary(std::move(vocabulary)), fApplDir(std::move(applDir)),
      fExperiment(experiment), fDeviceID(std::move(deviceID)) {}

TCellEditor TProfilingLogic::SelectCell(int row, int col) {
    // A wheel-made selection opens no editor and leaves the remembered cell as it was, so the next
    // real click decides again.
    if (wheeled) {
        wheeled = false;
        return TCellEditor::None;
    }
    // Row 0 and column 0 hold the titles and step numbers, so they never get an editor.
    if (locked || row < 1 || col < 1)
        return TCellEditor::None;
    SelectedRow = row;
    SelectedCol = col;
    return EditorFor(fProgram, fVocabulary, row, col, locked, false);
}

void TProfilingLogic::CloseEditor(int currentRow, int currentCol, TCellEditor editor, int chosen,
                                  const std::string& typed) {
    // A stale close, for example after the grid moved to another cell while the editor was open,
    // must not write into the new cell. Row 0, column 0 and cells past the grid's edge are refused
    // too.
    if (editor == TCellEditor::None || currentRow != SelectedRow || currentCol != SelectedCol ||
        SelectedRow < 1 || SelectedRow >= fProgram.RowCount() || SelectedCol < 1 ||
        SelectedCol >= TProfilingProgram::ColCount)
        return;
    const bool list = editor == TCellEditor::Commands || editor == TCellEditor::Comparisons ||
                      editor == TCellEditor::TimeUnits || editor == TCellEditor::ProbabilityUnits;
    if (list) {
        // A negative index means the list closed with nothing chosen; the cell keeps its text.
        if (chosen < 0)
            return;
        WriteChoice(fProgram, fVocabulary, SelectedRow, SelectedCol, editor, chosen);
    } else if (std::string error =
                   WriteTyped(fProgram, fVocabulary, SelectedRow, SelectedCol, editor, typed);
               !error.empty()) {
        // Bad text is only reported: the cell and the grid stay as they were.
        fView.ShowError(error);
        return;
    }
    Changed();
}

void TProfilingLogic::InsertRowBefore(int r) {
    if (locked)
        return;
    fProgram.InsertRowBefore(r);
    Changed();
}

void TProfilingLogic::InsertRowAfter(int r) {
    if (locked)
        return;
    fProgram.InsertRowAfter(r);
    Changed();
}

void TProfilingLogic::ClearRow(int r) {
    if (locked)
        return;
    fProgram.ClearRow(r);
    Changed();
}

void TProfilingLogic::DeleteRow(int r) {
    if (locked)
        return;
    fProgram.DeleteRow(r);
    Changed();
}

void TProfilingLogic::btnAddRowClick() {
    if (locked)
        return;
    fProgram.AddRow();
    Changed();
}

void TProfilingLogic::btnNewClick() {
    if (locked ||
        !fView.Confirm("Are you sure you want to clear the current program and start new one?"))
        return;
    fProgram.Blank();
    currentStep = 0;
    Changed();
}

void TProfilingLogic::btnSetClick(const std::string& stepText) {
    if (locked)
        return;
    int step = 0;
    const char* end = stepText.data() + stepText.size();
    // The whole text must be a number: "3" gives 3, while "3a" stops early and "-1" is below zero,
    // so both are ignored.
    const auto [stop, error] = std::from_chars(stepText.data(), end, step);
    if (stepText.empty() || error != std::errc() || stop != end || step < 0)
        return;
    currentStep = step;
    // The step is kept even when the grid has no such row, for example 0; only the selection is
    // skipped.
    if (step >= 1 && step < fProgram.RowCount())
        fView.SelectRow(step);
}

void TProfilingLogic::SetLocked(bool down) {
    locked = down;
    fView.ShowLocked(down);
}

void TProfilingLogic::btnStartClick() {
    SetLocked(true);
}

void TProfilingLogic::btnStopClick() {
    SetLocked(false);
    OfferRandomDecisions();
}

void TProfilingLogic::RefillPrograms() {
    std::error_code ignored;
    // Errors are ignored here; a folder that cannot be made just lists no programs.
    std::filesystem::create_directories(ProgramFolder(), ignored);
    fPrograms = ListPrograms(ProgramFolder());
    std::vector<std::string> texts;
    texts.reserve(fPrograms.size());
    for (const TProgramItem& item : fPrograms)
        texts.push_back(item.Text);
    fView.ShowPrograms(texts);
}

void TProfilingLogic::btnSaveClick(const std::string& name) {
    if (locked)
        return;
    // The name is checked before any file is touched.
    if (std::string error = ProgramNameError(name); !error.empty()) {
        fView.ShowError(error);
        return;
    }
    if (TStoreResult saved = SaveProgramFile(fProgram, ProgramFilePath(ProgramFolder(), name));
        !saved)
        fView.ShowError(saved.Message);
}

void TProfilingLogic::btnLoadClick(int index) {
    if (locked || index < 0 || size_t(index) >= fPrograms.size() ||
        fPrograms[size_t(index)].Text.empty())
        return;
    const TProgramItem& item = fPrograms[size_t(index)];
    std::string error;
    std::optional<TProfilingProgram> program = LoadProgramFile(item.File, error);
    if (!program) {
        fView.ShowError(error);
        return;
    }
    fProgram = std::move(*program);
    fView.ShowProgramName(item.Text);
    // A loaded program starts at row 1, while New sets step 0.
    currentStep = 1;
    Changed();
}

void TProfilingLogic::btnDeleteClick(int index) {
    if (locked || index < 0 || size_t(index) >= fPrograms.size() ||
        fPrograms[size_t(index)].Text.empty())
        return;
    std::error_code ignored;
    // A failed removal is silent, and the list is not refilled here.
    std::filesystem::remove(fPrograms[size_t(index)].File, ignored);
}

void TProfilingLogic::CloneProfiling(const TProfilingProgram& program, int step) {
    fProgram = program;
    currentStep = step;
    Changed();
}

void TProfilingLogic::SetRunCell(int col, int row, std::string text) {
    // Unlike CloseEditor, this also takes column 0. Row 0 and cells outside the grid are ignored.
    if (row < 1 || row >= fProgram.RowCount() || col < 0 || col >= TProfilingProgram::ColCount)
        return;
    fProgram.SetCell(col, row, std::move(text));
    Changed();
}

void TProfilingLogic::RemoveEmptyRows() {
    const std::vector<int> moved = fProgram.RemoveEmptyRows();
    // The current step follows its row. If that row was removed, it moves to the row that took its
    // place.
    currentStep = TProfilingProgram::MovedRow(moved, currentStep);
    Changed();
}

std::string TProfilingLogic::RandomName() const {
    return RandomFileName(fExperiment.experiment, fDeviceID);
}

void TProfilingLogic::TimerTmpSaveRandomTimer() {
    if (RandomList.empty())
        return;
    const std::filesystem::path folder = fApplDir / RandomFolderName;
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    const std::filesystem::path file = folder / (RandomName() + ".txt");
    // Each run rewrites the whole list into the same file, so the file always holds every decision
    // not yet cleared.
    if (std::string error; !WriteFileAtomically(file, RandomFileBytes(RandomList), &error))
        fView.ShowError(error);
}

void TProfilingLogic::OfferRandomDecisions() {
    if (RandomList.empty())
        return;
    // A No or a cancelled dialog still reaches the clear below, and the decisions are dropped.
    if (fView.Confirm("Would you like to save random temperature profiling?")) {
        if (std::optional<std::filesystem::path> file = fView.AskRandomFile(fApplDir, RandomName()))
            if (std::string error;
                !WriteFileAtomically(*file, RandomFileBytes(RandomList), &error)) {
                // The decisions stay for another try and the periodic save.
                fView.ShowError(error);
                return;
            }
    }
    RandomList.clear();
}

} // namespace kyt
