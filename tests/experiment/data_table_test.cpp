/*
 * Covers TDataTable, an in-memory table of typed fields that is created with CreateDataSet and
 * then filled and edited by row index. The tests check field lookup, storage by field type with
 * range checks and round-half-to-even, cutting text by whole characters, appending, deleting and
 * locating rows, row keys that are never reused, and snapshots that keep their rows while the
 * table changes across its chunks. The fixture tests open and close the table against a file in a
 * temporary folder. Open reads the file, and Close writes it only when the rows changed or the
 * file is missing; a failed write keeps both the rows and the old file.
 */
#include "experiment/data_table.h"
#include "experiment/table_snapshot.h"
#include "tests/support/temp_folder.h"

#include <cmath>
#include <filesystem>
#include <limits>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace kyt {
namespace {

using enum TFieldType;

// Field indexes used below: 0 Name (6 characters), 1 Wide (3 characters), 2 Count integer, 3 Value
// single, 4 Small byte.
TDataTable SampleTable() {
    TDataTable table({{"Name", ftString, 6},
                      {"Wide", ftWideString, 3},
                      {"Count", ftInteger},
                      {"Value", ftSingle},
                      {"Small", ftByte}});
    table.CreateDataSet();
    return table;
}

TEST(TDataTable, FindsFieldsIgnoringCase) {
    const TDataTable table = SampleTable();
    // Lookup ignores case and yields -1 when no field matches, while FieldIndex throws for the
    // same name.
    EXPECT_EQ(table.FindField("value"), 3);
    EXPECT_EQ(table.FindField("NAME"), 0);
    EXPECT_EQ(table.FindField("Absent"), -1);
    EXPECT_THROW(table.FieldIndex("Absent"), std::invalid_argument);
}

TEST(TDataTable, StoresValuesByFieldTypeAndRoundsHalfToEven) {
    TDataTable table = SampleTable();
    const size_t row = table.Append();
    // A new row is null in every field; a null integer reads as 0 and a null string reads as "".
    EXPECT_TRUE(table.IsNull(row, 2));
    EXPECT_EQ(table.AsInteger(row, 2), 0);
    EXPECT_EQ(table.AsString(row, 0), "");

    struct Case {
        double value;
        int32_t stored;
    };
    // Ties round to even: 2.5 stores 2, 3.5 stores 4 and -2.5 stores -2, while 7.6 rounds normally
    // to 8. The byte field gets the absolute value because it holds only 0 to 255.
    for (const Case c : {Case{2.5, 2}, Case{3.5, 4}, Case{-2.5, -2}, Case{0.49, 0}, Case{7.6, 8}}) {
        table.SetFloat(row, 2, c.value);
        EXPECT_EQ(table.AsInteger(row, 2), c.stored) << c.value;
        table.SetFloat(row, 4, std::fabs(c.value));
        EXPECT_EQ(table.AsInteger(row, 4), std::abs(c.stored)) << c.value;
    }
    table.SetFloat(row, 3, 0.1);
    // A single holds 0.1f and prints as "0.1", and its integer reading truncates to 0.
    EXPECT_EQ(table.AsFloat(row, 3), 0.1f);
    EXPECT_EQ(table.AsString(row, 3), "0.1");
    EXPECT_EQ(table.AsInteger(row, 3), 0);
    // Text into an integer field is parsed with surrounding blanks and a plus sign allowed.
    table.SetString(row, 2, " +42 ");
    EXPECT_EQ(table.AsInteger(row, 2), 42);
    table.SetInteger(row, 3, 7);
    EXPECT_EQ(table.AsFloat(row, 3), 7.0f);
}

TEST(TDataTable, RefusesValuesThatDoNotFitAndKeepsTheOldOne) {
    TDataTable table = SampleTable();
    const size_t row = table.Append();
    table.SetInteger(row, 4, 255);
    // The byte range is 0 to 255. 255.5 rounds to even, which gives 256, so it is refused too, and
    // 255 stays.
    EXPECT_THROW(table.SetInteger(row, 4, 256), std::out_of_range);
    EXPECT_THROW(table.SetInteger(row, 4, -1), std::out_of_range);
    EXPECT_THROW(table.SetFloat(row, 4, 255.5), std::out_of_range); // rounds to 256
    EXPECT_EQ(table.AsInteger(row, 4), 255);
    // NaN, 3e9 and 2^31 all fall outside int32 (at most 2147483647). A comma decimal and trailing
    // letters are refused as text, and every refused value leaves the field null.
    EXPECT_THROW(table.SetFloat(row, 2, std::numeric_limits<double>::quiet_NaN()),
                 std::out_of_range);
    EXPECT_THROW(table.SetFloat(row, 2, 3e9), std::out_of_range);
    EXPECT_THROW(table.SetInteger(row, 2, int64_t(1) << 31), std::out_of_range);
    EXPECT_THROW(table.SetString(row, 3, "1,5"), std::invalid_argument);
    EXPECT_THROW(table.SetString(row, 2, "12abc"), std::invalid_argument);
    EXPECT_TRUE(table.IsNull(row, 2));
    EXPECT_TRUE(table.IsNull(row, 3));
    // Text() throws on a null integer field, unlike AsInteger. A row or field index past the end
    // throws out_of_range.
    EXPECT_THROW(table.Text(row, 2), std::invalid_argument);
    EXPECT_THROW(table.AsInteger(row + 1, 2), std::out_of_range);
    EXPECT_THROW(table.AsInteger(row, 9), std::out_of_range);
}

TEST(TDataTable, CutsTextToWholeCharactersAndStoresEmptyTextAsNoValue) {
    TDataTable table = SampleTable();
    const size_t row = table.Append();
    // Width counts characters: "ttyUSB10" is cut to its first 6. "äöüß" at width 3 keeps "äöü", 6
    // bytes, without splitting a two-byte character.
    table.SetString(row, 0, "ttyUSB10");
    EXPECT_EQ(table.Text(row, 0), "ttyUSB");
    table.SetString(row, 1, "äöüß"); // 2 bytes each
    EXPECT_EQ(table.Text(row, 1), "äöü");
    table.SetString(row, 1, "");
    EXPECT_TRUE(table.IsNull(row, 1));
    // Characters that need XML escaping are stored as given.
    table.SetString(row, 0, "a&\"<");
    EXPECT_EQ(table.AsString(row, 0), "a&\"<");
}

TEST(TDataTable, AppendsDeletesLocatesAndEmpties) {
    TDataTable table = SampleTable();
    for (const char* name : {"one", "Two", "three", "two"})
        table.SetString(table.Append(), 0, name);
    EXPECT_EQ(table.RecordCount(), 4u);
    // Plain Locate matches case exactly (row 3). With the third argument set it ignores case and
    // finds "Two" at row 1, and the fourth argument starts the search at row 2. A miss returns
    // RecordCount().
    EXPECT_EQ(table.Locate(0, "two"), 3u);
    EXPECT_EQ(table.Locate(0, "two", true), 1u);
    EXPECT_EQ(table.Locate(0, "two", true, 2), 3u);
    EXPECT_EQ(table.Locate(0, "four"), table.RecordCount());

    // Delete shifts the later rows down by one; deleting at index 3 of 3 rows throws.
    table.Delete(1);
    EXPECT_EQ(table.RecordCount(), 3u);
    EXPECT_EQ(table.Text(1, 0), "three");
    EXPECT_EQ(table.Text(2, 0), "two");
    EXPECT_THROW(table.Delete(3), std::out_of_range);

    const uint64_t before = table.Version();
    table.EmptyDataSet();
    EXPECT_EQ(table.RecordCount(), 0u);
    // Emptying the table raises Version().
    EXPECT_GT(table.Version(), before);
}

TEST(TDataTable, ASnapshotKeepsItsRowsWhileTheTableChangesAcrossChunks) {
    TDataTable table({{"n", TFieldType::ftInteger}, {"id", TFieldType::ftString, 8}});
    table.CreateDataSet();
    // Two full chunks plus 5 rows span three chunks, so the edits below reach each of them.
    const size_t count = 2 * TDataTable::ChunkRows + 5;
    for (size_t i = 0; i < count; ++i) {
        const size_t row = table.Append();
        table.SetInteger(row, 0, int64_t(i));
        table.SetString(row, 1, i % 2 ? "odd" : "even");
    }
    // Reads a snapshot's raw records: record[0] is the integer as 32 bits, and record[1] indexes
    // field 1's text list.
    const auto values = [](const TTableRows& rows) {
        std::vector<std::pair<uint32_t, std::string_view>> out;
        for (size_t row = 0; row < rows.Count; ++row) {
            const uint32_t* record = rows.Record(row);
            out.emplace_back(record[0], rows.Texts[1][record[1]]);
        }
        return out;
    };
    const TTableSnapshot snapshot(table);
    const auto before = values(snapshot.Rows());
    ASSERT_EQ(before.size(), count);
    EXPECT_EQ(before[TDataTable::ChunkRows].first, TDataTable::ChunkRows);

    // Changes in every chunk, an append to the shared last one, a delete across chunk starts
    // and new texts.
    table.SetInteger(3, 0, -3);
    table.SetString(TDataTable::ChunkRows + 1, 1, "changed");
    table.SetInteger(table.Append(), 0, 999);
    table.Delete(TDataTable::ChunkRows - 1);
    EXPECT_EQ(values(snapshot.Rows()), before);
    EXPECT_EQ(snapshot.RecordCount(), count);

    ASSERT_EQ(table.RecordCount(), count);
    EXPECT_EQ(table.AsInteger(3, 0), -3);
    EXPECT_EQ(table.AsInteger(TDataTable::ChunkRows - 1, 0), int32_t(TDataTable::ChunkRows));
    EXPECT_EQ(table.Text(TDataTable::ChunkRows, 1), "changed");
    EXPECT_EQ(table.AsInteger(count - 1, 0), 999);

    // Emptying the table does not empty the snapshot either.
    table.EmptyDataSet();
    EXPECT_EQ(values(snapshot.Rows()), before);
    // Deleting the last row of a chunk leaves no empty chunk behind.
    for (size_t i = 0; i < TDataTable::ChunkRows + 1; ++i)
        table.Append();
    // Row ChunkRows is the only row of the second chunk; after deleting it, the next append must
    // land at that same index.
    table.Delete(TDataTable::ChunkRows);
    table.SetInteger(table.Append(), 0, 7);
    EXPECT_EQ(table.AsInteger(TDataTable::ChunkRows, 0), 7);
}

TEST(TDataTable, AClosedTableHoldsNothingAndCannotBeEdited) {
    TDataTable table = SampleTable();
    table.Append();
    // Without a file name, Close succeeds without writing, and the closed table holds no rows and
    // refuses Append.
    ASSERT_TRUE(table.Close()); // no file name: nothing to write
    EXPECT_FALSE(table.Active());
    EXPECT_EQ(table.RecordCount(), 0u);
    EXPECT_THROW(table.Append(), std::logic_error);
}

TEST(TDataTable, RowKeysSurviveDeletesAndAreNeverReused) {
    TDataTable table = SampleTable();
    std::vector<uint64_t> keys;
    for (int i = 0; i < 5; ++i)
        keys.push_back(table.Key(table.Append()));
    // Keys rise with each append and are never 0.
    for (size_t i = 1; i < keys.size(); ++i)
        EXPECT_GT(keys[i], keys[i - 1]);
    EXPECT_NE(keys[0], 0u);

    // After Delete(1), row 1 carries keys[2] and keys[4] is found at row 3. A deleted key and key
    // 0 both return RecordCount(), meaning not found.
    table.Delete(1);
    EXPECT_EQ(table.Key(1), keys[2]);
    EXPECT_EQ(table.RowOfKey(keys[4]), 3u);
    EXPECT_EQ(table.RowOfKey(keys[1]), table.RecordCount());
    EXPECT_EQ(table.RowOfKey(0), table.RecordCount());
    EXPECT_THROW(table.Key(4), std::out_of_range);

    table.EmptyDataSet();
    // Emptying the table does not restart the counter, so the fresh key is above every earlier
    // one.
    const uint64_t fresh = table.Key(table.Append());
    EXPECT_GT(fresh, keys[4]);
    EXPECT_EQ(table.RowOfKey(keys[0]), table.RecordCount());
    EXPECT_EQ(table.RowOfKey(fresh), 0u);
}

class TDataTableFile : public ::testing::Test {
protected:
    test::TempFolder folder;
    std::filesystem::path file = folder / "Presets.xml";
};

TEST_F(TDataTableFile, ReadsAtOpenAndWritesAtCloseOnlyWhenChangedOrMissing) {
    TDataTable table = SampleTable();
    ASSERT_TRUE(table.Close());
    table.SetFileName(file);
    // A missing file opens as an empty table, and Close then writes the file although it has no
    // rows.
    ASSERT_TRUE(table.Open()); // no file yet: empty
    EXPECT_EQ(table.RecordCount(), 0u);
    ASSERT_TRUE(table.Close()); // the file is missing: written even without rows
    ASSERT_TRUE(std::filesystem::exists(file));

    ASSERT_TRUE(table.Open());
    const size_t row = table.Append();
    table.SetString(row, 0, "preset");
    table.SetFloat(row, 3, 37.0);
    ASSERT_TRUE(table.Close());

    ASSERT_TRUE(table.Open());
    ASSERT_EQ(table.RecordCount(), 1u);
    // Rows read from the file get fresh nonzero keys and count as unchanged since the file.
    EXPECT_NE(table.Key(0), 0u); // rows read from a file get keys too
    EXPECT_EQ(table.Text(0, 0), "preset");
    EXPECT_EQ(table.AsFloat(0, 3), 37.0f);
    EXPECT_FALSE(table.ChangedSinceFile());
    // Unchanged rows are not written back: a marker put into the file survives the close.
    test::WriteFile(file, test::ReadFile(file) + "<!-- marker -->");
    ASSERT_TRUE(table.Close());
    EXPECT_NE(test::ReadFile(file).find("marker"), std::string::npos);
}

// 200 more rows exceed the size limit of the old file plus 100 bytes, so the write at Close fails.
// The message names the file, the table stays active with 201 rows, and the old file remains the
// only entry in the folder.
TEST_F(TDataTableFile, AFailedWriteAtCloseKeepsTheRowsAndTheOldFile) {
    TDataTable table = SampleTable();
    table.SetFileName(file);
    table.SetString(table.Append(), 0, "old");
    ASSERT_TRUE(table.Close());
    const std::string old = test::ReadFile(file);

    ASSERT_TRUE(table.Open());
    for (int i = 0; i < 200; ++i)
        table.SetString(table.Append(), 0, "new");
    TStoreResult closed;
    {
        test::FileSizeLimit full(old.size() + 100);
        closed = table.Close();
    }
    EXPECT_FALSE(closed);
    EXPECT_NE(closed.Message.find(file.string()), std::string::npos) << closed.Message;
    EXPECT_TRUE(table.Active());
    EXPECT_EQ(table.RecordCount(), 201u);
    EXPECT_EQ(test::ReadFile(file), old);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()),
                            std::filesystem::directory_iterator()),
              1);
    // Once the limit is gone, the next Close writes all 201 rows.
    EXPECT_TRUE(table.Close()); // room again: written now
    ASSERT_TRUE(table.Open());
    EXPECT_EQ(table.RecordCount(), 201u);
}

TEST_F(TDataTableFile, AFileThatCannotBeReadLeavesTheTableAsItWas) {
    TDataTable table = SampleTable();
    table.SetString(table.Append(), 0, "kept");
    // Count="x" cannot be an integer, so loading fails, names the field and keeps the one row
    // already held.
    test::WriteFile(file, "<DATAPACKET><ROWDATA><ROW Count=\"x\"/></ROWDATA></DATAPACKET>");
    const TStoreResult loaded = table.LoadFromFile(file);
    EXPECT_FALSE(loaded);
    EXPECT_NE(loaded.Message.find("Count"), std::string::npos) << loaded.Message;
    ASSERT_EQ(table.RecordCount(), 1u);
    EXPECT_EQ(table.Text(0, 0), "kept");

    TDataTable closed = SampleTable();
    ASSERT_TRUE(closed.Close());
    closed.SetFileName(file);
    // A closed table whose file cannot be read stays closed.
    EXPECT_FALSE(closed.Open());
    EXPECT_FALSE(closed.Active());

    // A folder where the file belongs.
    std::filesystem::remove(file);
    // A directory at the file's path makes Open fail with "Cannot open" and the path.
    std::filesystem::create_directory(file);
    const TStoreResult folder = closed.Open();
    EXPECT_FALSE(folder);
    EXPECT_NE(folder.Message.find("Cannot open " + file.string()), std::string::npos)
        << folder.Message;
    EXPECT_FALSE(closed.Active());
}

} // namespace
} // namespace kyt
