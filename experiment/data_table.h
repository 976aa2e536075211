#pragma once

#include "experiment/store_result.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kyt {

enum class TFieldType : uint8_t {
    ftString,     // text, Size characters
    ftWideString, // text, Size characters (the stored packet counts its width in UTF-16 bytes)
    ftInteger,    // 32-bit signed integer
    ftSingle,     // 32-bit float
    ftByte,       // 0 .. 255
};

struct TFieldDef {
    std::string Name;
    TFieldType DataType = TFieldType::ftInteger;
    int Size = 0; // characters, text fields only
};

// The rows of a table as they are stored, for writers that walk every row: one record of
// Stride() words per row (each field's word, then the mask of the fields that are set), held in
// chunks of ChunkRows rows, and, per text field, its distinct texts by number. Valid until the
// table it came from changes.
struct TTableRows {
    std::span<const TFieldDef> Fields;
    std::vector<const uint32_t*> Chunks;
    size_t ChunkRows = 1;
    size_t Count = 0;
    // Integer and byte fields hold the value, real fields the float's bits, text fields the
    // number of the text in Texts[field].
    std::vector<std::vector<std::string_view>> Texts;

    size_t Stride() const { return Fields.size() + 1; }
    const uint32_t* Record(size_t row) const {
        return Chunks[row / ChunkRows] + (row % ChunkRows) * Stride();
    }
    // Bytes the records take.
    size_t RecordBytes() const { return Count * Stride() * sizeof(uint32_t); }

    // A row's fields read as TDataTable reads them (the same values, conversions and errors),
    // for walks that must give what a walk of the table gives.
    // A field the rows lack throws std::out_of_range, as the table does.
    bool IsNull(size_t row, int field) const {
        CheckField(field);
        return !(Record(row)[Fields.size()] & (1u << field));
    }
    void CheckField(int field) const;
    int32_t AsInteger(size_t row, int field) const;
    float AsFloat(size_t row, int field) const;
    std::string AsString(size_t row, int field) const;
    // "" for an empty field; std::invalid_argument for a field that holds no text.
    std::string_view Text(size_t row, int field) const;
};

// An in-memory table of typed fields, bound to a file as the program's tables are: opened, it
// holds the rows of its file (or none); closed, it holds nothing and writes its rows back when they
// changed or the file is missing. Every field of a row may be empty.
//
// Rows are fixed-size records in chunks of ChunkRows rows, so appending is an amortised copy of a
// few words and a million rows take tens of megabytes; texts are kept once per distinct value per
// field (the same port, unit and device ID repeat on every row). A chunk is shared with the
// snapshots taken of the table (TTableSnapshot) and copied only when the table changes it while a
// snapshot still holds it: a snapshot costs a few pointers, not a copy of the rows.
class TDataTable {
public:
    static constexpr size_t ChunkRows = 4096;
    using TChunk = std::vector<uint32_t>;

    explicit TDataTable(std::vector<TFieldDef> fields);
    TDataTable(TDataTable&&) noexcept = default;
    TDataTable& operator=(TDataTable&&) noexcept = default;
    TDataTable(const TDataTable&) = delete;
    TDataTable& operator=(const TDataTable&) = delete;

    const std::vector<TFieldDef>& Fields() const { return fields_; }
    int FieldCount() const { return int(fields_.size()); }
    // Index of the field named `name` ignoring ASCII case; -1 when there is none.
    int FindField(std::string_view name) const;
    // The same, throwing std::invalid_argument naming the field when there is none.
    int FieldIndex(std::string_view name) const;

    // File binding.
    const std::filesystem::path& FileName() const { return fileName_; }
    void SetFileName(std::filesystem::path fileName) { fileName_ = std::move(fileName); }
    bool Active() const { return active_; }
    // Opens a closed table: reads its file when there is one, else starts empty. Nothing when open.
    TStoreResult Open();
    // Opens the table empty without reading its file.
    void CreateDataSet();
    // Writes the rows to the file when they changed since it was read or written, or when the file
    // is missing, then drops them. When the write fails the table stays open with its rows.
    TStoreResult Close();
    // Writes the rows as an XML datapacket to `path`, replacing it whole or not at all.
    TStoreResult SaveToFile(const std::filesystem::path& path) const;
    // Replaces the rows by those of the datapacket in `path` and opens the table; on failure the
    // table keeps what it had.
    TStoreResult LoadFromFile(const std::filesystem::path& path);

    // Rows. Editing a closed table throws std::logic_error; a row or field index out of range
    // throws std::out_of_range.
    size_t RecordCount() const { return rows_; }
    void Reserve(size_t rows);
    // Appends a row with every field empty and returns its index.
    size_t Append();
    // Removes the row; the rows after it move up one index and keep their keys.
    void Delete(size_t row);
    void EmptyDataSet();

    // Every row has a key that names it while indexes shift: given when the row is appended or
    // read from a file, from a counter that never goes back, so a key is never reused (not even
    // after the table is emptied). Keys ascend with the rows and are never saved; 0 names no row.
    uint64_t Key(size_t row) const;
    // The row holding `key`; RecordCount() when no row does (any more).
    size_t RowOfKey(uint64_t key) const;
    // Every row's key, in row order.
    const std::vector<uint64_t>& Keys() const { return keys_; }

    bool IsNull(size_t row, int field) const;
    // Values of an empty field are 0 or "". Integers read from a float field are rounded half to
    // even; numbers read from a text field are parsed ('.' decimal separator).
    int32_t AsInteger(size_t row, int field) const;
    float AsFloat(size_t row, int field) const;
    std::string AsString(size_t row, int field) const;
    // The text of a text field without a copy; valid until the table is emptied, closed or loaded.
    std::string_view Text(size_t row, int field) const;

    void SetNull(size_t row, int field);
    // A value that does not fit the field (a byte outside 0 .. 255, a non-finite or too large
    // real for an integer field, text that is not a number for a number field) throws
    // std::out_of_range or std::invalid_argument naming the field. Reals go to integer fields
    // rounded half to even; texts longer than the field are cut to its size, and an empty
    // text leaves the field empty, as the stored packets have it.
    void SetInteger(size_t row, int field, int64_t value);
    void SetFloat(size_t row, int field, double value);
    void SetString(size_t row, int field, std::string_view value);

    // First row at or after `from` whose text field `field` equals `value` (ASCII case ignored
    // when asked); RecordCount() when none.
    size_t Locate(int field, std::string_view value, bool ignoreCase = false,
                  size_t from = 0) const;
    // Every row as stored; see TTableRows.
    TTableRows Rows() const;
    // The chunks of records, for a snapshot to share.
    std::vector<std::shared_ptr<const TChunk>> SharedChunks() const;
    // Records that the bound file holds the rows as they were at `version` (a copy of them was
    // written there while the table went on).
    void MarkFileWritten(uint64_t version) const { fileVersion_ = version; }

    // Advances with every change of the rows; lets owners tell whether anything changed since a
    // moment they remember.
    uint64_t Version() const { return version_; }
    // True when the rows differ from what the bound file held when it was read or last written.
    bool ChangedSinceFile() const { return active_ && version_ != fileVersion_; }

private:
    struct TTextPool {
        struct Hash {
            using is_transparent = void;
            size_t operator()(std::string_view text) const {
                return std::hash<std::string_view>{}(text);
            }
        };
        std::unordered_map<std::string, uint32_t, Hash, std::equal_to<>> ids;
        std::vector<const std::string*> texts;
        uint32_t Intern(std::string_view text);
        // Id of `text` when stored; UINT32_MAX when it is not.
        uint32_t Find(std::string_view text) const;
    };

    uint32_t* Record(size_t row);
    // The chunk, made the table's own first when a snapshot shares it.
    TChunk& OwnChunk(size_t chunk);
    const uint32_t* Record(size_t row) const;
    void CheckField(int field) const;
    void CheckEditable(const char* what) const;
    void Changed() { ++version_; }
    void Store(size_t row, int field, uint32_t word);
    bool IsText(int field) const;
    void Clear();

    std::vector<TFieldDef> fields_;
    std::vector<TTextPool> pools_; // one per field; used by text fields only
    size_t stride_;                // words per row: one per field, then the mask of set fields
    // Each holds ChunkRows records but the last, which holds the rest. Changed only when not
    // shared (use_count 1), else copied first.
    std::vector<std::shared_ptr<TChunk>> chunks_;
    size_t rows_ = 0;
    std::vector<uint64_t> keys_; // one per row, ascending
    uint64_t nextKey_ = 1;
    std::filesystem::path fileName_;
    bool active_ = false;
    uint64_t version_ = 0;
    mutable uint64_t fileVersion_ = 0; // version_ when the bound file was last read or written
};

} // namespace kyt
