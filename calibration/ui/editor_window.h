#pragma once

#include "calibration/calibration_editor.h"
#include "platform/ui/qt_poster.h"

#include <QWidget>

#include <memory>

class QComboBox;
class QCustomPlot;
class QDoubleSpinBox;
class QListWidget;
class QPushButton;
class QTableWidget;

namespace kyt {

// The "Editor" window for one saved calibration file: the standards of a volume, their re-fit,
// Save, and a live reading on the unit. Its behaviour is TFormEditorLogic's; the parser reaches
// it as the calibration editor hook.
class TFormEditor final : public QWidget, public IEditorView {
    Q_OBJECT
public:
    // `unit` is how the live reading reaches the unit.
    explicit TFormEditor(std::unique_ptr<IEditorUnit> unit, QWidget* parent = nullptr);
    ~TFormEditor() override;

    TFormEditorLogic& Logic() { return fLogic; }

    // IEditorView
    void ShowVolumes(const std::vector<std::string>& items, std::size_t current) override;
    void ShowGrid(const std::vector<TStdRow>& rows) override;
    void ShowCurves(const std::vector<std::string>& names, std::size_t current) override;
    void ShowFit(const std::vector<std::string>& parameters,
                 const std::vector<std::string>& correlations) override;
    void ShowChart(const TEditorChart& chart) override;
    void AddReading(const std::string& hz, const std::string& unitOD,
                    const std::string& od) override;
    void SetBusy(bool busy) override;
    void ShowMessage(const std::string& text) override;
    bool Confirm(const std::string& question) override;
    std::optional<std::filesystem::path> AskSaveFile(const std::filesystem::path& folder,
                                                     const std::string& name) override;

private:
    void CellChanged(int row, int column);
    void SGMenu(const QPoint& at);
    void ReadingsMenu(const QPoint& at);

    QtPoster fPoster;
    std::unique_ptr<IEditorUnit> fUnit;
    TFormEditorLogic fLogic;
    bool fFilling = false; // the grid is being filled, not edited
    QCustomPlot* Chart1 = nullptr;
    QComboBox* cbML = nullptr;
    QComboBox* cbCurves = nullptr;
    QPushButton* btnCalculate = nullptr;
    QPushButton* btnSave = nullptr;
    QPushButton* btnMeasure = nullptr;
    QPushButton* btnStop = nullptr;
    QTableWidget* SG = nullptr;
    QListWidget* ListBoxParameters = nullptr;
    QListWidget* ListBoxCorellation = nullptr;
    QTableWidget* AdvStringGrid2 = nullptr;
    QDoubleSpinBox* editxmin = nullptr;
    QDoubleSpinBox* editxmax = nullptr;
    QDoubleSpinBox* editymin = nullptr;
    QDoubleSpinBox* editymax = nullptr;
    QPushButton* btnScale = nullptr;
    QPushButton* btnAutoScale = nullptr;
};

} // namespace kyt
