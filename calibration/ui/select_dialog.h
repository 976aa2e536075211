#pragma once

#include "calibration/ui/help_dialog.h"

#include <QDialog>

class QListWidget;
class QTabWidget;

namespace kyt {

// "Select variables": variables for fitting and for plotting, each list multi-select.
class TSelectDlg final : public QDialog, public THelpButtonTarget {
    Q_OBJECT
public:
    explicit TSelectDlg(QWidget* parent = nullptr);

    // Fills both lists, every item selected.
    void SetVariables(const QStringList& names);
    QStringList Selected(int page) const;
    void SetPage(int page);
    // OK on the fitting page copies the fitting list, with its selection, to the plotting list.
    void OKBtnClick();
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QTabWidget* TabbedNotebook1;
    QListWidget* CalcListBox;
    QListWidget* GraphListBox;
};

} // namespace kyt
