/*
 * Drives a small tool dialog that holds one progress bar. Init resets the bar to zero and shows
 * it, SetSize sets the step count, and SetPosition or IncPosition move the bar, each step painting
 * at once. IsFinish compares the bar with its maximum.
 */
#include "experiment/ui/loading_progress_window.h"

#include <QCoreApplication>
#include <QProgressBar>
#include <QVBoxLayout>

namespace kyt {

TFLoadingProgress::TFLoadingProgress(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("FLoadingProgress"));
    setWindowTitle(QStringLiteral("Loading progress"));
    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    // The range is 0 to 100 until SetSize replaces the maximum.
    ProgressBar->setRange(0, 100);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ProgressBar);
    resize(360, 60);
}

void TFLoadingProgress::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Centres the dialog over its owner each time it is shown; without an owner it stays where Qt
    // puts it.
    if (QWidget* owner = parentWidget())
        move(owner->geometry().center() - rect().center());
}

void TFLoadingProgress::Init() {
    ProgressBar->setValue(0);
    show();
    // Paints now, since the loading that follows may keep the event loop busy.
    repaint();
}

void TFLoadingProgress::SetSize(int size) {
    ProgressBar->setMaximum(size);
}

void TFLoadingProgress::SetPosition(int Position) {
    ProgressBar->setValue(Position);
}

void TFLoadingProgress::IncPosition() {
    ProgressBar->setValue(ProgressBar->value() + 1);
    // Runs pending events before painting, so the step shows even during a long load.
    QCoreApplication::processEvents();
    repaint();
}

bool TFLoadingProgress::IsFinish() const {
    // With a maximum of 0, for example after SetSize(0), this is true straight after Init.
    return ProgressBar->value() >= ProgressBar->maximum();
}

} // namespace kyt
