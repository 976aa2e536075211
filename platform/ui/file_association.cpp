/*
 * Registers *.kyd documents with the desktop. It builds a shared-mime-info XML text and a hidden
 * desktop entry whose Exec line runs the program on the file. Each file is written under the data
 * folder only when its bytes differ, and the caller learns whether anything changed.
 * RegisterFileAssociation finds the data folder and prints errors. NotifyFileAssociationChanged,
 * called separately, launches the cache-rebuilding tools detached, so the caller decides when the
 * desktop is told.
 */
#include "platform/ui/file_association.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

#include <cstdio>

namespace kyt {

namespace {

QString MimeText() {
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
               "  <mime-type type=\"%1\">\n"
               "    <comment>KYD file</comment>\n"
               "    <sub-class-of type=\"application/xml\"/>\n"
               "    <glob pattern=\"*.kyd\"/>\n"
               "  </mime-type>\n"
               "</mime-info>\n")
        .arg(QLatin1String(KydMimeType));
}

// NoDisplay keeps the entry out of application menus while it can still open files of the MIME
// type. %f is the desktop field code for a single file argument.
QString DesktopText(const QString& programPath) {
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=K Y T\n"
                          "Comment=K Y T control program\n"
                          "Exec=%1 %f\n"
                          "MimeType=%2;\n"
                          "NoDisplay=true\n"
                          "Terminal=false\n")
        .arg(DesktopExecArgument(programPath), QLatin1String(KydMimeType));
}

// Replaces `fileName` with `text` unless it already holds exactly that. True when it changed.
bool WriteWhenDifferent(const QString& fileName, const QString& text, QString* error) {
    const QByteArray bytes = text.toUtf8();
    QFile current(fileName);
    // A missing or unreadable file fails this comparison and so leads to a write.
    if (current.open(QIODevice::ReadOnly) && current.readAll() == bytes)
        return false;
    current.close();
    const auto fail = [&](const QString& reason) {
        // Only the first failure is kept, so the second write in WriteFileAssociation cannot
        // replace the reason given for the first.
        if (error && error->isEmpty())
            *error = QStringLiteral("Cannot write \"%1\": %2").arg(fileName, reason);
        return false;
    };
    if (!QDir().mkpath(QFileInfo(fileName).absolutePath()))
        return fail(QStringLiteral("its folder cannot be created"));
    // QSaveFile writes to a temporary file and renames it on commit, so a failed write leaves the
    // old file whole.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return fail(file.errorString());
    return true;
}

void StartTool(const char* tool, const QString& folder) {
    const QString program = QStandardPaths::findExecutable(QLatin1String(tool));
    // A missing tool or folder means no rebuild and no error. The tool runs detached and its
    // result is never awaited.
    if (!program.isEmpty() && QFileInfo(folder).isDir())
        QProcess::startDetached(program, {folder});
}

} // namespace

QString KydMimeFile(const QString& dataHome) {
    return dataHome + QStringLiteral("/mime/packages/kyt-kyd.xml");
}

QString KydDesktopFile(const QString& dataHome) {
    return dataHome + QStringLiteral("/applications/kyt.desktop");
}

QString DesktopExecArgument(const QString& path) {
    // First the quoting of an Exec argument, then the escapes of a desktop-entry string value
    // (so a backslash ends up doubled twice), and '%' doubled so it is not a field code.
    QString quoted;
    // Example: the path /a\b becomes /a\\b after the Exec quoting, then "/a\\\\b" after the string
    // escapes. The path a%b becomes "a%%b".
    for (const QChar c : path) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    QString value = QStringLiteral("\"");
    for (const QChar c : quoted) {
        if (c == u'\\')
            value += QStringLiteral("\\\\");
        else if (c == u'\n')
            value += QStringLiteral("\\n");
        else if (c == u'\t')
            value += QStringLiteral("\\t");
        else if (c == u'\r')
            value += QStringLiteral("\\r");
        else if (c == u'%')
            value += QStringLiteral("%%");
        else
            value += c;
    }
    return value + u'"';
}

bool WriteFileAssociation(const QString& programPath, const QString& dataHome, QString* error) {
    // Both writes run even when the first one fails, so one file can change while the other keeps
    // its old text.
    const bool mimeChanged = WriteWhenDifferent(KydMimeFile(dataHome), MimeText(), error);
    const bool desktopChanged =
        WriteWhenDifferent(KydDesktopFile(dataHome), DesktopText(programPath), error);
    return mimeChanged || desktopChanged;
}

void NotifyFileAssociationChanged(const QString& dataHome) {
    StartTool("update-mime-database", dataHome + QStringLiteral("/mime"));
    StartTool("update-desktop-database", dataHome + QStringLiteral("/applications"));
}

QString RegisterFileAssociation(const QString& programPath) {
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // With no writable data folder nothing is registered and nothing is reported.
    if (dataHome.isEmpty())
        return {};
    QString error;
    const bool changed = WriteFileAssociation(programPath, dataHome, &error);
    if (!error.isEmpty())
        std::fprintf(stderr, "kyt: %s\n", error.toLocal8Bit().constData());
    // Returning the folder only when a file changed lets the caller rebuild the desktop caches
    // only after a real change.
    return changed ? dataHome : QString();
}

} // namespace kyt
