/*
 * Finds the folder for the program's data from environment variables read through a lookup the
 * caller supplies, falling back step by step: KYT_DATA_DIR, then XDG_DOCUMENTS_DIR, then the
 * user-dirs.dirs file in the config folder, then Documents in the home folder.
 */
#include "platform/documents_folder.h"

#include <cstdlib>
#include <fstream>

#include <pwd.h>
#include <unistd.h>

namespace kyt {

namespace {

std::filesystem::path homeFolder(const EnvironmentLookup& environment) {
    if (auto home = environment("HOME"); home && !home->empty())
        return *home;
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir && *entry->pw_dir)
        return entry->pw_dir;
    // Last resort when neither HOME nor the password database gives a home folder.
    return std::filesystem::temp_directory_path();
}

// user-dirs.dirs lines look like XDG_DOCUMENTS_DIR="$HOME/Documents".
std::optional<std::string> documentsFromUserDirs(const std::filesystem::path& configHome,
                                                 const std::filesystem::path& home) {
    std::ifstream in(configHome / "user-dirs.dirs");
    std::string line;
    const std::string key = "XDG_DOCUMENTS_DIR=";
    while (std::getline(in, line)) {
        if (line.rfind(key, 0) != 0)
            continue;
        std::string value = line.substr(key.size());
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        // Only a leading $HOME is expanded, and 5 is its length: with home /home/u,
        // "$HOME/Documents" becomes "/home/u/Documents".
        if (value.rfind("$HOME", 0) == 0)
            value = home.string() + value.substr(5);
        // A relative or empty value is passed over and the search goes on with later lines.
        if (!value.empty() && value.front() == '/')
            return value;
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string> ProcessEnvironment(const char* name) {
    if (const char* value = std::getenv(name))
        return std::string(value);
    return std::nullopt;
}

std::filesystem::path DocumentsFolder(const EnvironmentLookup& environment) {
    if (auto data = environment("KYT_DATA_DIR"); data && !data->empty())
        return *data;
    const std::filesystem::path home = homeFolder(environment);
    // Only an absolute path is taken; a relative one falls through to the user-dirs file.
    if (auto documents = environment("XDG_DOCUMENTS_DIR");
        documents && !documents->empty() && documents->front() == '/')
        return *documents;
    std::filesystem::path configHome = home / ".config";
    // A non-empty XDG_CONFIG_HOME replaces ~/.config as the place of user-dirs.dirs.
    if (auto config = environment("XDG_CONFIG_HOME"); config && !config->empty())
        configHome = *config;
    if (auto documents = documentsFromUserDirs(configHome, home))
        return *documents;
    return home / "Documents";
}

} // namespace kyt
