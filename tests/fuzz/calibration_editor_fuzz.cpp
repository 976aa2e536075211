// A calibration file as the calibration editor reads it: any bytes loaded, then every volume
// selected, its grid, curves and chart shown.
#include "calibration/calibration_editor.h"
#include "tests/fuzz/fuzz_input_file.h"

#include <cstddef>
#include <cstdint>
#include <functional>

namespace {

using namespace kyt;

struct TView final : IEditorView {
    std::size_t volumes = 0;
    void ShowVolumes(const std::vector<std::string>& items, std::size_t) override {
        volumes = items.size();
    }
    void ShowGrid(const std::vector<TStdRow>&) override {}
    void ShowCurves(const std::vector<std::string>&, std::size_t) override {}
    void ShowFit(const std::vector<std::string>&, const std::vector<std::string>&) override {}
    void ShowChart(const TEditorChart&) override {}
    void AddReading(const std::string&, const std::string&, const std::string&) override {}
    void SetBusy(bool) override {}
    void ShowMessage(const std::string&) override {}
    bool Confirm(const std::string&) override { return false; }
    std::optional<std::filesystem::path> AskSaveFile(const std::filesystem::path&,
                                                     const std::string&) override {
        return std::nullopt;
    }
};

struct TNoUnit final : IEditorUnit {
    bool Connected(const std::string&) override { return false; }
    void Measure(const std::string&) override {}
    void StopDevice(const std::string&) override {}
};

// Work posted to the GUI thread is dropped: only reading is fuzzed here.
struct TDropPoster final : IPoster {
    void post(std::function<void()>) override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TView view;
    TDropPoster poster;
    TNoUnit unit;
    TFormEditorLogic editor(view, poster, unit);
    editor.LoadCalibrationFile(fuzz::InputFile(data, size, "KYT00000000001.stdb"));
    for (std::size_t k = 0; k < view.volumes; ++k)
        editor.cbMLSelect(k);
    return 0;
}
