#pragma once

#include "experiment/data_table.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kyt {

// Field numbers of the live data table, in its column order (the column order of a document).
namespace DevDataField {
enum : int {
    Port,
    Time,
    Date,
    od,
    devstat,
    Velocity,
    Period,
    rsPeriod,
    Temperature,
    Experiment,
    event,
    Color,
    NickName,
    rtype,
    WaveLen,
    Volume,
    Temperature3,
    ID,
    PortState,
    Hz,
    Baseline,
};
} // namespace DevDataField

// Field numbers of the presets table.
namespace PresetsField {
enum : int { Name, Temperature, Measure, Velocity, RSPeriod, Volume };
} // namespace PresetsField

// `rtype` of an experiment header row; unit rows have their device type (below 3), baseline rows
// 4.
inline constexpr int32_t HeaderRowType = 3;
inline constexpr int32_t BaselineRowType = 4;

// Characters kept of a port name. Linux names ("ttyUSB10", a pty path) do not fit the 6 of the
// older documents, which still load: widths only limit what is stored.
inline constexpr int PortNameWidth = 255;

// The values of one live-table row as a unit reports them. The set speed, the periods and the
// volume are the unit's reals; the table keeps them rounded half to even.
struct TDevDataRecord {
    std::string Port;
    int32_t Time = 0; // milliseconds since midnight
    int32_t Date = 0; // day number, 0001-01-01 = 1
    float od = 0;     // OD before the baseline is subtracted
    uint8_t devstat = 0;
    float Velocity = 0;
    float Period = 0;
    float rsPeriod = 0;
    float Temperature = 0;
    std::string Experiment;
    int32_t event = 0;
    uint32_t Color = 0;
    std::string NickName;
    int32_t rtype = 0;
    int32_t WaveLen = 0;
    float Volume = 0;
    float Temperature3 = 0;
    std::string ID;
    int32_t PortState = 0;
    int32_t Hz = 0;
    float Baseline = 0;
};

// The data module: the live data table and the presets table.
class Tdm {
public:
    Tdm();

    TDataTable& DevData() { return DevData_; }
    const TDataTable& DevData() const { return DevData_; }
    TDataTable& Presets() { return Presets_; }
    const TDataTable& Presets() const { return Presets_; }

    static std::vector<TFieldDef> DevDataFields();
    static std::vector<TFieldDef> PresetsFields();

    // Appends `record` to the open live table as one row and returns its index. A rounded value
    // outside its field (a period above 255, a non-finite speed) is stored at the nearest bound
    // (0 for not-a-number) rather than losing the row.
    size_t AppendDevDataRecord(const TDevDataRecord& record);
    // Appends the presets' default row ("default", 37, 1, 2000, 1, 10) to the open presets table.
    void AppendDefaultPreset();

private:
    TDataTable DevData_;
    TDataTable Presets_;
};

} // namespace kyt
