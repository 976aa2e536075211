#pragma once

#include "link/xml_rec.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kyt {

struct TDocumentReadResult {
    // The document: the head of its unit records, FileName set; null on failure.
    std::unique_ptr<TXMLRec> Document;
    // Why there is no document, in the operator's words.
    std::string Error;
};

// Called between batches of rows with the bytes read so far and the size of the file.
using TDocumentProgress = std::function<void(uint64_t bytesRead, uint64_t bytesTotal)>;

// Reads a saved experiment document into a tree of records: one unit record per device ID in
// order of first appearance (each row without an ID opens a "SPECIAL" unit of its own), each
// holding its rows in file order. Baseline rows (rtype 4) are skipped. A row's elapsed time
// counts from the document's start stamp: that of the first unit row with an ID, until which
// every row that opens a unit sets it provisionally. Texts that are not UTF-8 are read as
// Windows-1252.
//
// Nothing is kept of a document that fails: a file that cannot be read or is not XML, a row
// without `rtype`, or a number that does not parse (an `od` that does not parse counts as 0).
TDocumentReadResult ReadDocument(const std::filesystem::path& path,
                                 const TDocumentProgress& progress = {});

// The rows of every unit of `document` that has an ID, copied into one list in time order
// (Minutes); rows of equal time keep the order of their units and then of the file. The
// "SPECIAL" units are left out: `experiment` and `staff` (when given) receive the experiment
// name and operator of the last of them.
std::unique_ptr<TXMLRec> MergeDocumentRows(const TXMLRec& document, std::string* experiment,
                                           std::string* staff);
// The same rows in the same order, not copied: they stay `document`'s.
std::vector<const TXMLRec*> DocumentRowsInTimeOrder(const TXMLRec& document,
                                                    std::string* experiment, std::string* staff);

// The rows of several units put in time order as DocumentRowsInTimeOrder puts them, handed out
// one at a time. Units whose rows are each in time order already (the usual case) are merged as
// the rows are taken, without a sort.
class TRowTimeOrder {
public:
    struct TTimedRow {
        float Minutes;
        const TXMLRec* Row;
    };
    // The next unit's rows in file order, with their Minutes.
    void AddUnit(std::vector<TTimedRow> rows);
    // After the last AddUnit: the order is ready to be taken.
    void Start();
    // The next row in time order; null when all were taken.
    const TXMLRec* Next();
    uint64_t Count() const { return fCount; }

private:
    std::vector<std::vector<TTimedRow>> fUnits;
    std::vector<size_t> fNext;       // per unit: its next row to take
    std::vector<size_t> fUnfinished; // units with rows left, in document order
    std::vector<TTimedRow> fSorted;  // all rows sorted together, when a unit was not in order
    size_t fSortedNext = 0;
    bool fMerge = true;
    uint64_t fCount = 0;
};

} // namespace kyt
