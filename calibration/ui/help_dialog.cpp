/*
 * Displays read-only help text in a fixed-pitch font with a single OK button. SetHelp replaces the
 * window title and the text from a THelpText, and ShowHelp does the same and then runs the dialog
 * modally. Text returns what is currently shown.
 */
#include "calibration/ui/help_dialog.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace kyt {

THelpDlg::THelpDlg(QWidget* parent) : QDialog(parent), Memo1(new QPlainTextEdit(this)) {
    setObjectName(QStringLiteral("HelpDlg"));
    setWindowTitle(QStringLiteral("Help"));
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Memo1);
    layout->addWidget(buttons);
    resize(520, 300);
}

void THelpDlg::SetHelp(const THelpText& help) {
    setWindowTitle(QString::fromStdString(help.Caption));
    QStringList lines;
    for (const std::string& line : help.Lines)
        lines << QString::fromStdString(line);
    // Lines are joined with newlines, so an empty Lines list leaves the memo empty, and the last
    // line has no trailing newline.
    Memo1->setPlainText(lines.join(QLatin1Char('\n')));
}

void THelpDlg::ShowHelp(const THelpText& help) {
    SetHelp(help);
    exec();
}

QString THelpDlg::Text() const {
    return Memo1->toPlainText();
}

} // namespace kyt
