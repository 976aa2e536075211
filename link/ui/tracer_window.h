#pragma once

#include "platform/clock.h"

#include <QString>
#include <QWidget>

#include <string_view>

class QPlainTextEdit;

namespace kyt {

class TTraceLog;

// The trace window "Tracer": shows the receive trace line by line, follows its end and starts
// empty again whenever the trace rolls into a log file. Moving it brings it to the front.
class TFTracer : public QWidget {
    Q_OBJECT

public:
    // log and clock must outlive the window.
    TFTracer(TTraceLog& log, const IClock& clock, QWidget* parent = nullptr);
    ~TFTracer() override;

    QPlainTextEdit* disp() const { return fDisp; }

    // A trace line as shown: each byte as the character with its code, except that control
    // characters show as their pictures (U+2400...), so a packet stays on one line.
    static QString DisplayText(std::string_view line);

protected:
    void moveEvent(QMoveEvent* event) override;

private:
    void Append(std::string_view line);

    TTraceLog& fLog;
    const IClock& fClock;
    QPlainTextEdit* fDisp;
    TTimeStamp fts; // the last move that brought the window to the front
};

} // namespace kyt
