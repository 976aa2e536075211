// "Settings.ini" as it may be found: any text, read, changed and written back. A value written
// must read back exactly, and the lines it did not touch must stay.
#include "experiment/ini_file.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kyt;
    // The file's text, then (after the first NUL) a value written into "MainOptions"/"Path".
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t cut = input.find('\0');
    const std::string_view text = input.substr(0, cut);
    const std::string_view value = cut == std::string_view::npos ? "" : input.substr(cut + 1);

    TIniFile settings(text);
    settings.ReadString("MainOptions", "Path");
    const std::string before = settings.Text();
    if (!settings.WriteString("MainOptions", "Path", value)) {
        if (settings.Text() != before)
            __builtin_trap(); // a refused value changes nothing
        return 0;
    }
    if (TIniFile(settings.Text()).ReadString("MainOptions", "Path") != value)
        __builtin_trap();
    return 0;
}
