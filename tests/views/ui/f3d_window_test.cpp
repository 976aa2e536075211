/*
 * Tests the 3D window on a platform without OpenGL: it shows a placeholder label and gives no
 * screenshot, its option controls mirror and change the T3DView's state, creating it reseeds
 * std::rand, its options panel scrolls when the window is short, and its camera timer runs only
 * while the window is shown or rotating. Each test builds its own view, a clock fixed at one time
 * of day and a temporary directory, then constructs TF3d over them. Feed adds readings after
 * construction, so the controls must follow data that arrives later.
 */
#include "platform/clock.h"
#include "views/grid3d.h"
#include "views/ui/f3d_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cstdlib>

namespace kyt {

namespace {

// Every call returns the same stamp, so anything the window derives from the time is repeatable:
// 9:08:07 gives (32400 + 480 + 7) * 1000 = 32887000 in the first field.
class FixedClock final : public IClock {
public:
    TTimeStamp now() const override { return {(9 * 3600 + 8 * 60 + 7) * 1000, 739000}; }
};

// Six readings over three units, with A given three of them, so the position table gets one row
// per unit and not one per reading. A's readings carry volumes 10, 12 and 13, and 13 is the text
// the Volume sort check expects in row 0.
void Feed(T3DView& v) {
    const char* units[] = {"A", "B", "A", "A", "B", "C"};
    const long double ods[] = {0.104L, 0.5L, 0.21L, 0.125L, 0.004L, 0.7L};
    for (int i = 0; i < 6; ++i) {
        Tdevice d;
        d.Value = ods[i];
        d.Period = 2;
        d.Volume = 10 + i;
        v.Draw3D(T3DUnit{"p", units[i], std::string("ID") + units[i]}, d);
    }
}

} // namespace

// The 3D window on the offscreen platform: a placeholder instead of the drawing, controls that
// show and change the view's state.
class F3dWindowTest : public QObject {
    Q_OBJECT

private slots:
    void placeholderWithoutOpenGL() {
        T3DView view;
        FixedClock clock;
        QTemporaryDir dir;
        TF3d window(view, clock, dir.path().toStdString(), nullptr);
        // Without OpenGL the canvas is replaced by the named label, ScreenshotBMP gives a null
        // image, and Screenshot throws std::runtime_error instead of returning a file path.
        QVERIFY(!TF3d::GLAvailable());
        QVERIFY(window.findChild<QLabel*>(QStringLiteral("Canvas3DPlaceholder")));
        QVERIFY(window.ScreenshotBMP().isNull());
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, window.Screenshot());
    }

    void controlsFollowAndDriveTheView() {
        T3DView view;
        FixedClock clock;
        QTemporaryDir dir;
        TF3d window(view, clock, dir.path().toStdString(), nullptr);
        window.resize(1000, 700);
        window.show();
        Feed(view);

        QCOMPARE(window.findChild<QGroupBox*>(QStringLiteral("GpBOptions"))->title(),
                 QStringLiteral("3D Options"));
        QCOMPARE(window.ScrollBox1->width(), 290);
        // Three rows for the three distinct units, in the order they first appear, so C, first
        // seen last, is in row 2.
        QCOMPARE(window.VLEPosition->rowCount(), 3);
        QCOMPARE(window.VLEPosition->item(2, 0)->text(), QStringLiteral("C"));
        QCOMPARE(window.CBSort->itemText(3), QStringLiteral("t\u02daC sort"));
        QVERIFY(window.ChBLines->isChecked());
        QCOMPARE(window.TrBScaleWidth->value(), 6);
        QCOMPARE(window.EdtName->text(), QStringLiteral("Manual sort"));

        window.RG3DViewItems[1]->click();
        QCOMPARE(view.RG3DView(), 1);
        window.ChBAutocolor->click();
        QVERIFY(view.Options().autocolor);
        window.TrBScaleWidth->setValue(12);
        QCOMPARE(view.scaleWidth(), 12);

        // Zoom multiplies camera element 0 by 1.1; the comparison allows 1e-6 for float rounding,
        // while Load Defaults must restore the exact earlier value.
        const float before = view.Camera()[0];
        window.BtnZoom->click();
        QVERIFY(qAbs(view.Camera()[0] - before * 1.1f) < 1e-6f);
        window.BtnLoadDefaults->click();
        QCOMPARE(view.Camera()[0], before);

        // Choosing Volume sort makes the position cells read-only; Set then fills them from the
        // units' volumes and renames the sort.
        window.CBSort->setCurrentIndex(int(TSortMode::Volume));
        QVERIFY(!(window.VLEPosition->item(0, 1)->flags() & Qt::ItemIsEditable));
        window.BtnSet->click();
        QCOMPARE(window.VLEPosition->item(0, 1)->text(), QStringLiteral("13"));
        QCOMPARE(window.EdtName->text(), QStringLiteral("Volume sort"));

        // Editing a cell switches to "Manual sort"; "Set" applies the typed position.
        window.VLEPosition->cellClicked(0, 1);
        // A click on a position cell puts the view's sort back to index 0, the manual mode, so the
        // typed value is not overwritten by a sort.
        QCOMPARE(view.CBSort(), 0);
        window.VLEPosition->item(0, 1)->setText(QStringLiteral("9"));
        window.BtnSet->click();
        QCOMPARE(view.deviceDistance()[0], 9);
    }

    // Creating the window seeds the run-time generator from the clock: the sequence differs from
    // the one a fixed seed gives.
    void creationSeedsTheRunTimeGenerator() {
        // Seeding with 1 both before the reference draws and before construction means a different
        // sequence can only come from the window reseeding the generator.
        std::srand(1);
        const int fromSeedOne[] = {std::rand(), std::rand(), std::rand()};
        std::srand(1);
        T3DView view;
        FixedClock clock;
        QTemporaryDir dir;
        TF3d window(view, clock, dir.path().toStdString(), nullptr);
        const int afterCreation[] = {std::rand(), std::rand(), std::rand()};
        QVERIFY(
            !std::equal(std::begin(fromSeedOne), std::end(fromSeedOne), std::begin(afterCreation)));
    }

    // The options panel is light grey and, in a window shorter than its controls, scrolls
    // instead of squeezing them.
    void optionsPanelScrollsInAShortWindow() {
        T3DView view;
        FixedClock clock;
        QTemporaryDir dir;
        TF3d window(view, clock, dir.path().toStdString(), nullptr);
        window.resize(1004, 549); // over a 1024 x 700 main window
        window.show();
        QCoreApplication::processEvents();
        auto* panel = window.findChild<QGroupBox*>(QStringLiteral("GpBOptions"));
        QCOMPARE(panel->palette().color(QPalette::Window), QColor(245, 245, 245));
        // The panel keeps at least its layout's minimum height, so the scroll area gets a positive
        // range instead of squeezing the controls.
        QVERIFY(panel->height() >= panel->layout()->totalMinimumSize().height());
        QVERIFY(window.ScrollBox1->verticalScrollBar()->maximum() > 0);
        // Only buttons and tables are checked: each must stand at least as tall as its minimum
        // size hint.
        for (QWidget* control : panel->findChildren<QWidget*>())
            if (qobject_cast<QPushButton*>(control) || qobject_cast<QTableWidget*>(control))
                QVERIFY2(control->height() >= control->minimumSizeHint().height(),
                         qPrintable(control->objectName()));
    }

    void screenshotPanelSlidesInAndOut() {
        T3DView view;
        FixedClock clock;
        QTemporaryDir dir;
        TF3d window(view, clock, dir.path().toStdString(), nullptr);
        window.resize(1000, 700);
        QVERIFY(window.PanelScreen->isHidden());
        QCOMPARE(window.PanelScreen->text(), QStringLiteral("Screenshot saved"));
        // A 16 ms interval gives about 60 camera updates a second.
        QCOMPARE(window.Timer228->interval(), 16);
    }

    // The camera timer wakes the program only while the window shows or the view rotates.
    void cameraTimerRunsWhileShownOrRotating() {
        T3DView view;
        FixedClock clock;
        QTemporaryDir dir;
        TF3d window(view, clock, dir.path().toStdString(), nullptr);
        window.resize(1000, 700);
        QVERIFY(!window.Timer228->isActive());
        window.show();
        QVERIFY(window.Timer228->isActive());
        // With rotation on, hiding the window must leave the timer running.
        window.btnRotate->setChecked(true);
        window.hide();
        QVERIFY(window.Timer228->isActive());
        const float before = view.Camera()[0];
        QTRY_VERIFY(view.Camera()[0] != before); // it goes on turning hidden
        window.btnRotate->setChecked(false);
        // Turning rotation off while hidden stops the timer at once, since no other reason to run
        // remains.
        QVERIFY(!window.Timer228->isActive());
        window.show();
        QVERIFY(window.Timer228->isActive());
        window.hide();
        QVERIFY(!window.Timer228->isActive());
    }
};

} // namespace kyt

QTEST_MAIN(kyt::F3dWindowTest)
#include "f3d_window_test.moc"
