#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace kyt::fuzz {

// Readers that take a file name read the input from a file of this process's own, named
// `name` (its extension may matter to the reader), in the temporary folder.
inline std::filesystem::path InputFile(const uint8_t* data, size_t size, const std::string& name) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("kyt-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / name;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    return file;
}

} // namespace kyt::fuzz
