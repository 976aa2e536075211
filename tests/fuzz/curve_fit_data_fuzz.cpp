// The curve-fit window's data file as it may be found: any bytes read as a data set.
#include "calibration/curve_fit_data.h"
#include "tests/fuzz/fuzz_input_file.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kyt;
    TCurveFitData points;
    const std::string error = ReadDataFile(fuzz::InputFile(data, size, "data.dat"), points);
    // A data set that reads holds the points it says it holds.
    if (error.empty() && (points.N < 0 || points.X.size() <= size_t(points.N) ||
                          points.Y.size() <= size_t(points.N)))
        __builtin_trap();
    return 0;
}
