#pragma once

#include "platform/poster.h"

#include <QMetaObject>
#include <QObject>

#include <functional>
#include <utility>

namespace kyt {

// Hands work to the GUI thread through the Qt event loop. Create it on the GUI thread; work still
// queued when it is destroyed is dropped.
class QtPoster final : public IPoster {
public:
    void post(std::function<void()> work) override {
        QMetaObject::invokeMethod(&target_, std::move(work), Qt::QueuedConnection);
    }

private:
    QObject target_;
};

} // namespace kyt
