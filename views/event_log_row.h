#pragma once

#include "link/device_types.h"
#include "platform/clock.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

namespace kyt {

// Columns of the event log, in grid order.
inline constexpr int EventLogColumns = 15;
inline constexpr std::array<std::string_view, EventLogColumns> EventLogHeaders{
    "#",       "Name",       "Port",       "hh:mm", "Hours", "Volume",    "t°C",     "OD",
    "Gr.rate", "Dev. state", "Port state", "λ,nm",  "Event", "Device ID", "Baseline"};
inline constexpr std::array<int, EventLogColumns> EventLogColumnWidths{
    44, 100, 52, 120, 50, 54, 45, 65, 57, 74, 73, 52, 62, 110, 65};

namespace EventLogColumn {
enum : int {
    Number,
    Name,
    Port,
    Time,
    Hours,
    Volume,
    Temperature,
    OD,
    GrowthRate,
    DevState,
    PortState,
    WaveLen,
    Event,
    DeviceID,
    Baseline,
};
} // namespace EventLogColumn

// One row of the log, kept as numbers and ids of shared texts (names, ports, device IDs and
// volume texts repeat on every row of a unit); the cell texts are made when a cell is shown or
// exported, so a million rows stay in tens of megabytes.
struct TEventLogRow {
    int64_t Number = 0;
    uint32_t Name = 0; // ids into the log's text pool
    uint32_t Port = 0;
    uint32_t DeviceID = 0;
    uint32_t Volume = 0; // the volume as its text: rows from the table keep the field's text
    TTimeStamp Stamp;
    float Hours = 0;
    float Temperature = 0;
    float OD = 0;
    float GrowthRate = NAN; // NaN: the cell stays empty
    float Baseline = 0;
    int32_t WaveLen = 0;
    TPortEvent Event = TPortEvent::peNone;
    TPortState PortState = TPortState::posIdle;
    bool Running = false;
};

// The row colour of a kind on screen, 24-bit RGB; the header's is the window colour.
uint32_t EventLogRowColor(TPortEvent event);

// "dd/mmm yyyy hh:nn" with English month abbreviations, whatever the locale.
std::string EventLogStamp(TTimeStamp stamp);
void AppendEventLogStamp(std::string& out, TTimeStamp stamp);
// The same written at `at`, which has room for MaxEventLogStampBytes; the end returned.
inline constexpr int MaxEventLogStampBytes = 48;
char* WriteEventLogStamp(char* at, TTimeStamp stamp);
// Fixed notation with `decimals` decimals and '.'; "" for an infinity or NaN, which no cell shows.
std::string FixedText(double value, int decimals);
void AppendFixedText(std::string& out, double value, int decimals);
// The same written at `at`, which has room for MaxFixedTextBytes (up to 20 decimals); the end
// returned.
inline constexpr size_t MaxFixedTextBytes = 400;
char* WriteFixedText(char* at, double value, int decimals);

} // namespace kyt
