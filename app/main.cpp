#include "app/kyt_application.h"
#include "app/window_creation.h"
#include "experiment/system_critical.h"
#include "experiment/ui/main_window.h"
#include "platform/ui/logind_inhibitor.h"
#include "platform/ui/single_instance.h"
#include "platform/ui/termination_signals.h"

#include <QFileInfo>

#include <cstdio>
#include <memory>
#include <utility>

#include <malloc.h>

int main(int argc, char** argv) {
    // Blocks of a file roll, a picture or a grown array are given back when freed. Left to
    // itself, glibc raises the size it maps to the largest block freed and keeps such blocks in
    // the heap from then on, where the small allocations of the next minutes split them: each
    // one of them stayed resident for good (megabytes an hour over a run of weeks).
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    kyt::LogindInhibitor inhibitor;
    kyt::TSystemCritical systemCritical(&inhibitor);

    kyt::KytApplication application(argc, argv);
    // Installed at once: a signal that comes while the windows are being made is handled when
    // the event loop starts.
    kyt::TerminationSignals terminationSignals;
    const QStringList arguments = application.arguments();
    QString document = arguments.size() > 1 ? arguments.at(1) : QString();
    // Absolute: a first instance that runs elsewhere would read a relative path against its own
    // working folder.
    if (!document.isEmpty())
        document = QFileInfo(document).absoluteFilePath();

    kyt::CheckPrevious checkPrevious(
        kyt::CheckPrevious::RecordName(QCoreApplication::applicationFilePath()));
    if (checkPrevious.RestoreIfRunning(document))
        return 0;

    kyt::AppWindows windows = kyt::CreateWindowsForStart(systemCritical);
    std::unique_ptr<kyt::TFMain> mainWindow(windows.FMain);
    QObject::connect(&checkPrevious, &kyt::CheckPrevious::RaiseRequested, mainWindow.get(),
                     &kyt::TFMain::BringToFront);
    QObject::connect(&checkPrevious, &kyt::CheckPrevious::DocumentHandedOver, mainWindow.get(),
                     &kyt::TFMain::OnDocumentHandedOver);
    // No operator answers a close query for a signal: the rows are written whatever it would
    // decide, and the program ends. A second signal while that runs changes nothing.
    QObject::connect(&terminationSignals, &kyt::TerminationSignals::TerminationRequested,
                     mainWindow.get(), [&mainWindow, terminating = false]() mutable {
                         if (std::exchange(terminating, true))
                             return;
                         const kyt::TStoreResult written = mainWindow->Logic().Terminate(
                             [] { QCoreApplication::processEvents(); });
                         if (!written)
                             std::fprintf(stderr, "kyt: %s\n", written.Message.c_str());
                         QCoreApplication::exit(written ? 0 : 1);
                     });

    mainWindow->show();
    mainWindow->Activate(document);
    return application.exec();
}
