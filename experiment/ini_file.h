#pragma once

#include "experiment/store_result.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kyt {

// A small settings file of "[section]" headers and "key=value" lines. Names are matched ignoring
// ASCII case; values are taken without their surrounding blanks and one pair of surrounding
// quotes, and written so that they read back exactly. Lines it does not change (comments, other
// sections) are kept as they were.
class TIniFile {
public:
    TIniFile() = default;
    explicit TIniFile(std::string_view text);

    // Reads `path`; a missing file gives an empty settings file.
    static TStoreResult Load(const std::filesystem::path& path, TIniFile& out);
    // Writes the text to `path`, replacing the file whole or not at all.
    TStoreResult Save(const std::filesystem::path& path) const;

    std::string ReadString(std::string_view section, std::string_view key,
                           std::string_view fallback = {}) const;
    // Fails (changing nothing) for a value holding a line break, which one line cannot carry.
    TStoreResult WriteString(std::string_view section, std::string_view key,
                             std::string_view value);

    std::string Text() const;

private:
    std::vector<std::string> lines_;
};

} // namespace kyt
