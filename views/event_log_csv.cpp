#include "views/event_log_csv.h"

#include "platform/atomic_file.h"
#include "views/event_list_logic.h"
#include "views/event_log_row.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace kyt {

namespace {

bool NeedsQuotes(std::string_view cell) {
    for (const char c : cell)
        if (static_cast<unsigned char>(c) <= ' ' || c == '"' || c == ',' || c == 0x7F)
            return true;
    return false;
}

// `cell` as one field at `at`, which has room for twice its length and two; the end returned.
char* WriteCsvField(char* at, std::string_view cell) {
    if (!NeedsQuotes(cell)) {
        std::memcpy(at, cell.data(), cell.size());
        return at + cell.size();
    }
    *at++ = '"';
    for (const char c : cell) {
        if (c == '"')
            *at++ = '"';
        *at++ = c;
    }
    *at++ = '"';
    return at;
}

char* WriteBytes(char* at, std::string_view bytes) {
    std::memcpy(at, bytes.data(), bytes.size());
    return at + bytes.size();
}

// A growing run of bytes that a row is written into at once, through a pointer.
class TCsvBytes {
public:
    // Room for `bytes` more at the end.
    char* Room(size_t bytes) {
        if (fSize + bytes > fCapacity) {
            const size_t capacity = std::max(fSize + bytes, 2 * fCapacity);
            auto data = std::make_unique_for_overwrite<char[]>(capacity);
            if (fSize > 0)
                std::memcpy(data.get(), fData.get(), fSize);
            fData = std::move(data);
            fCapacity = capacity;
        }
        return fData.get() + fSize;
    }
    // The bytes up to `end` of the room are written.
    void Took(const char* end) { fSize = size_t(end - fData.get()); }
    void Clear() { fSize = 0; }
    std::string_view View() const { return {fData.get(), fSize}; }

private:
    std::unique_ptr<char[]> fData;
    size_t fSize = 0;
    size_t fCapacity = 0;
};

// The fields of the log's texts as CSV writes them, made once each; the texts only grow while
// an export runs.
class TCsvTexts {
public:
    void Update(const TEventListLogic& log) {
        for (auto id = uint32_t(fFields.size()); id < log.TextCount(); ++id) {
            fFields.emplace_back();
            AppendCsvField(fFields.back(), log.Text(id));
        }
    }
    std::string_view operator[](uint32_t id) const { return fFields[id]; }

private:
    std::vector<std::string> fFields;
};

// The stamp field of the last row written: the rows of a minute (one of each unit) share it.
struct TStampField {
    int32_t date = 0;
    int32_t minute = 0;
    size_t size = 0;
    char text[2 * MaxEventLogStampBytes + 2];
};

char* WriteStamp(char* at, TTimeStamp stamp, TStampField& last) {
    // The stamp's text is made of the day and the minute alone.
    const int32_t minute = stamp.Time / 60000;
    if (last.size == 0 || last.date != stamp.Date || last.minute != minute) {
        char text[MaxEventLogStampBytes];
        const std::string_view plain(text, size_t(WriteEventLogStamp(text, stamp) - text));
        last = {stamp.Date, minute, 0, {}};
        last.size = size_t(WriteCsvField(last.text, plain) - last.text);
    }
    return WriteBytes(at, std::string_view(last.text, last.size));
}

// A number column's field of the last row written: a unit's temperature and baseline, and the
// hours of the rows of a minute, repeat. The same float is the same text.
struct TNumberField {
    uint32_t bits = 0;
    uint8_t size = 0;
    bool made = false;
    char text[32];
};

char* WriteNumber(char* at, float value, int decimals, TNumberField& last) {
    const auto bits = std::bit_cast<uint32_t>(value);
    if (last.made && last.bits == bits)
        return WriteBytes(at, std::string_view(last.text, last.size));
    char* end = WriteFixedText(at, value, decimals);
    const auto size = size_t(end - at);
    last.made = size <= sizeof last.text;
    if (last.made) {
        last.bits = bits;
        last.size = uint8_t(size);
        std::memcpy(last.text, at, size);
    }
    return end;
}

// The fields a thread keeps from the row before.
struct TLastFields {
    TStampField stamp;
    TNumberField hours, temperature, od, growthRate, baseline;
};

// Room for a data row but its texts: five numbers in fixed notation, two integers, the stamp, two
// state names and the separators, each field quoted.
constexpr size_t RowRoomButTexts =
    5 * MaxFixedTextBytes + 2 * 24 + 2 * MaxEventLogStampBytes + 4 * 32 + EventLogColumns + 8;

char* WriteInteger(char* at, int64_t value) {
    return std::to_chars(at, at + 24, value).ptr;
}

// A data row's cells as TEventListLogic::AppendCell makes them, in grid order, as one CSV line.
void WriteDataRow(const TEventLogRow& r, const TCsvTexts& texts, TLastFields& last,
                  TCsvBytes& out) {
    const std::string_view name = texts[r.Name];
    const std::string_view port = texts[r.Port];
    const std::string_view volume = texts[r.Volume];
    const std::string_view id = texts[r.DeviceID];
    char* at = out.Room(RowRoomButTexts + name.size() + port.size() + volume.size() + id.size());
    at = WriteInteger(at, r.Number);
    *at++ = ',';
    at = WriteBytes(at, name);
    *at++ = ',';
    at = WriteBytes(at, port);
    *at++ = ',';
    at = WriteStamp(at, r.Stamp, last.stamp);
    *at++ = ',';
    at = WriteNumber(at, r.Hours, 1, last.hours);
    *at++ = ',';
    at = WriteBytes(at, volume);
    *at++ = ',';
    at = WriteNumber(at, r.Temperature, 2, last.temperature);
    *at++ = ',';
    at = WriteNumber(at, r.OD, 2, last.od);
    *at++ = ',';
    at = WriteNumber(at, r.GrowthRate, 3, last.growthRate);
    *at++ = ',';
    at = WriteBytes(at, r.Running ? "Run" : "Stop");
    *at++ = ',';
    at = WriteCsvField(at, PortStateName(r.PortState));
    *at++ = ',';
    at = WriteInteger(at, r.WaveLen);
    *at++ = ',';
    at = WriteCsvField(at, PortEventShortName(r.Event));
    *at++ = ',';
    at = WriteBytes(at, id);
    *at++ = ',';
    at = WriteNumber(at, r.Baseline, 2, last.baseline);
    *at++ = '\r';
    *at++ = '\n';
    out.Took(at);
}

// Rows [first, last) of the log as CSV lines, appended to `out`.
void WriteRows(const TEventListLogic& log, const TCsvTexts& texts, size_t first, size_t last,
               TCsvBytes& out) {
    std::string line;
    TLastFields before;
    for (size_t row = first; row < last; ++row) {
        if (log.IsDataRow(row)) {
            WriteDataRow(log.DataRow(row), texts, before, out);
            continue;
        }
        // The header, or a row gone meanwhile: its cells one by one.
        line.clear();
        for (int column = 0; column < EventLogColumns; ++column) {
            if (column > 0)
                line += ',';
            std::string cell;
            log.AppendCell(cell, row, column);
            AppendCsvField(line, cell);
        }
        line += "\r\n";
        out.Took(WriteBytes(out.Room(line.size()), line));
    }
}

} // namespace

void AppendCsvField(std::string& line, std::string_view cell) {
    const size_t start = line.size();
    line.resize(start + 2 * cell.size() + 2);
    line.resize(size_t(WriteCsvField(line.data() + start, cell) - line.data()));
}

bool CreateCSV(const TEventListLogic& log, const std::filesystem::path& name, std::string* error,
               const TExportProgress& progress) {
    AtomicFileWriter file(name);
    file.Write("\xEF\xBB\xBF");
    const size_t rows = log.RowCount();
    // Rounds of a part of rows per thread are formatted on a few threads at once while the
    // round before is written, in order. A part of three steps is past the writer's block, so it
    // is written straight from where it was made, and the threads meet a third as often. The
    // progress callback may let events run that change the log, so it runs only while no thread
    // reads it.
    const size_t threads = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 4);
    constexpr size_t PartRows = 3 * ExportProgressStep;
    std::vector<TCsvBytes> made(threads);
    std::vector<TCsvBytes> writing(threads);
    size_t toWrite = 0;
    TCsvTexts texts;
    for (size_t first = 0; (first < rows || toWrite > 0) && file.Ok();) {
        const size_t last = std::min(rows, first + threads * PartRows);
        if (progress)
            for (size_t row = first; row < last; row += ExportProgressStep)
                progress(row, rows);
        texts.Update(log);
        std::vector<std::thread> workers;
        size_t parts = 0;
        for (size_t from = first; from < last; from += PartRows, ++parts)
            workers.emplace_back([&log, &texts, &made, parts, from, last] {
                made[parts].Clear();
                WriteRows(log, texts, from, std::min(last, from + PartRows), made[parts]);
            });
        for (size_t part = 0; part < toWrite; ++part)
            file.Write(writing[part].View());
        for (std::thread& worker : workers)
            worker.join();
        std::swap(made, writing);
        toWrite = parts;
        first = last;
    }
    return file.Commit(error);
}

} // namespace kyt
