#pragma once

#include "calibration/calibration_file.h"
#include "calibration/calibration_text.h"

#include <cmath>
#include <string>
#include <vector>

namespace kyt::test {

// The "Demo" calibration of unit 00000000000123: seven standards measured at 10 and 15 ml.
struct DemoVolume {
    int ml;
    std::vector<long double> frequencies; // standard 0 is the blank
};

inline const std::string DemoUnit = "00000000000123";
inline const std::vector<double> DemoODs{0, 0.5, 1, 2, 3, 4, 5};
inline const DemoVolume Demo10{10, {20000, 15000, 11000, 6500, 4000, 2600, 1700}};
inline const DemoVolume Demo15{15, {19000, 14000, 10000, 5800, 3500, 2200, 1500}};

// The points of a volume: x the unit OD log10(blank / frequency), y the standard OD.
inline std::vector<double> DemoUnitODs(const DemoVolume& v) {
    std::vector<double> x;
    for (long double f : v.frequencies)
        x.push_back(double(std::log10(v.frequencies[0] / f)));
    return x;
}

inline std::string LabelledList(const std::string& label, const std::vector<double>& values) {
    std::vector<std::string> items{label};
    for (double v : values)
        items.push_back(GeneralText(v));
    return CommaText(items);
}

inline std::string DemoStdNumLine() {
    return "Std#,0,1,2,3,4,5,6";
}
inline std::string DemoStdODLine() {
    return LabelledList("Std OD", DemoODs);
}
inline std::string DemoUnitODLine(const DemoVolume& v) {
    return LabelledList("Unit OD", DemoUnitODs(v));
}

// The file the Demo calibration gives with "Linear Gauss" chosen for both volumes.
inline const char* DemoLinearFile =
    "\xEF\xBB\xBF"
    "2\r\n"
    "@10\r\n"
    "20000\r\n"
    "Std#,0,1,2,3,4,5,6\r\n"
    "\"Std OD\",0,0.5,1,2,3,4,5\r\n"
    "\"Unit OD\",0,0.1249387366083,0.259637310505756,0.488116639021126,0.698970004336019,"
    "0.886056647693163,1.07058107428571\r\n"
    "Linear Gauss y = a + b.x\r\n"
    "a=-0.131258092118792,b=4.65346051228961\r\n"
    "@15\r\n"
    "19000\r\n"
    "Std#,0,1,2,3,4,5,6\r\n"
    "\"Std OD\",0,0.5,1,2,3,4,5\r\n"
    "\"Unit OD\",0,0.132625565274591,0.278753600952829,0.515325607389892,0.734685556602553,"
    "0.936330920130623,1.10266234189715\r\n"
    "Linear Gauss y = a + b.x\r\n"
    "a=-0.153246438371521,b=4.47865056566589\r\n";

} // namespace kyt::test
