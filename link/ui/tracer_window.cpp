/*
 * Shows the receive trace in a read-only, unwrapped, fixed-font view. While the window is hidden,
 * the log's line callback keeps nothing. showEvent loads every line the log holds and starts the
 * batch timer; after that the callback queues new lines in fPending, and each tick appends them in
 * one block. A log roll clears both the queue and the view, and hiding stops the timer and empties
 * the view.
 */
#include "link/ui/tracer_window.h"

#include "link/kyt_helpers.h"
#include "link/trace_log.h"

#include <QFontDatabase>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

namespace kyt {

namespace {

// Moves closer together than this are one move.
constexpr int32_t MoveGapMs = 100;

} // namespace

TFTracer::TFTracer(TTraceLog& log, const IClock& clock, QWidget* parent)
    : QWidget(parent, Qt::Window), fLog(log), fClock(clock), fDisp(new QPlainTextEdit(this)) {
    setObjectName(QStringLiteral("FTracer"));
    setWindowTitle(QStringLiteral("Tracer"));
    resize(720, 420);

    fDisp->setObjectName(QStringLiteral("disp"));
    fDisp->setReadOnly(true);
    fDisp->setLineWrapMode(QPlainTextEdit::NoWrap);
    fDisp->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    fDisp->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    fDisp->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // The trace holds no more than this either; the oldest lines go first in both.
    fDisp->setMaximumBlockCount(int(TTraceLog::MaxHeldLines));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(fDisp);

    fBatch.setObjectName(QStringLiteral("batch"));
    fBatch.setInterval(BatchMs);
    connect(&fBatch, &QTimer::timeout, this, &TFTracer::AppendPending);
    fLog.SetOnLineAdded([this](const std::string& line) {
        if (!isVisible())
            return;
        fPending.push_back(line);
        // The queue is held to the log's own limit, dropping the oldest line first.
        if (fPending.size() > TTraceLog::MaxHeldLines)
            fPending.pop_front();
    });
    fLog.SetOnCleared([this] {
        fPending.clear();
        fDisp->clear();
    });
}

TFTracer::~TFTracer() {
    // The log keeps these handlers, so they are cleared before the window they capture is gone.
    fLog.SetOnLineAdded(nullptr);
    fLog.SetOnCleared(nullptr);
}

QString TFTracer::DisplayText(std::string_view line) {
    QString text;
    text.reserve(qsizetype(line.size()));
    for (const char c : line) {
        const auto code = static_cast<unsigned char>(c);
        // Codes below 0x20 map to their control pictures, so 0x0D becomes U+240D, and 0x7F becomes
        // U+2421. Every other byte becomes the code point of the same value, so 0xE9 stays U+00E9.
        if (code < 0x20)
            text += QChar(char16_t(0x2400 + code));
        else if (code == 0x7F)
            text += QChar(char16_t(0x2421));
        else
            text += QChar(char16_t(code));
    }
    return text;
}

template <class Lines>
void TFTracer::Show(const Lines& lines, bool replace) {
    QString text;
    for (const std::string& line : lines) {
        // Lines are joined with newlines, so a whole batch goes in with a single append.
        if (!text.isEmpty())
            text += QChar('\n');
        text += DisplayText(line);
    }
    if (replace)
        fDisp->setPlainText(text);
    else if (!text.isEmpty())
        fDisp->appendPlainText(text);
    // The cursor goes to the start of the newest line, so that the view, which follows the
    // cursor, shows each line from its start (its time) rather than from its end.
    fDisp->setTextCursor(QTextCursor(fDisp->document()->lastBlock()));
    QScrollBar* bar = fDisp->verticalScrollBar();
    bar->setValue(bar->maximum());
    // The view is pinned to its left edge so that each line's time stays in sight.
    fDisp->horizontalScrollBar()->setValue(fDisp->horizontalScrollBar()->minimum());
}

void TFTracer::AppendPending() {
    if (fPending.empty())
        return;
    Show(fPending, false);
    fPending.clear();
}

void TFTracer::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The log already holds every queued line, so the queue is dropped before the full reload;
    // this keeps lines from showing twice.
    fPending.clear();
    Show(fLog.Lines(), true);
    fBatch.start();
}

void TFTracer::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    fBatch.stop();
    fPending.clear();
    fDisp->clear();
}

void TFTracer::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    const TTimeStamp now = fClock.now();
    // A drag sends many moves. Only a move at least MoveGapMs after the last raise raises the
    // window again.
    if (MsOfDayDiff(now.Time, fts.Time) < MoveGapMs)
        return;
    fts = now;
    // The call is queued so that the raise happens after the move event has been handled.
    QMetaObject::invokeMethod(
        this,
        [this] {
            raise();
            activateWindow();
        },
        Qt::QueuedConnection);
}

} // namespace kyt
