#pragma once

#include "views/graph_scale_logic.h"
#include "views/ui/graph_frame.h"

#include <QDialog>

#include <array>

class QLabel;
class QLineEdit;
class QPushButton;

namespace kyt {

// The axis region dialog "Region": the time and value ranges of one plot frame's chart, typed.
// One instance serves every frame's "Scale" button.
class TFGraphScale final : public QDialog, public IRegionDialog {
    Q_OBJECT

public:
    explicit TFGraphScale(QWidget* parent = nullptr);
    ~TFGraphScale() override;

    TGraphScaleLogic& Logic() { return fLogic; }
    // The frame's chart, at the top-left corner of the frame's panel, modal.
    void Open(TfrGraphFrame& frame) override;
    // Reads the frame's chart into the controls (what showing the dialog does).
    void ShowFrame(TfrGraphFrame* frame);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void EditChanged(int tag);

    TGraphScaleLogic fLogic;
    QLabel* slTitle = nullptr;
    std::array<QLabel*, 4> sLabels{};
    std::array<QLineEdit*, 4> sEdits{};
    QPushButton* bOk = nullptr;
    QPushButton* bView = nullptr;
    QPushButton* bCancel = nullptr;
};

} // namespace kyt
