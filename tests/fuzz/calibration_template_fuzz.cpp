// A calibration template and a frequency file as they may be found: any bytes read as a template
// (refused with its message or read), turned into a unit frame's volumes and arrays, and the
// same bytes read as that unit's frequency file.
#include "calibration/calibration_curve.h"
#include "calibration/calibration_template.h"
#include "calibration/calibration_text.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kyt;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Tarr arr;
    try {
        const TTemplate tmpl = ParseTemplate(text, "fuzz");
        FillArray(arr, VolumeEntries(tmpl), false);
        AllStandardsFilled(tmpl);
        TemplateLines(tmpl);
    } catch (const ETemplateError&) {
        // Refused with its message: what the window shows.
    }
    ApplyHertzLines(TextLines(text), arr);
    MissingStandardsText(arr);
    for (TCalibrationCurve& curve : arr) {
        curve.CalcODNormal();
        FitInput(curve);
    }
    HertzFileLines(arr);
    return 0;
}
