/*
 * Provides two test doubles for the best-fit window. FakeCurveView stores each view call in a
 * public field: `busy` keeps the full SetBusy sequence, and `selected` and `currentVolume` start
 * at 99 so a missing selection stands out. DemoFrame plays the Demo unit's calibration frame for
 * the two volumes. PrepareVolume builds that volume's points and lines from the demo fixture and
 * hands them to the logic's SetUp, which is what sets the logic working. The `written` and
 * `calibrated` fields count the logic's Written and Closed calls back into the frame.
 */
#pragma once

#include "calibration/form_curve_logic.h"
#include "tests/calibration/demo_fixture.h"

#include <string>
#include <vector>

namespace kyt::test {

// Records what the best-fit window logic shows.
class FakeCurveView final : public IFormCurveView {
public:
    void ShowFormulaNames(const std::vector<std::string>& n) override { names = n; }
    void SelectFormula(std::size_t index) override { selected = index; }
    void SetFormulaListEnabled(bool enabled) override { listEnabled = enabled; }
    void ShowParameters(const std::vector<std::string>& lines) override { parameters = lines; }
    void ShowCorrelations(const std::vector<std::string>& lines) override { correlations = lines; }
    void ShowChart(const TCurveChart& c) override { chart = c; }
    void ShowVolumes(const std::vector<int>& v, std::size_t current) override {
        volumes = v;
        currentVolume = current;
    }
    void SetBusy(bool b) override { busy.push_back(b); }
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    void CloseWindow() override { ++closed; }

    std::vector<std::string> names, parameters, correlations, messages;
    std::size_t selected = 99, currentVolume = 99;
    bool listEnabled = false;
    TCurveChart chart;
    std::vector<int> volumes;
    std::vector<bool> busy;
    int closed = 0;
};

// The Demo unit's calibration frame: volumes 10 and 15 ml, standards as the fixture has them.
class DemoFrame final : public ICurveUnitFrame {
public:
    DemoFrame(TFormCurveLogic& logic, std::filesystem::path calibrationFile,
              std::filesystem::path frequencyFolder)
        : logic_(logic), file_(std::move(calibrationFile)), folder_(std::move(frequencyFolder)) {}

    std::vector<int> Volumes() const override { return {10, 15}; }
    void PrepareVolume(std::size_t k) override {
        // Any k other than 0 gives the 15 ml volume.
        const DemoVolume& v = k == 0 ? Demo10 : Demo15;
        TCurveVolume volume;
        volume.id = DemoUnit;
        volume.ml = v.ml;
        volume.count = 2;
        volume.i0 = float(v.frequencies[0]);
        volume.stdNum = DemoStdNumLine();
        volume.stdOD = DemoStdODLine();
        volume.unitOD = DemoUnitODLine(v);
        volume.path = file_;
        volume.x = DemoUnitODs(v);
        // An empty `ods` keeps the fixture's standard ODs as the y values; a test fills it to feed
        // other standards to the fits.
        volume.y = ods.empty() ? DemoODs : ods;
        logic_.SetUp(*this, volume);
    }
    std::filesystem::path CalibrationFile() const override { return file_; }
    std::filesystem::path FrequencyFolder() const override { return folder_; }
    void Written() override { ++written; }
    void Closed(bool c) override { calibrated.push_back(c); }

    std::vector<double> ods; // standard ODs in place of the fixture's
    int written = 0;
    std::vector<bool> calibrated;

private:
    TFormCurveLogic& logic_;
    std::filesystem::path file_, folder_;
};

} // namespace kyt::test
