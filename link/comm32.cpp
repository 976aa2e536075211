#include "link/comm32.h"

namespace kyt {

// Placeholder until the threaded transport lands: a component that never opens.
struct TComm32::Impl {};

TComm32::TComm32(IPoster& poster) : poster_(poster) {}
TComm32::~TComm32() = default;
bool TComm32::StartComm() {
    return false;
}
void TComm32::StopComm() {}
bool TComm32::WriteCommData(const uint8_t*, uint16_t) {
    return false;
}
bool TComm32::IsOpen() const {
    return false;
}
bool TComm32::ReadCreated() const {
    return false;
}
bool TComm32::WriteCreated() const {
    return false;
}

} // namespace kyt
