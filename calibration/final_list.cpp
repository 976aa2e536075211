/*
 * Keeps a unit's chosen calibration blocks as one flat list of lines, LinesPerVolumeBlock lines
 * per volume, each block opening with an "@<ml>" line. Select finds a volume's block by that line
 * and keeps, replaces or inserts a block so the volumes stay ascending. Blocks and HoldsVolumes
 * read the list back in whole blocks.
 */
#include "calibration/final_list.h"

#include "calibration/calibration_text.h"

#include <algorithm>

namespace kyt {

namespace {

// Compares with only ASCII letters folded; strings of different lengths are never equal.
bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return (x >= 'A' && x <= 'Z' ? x - 'A' + 'a' : x) ==
               (y >= 'A' && y <= 'Z' ? y - 'A' + 'a' : y);
    });
}

} // namespace

TFinalList::TSelect TFinalList::Select(int ml, const TCalibrationBlock& block,
                                       const std::string& fitName) {
    // Only a whole line equal to "@10" matches volume 10, so "@100" is not taken for it.
    const std::string key = "@" + std::to_string(ml);
    const auto r = std::find_if(lines_.begin(), lines_.end(), [&](const std::string& line) {
        return EqualIgnoringCase(line, key);
    });
    if (r != lines_.end()) {
        const size_t at = size_t(r - lines_.begin());
        // The fit name is searched as a substring of the block's model line; a block too short to
        // have that line is replaced.
        if (at + TCalibrationBlock::ModelLine < lines_.size() &&
            lines_[at + TCalibrationBlock::ModelLine].find(fitName) != std::string::npos)
            return TSelect::AlreadySelected;
        // A block cut short (never written so) is replaced as far as it reaches.
        const size_t end = std::min(lines_.size(), at + LinesPerVolumeBlock);
        lines_.erase(lines_.begin() + long(at), lines_.begin() + long(end));
        lines_.insert(lines_.begin() + long(at), block.Lines.begin(), block.Lines.end());
        return TSelect::Replaced;
    }
    // Any line containing '@' whose number exceeds ml marks the insert point: with @5 and @20
    // held, ml 10 goes before @20. With none larger, the block is appended.
    const auto larger = std::find_if(lines_.begin(), lines_.end(), [&](const std::string& line) {
        const size_t a = line.find('@');
        if (a == std::string::npos)
            return false;
        const auto volume = ParseCalibrationReal(std::string_view(line).substr(a + 1));
        return volume && *volume > ml;
    });
    lines_.insert(larger, block.Lines.begin(), block.Lines.end());
    return TSelect::Added;
}

bool TFinalList::HoldsVolumes(int count) const {
    // A negative count is false; count 3 needs exactly 3 × LinesPerVolumeBlock lines.
    return count >= 0 && lines_.size() == size_t(count) * LinesPerVolumeBlock;
}

std::vector<TCalibrationBlock> TFinalList::Blocks() const {
    // Lines past the last whole block are dropped.
    std::vector<TCalibrationBlock> blocks(lines_.size() / LinesPerVolumeBlock);
    for (size_t i = 0; i < blocks.size() * LinesPerVolumeBlock; ++i)
        blocks[i / LinesPerVolumeBlock].Lines[i % LinesPerVolumeBlock] = lines_[i];
    return blocks;
}

} // namespace kyt
