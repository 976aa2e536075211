#pragma once

#include "experiment/view3d_calls.h"

namespace kyt {

struct KytContext;

// The 3D view of the context as the reopened documents and the live rebuild call it.
class T3DViewCalls final : public IView3dCalls {
public:
    explicit T3DViewCalls(KytContext& context) : fContext(context) {}

    void ResetMe() override;
    void Draw3D(const TXMLRec& row) override;
    void SaveLoadedXMLData(const TXMLRec& row) override;
    void DeletePoint(int32_t pointIndex, const std::string& id) override;
    // The live grid takes the rebuilt curves' values; redrawn when the live 3D page shows.
    void RecalculateBaseline() override;

private:
    KytContext& fContext;
};

} // namespace kyt
