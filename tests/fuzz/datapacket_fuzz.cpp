// Documents, "TempData.xml" and "Presets.xml" as they may arrive: any bytes, read by the
// datapacket reader into the live table's and the presets' fields.
#include "experiment/datapacket_reader.h"
#include "experiment/dm.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kyt;
    static const std::filesystem::path file =
        std::filesystem::temp_directory_path() /
        ("kyt-datapacket-fuzz-" + std::to_string(::getpid()) + ".xml");
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    // The file road (blocks, slices) and the in-memory one must agree on what they accept.
    size_t fileRows = 0, textRows = 0;
    const TStoreResult fromFile = ReadDatapacket(
        file, [&](std::span<const TDatapacketAttribute>) { return ++fileRows, true; });
    const TStoreResult fromText =
        ReadDatapacketText(std::string_view(reinterpret_cast<const char*>(data), size),
                           [&](std::span<const TDatapacketAttribute>) { return ++textRows, true; });
    if (bool(fromFile) != bool(fromText) || (fromFile && fileRows != textRows))
        __builtin_trap();

    TDataTable live(Tdm::DevDataFields());
    live.CreateDataSet();
    LoadDatapacket(file, live);
    TDataTable presets(Tdm::PresetsFields());
    presets.CreateDataSet();
    LoadDatapacket(file, presets);
    return 0;
}
