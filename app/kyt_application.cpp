#include "app/kyt_application.h"

#include <QLocale>
#include <QMessageBox>

#include <clocale>
#include <exception>

namespace kyt {

KytApplication::KytApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("kyt"));
    // Number text is '.'-separated whatever the operator's locale says.
    std::setlocale(LC_NUMERIC, "C");
    QLocale::setDefault(QLocale::c());
}

bool KytApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        QMessageBox::critical(activeWindow(), applicationName(), QString::fromUtf8(error.what()));
    } catch (...) {
        QMessageBox::critical(activeWindow(), applicationName(), QStringLiteral("Unknown error"));
    }
    return false;
}

} // namespace kyt
