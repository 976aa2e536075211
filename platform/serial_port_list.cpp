/*
 * Builds the list of serial-port paths. It scans the sysfs tty folder for USB serial names that
 * have a device entry, sorts them with numbers compared as numbers and puts /dev/ in front of
 * each. It then appends the colon-separated KYT_SERIAL_PORTS entries that are not already listed.
 * ListPresentSerialPorts keeps only the paths of that list that exist right now.
 */
#include "platform/serial_port_list.h"

#include <algorithm>
#include <cctype>
#include <system_error>

namespace kyt {

namespace {

// A name matches only when the prefix is followed by one or more digits: ttyUSB0 and ttyACM12
// pass, while a bare ttyUSB (not longer than the prefix) and ttyUSB0a fail.
bool isUsbSerialName(const std::string& name) {
    for (const char* prefix : {"ttyUSB", "ttyACM"}) {
        const std::string_view p(prefix);
        if (name.size() > p.size() && name.compare(0, p.size(), p) == 0 &&
            std::all_of(name.begin() + long(p.size()), name.end(),
                        [](unsigned char c) { return std::isdigit(c); }))
            return true;
    }
    return false;
}

// ttyUSB2 before ttyUSB10.
bool naturalLess(const std::string& a, const std::string& b) {
    const auto split = [](const std::string& s) {
        // split turns "ttyUSB10" into ("ttyUSB", 10) and a name without digits into (name, -1).
        // Pairs compare the text first and then the number, so ttyUSB2 sorts before ttyUSB10.
        const size_t digits = s.find_first_of("0123456789");
        return std::pair(s.substr(0, digits),
                         digits == std::string::npos ? -1L : std::stol(s.substr(digits)));
    };
    return split(a) < split(b);
}

} // namespace

std::vector<std::string> ListSerialPorts(const std::filesystem::path& sysClassTty,
                                         const EnvironmentLookup& environment) {
    std::vector<std::string> usbNames;
    std::error_code ec;
    // If the folder cannot be read, or an error comes up during the scan, the loop ends with the
    // names found so far and no error is reported.
    for (std::filesystem::directory_iterator it(sysClassTty, ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (isUsbSerialName(name) && std::filesystem::exists(it->path() / "device", ec))
            usbNames.push_back(name);
    }
    std::sort(usbNames.begin(), usbNames.end(), naturalLess);

    std::vector<std::string> ports;
    for (const std::string& name : usbNames)
        ports.push_back("/dev/" + name);
    if (auto listed = environment("KYT_SERIAL_PORTS")) {
        size_t start = 0;
        // The condition uses <=, so an empty value or a trailing colon still gives one pass, and
        // empty pieces (as in "a::b") are skipped. Example: "/tmp/a:/dev/ttyUSB0" adds /tmp/a and
        // skips /dev/ttyUSB0 when sysfs already listed it.
        while (start <= listed->size()) {
            const size_t end = std::min(listed->find(':', start), listed->size());
            std::string path = listed->substr(start, end - start);
            if (!path.empty() && std::find(ports.begin(), ports.end(), path) == ports.end())
                ports.push_back(std::move(path));
            start = end + 1;
        }
    }
    return ports;
}

std::vector<std::string> ListPresentSerialPorts(const std::filesystem::path& sysClassTty,
                                                const EnvironmentLookup& environment) {
    std::vector<std::string> ports = ListSerialPorts(sysClassTty, environment);
    std::erase_if(ports, [](const std::string& path) {
        std::error_code ec;
        return !std::filesystem::exists(path, ec);
    });
    return ports;
}

} // namespace kyt
