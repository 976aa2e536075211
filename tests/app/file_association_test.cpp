/*
 * Tests WriteFileAssociation and DesktopExecArgument against a temporary data home. It checks that
 * the MIME package and the desktop entry are written with the expected lines. A second call with
 * the same program reports no change, while a moved program rewrites the entry. Paths with spaces,
 * quotes, backslashes or '%' reach the Exec line escaped. A data home that blocks the applications
 * folder reports an error naming the desktop file, yet the MIME file is still written.
 */
#include "platform/ui/file_association.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace kyt {

namespace {

// A file that cannot be opened reads as empty, so the contains checks fail instead of the read.
QString ReadText(const QString& fileName) {
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

class FileAssociationTest : public QObject {
    Q_OBJECT

private slots:
    void documentsOpenWithTheProgram() {
        QTemporaryDir dataHome;
        QVERIFY(dataHome.isValid());
        const QString program = QStringLiteral("/opt/kyt/bin/kyt");
        QString error;
        QVERIFY(WriteFileAssociation(program, dataHome.path(), &error));
        QCOMPARE(error, QString());

        const QString mime =
            ReadText(dataHome.filePath(QStringLiteral("mime/packages/kyt-kyd.xml")));
        QVERIFY(mime.contains(QStringLiteral("<mime-type type=\"application/x-kyd\">")));
        QVERIFY(mime.contains(QStringLiteral("<comment>KYD file</comment>")));
        QVERIFY(mime.contains(QStringLiteral("<glob pattern=\"*.kyd\"/>")));

        const QString desktop =
            ReadText(dataHome.filePath(QStringLiteral("applications/kyt.desktop")));
        QVERIFY(desktop.startsWith(QStringLiteral("[Desktop Entry]\n")));
        QVERIFY(desktop.contains(QStringLiteral("\nExec=\"/opt/kyt/bin/kyt\" %f\n")));
        QVERIFY(desktop.contains(QStringLiteral("\nMimeType=application/x-kyd;\n")));
        QVERIFY(desktop.contains(QStringLiteral("\nType=Application\n")));

        // Nothing changes at the next start, so the desktop's caches are not rebuilt for nothing;
        // a program that moved is written again.
        QVERIFY(!WriteFileAssociation(program, dataHome.path()));
        // Only the Exec line differs from the files written above, yet that is enough for the call
        // to report a write.
        QVERIFY(WriteFileAssociation(QStringLiteral("/home/ann/kyt"), dataHome.path()));
        QVERIFY(ReadText(dataHome.filePath(QStringLiteral("applications/kyt.desktop")))
                    .contains(QStringLiteral("Exec=\"/home/ann/kyt\" %f")));
    }

    void anyProgramPathReachesTheExecLineIntact() {
        // Quoted-argument escapes first, then the string escapes of the entry, '%' doubled.
        const std::pair<QString, QString> cases[] = {
            {QStringLiteral("/opt/K Y T/kyt"), QStringLiteral(R"("/opt/K Y T/kyt")")},
            {QStringLiteral(R"(/a"b`c$d/kyt)"), QStringLiteral(R"("/a\\"b\\`c\\$d/kyt")")},
            {QStringLiteral(R"(/a\b/kyt)"), QStringLiteral(R"("/a\\\\b/kyt")")},
            {QStringLiteral("/100%/kyt"), QStringLiteral(R"("/100%%/kyt")")},
        };
        for (const auto& [path, exec] : cases)
            QCOMPARE(DesktopExecArgument(path), exec);
    }

    void aFolderThatCannotBeWrittenLeavesTheStartAlone() {
        QTemporaryDir dataHome;
        // A plain file takes the name the applications folder needs, so the desktop entry cannot
        // be written there.
        QFile blocker(dataHome.filePath(QStringLiteral("applications")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QString error;
        // Only the error text is checked here, not the return value.
        WriteFileAssociation(QStringLiteral("/opt/kyt/bin/kyt"), dataHome.path(), &error);
        QVERIFY2(error.contains(QStringLiteral("kyt.desktop")), qPrintable(error));
        // The other file is still written.
        QVERIFY(QFile::exists(dataHome.filePath(QStringLiteral("mime/packages/kyt-kyd.xml"))));
    }
};

} // namespace kyt

QTEST_MAIN(kyt::FileAssociationTest)
#include "file_association_test.moc"
