#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

namespace kyt {

// The pictures of the main window's tool bar, drawn rather than read from files: the tool
// button's name (tbLoad, tbRun...) chooses the picture; an unknown name gives an empty frame.
inline constexpr int ToolPictureWidth = 41;
inline constexpr int ToolPictureHeight = 30;

QPixmap ToolPicture(const QString& name);
QIcon ToolIcon(const QString& name);

} // namespace kyt
