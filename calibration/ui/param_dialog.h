#pragma once

#include "calibration/ui/help_dialog.h"
#include "numeric/regression_models.h"

#include <QDialog>

class QTableWidget;

namespace kyt {

// "Initial parameters": the parameters' values and bounds, one row per parameter.
class TParamDlg final : public QDialog, public THelpButtonTarget {
    Q_OBJECT
public:
    explicit TParamDlg(QWidget* parent = nullptr);

    void SetModel(const TModel& model) { model_ = model; }
    void SetParam(const TVector& B) { B_ = B; }
    const TVector& GetParam() const { return B_; }

    // Fills the grid from the model, B and the library's bounds.
    void FillGrid();
    // OK: every value cell that reads sets its parameter; two bound cells that read set the
    // bounds.
    void OKBtnClick();
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    TModel model_;
    TVector B_;
    QTableWidget* StringGrid1;
};

} // namespace kyt
