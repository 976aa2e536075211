/*
 * Tests TDLQPort, the per-port record that owns a serial TComm32 component, and the port list held
 * in KytGlobs. The fixture fills the list through Give with ports configured by SetPort. It tracks
 * each component's lifetime through a token captured by one of its callbacks, so freeing can be
 * seen without starting anything. Separate tests cover the packet buffer, elapsed-time arithmetic
 * on TTimeStamp, state texts and the TSavedKYTData round trip.
 */
#include "link/comm32.h"
#include "link/dlq_port.h"
#include "link/kyt_globs.h"
#include "tests/support/manual_clock.h"
#include "tests/support/queue_poster.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kyt {
namespace {

class PortListTest : public ::testing::Test {
protected:
    TDLQPort* AddPort(const std::string& name, TDevType type = TDevType::dtKYT,
                      const std::string& id = "") {
        auto port = std::make_unique<TDLQPort>();
        // Each port is configured at 9600 baud with a 100 ms receive timeout but never started.
        port->SetPort(poster, name, 9600, 100);
        port->SetDevType(type);
        port->SetIDDevice(id);
        port->SetNickName(name + " unit");
        return globs.PortList.Give(std::move(port));
    }

    // A token held by the port's serial component: it expires when the component is destroyed.
    static std::weak_ptr<int> Watch(TDLQPort& port) {
        // The callback's capture is the only lasting owner of the token, so the weak_ptr expires
        // once the component and its callback are destroyed.
        auto token = std::make_shared<int>(0);
        port.Port()->SetOnPortNotify([token](const std::string&) {});
        return token;
    }

    test::QueuePoster poster;
    KytGlobs globs;
};

TEST_F(PortListTest, ContextStartsEmptyAndReady) {
    EXPECT_TRUE(globs.PortList.Eof());
    EXPECT_TRUE(globs.UnknownPortList.Eof());
    EXPECT_EQ(globs.RunState, TPortState::posReady);
    EXPECT_EQ(globs.CurrentExperiment.experiment, "");
}

TEST_F(PortListTest, NewPortIsIdleUnidentifiedAndNameless) {
    TDLQPort port;
    EXPECT_EQ(port.PortState(), TPortState::posIdle);
    EXPECT_FALSE(port.Active());
    EXPECT_EQ(port.DevType(), TDevType::dtUnknown);
    EXPECT_EQ(port.Port(), nullptr);
    EXPECT_EQ(port.rxqueue(), nullptr);
    EXPECT_EQ(port.RawData(), nullptr);
    EXPECT_EQ(port.PortName(), "");
    EXPECT_EQ(port.GetDataP().size(), 0u);
}

// Active, the event counter and the packet are set beforehand so that SetPort is seen resetting
// them; it also leaves an empty receive queue and xon raised.
TEST_F(PortListTest, SetPortConfiguresTheComponentAndResetsTheLink) {
    TDLQPort port;
    port.SetActive(true);
    port.SetRXEventCounter(7);
    const uint8_t packet[] = {1, 2, 3};
    port.SetData(packet, 3);
    port.SetPort(poster, "COM7", 9600, 100);
    ASSERT_NE(port.Port(), nullptr);
    EXPECT_EQ(port.PortName(), "COM7");
    EXPECT_EQ(port.Port()->BaudRate(), 9600u);
    EXPECT_EQ(port.Port()->RxTimeout(), 100);
    EXPECT_FALSE(port.Active());
    EXPECT_EQ(port.RXEventCounter(), 0);
    EXPECT_EQ(port.GetDataP().size(), 0u);
    EXPECT_TRUE(port.xon());
    ASSERT_NE(port.rxqueue(), nullptr);
    EXPECT_TRUE(port.rxqueue()->Eof());
}

TEST_F(PortListTest, FindsIgnoreCase) {
    AddPort("COM3", TDevType::dtKYT, "KYT00000000001");
    AddPort("COM12", TDevType::dtKYT, "KYT00000000002");
    // A port with no component, hence an empty PortName, sits among the named ones.
    globs.PortList.Give(std::make_unique<TDLQPort>()); // no component, no name

    struct Case {
        std::string text;
        std::string foundPort; // "" when nothing is found
    };
    // COM1 and COM33 show the match is on the whole name, not a prefix; the empty text must not
    // match the nameless port.
    const Case byPort[] = {{"com3", "COM3"}, {"COM3", "COM3"}, {"Com12", "COM12"},
                           {"COM1", ""},     {"COM33", ""},    {"", ""}};
    for (const Case& c : byPort) {
        SCOPED_TRACE(c.text);
        TDLQPort* p = globs.PortList.FindPort(c.text);
        EXPECT_EQ(p ? p->PortName() : "", c.foundPort);
    }
    ASSERT_NE(globs.PortList.FindID("kyt00000000002"), nullptr);
    EXPECT_EQ(globs.PortList.FindID("kyt00000000002")->PortName(), "COM12");
    EXPECT_EQ(globs.PortList.FindID("KYT0000000000"), nullptr);
    // Nicknames were set as the name plus " unit", so the whole nickname is needed and a port name
    // alone finds nothing.
    ASSERT_NE(globs.PortList.FindNickName("com3 UNIT"), nullptr);
    EXPECT_EQ(globs.PortList.FindNickName("com3 UNIT")->PortName(), "COM3");
    EXPECT_EQ(globs.PortList.FindNickName("COM3"), nullptr);
}

TEST_F(PortListTest, FindReturnsTheFirstOfEqualNames) {
    TDLQPort* first = AddPort("COM4");
    AddPort("com4");
    // The list is searched from the head, so the earlier of two names equal but for case wins.
    EXPECT_EQ(globs.PortList.FindPort("COM4"), first);
}

TEST_F(PortListTest, CountsPortsThatAreNotIdentifiedUnits) {
    EXPECT_EQ(globs.PortList.NumOfUnknownPorts(), 0);
    AddPort("COM1", TDevType::dtKYT);
    AddPort("COM2", TDevType::dtUnknown);
    AddPort("COM3", TDevType::dtNode);
    // dtUnknown and dtNode both count; only dtKYT does not.
    EXPECT_EQ(globs.PortList.NumOfUnknownPorts(), 2);
}

TEST_F(PortListTest, FreeingPortsDestroysTheirComponentsAndQueues) {
    TDLQPort* a = AddPort("COM1");
    TDLQPort* b = AddPort("COM2");
    TDLQPort* c = AddPort("COM3");
    // Port a gets a queued entry and raw data, so it is freed with content of its own.
    a->rxqueue()->Give(std::make_unique<TDLQPort>());
    a->SetRawData(std::make_unique<TRawData>());
    const std::weak_ptr<int> wa = Watch(*a), wb = Watch(*b), wc = Watch(*c);

    // Only b's component goes; the other ports stay in the list.
    b->RemoveAndFree();
    EXPECT_TRUE(wb.expired());
    EXPECT_FALSE(wa.expired());
    EXPECT_EQ(globs.PortList.NumOfEntries(), 2);
    EXPECT_EQ(globs.PortList.FindPort("COM2"), nullptr);

    globs.PortList.Clear();
    EXPECT_TRUE(wa.expired());
    EXPECT_TRUE(wc.expired());
    EXPECT_TRUE(globs.PortList.Eof());
}

TEST_F(PortListTest, ContextDestructionFreesItsPorts) {
    std::weak_ptr<int> watched;
    {
        KytGlobs local;
        auto port = std::make_unique<TDLQPort>();
        port->SetPort(poster, "COM9", 9600, 100);
        watched = Watch(*port);
        local.PortList.Give(std::move(port));
    }
    EXPECT_TRUE(watched.expired());
}

TEST_F(PortListTest, ABorrowedComponentStaysWithItsOwner) {
    TDLQPort* owner = AddPort("COM5");
    const std::weak_ptr<int> watched = Watch(*owner);
    {
        TDLQPort scratch;
        // scratch uses owner's component without owning it, so destroying scratch leaves it alive,
        // as the token shows.
        scratch.BorrowPort(owner->Port());
        EXPECT_EQ(scratch.Port(), owner->Port());
        EXPECT_EQ(scratch.PortName(), "COM5");
    }
    EXPECT_FALSE(watched.expired());
    owner->BorrowPort(owner->Port()); // its own: kept
    EXPECT_FALSE(watched.expired());
}

TEST(TDLQPort, CopyDevParamsTakesOnlyTheSetValues) {
    TDLQPort src, dst;
    src.SetVelocity3(2000);
    src.SetTemperature3(37.5f);
    src.SetPeriodValue(5);
    src.SetDirChangeTime(30);
    src.SetVolumeValue(15);
    src.SetVelocityValue(1990);
    src.SetTemperature(36.9f);
    // Velocity and Temperature were set on the source but read 0 on the copy: only the five
    // parameters checked before them are taken.
    dst.CopyDevParams(src);
    EXPECT_EQ(dst.Velocity3(), 2000);
    EXPECT_EQ(dst.Temperature3(), 37.5f);
    EXPECT_EQ(dst.Period(), 5);
    EXPECT_EQ(dst.DirChangeTime(), 30);
    EXPECT_EQ(dst.Volume(), 15);
    EXPECT_EQ(dst.Velocity(), 0);
    EXPECT_EQ(dst.Temperature(), 0);
}

TEST(TDLQPort, CoefficientsAreACopyOfTheGivenTable) {
    // Rows may differ in length; the second has six values.
    TCoefficients table{{10, 1, 20000, 0, 2}, {20, 5, 19000, 1.5L, 0.3L, 2}};
    TDLQPort port;
    port.SetCoefficients(table);
    // Changing and shrinking the caller's table afterwards must not reach the port's copy.
    table[0][4] = 99;
    table.pop_back();
    ASSERT_EQ(port.GetCoefficients().size(), 2u);
    EXPECT_EQ(port.GetCoefficients()[0][4], 2);
    EXPECT_EQ(port.GetCoefficients()[1].size(), 6u);
    EXPECT_EQ(port.GetCoefficients()[1][3], 1.5L);
}

TEST(TDLQPort, PacketHolderKeepsAtMost128Bytes) {
    std::vector<uint8_t> chunk(200);
    for (size_t i = 0; i < chunk.size(); ++i)
        chunk[i] = static_cast<uint8_t>(i);
    TDLQPort holder;
    // 200 bytes are cut to the first 128.
    holder.SetData(chunk.data(), 200);
    ASSERT_EQ(holder.GetDataP().size(), 128u);
    EXPECT_EQ(holder.GetDataP()[127], 127);

    std::vector<uint8_t> out(200, 0xEE);
    // GetData copies at most the requested count and returns how many; bytes past it in out are
    // untouched.
    EXPECT_EQ(holder.GetData(out.data(), 10), 10);
    EXPECT_EQ(out[9], 9);
    EXPECT_EQ(out[10], 0xEE);
    EXPECT_EQ(holder.GetData(out.data(), 200), 128);
    // A negative count copies nothing.
    EXPECT_EQ(holder.GetData(out.data(), -1), 0);

    holder.SetData(chunk.data() + 50, 4);
    ASSERT_EQ(holder.GetDataP().size(), 4u);
    EXPECT_EQ(holder.GetDataP()[0], 50);
    // A negative length leaves the holder empty.
    holder.SetData(chunk.data(), -5);
    EXPECT_EQ(holder.GetDataP().size(), 0u);
}

TEST(TDLQPort, MinutesCountsDaysAndMilliseconds) {
    struct Case {
        TTimeStamp first, last;
        float minutes;
    };
    // A TTimeStamp here is milliseconds since midnight, then a day number; minutes are the day
    // difference times 1440 plus the millisecond difference over 60000. Across midnight: 1440 +
    // (60000 - 86340000) / 60000 = 1440 - 1438 = 2.
    const Case cases[] = {
        {{23 * 3600000 + 59 * 60000, 100}, {60000, 101}, 2},  // across midnight
        {{0, 100}, {90 * 60000 + 30000, 100}, 90.5f},         // same day
        {{12 * 3600000, 100}, {12 * 3600000, 103}, 3 * 1440}, // whole days
        {{0, 100}, {0, 100}, 0},                              // start itself
        {{10 * 60000, 100}, {0, 100}, -10},                   // stamp before the start
    };
    for (const Case& c : cases) {
        TDLQPort port;
        port.SetFirstDataTimeStamp(c.first);
        port.SetLastActivity(c.last);
        EXPECT_FLOAT_EQ(port.Minutes(), c.minutes) << c.last.Date << " " << c.last.Time;
    }
}

TEST(TDLQPort, RunTimeStampCountsOnFromToday) {
    // The clock stands at 05:00 on day 739000; only its day number shows up in the results below.
    test::ManualClock clock({5 * 3600000, 739000});
    TDLQPort port;
    port.SetFirstDataTimeStamp({22 * 3600000, 100});
    port.SetLastActivity({23 * 3600000 + 30 * 60000, 102}); // 2 days, 1 h 30 min
    // 2970 elapsed minutes are 2 whole days, added to the clock's day, and 90 minutes left over as
    // the time.
    EXPECT_EQ(port.RunTimeStamp(clock), (TTimeStamp{90 * 60000, 739002}));

    port.SetLastActivity({22 * 3600000 + 45 * 60000, 100}); // 45 min, not a day yet
    EXPECT_EQ(port.RunTimeStamp(clock), (TTimeStamp{45 * 60000, 739000}));

    // The minutes are a single real (steps of 1/512 min near 28800): 20 days and 1234 ms come
    // back as 20 days and 1289 ms.
    port.SetFirstDataTimeStamp({0, 100});
    port.SetLastActivity({1234, 120});
    // 1234 ms past 28800 minutes is 10.53 steps of 117.19 ms, rounded to 11 steps, about 1289 ms.
    EXPECT_EQ(port.RunTimeStamp(clock), (TTimeStamp{1289, 739020}));
}

TEST(TDLQPort, StateAndEventTexts) {
    TDLQPort port;
    port.SetPortState(TPortState::posDelStart);
    port.SetPortEvent(TPortEvent::peTemp);
    EXPECT_EQ(port.PortStateToString(), "Delayed start");
    EXPECT_EQ(port.PortEventToString(), "temperature");
    EXPECT_EQ(PortEventShortName(TPortEvent::peTemp), "temp");
    // Values outside the enumerations get an empty name.
    EXPECT_EQ(PortStateName(static_cast<TPortState>(7)), "");
    EXPECT_EQ(PortEventName(static_cast<TPortEvent>(-1)), "");
}

class SavedDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        source.SetPort(poster, "COM4", 9600, 100);
        source.SetRawData(std::make_unique<TRawData>());
        source.SetCurveID(2);
        source.SetIDDevice("KYT12345678901");
        source.SetNickName("Flask 1");
        source.SetColor(0x24B26C);
        source.SetValue(0.95L);
        source.SetRealValue(1.0L);
        source.SetHertz(2000);
        source.SetWaveLen(600);
        source.SetBaseline(0.05f);
        TRawData& rd = *source.RawData();
        // Three growth-rate inputs at 0, 1 and 2, and a dynamic length of 3, give the curve state
        // read back as sGrowthRateTime 2, sGrowthRateLength 3 and sDalen 3.
        rd.SetGrowthRateAndTime(0, 0.1f);
        rd.SetGrowthRateAndTime(1, 0.2f);
        rd.SetGrowthRateAndTime(2, 0.4f);
        rd.SetDynArrLen(3);
    }

    test::QueuePoster poster;
    TDLQPort source;
};

TEST_F(SavedDataTest, RecordHoldsThePortsCurveState) {
    const TSavedKYTData d = source.GetSavedData();
    EXPECT_EQ(d.sCurveID, 2);
    EXPECT_EQ(d.sIDDevice, "KYT12345678901");
    EXPECT_EQ(d.sNickName, "Flask 1");
    EXPECT_EQ(d.sPortName, "COM4");
    EXPECT_EQ(d.sLen, 0);
    EXPECT_EQ(d.sDalen, 3);
    EXPECT_FLOAT_EQ(d.sGrowthRate, 0.125f);
    EXPECT_EQ(d.sColor, 0x24B26Cu);
    // sAlpha is 0.75 here and for a port without raw data, so it does not come from SetUp's
    // values.
    EXPECT_EQ(d.sAlpha, 0.75f);
    // The long double value and real value are saved as floats.
    EXPECT_EQ(d.sValue, 0.95f);
    EXPECT_EQ(d.sHertz, 2000);
    EXPECT_EQ(d.sWaveLen, 600);
    EXPECT_EQ(d.sRealValue, 1.0f);
    EXPECT_EQ(d.sBaseline, 0.05f);
    EXPECT_EQ(d.sGrowthRateTime, 2.0f);
    EXPECT_EQ(d.sGrowthRateLength, 3);
}

TEST_F(SavedDataTest, RoundTripRestoresAllButThePortName) {
    const TSavedKYTData saved = source.GetSavedData();
    TDLQPort back;
    back.SetPort(poster, "COM9", 9600, 100);
    back.SetRawData(std::make_unique<TRawData>(0.5f));
    // SetSavedData keeps back's own name COM9, which is why the expected record differs from saved
    // only there.
    back.SetSavedData(saved);
    EXPECT_EQ(back.PortName(), "COM9");
    TSavedKYTData expected = saved;
    expected.sPortName = "COM9";
    EXPECT_EQ(back.GetSavedData(), expected);
    // The raw data was built with 0.5 and now reads the restored value of 0.95.
    EXPECT_FLOAT_EQ(back.RawData()->Value(), 0.95f); // the restored last OD is the port's OD

    // The restored live state goes on where it stopped: s = 0.2, 0.2 + (0.125 - 0.2) * 0.75.
    back.RawData()->SetGrowthRateAndTime(3, 1.15f);
    EXPECT_NEAR(back.RawData()->GetGrowthRate(), 0.14375f, 1e-6f);
}

TEST_F(SavedDataTest, PortWithoutGrowthRateStateSavesAFreshOneAndRestoresTheRest) {
    TDLQPort bare;
    const TSavedKYTData fresh = bare.GetSavedData();
    EXPECT_EQ(fresh.sAlpha, 0.75f);
    EXPECT_EQ(fresh.sGrowthRateLength, 0);
    EXPECT_EQ(fresh.sPortName, "");

    bare.SetSavedData(source.GetSavedData());
    // Restoring does not create raw data where there was none; the other fields still arrive.
    EXPECT_EQ(bare.RawData(), nullptr);
    EXPECT_EQ(bare.IDDevice(), "KYT12345678901");
    EXPECT_EQ(bare.Color(), 0x24B26Cu);
    EXPECT_EQ(bare.Baseline(), 0.05f);
}

} // namespace
} // namespace kyt
