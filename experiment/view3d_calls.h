#pragma once

#include <cstdint>
#include <string>

namespace kyt {

class TXMLRec;

// What the reopened documents and the live rebuild ask of the 3D view: the context's view
// (T3DViewCalls) in the program, a fake in tests; a caller given none skips these calls.
class IView3dCalls {
public:
    virtual ~IView3dCalls() = default;
    // A reopened document's points.
    virtual void ResetMe() = 0;
    virtual void Draw3D(const TXMLRec& row) = 0;
    virtual void SaveLoadedXMLData(const TXMLRec& row) = 0;
    // The live points.
    virtual void DeletePoint(int32_t pointIndex, const std::string& id) = 0;
    virtual void RecalculateBaseline() = 0;
};

} // namespace kyt
