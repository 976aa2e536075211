#pragma once

#include <QString>

namespace kyt {

// Experiment documents (*.kyd) open with this program: a shared-mime-info type for them and a
// desktop entry that opens such a file with the program, both under the user's data folder
// (XDG_DATA_HOME, else ~/.local/share).

inline constexpr char KydMimeType[] = "application/x-kyd";

// Where the two files go under `dataHome`.
QString KydMimeFile(const QString& dataHome);
QString KydDesktopFile(const QString& dataHome);

// `path` as one argument of a desktop entry's Exec line, quoted and escaped so that any path
// (blanks, quotes, '$', '%', backslashes) reaches the program unchanged.
QString DesktopExecArgument(const QString& path);

// Writes the two files for `programPath` under `dataHome`, each replaced whole and only when its
// text differs. True when a file changed. A file that cannot be written stays as it was and
// `error` (when given) says why.
bool WriteFileAssociation(const QString& programPath, const QString& dataHome,
                          QString* error = nullptr);

// Tells the desktop that the associations under `dataHome` changed: rebuilds its MIME and
// desktop-entry caches in the background with the freedesktop tools that are installed.
void NotifyFileAssociationChanged(const QString& dataHome);

// The two files for the running program under the user's data folder. Never fails: trouble goes
// to stderr, and the association stays as it was. The data folder when a file changed (the
// desktop is to be told with NotifyFileAssociationChanged), else empty.
QString RegisterFileAssociation(const QString& programPath);

} // namespace kyt
