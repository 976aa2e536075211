// The event log frame's PDF report: the operator's file or the online export's.

#include "views/report_data.h"
#include "views/ui/event_list_frame.h"
#include "views/ui/report_writing.h"

#include <QFileInfo>

namespace kyt {

// Without a report source, or when it gives nothing, the click ends here with no dialog and no
// message.
void TfEventList::bReportClick() {
    std::optional<TReportJob> job = fReport ? fReport() : std::nullopt;
    if (!job)
        return;
    const QString filters = tr("Adobe PDF Files (*.pdf);;All Files (*)");
    QString name = fPrompts.SaveFileName(
        this, {}, QString::fromStdString(ReportDialogName(fReportName ? fReportName() : "")),
        filters, true);
    if (name.isEmpty())
        return;
    // A name typed with no suffix at all gets .pdf; a name with any other suffix is kept as typed.
    if (QFileInfo(name).suffix().isEmpty())
        name += QStringLiteral(".pdf");
    // The open question is asked before writing starts, so the callback below only needs to show
    // an error or open the file.
    const bool open = fPrompts.Ask(this, tr("Do you want to open the report file after export?"));
    new TReportWriting(
        std::move(*job), name.toStdString(),
        [this, open, name](bool written, const std::string& error) {
            if (!written) {
                fPrompts.ShowError(this, tr("The report was not written. ") +
                                             QString::fromStdString(error));
                return;
            }
            if (open)
                fPrompts.Open(name);
        },
        true, this);
}

void TfEventList::CreatePdf(const std::filesystem::path& path,
                            std::function<void(bool written, const std::string& error)> done) {
    std::optional<TReportJob> job = fReport ? fReport() : std::nullopt;
    // Unlike bReportClick, a missing report is told to done, when one was given, with a reason
    // text.
    if (!job) {
        if (done)
            done(false, "There is no experiment to report.");
        return;
    }
    new TReportWriting(std::move(*job), path, std::move(done), false, this);
}

} // namespace kyt
