// The curve-fit window's graph configuration file as it may be found: any bytes read into the
// graph settings and the library's curve styles; settings that read can be written again.
#include "calibration/graph_settings.h"
#include "tests/fuzz/fuzz_input_file.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kyt;
    TGraphSettings settings;
    const std::filesystem::path file = fuzz::InputFile(data, size, "graph.gcf");
    if (ReadGraphConfig(file, settings).empty())
        WriteGraphConfig(file, settings);
    return 0;
}
