#include "app/kyt_application.h"

#include <QHelpEvent>
#include <QImage>
#include <QMessageBox>
#include <QPainter>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTimer>
#include <QtTest>

#include <clocale>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace kyt {

namespace {
class ThrowingObject : public QObject {
public:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::User)
            throw std::runtime_error("Disk full");
        return QObject::event(event);
    }
};
} // namespace

class ExceptionBoxTest : public QObject {
    Q_OBJECT

private slots:
    void anEscapingExceptionIsShownAndTheProgramGoesOn() {
        QString shownText;
        // The box is modal: read and close it from inside its own event loop.
        QTimer::singleShot(0, [&shownText] {
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(widget)) {
                    shownText = box->text();
                    box->accept();
                }
        });
        ThrowingObject target;
        QCoreApplication::postEvent(&target, new QEvent(QEvent::User));
        QCoreApplication::sendPostedEvents(&target);
        QCOMPARE(shownText, QStringLiteral("Disk full"));
        // Events keep flowing afterwards.
        bool ran = false;
        QTimer::singleShot(0, [&ran] { ran = true; });
        QTRY_VERIFY(ran);
    }

    // Hints outside the charts wait a second and stay 40 s (the platform would hide them after
    // about 10 s); a control that chose its own time keeps it.
    void hintsWaitASecondAndStayFortySeconds() {
        QCOMPARE(QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay), 1000);
        QWidget plain, own;
        plain.setToolTip(QStringLiteral("a hint"));
        own.setToolTip(QStringLiteral("a chart's hint"));
        own.setToolTipDuration(1000);
        for (QWidget* widget : {&plain, &own}) {
            widget->show();
            QHelpEvent hint(QEvent::ToolTip, QPoint(1, 1), widget->mapToGlobal(QPoint(1, 1)));
            QApplication::sendEvent(widget, &hint);
        }
        QCOMPARE(plain.toolTipDuration(), 40000);
        QCOMPARE(own.toolTipDuration(), 1000);
    }

    // Every dialog's buttons show the platform style's own pictures, made once for all of them.
    void dialogButtonPicturesAreTheStylesOwnMadeOnce() {
        auto* proxy = qobject_cast<QProxyStyle*>(QApplication::style());
        QVERIFY(proxy);
        const std::unique_ptr<QStyle> plain(QStyleFactory::create(proxy->baseStyle()->name()));
        QVERIFY(plain);
        for (const QStyle::StandardPixmap which :
             {QStyle::SP_DialogOkButton, QStyle::SP_DialogCancelButton, QStyle::SP_DialogHelpButton,
              QStyle::SP_DialogYesButton}) {
            const QIcon first = QApplication::style()->standardIcon(which);
            QCOMPARE(QApplication::style()->standardIcon(which).cacheKey(), first.cacheKey());
            const QIcon own = plain->standardIcon(which);
            QCOMPARE(first.isNull(), own.isNull());
            QCOMPARE(first.availableSizes(), own.availableSizes());
            for (const int size : {16, 24, 32, 64})
                QCOMPARE(first.pixmap(size).toImage(), own.pixmap(size).toImage());
        }
    }

    // A tool bar's extension button shows the platform style's own picture, which is made only
    // when something asks for it.
    void toolBarExtensionPicturesAreTheStylesOwn() {
        auto* proxy = qobject_cast<QProxyStyle*>(QApplication::style());
        QVERIFY(proxy);
        const std::unique_ptr<QStyle> plain(QStyleFactory::create(proxy->baseStyle()->name()));
        QVERIFY(plain);
        for (const QStyle::StandardPixmap which : {QStyle::SP_ToolBarHorizontalExtensionButton,
                                                   QStyle::SP_ToolBarVerticalExtensionButton}) {
            // As the tool bar asks: with its button's option.
            QWidget button;
            QStyleOption option;
            option.initFrom(&button);
            const QIcon own = plain->standardIcon(which, &option);
            QVERIFY(!own.isNull());
            for (const int size : {8, 16, 24, 32, 64}) {
                const QIcon asked = QApplication::style()->standardIcon(which, &option);
                QVERIFY(!asked.isNull());
                QCOMPARE(asked.pixmap(size).toImage(), own.pixmap(size).toImage());
                QCOMPARE(asked.actualSize(QSize(size, size)), own.actualSize(QSize(size, size)));
                QCOMPARE(asked.availableSizes(), own.availableSizes());
                for (const QIcon::Mode mode : {QIcon::Disabled, QIcon::Active})
                    QCOMPARE(asked.pixmap(size, mode).toImage(), own.pixmap(size, mode).toImage());
                // Drawn in a place of another size, as a button draws it.
                QImage drawn(size + 5, size + 3, QImage::Format_ARGB32_Premultiplied);
                QImage ownDrawn = drawn;
                drawn.fill(Qt::transparent);
                ownDrawn.fill(Qt::transparent);
                {
                    QPainter painter(&drawn);
                    asked.paint(&painter, drawn.rect());
                }
                {
                    QPainter painter(&ownDrawn);
                    own.paint(&painter, ownDrawn.rect());
                }
                QCOMPARE(drawn, ownDrawn);
            }
        }
    }

    void numbersUseThePointWhateverTheLocale() {
        QCOMPARE(std::strcmp(std::localeconv()->decimal_point, "."), 0);
        QCOMPARE(QLocale().toString(1.5), QStringLiteral("1.5"));
    }
};

} // namespace kyt

int main(int argc, char** argv) {
    kyt::KytApplication application(argc, argv);
    kyt::ExceptionBoxTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "exception_box_test.moc"
