#pragma once

#include "experiment/advanced_measurement.h"

#include <QWidget>

#include <memory>
#include <string>

class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QSpinBox;

namespace kyt {

struct TUnitRunParties;

// A unit's advanced-measurement options "FrmAdvancedMeasureOptions" + device ID: a fixed
// 421 x 287 window over the unit's TAdvancedMeasurement. Made on first use and kept; closing it
// only hides it, and its settings and a running series stay. It knows the unit by its ID, never
// by a port, which goes when the unit is unplugged.
class TFAdvancedMeasureSettings final : public QWidget, private IAdvancedMeasurementView {
    Q_OBJECT

public:
    TFAdvancedMeasureSettings(std::shared_ptr<TUnitRunParties> parties, const std::string& ID,
                              QWidget* owner = nullptr);
    ~TFAdvancedMeasureSettings() override;

    static QString NameOf(const std::string& ID);
    // The device group shows the unit's ID and name.
    void ShowDevice(const std::string& ID, const std::string& name);
    TAdvancedMeasurement& Unit() { return fUnit; }

private:
    void ShowStep(const std::string& text) override;

    std::shared_ptr<TUnitRunParties> fParties;
    TAdvancedMeasurement& fUnit;
    QLabel* lblID = nullptr;
    QLabel* lblName = nullptr;
    QLabel* lblCurrentMeasureStep = nullptr;
    QSpinBox* edtMeasurementCount = nullptr;
    QSpinBox* edtInterval = nullptr;
    QSpinBox* edtRS = nullptr;
    QDoubleSpinBox* edtValue = nullptr;
    QCheckBox* cbEnable = nullptr;
};

// The unit's options window among the application's windows, made when missing (a window of
// `owner`), showing the unit's ID and name; it is shown.
TFAdvancedMeasureSettings& ShowAdvancedMeasureWindow(QWidget* owner,
                                                     std::shared_ptr<TUnitRunParties> parties,
                                                     const std::string& ID,
                                                     const std::string& name);

} // namespace kyt
