#pragma once

#include <QProcess>
#include <QString>
#include <QtTest>

#include <string>
#include <vector>

namespace kyt::test {

// Starts tools/unitsim with four fast units under `folder` and gives the ports it prints; none
// when it did not start or printed something else (the reason goes to the test log).
inline std::vector<std::string> StartFourSimulatedUnits(QProcess& unitsim, const QString& folder) {
    unitsim.start(QStringLiteral(KYT_UNITSIM),
                  {"--units", "4", "--dir", folder, "--period-ms", "200", "--speed", "1200"});
    if (!unitsim.waitForStarted(10000) ||
        !QTest::qWaitFor([&] { return unitsim.canReadLine(); }, 20000))
        return {};
    const QString line = QString::fromUtf8(unitsim.readLine()).trimmed();
    if (!line.startsWith(QLatin1String("KYT_SERIAL_PORTS="))) {
        qWarning("unitsim printed: %s", qPrintable(line));
        return {};
    }
    std::vector<std::string> ports;
    for (const QString& port : line.mid(17).split(QLatin1Char(':'), Qt::SkipEmptyParts))
        ports.push_back(port.toStdString());
    return ports;
}

} // namespace kyt::test
