/*
 * Defines the column layouts of the live data table and the presets table, and fills one row of
 * each. A DevData row is built by appending an empty row and then setting each field by its
 * DevDataField number, so DevDataFields must list the columns in the same order as that enum.
 */
#include "experiment/dm.h"

#include <cmath>

namespace kyt {

namespace {

// Rounds in the current rounding mode, which is half to even by default, then clamps: a Period of
// 300.4 becomes 255, infinity becomes the upper bound, and NaN becomes 0.
double Bounded(float value, double low, double high) {
    if (std::isnan(value))
        return 0;
    const double rounded = std::nearbyint(double(value));
    return rounded < low ? low : (rounded > high ? high : rounded);
}

} // namespace

Tdm::Tdm() : DevData_(DevDataFields()), Presets_(PresetsFields()) {}

std::vector<TFieldDef> Tdm::DevDataFields() {
    using enum TFieldType;
    return {
        {"Port", ftString, PortNameWidth},
        {"Time", ftInteger},
        {"Date", ftInteger},
        {"od", ftSingle},
        {"devstat", ftByte},
        {"Velocity", ftInteger},
        {"Period", ftByte},
        {"rsPeriod", ftByte},
        {"Temperature", ftSingle},
        {"Experiment", ftWideString, 128},
        {"event", ftInteger},
        {"Color", ftInteger},
        {"NickName", ftWideString, 64},
        {"rtype", ftInteger},
        {"WaveLen", ftInteger},
        {"Volume", ftInteger},
        {"Temperature3", ftSingle},
        {"ID", ftString, 14},
        {"PortState", ftInteger},
        {"Hz", ftInteger},
        {"Baseline", ftSingle},
    };
}

std::vector<TFieldDef> Tdm::PresetsFields() {
    using enum TFieldType;
    return {
        {"Name", ftString, 20}, {"Temperature", ftSingle}, {"Measure", ftSingle},
        {"Velocity", ftSingle}, {"RSPeriod", ftSingle},    {"Volume", ftSingle},
    };
}

size_t Tdm::AppendDevDataRecord(const TDevDataRecord& r) {
    namespace F = DevDataField;
    TDataTable& t = DevData_;
    const size_t row = t.Append();
    t.SetString(row, F::Port, r.Port);
    t.SetInteger(row, F::Time, r.Time);
    t.SetInteger(row, F::Date, r.Date);
    t.SetFloat(row, F::od, r.od);
    t.SetInteger(row, F::devstat, r.devstat);
    // Velocity and Volume are integer fields filled from reals; rounding and clamping to the int32
    // range keep a huge or non-finite value from overflowing the conversion.
    t.SetFloat(row, F::Velocity, Bounded(r.Velocity, INT32_MIN, INT32_MAX));
    // Period and rsPeriod are byte fields, so they are held to 0..255.
    t.SetFloat(row, F::Period, Bounded(r.Period, 0, 255));
    t.SetFloat(row, F::rsPeriod, Bounded(r.rsPeriod, 0, 255));
    t.SetFloat(row, F::Temperature, r.Temperature);
    t.SetString(row, F::Experiment, r.Experiment);
    t.SetInteger(row, F::event, r.event);
    // The colour is 24-bit RGB; the field is signed.
    t.SetInteger(row, F::Color, int32_t(r.Color));
    t.SetString(row, F::NickName, r.NickName);
    t.SetInteger(row, F::rtype, r.rtype);
    t.SetInteger(row, F::WaveLen, r.WaveLen);
    t.SetFloat(row, F::Volume, Bounded(r.Volume, INT32_MIN, INT32_MAX));
    t.SetFloat(row, F::Temperature3, r.Temperature3);
    t.SetString(row, F::ID, r.ID);
    t.SetInteger(row, F::PortState, r.PortState);
    t.SetInteger(row, F::Hz, r.Hz);
    t.SetFloat(row, F::Baseline, r.Baseline);
    return row;
}

void Tdm::AppendDefaultPreset() {
    namespace F = PresetsField;
    TDataTable& t = Presets_;
    const size_t row = t.Append();
    t.SetString(row, F::Name, "default");
    t.SetFloat(row, F::Temperature, 37.0);
    t.SetFloat(row, F::Measure, 1.0);
    t.SetFloat(row, F::Velocity, 2000.0);
    t.SetFloat(row, F::RSPeriod, 1.0);
    t.SetFloat(row, F::Volume, 10.0);
}

} // namespace kyt
