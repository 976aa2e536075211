/*
 * Builds the report's data, from the live experiment or from a reopened document, into the fixed
 * fields and up to BoxCount unit boxes. It also formats the dates, start time and duration from
 * TTimeStamp values, and names report files through the online export's naming.
 */
#include "views/report_data.h"

#include "link/dlq_port.h"
#include "link/kyt_helpers.h"
#include "link/xml_rec.h"
#include "views/export_name.h"
#include "views/online_export.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>

namespace kyt {

namespace {

std::chrono::year_month_day CivilDate(int32_t day) {
    // The day count is offset so that Date equal to UnixEpochDayNumber becomes 1970-01-01 in
    // sys_days.
    return std::chrono::year_month_day{
        std::chrono::sys_days{std::chrono::days{day - UnixEpochDayNumber}}};
}

std::string DateText(TTimeStamp stamp, bool fullYear) {
    const auto ymd = CivilDate(stamp.Date);
    const int year = int(ymd.year());
    char text[16];
    // Day comes first, then month; the year is four digits, or year % 100 padded to two.
    std::snprintf(text, sizeof text, "%02u/%02u/%0*d", unsigned(ymd.day()), unsigned(ymd.month()),
                  fullYear ? 4 : 2, fullYear ? year : year % 100);
    return text;
}

} // namespace

bool IsValidStamp(TTimeStamp stamp) {
    // Time must be milliseconds within one day.
    return stamp.Date > 0 && stamp.Time >= 0 && stamp.Time < 86400000;
}

std::string ReportNumber(float value) {
    char text[32];
    // to_chars gives the shortest form that reads back as the same float, and writes no
    // terminator, so the string is taken from the range it filled.
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

std::array<std::string, 9> UnitBoxLines(const TReportUnit& u) {
    char temperature[32];
    // Temperature always has two decimals, while the other settings use ReportNumber and the
    // wavelength is a whole number.
    std::snprintf(temperature, sizeof temperature, "%.2f", double(u.Temperature));
    return {"S/n: " + u.ID,
            "Port: " + u.Port,
            "Name: " + u.Name,
            "Temperature: " + std::string(temperature) + "°C",
            "RPM: " + ReportNumber(u.Speed) + " min ̄ ¹",
            "Measurement freq.: " + ReportNumber(u.Period) + " min ̄ ¹",
            "Rev. Spin period: " + ReportNumber(u.RevSpin) + " sec",
            "Volume: " + ReportNumber(u.Volume) + " ml",
            "λ: " + std::to_string(u.WaveLen) + " nm"};
}

std::string ReportDuration(TTimeStamp start, TTimeStamp now) {
    if (!IsValidStamp(start) || !IsValidStamp(now))
        return "00:00";
    // Computed in double, so a span of many days cannot overflow the int32 fields.
    const double ms =
        (double(now.Date) - start.Date) * 86400000.0 + (double(now.Time) - start.Time);
    // Whole minutes first, so that 2:59:40 reads 03:00 and never 02:60.
    const auto minutes = int64_t(std::max(0.0, std::nearbyint(ms / 60000.0)));
    char text[32];
    std::snprintf(text, sizeof text, "%02lld:%02lld", static_cast<long long>(minutes / 60),
                  static_cast<long long>(minutes % 60));
    return text;
}

std::string ReportStartText(TTimeStamp start, TTimeStamp now) {
    if (!IsValidStamp(start))
        return DateText(now, false);
    const int32_t minutes = start.Time / 60000;
    char time[16];
    std::snprintf(time, sizeof time, " %02d:%02d", minutes / 60, minutes % 60);
    return DateText(start, false) + time;
}

std::string ReportDate(TTimeStamp now) {
    return DateText(now, true);
}

TReportData LiveReport(const TLiveReportInput& in) {
    TReportData r;
    r.ExperimentName = in.ExperimentName;
    r.Operator = in.Operator;
    // An empty log shows "00:00" whatever the stamps say.
    r.Duration = (in.LogEmpty ? std::string("00:00") : ReportDuration(in.Start, in.Now)) + " hh:mm";
    r.Started = ReportStartText(in.Start, in.Now);
    r.Units = std::to_string(in.LogUnits);
    r.Software = in.Caption;
    r.Date = ReportDate(in.Now);
    // Ports beyond BoxCount, which is 9, get no box.
    for (size_t i = 0; i < in.Ports.size() && i < report_layout::BoxCount; ++i)
        r.Boxes.push_back(in.Ports[i]);
    return r;
}

TReportUnit ReportUnitOf(const TDLQPort& p) {
    // The order must match TReportUnit's fields: Velocity3 fills Speed and DirChangeTime fills
    // RevSpin.
    return {p.IDDevice(), p.PortName(),      p.NickName(), p.Temperature3(), p.Velocity3(),
            p.Period(),   p.DirChangeTime(), p.Volume(),   p.WaveLen(),      p.Color()};
}

std::optional<TReportData> DocumentReport(const TXMLRec& doc, const TDocumentReportInput& in) {
    TReportData r;
    r.ExperimentName = in.SavedExp;
    r.Operator = in.SavedStaff;
    r.Duration = in.DurationTime + " hh:mm";
    r.Started = ReportStartText(doc.FirstDataTimeStamp(), in.Now);
    r.Units = std::to_string(in.LogUnits);
    r.Software = in.Caption;
    r.Date = ReportDate(in.Now);
    bool anyUnit = false;
    // The units form a ring that starts after `doc` and ends when it comes back to `doc`.
    for (const TXMLRec* unit = doc.Next(); unit != &doc; unit = unit->Next()) {
        if (SameText(unit->PortName(), "SPECIAL"))
            continue; // the experiment header
        // Set before the box cap, so a document with more than nine units still gives a report.
        anyUnit = true;
        if (r.Boxes.size() == report_layout::BoxCount)
            continue;
        // The unit's last row: settings changed during the run show their final values.
        const TXMLRec* rows = unit->rxqueue();
        // The rows form a ring whose Prev is the last row; a missing or empty ring uses the unit's
        // own values.
        const TXMLRec* last = rows && rows->Prev() != rows ? rows->Prev() : unit;
        auto text = [&](const std::string& row, const std::string& head) {
            // An empty name in the last row falls back to the unit's header value.
            return row.empty() ? head : row;
        };
        r.Boxes.push_back({text(last->IDDevice(), unit->IDDevice()),
                           text(last->PortName(), unit->PortName()),
                           text(last->NickName(), unit->NickName()), last->Temperature3(),
                           last->Velocity(), last->Period(), last->DirChangeTime(), last->Volume(),
                           last->WaveLen(), last->Color()});
    }
    if (!anyUnit)
        return std::nullopt;
    return r;
}

std::string OnlineReportName(std::string_view experimentName, TTimeStamp now) {
    return OnlineFileName(experimentName, now, ".pdf");
}

std::string ReportDialogName(std::string_view name) {
    // ExportExtensionBytes is passed along with the name to ExportBaseName.
    return ExportBaseName(name, ExportExtensionBytes);
}

} // namespace kyt
