#pragma once

namespace kyt {

// What keeps the machine from sleeping; the platform layer implements it, tests fake it.
class IPowerInhibitor {
public:
    virtual ~IPowerInhibitor() = default;
    virtual void setKeepAwake(bool keepAwake) = 0;
};

} // namespace kyt
