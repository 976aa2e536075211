// The frame parser against the recording stand-in for the serial component (fake_comm32.cpp), so
// the display codes and re-sent commands a packet causes can be read back.
#include "link/dlq_port.h"
#include "link/frame_parser.h"
#include "link/kyt_globs.h"
#include "link/unit_packet.h"
#include "tests/link/fake_comm32.h"
#include "tests/link/parser_fakes.h"
#include "tests/support/queue_poster.h"

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace kyt {
namespace {

using Bytes = std::vector<uint8_t>;

const std::string UnitA = "KYT00000000001";
const std::string UnitB = "KYT00000000002";
const std::string UnitC = "KYT00000000003";
const std::string UnitD = "KYT00000000004";
const std::string UnitE = "KYT00000000005";

// An identity term is "I?" followed directly by the ID and the two-character firmware version; the
// version defaults to 9H, the one AddUnit gives its ports.
std::string IdentityTerm(const std::string& id, const std::string& version = "9H") {
    return "I?" + id + version;
}

// The terms joined by '#', without checksum: the parser never looks at it.
Bytes Terms(const std::vector<std::string>& terms) {
    // Builds the packet body only, with no added bytes: {"T371", "V2000"} gives the ten bytes
    // T371#V2000, and an empty list gives no bytes at all.
    Bytes bytes;
    for (size_t i = 0; i < terms.size(); ++i) {
        if (i > 0)
            bytes.push_back('#');
        bytes.insert(bytes.end(), terms[i].begin(), terms[i].end());
    }
    return bytes;
}

// Fixture for every test here: a queue poster for the ports, the globals holding the port list, a
// parser bound to those globals, and fake parties whose recorded calls (woken, rejected, found,
// shown and so on) the tests read back.
class FrameParserTest : public ::testing::Test {
protected:
    // The hooks are set in the constructor body, after every member is built, so the parser
    // reports to parties from its first parse on.
    FrameParserTest() { parser.SetHooks(parties.Hooks()); }

    // A started port with an identified unit: 20 ml, linear calibration OD = 0.5 + 2 x with a
    // blank of 50000 Hz, so 5000 Hz reads as OD 2.5.
    TDLQPort* AddUnit(const std::string& portName, const std::string& id) {
        // The port is fully set up before Give moves its ownership into globs.PortList; the
        // returned pointer is what the tests use afterwards.
        auto port = std::make_unique<TDLQPort>();
        port->SetPort(poster, portName, 9600, 100);
        // With the fake serial component StartComm only marks the line started, so the writes that
        // follow are recorded as accepted.
        port->Port()->StartComm();
        port->SetDevType(TDevType::dtKYT);
        port->SetIDDevice(id);
        port->SetProgramVersionDevice("9H");
        port->SetVolumeValue(20);
        // One calibration entry for the 20 ml set above; by the tests, 50000 Hz (the blank) reads
        // as OD 0.5 and 5000 Hz as OD 2.5, matching 0.5 + 2 x with x = 0 and x = 1.
        port->SetCoefficients({{20, 1, 50000, 0.5L, 2}});
        return globs.PortList.Give(std::move(port));
    }

    TParsedPacket Parse(TDLQPort& port, const Bytes& packet, TTimeStamp arrival = {}) {
        // The packet comes in a separate holder port carrying the bytes and arrival time; the port
        // passed in supplies the unit's state, and the tests read the outcome from the result's
        // fPort rather than from port.
        TDLQPort holder;
        holder.SetData(packet.data(), int32_t(packet.size()));
        holder.SetLastActivity(arrival);
        return parser.ParsePacket(port, holder);
    }
    // The terms are joined by Terms, so ParsePacket sees only the '#'-separated body.
    TParsedPacket Parse(TDLQPort& port, const std::vector<std::string>& terms) {
        return Parse(port, Terms(terms));
    }

    // The display codes sent to the port's unit, in order.
    static std::vector<std::string> DisplayCodes(const TDLQPort& port) {
        std::vector<std::string> codes;
        // FakeWritesOf gives a copy of every write made on the port's serial component so far, in
        // call order, whether or not it was accepted.
        for (const test::FakeWrite& write : test::FakeWritesOf(*port.Port()))
            if (write.bytes.size() == 8 && write.bytes[1] == 0x5B) {
                // Bytes 2 to 5 hold the code. A shorter code is cut at its first NUL. A
                // four-character code with no NUL is kept whole, because find then gives npos.
                std::string code(write.bytes.begin() + 2, write.bytes.begin() + 6);
                codes.push_back(code.substr(0, code.find('\0')));
            }
        return codes;
    }

    // Every frame written to the port's unit.
    static std::vector<Bytes> Frames(const TDLQPort& port) {
        std::vector<Bytes> frames;
        for (const test::FakeWrite& write : test::FakeWritesOf(*port.Port()))
            frames.push_back(write.bytes);
        return frames;
    }

    // Declaration order matters: globs must exist before parser, which is built from it.
    test::QueuePoster poster;
    KytGlobs globs;
    TFrameParser parser{globs};
    test::FakeParties parties;
};

// Each case parses a one-term packet on the same port and reads one field back as a long double,
// so a single loop covers flags, integers and scaled readings.
TEST_F(FrameParserTest, EveryTermLandsInItsField) {
    TDLQPort* port = AddUnit("/dev/ttyKYT1", UnitA);
    using Field = std::function<long double(const TDLQPort&)>;
    struct Case {
        std::string term;
        Field field;
        long double expected;
    };
    // xon is turned into 0 or 1 so it can share the long double comparison with the numeric
    // fields.
    const Field xon = [](const TDLQPort& p) { return p.xon() ? 1 : 0; };
    const Case cases[] = {
        {"(", xon, 0},
        {")", xon, 1},
        {"GL600", [](const TDLQPort& p) { return p.WaveLen(); }, 600},
        {"G1230", [](const TDLQPort& p) { return p.Value(); }, 1.23L},
        {"V2000", [](const TDLQPort& p) { return p.Velocity(); }, 2000},
        {"T371", [](const TDLQPort& p) { return p.Temperature(); }, 37.1f},
        {"T?12", [](const TDLQPort& p) { return p.Temperature(); }, 1.2f},
        {"P10", [](const TDLQPort& p) { return p.Period(); }, 10},
        {"v1950", [](const TDLQPort& p) { return p.Velocity3(); }, 1950},
        {"s1", [](const TDLQPort& p) { return p.Status(); }, 1},
        {"s3", [](const TDLQPort& p) { return p.Status(); }, 1},
        {"t370", [](const TDLQPort& p) { return p.Temperature3(); }, 37.0f},
        {"d12", [](const TDLQPort& p) { return p.DirChangeTime(); }, 12},
        {"o15", [](const TDLQPort& p) { return p.Volume(); }, 15},
    };
    for (const Case& c : cases) {
        // Each case starts from the opposite xon state, so "(" must clear a set flag and ")" must
        // set a cleared one.
        port->Setxon(c.term == "(");
        const TParsedPacket parsed = Parse(*port, {c.term});
        EXPECT_EQ(c.field(*parsed.fPort), c.expected) << c.term;
    }

    // Status is set to 1 first, so reading 0 proves "s2" cleared it; "s3" gave 1 above for the
    // same reason.
    port->SetStatus(1);
    EXPECT_EQ(Parse(*port, {"s2"}).fPort->Status(), 0) << "bit 0 of the digit";

    // An identity term with another ID and version replaces both in the parsed copy.
    const TParsedPacket identity = Parse(*port, {IdentityTerm(UnitB, "9G")});
    EXPECT_EQ(identity.fPort->IDDevice(), UnitB);
    EXPECT_EQ(identity.fPort->ProgramVersionDevice(), "9G");
}

TEST_F(FrameParserTest, GTermGivesTheUnitsOwnOD) {
    TDLQPort* port = AddUnit("/dev/ttyKYT1", UnitA);
    // The last digit places the decimal point and the sign. 0 and 1 give one and two integer
    // digits (1.23, 12.3), 8 and 9 give the same values negated, and 5 and 2 both give 123.
    const std::pair<const char*, long double> cases[] = {
        {"G1230", 1.23L},  {"G1231", 12.3L}, {"G1238", -1.23L},
        {"G1239", -12.3L}, {"G1235", 123},   {"G1232", 123},
    };
    for (const auto& [term, od] : cases) {
        const TParsedPacket parsed = Parse(*port, {term});
        EXPECT_TRUE(parsed.fPort->DataAvailable()) << term;
        EXPECT_EQ(parsed.fPort->Value(), od) << term;
        // The merge stores RealValue with Value: it must be this packet's OD too.
        EXPECT_EQ(parsed.fPort->RealValue(), od) << term;
    }
    // A G term only stores the unit's reading; nothing is computed from a frequency, so no display
    // code goes back.
    EXPECT_TRUE(DisplayCodes(*port).empty()) << "the unit's own OD is not sent back";
}

TEST_F(FrameParserTest, TermsAreMatchedByLeadInTheTablesOrder) {
    TDLQPort* port = AddUnit("/dev/ttyKYT1", UnitA);
    port->SetValue(7);
    port->SetWaveLen(450);
    port->SetTemperature(20);
    port->SetVelocityValue(100);
    // Every field is preset, so a term that wrongly matched would show up below as a changed
    // value.
    port->Setxon(true);

    // GL before G: a wavelength is no OD. Matching is case-sensitive; "(" and ")" only as
    // whole terms.
    const TParsedPacket parsed =
        Parse(*port, {"GL600", "gl500", "S0", "g1230", "(x", "i?" + UnitB + "9H", "T?", "Tt"});
    // Only GL600 takes effect. Lower-case gl, g and i, the unknown S, "(x", and the T terms
    // without digits leave the preset value, xon, ID and temperature as they were, and no OD is
    // flagged.
    const TDLQPort& s = *parsed.fPort;
    EXPECT_EQ(s.WaveLen(), 600);
    EXPECT_FALSE(s.DataAvailable());
    EXPECT_EQ(s.Value(), 7);
    EXPECT_TRUE(s.xon());
    EXPECT_EQ(s.IDDevice(), UnitA);
    EXPECT_EQ(s.Temperature(), 20);

    // Set values (lower case) and measured values (upper case) are different terms.
    const TParsedPacket split = Parse(*port, {"v1950", "t305", "V1200", "T250"});
    EXPECT_EQ(split.fPort->Velocity3(), 1950);
    EXPECT_EQ(split.fPort->Velocity(), 1200);
    EXPECT_EQ(split.fPort->Temperature3(), 30.5f);
    EXPECT_EQ(split.fPort->Temperature(), 25.0f);
}

TEST_F(FrameParserTest, TermsThatDoNotConvertAreSkippedAndThePacketGoesOn) {
    TDLQPort* port = AddUnit("/dev/ttyKYT1", UnitA);
    port->SetWaveLen(450);
    port->SetValue(7);
    port->SetStatus(1);
    port->SetTemperature(20);
    port->SetPeriodValue(5);
    port->SetVolumeValue(20);
    // Every term before V2000 is malformed: letters among digits, G123 short of the four digits
    // G1230 carries, a bare s or o, a sign for P, nan for T, and letters after F. The identity
    // term at the end then has no frequency to compute with.
    const TParsedPacket parsed =
        Parse(*port, {"GL6x0", "G12x0", "G123", "Gabcd", "s?", "s", "T3x1", "T?", "Tnan", "P-", "o",
                      "Fabcde", "V2000", IdentityTerm(UnitA)});
    const TDLQPort& s = *parsed.fPort;
    EXPECT_EQ(s.WaveLen(), 450);
    EXPECT_EQ(s.Value(), 7);
    EXPECT_FALSE(s.DataAvailable());
    EXPECT_EQ(s.Status(), 1);
    EXPECT_EQ(s.Temperature(), 20);
    EXPECT_EQ(s.Period(), 5);
    EXPECT_EQ(s.Volume(), 20);
    EXPECT_EQ(s.Velocity(), 2000) << "terms after the bad ones are read";
    EXPECT_TRUE(DisplayCodes(*port).empty()) << "a frequency that did not convert gives no OD";
}

TEST_F(FrameParserTest, FirmwareVersionsAcceptedAndRefused) {
    TDLQPort* port = AddUnit("/dev/ttyKYT1", UnitA);
    for (std::string_view version : AcceptedFirmwareVersions) {
        const TParsedPacket parsed =
            Parse(*port, {"F05000", IdentityTerm(UnitA, std::string(version)), "T250"});
        EXPECT_TRUE(parsed.fPort->DataAvailable()) << version;
        EXPECT_EQ(parsed.fPort->Temperature(), 25.0f) << version;
    }
    EXPECT_TRUE(parties.rejected.empty());
    // Each accepted packet carries F then I, so each one yields exactly one display code.
    EXPECT_EQ(DisplayCodes(*port).size(), AcceptedFirmwareVersions.size());

    // The temperature is reset to 20 so that a refused packet's unread T250 shows up.
    port->SetTemperature(20);
    for (const std::string version : {"9K", "9h", "9", "", "9HH"}) {
        // "9HH" is read as 9H: the version is two characters.
        const bool accepted = version == "9HH";
        const TParsedPacket parsed =
            Parse(*port, {"F05000", IdentityTerm(UnitB, version), "T250", "G1230"});
        EXPECT_EQ(parsed.fPort->IDDevice(), UnitB) << version;
        EXPECT_EQ(parsed.fPort->DataAvailable(), accepted) << version;
        EXPECT_EQ(parsed.fPort->Temperature(), accepted ? 25.0f : 20.0f)
            << version << ": the rest of a refused packet stays unread";
    }
    // The four refused versions each report UnitB once; 9HH, read as 9H, adds nothing.
    EXPECT_EQ(parties.rejected, std::vector<std::string>(4, UnitB));
}

TEST_F(FrameParserTest, ODStepComputesStoresAndSendsTheDisplayCode) {
    TDLQPort* port = AddUnit("/dev/ttyKYT1", UnitA);
    // The baseline and a Hertz of 1 are preset so that both the stored frequency and the
    // subtracted baseline show in the result.
    port->SetBaseline(0.25f);
    port->SetHertz(1);
    // Traced: F05000 gives 5000 Hz, ODnormal 1 and RealValue 2.5 by the calibration, then Value
    // 2.5 - 0.25 = 2.25, sent as display code "2250".
    const TParsedPacket parsed = Parse(*port, {"GL600", "F05000", IdentityTerm(UnitA)});
    const TDLQPort& s = *parsed.fPort;
    EXPECT_TRUE(s.DataAvailable());
    EXPECT_EQ(s.Hertz(), 5000);
    EXPECT_NEAR(double(s.ODnormal()), 1.0, 1e-15);
    EXPECT_NEAR(double(s.RealValue()), 2.5, 1e-15);
    EXPECT_NEAR(double(s.Value()), 2.25, 1e-15);
    EXPECT_EQ(DisplayCodes(*port), std::vector<std::string>{"2250"});
    EXPECT_EQ(parties.woken, std::vector<std::string>{UnitA});
    EXPECT_EQ(port->Hertz(), 1) << "the parse leaves the port itself to the merge";

    // A frequency of 0 has no OD.
    const TParsedPacket zero = Parse(*port, {"F00000", IdentityTerm(UnitA)});
    EXPECT_EQ(zero.fPort->Value(), NoOD);
    // The no-OD case still sends a display frame, with the code 9909 the test expects.
    EXPECT_EQ(DisplayCodes(*port).back(), "9909");
}

TEST_F(FrameParserTest, UnitWithoutAConnectedPortGetsNoOD) {
    TDLQPort* port = AddUnit("/dev/ttyKYT1", UnitA);
    port->SetHertz(1);
    port->SetValue(7);
    // The identity term names UnitB, which no port in this test carries, so the F term computes
    // nothing: Hertz and Value keep their presets and nobody is woken.
    const TParsedPacket parsed = Parse(*port, {"F05000", IdentityTerm(UnitB), "T250"});
    EXPECT_FALSE(parsed.fPort->DataAvailable());
    EXPECT_EQ(parsed.fPort->Hertz(), 1);
    EXPECT_EQ(parsed.fPort->Value(), 7);
    EXPECT_EQ(parsed.fPort->Temperature(), 25.0f) << "the packet's other terms stay valid";
    EXPECT_TRUE(DisplayCodes(*port).empty());
    EXPECT_TRUE(parties.woken.empty());
}

TEST_F(FrameParserTest, TheFrequencyFlagBelongsToOnePacket) {
    TDLQPort* a = AddUnit("/dev/ttyKYT1", UnitA);
    TDLQPort* b = AddUnit("/dev/ttyKYT2", UnitB);
    struct Case {
        const char* name;
        std::vector<std::string> packetA; // parsed first, on A
        bool odOnB;                       // B's status packet that follows computes an OD
    };
    const Case cases[] = {
        {"F without I on A", {"F05000", "T371"}, false},
        {"F then a refused I on A", {"F05000", IdentityTerm(UnitA, "9K")}, false},
        {"F then I on A", {"F05000", IdentityTerm(UnitA)}, false},
        {"an F after the OD step on A", {"F05000", IdentityTerm(UnitA), "F04000"}, false},
    };
    for (const Case& c : cases) {
        // A and B alternate through the same parser, so any frequency the parser kept between
        // packets would reach B here.
        Parse(*a, c.packetA);
        const TParsedPacket parsed = Parse(*b, {"T371", "s1", IdentityTerm(UnitB)});
        EXPECT_FALSE(parsed.fPort->DataAvailable()) << c.name;
        EXPECT_TRUE(DisplayCodes(*b).empty()) << c.name;
    }

    // Within a packet: an I term computes with the F term before it, once.
    const size_t before = DisplayCodes(*a).size();
    const TParsedPacket twice = Parse(
        *a, {"F05000", IdentityTerm(UnitA), IdentityTerm(UnitA), "F50000", IdentityTerm(UnitA)});
    EXPECT_EQ(twice.fPort->Hertz(), 50000);
    const std::vector<std::string> codes = DisplayCodes(*a);
    EXPECT_EQ(std::vector<std::string>(codes.begin() + long(before), codes.end()),
              (std::vector<std::string>{"2500", "0500"}));
}

TEST_F(FrameParserTest, EachPacketStartsFromItsOwnPort) {
    TDLQPort* a = AddUnit("/dev/ttyKYT1", UnitA);
    TDLQPort* b = AddUnit("/dev/ttyKYT2", UnitB);
    // B's fields get distinct presets that A's packet would overwrite if the parse started from
    // A's state instead of B's.
    b->SetValue(0.4L);
    b->SetRealValue(0.5L);
    b->SetTemperature(30);
    b->SetWaveLen(450);
    b->SetHertz(12345);
    b->SetODnormal(0.125L);
    b->SetBaseline(0.1f);
    b->SetStatus(1);

    // A's packet touches every field preset on B and runs an OD step, so any leftover would show
    // in B's parse.
    Parse(*a, {"G1230", "T371", "GL600", "s0", "F05000", IdentityTerm(UnitA)});
    const TParsedPacket parsed = Parse(*b, {"V2000"});
    const TDLQPort& s = *parsed.fPort;
    EXPECT_FALSE(s.DataAvailable());
    EXPECT_EQ(s.Value(), 0.4L);
    EXPECT_EQ(s.RealValue(), 0.5L);
    EXPECT_EQ(s.Temperature(), 30);
    EXPECT_EQ(s.WaveLen(), 450);
    EXPECT_EQ(s.Hertz(), 12345);
    EXPECT_EQ(s.ODnormal(), 0.125L);
    EXPECT_EQ(s.Baseline(), 0.1f);
    EXPECT_EQ(s.Status(), 1);
    EXPECT_EQ(s.IDDevice(), UnitB);
    EXPECT_EQ(s.NickName(), "/dev/ttyKYT2");
    EXPECT_EQ(s.Port(), b->Port()) << "commands sent while parsing reach B";
}

TEST_F(FrameParserTest, FirstVelocityOfAnUnidentifiedPortIdentifiesIt) {
    TDLQPort* port = AddUnit("/dev/ttyKYT1", UnitA);
    // The port starts with an unknown device type; whether its caption is in parties.captions
    // decides whether identifying it also asks for a reconnection.
    port->SetDevType(TDevType::dtUnknown);
    parties.captions = {"/dev/ttyKYT1"};

    // The two V terms identify the port but report it found only once; the s1 after them is still
    // read.
    const TParsedPacket parsed = Parse(*port, {"T371", "V2000", "V2000", "s1"});
    EXPECT_TRUE(parsed.reconnect);
    EXPECT_EQ(parsed.fPort->DevType(), TDevType::dtKYT);
    EXPECT_EQ(parties.found, std::vector<std::string>{"/dev/ttyKYT1"}) << "once per packet";
    EXPECT_EQ(parsed.fPort->Status(), 1);

    // Not listed: identified all the same, but no reconnection.
    parties.captions.clear();
    const TParsedPacket unlisted = Parse(*port, {"V2000"});
    EXPECT_FALSE(unlisted.reconnect);
    EXPECT_EQ(unlisted.fPort->DevType(), TDevType::dtKYT);

    // A port already of type dtKYT is not identified again, so found keeps its single entry from
    // the first packet.
    port->SetDevType(TDevType::dtKYT);
    parties.captions = {"/dev/ttyKYT1"};
    EXPECT_FALSE(Parse(*port, {"V2000"}).reconnect);
    EXPECT_EQ(parties.found.size(), 1u);
}

// A unit's ID names its calibration and frequency files: an ID that could lead out of a folder
// refuses the whole packet, before its first V term could identify the port.
TEST_F(FrameParserTest, PacketsWhoseIDCouldLeaveAFolderAreRefusedAndTraced) {
    // The port starts with no ID, an unknown type and a listed caption, so an accepted V2000 would
    // both identify it and ask for a reconnection.
    TDLQPort* port = AddUnit("/dev/ttyKYT1", "");
    port->SetDevType(TDevType::dtUnknown);
    parties.captions = {"/dev/ttyKYT1"};
    std::vector<std::string> trace;
    // The trace hook collects each line the parser writes, so the test can check that a refusal
    // gives exactly one line.
    parser.SetTrace([&](std::string line, TTimeStamp) { trace.push_back(std::move(line)); });

    struct Case {
        std::string id, why;
    };
    // Each ID has the 14-byte length of a real one, so only its content can cause the refusal. The
    // explicit length keeps the newline case whole, and the concatenation keeps the NUL byte that
    // a plain literal would stop at.
    const Case refused[] = {
        {"../../../../zz", "holds a path separator"},
        {"/var/lib/abcde", "holds a path separator"},
        {"KYT\\0000000001", "holds a path separator"},
        {"KYT..000000001", "holds \"..\""},
        {std::string("KYT\n0000000001", 14), "holds a control byte"},
        {std::string("KYT") + '\0' + "0000000001", "holds a control byte"},
    };
    for (const Case& c : refused) {
        trace.clear();
        const TParsedPacket parsed =
            Parse(*port, {"T371", "V2000", "s1", "F05000", IdentityTerm(c.id)});
        EXPECT_TRUE(parsed.refused) << c.id;
        EXPECT_FALSE(parsed.reconnect) << c.id;
        EXPECT_EQ(parsed.fPort->IDDevice(), "") << c.id;
        EXPECT_EQ(parsed.fPort->DevType(), TDevType::dtUnknown) << c.id;
        // Status is compared with the port's own, so the refused packet's s1 must not have reached
        // the parsed copy.
        EXPECT_EQ(parsed.fPort->Status(), port->Status()) << c.id;
        ASSERT_EQ(trace.size(), 1u) << c.id;
        EXPECT_NE(trace[0].find("/dev/ttyKYT1 Packet refused: the unit ID"), std::string::npos)
            << trace[0];
        EXPECT_TRUE(trace[0].ends_with(c.why)) << trace[0];
        EXPECT_EQ(trace[0].find('\n'), std::string::npos) << "one line";
    }
    EXPECT_TRUE(parties.found.empty());
    // UnitIDFault finds nothing in a single dot or a space, unlike the ".." of the table above.
    EXPECT_TRUE(UnitIDFault("KYT.0000 00-01") == std::nullopt) << "a single dot is fine";

    // A refused packet in a port's queue is not merged; the sound one behind it is.
    const auto queue = [&](const std::string& id) {
        // The packets go in whole through PortsWithWork, the path that ParseQueued drains.
        const Bytes bytes = BuildUnitPacket({"T371", IdentityTerm(id)});
        auto holder = std::make_unique<TDLQPort>();
        holder->SetData(bytes.data(), int32_t(bytes.size()));
        globs.PortsWithWork.Queue(*port, std::move(holder));
    };
    queue("/var/lib/abcde");
    queue(UnitA);
    std::vector<std::string> merged;
    parser.ParseQueued(
        [&](TDLQPort&, TParsedPacket parsed) { merged.push_back(parsed.fPort->IDDevice()); });
    // The refused packet ahead in the same queue is dropped without stopping the drain, so only
    // UnitA's packet reaches the callback.
    EXPECT_EQ(merged, std::vector<std::string>{UnitA});
}

TEST_F(FrameParserTest, PendingBaselinePointKeepsWavelengthAndLeavesTheExperiment) {
    TDLQPort* port = AddUnit("/dev/ttyKYT1", UnitA);
    port->SetWaveLen(450);
    port->SetBaseline(0.5f);
    parties.baselinePending = {UnitA};

    // Traced: 5000 Hz reads 2.5 before the baseline and goes to baselineTaken. The display code
    // "2000" matches 2.5 less the preset baseline of 0.5. GL600 is held back and the point is not
    // flagged as data.
    const TParsedPacket parsed = Parse(*port, {"GL600", "F05000", IdentityTerm(UnitA)});
    EXPECT_EQ(parsed.fPort->WaveLen(), 450);
    EXPECT_FALSE(parsed.fPort->DataAvailable());
    ASSERT_EQ(parties.baselineTaken.size(), 1u);
    EXPECT_NEAR(double(parties.baselineTaken[0].second), 2.5, 1e-15) << "before the baseline";
    EXPECT_EQ(DisplayCodes(*port), std::vector<std::string>{"2000"});
    EXPECT_EQ(parties.wokenHz, std::vector<int32_t>{5000}) << "a calibration reading all the same";

    // Once the request is taken it is gone, so the next GL600 does change the wavelength.
    EXPECT_EQ(Parse(*port, {"GL600"}).fPort->WaveLen(), 600) << "the request is used up";
}

TEST_F(FrameParserTest, CalibrationPartiesGetTheFrequency) {
    TDLQPort* port = AddUnit("/dev/ttyKYT1", UnitA);
    parties.measureOD = true;
    // scratch copies the port's state and is parsed directly by ParseFrame, so the onWake hook can
    // read the very object the parser fills.
    TDLQPort scratch;
    CopyPortState(scratch, *port);
    int32_t hertzAtWake = 0;
    // Reading scratch at wake time shows whether Hertz was already stored when the wake came.
    parties.onWake = [&] { hertzAtWake = scratch.Hertz(); };

    parser.ParseFrame(scratch, Terms({"F05000", IdentityTerm(UnitA)}));
    using Reading = std::pair<std::string, int32_t>;
    EXPECT_EQ(parties.measured, std::vector<Reading>{Reading(UnitA, 5000)}) << "with its unit";
    EXPECT_EQ(hertzAtWake, 5000) << "woken once the frequency is stored";

    // The second packet still wakes with its own 4000 Hz, but the measuring party records no
    // second reading.
    parser.ParseFrame(scratch, Terms({"F04000", IdentityTerm(UnitA)}));
    EXPECT_EQ(parties.measured.size(), 1u) << "the editor takes one reading per Measure";
    EXPECT_EQ(parties.wokenHz, (std::vector<int32_t>{5000, 4000})) << "the packet's frequency";
}

TEST_F(FrameParserTest, EditorFailureDoesNotCostTheUnitsPoint) {
    TDLQPort* port = AddUnit("/dev/ttyKYT1", UnitA);
    parties.measureOD = true;
    parties.editorFails = true;
    const TParsedPacket parsed = Parse(*port, {"F05000", IdentityTerm(UnitA)});
    EXPECT_TRUE(parsed.fPort->DataAvailable());
    EXPECT_NEAR(double(parsed.fPort->Value()), 2.5, 1e-15);
    EXPECT_EQ(DisplayCodes(*port), std::vector<std::string>{"2500"});
}

TEST_F(FrameParserTest, AdvancedMeasurementStartsAndFollowsASeries) {
    TDLQPort* port = AddUnit("/dev/ttyKYT1", UnitA);
    // One packet reading OD 2.5 is parsed under each series state the parties report; arrival is
    // the time stamp every handed point must carry.
    const Bytes packet = Terms({"F05000", IdentityTerm(UnitA)}); // OD 2.5
    const TTimeStamp arrival{36000000, 739001};
    using Series = IAdvancedMeasurement::TSeries;
    struct Case {
        const char* name;
        std::optional<Series> series;
        bool starts;                       // the series can be started
        std::optional<long double> result; // what the resumed series gives
        bool withheld;
        size_t started, resumed;
        double value; // the point's OD after the parse
    };
    // By the case names, the threshold case starts a series and withholds the point, while the
    // below-threshold and failed-start cases keep it. A running series withholds a middle reading,
    // and its last reading's result of 3.25 replaces the OD.
    const Case cases[] = {
        {"not enabled", std::nullopt, true, std::nullopt, false, 0, 0, 2.5},
        {"below the threshold", Series{false, 0, 3, 2.6L}, true, std::nullopt, false, 0, 0, 2.5},
        {"at the threshold", Series{false, 0, 3, 2.5L}, true, std::nullopt, true, 1, 0, 2.5},
        {"start fails", Series{false, 0, 3, 2.0L}, false, std::nullopt, false, 0, 0, 2.5},
        {"a reading of a series", Series{true, 1, 3, 9}, true, std::nullopt, true, 0, 1, 2.5},
        {"the series' last reading", Series{true, 2, 3, 9}, true, 3.25L, false, 0, 1, 3.25},
    };
    for (const Case& c : cases) {
        // Series state and the recorded calls are reset per case, so the started and resumed
        // counts belong to this packet alone.
        parties.series = c.series;
        parties.seriesStarts = c.starts;
        parties.result = c.result;
        parties.started.clear();
        parties.resumed.clear();
        const TParsedPacket parsed = Parse(*port, packet, arrival);
        EXPECT_EQ(parsed.fPort->DataAvailable(), !c.withheld) << c.name;
        // The result replaces the reading; the OD before the baseline moves with it.
        EXPECT_NEAR(double(parsed.fPort->Value()), c.value, 1e-15) << c.name;
        // RealValue minus Value must equal the baseline in every case, so a replacing result keeps
        // the baseline difference.
        EXPECT_NEAR(double(parsed.fPort->RealValue() - parsed.fPort->Value()),
                    double(parsed.fPort->Baseline()), 1e-12)
            << c.name;
        if (c.result) {
            EXPECT_EQ(DisplayCodes(*port).back(), "3250") << c.name;
        }
        EXPECT_EQ(parties.started.size(), c.started) << c.name;
        EXPECT_EQ(parties.resumed.size(), c.resumed) << c.name;
        // What a series receives is the raw point, OD 2.5 at the arrival time, even when a result
        // then replaces the OD.
        for (const auto& handed : {parties.started, parties.resumed})
            for (const auto& [id, point] : handed) {
                EXPECT_EQ(id, UnitA);
                EXPECT_NEAR(double(point.Value), 2.5, 1e-15) << c.name;
                EXPECT_EQ(point.Time, arrival) << c.name;
            }
    }

    // The point handed over is the party's own: later packets leave it as it was.
    parties.series = Series{true, 1, 3, 9};
    parties.result.reset();
    parties.resumed.clear();
    Parse(*port, packet, arrival);
    // The second point, at 50000 Hz and time zero, reads 0.5; the first point handed over must
    // still read 2.5 at its arrival afterwards.
    Parse(*port, Terms({"F50000", IdentityTerm(UnitA)}), {0, 0});
    ASSERT_EQ(parties.resumed.size(), 2u);
    EXPECT_NEAR(double(parties.resumed[0].second.Value), 2.5, 1e-15);
    EXPECT_EQ(parties.resumed[0].second.Time, arrival);
    EXPECT_NEAR(double(parties.resumed[1].second.Value), 0.5, 1e-15);

    // A baseline point is no experiment point and goes to no series.
    parties.baselinePending = {UnitA};
    parties.resumed.clear();
    Parse(*port, packet, arrival);
    EXPECT_TRUE(parties.resumed.empty());
}

TEST_F(FrameParserTest, ParseQueuedDrainsThePortsWithPacketsInListOrder) {
    TDLQPort* a = AddUnit("/dev/ttyKYT1", UnitA);
    TDLQPort* b = AddUnit("/dev/ttyKYT2", UnitB);
    TDLQPort* c = AddUnit("/dev/ttyKYT3", UnitC);
    TDLQPort* d = AddUnit("/dev/ttyKYT4", UnitD);
    // Each packet carries a temperature in tenths and an arrival in ms, so the merged list shows
    // which packet was merged, and on which port.
    const auto queue = [this](TDLQPort& port, int32_t tenths, int32_t ms) {
        const Bytes bytes =
            BuildUnitPacket({"T" + std::to_string(tenths), IdentityTerm(port.IDDevice())});
        auto holder = std::make_unique<TDLQPort>();
        holder->SetData(bytes.data(), int32_t(bytes.size()));
        holder->SetLastActivity({ms, 739000});
        globs.PortsWithWork.Queue(port, std::move(holder));
    };
    struct Merged {
        TDLQPort* port;
        float temperature;
        int32_t arrival;
        bool operator==(const Merged&) const = default;
    };
    std::vector<Merged> merged;
    // Runs ParseQueued once, recording the port, temperature and arrival of each merge.
    const auto drain = [&] {
        merged.clear();
        parser.ParseQueued([&](TDLQPort& port, TParsedPacket parsed) {
            merged.push_back(
                {&port, parsed.fPort->Temperature(), parsed.fPort->LastActivity().Time});
        });
    };

    // Port by port in list order, first in first out per port, whichever port's packet came
    // first; a port freed with packets queued takes them along.
    queue(*d, 301, 1);
    queue(*b, 302, 2);
    queue(*c, 303, 3);
    queue(*a, 304, 4);
    queue(*b, 305, 5);
    queue(*c, 306, 6);
    queue(*d, 307, 7);
    // C is freed while holding two packets, so 30.3 and 30.6 never reach the callback.
    c->RemoveAndFree();
    drain();
    // The order follows the port list, not arrival: a's packet at 4 comes before b's at 2, and d's
    // at 1 comes last.
    EXPECT_EQ(merged,
              (std::vector<Merged>{
                  {a, 30.4f, 4}, {b, 30.2f, 2}, {b, 30.5f, 5}, {d, 30.1f, 1}, {d, 30.7f, 7}}));
    // Each drained port's receive queue is empty afterwards.
    for (TDLQPort* port : {a, b, d})
        EXPECT_TRUE(port->rxqueue()->Eof());
    drain();
    EXPECT_TRUE(merged.empty()) << "each packet once";

    // One port with work, then a port that joins the list after the others.
    queue(*b, 308, 8);
    drain();
    EXPECT_EQ(merged, (std::vector<Merged>{{b, 30.8f, 8}}));
    // E joins the list after the others, so its packet at 9 is merged after a's at 10.
    TDLQPort* e = AddUnit("/dev/ttyKYT5", UnitE);
    queue(*e, 309, 9);
    queue(*a, 310, 10);
    drain();
    EXPECT_EQ(merged, (std::vector<Merged>{{a, 31.0f, 10}, {e, 30.9f, 9}}));

    // A packet that comes while the drain runs is taken by this drain when its port is the one
    // being drained or further on in the list, by the next one otherwise.
    queue(*b, 311, 11);
    merged.clear();
    // once limits the extra queueing to the callback's first call, which comes during b's drain.
    bool once = false;
    parser.ParseQueued([&](TDLQPort& port, TParsedPacket parsed) {
        merged.push_back({&port, parsed.fPort->Temperature(), parsed.fPort->LastActivity().Time});
        if (!std::exchange(once, true)) {
            queue(*a, 313, 13);
            queue(*d, 314, 14);
            queue(*b, 315, 15);
        }
    });
    // While b was being drained, 315 on b and 314 on d (further on in the list) were taken; 313 on
    // a, already passed, waits.
    EXPECT_EQ(merged, (std::vector<Merged>{{b, 31.1f, 11}, {b, 31.5f, 15}, {d, 31.4f, 14}}));
    drain();
    // The next drain takes the packet left on a.
    EXPECT_EQ(merged, (std::vector<Merged>{{a, 31.3f, 13}}));
}

TEST_F(FrameParserTest, EveryTermIsReadWhateverThePacketsLastByte) {
    TDLQPort* port = AddUnit("/dev/ttyKYT1", UnitA);
    Bytes packet = BuildUnitPacket({"T371", "F05000", IdentityTerm(UnitA)}, 0);
    EXPECT_TRUE(Parse(*port, packet).fPort->DataAvailable());
}

// --- The setpoint block of status packets -------------------------------------------------

// A status packet of `length` bytes (55, 57 or 59) with the setpoint block at its positions.
Bytes StatusPacket(size_t length, char runDigit, const std::string& id = UnitA,
                   const std::string& interval = "10", const std::string& speed = "1950",
                   const std::string& temp = "370", const std::string& reverse = "12",
                   const std::string& volume = "20") {
    // With the defaults the body up to and including "#o20#" is 37 bytes. Each argument must keep
    // the width of its default (2, 4, 3, 2 and 2 characters) or the length check below fails.
    std::string body = "T371#V2000#P" + interval + "#v" + speed + "#s" + runDigit + "#t" + temp +
                       "#d" + reverse + "#o" + volume + "#";
    // For 55 bytes: 55 - 2 - 37 - 2 = 14 zeros follow I?, giving a 53-byte body to which
    // BuildUnitPacket adds 2 bytes. For 57 bytes the 14-byte ID and version fill the body to 55;
    // for 59 bytes two x bytes follow.
    if (length == 55)
        body += "I?" + std::string(length - 2 - body.size() - 2, '0'); // no ID is read
    else
        body += "I?" + id + "9H" + std::string(length - 57, 'x');
    Bytes packet = BuildUnitPacket({body});
    // Catches an argument of the wrong width before the parser ever sees the packet.
    EXPECT_EQ(packet.size(), length);
    return packet;
}

class CheckParametersTest : public FrameParserTest {
protected:
    CheckParametersTest() {
        // The port gets a frame and the ready state, the state in which setpoint changes are
        // shown.
        port = AddUnit("/dev/ttyKYT1", UnitA);
        port->SetDevFrame(frame);
        port->SetPortState(TPortState::posReady); // takes part
    }
    // Any address names the frame; the fake never looks behind it.
    TfrDevFrame* frame = reinterpret_cast<TfrDevFrame*>(&parties);
    TDLQPort* port;
};

TEST_F(CheckParametersTest, ChangedSetpointsAreShownInTheSetupFrame) {
    parser.CheckParameters(*port, StatusPacket(57, '0'));
    ASSERT_EQ(parties.shown.size(), 1u);
    const TSetpointTexts& t = parties.shown[0];
    // The texts follow the block: temperature 370 becomes "37.0", and params is the stretch of the
    // block exactly as the test fixes it.
    EXPECT_EQ(t.params, "10#v1950370#d12#o20");
    EXPECT_EQ(t.dseTemp, "37.0");
    EXPECT_EQ(t.seVelocity, "1950");
    EXPECT_EQ(t.seTime, "10");
    EXPECT_EQ(t.sereverse, "12");
    EXPECT_EQ(t.dseVolume, "20");

    parser.CheckParameters(*port, StatusPacket(57, '0'));
    EXPECT_EQ(parties.shown.size(), 1u) << "the same setpoints leave the editors alone";

    // A 55-byte packet carries setpoints too, and leading zeros are dropped: "0950" becomes "950"
    // and temperature "095" becomes "9.5".
    parser.CheckParameters(*port, StatusPacket(55, '0', UnitA, "05", "0950", "095", "05", "08"));
    ASSERT_EQ(parties.shown.size(), 2u);
    const TSetpointTexts& leading = parties.shown[1];
    EXPECT_EQ(leading.dseTemp, "9.5");
    EXPECT_EQ(leading.seVelocity, "950");
    EXPECT_EQ(leading.seTime, "5");
    EXPECT_EQ(leading.sereverse, "5");
    EXPECT_EQ(leading.dseVolume, "8");

    // Lengths other than 55, 57 and 59 are ignored, even when the packet is all digits.
    for (size_t length : {54, 56, 58, 60, 47})
        parser.CheckParameters(*port, Bytes(length, '0'));
    EXPECT_EQ(parties.shown.size(), 2u) << "other lengths are no status packets";
}

TEST_F(CheckParametersTest, RunBitIsReconciledWithTheRunRequest) {
    // The frames expected for run and stop, compared byte for byte with what the fake recorded.
    const Bytes run = {0xFF, 0x26, 0x81, 0xA6, 0x23};
    const Bytes stop = {0xFF, 0x26, 0x80, 0xA5, 0x23};
    struct Case {
        const char* name;
        std::optional<std::string> request; // the unit's line, "ID=<request>"
        size_t length;
        char runDigit;
        std::vector<Bytes> sent;
        std::optional<std::string> requestAfter;
        std::vector<std::string> control;
    };
    // By the table: a unit whose bit disagrees with its request line is sent run or stop and the
    // line stays; once they agree the line is removed. With no line, the bit goes to control as a
    // stop or start plus "buttons", and digit 3 counts as running. A 55-byte packet, a request
    // other than 0 or 1, or a non-digit leaves everything unchanged.
    const Case cases[] = {
        {"run requested, stopped", "1", 57, '0', {run}, "1", {}},
        {"run requested, running", "1", 57, '1', {}, std::nullopt, {}},
        {"stop requested, stopped", "0", 59, '0', {}, std::nullopt, {}},
        {"stop requested, running", "0", 59, '1', {stop}, "0", {}},
        {"stopped by itself",
         std::nullopt,
         57,
         '0',
         {},
         std::nullopt,
         {"stop " + UnitA, "buttons"}},
        {"started by itself",
         std::nullopt,
         57,
         '3',
         {},
         std::nullopt,
         {"start " + UnitA, "buttons"}},
        {"other request", "2", 57, '1', {}, "2", {}},
        {"55 bytes carry no ID", "1", 55, '0', {}, "1", {}},
        {"run digit not a digit", "1", 57, 'x', {}, "1", {}},
        {"run digit not a digit, no request", std::nullopt, 57, '?', {}, std::nullopt, {}},
    };
    for (const Case& c : cases) {
        // The list is rebuilt for each case, with UnitB's line as a bystander that must never
        // change.
        globs.deviceList.Clear();
        globs.deviceList.Add(UnitB, "1");
        if (c.request)
            globs.deviceList.Add(UnitA, *c.request);
        parties.control.clear();
        // Only the frames written during this case are compared.
        const size_t before = Frames(*port).size();

        EXPECT_NO_THROW(parser.CheckParameters(*port, StatusPacket(c.length, c.runDigit)))
            << c.name;
        const std::vector<Bytes> frames = Frames(*port);
        EXPECT_EQ(std::vector<Bytes>(frames.begin() + long(before), frames.end()), c.sent)
            << c.name;
        EXPECT_EQ(globs.deviceList.Value(UnitA), c.requestAfter) << c.name;
        EXPECT_EQ(globs.deviceList.Value(UnitB), "1") << c.name;
        EXPECT_EQ(parties.control, c.control) << c.name;
    }
}

TEST_F(CheckParametersTest, RequestLinesAreFoundIgnoringCase) {
    // The request line is stored in lower case, yet CheckParameters matches it to the packet's
    // upper-case ID. The unit runs as requested, so the line is removed and the list ends empty.
    globs.deviceList.Add("kyt00000000001", "1");
    parser.CheckParameters(*port, StatusPacket(57, '1'));
    EXPECT_EQ(globs.deviceList.Count(), 0);
}

} // namespace
} // namespace kyt
