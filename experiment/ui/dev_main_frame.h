#pragma once

#include "experiment/dev_main_panel.h"

#include <QFrame>

class QCheckBox;
class QScrollArea;
class QVBoxLayout;

namespace kyt {

// The Main page's unit list: "Devices", a row per unit ("pan" + ID) with its colour, name,
// parameter drop-down and show box, swap arrows between rows, and "Show all". Its behaviour is
// its TDevMainPanel's. The live instance acts on the live charts, the document instance on a
// reopened document's.
class TfDevMainFrame final : public QFrame, public IDevMainPanelView {
    Q_OBJECT

public:
    // ports and charts must outlive the frame; discovery is null for the document instance.
    TfDevMainFrame(const QString& name, ICurveCharts& charts, const TDLQPort& ports,
                   TPortDiscovery* discovery, QWidget* parent);

    TDevMainPanel& Logic() { return fLogic; }

    static constexpr int RowHeight = 30;
    static constexpr int RowWidth = 300;

    // IDevMainPanelView
    void AddRow(const TPanelRow& row) override;
    void FreeRow(const std::string& ID) override;
    void MoveRow(const std::string& ID, int32_t position) override;
    void SetRowColor(const std::string& ID, uint32_t color) override;
    void SetRowName(const std::string& ID, const std::string& name) override;
    void SetRowChecked(const std::string& ID, bool checked) override;
    void AddArrow(int32_t t) override;
    void FreeArrow(int32_t t) override;
    void FreeAll() override;
    void SetShowAll(bool checked) override;

private:
    // At least RowWidth; more when "See Parameters" or the check box need it at this font.
    int fRowWidth = RowWidth;
    int fComboWidth = 104;
    int fCheckWidth = 20;
    QWidget* RowWidget(const std::string& ID) const;
    void PlaceArrows();

    TDevMainPanel fLogic;
    QScrollArea* ScrollBox2 = nullptr;
    QWidget* FlowPanel1 = nullptr;
    QVBoxLayout* fFlow = nullptr;
    QCheckBox* chbShowAll = nullptr;
    std::vector<QWidget*> fArrows; // by number
};

} // namespace kyt
