#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace kyt {

// Reads one environment variable; empty optional when it is unset.
using EnvironmentLookup = std::function<std::optional<std::string>(const char* name)>;

// The process environment.
std::optional<std::string> ProcessEnvironment(const char* name);

// The folder under which the program keeps its data folder: KYT_DATA_DIR when set, else the
// user's documents folder (XDG_DOCUMENTS_DIR, from the environment or from
// ~/.config/user-dirs.dirs, else ~/Documents). Whatever cannot be found falls back to the home
// folder, never to the file system's root.
std::filesystem::path DocumentsFolder(const EnvironmentLookup& environment = ProcessEnvironment);

} // namespace kyt
