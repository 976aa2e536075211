/*
 * Builds the parties the unit windows share; each port lookup asks the main logic's port list by
 * ID when it is called, not once at construction.
 */
#include "experiment/ui/unit_run_parties.h"

#include "experiment/main_logic.h"

namespace kyt {

TUnitRunParties::TUnitRunParties(TMainLogic& main)
    : sender(scheduler,
             [&main](const std::string& ID) { return main.Context().PortList.FindID(ID); }),
      advanced(
          scheduler, sender,
          [&main](const std::string& ID) { return main.Context().PortList.FindID(ID); },
          [&main](const std::string& line, TTimeStamp at) {
              main.Context().Receiver.Tracer().Add(line, at);
          }),
      findPort([&main](const std::string& ID) { return main.Context().PortList.FindID(ID); }) {}

} // namespace kyt
