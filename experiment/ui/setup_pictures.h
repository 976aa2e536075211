#pragma once

#include <QPixmap>
#include <QString>

namespace kyt {

// The folder "Setup icons" beside the program.
QString SetupIconsFolder();
// A picture of that folder by its path inside it ("swap.png", "tube/10.png"). A missing or
// unreadable picture gives an empty pixmap and is reported on stderr once, not at every use.
QPixmap SetupPicture(const QString& relative);
// The full path of an animation of that folder; reported once when missing.
QString SetupAnimation(const QString& relative);

} // namespace kyt
