/*
 * Exercises the data packet XML format that tables are stored in, from both sides. The writer is
 * pinned to exact text and to a stored golden file, and it must round-trip awkward text and float
 * values, write several targets in one pass and stay independent of the locale. The reader takes
 * rows from any well-formed packet through a visitor that returns false to stop. It reports errors
 * with what went wrong, and refuses damaged packets by naming the zero-based byte offset. Large
 * files are parsed slice by slice, and a fault is only reported after every row before it.
 * LoadDatapacket and TDataTable::Open go through this same reader.
 */
#include "experiment/data_table.h"
#include "experiment/datapacket_reader.h"
#include "experiment/datapacket_writer.h"
#include "tests/support/comma_locale.h"
#include "tests/support/temp_folder.h"

#include <clocale>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kyt {
namespace {

using enum TFieldType;

// WIDTH is written in bytes for string.uni, so NickName's 64 characters appear as WIDTH="128".
TDataTable NewTable() {
    TDataTable table({{"Port", ftString, 20},
                      {"Time", ftInteger},
                      {"od", ftSingle},
                      {"devstat", ftByte},
                      {"NickName", ftWideString, 64}});
    table.CreateDataSet();
    return table;
}

using Rows = std::vector<std::vector<std::pair<std::string, std::string>>>;

// The visitor returns true to keep reading. When result is given, the outcome goes back unchecked
// for the caller to test; otherwise it must succeed.
Rows ReadRows(std::string_view text, TStoreResult* result = nullptr) {
    Rows rows;
    const TStoreResult read =
        ReadDatapacketText(text, [&](std::span<const TDatapacketAttribute> attributes) {
            auto& row = rows.emplace_back();
            for (const TDatapacketAttribute& a : attributes)
                row.emplace_back(a.Name, a.Value);
            return true;
        });
    if (result)
        *result = read;
    else
        EXPECT_TRUE(read) << read.Message;
    return rows;
}

// Field types map to string, i4, r4, ui1 and string.uni. Null fields are left out of a ROW, so the
// second row carries only NickName, with &, ", < and > escaped.
TEST(Datapacket, WritesMetadataThenOneAttributePerValue) {
    TDataTable table = NewTable();
    size_t row = table.Append();
    table.SetString(row, 0, "ttyACM0");
    table.SetInteger(row, 1, 43200000);
    table.SetFloat(row, 2, 0.25);
    table.SetInteger(row, 3, 1);
    row = table.Append();
    table.SetString(row, 4, "Tom & \"Jerry\" <lab>");
    EXPECT_EQ(DatapacketText(table),
              "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
              "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
              "<FIELD attrname=\"Port\" fieldtype=\"string\" WIDTH=\"20\"/>"
              "<FIELD attrname=\"Time\" fieldtype=\"i4\"/>"
              "<FIELD attrname=\"od\" fieldtype=\"r4\"/>"
              "<FIELD attrname=\"devstat\" fieldtype=\"ui1\"/>"
              "<FIELD attrname=\"NickName\" fieldtype=\"string.uni\" WIDTH=\"128\"/>"
              "</FIELDS><PARAMS/></METADATA><ROWDATA>"
              "<ROW Port=\"ttyACM0\" Time=\"43200000\" od=\"0.25\" devstat=\"1\"/>"
              "<ROW NickName=\"Tom &amp; &quot;Jerry&quot; &lt;lab&gt;\"/>"
              "</ROWDATA></DATAPACKET>\n");
}

TEST(Datapacket, RoundTripsTextAndNumbersExactly) {
    // The names cover markup characters, control whitespace, text beyond the Basic Multilingual
    // Plane and text that already looks escaped. The values include -0.0, the smallest denormal,
    // the float maximum and infinity.
    const std::vector<std::string> names = {"A & B",
                                            "say \"hi\"",
                                            "1 < 2 > 0",
                                            "it's",
                                            "Müller Ærø 日本 😀",
                                            "tab\there\nline\r",
                                            "&amp; is not decoded twice",
                                            "]]> and <!-- -->"};
    const std::vector<float> values = {0.1f,
                                       -0.0f,
                                       1e-30f,
                                       std::numeric_limits<float>::max(),
                                       std::numeric_limits<float>::denorm_min(),
                                       -99.0f,
                                       std::numeric_limits<float>::infinity()};
    TDataTable table = NewTable();
    for (size_t i = 0; i < names.size(); ++i) {
        const size_t row = table.Append();
        table.SetString(row, 4, names[i]);
        // Eight names cycle through seven values, and Time alternates between INT32_MAX and
        // INT32_MIN; Port and devstat are never set.
        table.SetFloat(row, 2, values[i % values.size()]);
        table.SetInteger(row, 1, i % 2 ? INT32_MIN : INT32_MAX);
    }
    test::TempFolder folder;
    const auto file = folder / "TempData.xml";
    ASSERT_TRUE(WriteDatapacketFile(file, table));
    TDataTable back = NewTable();
    ASSERT_TRUE(LoadDatapacket(file, back));
    ASSERT_EQ(back.RecordCount(), names.size());
    for (size_t row = 0; row < names.size(); ++row) {
        EXPECT_EQ(back.Text(row, 4), names[row]);
        const float expected = values[row % values.size()];
        EXPECT_EQ(back.AsFloat(row, 2), expected);
        // -0.0 equals 0.0, so only signbit shows whether the sign survived.
        EXPECT_EQ(std::signbit(back.AsFloat(row, 2)), std::signbit(expected));
        EXPECT_EQ(back.AsInteger(row, 1), row % 2 ? INT32_MIN : INT32_MAX);
        EXPECT_TRUE(back.IsNull(row, 0));
        EXPECT_TRUE(back.IsNull(row, 3));
    }
    // Writing the loaded table again yields the same text, so nothing drifts across a round trip.
    EXPECT_EQ(DatapacketText(back), DatapacketText(table));
}

// Every field type with nulls, extremes, texts that need escaping or replacing, non-ASCII and
// texts repeated over rows and fields; its bytes are those stored documents have.
TDataTable EveryFieldTable() {
    TDataTable table({{"Port", ftString, 6},
                      {"Time", ftInteger},
                      {"od", ftSingle},
                      {"devstat", ftByte},
                      {"NickName", ftWideString, 64},
                      {"Date", ftInteger}});
    table.CreateDataSet();
    using Limits = std::numeric_limits<float>;
    const std::vector<float> reals = {0.1f,
                                      -0.0f,
                                      1e-30f,
                                      Limits::max(),
                                      -Limits::max(),
                                      Limits::denorm_min(),
                                      Limits::min(),
                                      Limits::infinity(),
                                      -Limits::infinity(),
                                      Limits::quiet_NaN(),
                                      1234567.0f,
                                      0.05f + 0.001234f,
                                      16777216.0f};
    // The fourth text is built with an explicit length of 20 so its embedded NUL and the bytes
    // after it are kept. The last text exceeds Port's width of 6 and is cut to "cut af".
    const std::vector<std::string> texts = {
        "A & B <c> \"d\" 'e'",  "Müller Ærø 日本 😀",
        "tab\there\nline\rend", std::string("bell\x07 bad\xC3 end\xFF x\x00y", 20),
        "&amp; ]]> <!-- -->",   "cut after six characters"};
    const std::vector<int64_t> integers = {0, 1, -1, INT32_MIN, INT32_MAX, 43200000, 739000};
    // The first row is null in every field. In the other 26, each field skips a different residue
    // (Port when i % 5 == 1, Time when i % 4 == 2, and so on), so nulls fall in varying places,
    // and Date is always set.
    table.Append(); // every field empty
    for (size_t i = 0; i < 26; ++i) {
        const size_t row = table.Append();
        if (i % 5 != 1)
            table.SetString(row, 0, texts[(i + 2) % texts.size()]);
        if (i % 4 != 2)
            table.SetInteger(row, 1, integers[i % integers.size()]);
        if (i % 6 != 3)
            table.SetFloat(row, 2, reals[i % reals.size()]);
        // Odd rows take 255, the byte maximum, and even rows take i itself, at most 24.
        if (i % 3 != 0)
            table.SetInteger(row, 3, i % 2 ? 255 : int64_t(i));
        if (i % 7 != 4)
            table.SetString(row, 4, texts[i % texts.size()]);
        table.SetInteger(row, 5, integers[(i + 3) % integers.size()]);
    }
    return table;
}

TEST(Datapacket, WritesTheBytesStoredDocumentsHave) {
    // The golden document comes from the test data folder named by KYT_EXPERIMENT_TEST_DATA and is
    // read as raw bytes, so any change in output fails.
    std::ifstream in(std::filesystem::path(KYT_EXPERIMENT_TEST_DATA) / "every_field.xml",
                     std::ios::binary);
    ASSERT_TRUE(in);
    const std::string golden{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const TDataTable table = EveryFieldTable();
    EXPECT_EQ(DatapacketText(table), golden);

    test::TempFolder folder;
    ASSERT_TRUE(WriteDatapacketFile(folder / "every_field.xml", table));
    EXPECT_EQ(test::ReadFile(folder / "every_field.xml"), golden);
}

TEST(Datapacket, OnePassWritesEveryTargetAndAFailingOneStopsOnlyItself) {
    const TDataTable table = EveryFieldTable();
    const std::string text = DatapacketText(table);
    test::TempFolder folder;
    test::WriteFile(folder / "b.xml", "previous");
    const std::filesystem::path both[] = {folder / "a.xml", folder / "b.xml"};
    // One pass writes the same rows to both paths, and b.xml's previous content is replaced.
    ASSERT_TRUE(WriteDatapacketFiles(table.Rows(), both));
    EXPECT_EQ(test::ReadFile(folder / "a.xml"), text);
    EXPECT_EQ(test::ReadFile(folder / "b.xml"), text);

    test::WriteFile(folder / "c.xml", "previous");
    const std::filesystem::path failing[] = {folder / "c.xml", folder / "missing" / "d.xml"};
    // d.xml cannot be created because its folder is missing. The result fails and names it, yet
    // c.xml is still written.
    const TStoreResult result = WriteDatapacketFiles(table.Rows(), failing);
    EXPECT_FALSE(result);
    EXPECT_NE(result.Message.find("d.xml"), std::string::npos) << result.Message;
    EXPECT_EQ(test::ReadFile(folder / "c.xml"), text);
}

TEST(Datapacket, ReplacesWhatXmlCannotCarry) {
    TDataTable table = NewTable();
    // The 15 bytes hold BEL, which XML cannot carry, 0xC3 with no continuation byte and 0xFF. Each
    // becomes one U+FFFD.
    table.SetString(table.Append(), 4, std::string("bell\x07 bad\xC3 end\xFF", 15));
    const Rows rows = ReadRows(DatapacketText(table));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0].second, "bell\uFFFD bad\uFFFD end\uFFFD");
}

// A text field holds its width in characters as they are written: bytes that are not UTF-8 (each
// written as one U+FFFD) count one each, so what is written is read back whole, not cut.
TEST(Datapacket, TextWidthsAreMeasuredAsTheTextIsWritten) {
    // Width 64 applies to each case. 70 stray bytes count one character each, so 64 bytes stay.
    // "abc", the two bytes of the cut lead and 59 x's make 64 characters in 64 bytes. The CJK case
    // keeps 64 y's and drops the character. In the last case 0xFF, the 4-byte emoji and 0x80 count
    // one each, so 61 z's make 64 characters in 67 bytes.
    const std::string stray(70, '\x80'); // continuation bytes without a lead
    const struct {
        const char* what;
        std::string in;
        size_t keptBytes;
    } cases[] = {
        {"stray continuation bytes", stray, 64},
        {"a cut lead byte", "abc\xE6\xBC" + std::string(70, 'x'), 64},
        {"valid CJK", std::string(70, 'y') + "漢", 64},
        {"emoji among stray bytes", "\xFF😀\x80" + std::string(70, 'z'), 67},
    };
    for (const auto& c : cases) {
        TDataTable table = NewTable(); // NickName holds 64 characters
        table.SetString(table.Append(), 4, c.in);
        EXPECT_EQ(table.Text(0, 4).size(), c.keptBytes) << c.what;
        test::TempFolder folder;
        ASSERT_TRUE(WriteDatapacketFile(folder / "t.xml", table));
        TDataTable back(table.Fields());
        // Reopening the written file and writing it again must give the same text, so nothing that
        // was kept is cut a second time.
        back.SetFileName(folder / "t.xml");
        ASSERT_TRUE(back.Open());
        EXPECT_EQ(DatapacketText(back), DatapacketText(table)) << c.what;
    }
}

TEST(Datapacket, NumberTextDoesNotFollowTheLocale) {
    TDataTable table = NewTable();
    const size_t row = table.Append();
    table.SetFloat(row, 2, 1234.5);
    table.SetString(row, 4, "x");
    const std::string inC = DatapacketText(table);

    // The comma locale applies only while it is held. A machine without such a locale skips the
    // test, and the locale is restored when the scope ends.
    std::optional<test::CommaLocale> comma(std::in_place);
    if (!comma->active())
        GTEST_SKIP() << "no locale with a decimal comma is available";
    const std::string inComma = DatapacketText(table);
    TDataTable back = NewTable();
    test::TempFolder folder;
    const auto file = folder / "locale.xml";
    const bool written = bool(WriteDatapacketFile(file, table));
    const bool loaded = bool(LoadDatapacket(file, back));
    // Resetting it before the checks means only the writing and loading run under the comma
    // locale.
    comma.reset();

    EXPECT_EQ(inComma, inC);
    EXPECT_NE(inC.find("od=\"1234.5\""), std::string::npos);
    ASSERT_TRUE(written && loaded);
    EXPECT_EQ(back.AsFloat(0, 2), 1234.5f);
}

TEST(DatapacketReader, TakesTheRowsOfAnyWellFormedPacket) {
    struct Case {
        const char* what;
        std::string text;
        Rows rows;
    };
    // Reading is not tied to the table's fields: RowState is returned like any attribute. Blanks,
    // a BOM and an older METADATA layout are all accepted.
    const std::vector<Case> cases = {
        {"older engine layout, 6-wide Port, BOM, blanks",
         "\xEF\xBB\xBF<?xml version=\"1.0\" standalone=\"yes\"?>  <DATAPACKET Version=\"2.0\">"
         "<METADATA><FIELDS><FIELD attrname=\"Port\" fieldtype=\"string\" WIDTH=\"6\"/></FIELDS>"
         "<PARAMS LCID=\"1033\"/></METADATA><ROWDATA>\r\n<ROW Port=\"COM3\" RowState=\"4\"/>\r\n"
         "<ROW Port=\"COM10\"/></ROWDATA></DATAPACKET>",
         {{{"Port", "COM3"}, {"RowState", "4"}}, {{"Port", "COM10"}}}},
        {"empty ROWDATA", "<DATAPACKET><ROWDATA/></DATAPACKET>", {}},
        {"no rows", "<DATAPACKET><ROWDATA></ROWDATA></DATAPACKET>", {}},
        {"other elements, comments, CDATA and nested rows",
         "<?xml version='1.0' encoding='utf-8'?><!DOCTYPE x><root><!-- <ROWDATA> -->"
         "<ROWDATAX/><ROWDATA><!-- <ROW a='no'/> --><NOTE/><![CDATA[<ROW a='no'/>]]>"
         "<ROW a='1 > 0' b=\"it's\"><ROW c='inner'/></ROW><ROW a='&#x41;&lt;'/></ROWDATA>"
         "<ROWDATA><ROW a='second ROWDATA is not read'/></ROWDATA></root>",
         {{{"a", "1 > 0"}, {"b", "it's"}}, {{"a", "A<"}}}},
        {"ISO-8859-1",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><D><ROWDATA>"
         "<ROW n=\"M\xFCller\"/></ROWDATA></D>",
         {{{"n", "Müller"}}}},
        {"internal DOCTYPE subset",
         "<!DOCTYPE D [<!ELEMENT D ANY>]><D><ROWDATA><ROW n=\"1\"/></ROWDATA></D>",
         {{{"n", "1"}}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadRows(c.text), c.rows) << c.what;

    // UTF-16 with its byte order mark.
    std::string utf16 = "\xFF\xFE";
    for (const char c : std::string("<D><ROWDATA><ROW n=\"1\"/></ROWDATA></D>")) {
        utf16 += c;
        utf16 += '\0';
    }
    EXPECT_EQ(ReadRows(utf16), (Rows{{{"n", "1"}}}));
}

TEST(DatapacketReader, ReportsWhatIsWrong) {
    struct Case {
        const char* what;
        std::string text;
        const char* message;
        // rowsBefore counts rows visited before the error. A row complete before a truncation
        // inside the rows is still not visited, while a fault after the rows or at a wrong end tag
        // comes after one visit.
        size_t rowsBefore;
    };
    const std::vector<Case> cases = {
        {"not XML", "TempData", "Cannot read", 0},
        {"no ROWDATA", "<DATAPACKET><METADATA/></DATAPACKET>", "no ROWDATA", 0},
        {"ROWDATA too deep", "<D><X><ROWDATA><ROW/></ROWDATA></X></D>", "no ROWDATA", 0},
        {"truncated in the rows", "<D><ROWDATA><ROW n=\"1\"/><ROW n=\"2", "incomplete", 0},
        {"truncated between rows", "<D><ROWDATA><ROW n=\"1\"/>", "ROWDATA", 0},
        {"truncated after the rows", "<D><ROWDATA><ROW n=\"1\"/></ROWDATA>", "Cannot read", 1},
        {"unquoted attribute", "<D><ROWDATA><ROW n=1/></ROWDATA></D>", "Cannot read", 0},
        {"wrong end tag", "<D><ROWDATA><ROW/></ROWDATAX></D>", "Cannot read", 1},
    };
    for (const Case& c : cases) {
        TStoreResult result;
        const Rows rows = ReadRows(c.text, &result);
        EXPECT_FALSE(result) << c.what;
        EXPECT_NE(result.Message.find(c.message), std::string::npos)
            << c.what << ": " << result.Message;
        EXPECT_EQ(rows.size(), c.rowsBefore) << c.what;
    }
}

// Zero-filled ranges (what a power loss leaves) and a second document after the first are
// damage: the packet is refused, never read as a shorter one.
TEST(DatapacketReader, RefusesDamagedPacketsNamingTheByte) {
    using namespace std::string_literals;
    // Offsets count from 0 in the file's own bytes. "<D><ROWDATA><ROW n=\"1\"/>" is 24 bytes, so
    // the zeros start at 24, and inside the row the zero follows 21 bytes. After a newline the
    // second document starts at 39. In the ISO-8859-1 case the 43-byte declaration plus 20 bytes
    // puts 0xFC at 63 and the zero at 64, counted before any conversion to UTF-8.
    const std::string one = "<D><ROWDATA><ROW n=\"1\"/></ROWDATA></D>"; // 38 bytes
    const std::string latin = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>";
    const struct {
        const char* what;
        std::string text;
        size_t byte;
    } cases[] = {
        {"zeros between rows", "<D><ROWDATA><ROW n=\"1\"/>\0\0\0\0<ROW n=\"2\"/></ROWDATA></D>"s,
         24},
        {"zeros inside a row", "<D><ROWDATA><ROW n=\"1\0\0\"/></ROWDATA></D>"s, 21},
        {"zeros after the document", one + "\0\0"s, 38},
        {"two documents", one + "\n" + one, 39},
        {"two documents, declared", one + "<?xml version=\"1.0\"?>" + one, 38},
        {"zeros, other encoding", latin + "<D><ROWDATA><ROW n=\"\xFC\0\"/></ROWDATA></D>"s, 64},
    };
    for (const auto& c : cases) {
        TStoreResult result;
        ReadRows(c.text, &result);
        EXPECT_EQ(result.Message, "data packet: damaged at byte " + std::to_string(c.byte))
            << c.what;
    }
    TStoreResult result;
    ReadRows(latin + one + one, &result);
    EXPECT_NE(result.Message.find("damaged at byte"), std::string::npos) << result.Message;
    // What may follow a document still reads.
    EXPECT_EQ(ReadRows(one + "\r\n<!-- saved -->\n<?pi x?>\n").size(), 1u);
}

// The live table, the presets and documents all load through the same reader; the zeros sit
// past the first megabyte, where the slices fall.
TEST(DatapacketReader, TablesRefuseADamagedFile) {
    TDataTable table = NewTable();
    // 90000 rows exceed 1.5 MB, so the 4096 zeros at byte 1200000 lie past the first megabyte.
    // Each file name gets the same Open, whose message starts with its path.
    for (int64_t i = 0; i < 90000; ++i)
        table.SetInteger(table.Append(), 1, i);
    const std::string whole = DatapacketText(table);
    ASSERT_GT(whole.size(), 1500000u);
    std::string damaged = whole;
    const size_t zeros = 1200000;
    std::fill_n(damaged.begin() + zeros, 4096, '\0');
    test::TempFolder folder;
    for (const char* name : {"TempData.xml", "Presets.xml", "run.kyd"}) {
        test::WriteFile(folder / name, damaged);
        TDataTable back(table.Fields());
        back.SetFileName(folder / name);
        const TStoreResult opened = back.Open();
        EXPECT_EQ(opened.Message,
                  (folder / name).string() + ": damaged at byte " + std::to_string(zeros))
            << name;
        EXPECT_FALSE(back.Active()) << name;
        // Two copies one after the other are refused at the start of the second, byte
        // whole.size().
        test::WriteFile(folder / name, whole + whole);
        EXPECT_NE(back.Open().Message.find("damaged at byte " + std::to_string(whole.size())),
                  std::string::npos)
            << name;
    }
}

TEST(DatapacketReader, ReadsLargePacketsSliceBySliceInOrder) {
    TDataTable table = NewTable();
    // 60000 rows must come to more than 2 MiB (2u << 20 = 2097152 bytes). Port is null, so row[0]
    // is Time and must equal the visit count, which proves the rows arrive in order.
    const size_t count = 60000; // several slices and file blocks
    for (size_t i = 0; i < count; ++i) {
        const size_t row = table.Append();
        table.SetInteger(row, 1, int64_t(i));
        table.SetString(row, 4, i % 7 ? "unit" : "a <longer> name & more");
    }
    test::TempFolder folder;
    const auto file = folder / "big.kyd";
    ASSERT_TRUE(WriteDatapacketFile(file, table));
    ASSERT_GT(std::filesystem::file_size(file), 2u << 20);

    size_t seen = 0;
    uint64_t lastRead = 0, total = 0;
    int progressCalls = 0;
    const TStoreResult read = ReadDatapacket(
        file,
        [&](std::span<const TDatapacketAttribute> row) {
            EXPECT_EQ(row[0].Value, std::to_string(seen));
            ++seen;
            return true;
        },
        [&](uint64_t done, uint64_t size) {
            // Progress never goes backwards and ends with done equal to the file size.
            EXPECT_GE(done, lastRead);
            lastRead = done;
            total = size;
            ++progressCalls;
        });
    ASSERT_TRUE(read) << read.Message;
    EXPECT_EQ(seen, count);
    EXPECT_GT(progressCalls, 2);
    EXPECT_EQ(lastRead, total);
    EXPECT_EQ(total, std::filesystem::file_size(file));

    TDataTable back = NewTable();
    ASSERT_TRUE(LoadDatapacket(file, back));
    EXPECT_EQ(DatapacketText(back), DatapacketText(table));

    size_t visited = 0;
    // The visitor answers false on its tenth row, so exactly 10 rows are visited, and stopping
    // early still counts as success.
    EXPECT_TRUE(ReadDatapacket(
        file, [&](std::span<const TDatapacketAttribute>) { return ++visited < 10; }));
    EXPECT_EQ(visited, 10u);
}

// Slices are parsed ahead of the rows visited: a fault in a late slice, or damage after it, is
// still told only after every row before it, and a visitor that stops sees no row after.
TEST(DatapacketReader, AFaultFarOnIsToldAfterEveryRowBeforeIt) {
    // 200000 rows of over 40 bytes each exceed 8 MiB. rowAt includes the closing quote, so
    // "150000" cannot match inside a longer number.
    std::string text = "<D><ROWDATA>";
    const size_t count = 200000; // some forty slices
    for (size_t i = 0; i < count; ++i)
        text += "<ROW n=\"" + std::to_string(i) + "\" pad=\"0123456789abcdef0123456789\"/>";
    const std::string tail = "</ROWDATA></D>";
    ASSERT_GT(text.size(), 8u << 20);
    const auto rowAt = [&](size_t row) {
        return text.find("<ROW n=\"" + std::to_string(row) + "\"");
    };

    // Each fault is told after the rows of the slices before it, and no row from its own.
    struct Case {
        const char* what;
        std::string text;
        std::string message;
        size_t fault; // the first row not visited is at most this one
    };
    std::string unquoted = text + tail;
    // "<ROW n=" is 7 bytes, so offset 7 is the opening quote; replacing it with 'x' leaves the
    // value unquoted.
    unquoted[rowAt(150000) + 7] = 'x'; // n=x150000"
    std::string zeros = text + tail;
    // Replacing the '<' of row 190000 with a zero makes the damage offset that row's start.
    zeros[rowAt(190000)] = '\0';
    const std::vector<Case> cases = {
        {"an unquoted value", unquoted, "Cannot read", 150000},
        {"zeros", zeros, ": damaged at byte " + std::to_string(rowAt(190000)), 190000},
        {"cut off", text.substr(0, rowAt(199000)), "ends inside its ROWDATA", 199000},
    };
    test::TempFolder folder;
    const auto file = folder / "run.kyd";
    for (const Case& c : cases) {
        test::WriteFile(file, c.text);
        size_t seen = 0;
        const TStoreResult read =
            ReadDatapacket(file, [&](std::span<const TDatapacketAttribute> row) {
                EXPECT_EQ(row[0].Value, std::to_string(seen));
                ++seen;
                return true;
            });
        EXPECT_FALSE(read) << c.what;
        EXPECT_NE(read.Message.find(c.message), std::string::npos)
            << c.what << ": " << read.Message;
        EXPECT_LE(seen, c.fault) << c.what;
        // A file is read a block (some 21,000 rows here) ahead of its slices.
        EXPECT_GT(seen, c.fault - 50000) << c.what;
    }

    // The visitor must stop exactly where it answers false, whether at the first row, mid-file or
    // at the last row, and every row before it comes in order.
    for (const size_t stopAt : {size_t(1), size_t(70000), count}) {
        size_t visited = 0;
        EXPECT_TRUE(ReadDatapacketText(text + tail, [&](std::span<const TDatapacketAttribute> row) {
            EXPECT_EQ(row[0].Value, std::to_string(visited));
            return ++visited < stopAt;
        }));
        EXPECT_EQ(visited, stopAt);
    }
}

TEST(DatapacketReader, LoadingNamesTheRowAndFieldOfABadValue) {
    test::TempFolder folder;
    const auto file = folder / "bad.xml";
    // Extra is not a field and is ignored. devstat 300 exceeds a byte, so the message names row 2
    // and devstat.
    test::WriteFile(file, "<D><ROWDATA><ROW devstat=\"1\" Extra=\"ignored\"/>"
                          "<ROW devstat=\"300\"/></ROWDATA></D>");
    TDataTable table = NewTable();
    const TStoreResult loaded = LoadDatapacket(file, table);
    EXPECT_FALSE(loaded);
    EXPECT_NE(loaded.Message.find("row 2"), std::string::npos) << loaded.Message;
    EXPECT_NE(loaded.Message.find("devstat"), std::string::npos) << loaded.Message;

    // A missing file fails with its name in the message.
    const TStoreResult missing = LoadDatapacket(folder / "absent.xml", table);
    EXPECT_FALSE(missing);
    EXPECT_NE(missing.Message.find("absent.xml"), std::string::npos);
}

} // namespace
} // namespace kyt
