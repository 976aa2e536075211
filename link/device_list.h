#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kyt {

// The main window's pending run requests, one line per unit: the device ID, "=", then "1" for a
// requested run or "0" for a requested stop. A line is found by the name before its first "=",
// ignoring case as device IDs are compared everywhere. A line stays until the unit's status
// packets show the requested state.
class TDeviceList {
public:
    // Appends the line name=value.
    void Add(std::string_view name, std::string_view value);
    // Replaces the value of the line with that name, or appends one.
    void SetValue(std::string_view name, std::string_view value);
    // The value of the line with that name; nullopt when there is none.
    std::optional<std::string> Value(std::string_view name) const;
    // Index of the first line with that name; -1 when there is none.
    int IndexOfName(std::string_view name) const;
    // Removes the first line with that name; false when there is none.
    bool Delete(std::string_view name);
    void Clear() { fLines.clear(); }

    int Count() const { return int(fLines.size()); }
    const std::vector<std::string>& Lines() const { return fLines; }

private:
    std::vector<std::string> fLines;
};

} // namespace kyt
