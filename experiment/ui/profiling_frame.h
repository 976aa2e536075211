#pragma once

#include "experiment/profiling_interpreter.h"
#include "experiment/profiling_logic.h"

#include <QFrame>
#include <QTimer>

#include <memory>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableWidget;
class QToolButton;
class QValidator;

namespace kyt {

class TProgramListBox;
struct TUnitRunParties;

// The program editor of one unit: the program grid with its in-cell editors and pop-up menu, the
// program files, the step edit, Start, Stop, the lock and the status. What it does lives in
// TProfilingLogic; this frame owns the widgets and the random-decision timer. With the run
// parties it also runs the program (TProfilingInterpreter): Start, Stop and the status labels.
class TFProfilingFrame : public QFrame, private IProfilingView, private IProfilingRunView {
    Q_OBJECT

public:
    TFProfilingFrame(TProfilingVocabulary vocabulary, std::filesystem::path applDir,
                     const TExperiment& experiment, const std::string& deviceID,
                     const std::string& nickName, QWidget* parent = nullptr,
                     std::shared_ptr<TUnitRunParties> parties = nullptr);
    ~TFProfilingFrame() override;

    TProfilingLogic& Logic() { return fLogic; }
    // How much wider than its usual 570 px the window must be for the grid's titles.
    int ExtraWidth() const { return fExtraWidth; }
    // The program's interpreter; null without run parties.
    TProfilingInterpreter* Interpreter() { return fInterpreter.get(); }
    QTimer* TimerTmpSaveRandom() { return &fTimerTmpSaveRandom; }
    // The editor open over the grid, or nullptr.
    QWidget* OpenEditor() const { return fEditorWidget; }
    // Closes the open editor, writing it back as when it loses the focus (or not).
    void CloseEditor(bool writeBack = true);
    // The setup frame's Clone: the program becomes a copy of `program` at `step`.
    void CloneProfiling(const TProfilingProgram& program, int step);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int fExtraWidth = 0;
    // IProfilingView
    void ShowProgram() override;
    void SelectRow(int row) override;
    void ShowLocked(bool locked) override;
    void ShowPrograms(const std::vector<std::string>& texts) override;
    void ShowProgramName(const std::string& name) override;
    void ShowError(const std::string& message) override;
    bool Confirm(const std::string& question) override;
    std::optional<std::filesystem::path> AskRandomFile(const std::filesystem::path& folder,
                                                       const std::string& name) override;

    // IProfilingRunView (SelectRow is shared with IProfilingView)
    void ShowUnit(const std::string& ID, const std::string& name) override;
    void ShowTimeLeft(const std::string& text) override;
    void ShowRandomTemperature(const std::string& text) override;
    void ShowWorking(const std::string& ID, bool working) override;
    void AnimateAlarm(const std::string& ID) override;
    void ShowCellError(const std::string& message) override;

    void BuildGrid();
    void BuildControls();
    void CellSelected(int tableRow, int tableCol);
    void OpenEditorFor(TCellEditor editor, int row, int col);
    void GridMenu(const QPoint& pos);
    int CurrentProgramRow() const;

    TProfilingLogic fLogic;
    QTimer fTimerTmpSaveRandom;
    std::shared_ptr<TUnitRunParties> fParties;
    std::unique_ptr<TProfilingInterpreter> fInterpreter;

    QTableWidget* StringGrid1 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QComboBox* ComboBox2 = nullptr;
    QComboBox* ComboBox3 = nullptr;
    QLineEdit* ComboBox5 = nullptr;
    QValidator* fNumberValidator = nullptr; // digits and one decimal point
    QMenu* PopupMenu1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    TProgramListBox* cbProfilingTemplate = nullptr;
    QPushButton* btnSave = nullptr;
    QPushButton* btnLoad = nullptr;
    QPushButton* btnDelete = nullptr;
    QPushButton* btnAddRow = nullptr;
    QPushButton* btnNew = nullptr;
    QLineEdit* LabeledEdit1 = nullptr;
    QPushButton* btnSet = nullptr;
    QPushButton* btnStart = nullptr;
    QPushButton* btnStop = nullptr;
    QPushButton* btnHide = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    QLabel* lbltime = nullptr;
    QLabel* lblID = nullptr;
    QLabel* lblName = nullptr;
    QLabel* lblTemperatureRandom = nullptr;

    // The open editor: its widget, its kind, and whether a selection is being made without one.
    QWidget* fEditorWidget = nullptr;
    TCellEditor fEditor = TCellEditor::None;
    bool fNoEditor = false;
};

} // namespace kyt
