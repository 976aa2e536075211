#include "link/xml_rec.h"

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace kyt {
namespace {

std::unique_ptr<TXMLRec> Doc(const std::string& fileName) {
    auto doc = std::make_unique<TXMLRec>();
    doc->SetFileName(fileName);
    return doc;
}

// File names from the top of the stack down; checks the count on the way.
std::vector<std::string> Stack(const TXMLRec& docs) {
    std::vector<std::string> names;
    for (const TXMLRec* d = docs.TopOfStack(); d; d = d->TopOfStack())
        names.push_back(d->FileName());
    EXPECT_EQ(docs.StackCount(), int32_t(names.size()));
    return names;
}

class DocumentStack : public ::testing::Test {
protected:
    DocumentStack() {
        docs.Push(Doc("/data/a.kyd"));
        docs.Push(Doc("/data/b.kyd"));
        docs.Push(Doc("/data/c.kyd"));
    }
    TXMLRec docs;
};

TEST_F(DocumentStack, PushPopIsLastInFirstOut) {
    EXPECT_EQ(Stack(docs), (std::vector<std::string>{"/data/c.kyd", "/data/b.kyd", "/data/a.kyd"}));
    docs.Push(nullptr);
    EXPECT_EQ(docs.StackCount(), 3);
    EXPECT_EQ(docs.Pop()->FileName(), "/data/c.kyd");
    EXPECT_EQ(docs.Pop()->FileName(), "/data/b.kyd");
    EXPECT_EQ(docs.Pop()->FileName(), "/data/a.kyd");
    EXPECT_EQ(docs.Pop(), nullptr);
    EXPECT_EQ(docs.StackCount(), 0);
}

TEST_F(DocumentStack, FindDocMatchesTheWholeNormalisedPath) {
    docs.Push(Doc("/data/sub/../x/run.kyd"));
    struct Case {
        std::string text;
        std::string found; // "" for none
    };
    const Case cases[] = {
        {"/data/b.kyd (Loaded)", "/data/b.kyd"}, // a tab caption
        {"/data/b.kyd", "/data/b.kyd"},
        {"/data/./b.kyd", "/data/b.kyd"},
        {"/DATA/b.kyd (Loaded)", ""}, // case counts
        {"b.kyd", ""},
        {"/y/data/b.kyd (Loaded)", ""}, // a longer path holding the name is another file
        {"/data/x/run.kyd", "/data/sub/../x/run.kyd"},
        {"/data/y/x/run.kyd", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        const TXMLRec* doc = docs.FindDoc(c.text);
        EXPECT_EQ(doc ? doc->FileName() : "", c.found) << c.text;
    }
    docs.Push(Doc("/data/b.kyd"));
    EXPECT_EQ(docs.FindDoc("/data/b.kyd"), docs.TopOfStack()); // from the top down
}

TEST_F(DocumentStack, ADocumentWithoutFileNameIsNeverFound) {
    docs.Push(Doc(""));
    EXPECT_EQ(docs.FindDoc("/data/a.kyd")->FileName(), "/data/a.kyd");
    EXPECT_EQ(docs.FindDoc("anything"), nullptr);
    EXPECT_FALSE(docs.DeleteDoc("anything"));
    EXPECT_EQ(docs.StackCount(), 4);
}

TEST_F(DocumentStack, DeleteDocKeepsTheOthersInOrder) {
    // The deleted document's units and rows go with it.
    TXMLRec* b = docs.FindDoc("/data/b.kyd");
    b->Give(std::make_unique<TXMLRec>())->NewRxQueue()->Give(std::make_unique<TXMLRec>());

    EXPECT_TRUE(docs.DeleteDoc("/data/b.kyd (Loaded)"));
    EXPECT_EQ(Stack(docs), (std::vector<std::string>{"/data/c.kyd", "/data/a.kyd"}));
    EXPECT_TRUE(docs.DeleteDoc("/data/c.kyd (Loaded)"));
    EXPECT_EQ(Stack(docs), std::vector<std::string>{"/data/a.kyd"});
}

TEST_F(DocumentStack, DeleteDocWithoutMatchLeavesTheStackAsItWas) {
    EXPECT_FALSE(docs.DeleteDoc("/data/d.kyd (Loaded)"));
    EXPECT_EQ(Stack(docs), (std::vector<std::string>{"/data/c.kyd", "/data/b.kyd", "/data/a.kyd"}));
    TXMLRec empty;
    EXPECT_FALSE(empty.DeleteDoc("/data/a.kyd"));
    EXPECT_EQ(empty.StackCount(), 0);
}

std::unique_ptr<TXMLRec> RowAt(int minutes, int tag) {
    auto row = std::make_unique<TXMLRec>();
    row->SetFirstDataTimeStamp({0, 739000});
    row->SetLastActivity({minutes * 60000, 739000});
    row->SetCounter(tag);
    return row;
}

TEST(TXMLRec, GiveTsKeepsTimeOrderAndArrivalAmongEqualTimes) {
    TXMLRec merged;
    merged.GiveTs(RowAt(5, 1));
    merged.GiveTs(RowAt(1, 2));
    merged.GiveTs(RowAt(5, 3));
    merged.GiveTs(RowAt(3, 4));
    merged.GiveTs(nullptr);
    std::vector<int> tags;
    for (TXMLRec* r = merged.Next(); r != &merged; r = r->Next())
        tags.push_back(r->Counter());
    EXPECT_EQ(tags, (std::vector<int>{2, 4, 1, 3}));
    EXPECT_EQ(merged.NumOfEntries(), 4);
}

TEST(TXMLRec, CloneCopiesTheRowButNotItsPlotStateOrLinks) {
    TXMLRec row;
    row.SetActive(true);
    row.SetPortState(TPortState::posRunning);
    row.SetLastActivity({1000, 739001});
    row.SetFirstDataTimeStamp({500, 739000});
    row.SetVelocity(1990);
    row.SetVelocity3(2000);
    row.SetTemperature(36.9f);
    row.SetTemperature3(37);
    row.SetPeriod(5);
    row.SetStatus(1);
    row.SetDirChangeTime(30);
    row.SetVolume(15);
    row.SetPortEvent(TPortEvent::peData);
    row.SetDevType(TDevType::dtKYT);
    row.SetWaveLen(600);
    row.SetPortName("/dev/ttyUSB0");
    row.Setexperiment("Run 1");
    row.SetNickName("Tube A");
    row.SetFileName("/data/a.kyd");
    row.Setd1(0.25f);
    row.SetValue(0.5L);
    row.SetIDDevice("KYT00000000001");
    row.SetProgramVersionDevice("27");
    row.SetBaseline(0.05f);
    row.SetCurveID(3);
    row.SetColor(0x123456);
    row.SetRealValue(0.55L);
    row.SetHertz(12000);
    row.SetODnormal(0.7L);
    row.NewRxQueue()->Give(std::make_unique<TXMLRec>());
    row.Push(Doc("/data/x.kyd"));

    const std::unique_ptr<TXMLRec> c = row.Clone();
    EXPECT_TRUE(c->Active());
    EXPECT_EQ(c->PortState(), TPortState::posRunning);
    EXPECT_EQ(c->LastActivity(), row.LastActivity());
    EXPECT_EQ(c->FirstDataTimeStamp(), row.FirstDataTimeStamp());
    EXPECT_EQ(c->Velocity(), 1990);
    EXPECT_EQ(c->Velocity3(), 2000);
    EXPECT_EQ(c->Temperature(), 36.9f);
    EXPECT_EQ(c->Temperature3(), 37);
    EXPECT_EQ(c->Period(), 5);
    EXPECT_EQ(c->Status(), 1);
    EXPECT_EQ(c->DirChangeTime(), 30);
    EXPECT_EQ(c->Volume(), 15);
    EXPECT_EQ(c->PortEvent(), TPortEvent::peData);
    EXPECT_EQ(c->DevType(), TDevType::dtKYT);
    EXPECT_EQ(c->WaveLen(), 600);
    EXPECT_EQ(c->PortName(), "/dev/ttyUSB0");
    EXPECT_EQ(c->experiment(), "Run 1");
    EXPECT_EQ(c->NickName(), "Tube A");
    EXPECT_EQ(c->FileName(), "/data/a.kyd");
    EXPECT_EQ(c->d1(), 0.25f);
    EXPECT_EQ(c->Value(), 0.5L);
    EXPECT_EQ(c->IDDevice(), "KYT00000000001");
    EXPECT_EQ(c->ProgramVersionDevice(), "27");
    EXPECT_EQ(c->Baseline(), 0.05f);

    EXPECT_EQ(c->CurveID(), 0);
    EXPECT_EQ(c->Color(), 0u);
    EXPECT_EQ(c->RealValue(), 0);
    EXPECT_EQ(c->Hertz(), 0);
    EXPECT_EQ(c->ODnormal(), 0);
    EXPECT_EQ(c->rxqueue(), nullptr);
    EXPECT_EQ(c->TopOfStack(), nullptr);
    EXPECT_EQ(c->StackCount(), 0);
}

// A million rows name a few units: each text is kept once, whichever thread reads it, and a row
// set to another text does not change the rows that keep the old one.
TEST(TXMLRec, RowsKeepOneCopyOfEachText) {
    TXMLRec a, b;
    EXPECT_EQ(a.NickName(), "");
    EXPECT_EQ(a.PortName(), "");
    EXPECT_EQ(a.IDDevice(), "");
    a.SetNickName("Tube A");
    b.SetNickName(std::string("Tube ") + "A");
    EXPECT_EQ(&a.NickName(), &b.NickName());
    b.SetNickName("Tube B");
    EXPECT_EQ(a.NickName(), "Tube A");
    EXPECT_EQ(b.NickName(), "Tube B");
    b.ShareNickName(a);
    EXPECT_EQ(&b.NickName(), &a.NickName());

    std::vector<const std::string*> seen(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&, i] {
            for (int k = 0; k < 1000; ++k)
                PooledText("port " + std::to_string(k));
            seen[i] = &PooledText("port 7");
        });
    for (std::thread& t : threads)
        t.join();
    for (const std::string* text : seen) {
        EXPECT_EQ(text, seen[0]);
        EXPECT_EQ(*text, "port 7");
    }
}

TEST(TXMLRec, FindsUnitsByPortAndIDIgnoringCase) {
    TXMLRec doc;
    TXMLRec* special = doc.Give(std::make_unique<TXMLRec>());
    special->SetPortName("SPECIAL");
    TXMLRec* unit = doc.Give(std::make_unique<TXMLRec>());
    unit->SetPortName("/dev/ttyUSB0");
    unit->SetIDDevice("KYT00000000001");

    EXPECT_EQ(doc.FindPort("special"), special);
    EXPECT_EQ(doc.FindPort("/dev/TTYUSB0"), unit);
    EXPECT_EQ(doc.FindPort("/dev/ttyUSB1"), nullptr);
    EXPECT_EQ(doc.FindID("kyt00000000001"), unit);
    EXPECT_EQ(doc.FindID("KYT0000000000"), nullptr);
    EXPECT_EQ(doc.FindID(""), special); // the header unit has no ID
}

TEST(TXMLRec, ElapsedTimeOfARow) {
    TXMLRec row;
    row.SetFirstDataTimeStamp({23 * 3600000 + 59 * 60000, 739000});
    row.SetLastActivity({60000, 739001});
    EXPECT_FLOAT_EQ(row.Minutes(), 2);
    EXPECT_EQ(row.PortStateToString(), "Idle");
    EXPECT_EQ(row.PortEventToString(), "nothing");
}

} // namespace
} // namespace kyt
