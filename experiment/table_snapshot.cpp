/*
 * Captures a table's field list, record count and per-field texts by copy, while holding shared
 * references to its record chunks; Rows then rebuilds a row view over those held pieces for a
 * reader on another thread.
 */
#include "experiment/table_snapshot.h"

namespace kyt {

TTableSnapshot::TTableSnapshot(const TDataTable& table)
    : chunks_(table.SharedChunks()), version_(table.Version()) {
    // The table's own view is read once; the fields and each field's texts are copied out of it,
    // so the snapshot does not depend on them afterwards.
    const TTableRows rows = table.Rows();
    fields_.assign(rows.Fields.begin(), rows.Fields.end());
    count_ = rows.Count;
    texts_.resize(rows.Texts.size());
    for (size_t field = 0; field < rows.Texts.size(); ++field)
        texts_[field].assign(rows.Texts[field].begin(), rows.Texts[field].end());
}

TTableRows TTableSnapshot::Rows() const {
    TTableRows rows;
    rows.Fields = fields_;
    rows.ChunkRows = TDataTable::ChunkRows;
    rows.Chunks.reserve(chunks_.size());
    for (const auto& chunk : chunks_)
        rows.Chunks.push_back(chunk->data());
    rows.Count = count_;
    rows.Texts.resize(texts_.size());
    for (size_t field = 0; field < texts_.size(); ++field)
        rows.Texts[field].assign(texts_[field].begin(), texts_[field].end());
    return rows;
}

} // namespace kyt
