/*
 * Test doubles for the calibration window's views and services. FakeWindow and FakeUnitView keep
 * whatever the logic shows in public fields and return answers preset by the test. FakeTrash
 * records each path and deletes it, and CountingSound records each file played. FakeWindow creates
 * each FakeUnitView in CreateUnitFrame, keyed by the frame logic's ID, and points that view's
 * messages at the window's own list, so messages from every frame land in one place. FreeUnitFrame
 * destroys the view and removes its ID from order, which tracks the creation order of the live
 * frames.
 */
#pragma once

#include "calibration/calibration_window_logic.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kyt::test {

// Record what the calibration window and its unit frames show; answers come from the test.
using Label = IDeviceCalibrationView::TLabel;

struct FakeUnitView final : IDeviceCalibrationView {
    std::vector<std::string> volumes, standards;
    std::size_t volume = 0, standard = 0;
    bool idle = true;
    std::optional<bool> calibrated;
    void ShowVolumes(const std::vector<std::string>& v) override { volumes = v; }
    void ShowStandards(const std::vector<std::string>& s) override { standards = s; }
    std::size_t VolumeIndex() const override { return volume; }
    std::size_t StandardIndex() const override { return standard; }
    void SelectVolume(std::size_t i) override { volume = i; }
    void SelectStandard(std::size_t i) override { standard = i; }
    void SetIdle(bool i) override { idle = i; }
    void ShowCalibrated(bool c) override { calibrated = c; }
    void ShowLabel(Label, const std::string&) override {}
    void ShowMessage(const std::string& text) override { messages->push_back(text); }
    // The answer and the hook are both copied to locals first. If the hook destroys this view,
    // neither the return value nor the running std::function then belongs to freed memory.
    bool Confirm(const std::string& q) override {
        questions.push_back(q);
        const bool yes = answer;
        // The hook may free this view, as an unplug while a question waits frees the frame.
        if (const auto hook = whileAsked)
            hook();
        return yes;
    }
    // Set by FakeWindow::CreateUnitFrame. ShowMessage dereferences it, so a view made any other
    // way must set it before a message is shown.
    std::vector<std::string>* messages = nullptr;
    std::vector<std::string> questions;
    bool answer = true;
    std::function<void()> whileAsked;
};

struct FakeWindow final : ICalibrationTestView {
    bool visible = true, showOnlyConnected = true;
    std::vector<std::string> list, unitFiles, messages, questions;
    int selected = -1;
    // Starting from DefaultVolumes and DefaultStandards, the window shows the same initial entries
    // the logic uses.
    std::string nameText, label, volumesText = DefaultVolumes;
    int standards = DefaultStandards;
    TTemplate shown;
    bool templateVisible = false, locked = false, answer = true;
    std::optional<std::string> input;
    std::map<std::string, std::unique_ptr<FakeUnitView>> units;
    std::vector<std::string> order;
    int curveShown = 0;
    TMeasureSettings settings{3, 1, 1};

    bool IsVisible() const override { return visible; }
    void ShowCalibrations(const std::vector<std::string>& names, int s) override {
        list = names;
        selected = s;
    }
    // A selected index of -1, or any index past the list, means nothing is chosen.
    std::optional<std::string> SelectedCalibration() const override {
        if (selected < 0 || selected >= int(list.size()))
            return std::nullopt;
        return list[size_t(selected)];
    }
    std::string CalibrationNameText() const override { return nameText; }
    void SetCalibrationNameText(const std::string& t) override { nameText = t; }
    void SetCalibrationLabel(const std::string& t) override { label = t; }
    std::string VolumesText() const override { return volumesText; }
    void SetVolumesText(const std::string& t) override { volumesText = t; }
    int StandardsCount() const override { return standards; }
    void SetStandardsCount(int n) override { standards = n; }
    void ShowTemplate(const TTemplate& t) override { shown = t; }
    void SetTemplateVisible(bool v) override { templateVisible = v; }
    void SetTemplateLocked(bool l) override { locked = l; }
    void ShowUnitFiles(const std::vector<std::string>& f) override { unitFiles = f; }
    bool ShowOnlyConnected() const override { return showOnlyConnected; }
    TMeasureSettings Settings() const override { return settings; }
    void ShowMessage(const std::string& t) override { messages.push_back(t); }
    bool Confirm(const std::string& q) override {
        questions.push_back(q);
        return answer;
    }
    std::optional<std::string> InputCalibrationName() override { return input; }
    // The map key and the order entry are the ID exactly as the logic reports it.
    IDeviceCalibrationView& CreateUnitFrame(TDeviceCalibrationLogic& logic,
                                            const TDLQPort*) override {
        auto& view = units[logic.ID()];
        view = std::make_unique<FakeUnitView>();
        view->messages = &messages;
        order.push_back(logic.ID());
        return *view;
    }
    // The ID must be one that CreateUnitFrame recorded, because erasing the end iterator that
    // std::find returns for an unknown ID is undefined.
    void FreeUnitFrame(const std::string& id) override {
        units.erase(id);
        order.erase(std::find(order.begin(), order.end(), id));
    }
    std::vector<std::string> UnitOrder() const override { return order; }
    void ShowCurveWindow() override { ++curveShown; }

    // Test helper outside the interface: it selects the named entry as a click would, or sets -1
    // when the name is not listed.
    void Select(const std::string& name) {
        const auto it = std::find(list.begin(), list.end(), name);
        selected = it == list.end() ? -1 : int(it - list.begin());
    }
};

struct FakeTrash final : ITrash {
    std::vector<std::filesystem::path> trashed;
    // Deletes the path on disk so tests can check that the folder is gone, while trashed keeps the
    // record. It reports success every time.
    bool MoveToTrash(const std::filesystem::path& path) override {
        trashed.push_back(path);
        std::filesystem::remove_all(path);
        return true;
    }
};

struct CountingSound final : ISound {
    std::vector<std::string> played;
    void Play(const std::string& file) override { played.push_back(file); }
};

} // namespace kyt::test
