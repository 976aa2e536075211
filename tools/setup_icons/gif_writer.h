#pragma once

#include <QImage>
#include <QString>

#include <vector>

namespace kyt {

// Writes `frames` (same size; at most 255 colours each, one index kept for transparency) as a
// looping animated GIF, `delayCs` hundredths of a second per frame. False when the file could
// not be written or a frame has too many colours.
bool WriteAnimatedGif(const QString& path, const std::vector<QImage>& frames, int delayCs);

} // namespace kyt
