#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kyt {

// One unit's setup-frame settings, remembered by device ID for the whole program run (never
// written to disk), so that a unit removed and added again gets them back.
struct TSavedFrameData {
    uint8_t measureFreq = 0;   // measurement interval, minutes
    uint8_t revspinPeriod = 0; // reverse-spin period, seconds
    uint8_t profiling = 0;     // item index of the profiling list; -1 kept as 255
    uint8_t preset = 0;        // item index of the preset list; -1 kept as 255
    uint8_t volume = 0;        // ml
    bool Enabled = false;      // true once saved
    uint16_t RPM = 0;
    float temperature = 0;
    uint32_t color = 0; // curve colour, 24-bit RGB
    std::string IDDevice;
    std::string NickName;
    int32_t CalibrationIndex = 0;
    // The chosen calibration by name: the list of calibrations may change between two visits of
    // the unit (a new folder sorting before its own), so the index alone could pick another one.
    std::string CalibrationName;
};

// An item index as a byte field keeps it: -1 (nothing chosen) becomes 255.
constexpr uint8_t ItemIndexByte(int32_t index) {
    return static_cast<uint8_t>(index);
}
// And back: 255 is -1.
constexpr int32_t ItemIndexOf(uint8_t stored) {
    return stored == 255 ? -1 : int32_t(stored);
}

// savedFrameArray and its four operations.
class TSavedFrames {
public:
    // Index of the record with that ID (exact comparison, searched from the end); -1 when none.
    int32_t SavedFrameFindByID(std::string_view ID) const;
    // Appends a copy.
    void SavedFrameAdd(const TSavedFrameData& record);
    // Overwrites record `index` with the given values, its IDDevice kept; nothing for an index
    // outside the array.
    void SavedFrameUpdate(int32_t index, const TSavedFrameData& record);
    // A copy of record `index`; throws std::out_of_range outside the array.
    TSavedFrameData SavedFrameGet(int32_t index) const;

    size_t size() const { return fRecords.size(); }

private:
    std::vector<TSavedFrameData> fRecords;
};

} // namespace kyt
