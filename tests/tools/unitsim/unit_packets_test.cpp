/*
 * Checks the simulator's packet builders against the layout the host reads: fixed offsets for
 * every value, a checksum byte after the text, and terms split on '#' and ';'. Small helpers cut a
 * packet into text spans and into terms, so each test can compare both the whole text and single
 * fields. The last test sends OD values through the simulator's frequency inverse and back through
 * the host's ComputeOD to show that the two agree.
 */
#include "link/kyt_helpers.h"
#include "link/od_models.h"
#include "link/unit_packet.h"
#include "tools/unitsim/od_curve.h"
#include "tools/unitsim/unit_packets.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kyt::unitsim {
namespace {

// Bytes [first, first+count) as text. The iterators are not checked, so the caller keeps
// first+count within the packet.
std::string text(const std::vector<uint8_t>& packet, std::size_t first, std::size_t count) {
    return std::string(packet.begin() + std::ptrdiff_t(first),
                       packet.begin() + std::ptrdiff_t(first + count));
}

// The terms before the checksum, split where the host's tokenizer splits them.
std::vector<std::string> terms(const std::vector<uint8_t>& packet) {
    // Starts with one empty term so the bytes before any separator form the first term. Each '#'
    // or ';' opens a new term, so two separators in a row would give an empty term.
    std::vector<std::string> result(1);
    // Stops two bytes short of the end, which keeps the checksum and the byte after it out of the
    // last term. In the status packet the identity term ends at byte 54 and the checksum sits at
    // 55.
    for (std::size_t i = 0; i + 2 < packet.size(); ++i) {
        if (packet[i] == '#' || packet[i] == ';')
            result.emplace_back();
        else
            result.back() += char(packet[i]);
    }
    return result;
}

bool allDigits(const std::string& s) {
    // An empty string is rejected, so a term cut too short cannot pass as all digits.
    return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
}

// Each term holds exactly the digits the host reads at its positions (counted from 1).
void expectTermsReadable(const std::vector<uint8_t>& packet) {
    for (const std::string& term : terms(packet)) {
        SCOPED_TRACE(term);
        // Checks run from the most specific prefix down: "GL" before plain letters, and "T?"
        // before 'T', since "T?55" would otherwise be read as 'T' followed by non-digits. The
        // identity term has only its length checked, because it holds letters, '?' and possibly
        // padding spaces.
        if (term.rfind("GL", 0) == 0)
            EXPECT_TRUE(term.size() == 5 && allDigits(term.substr(2, 3)));
        else if (term[0] == 'T' && term[1] == '?')
            EXPECT_TRUE(term.size() == 4 && allDigits(term.substr(2, 2)));
        else if (term[0] == 'T')
            EXPECT_TRUE(term.size() == 4 && allDigits(term.substr(1, 3)));
        else if (term[0] == 'F')
            EXPECT_TRUE(term.size() == 6 && allDigits(term.substr(1, 5)));
        else if (term[0] == 'V' || term[0] == 'v')
            EXPECT_TRUE(term.size() == 5 && allDigits(term.substr(1, 4)));
        else if (term[0] == 'P' || term[0] == 'd' || term[0] == 'o')
            EXPECT_TRUE(term.size() == 3 && allDigits(term.substr(1, 2)));
        else if (term[0] == 's')
            EXPECT_TRUE(term.size() == 2 && allDigits(term.substr(1, 1)));
        else if (term[0] == 't')
            EXPECT_TRUE(term.size() == 4 && allDigits(term.substr(1, 3)));
        else if (term[0] == 'I')
            EXPECT_EQ(term.size(), 18u);
        else
            ADD_FAILURE() << "unexpected term";
    }
}

// Every value fits its field: 37.1 becomes "T371" in tenths, the ID has the full 14 characters and
// the version has 2, so the expected text below has no padding or clamping.
UnitReport sampleReport() {
    UnitReport report;
    report.temperature = 37.1f;
    report.velocity = 2000;
    report.settings = {37.0f, 1950, 10, 12, 20};
    report.runDigit = '1';
    report.deviceID = "KYT00000000042";
    report.firmwareVersion = "9H";
    return report;
}

TEST(UnitPackets, StatusPacketCarriesEveryValueWhereTheHostReadsIt) {
    const auto packet = StatusPacket(sampleReport());
    ASSERT_EQ(packet.size(), StatusPacketLength);
    // Offsets trace from this text: T371 is at 0–3, V2000 at 5–9, P10 at 11–13, v1950 at 15–19, s1
    // at 21–22, t370 at 24–27, d12 at 29–31, o20 at 33–35 and the identity term at 37–54. The
    // lines below read only the digits at those offsets.
    EXPECT_EQ(text(packet, 0, 55), "T371#V2000#P10#v1950#s1#t370#d12#o20#I?KYT000000000429H");
    EXPECT_EQ(packet[55], FrameCheckSum(packet.data(), 55));
    // Built by the packet builder's own rules: its terms give the same bytes back.
    EXPECT_EQ(BuildUnitPacket(terms(packet)), packet);
    expectTermsReadable(packet);

    EXPECT_EQ(text(packet, 12, 2), "10");
    EXPECT_EQ(text(packet, 16, 4), "1950");
    EXPECT_EQ(text(packet, 22, 1), "1");
    EXPECT_EQ(text(packet, 25, 3), "370");
    EXPECT_EQ(text(packet, 30, 2), "12");
    EXPECT_EQ(text(packet, 34, 2), "20");
    EXPECT_EQ(text(packet, 39, 14), "KYT00000000042");
}

// Whatever the values, every field keeps its width, so the fixed offsets never move.
TEST(UnitPackets, ValuesBeyondAFieldAreHeldToItsWidth) {
    // Each case changes one value of the sample report and names the offset and text it must
    // produce; every other field keeps its sample value.
    struct Case {
        const char* name;
        std::function<void(UnitReport&)> change;
        std::size_t offset;
        std::string expected;
    };
    // A cold reading switches to the "T?" form with two digits (5.5 gives "T?55"), while negative
    // and NaN readings fall to "T?00" and an oversized one to "T999". Numbers are zero-padded on
    // the left ("v0050"), a short ID is padded with spaces to 14 characters, a long ID is cut, and
    // the version is cut to two.
    const Case cases[] = {
        {"cold reading", [](UnitReport& r) { r.temperature = 5.5f; }, 0, "T?55"},
        {"below zero", [](UnitReport& r) { r.temperature = -3.0f; }, 0, "T?00"},
        {"too hot", [](UnitReport& r) { r.temperature = 150.0f; }, 0, "T999"},
        {"NaN reading", [](UnitReport& r) { r.temperature = std::nanf(""); }, 0, "T?00"},
        {"long period", [](UnitReport& r) { r.settings.period = 255; }, 11, "P99"},
        {"fast spin", [](UnitReport& r) { r.settings.velocity = 25500; }, 15, "v9999"},
        {"slow spin", [](UnitReport& r) { r.settings.velocity = 50; }, 15, "v0050"},
        {"set point tenths", [](UnitReport& r) { r.settings.temperature = 25.5f; }, 24, "t255"},
        {"negative set point", [](UnitReport& r) { r.settings.temperature = -5.5f; }, 24, "t000"},
        {"reverse spin off", [](UnitReport& r) { r.settings.rsPeriod = 0; }, 29, "d00"},
        {"small volume", [](UnitReport& r) { r.settings.volume = 5; }, 33, "o05"},
        {"short ID", [](UnitReport& r) { r.deviceID = "KYT7"; }, 39, "KYT7          9H"},
        {"long ID", [](UnitReport& r) { r.deviceID = "KYT000000000421234"; }, 39,
         "KYT000000000429H"},
        {"long version", [](UnitReport& r) { r.firmwareVersion = "9HX"; }, 53, "9H"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UnitReport report = sampleReport();
        c.change(report);
        const auto packet = StatusPacket(report);
        ASSERT_EQ(packet.size(), StatusPacketLength);
        EXPECT_EQ(text(packet, c.offset, c.expected.size()), c.expected);
        EXPECT_EQ(packet[55], FrameCheckSum(packet.data(), 55));
        expectTermsReadable(packet);
    }
}

TEST(UnitPackets, DataPacketPutsTheFrequencyBeforeTheIdentity) {
    const auto packet = DataPacket(sampleReport(), 600, 12345);
    ASSERT_EQ(packet.size(), DataPacketLength);
    EXPECT_LE(packet.size(), 64u);
    // The terms run GL600, T371, V2000, s1, F12345 and then the identity, so the 'F' sits at 20
    // and the checksum lands at 45.
    EXPECT_EQ(text(packet, 0, 45), "GL600#T371#V2000#s1#F12345#I?KYT000000000429H");
    EXPECT_EQ(packet[45], FrameCheckSum(packet.data(), 45));
    EXPECT_EQ(BuildUnitPacket(terms(packet)), packet);
    expectTermsReadable(packet);

    // Frequencies are held to five digits: above 99999 they read as 99999, and below zero as
    // 00000. A GL value past three digits reads 999.
    EXPECT_EQ(text(DataPacket(sampleReport(), 600, 123456), 20, 6), "F99999");
    EXPECT_EQ(text(DataPacket(sampleReport(), 600, -5), 20, 6), "F00000");
    EXPECT_EQ(text(DataPacket(sampleReport(), 1200, 7), 0, 5), "GL999");
}

// The inverse the simulator uses must be what the host's linear calibration undoes.
TEST(UnitPackets, HostReadsTheCurvesODBackThroughTheLinearCalibration) {
    // The table's linear model carries the same 0.1 and 1.3 as the calibration, and the same
    // blank, so the host's formula is exactly the one the simulator inverts.
    const LinearCalibration calibration{0.1, 1.3};
    const double blank = 48000;
    const TCoefficients table = {{20, formcurve::ModelLinear, blank, 0.1, 1.3}};
    const ODCurve curve = LogisticGrowth(0.05, 2.0, 0.7);
    for (const double hours : {0.0, 2.0, 5.0, 8.0, 20.0}) {
        SCOPED_TRACE(hours);
        const double od = curve(hours);
        // The frequency is a whole number, so the host's OD can differ from the curve's by that
        // rounding; the 0.002 tolerance allows for it.
        const long frequency = FrequencyForOD(blank, od, calibration);
        const TODResult host = ComputeOD(table, 20, frequency, 0);
        EXPECT_NEAR(double(host.Value), od, 0.002);
    }
    // The logistic curve starts at its first argument, 0.05, and levels off at its second, 2.0.
    EXPECT_NEAR(curve(0), 0.05, 1e-12);
    EXPECT_NEAR(curve(100), 2.0, 1e-9);

    // With the default calibration, OD 0 gives back the blank and OD 1 gives a tenth of it.
    // Results are held between 0 and 99999, and a NaN OD or a zero calibration gives 0.
    EXPECT_EQ(FrequencyForOD(50000, 0), 50000);
    EXPECT_EQ(FrequencyForOD(50000, 1), 5000);
    EXPECT_EQ(FrequencyForOD(50000, -2), 99999);
    EXPECT_EQ(FrequencyForOD(50000, 40), 0);
    EXPECT_EQ(FrequencyForOD(50000, std::nan("")), 0);
    EXPECT_EQ(FrequencyForOD(50000, 1, {0, 0}), 0);
}

} // namespace
} // namespace kyt::unitsim
