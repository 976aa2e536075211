/*
 * Builds picture and animation paths under the Setup icons folder and caches loaded pictures by
 * full path. Each missing path is reported to stderr at most once, across both functions.
 */
#include "experiment/ui/setup_pictures.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <cstdio>

namespace kyt {

namespace {

void ReportMissingOnce(const QString& path) {
    static QSet<QString> reported;
    if (reported.contains(path))
        return;
    reported.insert(path);
    std::fprintf(stderr, "kyt: picture not found: %s\n", qPrintable(path));
}

} // namespace

QString SetupIconsFolder() {
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Setup icons"));
}

QPixmap SetupPicture(const QString& relative) {
    static QHash<QString, QPixmap> cache;
    const QString path = QDir(SetupIconsFolder()).filePath(relative);
    if (const auto found = cache.constFind(path); found != cache.constEnd())
        return *found;
    QPixmap picture;
    if (!picture.load(path))
        ReportMissingOnce(path);
    // A failed load is cached too, as an empty pixmap, so a missing file is tried only once per
    // path.
    cache.insert(path, picture);
    return picture;
}

QString SetupAnimation(const QString& relative) {
    const QString path = QDir(SetupIconsFolder()).filePath(relative);
    if (!QFileInfo::exists(path))
        ReportMissingOnce(path);
    return path;
}

} // namespace kyt
