// The live 3D page of the running program against four simulated units (tools/unitsim): the
// grid grows while the page shows, the camera, the sorts, the effects and "Screenshot" work.
// Each unit's port is given the simulator's linear calibration row for its 20 ml, as in the
// Plots demo. The page's picture is kept under the build tree.
#include "experiment/system_critical.h"
#include "experiment/ui/main_window.h"
#include "link/dlq_port.h"
#include "tests/app/unitsim_process.h"
#include "views/ui/f3d_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <filesystem>
#include <set>

namespace kyt {

class View3DDemoTest : public QObject {
    Q_OBJECT

private slots:
    void live3DPageGrows() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        qputenv("KYT_DATA_DIR", folder.path().toUtf8());
        qputenv("XDG_DATA_HOME", folder.filePath(QStringLiteral("share")).toUtf8());

        QProcess unitsim;
        const std::vector<std::string> ports =
            test::StartFourSimulatedUnits(unitsim, folder.filePath(QStringLiteral("units")));
        QVERIFY(!ports.empty());

        {
            TSystemCritical critical;
            TFMain main(critical, [ports] { return ports; });
            main.resize(1400, 900);
            main.show();
            main.Activate({});
            KytContext& context = main.Context();
            auto* window = new TF3d(context.F3d, context.Clock, main.Logic().ApplDir(), &main);
            main.Set3DWindow(window);
            QVERIFY(TF3d::GLAvailable());

            std::set<std::string> ready;
            QVERIFY(QTest::qWaitFor([&] { return test::TakeUpSimulatedUnits(context, ready, 4); },
                                    30000));
            // The calibration rows are set by hand above, not chosen in the frames, so Run's
            // calibration gate would ask for one: the rack is started directly.
            main.Logic().Control().RunAllDevices();
            QVERIFY(
                QTest::qWaitFor([&] { return context.F3d.RealTimeArray().size() >= 40; }, 90000));

            auto* pages = main.findChild<QTabWidget*>(QStringLiteral("sPageControl"));
            pages->setCurrentWidget(main.findChild<QWidget*>(QStringLiteral("ts3D")));
            QVERIFY(QTest::qWaitFor([&] { return window->isVisible(); }, 5000));
            const T3DView& view = context.F3d;
            QCOMPARE(view.columnsCount(), 4);
            const int32_t rows = view.rowsCount();
            QVERIFY(rows >= 5);
            // While the page shows, the grid follows the new points.
            QVERIFY(QTest::qWaitFor([&] { return view.rowsCount() >= rows + 5; }, 60000));

            const float zoom = view.Camera()[0];
            window->BtnZoom->click();
            QVERIFY(qAbs(view.Camera()[0] - zoom * 1.1f) < 1e-5f);
            window->CBSort->setCurrentIndex(int(TSortMode::Average));
            window->BtnSet->click();
            QCOMPARE(view.EdtName, std::string("Average sort"));
            window->ChBWeb->click();
            window->ChBLines->click();
            QVERIFY(view.Options().web && !view.Options().outline);
            // The sort and the effects stay through the live rebuilds.
            QVERIFY(QTest::qWaitFor([&] { return view.rowsCount() >= rows + 8; }, 60000));
            QCOMPARE(view.CBSort(), int(TSortMode::Average));
            QVERIFY(view.Options().web);

            window->Button10->click();
            const std::filesystem::path shots = main.Logic().ApplDir() / "ScreenShots";
            QVERIFY(std::filesystem::is_directory(shots));
            std::filesystem::path saved;
            for (const auto& entry : std::filesystem::recursive_directory_iterator(shots))
                if (entry.path().extension() == ".png")
                    saved = entry.path();
            QVERIFY(!saved.empty());
            QImage picture(QString::fromStdString(saved.string()));
            QCOMPARE(picture.size(), QSize(window->width() - 348, window->height()));
            int coloured = 0;
            for (int y = 0; y < picture.height(); y += 4)
                for (int x = 0; x < picture.width(); x += 4) {
                    const QColor c = picture.pixelColor(x, y);
                    coloured += c.saturation() > 80 ? 1 : 0;
                }
            QVERIFY2(coloured > 200, qPrintable(QString::number(coloured)));

            QDir().mkpath(QStringLiteral(KYT_SCREENSHOT_DIR));
            const QString file = QStringLiteral(KYT_SCREENSHOT_DIR "/3d-page-4-units.png");
            QVERIFY(picture.save(file, "PNG"));
            qInfo("3D page picture: %s", qPrintable(file));

            // Leaving the page keeps the live view; the window hides.
            pages->setCurrentWidget(main.findChild<QWidget*>(QStringLiteral("tsMain")));
            QVERIFY(QTest::qWaitFor([&] { return !window->isVisible(); }, 5000));
            QCOMPARE(view.Position3D().size(), size_t(1));
            QVERIFY(view.Position3D()[0].web);
        }
        unitsim.terminate();
        QVERIFY(unitsim.waitForFinished(10000));
    }
};

} // namespace kyt

QTEST_MAIN(kyt::View3DDemoTest)
#include "view3d_demo_test.moc"
