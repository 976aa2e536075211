#pragma once

#include <QApplication>

namespace kyt {

// The application object. An exception that leaves an event handler is shown to the operator
// with its text, and the program goes on.
class KytApplication : public QApplication {
    Q_OBJECT

public:
    KytApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace kyt
