#include "platform/safe_file_name.h"

namespace kyt {

namespace {

bool IsContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

} // namespace

std::string_view CutOnCharacterBoundary(std::string_view text, size_t maxBytes) {
    if (text.size() <= maxBytes)
        return text;
    // Back over the continuation bytes of the character the limit falls into (at most three);
    // bytes that are not UTF-8 are cut where the limit falls.
    size_t end = maxBytes;
    for (int back = 0; back < 3 && end > 0 && IsContinuationByte(text[end]); ++back)
        --end;
    if (IsContinuationByte(text[end]))
        end = maxBytes;
    return text.substr(0, end);
}

std::string FileSafeName(std::string_view text, size_t reservedBytes) {
    const size_t room = reservedBytes < MaxFileNameBytes ? MaxFileNameBytes - reservedBytes : 0;
    std::string name(CutOnCharacterBoundary(text, room));
    for (char& c : name)
        if (c == ':' || c == '/' || c == '\\' || c == '\0')
            c = '_';
    if (name == "." || name == "..")
        name.assign(name.size(), '_');
    return name;
}

} // namespace kyt
