#pragma once

#include "platform/power_inhibitor.h"

#include <QDBusUnixFileDescriptor>

namespace kyt {

// Keeps the machine awake through logind's "sleep:idle" inhibitor lock, held as long as the file
// descriptor logind hands out stays open. Without a system bus or logind it silently does nothing.
class LogindInhibitor final : public IPowerInhibitor {
public:
    void setKeepAwake(bool keepAwake) override;
    bool IsHeld() const { return lock_.isValid(); }

private:
    QDBusUnixFileDescriptor lock_;
};

} // namespace kyt
