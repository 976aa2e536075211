// "models.txt" as it may be found: any bytes read as the user-function list, each line then
// compiled and tried once as the dialog does.
#include "calibration/regression_model_choice.h"
#include "tests/fuzz/fuzz_input_file.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kyt;
    for (const std::string& line : ReadUserFunctionList(fuzz::InputFile(data, size, "models.txt")))
        CheckUserFunction(line);
    return 0;
}
