/*
 * Keeps saved-frame records in a vector in the order they were added. The ID search runs from the
 * end, so with duplicate IDs the newest record wins. A bad index makes update do nothing but makes
 * get throw.
 */
#include "experiment/saved_frames.h"

#include <stdexcept>

namespace kyt {

int32_t TSavedFrames::SavedFrameFindByID(std::string_view ID) const {
    for (size_t i = fRecords.size(); i-- > 0;)
        if (fRecords[i].IDDevice == ID)
            return int32_t(i);
    return -1;
}

void TSavedFrames::SavedFrameAdd(const TSavedFrameData& record) {
    fRecords.push_back(record);
}

void TSavedFrames::SavedFrameUpdate(int32_t index, const TSavedFrameData& record) {
    if (index < 0 || size_t(index) >= fRecords.size())
        return;
    TSavedFrameData& target = fRecords[size_t(index)];
    // The stored ID is moved aside and put back, so the record's ID survives the whole-record
    // assignment.
    std::string ID = std::move(target.IDDevice);
    target = record;
    target.IDDevice = std::move(ID);
}

TSavedFrameData TSavedFrames::SavedFrameGet(int32_t index) const {
    if (index < 0 || size_t(index) >= fRecords.size())
        throw std::out_of_range("saved frame record " + std::to_string(index));
    return fRecords[size_t(index)];
}

} // namespace kyt
