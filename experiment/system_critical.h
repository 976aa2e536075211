#pragma once

#include "platform/power_inhibitor.h"

namespace kyt {

// The program's keep-awake request: while IsCritical is true the machine must not go to sleep
// under a running experiment.
class TSystemCritical {
public:
    explicit TSystemCritical(IPowerInhibitor* inhibitor = nullptr) : inhibitor_(inhibitor) {}
    virtual ~TSystemCritical();
    TSystemCritical(const TSystemCritical&) = delete;
    TSystemCritical& operator=(const TSystemCritical&) = delete;

    bool IsCritical() const { return FIsCritical; }
    void SetIsCritical(bool value);

protected:
    // Hands the current state to the power manager.
    virtual void Apply();

private:
    IPowerInhibitor* inhibitor_;
    bool FIsCritical = false;
};

} // namespace kyt
