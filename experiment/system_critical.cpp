#include "experiment/system_critical.h"

namespace kyt {

// Withdraw the request before going, as the program's shutdown expects.
TSystemCritical::~TSystemCritical() {
    if (FIsCritical) {
        FIsCritical = false;
        if (inhibitor_)
            inhibitor_->setKeepAwake(false);
    }
}

void TSystemCritical::SetIsCritical(bool value) {
    if (value == FIsCritical)
        return;
    FIsCritical = value;
    Apply();
}

void TSystemCritical::Apply() {
    if (inhibitor_)
        inhibitor_->setKeepAwake(FIsCritical);
}

} // namespace kyt
