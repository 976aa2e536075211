/*
 * Stores TDataTable's rows as records of one 32-bit word per field followed by a mask word, in
 * which bit i marks field i as set. The records are packed into reference-counted chunks of
 * ChunkRows records, and a text field's word is an index into that field's pool of distinct
 * strings. Every write goes through CheckEditable, then the non-const Record, which copies a chunk
 * a snapshot still shares, then Changed, whose version Close and SaveToFile compare with
 * fileVersion_. The table and TTableRows decode values through the same helpers.
 */
#include "experiment/data_table.h"

#include "experiment/datapacket_reader.h"
#include "experiment/datapacket_writer.h"
#include "experiment/field_text.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <stdexcept>
#include <system_error>

namespace kyt {

namespace {

// Only ASCII A to Z are folded; any other byte, including each byte of a UTF-8 sequence, must
// match exactly.
bool SameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = char(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

// In the default rounding mode nearbyint rounds half to even, so 2.5 gives 2 and 3.5 gives 4. NaN,
// infinities and results outside [low, high], such as 256.0 for a byte field, throw an error
// naming the field.
int32_t RoundedInteger(double value, const TFieldDef& field, int64_t low, int64_t high) {
    const double rounded = std::nearbyint(value);
    if (!std::isfinite(rounded) || rounded < double(low) || rounded > double(high))
        throw std::out_of_range(SingleText(float(value)) + " is not a valid value for field '" +
                                field.Name + "'");
    return int32_t(rounded);
}

} // namespace

// Pointers in texts refer to the map's keys, which unordered_map never moves on rehash. Ids are
// never removed; only the whole pool is reset, so an id stays a valid index into texts.
uint32_t TDataTable::TTextPool::Intern(std::string_view text) {
    // The transparent hash and equal_to<> let a string_view be looked up without building a
    // std::string.
    const auto found = ids.find(text);
    if (found != ids.end())
        return found->second;
    const auto id = uint32_t(texts.size());
    const auto inserted = ids.emplace(std::string(text), id).first;
    texts.push_back(&inserted->first);
    return id;
}

uint32_t TDataTable::TTextPool::Find(std::string_view text) const {
    const auto found = ids.find(text);
    return found == ids.end() ? UINT32_MAX : found->second;
}

// The 32-field limit matches the 32 bits of the mask word, so 1u << field stays defined for every
// valid field.
TDataTable::TDataTable(std::vector<TFieldDef> fields)
    : fields_(std::move(fields)), pools_(fields_.size()), stride_(fields_.size() + 1) {
    if (fields_.empty() || fields_.size() > 32)
        throw std::invalid_argument("A table holds 1 to 32 fields");
}

int TDataTable::FindField(std::string_view name) const {
    for (size_t i = 0; i < fields_.size(); ++i)
        if (SameIgnoringCase(fields_[i].Name, name))
            return int(i);
    return -1;
}

int TDataTable::FieldIndex(std::string_view name) const {
    const int field = FindField(name);
    if (field < 0)
        throw std::invalid_argument("Field '" + std::string(name) + "' not found");
    return field;
}

// An unbound or missing file is not an error: the table opens empty, and Close later writes it
// because the file is missing.
TStoreResult TDataTable::Open() {
    if (active_)
        return TStoreResult::Success();
    std::error_code error;
    if (fileName_.empty() || !std::filesystem::exists(fileName_, error)) {
        CreateDataSet();
        return TStoreResult::Success();
    }
    return LoadFromFile(fileName_);
}

void TDataTable::CreateDataSet() {
    Clear();
    // The version bump marks the fresh empty rows as differing from the file.
    active_ = true;
    Changed();
}

TStoreResult TDataTable::Close() {
    if (!active_)
        return TStoreResult::Success();
    // An unbound table just drops its rows. When the write fails, the early return leaves active_
    // and the rows as they were.
    if (!fileName_.empty()) {
        std::error_code error;
        const bool missing = !std::filesystem::exists(fileName_, error);
        if (missing || version_ != fileVersion_) {
            TStoreResult written = SaveToFile(fileName_);
            if (!written)
                return written;
        }
    }
    Clear();
    active_ = false;
    return TStoreResult::Success();
}

TStoreResult TDataTable::SaveToFile(const std::filesystem::path& path) const {
    TStoreResult result = WriteDatapacketFile(path, *this);
    // Only a write to the bound file counts as bringing it up to date; a copy saved elsewhere
    // leaves ChangedSinceFile as it was.
    if (result && path == fileName_)
        fileVersion_ = version_;
    return result;
}

// Unlike SharedChunks, the chunk pointers hold no reference, so a later write can copy or free a
// chunk under them. The texts are views into the pool strings.
TTableRows TDataTable::Rows() const {
    TTableRows rows;
    rows.Fields = fields_;
    rows.ChunkRows = ChunkRows;
    rows.Chunks.reserve(chunks_.size());
    for (const auto& chunk : chunks_)
        rows.Chunks.push_back(chunk->data());
    rows.Count = rows_;
    rows.Texts.resize(fields_.size());
    for (size_t field = 0; field < fields_.size(); ++field) {
        const std::vector<const std::string*>& texts = pools_[field].texts;
        rows.Texts[field].reserve(texts.size());
        for (const std::string* text : texts)
            rows.Texts[field].emplace_back(*text);
    }
    return rows;
}

// Each copied shared_ptr raises the chunk's use_count, so the table's next write to that chunk
// copies it in OwnChunk instead of changing what the snapshot sees.
std::vector<std::shared_ptr<const TDataTable::TChunk>> TDataTable::SharedChunks() const {
    return {chunks_.begin(), chunks_.end()};
}

// Reading into a staging table with the same fields leaves this table untouched when the read
// fails partway.
TStoreResult TDataTable::LoadFromFile(const std::filesystem::path& path) {
    TDataTable staging(fields_);
    staging.CreateDataSet();
    TStoreResult result = LoadDatapacket(path, staging);
    if (!result)
        return result;
    chunks_ = std::move(staging.chunks_);
    pools_ = std::move(staging.pools_);
    rows_ = staging.rows_;
    // The loaded rows get fresh keys from this table's counter, so no key from before the load is
    // reused.
    keys_.resize(rows_);
    for (uint64_t& key : keys_)
        key = nextKey_++;
    active_ = true;
    Changed();
    // When a different path was loaded, the version bump above keeps the rows marked as changed
    // against the bound file.
    if (path == fileName_)
        fileVersion_ = version_;
    return result;
}

void TDataTable::Reserve(size_t rows) {
    // Only the chunk list is reserved here; each chunk reserves its own records when it is made.
    // For example, 10000 rows need (10000 + 4095) / 4096 = 3 chunks.
    chunks_.reserve((rows + ChunkRows - 1) / ChunkRows);
}

TDataTable::TChunk& TDataTable::OwnChunk(size_t chunk) {
    std::shared_ptr<TChunk>& held = chunks_[chunk];
    // A use_count above one means a snapshot still holds this chunk. The table swaps in a private
    // copy reserved to full size, and the snapshot keeps the old chunk unchanged.
    if (held.use_count() > 1) {
        auto own = std::make_shared<TChunk>();
        own->reserve(ChunkRows * stride_);
        own->assign(held->begin(), held->end());
        held = std::move(own);
    }
    return *held;
}

size_t TDataTable::Append() {
    CheckEditable("append to");
    // A new chunk starts whenever the row count is a multiple of ChunkRows; for example, row 4096
    // opens the second chunk.
    if (rows_ % ChunkRows == 0) {
        auto chunk = std::make_shared<TChunk>();
        chunk->reserve(ChunkRows * stride_);
        chunks_.push_back(std::move(chunk));
    }
    TChunk& last = OwnChunk(chunks_.size() - 1);
    // The new record is all zeros, so its mask word sets no field and every field starts empty.
    last.resize(last.size() + stride_, 0);
    keys_.push_back(nextKey_++);
    Changed();
    return rows_++;
}

void TDataTable::Delete(size_t row) {
    CheckEditable("delete from");
    // This call is made only so that a bad row throws out_of_range before any record moves.
    Record(row);
    // Each later record moves up one slot, across chunk boundaries, and non-const Record first
    // makes every chunk it touches the table's own.
    for (size_t next = row + 1; next < rows_; ++next)
        std::copy_n(Record(next), stride_, Record(next - 1));
    TChunk& last = OwnChunk(chunks_.size() - 1);
    last.resize(last.size() - stride_);
    // Dropping an emptied last chunk keeps the rule that rows_ % ChunkRows == 0 means Append must
    // start a new chunk.
    if (last.empty())
        chunks_.pop_back();
    // Erasing a key keeps the list ascending, so RowOfKey's binary search stays valid.
    keys_.erase(keys_.begin() + std::ptrdiff_t(row));
    --rows_;
    Changed();
}

void TDataTable::EmptyDataSet() {
    CheckEditable("empty");
    Clear();
    Changed();
}

// Resetting the pools frees texts that no row uses any more; nextKey_ is left alone, so keys are
// never reused.
void TDataTable::Clear() {
    chunks_.clear();
    chunks_.shrink_to_fit();
    rows_ = 0;
    keys_.clear();
    keys_.shrink_to_fit();
    for (TTextPool& pool : pools_)
        pool = TTextPool();
}

uint64_t TDataTable::Key(size_t row) const {
    if (row >= rows_)
        throw std::out_of_range("row " + std::to_string(row) + " is out of range");
    return keys_[row];
}

size_t TDataTable::RowOfKey(uint64_t key) const {
    // A binary search works because keys are issued in increasing order and deleting a row keeps
    // the rest in order. Key 0 is never issued, because the counter starts at 1.
    const auto found = std::lower_bound(keys_.begin(), keys_.end(), key);
    if (key == 0 || found == keys_.end() || *found != key)
        return rows_;
    return size_t(found - keys_.begin());
}

bool TDataTable::IsNull(size_t row, int field) const {
    CheckField(field);
    return !(Record(row)[stride_ - 1] & (1u << field));
}

namespace {

bool IsTextType(TFieldType type) {
    return type == TFieldType::ftString || type == TFieldType::ftWideString;
}

// A set field's value from its word; `text` gives a text field's text. One decoding for the
// table and for walks of its rows.
int32_t DecodeInteger(const TFieldDef& def, uint32_t word, std::string_view text) {
    switch (def.DataType) {
    case TFieldType::ftInteger:
    case TFieldType::ftByte:
        return int32_t(word);
    case TFieldType::ftSingle:
        // A float is rounded to the nearest integer, so 2.5 reads as 2; NaN or an out-of-range
        // value throws.
        return RoundedInteger(std::bit_cast<float>(word), def, INT32_MIN, INT32_MAX);
    case TFieldType::ftString:
    case TFieldType::ftWideString:
        break;
    }
    // Parsing to int64 first lets a number beyond the int32 range be rejected instead of wrapped.
    const std::optional<int64_t> value = ParseIntegerText(text);
    if (!value || *value < INT32_MIN || *value > INT32_MAX)
        throw std::invalid_argument("'" + std::string(text) + "' is not a valid integer value");
    return int32_t(*value);
}

float DecodeFloat(const TFieldDef& def, uint32_t word, std::string_view text) {
    switch (def.DataType) {
    case TFieldType::ftInteger:
    case TFieldType::ftByte:
        return float(int32_t(word));
    case TFieldType::ftSingle:
        return std::bit_cast<float>(word);
    case TFieldType::ftString:
    case TFieldType::ftWideString:
        break;
    }
    const std::optional<float> value = ParseSingleText(text);
    if (!value)
        throw std::invalid_argument("'" + std::string(text) +
                                    "' is not a valid floating point value");
    return *value;
}

std::string DecodeString(const TFieldDef& def, uint32_t word, std::string_view text) {
    switch (def.DataType) {
    case TFieldType::ftInteger:
    case TFieldType::ftByte:
        return IntegerText(int32_t(word));
    case TFieldType::ftSingle:
        return SingleText(std::bit_cast<float>(word));
    case TFieldType::ftString:
    case TFieldType::ftWideString:
        break;
    }
    return std::string(text);
}

} // namespace

int32_t TDataTable::AsInteger(size_t row, int field) const {
    if (IsNull(row, field))
        return 0;
    const TFieldDef& def = fields_[size_t(field)];
    // The text is fetched only for text fields, because Text throws for the other types.
    return DecodeInteger(def, Record(row)[field], IsText(field) ? Text(row, field) : "");
}

float TDataTable::AsFloat(size_t row, int field) const {
    if (IsNull(row, field))
        return 0;
    const TFieldDef& def = fields_[size_t(field)];
    return DecodeFloat(def, Record(row)[field], IsText(field) ? Text(row, field) : "");
}

std::string TDataTable::AsString(size_t row, int field) const {
    if (IsNull(row, field))
        return {};
    const TFieldDef& def = fields_[size_t(field)];
    return DecodeString(def, Record(row)[field], IsText(field) ? Text(row, field) : "");
}

std::string_view TDataTable::Text(size_t row, int field) const {
    CheckField(field);
    if (!IsText(field))
        throw std::invalid_argument("Field '" + fields_[size_t(field)].Name +
                                    "' is not a text field");
    const uint32_t* record = Record(row);
    if (!(record[stride_ - 1] & (1u << field)))
        return {};
    // record[field] is the index Intern returned when the value was stored.
    return *pools_[size_t(field)].texts[record[field]];
}

void TTableRows::CheckField(int field) const {
    if (field < 0 || size_t(field) >= Fields.size())
        throw std::out_of_range("Field number " + std::to_string(field) + " does not exist");
}

std::string_view TTableRows::Text(size_t row, int field) const {
    CheckField(field);
    const TFieldDef& def = Fields[size_t(field)];
    if (!IsTextType(def.DataType))
        throw std::invalid_argument("Field '" + def.Name + "' is not a text field");
    if (IsNull(row, field))
        return {};
    // Texts keeps the pool's order, so the same index finds the same string.
    return Texts[size_t(field)][Record(row)[field]];
}

int32_t TTableRows::AsInteger(size_t row, int field) const {
    if (IsNull(row, field))
        return 0;
    const TFieldDef& def = Fields[size_t(field)];
    return DecodeInteger(def, Record(row)[field], IsTextType(def.DataType) ? Text(row, field) : "");
}

float TTableRows::AsFloat(size_t row, int field) const {
    if (IsNull(row, field))
        return 0;
    const TFieldDef& def = Fields[size_t(field)];
    return DecodeFloat(def, Record(row)[field], IsTextType(def.DataType) ? Text(row, field) : "");
}

std::string TTableRows::AsString(size_t row, int field) const {
    if (IsNull(row, field))
        return {};
    const TFieldDef& def = Fields[size_t(field)];
    return DecodeString(def, Record(row)[field], IsTextType(def.DataType) ? Text(row, field) : "");
}

void TDataTable::SetNull(size_t row, int field) {
    CheckEditable("edit");
    CheckField(field);
    // Only the mask bit is cleared. The old word stays in the record, but it is never read while
    // the bit is off.
    Record(row)[stride_ - 1] &= ~(1u << field);
    Changed();
}

void TDataTable::SetInteger(size_t row, int field, int64_t value) {
    CheckEditable("edit");
    CheckField(field);
    const TFieldDef& def = fields_[size_t(field)];
    switch (def.DataType) {
    case TFieldType::ftInteger:
        // A value out of range breaks out of the switch to the throw below instead of wrapping.
        if (value < INT32_MIN || value > INT32_MAX)
            break;
        return Store(row, field, uint32_t(int32_t(value)));
    case TFieldType::ftByte:
        if (value < 0 || value > 255)
            break;
        return Store(row, field, uint32_t(value));
    case TFieldType::ftSingle:
        // A large int64 loses precision without an error: 16777217 is stored as 16777216.
        return Store(row, field, std::bit_cast<uint32_t>(float(value)));
    case TFieldType::ftString:
    case TFieldType::ftWideString:
        // Text fields get the decimal digits, so 42 is stored as the text "42", cut to the field's
        // size by SetString.
        return SetString(row, field, IntegerText(value));
    }
    throw std::out_of_range(IntegerText(value) + " is not a valid value for field '" + def.Name +
                            "'");
}

void TDataTable::SetFloat(size_t row, int field, double value) {
    CheckEditable("edit");
    CheckField(field);
    const TFieldDef& def = fields_[size_t(field)];
    switch (def.DataType) {
    case TFieldType::ftInteger:
        // Integer and byte targets round half to even and throw from RoundedInteger when out of
        // range. For a byte field, 255.5 rounds to 256 and throws, while 254.5 stores 254.
        return Store(row, field, uint32_t(RoundedInteger(value, def, INT32_MIN, INT32_MAX)));
    case TFieldType::ftByte:
        return Store(row, field, uint32_t(RoundedInteger(value, def, 0, 255)));
    case TFieldType::ftSingle:
        return Store(row, field, std::bit_cast<uint32_t>(float(value)));
    case TFieldType::ftString:
    case TFieldType::ftWideString:
        return SetString(row, field, SingleText(float(value)));
    }
}

void TDataTable::SetString(size_t row, int field, std::string_view value) {
    CheckEditable("edit");
    CheckField(field);
    const TFieldDef& def = fields_[size_t(field)];
    switch (def.DataType) {
    case TFieldType::ftString:
    case TFieldType::ftWideString: {
        const std::string_view kept = FirstCharacters(value, size_t(def.Size));
        if (kept.empty())
            return SetNull(row, field);
        // This call runs before Intern, so a bad row throws before any text is added to the pool.
        Record(row);
        return Store(row, field, pools_[size_t(field)].Intern(kept));
    }
    case TFieldType::ftInteger:
    case TFieldType::ftByte:
        if (const std::optional<int64_t> number = ParseIntegerText(value))
            return SetInteger(row, field, *number);
        break;
    case TFieldType::ftSingle:
        if (const std::optional<float> number = ParseSingleText(value))
            return Store(row, field, std::bit_cast<uint32_t>(*number));
        break;
    }
    throw std::invalid_argument("'" + std::string(value) + "' is not a valid value for field '" +
                                def.Name + "'");
}

size_t TDataTable::Locate(int field, std::string_view value, bool ignoreCase, size_t from) const {
    CheckField(field);
    if (!IsText(field))
        throw std::invalid_argument("Field '" + fields_[size_t(field)].Name +
                                    "' is not a text field");
    // An empty field compares as the empty text, so a search for "" finds the first row where the
    // field is empty.
    const uint32_t bit = 1u << field;
    for (size_t row = from; row < rows_; ++row) {
        const uint32_t* record = Record(row);
        const std::string_view text =
            (record[stride_ - 1] & bit)
                ? std::string_view(*pools_[size_t(field)].texts[record[field]])
                : std::string_view();
        if (ignoreCase ? SameIgnoringCase(text, value) : text == value)
            return row;
    }
    return rows_;
}

uint32_t* TDataTable::Record(size_t row) {
    if (row >= rows_)
        throw std::out_of_range("Row " + std::to_string(row) + " does not exist");
    // Row r sits in chunk r / 4096, starting at word (r % 4096) * stride_. With 3 fields (stride
    // 4), row 5000 is in chunk 1 at words 3616 to 3619.
    return OwnChunk(row / ChunkRows).data() + (row % ChunkRows) * stride_;
}

const uint32_t* TDataTable::Record(size_t row) const {
    if (row >= rows_)
        throw std::out_of_range("Row " + std::to_string(row) + " does not exist");
    // The const path reads a chunk that a snapshot shares without copying it.
    return chunks_[row / ChunkRows]->data() + (row % ChunkRows) * stride_;
}

void TDataTable::CheckField(int field) const {
    if (field < 0 || size_t(field) >= fields_.size())
        throw std::out_of_range("Field number " + std::to_string(field) + " does not exist");
}

void TDataTable::CheckEditable(const char* what) const {
    // Only writing paths call this check.
    if (!active_)
        throw std::logic_error(std::string("Cannot ") + what + " a closed table");
}

void TDataTable::Store(size_t row, int field, uint32_t word) {
    uint32_t* record = Record(row);
    record[field] = word;
    // Setting the mask bit is what makes the word readable. Changed bumps the version on every
    // store, even when the value is the same.
    record[stride_ - 1] |= 1u << field;
    Changed();
}

bool TDataTable::IsText(int field) const {
    // fields_ is indexed without a bounds check; every caller has already passed CheckField,
    // directly or through IsNull.
    const TFieldType type = fields_[size_t(field)].DataType;
    return type == TFieldType::ftString || type == TFieldType::ftWideString;
}

} // namespace kyt
