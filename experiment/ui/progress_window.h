#pragma once

#include <QDialog>
#include <QTimer>

class QLabel;
class QProgressBar;

namespace kyt {

// "Completion rate": shown while new ports are probed. Once shown it fills its bar in
// MaxValue ticks of the timer and then closes itself. While a long job runs it shows that job
// instead, with a moving bar, until the job ends.
class TFProgress : public QDialog {
    Q_OBJECT

public:
    explicit TFProgress(QWidget* parent = nullptr);

    int MaxValue() const { return fMaxValue; }
    void SetMaxValue(int value) { fMaxValue = value; }
    int CurrValue() const { return fCurrValue; }
    QProgressBar* Bar() const { return spBar; }
    QTimer* Timer() { return &tmr; }

    // One timer tick (public so the ticks can be driven without waiting).
    void tmrTimer();
    // The bar starts again from empty, as when the window is shown.
    void Restart();

    // Shows `title` with a busy bar until EndWork; the probe's bar waits meanwhile.
    void ShowWork(const QString& title);
    void EndWork();
    bool Working() const { return fWorking; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLabel* Title;
    QProgressBar* spBar;
    QTimer tmr;
    int fMaxValue = 13;
    int fCurrValue = 0;
    bool fWorking = false;
};

} // namespace kyt
