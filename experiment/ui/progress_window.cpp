#include "experiment/ui/progress_window.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include <cmath>

namespace kyt {

TFProgress::TFProgress(QWidget* parent) : QDialog(parent, Qt::Tool) {
    setObjectName(QStringLiteral("FProgress"));
    setWindowTitle(QStringLiteral("Completion rate"));
    Title = new QLabel(QStringLiteral("awaiting device connection"), this);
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
    fCurrValue = 0;
    spBar->setValue(0);
    tmr.start();
}

void TFProgress::tmrTimer() {
    tmr.stop();
    ++fCurrValue;
    if (fCurrValue <= fMaxValue) {
        const int range = spBar->maximum() - spBar->minimum();
        const float share = float(fCurrValue) / float(fMaxValue);
        spBar->setValue(int(std::nearbyint(range * share + spBar->minimum())));
        tmr.start();
    } else if (isVisible()) {
        close();
    }
}

} // namespace kyt
