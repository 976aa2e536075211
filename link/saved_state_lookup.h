#pragma once

#include "link/saved_kyt_data.h"

#include <optional>
#include <string_view>

namespace kyt {

// Where the remembered state of units that went away is looked up when a unit comes back. The
// port discovery keeps these records (and keeps their curve IDs in step with the live charts);
// the merge of a reconnection packet restores a port from them.
class ISavedStateLookup {
public:
    virtual ~ISavedStateLookup() = default;
    // The state kept for the unit with this device ID, compared exactly (case-sensitive);
    // nullopt when none is kept.
    virtual std::optional<TSavedKYTData> SavedState(std::string_view IDDevice) const = 0;
};

} // namespace kyt
