/*
 * Takes or drops a logind sleep-and-idle inhibitor lock on demand. setKeepAwake(true) asks
 * logind's Manager over the system bus for a blocking lock and keeps the descriptor it returns.
 * setKeepAwake(false) releases the lock by dropping that descriptor.
 */
#include "platform/ui/logind_inhibitor.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>

namespace kyt {

void LogindInhibitor::setKeepAwake(bool keepAwake) {
    if (!keepAwake) {
        lock_ = QDBusUnixFileDescriptor(); // closing our copy releases the lock
        return;
    }
    // Repeated true calls keep the one lock rather than taking another.
    if (lock_.isValid())
        return;
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return;
    QDBusInterface manager(QStringLiteral("org.freedesktop.login1"),
                           QStringLiteral("/org/freedesktop/login1"),
                           QStringLiteral("org.freedesktop.login1.Manager"), bus);
    if (!manager.isValid())
        return;
    const QDBusReply<QDBusUnixFileDescriptor> reply = manager.call(
        QStringLiteral("Inhibit"), QStringLiteral("sleep:idle"), QStringLiteral("KYT control"),
        QStringLiteral("Experiments are running"), QStringLiteral("block"));
    if (reply.isValid())
        lock_ = reply.value();
}

} // namespace kyt
