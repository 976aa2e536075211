/*
 * Loads CSV tables of reference cases for numeric routines. ReadReferenceTable opens the routine's
 * file and splits the header and each row with SplitCsvLine. It packs each row into a ReferenceRow
 * whose accessors parse its texts on demand. A malformed file, row or number throws
 * std::runtime_error instead of being skipped.
 */
#pragma once

#include <charconv>
#include <cstddef>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kyt::test {

// One row of a reference table: the routine's arguments as written, the reference value, the
// error code the routine must leave and a note on how the value was settled.
struct ReferenceRow {
    std::vector<std::string> args;
    std::string value;
    int code = 0;
    std::string note;

    double Arg(std::size_t i) const { return ParseNumber<double>(args.at(i)); }
    int IntArg(std::size_t i) const { return ParseNumber<int>(args.at(i)); }
    // Only the exact text "true" counts as true; any other text, "TRUE" included, gives false.
    bool BoolArg(std::size_t i) const { return args.at(i) == "true"; }
    long double Value() const { return ParseNumber<long double>(value); }

    template <typename T>
    static T ParseNumber(std::string_view text) {
        T v{};
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
        // The whole field must parse, so "1.5x" or " 1.5" throws: from_chars stops at the first
        // unparsed character and accepts no leading space.
        if (ec != std::errc() || end != text.data() + text.size())
            throw std::runtime_error("not a number: " + std::string(text));
        return v;
    }
};

// Splits one CSV line; fields may be quoted, with "" for a quote inside.
inline std::vector<std::string> SplitCsvLine(std::string_view line) {
    // Starts with one empty field, so an empty line yields one field and each comma opens the
    // next; a,"b""c", gives a, b"c and an empty third field.
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                fields.back() += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                fields.back() += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields.emplace_back();
        } else if (c != '\r') {
            fields.back() += c;
        }
    }
    return fields;
}

// Reads "<folder>/<routine>.csv": a header "function,<args...>,value,code,note", then one row
// per case.
inline std::vector<ReferenceRow> ReadReferenceTable(const std::string& folder,
                                                    const std::string& routine) {
    const std::string path = folder + "/" + routine + ".csv";
    std::ifstream in(path);
    if (!in)
        throw std::runtime_error("cannot open " + path);
    std::string line;
    std::getline(in, line);
    const std::size_t columns = SplitCsvLine(line).size();
    // Needs at least function, one argument, value, code and note; a file with no header line
    // yields one field and fails here.
    if (columns < 5)
        throw std::runtime_error("bad header in " + path);
    std::vector<ReferenceRow> rows;
    while (std::getline(in, line)) {
        if (line.empty() || line == "\r")
            continue;
        const std::vector<std::string> f = SplitCsvLine(line);
        if (f.size() != columns || f[0] != routine)
            throw std::runtime_error("bad row in " + path + ": " + line);
        ReferenceRow row;
        // Arguments are the fields between the function name and the last three; 6 columns give
        // f[1..2].
        row.args.assign(f.begin() + 1, f.end() - 3);
        row.value = f[columns - 3];
        row.code = ReferenceRow::ParseNumber<int>(f[columns - 2]);
        row.note = f[columns - 1];
        rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace kyt::test
