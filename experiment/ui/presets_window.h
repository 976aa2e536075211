#pragma once

#include "experiment/presets_logic.h"

#include <QWidget>

class QTableWidget;

namespace kyt {

class TDataTable;

// The presets window (FPresets): the presets table in a grid with a navigator, Save and Close.
// Modeless; shown centred on the main window by a setup frame's "Edit" or the Presets menu item.
class TFPresets final : public QWidget, private IPresetsView {
    Q_OBJECT

public:
    // table must outlive the window.
    TFPresets(TDataTable& table, QWidget* parent);

    TPresetsLogic& Logic() { return fLogic; }
    // Shows the window centred on `over` (when given) and brings it forward.
    void ShowCentred(QWidget* over);

protected:
    bool event(QEvent* event) override;

private:
    bool AskSaveChanges() override;
    void CloseWindow() override { hide(); }
    void ShowRows() override;
    void Report(const TStoreResult& result);

    TPresetsLogic fLogic;
    QTableWidget* sDBGrid1 = nullptr;
    bool fFilling = false;
};

} // namespace kyt
