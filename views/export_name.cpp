/*
 * Builds the file names that export dialogs offer and accept. ExportBaseName cleans an experiment
 * or document name before FileSafeName shortens it. FilterSuffix reads the extension out of one
 * save-dialog filter, and WithFilterSuffix uses it to decide whether a chosen file name already
 * ends in a suitable extension or needs one appended.
 */
#include "views/export_name.h"

#include "platform/safe_file_name.h"

#include <algorithm>
#include <cctype>

namespace kyt {

std::string ExportBaseName(std::string_view name, size_t reservedBytes) {
    static constexpr std::string_view Loaded = ".kyd (loaded)";
    std::string text;
    for (size_t i = 0; i < name.size();) {
        // The pattern is lowercase, so lowering only the name's character makes the match
        // case-insensitive; every occurrence is removed, so "a.kyd (loaded).KYD (Loaded)" becomes
        // "a".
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
    // Everything up to the last '/' or '\', whichever comes later, is dropped.
    if (const auto slash = text.find_last_of("/\\"); slash != std::string::npos)
        text.erase(0, slash + 1);
    return FileSafeName(text, reservedBytes);
}

std::string FilterSuffix(std::string_view filter) {
    const size_t star = filter.find("*.");
    if (star == std::string_view::npos)
        return {};
    size_t end = star + 2;
    // Only letters and digits count as the suffix, so "All files (*.*)" or "(*.)" gives "".
    while (end < filter.size() && std::isalnum(static_cast<unsigned char>(filter[end])))
        ++end;
    return end > star + 2 ? std::string(filter.substr(star + 1, end - star - 1)) : std::string();
}

std::string WithFilterSuffix(std::string_view name, std::string_view filters,
                             std::string_view chosen) {
    const auto endsWith = [&](const std::string& suffix) {
        // The name must be longer than the suffix, so a name that is only ".xls" still gets one
        // appended; letter case is ignored.
        return !suffix.empty() && name.size() > suffix.size() &&
               std::equal(suffix.rbegin(), suffix.rend(), name.rbegin(), [](char a, char b) {
                   return std::tolower(static_cast<unsigned char>(a)) ==
                          std::tolower(static_cast<unsigned char>(b));
               });
    };
    std::string first;
    // With <= an empty `filters` still runs once on an empty segment; after the last segment start
    // jumps past the end and the loop stops.
    for (size_t start = 0; start <= filters.size();) {
        size_t end = filters.find(";;", start);
        if (end == std::string_view::npos)
            end = filters.size();
        const std::string suffix = FilterSuffix(filters.substr(start, end - start));
        if (endsWith(suffix))
            return std::string(name);
        // `first` keeps the first non-empty suffix, since a filter without one leaves it empty.
        if (first.empty())
            first = suffix;
        start = end + 2;
    }
    const std::string suffix = chosen.empty() ? first : FilterSuffix(chosen);
    // A chosen filter without a suffix falls back to the first filter's; with none anywhere the
    // name comes back unchanged.
    return std::string(name) + (suffix.empty() ? first : suffix);
}

} // namespace kyt
