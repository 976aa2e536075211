#pragma once

#include "calibration/calibration_template.h"

#include <QWidget>

#include <functional>

class QComboBox;
class QPushButton;
class QTableWidget;

namespace kyt {

// One volume's tab of the template, "Frame": the grid "Std#", "Std OD", "Unit OD" (only the ODs
// of standards 1 .. N-1 are typed, digits and one '.', nothing pasted), the number of standards
// with "Set" and "Copy Standard ODs to All Volumes".
class TfrmStandardsTemplate final : public QWidget {
    Q_OBJECT
public:
    struct Handlers {
        std::function<void(std::size_t row, const std::string& od)> edited;
        std::function<void()> selected;
        std::function<void(int standards)> set;
        std::function<void()> copyToAll;
    };
    TfrmStandardsTemplate(const TTemplateVolume& volume, Handlers handlers, QWidget* parent);

    void Show(const TTemplateVolume& volume);
    void Lock(bool locked);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FitGrid();

    Handlers handlers_;
    QTableWidget* SGStandards = nullptr;
    QComboBox* cbNumOfStandards = nullptr;
    QPushButton* btnSetNumberOfStandards = nullptr;
    QPushButton* btnCopyToAll = nullptr;
    bool filling_ = false;
};

} // namespace kyt
