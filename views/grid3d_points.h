#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kyt {

class TDLQPort;
class TXMLRec;

// The names a stored measurement is shown under. Many measurements share one: a rename is one
// assignment, not a walk over the points.
struct T3DUnit {
    std::string PortName;
    std::string NickName;
    std::string IDDevice; // at most 14 characters
};

// One stored measurement of the 3D view. A run keeps millions: the settings and the growth
// rate, single reals at their source, are kept as such.
struct Tdevice {
    long double Value = 0;
    int32_t Unit = -1; // index into the owning array's units
    float d1 = 0;      // growth rate, h^-1
    float Volume = 0;
    float Temperature = 0;
    float Speed = 0;
    float RSFrequency = 0;
    uint16_t Period = 0;
};

// The column a unit is shown in: its nickname, unless that is empty or "SPECIAL", else its port
// name; "" when the measurement has no column.
std::string DisplayName(const T3DUnit& unit);

// A device ID as the 3D view keeps it.
std::string_view ShortID(std::string_view id);

// The measurement a live port carries (its names in `unit`).
Tdevice DeviceFromPort(const TDLQPort& port, T3DUnit& unit);
// The measurement of a reopened data row (the growth rate's no-value mark -999 stored as 0).
Tdevice DeviceFromRecord(const TXMLRec& rec, T3DUnit& unit);

// Measurements in arrival order with their units. Points are appended and removed one by one;
// a unit is one (ID, port name) pair.
class T3DPointArray {
public:
    // Appends d under `unit`; every stored unit with that ID then takes the nickname. True when
    // that renamed a stored unit.
    bool Add(const T3DUnit& unit, Tdevice d);
    // Every unit with this ID takes the nickname; true when one had another.
    bool Rename(std::string_view id, const std::string& nick);
    // Removes the index-th (from 0) measurement of the unit with this ID; false when there is
    // none.
    bool DeleteNth(int32_t index, std::string_view id);
    void Clear();

    const std::vector<Tdevice>& Points() const { return fPoints; }
    std::vector<Tdevice>& Points() { return fPoints; }
    const T3DUnit& UnitOf(const Tdevice& d) const { return fUnits[size_t(d.Unit)]; }
    size_t size() const { return fPoints.size(); }

private:
    std::vector<T3DUnit> fUnits;
    // The units of one ID as a list: its first unit, and each unit's next one (-1 at the end).
    std::vector<int32_t> fFirstOfID;
    std::vector<int32_t> fNextOfID;
    size_t fHint = 0;
    std::vector<Tdevice> fPoints;
};

} // namespace kyt
