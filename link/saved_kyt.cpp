/*
 * Keeps the saved records in one vector searched linearly. Add keeps at most one record per device
 * ID by overwriting, and Delete swaps the last record into the gap, so record order is not kept.
 */
#include "link/saved_kyt.h"

#include <stdexcept>

namespace kyt {

void TSavedKYT::Add(const TSavedKYTData& Data) {
    const int32_t index = FindIndexByID(Data.sIDDevice);
    if (index >= 0)
        fSavedKYTArray[size_t(index)] = Data;
    else
        fSavedKYTArray.push_back(Data);
}

int32_t TSavedKYT::FindIndexByID(std::string_view id) const {
    for (size_t i = 0; i < fSavedKYTArray.size(); ++i)
        if (fSavedKYTArray[i].sIDDevice == id)
            return int32_t(i);
    return -1;
}

int32_t TSavedKYT::FindIndexByPortName(std::string_view Name) const {
    for (size_t i = 0; i < fSavedKYTArray.size(); ++i)
        if (fSavedKYTArray[i].sPortName == Name)
            return int32_t(i);
    return -1;
}

TSavedKYTData TSavedKYT::GetKYTData(int32_t index) const {
    // An index outside the range throws std::out_of_range.
    if (index < 0 || index >= Count())
        throw std::out_of_range("no saved unit record at this index");
    return fSavedKYTArray[size_t(index)];
}

void TSavedKYT::Delete(std::string_view id) {
    const int32_t index = FindIndexByID(id);
    if (index < 0)
        return;
    // Skipped when the record is already last, so it is never moved onto itself before pop_back.
    if (size_t(index) + 1 < fSavedKYTArray.size())
        fSavedKYTArray[size_t(index)] = std::move(fSavedKYTArray.back());
    fSavedKYTArray.pop_back();
}

void TSavedKYT::CurveLeft(int32_t curve) {
    for (TSavedKYTData& record : fSavedKYTArray)
        if (record.sCurveID > curve)
            --record.sCurveID;
}

std::optional<TSavedKYTData> TSavedKYT::SavedState(std::string_view IDDevice) const {
    const int32_t index = FindIndexByID(IDDevice);
    if (index < 0)
        return std::nullopt;
    return fSavedKYTArray[size_t(index)];
}

} // namespace kyt
