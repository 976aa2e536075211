// A profiling program file as it may be found: any bytes read as a program; a program that reads
// is written again and must read back exactly as it was (or be refused for a character the file
// cannot hold).
#include "experiment/profiling_files.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kyt;
    std::string error;
    const auto program =
        ParseProgramFile(std::string_view(reinterpret_cast<const char*>(data), size), error);
    if (!program)
        return 0;
    std::string bytes;
    if (!ProgramFileBytes(*program, bytes))
        return 0;
    const auto again = ParseProgramFile(bytes, error);
    if (!again || !(*again == *program))
        __builtin_trap();
    return 0;
}
