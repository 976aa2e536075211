#pragma once

#include "calibration/curve_fit_help.h"

#include <QDialog>

class QPlainTextEdit;

namespace kyt {

// "Help": a read-only memo for the help text of the curve-fit dialogs.
class THelpDlg final : public QDialog {
    Q_OBJECT
public:
    explicit THelpDlg(QWidget* parent = nullptr);

    // Sets the caption and the memo to `help`.
    void SetHelp(const THelpText& help);
    // SetHelp, then shows the window modally.
    void ShowHelp(const THelpText& help);
    QString Text() const;

private:
    QPlainTextEdit* Memo1;
};

// Connects a dialog's "Help" button to the help window (set later, when it exists).
class THelpButtonTarget {
public:
    void SetHelpDialog(THelpDlg* help) { help_ = help; }

protected:
    void ShowHelp(const THelpText& text) {
        if (help_)
            help_->ShowHelp(text);
    }

private:
    THelpDlg* help_ = nullptr;
};

} // namespace kyt
