/*
 * Recording fakes for the interfaces behind the setup page: charts, the Main page panel, device
 * frames, the Setup page, calibration files, unit windows and baseline and calibration units. Each
 * fake keeps in plain containers what it was last told, or appends its calls as strings, so tests
 * compare that state directly. FakePanelView can pass box checks back to a TDevMainPanel, and
 * FakeSetupView owns one FakeFrameView per frame name, replacing it when a frame of that name is
 * created again.
 */
#pragma once

#include "experiment/dev_main_panel.h"
#include "experiment/setup_frame_parties.h"
#include "experiment/setup_frames.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace kyt::test {

// The live charts as a list of series identifiers, in chart order.
struct FakeCharts final : ICurveCharts {
    // series is in chart order; titles, colors and shown are keyed by the index given when a
    // series was created or addressed, and swaps and moves do not rekey them.
    std::vector<std::string> series;
    std::map<int32_t, std::string> titles;
    std::map<int32_t, uint32_t> colors;
    std::map<int32_t, bool> shown;
    int swaps = 0;
    int moves = 0;

    void CreateSeries(const std::string& ID, uint32_t color, const std::string& title) override {
        series.push_back(ID);
        // The new series' index is size - 1 once it is appended.
        titles[int32_t(series.size()) - 1] = title;
        colors[int32_t(series.size()) - 1] = color;
    }
    void SetSeriesTitle(int32_t curve, const std::string& title) override { titles[curve] = title; }
    void SetSeriesColor(int32_t curve, uint32_t color) override { colors[curve] = color; }
    void SwapSeries(int32_t a, int32_t b) override {
        // at() throws std::out_of_range for an index past the list.
        std::swap(series.at(size_t(a)), series.at(size_t(b)));
        ++swaps;
    }
    void MoveSeries(int32_t from, int32_t to) override {
        // Copied before the erase; `to` counts in the list without the moved item, so {a, b, c}
        // with from 0 and to 2 gives {b, c, a}.
        const std::string moved = series.at(size_t(from));
        series.erase(series.begin() + from);
        series.insert(series.begin() + to, moved);
        ++moves;
    }
    void ShowSeries(int32_t curve, bool visible) override { shown[curve] = visible; }
};

// The Main page's panel as rows in flow order.
struct FakePanelView final : IDevMainPanelView {
    std::vector<TPanelRow> rows;
    std::vector<int32_t> arrows;
    bool showAll = true;
    TDevMainPanel* panel = nullptr; // box clicks go back to it, as the widgets' handlers do

    // Index of the first row with this ID; an unknown ID throws std::out_of_range, which each
    // setter, FreeRow and MoveRow pass on.
    size_t Row(const std::string& ID) const {
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].ID == ID)
                return i;
        throw std::out_of_range("no row " + ID);
    }
    void AddRow(const TPanelRow& row) override { rows.push_back(row); }
    void FreeRow(const std::string& ID) override { rows.erase(rows.begin() + long(Row(ID))); }
    void MoveRow(const std::string& ID, int32_t position) override {
        // The row is copied before it is erased, and position counts in the shortened list.
        const TPanelRow row = rows[Row(ID)];
        rows.erase(rows.begin() + long(Row(ID)));
        rows.insert(rows.begin() + position, row);
    }
    void SetRowColor(const std::string& ID, uint32_t color) override {
        rows[Row(ID)].color = color;
    }
    void SetRowName(const std::string& ID, const std::string& name) override {
        rows[Row(ID)].name = name;
    }
    void SetRowChecked(const std::string& ID, bool checked) override {
        rows[Row(ID)].checked = checked;
        // With a panel attached, a check change is reported back to it through CheckBoxClick, as a
        // widget's handler does.
        if (panel)
            panel->CheckBoxClick(ID, checked);
    }
    void AddArrow(int32_t t) override { arrows.push_back(t); }
    // std::erase removes every arrow equal to t.
    void FreeArrow(int32_t t) override { std::erase(arrows, t); }
    void FreeAll() override {
        rows.clear();
        arrows.clear();
    }
    void SetShowAll(bool checked) override { showAll = checked; }
};

// A frame's widgets: what they were last told.
struct FakeFrameView final : IDevFrameView {
    TDevFrameEditors shown;
    std::vector<std::string> warnings, informations, errors;
    int setAnimations = 0;
    TDLQPort* attached = nullptr;

    void ShowEditors(const TDevFrameEditors& editors) override { shown = editors; }
    void ShowWarning(const std::string& text) override { warnings.push_back(text); }
    void ShowInformation(const std::string& text) override { informations.push_back(text); }
    void ShowError(const std::string& text) override { errors.push_back(text); }
    void StartSetAnimation() override { ++setAnimations; }
    void AnimateRun(bool) override {}
    void AnimateAlarm() override {}
    void StopAlarm() override {}
    void AttachToPort(TDLQPort& port) override { attached = &port; }
};

// The Setup page: frames by name with their places.
struct FakeSetupView final : ISetupFramesView {
    std::map<std::string, std::unique_ptr<FakeFrameView>> frames;
    std::map<std::string, int32_t> lefts;
    std::map<std::string, std::string> numbers;
    std::map<int32_t, int32_t> arrows;
    int32_t devicePanel = 0;
    int32_t count = 0;
    bool timer = false;

    IDevFrameView& CreateFrame(TDevFrameLogic& logic, int32_t left,
                               const std::string& number) override {
        // operator[] makes or replaces the entry for this frame name; the returned reference lives
        // until FreeFrame or until a frame of the same name is created again.
        auto& view = frames[logic.Name()];
        view = std::make_unique<FakeFrameView>();
        lefts[logic.Name()] = left;
        numbers[logic.Name()] = number;
        return *view;
    }
    void FreeFrame(const std::string& name) override {
        // Forgets the frame and its place; numbers keeps the last number given.
        frames.erase(name);
        lefts.erase(name);
    }
    void MoveFrame(const std::string& name, int32_t left) override { lefts[name] = left; }
    void CreateArrow(int32_t n, int32_t left) override { arrows[n] = left; }
    void FreeArrow(int32_t n) override { arrows.erase(n); }
    void ShowArrowPicture(int32_t, TArrowPicture) override {}
    void PlaceDevicePanel(int32_t left) override { devicePanel = left; }
    void ShowFrameCount(int32_t n) override { count = n; }
    void ScrollFullyLeft() override {}
    void StartSwapTimer() override { timer = true; }
    void StopSwapTimer() override { timer = false; }
};

// Calibration folders under `root`, each file's models given by the test; a file registered as
// bad does not convert.
struct FakeCalibrationFiles final : ICalibrationFiles {
    // Each calibration is a folder under root holding one "<ID>.stdb" file per device.
    std::filesystem::path root;
    std::map<std::string, TCoefficients> models; // by file path
    std::vector<std::string> bad;

    void Add(const std::string& name, const std::string& ID, const TCoefficients& coefficients) {
        const std::filesystem::path file = FileOf(name, ID);
        std::filesystem::create_directories(file.parent_path());
        // Writes a line so the file exists for CalibrationsHolding; its coefficients come from
        // models, keyed by the same path string.
        std::ofstream(file) << "1\n";
        models[file.string()] = coefficients;
    }
    std::vector<std::string> CalibrationsHolding(const std::string& ID) const override {
        std::vector<std::string> names;
        // A missing root gives an empty list instead of a throw from directory_iterator.
        if (std::filesystem::exists(root))
            for (const auto& entry : std::filesystem::directory_iterator(root))
                if (std::filesystem::exists(entry.path() / (ID + ".stdb")))
                    names.push_back(entry.path().filename().string());
        return names;
    }
    std::filesystem::path FileOf(const std::string& name, const std::string& ID) const override {
        return root / name / (ID + ".stdb");
    }
    TCoefficients ToCoefficients(const std::filesystem::path& file) const override {
        // A path containing any string in bad throws, as a file that does not convert; a file
        // never added makes at() throw.
        for (const std::string& b : bad)
            if (file.string().find(b) != std::string::npos)
                throw std::runtime_error("bad calibration file");
        return models.at(file.string());
    }
};

struct RecordingUnitWindows final : IUnitWindows {
    std::vector<std::string> calls;
    void changeKYTnames3D(const std::string& ID, const std::string& name) override {
        calls.push_back("3d " + ID + " " + name);
    }
    bool OpenProfiling(const std::string& ID, const std::string&) override {
        calls.push_back("profiling " + ID);
        // Opening always succeeds.
        return true;
    }
    void OpenAdvancedMeasurement(TDLQPort&) override { calls.push_back("advanced"); }
    // Every source has a program to copy unless listed here.
    std::vector<std::string> withoutProgram;
    void CloneProfiling(const std::string& from, const std::string& to, const std::string&,
                        const std::function<bool()>& targetMayOpen) override {
        // Sources in withoutProgram return before targetMayOpen is asked.
        if (std::find(withoutProgram.begin(), withoutProgram.end(), from) != withoutProgram.end())
            return;
        // A clone is recorded only when the target may open.
        if (targetMayOpen())
            calls.push_back("clone " + from + " " + to);
    }
    void StopSound(const std::string& ID) override { calls.push_back("sound " + ID); }
};

struct RecordingUnits final : IBaselineUnits, ICalibrationUnits {
    // Both interfaces append to one list, so their calls keep their relative order.
    std::vector<std::string> calls;
    void Add(TDLQPort& port) override { calls.push_back("baseline " + port.IDDevice()); }
    void AddDevice(const std::string& ID) override { calls.push_back("add " + ID); }
    void RemoveDevice(const std::string& ID) override { calls.push_back("remove " + ID); }
};

} // namespace kyt::test
