#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kyt {

// The Setup page's frames as the calibration-required dialog reaches them; the main window
// implements it.
class ICalibrationFrames {
public:
    virtual ~ICalibrationFrames() = default;
    // The device ID of every setup frame, in the page's order.
    virtual std::vector<std::string> FrameIDs() const = 0;
    // The IDs of the frames with no calibration chosen, in the page's order.
    virtual std::vector<std::string> FramesWithoutCalibration() const = 0;
    // Makes `name` the only and chosen calibration of the frame of `ID` and loads its file into
    // the unit; when the file does not load, the choice is cleared and the reason returned.
    virtual std::optional<std::string> SetCalibration(const std::string& ID,
                                                      const std::string& name) = 0;
    // Starts the run as Run does once every frame has a calibration.
    virtual void RunAllDevices() = 0;
};

class ICalibrationErrorView {
public:
    virtual ~ICalibrationErrorView() = default;
    virtual void ShowCalibrations(const std::vector<std::string>& names) = 0;
    virtual void ShowMessage(const std::string& text) = 0;
    virtual void CloseDialog() = 0;
};

// The dialog as Run reaches it.
class ICalibrationRequiredDialog {
public:
    virtual ~ICalibrationRequiredDialog() = default;
    // Shows the dialog modally; it starts the run itself when the operator sets a calibration.
    virtual void Execute() = 0;
};

inline constexpr const char* SelectCalibrationMessage = "Please select calibration.";

// The "Calibration" dialog shown when Run finds a frame without a calibration: it offers the
// calibrations that hold a file for every unit on the Setup page, sets the chosen one on every
// frame lacking one and starts the run.
class TFormCalibrationErrorLogic {
public:
    TFormCalibrationErrorLogic(ICalibrationErrorView& view, ICalibrationFrames& frames,
                               std::filesystem::path calibrationsFolder);

    // Refills the list; it runs each time the list drops down, so a calibration saved meanwhile
    // appears.
    void cbCalibrationDropDown();
    // "Set and Run" with the list's choice (-1 for none). A frame whose file does not load keeps
    // no choice, the error is shown and no run starts.
    void btnSetClick(int index);
    void btnCloseClick() { fView.CloseDialog(); }

    const std::vector<std::string>& Items() const { return fItems; }

private:
    ICalibrationErrorView& fView;
    ICalibrationFrames& fFrames;
    std::filesystem::path fFolder;
    std::vector<std::string> fItems;
};

} // namespace kyt
