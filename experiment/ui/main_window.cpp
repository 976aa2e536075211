#include "experiment/ui/main_window.h"

#include "experiment/system_critical.h"

#include <cstdio>

namespace kyt {

TFMain::TFMain(TSystemCritical& systemCritical, QWidget* parent)
    : QMainWindow(parent), systemCritical_(systemCritical) {
    setObjectName(QStringLiteral("FMain"));
    setWindowTitle(QStringLiteral("K Y T"));
    resize(1024, 700);
    systemCritical_.SetIsCritical(true);
}

TFMain::~TFMain() {
    systemCritical_.SetIsCritical(false);
}

void TFMain::Activate(const QString& commandLineDocument) {
    if (activated_)
        return;
    activated_ = true;
    if (!commandLineDocument.isEmpty())
        queueDocument(commandLineDocument);
}

void TFMain::BringToFront() {
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
}

void TFMain::OnDocumentHandedOver(const QString& path) {
    BringToFront();
    if (!pendingDocuments_.contains(path))
        queueDocument(path);
}

void TFMain::queueDocument(const QString& path) {
    pendingDocuments_.append(path);
    std::fprintf(stderr, "kyt: document received: %s\n", path.toUtf8().constData());
}

} // namespace kyt
