/*
 * Turns a port's live reading or a reopened record into a unit and a Tdevice point, and keeps
 * those points in T3DPointArray. The array holds a table of units, each unique by (ID, port name),
 * and a list of points that name their unit by index. Add finds or creates the unit and links
 * units of the same ID into a chain, so a nickname change reaches all of them. IDs are cut by
 * ShortID before they are stored or compared.
 */
#include "views/grid3d_points.h"

#include "link/dlq_port.h"
#include "link/raw_data.h"
#include "link/xml_rec.h"

#include <algorithm>
#include <cmath>

namespace kyt {

namespace {

constexpr std::string_view kSpecial = "SPECIAL";

uint16_t RoundedPeriod(float period) {
    // Under the default rounding mode ties go to even: 2.5 gives 2, 3.5 gives 4. A NaN fails both
    // comparisons below and so gives 0.
    const float r = std::nearbyint(period);
    // A period outside the field's range is no period at all.
    return r >= 0 && r <= 65535 ? uint16_t(r) : 0;
}

} // namespace

std::string DisplayName(const T3DUnit& unit) {
    // "SPECIAL" in either name means no name. A unit with both set to it shows an empty string.
    if (!unit.NickName.empty() && unit.NickName != kSpecial)
        return unit.NickName;
    if (unit.PortName != kSpecial)
        return unit.PortName;
    return {};
}

std::string_view ShortID(std::string_view id) {
    // Only the first 14 characters are kept; a shorter ID is returned whole.
    return id.substr(0, 14);
}

Tdevice DeviceFromPort(const TDLQPort& port, T3DUnit& unit) {
    unit.PortName = port.PortName();
    unit.NickName = port.NickName();
    unit.IDDevice = std::string(ShortID(port.IDDevice()));
    Tdevice d;
    d.Value = port.Value();
    const TRawData* raw = port.RawData();
    // A growth rate is taken only once the raw data holds more than one growth-rate value; before
    // that it is 0.
    d.d1 = raw && raw->GetGrowthRateLength() > 1 ? raw->GetGrowthRate() : 0.0f;
    d.Period = RoundedPeriod(port.Period());
    d.Volume = port.Volume();
    d.Temperature = port.Temperature3();
    d.Speed = port.Velocity3();
    d.RSFrequency = port.DirChangeTime();
    return d;
}

Tdevice DeviceFromRecord(const TXMLRec& rec, T3DUnit& unit) {
    unit.PortName = rec.PortName();
    unit.NickName = rec.NickName();
    unit.IDDevice = std::string(ShortID(rec.IDDevice()));
    Tdevice d;
    d.Value = rec.Value();
    // -999 in a record means no growth rate and is read as 0.
    d.d1 = rec.d1() == -999 ? 0.0f : rec.d1();
    d.Period = RoundedPeriod(rec.Period());
    d.Volume = rec.Volume();
    d.Temperature = rec.Temperature3();
    d.Speed = rec.Velocity();
    d.RSFrequency = rec.DirChangeTime();
    return d;
}

bool T3DPointArray::Add(const T3DUnit& unit, Tdevice d) {
    auto same = [&](size_t u) {
        return fUnits[u].IDDevice == unit.IDDevice && fUnits[u].PortName == unit.PortName;
    };
    // Points come a unit at a time in turn: the unit after the last one found is the likely one.
    // No two units share an (ID, port name) pair, so a hit is the one the scan finds.
    size_t found = fUnits.size();
    if (!fUnits.empty()) {
        // The hint wraps round: after the last unit, unit 0 is tried.
        const size_t next = fHint + 1 < fUnits.size() ? fHint + 1 : 0;
        if (same(next))
            found = next;
        else if (same(fHint))
            found = fHint;
    }
    if (found == fUnits.size())
        for (size_t u = 0; u < fUnits.size(); ++u)
            if (same(u)) {
                found = u;
                break;
            }
    if (found == fUnits.size()) {
        fUnits.push_back(unit);
        // The units sharing its ID, for the rename below.
        fNextOfID.push_back(-1);
        // The chain runs through the units in index order, so the first earlier unit of this ID
        // with no successor is the chain's tail.
        for (size_t u = 0; u < found; ++u)
            if (fUnits[u].IDDevice == unit.IDDevice && fNextOfID[u] < 0) {
                fNextOfID[u] = int32_t(found);
                break;
            }
        fFirstOfID.push_back(int32_t(found));
        for (size_t u = 0; u < found; ++u)
            if (fUnits[u].IDDevice == unit.IDDevice) {
                fFirstOfID.back() = int32_t(u);
                break;
            }
    }
    fHint = found;
    d.Unit = int32_t(found);
    fPoints.push_back(d);
    // A full-length ID cannot match the cut IDs the units store, so Rename, which cuts its key,
    // scans every unit instead of walking the chain.
    if (unit.IDDevice.size() > ShortID(unit.IDDevice).size())
        return Rename(unit.IDDevice, unit.NickName);
    // Rename, walking only the units of this ID.
    bool renamed = false;
    for (int32_t u = fFirstOfID[found]; u >= 0; u = fNextOfID[size_t(u)])
        if (fUnits[size_t(u)].NickName != unit.NickName) {
            fUnits[size_t(u)].NickName = unit.NickName;
            renamed = true;
        }
    return renamed;
}

bool T3DPointArray::Rename(std::string_view id, const std::string& nick) {
    const std::string_view key = ShortID(id);
    bool renamed = false;
    for (T3DUnit& u : fUnits)
        if (u.IDDevice == key && u.NickName != nick) {
            u.NickName = nick;
            renamed = true;
        }
    return renamed;
}

bool T3DPointArray::DeleteNth(int32_t index, std::string_view id) {
    if (index < 0)
        return false;
    const std::string_view key = ShortID(id);
    int32_t seen = 0;
    for (auto it = fPoints.begin(); it != fPoints.end(); ++it) {
        if (fUnits[size_t(it->Unit)].IDDevice != key)
            continue;
        // `index` counts only the points of this ID, from 0. Their unit stays in the table even
        // when its last point goes.
        if (seen++ == index) {
            fPoints.erase(it);
            return true;
        }
    }
    return false;
}

void T3DPointArray::Clear() {
    fUnits.clear();
    fFirstOfID.clear();
    fNextOfID.clear();
    fHint = 0;
    fPoints.clear();
}

} // namespace kyt
