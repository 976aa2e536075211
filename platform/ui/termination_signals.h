#pragma once

#include <QObject>

class QSocketNotifier;

namespace kyt {

// Turns SIGTERM, SIGINT and SIGHUP (a logout, a shutdown, Ctrl+C in the starting terminal) into
// a Qt signal on the GUI thread, so the program writes what it holds and ends the way its window
// does (exit frames, keep-awake withdrawn) instead of dying with unsaved data.
class TerminationSignals : public QObject {
    Q_OBJECT

public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

signals:
    void TerminationRequested();

private:
    void onReadable();

    QSocketNotifier* notifier_ = nullptr;
};

} // namespace kyt
