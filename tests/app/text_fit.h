#pragma once

// Walks a window's visible widgets and items and lists every text that does not fit its room
// and every control squeezed below its own minimum size.

#include <QString>
#include <QStringList>

class QWidget;

namespace kyt::test {

class TextFitCheck {
public:
    // Checks `root` and its visible descendants that are not windows of their own; each
    // offender is listed as "<window>: <object path>: <what>".
    void Walk(QWidget* root, const QString& window);

    const QStringList& Offenders() const { return offenders_; }

private:
    void Check(QWidget* widget);
    void CheckPlacement(QWidget* widget);
    void CheckItems(QWidget* widget);
    void Report(QWidget* widget, const QString& what);

    QWidget* root_ = nullptr;
    QString window_;
    QStringList offenders_;
};

} // namespace kyt::test
