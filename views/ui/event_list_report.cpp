// The event log frame's PDF report: the operator's file or the online export's.

#include "views/report_data.h"
#include "views/ui/event_list_frame.h"

#include <QApplication>
#include <QFileInfo>

namespace kyt {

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
    if (QFileInfo(name).suffix().isEmpty())
        name += QStringLiteral(".pdf");
    const bool open = fPrompts.Ask(this, tr("Do you want to open the report file after export?"));
    std::string error;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool written = WriteReportPdf(job->Data, job->Pictures, name.toStdString(), &error);
    QApplication::restoreOverrideCursor();
    if (!written) {
        fPrompts.ShowError(this,
                           tr("The report was not written. ") + QString::fromStdString(error));
        return;
    }
    if (open)
        fPrompts.Open(name);
}

bool TfEventList::CreatePdf(const std::filesystem::path& path, std::string* error) {
    std::optional<TReportJob> job = fReport ? fReport() : std::nullopt;
    if (!job) {
        if (error)
            *error = "There is no experiment to report.";
        return false;
    }
    return WriteReportPdf(job->Data, job->Pictures, path, error);
}

} // namespace kyt
