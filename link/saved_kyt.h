#pragma once

#include "link/saved_kyt_data.h"
#include "link/saved_state_lookup.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace kyt {

// The remembered state of the units that went away, one record per device ID. IDs and port
// names are compared exactly.
class TSavedKYT final : public ISavedStateLookup {
public:
    // Replaces the record with Data's sIDDevice, else appends Data.
    void Add(const TSavedKYTData& Data);
    // Index of the record with that ID / port name; -1 when none.
    int32_t FindIndexByID(std::string_view id) const;
    int32_t FindIndexByPortName(std::string_view Name) const;
    // A copy of the record at index (0 .. Count() - 1).
    TSavedKYTData GetKYTData(int32_t index) const;
    // The last record takes the place of the one with that ID; nothing when none has it.
    void Delete(std::string_view id);
    int32_t Count() const { return int32_t(fSavedKYTArray.size()); }

    // A live curve has left its place and every curve above it moved down one: the records
    // above it follow, so each still names its own series.
    void CurveLeft(int32_t curve);

    std::optional<TSavedKYTData> SavedState(std::string_view IDDevice) const override;

private:
    std::vector<TSavedKYTData> fSavedKYTArray;
};

} // namespace kyt
