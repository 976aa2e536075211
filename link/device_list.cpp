/*
 * Keeps name=value lines in order. A name is compared through SameText against the text before the
 * first '=' only, and a line without '=' is never found.
 */
#include "link/device_list.h"

#include "link/kyt_helpers.h"

namespace kyt {
namespace {

std::string_view NameOf(std::string_view line) {
    return line.substr(0, line.find('='));
}

} // namespace

void TDeviceList::Add(std::string_view name, std::string_view value) {
    std::string line(name);
    line += '=';
    line += value;
    fLines.push_back(std::move(line));
}

// A new name is appended; on an existing line the name keeps its spelling and only the text after
// the first '=' changes, e.g. a=1 set to 2 gives a=2.
void TDeviceList::SetValue(std::string_view name, std::string_view value) {
    const int index = IndexOfName(name);
    if (index < 0) {
        Add(name, value);
        return;
    }
    std::string& line = fLines[size_t(index)];
    line.resize(line.find('=') + 1);
    line += value;
}

std::optional<std::string> TDeviceList::Value(std::string_view name) const {
    const int index = IndexOfName(name);
    if (index < 0)
        return std::nullopt;
    const std::string& line = fLines[size_t(index)];
    return line.substr(line.find('=') + 1);
}

// The first match wins, so when a name occurs twice the later lines are not read, set or deleted
// by name.
int TDeviceList::IndexOfName(std::string_view name) const {
    for (size_t i = 0; i < fLines.size(); ++i) {
        const std::string& line = fLines[i];
        if (line.find('=') != std::string::npos && SameText(NameOf(line), name))
            return int(i);
    }
    return -1;
}

bool TDeviceList::Delete(std::string_view name) {
    const int index = IndexOfName(name);
    if (index < 0)
        return false;
    fLines.erase(fLines.begin() + index);
    return true;
}

} // namespace kyt
