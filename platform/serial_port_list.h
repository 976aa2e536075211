#pragma once

#include "platform/documents_folder.h"

#include <filesystem>
#include <string>
#include <vector>

namespace kyt {

// The serial ports a rack unit can sit on, as device paths: USB virtual COM ports found in sysfs
// (ttyUSB*, ttyACM* backed by a device), in name order with numbers compared as numbers, then
// the paths listed in KYT_SERIAL_PORTS (colon-separated; how simulated units are attached).
// No other tty is ever listed: on these machines ttyS0 is the system console.
std::vector<std::string>
ListSerialPorts(const std::filesystem::path& sysClassTty = "/sys/class/tty",
                const EnvironmentLookup& environment = ProcessEnvironment);

// ListSerialPorts without the paths that do not exist now: the ports a unit can be on at this
// moment. A configured path whose device went away (a unit unplugged, its link removed) drops out
// of the list, and comes back with the device.
std::vector<std::string>
ListPresentSerialPorts(const std::filesystem::path& sysClassTty = "/sys/class/tty",
                       const EnvironmentLookup& environment = ProcessEnvironment);

} // namespace kyt
