// A saved experiment document as it may be reopened: any bytes read into the tree of unit
// records, and the rows merged in time order as the document's tab does.
#include "experiment/document_reader.h"
#include "tests/fuzz/fuzz_input_file.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kyt;
    const TDocumentReadResult read = ReadDocument(fuzz::InputFile(data, size, "run.kyd"));
    if (!read.Document) {
        if (read.Error.empty())
            __builtin_trap(); // a refusal says why
        return 0;
    }
    std::string experiment, staff;
    MergeDocumentRows(*read.Document, &experiment, &staff);
    return 0;
}
