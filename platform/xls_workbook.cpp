/*
 * Builds an Excel binary workbook in memory and writes it as a compound file holding one stream
 * named "Workbook". Cell records go straight into each sheet's byte buffer as cells are written.
 * Texts are collected once per distinct value into a shared table, and fill colours are collected
 * into a list whose index is the public format number. Save sizes the sheet streams first, because
 * the globals record each sheet's stream offset, and then writes the header, the globals, the
 * sheets, the allocation table and its extension, and a one-sector directory through an
 * AtomicFileWriter committed at the end.
 */
#include "platform/xls_workbook.h"

#include "platform/atomic_file.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kyt {

namespace {

// Record data is at most this long; longer data goes on in CONTINUE records.
constexpr size_t MaxRecordData = 8224;
// 512-byte sectors match the sector shift 9 written in the header.
constexpr uint32_t SectorSize = 512;
// Allocation-table marks for the end of a chain, an unused sector, a sector of the table itself
// and a sector of its extension; NoStream marks an absent directory sibling or child.
constexpr uint32_t EndOfChain = 0xFFFFFFFE, FreeSector = 0xFFFFFFFF, FatSector = 0xFFFFFFFD,
                   DifatSector = 0xFFFFFFFC, NoStream = 0xFFFFFFFF;
// Cell formats 0..14 are style formats, 15 the default cell format; ours follow.
constexpr uint16_t FirstOwnFormat = 16;
// Palette entries 8..15 hold the basic colours; fills of other colours take 16 on.
constexpr uint8_t FirstPaletteIndex = 8, FirstCustomColor = 16, PaletteEnd = 64;
// Placed at palette indices 8..15 in this order; a fill equal to one of them reuses that index
// instead of taking a custom slot.
constexpr uint32_t BasicColors[8] = {0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00,
                                     0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF};

// Little-endian; bits above the low 16 are dropped.
void Put16(std::string& out, uint32_t v) {
    out += char(v & 0xFF);
    out += char((v >> 8) & 0xFF);
}
void Put32(std::string& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}
// The IEEE bits, copied through memcpy and written little-endian, low word first.
void PutDouble(std::string& out, double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    Put32(out, uint32_t(bits));
    Put32(out, uint32_t(bits >> 32));
}
// The length field holds only 16 bits, so callers keep `data` within MaxRecordData; SharedStrings
// splits its data to stay within it.
void Record(std::string& out, uint16_t type, std::string_view data) {
    Put16(out, type);
    Put16(out, uint16_t(data.size()));
    out += data;
}

// UTF-16 code units of UTF-8 text; a malformed byte becomes U+FFFD.
std::u16string Utf16(std::string_view text) {
    std::u16string out;
    for (size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        // Checks only the lead byte's form and the continuation bits, not the value range. A
        // continuation byte or F8-FF as lead gives length 0. A failed sequence yields one U+FFFD
        // and advances a single byte, so a lone E2 82 at the end gives two.
        const int length = b < 0x80 ? 1 : b >> 5 == 6 ? 2 : b >> 4 == 14 ? 3 : b >> 3 == 30 ? 4 : 0;
        uint32_t c = length == 1 ? b : length == 2 ? b & 0x1F : length == 3 ? b & 0x0F : b & 0x07;
        bool ok = length > 0 && i + length <= text.size();
        for (int k = 1; ok && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            ok = (next & 0xC0) == 0x80;
            c = c << 6 | (next & 0x3F);
        }
        if (!ok) {
            out += u'\uFFFD';
            ++i;
            continue;
        }
        i += length;
        // Beyond the BMP a surrogate pair is written: U+1F600 leaves 0xF600, giving D83D DE00.
        if (c >= 0x10000) {
            c -= 0x10000;
            out += char16_t(0xD800 + (c >> 10));
            out += char16_t(0xDC00 + (c & 0x3FF));
        } else {
            out += char16_t(c);
        }
    }
    return out;
}

// When every unit fits a byte, the text can be stored one byte per character (encoding flag 0);
// otherwise every character takes two bytes.
bool Compressible(const std::u16string& text) {
    return std::all_of(text.begin(), text.end(), [](char16_t c) { return c < 0x100; });
}

// With `high` false only the low byte is kept, which is exact because Compressible held for the
// text.
void PutChars(std::string& out, const std::u16string& text, size_t from, size_t count, bool high) {
    for (size_t i = from; i < from + count; ++i) {
        if (high)
            Put16(out, text[i]);
        else
            out += char(text[i]);
    }
}

// A short text with a one-byte length: sheet and font names.
void PutShortText(std::string& out, std::string_view text) {
    const std::u16string chars = Utf16(text);
    const bool high = !Compressible(chars);
    // The length byte counts UTF-16 units; AddSheet keeps sheet names at 31 units or fewer.
    out += char(chars.size());
    out += char(high ? 1 : 0);
    PutChars(out, chars, 0, chars.size(), high);
}

// The shared string table: SST, then CONTINUE records; a text is split only between
// characters, and its part in the next record starts with its own encoding byte.
std::string SharedStrings(const std::vector<std::string>& strings, uint64_t uses) {
    std::string out;
    std::string data;
    // The first header word counts all cell uses, capped at UINT32_MAX; the second counts distinct
    // texts.
    Put32(data, uint32_t(std::min<uint64_t>(uses, UINT32_MAX)));
    Put32(data, uint32_t(strings.size()));
    uint16_t type = 0x00FC;
    // After the first record, `type` switches, so the first record written is the SST and every
    // later one a CONTINUE.
    auto flush = [&] {
        Record(out, type, data);
        data.clear();
        type = 0x003C;
    };
    for (const std::string& text : strings) {
        const std::u16string chars = Utf16(text);
        const bool high = !Compressible(chars);
        const size_t width = high ? 2 : 1;
        // A text's 3-byte header never ends a record on its own: it needs room for itself plus one
        // character. For example, with 8222 bytes used and a one-byte text, 2 < 4, so the record
        // is flushed first. An empty text needs only the 3.
        if (MaxRecordData - data.size() < 3 + (chars.empty() ? 0 : width))
            flush();
        Put16(data, uint16_t(chars.size()));
        data += char(high ? 1 : 0);
        size_t done = 0;
        while (done < chars.size()) {
            // Room is counted in characters. A continuation part starts with its repeated encoding
            // byte, leaving 8223 bytes: 8223 one-byte characters or 4111 two-byte ones.
            size_t room = (MaxRecordData - data.size()) / width;
            if (room == 0) {
                flush();
                data += char(high ? 1 : 0);
                room = (MaxRecordData - 1) / width;
            }
            const size_t count = std::min(room, chars.size() - done);
            PutChars(data, chars, done, count, high);
            done += count;
        }
    }
    // The last record is always written; with no texts the SST holds only the two counts.
    flush();
    return out;
}

// Callers pass kind 0x0005 for the globals and 0x0010 for a sheet; the other fields are fixed.
std::string Bof(uint16_t kind) {
    std::string data;
    Put16(data, 0x0600);
    Put16(data, kind);
    Put16(data, 0x0DBB);
    Put16(data, 0x07CC);
    Put32(data, 0);
    Put32(data, 0x06);
    std::string out;
    Record(out, 0x0809, data);
    return out;
}

// Every format written here uses number format 0 and bottom alignment; only the font, type,
// used-attribute flags, border words and pattern word vary.
std::string Xf(uint16_t font, uint16_t typeAndParent, uint8_t used, uint32_t border1,
               uint32_t border2, uint16_t pattern) {
    std::string data;
    Put16(data, font);
    Put16(data, 0); // General
    Put16(data, typeAndParent);
    data += char(0x20); // bottom aligned
    data += char(0);
    data += char(0);
    data += char(used);
    Put32(data, border1);
    Put32(data, border2);
    Put16(data, pattern);
    std::string out;
    Record(out, 0x00E0, data);
    return out;
}

} // namespace

XlsWorkbook::XlsWorkbook(std::filesystem::path path) : fPath(std::move(path)) {}

// The returned index n becomes cell format FirstOwnFormat + n, so the first call gives 0 and
// format 16. The top byte of `fill` is dropped. Equal fills get separate formats but share one
// palette slot in Globals.
int XlsWorkbook::AddBorderedFormat(uint32_t fill) {
    fFills.push_back(fill & 0xFFFFFF);
    return int(fFills.size()) - 1;
}

XlsWorkbook::TSheet& XlsWorkbook::Sheet() {
    // Any cell, width or filter call made before the first AddSheet throws here.
    if (fSheets.empty())
        throw TWorkbookError("No sheet to write to");
    return fSheets.back();
}

void XlsWorkbook::AddSheet(std::string_view name) {
    // The length is counted in UTF-16 units, so "éé" counts 2 and a character beyond the BMP
    // counts 2.
    if (name.empty() || Utf16(name).size() > 31)
        throw TWorkbookError("A sheet name must have 1 to 31 characters: " + std::string(name));
    fSheets.push_back({});
    fSheets.back().Name = name;
}

void XlsWorkbook::SetColumnWidth(uint32_t column, uint32_t width) {
    if (column >= MaxColumns())
        throw TWorkbookError("An \".xls\" sheet has at most 256 columns");
    // Each call adds an entry, so setting a column twice writes two width records; the width is
    // clamped to 16 bits.
    Sheet().Widths.emplace_back(column, std::min<uint32_t>(width, 0xFFFF));
}

// Writes the 4-byte record header plus row, column and format, 6 bytes of data. `size` adds the
// caller's payload: 10 for a 4-byte string index, 14 for an 8-byte double, 6 for a blank cell. A
// format of -1, or any number not returned by AddBorderedFormat, falls back to the default format
// 15.
void XlsWorkbook::CellHeader(uint16_t type, uint16_t size, uint32_t row, uint32_t column,
                             int format) {
    if (row >= MaxRows() || column >= MaxColumns())
        throw TWorkbookError("An \".xls\" sheet has at most 65,536 rows and 256 columns");
    TSheet& sheet = Sheet();
    Put16(sheet.Cells, type);
    Put16(sheet.Cells, size);
    Put16(sheet.Cells, row);
    Put16(sheet.Cells, column);
    Put16(sheet.Cells,
          format >= 0 && size_t(format) < fFills.size() ? FirstOwnFormat + format : 15);
    // Rows and Columns are one past the highest row and column used; they feed the sheet's
    // dimension record.
    sheet.Rows = std::max(sheet.Rows, row + 1);
    sheet.FirstColumn = std::min(sheet.FirstColumn, column);
    sheet.Columns = std::max(sheet.Columns, column + 1);
}

void XlsWorkbook::WriteText(uint32_t row, uint32_t column, std::string_view text, int format) {
    if (Utf16(text).size() > 32767)
        throw TWorkbookError("A cell text of an \".xls\" sheet has at most 32,767 characters");
    // The range check in CellHeader runs before the text is added, so a rejected cell leaves the
    // shared table unchanged.
    CellHeader(0x00FD, 10, row, column, format);
    // Equal texts share one index, and a new text takes the next one: "a", "b", "a" give indices
    // 0, 1, 0 and three uses.
    auto [found, added] = fStringIds.try_emplace(std::string(text), uint32_t(fStrings.size()));
    if (added)
        fStrings.push_back(found->first);
    ++fStringUses;
    Put32(Sheet().Cells, found->second);
}

void XlsWorkbook::WriteNumber(uint32_t row, uint32_t column, double value, int format) {
    // An infinity or NaN is no number a reader shows: an empty cell (BLANK) with its format.
    if (!std::isfinite(value)) {
        CellHeader(0x0201, 6, row, column, format);
        return;
    }
    CellHeader(0x0203, 14, row, column, format);
    PutDouble(Sheet().Cells, value);
}

void XlsWorkbook::SetAutoFilter(uint32_t row, uint32_t firstColumn, uint32_t lastColumn) {
    // The bounds are checked before Sheet(). A sheet keeps one filter, and a later call replaces
    // it.
    if (row >= MaxRows() || lastColumn >= MaxColumns() || firstColumn > lastColumn)
        throw TWorkbookError("The auto filter lies outside the sheet");
    TSheet& sheet = Sheet();
    sheet.HasFilter = true;
    sheet.FilterRow = row;
    sheet.FilterFirst = firstColumn;
    sheet.FilterLast = lastColumn;
}

void XlsWorkbook::SetActiveSheet(uint32_t index) {
    if (index >= fSheets.size())
        throw TWorkbookError("No such sheet");
    fActive = index;
}

// Each offset takes a fixed 4 bytes, so the output size does not depend on `sheetOffsets`; Save
// relies on this when it calls Globals twice. `sheetOffsets` needs one entry per sheet.
std::string XlsWorkbook::Globals(const std::vector<uint32_t>& sheetOffsets) const {
    std::string out = Bof(0x0005);
    std::string data;
    Put16(data, 1200); // UTF-16
    Record(out, 0x0042, data);

    data.clear();
    Put16(data, 0);
    Put16(data, 0);
    Put16(data, 0x4000);
    Put16(data, 0x2000);
    Put16(data, 0x0038);
    // The active sheet index is the only varying field of this record.
    Put16(data, fActive);
    Put16(data, 0);
    Put16(data, 1);
    Put16(data, 0x0258);
    Record(out, 0x003D, data);

    // Four fonts: the format counts font 4 as absent, so four is the usual set.
    for (int i = 0; i < 4; ++i) {
        data.clear();
        Put16(data, 200); // 10 pt
        Put16(data, 0);
        Put16(data, 0x7FFF);
        Put16(data, 400);
        Put16(data, 0);
        data += std::string(4, '\0');
        PutShortText(data, "Arial");
        Record(out, 0x0031, data);
    }

    // Palette: the basic colours, then each fill colour that is not one of them.
    std::vector<uint32_t> palette(BasicColors, BasicColors + 8);
    std::vector<uint8_t> fillIndex;
    for (const uint32_t fill : fFills) {
        auto at = std::find(palette.begin(), palette.end(), fill);
        if (at == palette.end()) {
            if (palette.size() >= PaletteEnd - FirstPaletteIndex)
                throw TWorkbookError("An \".xls\" workbook has at most 56 colours");
            palette.push_back(fill);
            at = palette.end() - 1;
        }
        fillIndex.push_back(uint8_t(FirstPaletteIndex + (at - palette.begin())));
    }
    static_assert(FirstCustomColor == FirstPaletteIndex + 8);

    // Formats 0..14 are the style formats and 15 the default cell format; the bordered formats
    // follow from 16, in fFills order, matching CellHeader's FirstOwnFormat + format.
    out += Xf(0, 0xFFF5, 0x00, 0, 0, 0x20C0);
    for (int i = 1; i < 15; ++i)
        out += Xf(0, 0xFFF5, 0xF4, 0, 0, 0x20C0);
    out += Xf(0, 0x0001, 0x00, 0, 0, 0x20C0);
    constexpr uint32_t Thin = 1, Black = 8, Solid = 1;
    // Every line style is thin, every border colour is palette index 8 (the first basic colour,
    // black), and the pattern is solid; the low 7 bits of the pattern word carry the fill's
    // palette index.
    for (const uint8_t fill : fillIndex) {
        const uint32_t border1 =
            Thin | Thin << 4 | Thin << 8 | Thin << 12 | Black << 16 | Black << 23;
        const uint32_t border2 = Black | Black << 7 | Solid << 26;
        out += Xf(0, 0x0001, 0x60, border1, border2, uint16_t(fill | 0x41 << 7));
    }

    data.clear();
    Put16(data, 0x8000);
    data += char(0);
    data += char(0xFF);
    Record(out, 0x0293, data);

    data.clear();
    // The palette always has 56 entries; unused entries are written as zero.
    Put16(data, PaletteEnd - FirstPaletteIndex);
    for (size_t i = 0; i < PaletteEnd - FirstPaletteIndex; ++i) {
        const uint32_t rgb = i < palette.size() ? palette[i] : 0;
        data += char(rgb >> 16);
        data += char(rgb >> 8);
        data += char(rgb);
        data += char(0);
    }
    Record(out, 0x0092, data);

    for (size_t i = 0; i < fSheets.size(); ++i) {
        data.clear();
        Put32(data, sheetOffsets[i]);
        Put16(data, 0);
        PutShortText(data, fSheets[i].Name);
        Record(out, 0x0085, data);
    }

    // The auto filters' hidden "_FilterDatabase" names, which refer to their sheets through
    // the workbook's own reference table.
    std::vector<size_t> filtered;
    for (size_t i = 0; i < fSheets.size(); ++i)
        if (fSheets[i].HasFilter)
            filtered.push_back(i);
    if (!filtered.empty()) {
        data.clear();
        // With any filter, the workbook gets one reference table naming itself and one reference
        // per filtered sheet, its first and last sheet both that sheet. Name k then refers through
        // reference k.
        Put16(data, uint16_t(fSheets.size()));
        Put16(data, 0x0401);
        Record(out, 0x01AE, data);
        data.clear();
        Put16(data, uint16_t(filtered.size()));
        for (const size_t sheet : filtered) {
            Put16(data, 0);
            Put16(data, uint16_t(sheet));
            Put16(data, uint16_t(sheet));
        }
        Record(out, 0x0017, data);
        for (size_t k = 0; k < filtered.size(); ++k) {
            const TSheet& sheet = fSheets[filtered[k]];
            data.clear();
            Put16(data, 0x0021); // hidden, built in
            data += char(0);
            data += char(1);
            // The formula is 11 bytes: the area token, the reference index, two row numbers and
            // two column numbers. The name itself is one compressed character, the built-in code,
            // scoped to its sheet by sheet number plus one.
            Put16(data, 11);
            Put16(data, 0);
            Put16(data, uint16_t(filtered[k] + 1));
            data += std::string(4, '\0');
            data += char(0);
            data += char(0x0D); // _FilterDatabase
            data += char(0x3B); // a 3D area
            Put16(data, uint16_t(k));
            Put16(data, sheet.FilterRow);
            Put16(data, sheet.FilterRow);
            Put16(data, sheet.FilterFirst);
            Put16(data, sheet.FilterLast);
            Record(out, 0x0018, data);
        }
    }

    // The shared strings come last, so every text written by any sheet is already in fStrings.
    out += SharedStrings(fStrings, fStringUses);
    Record(out, 0x000A, {});
    return out;
}

// Writes, in order: the start record, the default width, the filter's column count, the column
// widths, the dimensions, the cells in the order they were written, the window record and the end
// record.
std::string XlsWorkbook::SheetStream(const TSheet& sheet, size_t index) const {
    std::string out = Bof(0x0010);
    std::string data;
    Put16(data, 8);
    Record(out, 0x0055, data);
    if (sheet.HasFilter) {
        data.clear();
        // Columns 2..5 give 4.
        Put16(data, sheet.FilterLast - sheet.FilterFirst + 1);
        Record(out, 0x009D, data);
    }
    for (const auto& [column, width] : sheet.Widths) {
        data.clear();
        Put16(data, column);
        Put16(data, column);
        Put16(data, width);
        Put16(data, 15);
        Put16(data, 0);
        Put16(data, 0);
        Record(out, 0x007D, data);
    }
    data.clear();
    Put32(data, 0);
    Put32(data, sheet.Rows);
    // A sheet with no cells reports first column 0 and no columns.
    Put16(data, sheet.Columns ? sheet.FirstColumn : 0);
    Put16(data, sheet.Columns);
    Put16(data, 0);
    Record(out, 0x0200, data);
    out += sheet.Cells;
    data.clear();
    // Only the active sheet gets the extra bits 0x0600 in its window flags.
    Put16(data, index == fActive ? 0x06B6 : 0x00B6);
    Put16(data, 0);
    Put16(data, 0);
    Put16(data, 0x40);
    data += std::string(12, '\0');
    Record(out, 0x023E, data);
    Record(out, 0x000A, {});
    return out;
}

void XlsWorkbook::Save() {
    if (fSheets.empty())
        throw TWorkbookError("A workbook needs a sheet");
    // The globals' size does not depend on the sheet offsets, so lay them out once to learn it.
    std::vector<uint32_t> offsets(fSheets.size(), 0);
    // The first pass uses zero offsets only to learn the globals' size.
    const size_t globalsSize = Globals(offsets).size();
    std::vector<std::string> sheets;
    // `at` is the position within the stream; each sheet starts right after the globals and the
    // earlier sheets. With 1000 bytes of globals and sheets of 300 and 500, the offsets are 1000
    // and 1300, and `at` ends at 1800.
    uint64_t at = globalsSize;
    for (size_t i = 0; i < fSheets.size(); ++i) {
        sheets.push_back(SheetStream(fSheets[i], i));
        if (at > UINT32_MAX)
            throw TWorkbookError("The workbook is too large for the \".xls\" format");
        offsets[i] = uint32_t(at);
        at += sheets.back().size();
    }
    const std::string globals = Globals(offsets);
    // A stream under 4096 bytes would belong in the small-stream area; padding keeps the one
    // stream in ordinary sectors.
    const uint64_t streamSize = std::max<uint64_t>(at, 4096);
    if (streamSize > UINT32_MAX)
        throw TWorkbookError("The workbook is too large for the \".xls\" format");

    // Sectors: the stream, the allocation table, its extension, the directory.
    const uint32_t streamSectors = uint32_t((streamSize + SectorSize - 1) / SectorSize);
    uint32_t fatSectors = 1, difatSectors = 0;
    // Repeats until stable. Each table sector covers 128 sectors: the stream, the table itself,
    // its extension and the directory (the +1). The header lists 109 table sectors, and each
    // extension sector lists 127 more. With 127 stream sectors, 129 sectors need 2 table sectors,
    // and 130 still need 2, so it settles there.
    for (;;) {
        const uint64_t total = uint64_t(streamSectors) + fatSectors + difatSectors + 1;
        const uint32_t needFat = uint32_t((total + 127) / 128);
        const uint32_t needDifat = needFat > 109 ? (needFat - 109 + 126) / 127 : 0;
        if (needFat == fatSectors && needDifat == difatSectors)
            break;
        fatSectors = needFat;
        difatSectors = needDifat;
    }
    // Sector layout: the stream from 0, then the table, then its extension, then the directory.
    const uint32_t firstFat = streamSectors;
    const uint32_t firstDifat = firstFat + fatSectors;
    const uint32_t directory = firstDifat + difatSectors;

    AtomicFileWriter file(fPath);
    std::string header;
    // The header fills exactly one 512-byte sector: 76 bytes of fixed fields plus 109 four-byte
    // table locations. Sector 0 therefore starts right after it. The 4096 written below is the
    // small-stream cutoff that the padding respects.
    header += "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
    header += std::string(16, '\0');
    Put16(header, 0x003E);
    Put16(header, 0x0003);
    Put16(header, 0xFFFE);
    Put16(header, 9);
    Put16(header, 6);
    header += std::string(6, '\0');
    Put32(header, 0);
    Put32(header, fatSectors);
    Put32(header, directory);
    Put32(header, 0);
    Put32(header, 4096);
    Put32(header, EndOfChain);
    Put32(header, 0);
    Put32(header, difatSectors ? firstDifat : EndOfChain);
    Put32(header, difatSectors);
    for (uint32_t i = 0; i < 109; ++i)
        Put32(header, i < fatSectors ? firstFat + i : FreeSector);
    file.Write(header);

    file.Write(globals);
    for (std::string& sheet : sheets) {
        file.Write(sheet);
        // Each sheet's bytes are released once written.
        sheet = std::string();
    }
    // Pads the stream to whole sectors; this also supplies the 4096-byte minimum, so 1800 bytes of
    // data get 2296 zero bytes.
    file.Write(std::string(size_t(uint64_t(streamSectors) * SectorSize - at), '\0'));

    std::string block;
    uint32_t entries = 0;
    // Table entries are buffered and written one full sector (128 entries) at a time.
    auto entry = [&](uint32_t value) {
        Put32(block, value);
        if (++entries % 128 == 0) {
            file.Write(block);
            block.clear();
        }
    };
    // The stream is a single chain in which each sector points to the next. Then come the marks
    // for the table and extension sectors, the directory's own one-sector chain, and free entries
    // to fill the last table sector.
    for (uint32_t i = 0; i < streamSectors; ++i)
        entry(i + 1 < streamSectors ? i + 1 : EndOfChain);
    for (uint32_t i = 0; i < fatSectors; ++i)
        entry(FatSector);
    for (uint32_t i = 0; i < difatSectors; ++i)
        entry(DifatSector);
    entry(EndOfChain);
    while (entries % 128 != 0)
        entry(FreeSector);

    // Extension sector d lists table sectors 109 + 127d onward; its last word links to the next
    // extension sector or ends the chain.
    for (uint32_t d = 0; d < difatSectors; ++d) {
        block.clear();
        for (uint32_t i = 0; i < 127; ++i) {
            const uint32_t fat = 109 + d * 127 + i;
            Put32(block, fat < fatSectors ? firstFat + fat : FreeSector);
        }
        Put32(block, d + 1 < difatSectors ? firstDifat + d + 1 : EndOfChain);
        file.Write(block);
    }

    block.clear();
    // Each entry is 128 bytes: the UTF-16 name padded to 64 bytes, its byte length with
    // terminator, the type, the colour, no siblings, the child, 36 zero bytes, the start sector,
    // the size and a zero high size.
    auto dirEntry = [&](std::u16string_view name, uint8_t type, uint32_t child, uint32_t start,
                        uint32_t size) {
        std::string e;
        for (const char16_t c : name)
            Put16(e, c);
        e.resize(64, '\0');
        Put16(e, name.empty() ? 0 : uint32_t(name.size() + 1) * 2);
        e += char(type);
        e += char(type ? 1 : 0);
        Put32(e, NoStream);
        Put32(e, NoStream);
        Put32(e, child);
        e += std::string(36, '\0');
        Put32(e, start);
        Put32(e, size);
        Put32(e, 0);
        block += e;
    };
    // The root has entry 1 as its only child and no small-stream area. "Workbook" starts at sector
    // 0 with the padded size. Two empty entries fill out the 512-byte sector.
    dirEntry(u"Root Entry", 5, 1, EndOfChain, 0);
    dirEntry(u"Workbook", 2, NoStream, 0, uint32_t(streamSize));
    dirEntry(u"", 0, NoStream, 0, 0);
    dirEntry(u"", 0, NoStream, 0, 0);
    file.Write(block);

    // A failed commit is reported as a TWorkbookError carrying the writer's reason.
    if (std::string error; !file.Commit(&error))
        throw TWorkbookError(error);
}

} // namespace kyt
