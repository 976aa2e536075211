/*
 * Writes queued PDF reports one at a time, through a process-wide queue whose front is the one
 * being written. Construction joins the queue and starts Next by a zero-delay timer only when this
 * writing is first in line. Next paints one part per event-loop pass until the report ends, then
 * leaves the queue (which starts the next writing), schedules its own deletion and calls `done`
 * last. Finish paints every remaining part at once and tells nobody.
 */
#include "views/ui/report_writing.h"

#include <QApplication>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace kyt {

namespace {

// The reports not yet ended, in the order they started; the first is being written.
std::vector<TReportWriting*>& Queue() {
    static std::vector<TReportWriting*> queue;
    return queue;
}

} // namespace

TReportWriting::TReportWriting(TReportJob job, std::filesystem::path target, TDone done,
                               bool waitCursor, QObject* parent)
    : QObject(parent), fPdf(std::move(job.Data), std::move(job.Pictures), std::move(target)),
      fDone(std::move(done)), fWaitCursor(waitCursor) {
    if (fWaitCursor)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    Queue().push_back(this);
    if (Queue().front() == this)
        QTimer::singleShot(0, this, &TReportWriting::Next);
}

TReportWriting::~TReportWriting() {
    if (fWaitCursor)
        QApplication::restoreOverrideCursor();
    Leave();
}

void TReportWriting::Leave() {
    auto& queue = Queue();
    const auto at = std::find(queue.begin(), queue.end(), this);
    if (at == queue.end())
        return;
    const bool first = at == queue.begin();
    queue.erase(at);
    if (first && !queue.empty())
        QTimer::singleShot(0, queue.front(), &TReportWriting::Next);
}

void TReportWriting::Finish() {
    // Cleared first, so that a Next still queued by a timer finds no callback and tells nobody.
    fDone = nullptr;
    while (fPdf.Step()) {
    }
    Leave();
    deleteLater();
}

void TReportWriting::Next() {
    if (fPdf.Step()) {
        QTimer::singleShot(0, this, &TReportWriting::Next);
        return;
    }
    if (fWaitCursor) {
        QApplication::restoreOverrideCursor();
        fWaitCursor = false;
    }
    // Told once; what it does (a message, another report) runs without this object.
    const TDone done = std::move(fDone);
    fDone = nullptr;
    const bool written = fPdf.Written();
    const std::string error = fPdf.Error();
    Leave();
    deleteLater();
    if (done)
        done(written, error);
}

} // namespace kyt
