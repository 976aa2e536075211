#pragma once

#include "experiment/kyt_context.h"
#include "link/dlq_port.h"

#include <QProcess>
#include <QString>
#include <QtTest>

#include <set>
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

// Takes up each simulated unit that has appeared with its live curve: a calibration row by hand
// (the identity line: its OD is its curve's), a name from its ID and a curve in its colour.
// `ready` keeps the units taken; true once there are `count`.
inline bool TakeUpSimulatedUnits(KytContext& context, std::set<std::string>& ready, size_t count) {
    TDLQPort& list = context.PortList;
    for (TDLQPort* p = list.Next(); p != &list; p = p->Next()) {
        if (p->DevType() != TDevType::dtKYT || p->CurveID() < 0 || ready.count(p->IDDevice()))
            continue;
        p->SetCoefficients({{20, 1, 50000, 0, 1}});
        const std::string& id = p->IDDevice();
        p->SetNickName("KYT " + id.substr(10, 4));
        context.Plots.CreateLiveSeries(id, p->NickName(), p->Color());
        ready.insert(id);
    }
    return ready.size() == count;
}

} // namespace kyt::test
