#include "platform/safe_file_name.h"

namespace kyt {

std::string FileSafeName(std::string_view text) {
    std::string name(text);
    for (char& c : name)
        if (c == ':' || c == '/' || c == '\\' || c == '\0')
            c = '_';
    if (name == "." || name == "..")
        name.assign(name.size(), '_');
    return name;
}

} // namespace kyt
