#pragma once

namespace kyt {

class TFMain;
class TFormCalibrationTest;

// Creates the "Calibration" window and joins it to the main window: the calibration tool
// button, device changes, the setup frames' units and the parser's frequencies.
TFormCalibrationTest* CreateCalibrationWindow(TFMain& main);

} // namespace kyt
