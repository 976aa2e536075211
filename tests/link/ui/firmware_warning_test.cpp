#include "link/ui/firmware_warning.h"

#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QTextDocumentFragment>
#include <QtTest>

namespace kyt {

// Stands in for the browser: takes the pages the program asks to open.
class PageCatcher : public QObject {
    Q_OBJECT

public:
    QList<QUrl> opened;

public slots:
    void open(const QUrl& url) { opened.append(url); }
};

class FirmwareWarningTest : public QObject {
    Q_OBJECT

private slots:
    void isTheWarningWindow() {
        QWidget main;
        TFWarning warning(&main);
        QCOMPARE(warning.objectName(), QString("FWarning"));
        QCOMPARE(warning.windowTitle(), QString("Warning"));
        QVERIFY(warning.windowFlags() & Qt::WindowStaysOnTopHint);
        QCOMPARE(warning.minimumSize(), QSize(480, 145));
        QVERIFY(!warning.isModal());
        QVERIFY(warning.lblMessage()->font().bold());
        QCOMPARE(warning.lblMessage()->text().split('\n').first(),
                 QString("The combination of unit's version and version of this software is "
                         "not compatible."));
        QCOMPARE(warning.findChild<QPushButton*>("btnOK"), warning.btnOK());
        QCOMPARE(warning.findChild<QLabel*>("lblLink"), warning.lblLink());
        QVERIFY(!warning.isVisible());
    }

    void refusedFirmwareShowsTheWindowWithItsLink() {
        TFWarning warning;
        QVERIFY(warning.lblLink()->isHidden());

        warning.FirmwareRejected("KYT00000000001");
        QVERIFY(warning.isVisible());
        QVERIFY(!warning.lblLink()->isHidden());

        warning.FirmwareRejected("KYT00000000001"); // already showing: stays as it is
        QVERIFY(warning.isVisible());

        QTest::mouseClick(warning.btnOK(), Qt::LeftButton);
        QVERIFY(!warning.isVisible());
        warning.FirmwareRejected("KYT00000000002");
        QVERIFY2(warning.isVisible(), "shown again while hidden");
    }

    void linkOpensTheSoftwarePage() {
        PageCatcher browser;
        QDesktopServices::setUrlHandler("https", &browser, "open");
        TFWarning warning(nullptr, QUrl("https://example.invalid/kyt?a=1&b=2"));
        warning.ShowWarning("KYT00000000001");
        const QString text = warning.lblLink()->text();
        const int start = text.indexOf("href=\"") + 6;
        const QString href = text.mid(start, text.indexOf('"', start) - start);
        emit warning.lblLink()->linkActivated(QTextDocumentFragment::fromHtml(href).toPlainText());
        QDesktopServices::unsetUrlHandler("https");
        QCOMPARE(browser.opened, QList<QUrl>{QUrl("https://example.invalid/kyt?a=1&b=2")});
    }
};

} // namespace kyt

QTEST_MAIN(kyt::FirmwareWarningTest)
#include "firmware_warning_test.moc"
