#include "experiment/experiment_readings.h"

#include "experiment/experiment_control.h"
#include "experiment/kyt_context.h"

namespace kyt {

bool TExperimentReadings::BelongsToExperiment(const std::string& ID) {
    return fMeasured.find(ID) == fMeasured.end();
}

std::optional<std::string> TExperimentReadings::RunningName(const std::string& ID) {
    const TDLQPort* port = fContext.PortList.FindID(ID);
    if (!port || (port->PortState() != TPortState::posRunning &&
                  port->PortState() != TPortState::posDelStart))
        return std::nullopt;
    return port->NickName();
}

void TExperimentReadings::StopPart(const std::string& ID) {
    TDLQPort* port = fContext.PortList.FindID(ID);
    if (!port)
        return;
    // Stopped and no longer asked to run: the measurement that follows runs and stops the unit
    // itself, and neither the run reconciliation nor the merge may start or stop it meanwhile.
    fContext.deviceList.Delete(port->IDDevice());
    port->SetPortState(TPortState::posReady);
    fControl.ForceStopOneDeviceFromKYT(port->IDDevice());
    fControl.StartStopButtons();
}

void TExperimentReadings::Measuring(const std::string& ID, bool measuring) {
    if (measuring) {
        ++fMeasured[ID];
        return;
    }
    const auto it = fMeasured.find(ID);
    if (it != fMeasured.end() && --it->second <= 0)
        fMeasured.erase(it);
}

} // namespace kyt
