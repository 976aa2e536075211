#pragma once

// The program's end-to-end tests against an in-process rack of simulated units: the program's
// data in a temporary folder, the identity calibration for each unit and the rack started, so
// that the program finds the units on its next scan.

#include "calibration/calibration_file.h"
#include "tools/unitsim/simulated_rack.h"

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace kyt::test {

// Puts the program's data and settings under `folder` and writes a calibration for each of the
// first `units` rack units whose line is the identity, so a unit's OD is its curve's. Gives the
// reason when a file could not be written, else "".
inline std::string PrepareProgramFolder(const QTemporaryDir& folder, size_t units) {
    const QString documents = folder.filePath(QStringLiteral("documents"));
    qputenv("KYT_DATA_DIR", documents.toUtf8());
    qputenv("XDG_DATA_HOME", folder.filePath(QStringLiteral("share")).toUtf8());
    const std::filesystem::path calibrations =
        std::filesystem::path(documents.toStdString()) / "KYT" / "Calibrations" / "Sim";
    std::filesystem::create_directories(calibrations);
    for (size_t n = 1; n <= units; ++n) {
        std::vector<TCalibrationBlock> blocks;
        for (const char* volume : {"10", "20"})
            blocks.push_back({{std::string("@") + volume, "50000", "Std#,0,1", "\"Std OD\",0,1",
                               "\"Unit OD\",0,1", "Linear (GJ) y=a+b*x", "a=0,b=1"}});
        std::string error;
        if (!WriteCalibrationFile(calibrations / (unitsim::RackUnitID(n) + ".stdb"), blocks,
                                  &error))
            return error;
    }
    return {};
}

// Starts the rack and points the program's port scan at its units.
inline std::unique_ptr<unitsim::SimulatedRack> StartRack(const unitsim::RackConfig& config) {
    auto rack = std::make_unique<unitsim::SimulatedRack>(config);
    rack->Start();
    qputenv("KYT_SERIAL_PORTS", QByteArray::fromStdString(rack->SerialPorts()));
    return rack;
}

// Saves a picture of `widget` as `file` in "screenshots" under the working directory.
inline void SaveScreenshot(QWidget* widget, const QString& file) {
    QTest::qWait(300);
    QDir().mkpath(QStringLiteral("screenshots"));
    const QString path = QDir(QStringLiteral("screenshots")).absoluteFilePath(file);
    QVERIFY(widget->grab().save(path));
    qInfo("screenshot: %s", qPrintable(path));
}

} // namespace kyt::test
