/*
 * Drives the probe dialog's bar from a one-second single-shot timer that re-arms itself on each
 * tick. A long job can take the dialog over: while fWorking is set, ticks do nothing and Restart
 * is refused. EndWork puts back the probe title and the 0..100 range, then closes the dialog.
 */
#include "experiment/ui/progress_window.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include <cmath>

namespace kyt {

namespace {

QString ProbeTitle() {
    return QStringLiteral("awaiting device connection");
}

} // namespace

TFProgress::TFProgress(QWidget* parent) : QDialog(parent, Qt::Tool) {
    setObjectName(QStringLiteral("FProgress"));
    setWindowTitle(QStringLiteral("Completion rate"));
    Title = new QLabel(ProbeTitle(), this);
    Title->setObjectName(QStringLiteral("Title"));
    spBar = new QProgressBar(this);
    spBar->setObjectName(QStringLiteral("spBar"));
    spBar->setRange(0, 100);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Title);
    layout->addWidget(spBar);
    tmr.setObjectName(QStringLiteral("tmr"));
    tmr.setInterval(1000);
    tmr.setSingleShot(true);
    connect(&tmr, &QTimer::timeout, this, &TFProgress::tmrTimer);
}

void TFProgress::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    Restart();
}

void TFProgress::Restart() {
    if (fWorking)
        return;
    fCurrValue = 0;
    spBar->setValue(0);
    tmr.start();
}

void TFProgress::tmrTimer() {
    tmr.stop();
    if (fWorking)
        return;
    ++fCurrValue;
    if (fCurrValue <= fMaxValue) {
        const int range = spBar->maximum() - spBar->minimum();
        const float share = float(fCurrValue) / float(fMaxValue);
        // With the default MaxValue of 13 and a range of 100, tick 5 gives 5/13*100 = 38.46, which
        // rounds to 38. Tick 13 reaches 100, and tick 14 takes the else branch and closes the
        // window.
        spBar->setValue(int(std::nearbyint(range * share + spBar->minimum())));
        tmr.start();
    } else if (isVisible()) {
        close();
    }
}

void TFProgress::ShowWork(const QString& title) {
    fWorking = true;
    tmr.stop();
    Title->setText(title);
    // A range of 0..0 makes QProgressBar show its busy indicator instead of a value.
    spBar->setRange(0, 0);
    adjustSize();
    show();
    raise();
}

void TFProgress::EndWork() {
    if (!fWorking)
        return;
    fWorking = false;
    Title->setText(ProbeTitle());
    spBar->setRange(0, 100);
    spBar->setValue(0);
    close();
}

} // namespace kyt
