#include "views/export_name.h"

#include "platform/safe_file_name.h"

#include <algorithm>
#include <cctype>

namespace kyt {

std::string ExportBaseName(std::string_view name, size_t reservedBytes) {
    static constexpr std::string_view Loaded = ".kyd (loaded)";
    std::string text;
    for (size_t i = 0; i < name.size();) {
        const bool match =
            name.size() - i >= Loaded.size() &&
            std::equal(Loaded.begin(), Loaded.end(), name.begin() + i, [](char a, char b) {
                return a == std::tolower(static_cast<unsigned char>(b));
            });
        if (match) {
            i += Loaded.size();
        } else {
            text += name[i];
            ++i;
        }
    }
    if (const auto slash = text.find_last_of("/\\"); slash != std::string::npos)
        text.erase(0, slash + 1);
    return FileSafeName(text, reservedBytes);
}

} // namespace kyt
