#pragma once

#include "views/ui/report_pdf.h"

#include <QObject>

#include <filesystem>
#include <functional>
#include <string>

namespace kyt {

// A report written a part per event-loop pass (see TReportPdf), so that the window answers
// meanwhile. It starts at the next pass, or when the reports started before it have ended: one
// is written at a time (two of one file would each take the other's temporary file for a
// leftover). When it has ended, `done` hears whether it was written (else why) and the object
// deletes itself. Deleted before (its parent closed), it writes nothing and tells nothing.
class TReportWriting final : public QObject {
    Q_OBJECT
public:
    using TDone = std::function<void(bool written, const std::string& error)>;

    // `waitCursor`: the application shows the wait cursor until the report has ended.
    TReportWriting(TReportJob job, std::filesystem::path target, TDone done, bool waitCursor,
                   QObject* parent);
    ~TReportWriting() override;

    // Writes the rest at once (the window closes): the file is whole, nobody is told.
    void Finish();

private:
    void Next();
    // Leaves the queue of reports; the next one in it starts.
    void Leave();

    TReportPdf fPdf;
    TDone fDone;
    bool fWaitCursor;
};

} // namespace kyt
