#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kyt {

// A calibration template: data folder + "Calibrations/" + name + "/" + name, no extension. Line
// 0 the number of volumes V; then per volume "@" + the volume as typed, the standard numbers
// ("Std#,0,1,..") and the standards' ODs ("\"Std OD\",0,..") as comma lists. UTF-8 with a
// byte-order mark, CR LF after every line.

inline constexpr const char* StdNumHeader = "Std#";
inline constexpr const char* StdODHeader = "Std OD";
inline constexpr const char* FillAllStandardsMessage = "Please fill all standards.";
inline constexpr const char* DefaultVolumes = "10 15 20 25 30";
inline constexpr int DefaultStandards = 7;

// A template that cannot be read; the message names the file.
class ETemplateError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One volume tab: its grid's first two columns without their headers.
struct TTemplateVolume {
    std::string volume;              // as typed, without " ml"
    std::vector<std::string> stdNum; // "0", "1", ...
    std::vector<std::string> stdOD;  // standard 0 first; "" where not typed yet

    friend bool operator==(const TTemplateVolume&, const TTemplateVolume&) = default;
};
using TTemplate = std::vector<TTemplateVolume>;

// The volumes typed, split at runs of spaces.
std::vector<std::string> SplitVolumes(std::string_view text);

// The tabs "Form Standards Template" builds: per volume `standards` rows numbered from 0, the
// blank's OD "0" and the others empty.
TTemplate BuildTemplate(std::string_view volumes, int standards);

// A grid's rows set to `standards` (at least 1): rows that remain keep their ODs, new ones are
// empty, and the numbers run 0 .. standards-1.
void SetStandardCount(TTemplateVolume& volume, int standards);

// The file's lines; Add writes its first template this way, with the empty ODs.
std::vector<std::string> TemplateLines(const TTemplate& tmpl);
// Whether every OD is filled (the writer refuses otherwise with FillAllStandardsMessage).
bool AllStandardsFilled(const TTemplate& tmpl);

// Reads a template's text; `name` names the file in errors. A first line that is not a count,
// or fewer lines than the count needs, is refused. Volumes may hold different numbers of
// standards.
TTemplate ParseTemplate(std::string_view contents, const std::string& name);
TTemplate ReadTemplateFile(const std::filesystem::path& path);
// Whole or not at all, creating the calibration's folder; false with `error` set when it could
// not be written.
bool WriteTemplateFile(const std::filesystem::path& path, const TTemplate& tmpl,
                       std::string* error);

// "Copy Standard ODs to All Volumes": false, changing nothing, when a volume has another number
// of standards than `ods`; else every volume takes them.
bool CopyAllValuesToAll(TTemplate& tmpl, const std::vector<std::string>& ods);

// The volumes as the volume edit shows them after reading: joined by single spaces.
std::string VolumesText(const TTemplate& tmpl);

// A unit frame's volume list: per volume "<volume>=<ODs as a comma list>", standard 0 first.
std::vector<std::string> VolumeEntries(const TTemplate& tmpl);

// Keys the operator may type. The volume edit takes digits, space and Backspace; a standards
// cell takes digits, Backspace and one '.' (none while `cellText` holds one already).
inline constexpr char BackspaceKey = '\b';
bool VolumesKeyAllowed(char key);
bool StandardKeyAllowed(char key, std::string_view cellText);

} // namespace kyt
