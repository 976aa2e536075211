#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace kyt {

// Replaces `target` with `contents` so that a crash or a full disk never leaves half a file: the
// bytes go to a temporary file in the same folder, are flushed to disk and renamed over the
// target. On failure the previous file is untouched, the temporary file is removed, `error` (when
// given) says why, and false is returned.
bool WriteFileAtomically(const std::filesystem::path& target, std::string_view contents,
                         std::string* error = nullptr);

// Copies `source` over `target` the same way.
bool CopyFileAtomically(const std::filesystem::path& source, const std::filesystem::path& target,
                        std::string* error = nullptr);

} // namespace kyt
