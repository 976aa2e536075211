/*
 * Builds the calibration window and ties it to the main window in both directions: the main logic
 * gets the window's measurement logic, the window's logic gets the main experiment units, and the
 * setup frames get an adapter that forwards device additions and removals. The window and the
 * adapter are reached through QPointer, so the adapter's calls and the two lambdas handed to the
 * main window do nothing once the window is destroyed.
 */
#include "app/calibration_wiring.h"

#include "calibration/ui/form_calibration_test.h"
#include "experiment/setup_frame_parties.h"
#include "experiment/ui/main_window.h"
#include "experiment/ui/setup_shell.h"
#include "link/ui/qt_scheduler.h"
#include "platform/ui/qt_sound.h"

#include <QPointer>

namespace kyt {

namespace {

// The setup frames' calls into the calibration window, while it exists.
class TCalibrationUnits final : public QObject, public ICalibrationUnits {
public:
    // The window is the adapter's QObject parent, so the adapter is deleted with it.
    explicit TCalibrationUnits(TFormCalibrationTest* window) : QObject(window), window_(window) {}
    void AddDevice(const std::string& ID) override {
        if (window_)
            window_->Logic().AddDevice(ID);
    }
    void RemoveDevice(const std::string& ID) override {
        if (window_)
            window_->Logic().RemoveDevice(ID);
    }

private:
    QPointer<TFormCalibrationTest> window_;
};

} // namespace

TFormCalibrationTest* CreateCalibrationWindow(TFMain& main) {
    // The scheduler and the sound belong to the window: created before it, freed after it.
    auto* scheduler = new QtScheduler(&main);
    // Parented to the main window rather than the calibration window, so it is destroyed after the
    // window.
    auto* sound = new QtSound({}, &main);
    auto* window =
        new TFormCalibrationTest(main.Context(), main.Logic().ApplDir(), *scheduler, *sound, &main);
    window->setWindowFlag(Qt::Window);
    main.Logic().SetCalibrationMeasurement(&window->Logic());
    window->Logic().SetExperiment(&main.Logic().ExperimentUnits());
    main.Setup().SetCalibrationUnits(new TCalibrationUnits(window));
    QPointer<TFormCalibrationTest> guarded(window);
    main.SetCalibrationWindow(
        [guarded] {
            if (!guarded)
                return;
            guarded->show();
            guarded->raise();
            guarded->activateWindow();
        },
        [guarded] {
            if (guarded)
                guarded->Logic().ShowOnlyConnectedDevices();
        });
    return window;
}

} // namespace kyt
