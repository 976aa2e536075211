#pragma once

#include "platform/clock.h"

#include <QString>
#include <QTimer>
#include <QWidget>

#include <deque>
#include <string>
#include <string_view>

class QPlainTextEdit;

namespace kyt {

class TTraceLog;

// The trace window "Tracer": shows the receive trace line by line, follows its end and starts
// empty again whenever the trace rolls into a log file. Moving it brings it to the front.
//
// It costs nothing while hidden: it is filled from the trace when shown, and while it shows the
// new lines are appended in batches every BatchMs.
class TFTracer : public QWidget {
    Q_OBJECT

public:
    // log and clock must outlive the window.
    TFTracer(TTraceLog& log, const IClock& clock, QWidget* parent = nullptr);
    ~TFTracer() override;

    static constexpr int BatchMs = 100;

    QPlainTextEdit* disp() const { return fDisp; }
    // Appends the lines that came since the last batch (the batch timer's tick).
    void AppendPending();

    // A trace line as shown: each byte as the character with its code, except that control
    // characters show as their pictures (U+2400...), so a packet stays on one line.
    static QString DisplayText(std::string_view line);

protected:
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // Replaces what the window shows by `lines`, then shows the end of the last line's start.
    template <class Lines>
    void Show(const Lines& lines, bool replace);

    TTraceLog& fLog;
    const IClock& fClock;
    QPlainTextEdit* fDisp;
    QTimer fBatch;
    std::deque<std::string> fPending; // lines not yet shown
    TTimeStamp fts;                   // the last move that brought the window to the front
};

} // namespace kyt
