#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

namespace kyt {

// The one-instance-per-program-path rule. The first start listens on a local socket named after
// the program's full path; a later start of the same program hands its document path over (or
// just asks for the window to come forward) and exits. A copy at another path is independent.
class CheckPrevious : public QObject {
    Q_OBJECT

public:
    // The socket name for a program path: the path without its separators, cut and hashed when it
    // would not fit a socket address, and kept apart per user.
    static QString RecordName(const QString& programPath);

    explicit CheckPrevious(QString recordName, QObject* parent = nullptr);
    ~CheckPrevious() override;

    // True when this process is to exit because another instance runs and has been told.
    // `documentPath` is the first command-line argument, empty when there is none. When the
    // channel can neither be reached nor created, the reason goes to stderr and this process
    // runs as an independent instance.
    bool RestoreIfRunning(const QString& documentPath);

    bool IsRegistered() const { return server_.isListening(); }

signals:
    // Emitted in the first instance; handlers run before the second start is released.
    void RaiseRequested();
    void DocumentHandedOver(const QString& path);

private:
    bool handOver(const QString& documentPath);
    void onNewConnection();

    QString name_;
    QLocalServer server_;
};

} // namespace kyt
