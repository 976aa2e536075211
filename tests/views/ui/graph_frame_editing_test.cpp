/*
 * Drives the smoothing spin box, Restore, De-fluctuate and the approximate action of a frame
 * hosted as SavedPlotsOD, with a TCurveEditing attached to it. It checks that the OD store, the G1
 * growth store and the 3D view's growth array each follow those controls. Four OD values go both
 * into the store and into the 3D view, and three G1 points at x 1 to 3 hold growth values for the
 * controls to rewrite.
 */
#include "platform/clock.h"
#include "views/curve_editing.h"
#include "views/grid3d.h"
#include "views/plot_frames.h"
#include "views/ui/graph_frame.h"

#include <QFrame>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

namespace kyt {

namespace {

class FixedClock final : public IClock {
public:
    TTimeStamp now() const override { return {1000, 739000}; }
};

} // namespace

// The reopened OD frame's editing controls reach the curves, the growth curves and the 3D grid.
class GraphFrameEditingTest : public QObject {
    Q_OBJECT

private slots:
    void smoothRestoreAndApproximate() {
        TPlotFrames plots;
        T3DView view;
        TCurveEditing editing(plots, &view);
        FixedClock clock;
        QTemporaryDir dir;
        QFrame panel;
        panel.setObjectName(QStringLiteral("SavedPlotsOD"));
        panel.resize(600, 400);
        auto* frame =
            new TfrGraphFrame(plots.fSavedPlotsOD, &panel, clock, dir.path().toStdString());
        frame->setGeometry(panel.rect());
        frame->Initialize();
        frame->SetCurveEditing(&editing);
        panel.show();

        const int32_t od = plots.SavedPlotsODStore.AddSeries("A", 0);
        const double ods[] = {0.1, 0.2, 0.4, 0.5};
        for (int i = 0; i < 4; ++i) {
            plots.SavedPlotsODStore.Addxy(od, i, ods[i]);
            Tdevice d;
            d.Value = ods[i];
            view.Draw3D(T3DUnit{"p", "A", "IDA"}, d);
        }
        const int32_t g = plots.SavedPlotsG1Store.AddSeries("A", 0);
        for (int i = 1; i < 4; ++i)
            plots.SavedPlotsG1Store.Addxy(g, i, 0.5);


        auto* smooth = frame->findChild<QSpinBox*>(QStringLiteral("edtSmooth"));
        // Smoothing of 1 makes point 1 the mean of itself and its two neighbours: (0.1 + 0.2 +
        // 0.4) / 3 = 0.7 / 3. Point 0 keeps 0.1, so the first growth value is 0.7 / 3 - 0.1,
        // compared at float precision. The 3D view holds that value times 100 at index 1.
        smooth->setValue(1);
        const auto& points = plots.SavedPlotsODStore.Series(0).Points;
        QVERIFY(qAbs(points[1].Y - 0.7 / 3) < 1e-7);
        const double growth0 = plots.SavedPlotsG1Store.Series(0).Points[0].Y;
        QVERIFY(qAbs(growth0 - float(0.7 / 3 - 0.1)) < 1e-6);
        QVERIFY(qAbs(double(view.GrowRateArrayOL()[1]) - growth0 * 100) < 1e-4);

        // Restore puts the spin box back at 0 and brings back the raw values, so point 1 is 0.2
        // again and growth is 0.2 - 0.1 = 0.1.
        frame->findChild<QPushButton*>(QStringLiteral("btnRestore"))->click();
        QCOMPARE(smooth->value(), 0);
        QVERIFY(qAbs(points[1].Y - 0.2) < 1e-7);
        QVERIFY(qAbs(plots.SavedPlotsG1Store.Series(0).Points[0].Y - 0.1) < 1e-7);

        frame->findChild<QPushButton*>(QStringLiteral("btnDeFluctuate"))->click();
        QCOMPARE(plots.fSavedPlotsOD.deFluctuateCount, 1);

        // The approximate action works on the point that xyLabelPoint names, here series 0, point
        // 0; afterwards that point holds 0.2, the value of point 1.
        plots.fSavedPlotsOD.xyLabelPoint.serIndex = 0;
        plots.fSavedPlotsOD.xyLabelPoint.valIndex = 0;
        auto* approximate = frame->findChild<QAction*>(QStringLiteral("R1"));
        approximate->setEnabled(true); // as the menu enables it over a point
        approximate->trigger();
        QVERIFY(qAbs(points[0].Y - 0.2) < 1e-7);

        frame->ClearSmoothPoints();
        QVERIFY(plots.fSavedPlotsOD.originalPointArray.empty());
        QCOMPARE(smooth->value(), 0);
    }
};

} // namespace kyt

QTEST_MAIN(kyt::GraphFrameEditingTest)
#include "graph_frame_editing_test.moc"
