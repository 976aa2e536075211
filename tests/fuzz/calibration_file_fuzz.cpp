// A unit's calibration file as it may be found: any bytes, split into blocks, turned into the
// port's calibration table, and ODs computed from that table as the OD step does.
#include "calibration/calibration_file.h"
#include "link/od_models.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kyt;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const TCoefficients table = ToCoefficients(ParseCalibrationFile(text, "fuzz.stdb"));
        for (const float volume : {10.0f, 12.5f, 300.0f})
            for (const long double frequency : {0.0L, 1.0L, 20000.0L, 1e30L})
                ComputeOD(table, volume, frequency, 0.05L);
    } catch (const ECalibrationFileError&) {
        // Refused with its message: what the setup frame shows.
    }
    return 0;
}
