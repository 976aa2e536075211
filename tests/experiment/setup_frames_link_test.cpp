// "Unit found" as the main window handles it, with the device link joined: the setup frame's
// Init puts the unit's calibration into its port before the next packet is parsed, so that
// packet's OD is computed with it.
#include "experiment/dm.h"
#include "experiment/main_logic.h"
#include "experiment/setup_frames.h"
#include "experiment/system_critical.h"
#include "link/unit_packet.h"
#include "tests/experiment/fake_main_view.h"
#include "tests/experiment/setup_fakes.h"
#include "tests/support/manual_clock.h"
#include "tests/support/queue_poster.h"
#include "tests/support/temp_folder.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kyt {
namespace {

const std::string UnitA = "KYT00000000001";
const std::string LineA = "/dev/ttyKYT1";

std::vector<uint8_t> Packet(const std::vector<std::string>& extra) {
    std::vector<std::string> terms = {"T370", "V2000", "P10", "v2000", "s1", "t370", "d12", "o20"};
    terms.insert(terms.end(), extra.begin(), extra.end());
    terms.push_back("I?" + UnitA + "9H");
    return BuildUnitPacket(terms);
}

TEST(SetupFramesLink, UnitFoundLoadsTheCalibrationBeforeTheNextPacket) {
    test::TempFolder documents;
    test::ManualClock clock;
    test::QueuePoster poster;
    test::FakeMainView view;
    TSystemCritical critical;
    TMainLogic logic{view,   critical,         clock,
                     poster, documents.path(), [] { return std::vector<std::string>{LineA}; }};
    ASSERT_TRUE(logic.Activate(""));

    test::FakeCharts charts;
    test::FakePanelView panelView;
    TDevMainPanel panel{panelView, charts, logic.Context().PortList, &logic.Discovery()};
    test::FakeCalibrationFiles files;
    files.root = documents.path() / "Calibrations";
    // The identity line at a blank of 50000 Hz: a unit OD of log10(50000 / F) is the OD.
    files.Add("Sim", UnitA, {{20, 1, 50000, 0, 1}});
    test::FakeSetupView setupView;
    TSetupFrames frames{logic.Context(), logic.Control(), logic.Discovery(),
                        setupView,       panel,           files};
    view.onUnitFound = [&](TDLQPort& port) { frames.UnitFound(port); };

    ReceivePath& path = logic.Context().Receiver;
    const auto receive = [&](const std::vector<uint8_t>& chunk) {
        path.commPortNotify(LineA);
        path.commReceiveData(chunk.data(), uint16_t(chunk.size()));
    };
    receive(Packet({}));
    poster.drain();
    TDLQPort* port = logic.Context().PortList.FindPort(LineA);
    ASSERT_NE(port, nullptr);
    ASSERT_EQ(port->GetCoefficients().size(), 1u);

    receive(Packet({"F05000"}));
    poster.drain();
    const TDataTable& table = logic.Context().dm.DevData();
    ASSERT_GT(table.RecordCount(), 0u);
    const size_t last = table.RecordCount() - 1;
    EXPECT_EQ(table.AsInteger(last, DevDataField::event), int(TPortEvent::peData));
    EXPECT_NEAR(table.AsFloat(last, DevDataField::od), 1.0, 1e-4);
}

} // namespace
} // namespace kyt
