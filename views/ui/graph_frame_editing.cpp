/*
 * Connects the plot frame's smoothing spin box, its de-fluctuate and restore buttons and its R1
 * action to a TCurveEditing. Each handler passes the frame's fCore to the editing object.
 */
#include "views/curve_editing.h"
#include "views/ui/graph_frame.h"

#include <QAction>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>

namespace kyt {

void TfrGraphFrame::SetCurveEditing(TCurveEditing* editing) {
    // Disconnecting first means a second call replaces the handlers instead of adding to them.
    // Without it, each signal would run every editing object ever set.
    for (QObject* sender : {static_cast<QObject*>(edtSmooth), static_cast<QObject*>(btnDeFluctuate),
                            static_cast<QObject*>(btnRestore), static_cast<QObject*>(R1)})
        disconnect(sender, nullptr, this, nullptr);
    if (!editing)
        return;
    connect(edtSmooth, &QSpinBox::valueChanged, this,
            [this, editing](int value) { editing->SmoothChanged(fCore, value); });
    connect(btnDeFluctuate, &QPushButton::clicked, this,
            [this, editing] { editing->DeFluctuateClick(fCore); });
    connect(btnRestore, &QPushButton::clicked, this, [this, editing] {
        // The blocker keeps setValue(0) from emitting valueChanged, so restoring does not also
        // send SmoothChanged(fCore, 0).
        const QSignalBlocker blocker(edtSmooth);
        edtSmooth->setValue(0);
        editing->RestoreClick(fCore);
    });
    connect(R1, &QAction::triggered, this, [this, editing] {
        editing->Approximate(fCore, fCore.xyLabelPoint.serIndex, fCore.xyLabelPoint.valIndex);
    });
}

} // namespace kyt
