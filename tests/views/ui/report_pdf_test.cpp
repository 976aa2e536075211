// The PDF report read back with poppler-utils: pages, fonts, texts and their places, colours,
// and a failed write.

#include "tests/support/manual_clock.h"
#include "views/plot_frames.h"
#include "views/ui/graph_frame.h"
#include "views/ui/graph_frame_chart.h"
#include "views/ui/report_pdf.h"
#include "views/ui/report_writing.h"

#include <QDir>
#include <QFrame>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <qcustomplot.h>

#include <algorithm>
#include <cmath>

namespace kyt {

namespace {

namespace L = report_layout;

// Writes the rack's PDF report and reads it back with the poppler-utils tools pdfinfo, pdffonts,
// pdftotext and pdftoppm, so each check is made on the file as a reader sees it. Report data comes
// from Run7 and FlaskA; charts are either plain QCustomPlots made by Chart and deleted by cleanup
// after each slot, or the window's own graph frames over TPlotFrames. Layout places in
// report_layout are in 1/96 inch from the printable area's corner, which lies 10 mm (28.35 pt) in,
// so the helpers map a value v to 28.35 + 0.75 * v pt. Besides WriteReportPdf in one call,
// TReportWriting writes a part per event-loop pass, and the last tests check that it gives the
// same pages and ends whole or not at all.
QString Run(const QString& program, const QStringList& arguments) {
    QProcess p;
    p.start(program, arguments);
    // Waits up to two minutes; on a timeout, a failed start or a non-zero exit it returns a marker
    // with the program's error text instead of its output, so the checks that follow fail and
    // print why.
    if (!p.waitForFinished(120000) || p.exitCode() != 0)
        return QStringLiteral("<%1 failed: %2>")
            .arg(program, QString::fromUtf8(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput());
}

// One unit whose values come back on page 4 as "Temperature: 37.00°C", "RPM: 2000", "Volume: 10
// ml" and "λ: 850 nm"; its last field, 0x20A040, is the colour its square is checked for.
TReportUnit FlaskA() {
    return {"KYTA0000000001", "COM3", "Flask A", 37.0f, 2000, 1, 1, 10, 850, 0x20A040};
}

TReportData Run7(std::vector<TReportUnit> boxes) {
    TReportData r;
    r.ExperimentName = "Run 7";
    r.Operator = "J. Doe";
    r.Duration = "02:30 hh:mm";
    r.Started = "10/12/26 14:05";
    // Units is the box count as text, so one box gives "1" and Run7({}) gives "0".
    r.Units = std::to_string(boxes.size());
    r.Software = "KYT rack control";
    r.Date = "10/12/2026";
    r.Boxes = std::move(boxes);
    return r;
}

// A word of `pdftotext -bbox` on one page.
struct Word {
    QString text;
    // x and y are the top-left corner of the word's box in pt from the page's top-left, as
    // pdftotext gives them; right and bottom are the far corner.
    double x, y, right = 0, bottom = 0;
};

std::vector<std::vector<Word>> WordsByPage(const QString& bbox) {
    std::vector<std::vector<Word>> pages;
    // Captures 1 to 4 are xMin, yMin, xMax and yMax, and capture 5 is the word's text, taken as
    // written between the tags without turning entities back into characters.
    static const QRegularExpression tag(QString::fromUtf8(
        R"re(<page |<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
    for (auto it = tag.globalMatch(bbox); it.hasNext();) {
        const auto m = it.next();
        // A page tag opens a new list and each word joins the last one, so pages keep their order
        // and words before the first page tag are dropped.
        if (m.captured(0).startsWith(QStringLiteral("<page")))
            pages.emplace_back();
        else if (!pages.empty())
            pages.back().push_back({m.captured(5), m.captured(1).toDouble(),
                                    m.captured(2).toDouble(), m.captured(3).toDouble(),
                                    m.captured(4).toDouble()});
    }
    return pages;
}

// The words lying within a place given in 1/96 inch.
QStringList WordsIn(const std::vector<Word>& words, const TReportPlace& place) {
    QStringList inside;
    // Only a word's top-left corner is tested, so a word starting inside the place counts even if
    // it runs out of it; a place at X 100, W 200 spans 28.35 + 75 = 103.35 to 28.35 + 225 = 253.35
    // pt.
    for (const Word& w : words)
        if (w.x >= 28.35 + 0.75 * place.X && w.x <= 28.35 + 0.75 * (place.X + place.W) &&
            w.y >= 28.35 + 0.75 * place.Y && w.y <= 28.35 + 0.75 * (place.Y + place.H))
            inside << w.text;
    return inside;
}

// Distance in pt from the nearest word `text` to a place given in 1/96 inch.
double Offset(const std::vector<Word>& words, const QString& text, double px, double py) {
    // The place (0, 0) maps to (28.35, 28.35) pt, the printable area's corner; the place's
    // top-left is compared with each word's top-left.
    const double x = 28.35 + 0.75 * px, y = 28.35 + 0.75 * py;
    // Stays 1e9 when no word has that text, far beyond any limit a caller checks.
    double best = 1e9;
    for (const Word& w : words)
        if (w.text == text)
            best = std::min(best, std::hypot(w.x - x, w.y - y));
    return best;
}

// The pages of a PDF as pictures at 48 dpi, or none when it cannot be read.
std::vector<QImage> Pages(const QString& pdf, const QString& stem) {
    // Run's result is not looked at: when pdftoppm fails no picture exists and the list below
    // comes back empty.
    Run(QStringLiteral("pdftoppm"),
        {QStringLiteral("-r"), QStringLiteral("48"), QStringLiteral("-png"), pdf, stem});
    std::vector<QImage> pages;
    // Pages are read by number from 1 until one cannot be loaded.
    for (int n = 1;; ++n) {
        const QImage page(QStringLiteral("%1-%2.png").arg(stem).arg(n));
        if (page.isNull())
            return pages;
        pages.push_back(page);
    }
}

// Files in a folder, hidden ones too.
QStringList Entries(const QString& folder) {
    // Sorted by name, so two listings compare equal whatever order the file system gives; used to
    // see whether a temporary file lies beside a target.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

// Plots made by Chart live in plots until cleanup deletes them after each slot, so a report still
// writing may use them after Chart's caller returns.
class ReportPdfTest : public QObject {
    Q_OBJECT

    QCustomPlot* Chart(const QString& axis) {
        auto* plot = new QCustomPlot;
        plot->resize(600, 300);
        // Four rising points; rescaleAxes then fits both axes to them.
        plot->addGraph()->setData({0, 1, 2, 3}, {0.1, 0.2, 0.4, 0.8});
        plot->xAxis->setLabel(QStringLiteral("Time, h"));
        plot->yAxis->setLabel(axis);
        plot->rescaleAxes();
        // Kept for cleanup; a test that deletes a plot itself must first take it out of this list.
        plots.push_back(plot);
        return plot;
    }
    std::vector<QCustomPlot*> plots;

private slots:
    void cleanup() {
        qDeleteAll(plots);
        plots.clear();
    }

    void fourPagesInTheirPlaces() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Run 7.pdf"));
        // A plain blue picture for the 3D page, looked for again on page 3's picture.
        QImage threeD(64, 48, QImage::Format_RGB32);
        threeD.fill(QColor(0, 0, 255));
        TReportPictures pictures{Chart(QStringLiteral("OD")),
                                 Chart(QStringLiteral("Growth")),
                                 Chart(QStringLiteral("Temp")),
                                 threeD,
                                 {},
                                 {}};
        std::string error;
        QVERIFY(WriteReportPdf(Run7({FlaskA()}), pictures, path.toStdString(), &error));

        const QString info = Run(QStringLiteral("pdfinfo"), {path});
        // Four pages of 612 x 792 pt, US Letter.
        QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+4\\n"))),
                 qPrintable(info));
        QVERIFY2(info.contains(QStringLiteral("612 x 792 pts")), qPrintable(info));

        // Every font embedded (the "emb" column of each font row says "yes"); Arial's texts in
        // Liberation Sans.
        const QString fontList = Run(QStringLiteral("pdffonts"), {path});
        // pdffonts prints a header row and a dashed row before one row per font, hence the rows
        // from the third on and the need for more than two.
        const QStringList fonts = fontList.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QVERIFY2(fonts.size() > 2, qPrintable(fontList));
        // Matches a row's last columns, emb, sub and uni, then the object and generation numbers;
        // capture 1 is emb.
        static const QRegularExpression embedded(
            QStringLiteral("\\s(yes|no)\\s+(yes|no)\\s+(yes|no)\\s+\\d+\\s+\\d+\\s*$"));
        for (const QString& row : fonts.mid(2)) {
            const auto m = embedded.match(row);
            QVERIFY2(m.hasMatch() && m.captured(1) == QStringLiteral("yes"), qPrintable(row));
        }
        // "LiberationSans" followed by white space picks the regular face apart from
        // LiberationSans-Bold.
        QVERIFY2(fontList.contains(QStringLiteral("LiberationSans-Bold")) &&
                     fontList.contains(QRegularExpression(QStringLiteral("LiberationSans\\s"))),
                 qPrintable(fontList));

        // With -layout and "-" the text goes to standard output, its pages separated by form
        // feeds.
        const QStringList pages =
            Run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")})
                .split(QLatin1Char('\f'));
        // At least four pieces, since the text after the last form feed makes one more, which may
        // be empty.
        QVERIFY(pages.size() >= 4);
        const QStringList expected[] = {
            {"Report",
             "KYT rack control: experiment report",
             "Experiment information:",
             "Experiment Name:",
             "Operator:",
             "Duration:",
             "Date Started:",
             "KYT-1 connected:",
             "Software:",
             "Run 7",
             "J. Doe",
             "02:30 hh:mm",
             "10/12/26 14:05",
             "KYT rack control",
             "Graph:",
             "Main",
             "Time, h",
             "Notes:",
             "Page 1 of 4",
             "10/12/2026"},
            {"Graph:", "Plots", "Growth", "Temp", "Notes:", "Page 2 of 4"},
            {"Graph:", "3D", "Notes:", "Page 3 of 4"},
            {"Parameters:", "S/n: KYTA0000000001", "Port: COM3", "Name: Flask A",
             "Temperature: 37.00°C", "RPM: 2000 min ̄ ¹", "Measurement freq.: 1 min ̄ ¹",
             "Rev. Spin period: 1 sec", "Volume: 10 ml", "λ: 850 nm", "Page 4 of 4"},
        };
        // Each text must be somewhere on its page, in any order; where it lies is checked below.
        for (int page = 0; page < 4; ++page)
            for (const QString& text : expected[page])
                QVERIFY2(
                    pages[page].contains(text),
                    qPrintable(QStringLiteral("page %1 lacks \"%2\"").arg(page + 1).arg(text)));

        const auto words = WordsByPage(
            Run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")}));
        QCOMPARE(words.size(), size_t(4));
        // x and y are a layout place in 1/96 inch that the word's top-left must lie within 6 pt
        // of.
        struct Place {
            int page;
            const char* word;
            double x, y;
        } places[] = {
            {0, "Report", L::Memo2.X, L::Memo2.Y},
            {0, "Experiment", L::Memo4.X, L::Memo4.Y},
            {0, "Operator:", L::Memo5.X, L::Memo5.Y + 2 * L::Memo5.H / 7},
            {0, "Run", L::Memo6.X, L::Memo6.Y},
            {0, "J.", L::Memo7.X, L::Memo7.Y},
            {0, "Graph:", L::Memo12.X, L::Memo12.Y},
            {0, "Main", L::Memo13.X, L::Memo13.Y},
            {0, "Notes:", L::Memo14.X, L::Memo14.Y},
            {1, "Plots", L::GraphName.X, L::GraphName.Y},
            {1, "Notes:", L::Notes7.X, L::Notes7.Y},
            {2, "3D", L::GraphName.X, L::GraphName.Y},
            {2, "Notes:", L::Notes14.X, L::Notes14.Y},
            {3, "Parameters:", L::Parameters.X, L::Parameters.Y},
            {3, "S/n:", L::BoxTextColumns[0], L::BoxRows[0]},
            {3, "λ:", L::BoxTextColumns[0], L::BoxRows[0] + L::BoxLineOffsets[8]},
        };
        for (const Place& p : places) {
            const double offset =
                Offset(words[size_t(p.page)], QString::fromUtf8(p.word), p.x, p.y);
            // 6 pt leaves room for the gap between a text's place and where pdftotext's box for
            // its first word starts.
            QVERIFY2(offset <= 6, qPrintable(QStringLiteral("\"%1\" on page %2 is %3 pt off")
                                                 .arg(QString::fromUtf8(p.word))
                                                 .arg(p.page + 1)
                                                 .arg(offset)));
        }

        // Box 1's square in the unit's colour, the 3D picture in its place (pictures at 96 dpi,
        // the printable area 10 mm = 37.8 px in).
        const QString stem = dir.filePath(QStringLiteral("page"));
        // At 96 dpi one pixel is one layout unit, so a place maps to a pixel by adding 37.8 px for
        // the 10 mm margin.
        Run(QStringLiteral("pdftoppm"),
            {QStringLiteral("-r"), QStringLiteral("96"), QStringLiteral("-png"), path, stem});
        const QImage parameters(stem + QStringLiteral("-4.png"));
        QVERIFY(!parameters.isNull());
        // 9 px into the square's place, so its edge does not blur the sample.
        QCOMPARE(parameters.pixelColor(int(37.8 + L::BoxSquareColumns[0] + 9),
                                       int(37.8 + L::BoxRows[0] + 9)),
                 QColor(0x20, 0xA0, 0x40));
        // Run7 has one unit here, so the second column's square place is bare paper.
        QCOMPARE(parameters.pixelColor(int(37.8 + L::BoxSquareColumns[1] + 9),
                                       int(37.8 + L::BoxRows[0] + 9)),
                 QColor(Qt::white)); // box 2 is not shown
        const QImage threeDPage(stem + QStringLiteral("-3.png"));
        // The picture may be re-encoded: near enough is its colour.
        const QColor blue = threeDPage.pixelColor(int(37.8 + L::Picture14.X + 300),
                                                  int(37.8 + L::Picture14.Y + 200));
        // Each channel within 16 of pure blue (0, 0, 255) allows for the picture's re-encoding.
        QVERIFY2(blue.red() < 16 && blue.green() < 16 && blue.blue() > 239,
                 qPrintable(blue.name()));
    }

    // The window's charts as a report finds them: they choose their label steps by their axes'
    // length, and two of them lie on pages never shown, so never laid out at a real size. Each
    // prints the labels of its place; the one on screen is laid out as before afterwards.
    void windowChartsPrintTheTickLabelsOfTheirPlace() {
        TPlotFrames plots;
        test::ManualClock clock;
        QTemporaryDir dir;
        // A writable folder for the frames, which is deleted with the test's temporary folder.
        const std::filesystem::path applDir = dir.path().toStdString();
        // Each row: a core, its panel's name, whether that panel is shown, the left range, the
        // labels that range must print, and the page and place the chart lands on in the report.
        struct Chart {
            TGraphFrameCore& core;
            const char* host;
            bool shown;
            TAxisRange left;
            QStringList leftLabels;
            int page;
            TReportPlace place;
        } charts[] = {
            {plots.fPlotsOD,
             "PlotsOD",
             true,
             {0, 2},
             {"0", "0.5", "1", "1.5", "2"},
             0,
             L::Picture3},
            {plots.fPlotsG1,
             "PlotsG1",
             false,
             {0, 100},
             {"0", "20", "40", "60", "80", "100"},
             1,
             L::Picture6},
            {plots.fPlotsG2,
             "PlotsG2",
             false,
             {20, 40},
             {"20", "25", "30", "35", "40"},
             1,
             L::Picture7},
        };
        std::vector<std::unique_ptr<QFrame>> panels;
        std::vector<TfrGraphFrame*> frames;
        plots.CreateLiveSeries("KYT-1-00000001", "KYT 0001", 0x2040FF);
        for (const Chart& c : charts) {
            auto& panel = panels.emplace_back(std::make_unique<QFrame>());
            panel->setObjectName(QLatin1String(c.host));
            panel->resize(600, 400);
            // The frame is a child of its panel, so it goes when panels is destroyed at the end of
            // the slot.
            auto* frame = new TfrGraphFrame(c.core, panel.get(), clock, applDir);
            frame->setGeometry(panel->rect());
            frame->Initialize();
            frames.push_back(frame);
            // Only PlotsOD's panel is shown; the growth and temperature charts never get a size
            // from a visible window.
            if (c.shown)
                panel->show();
        }
        // Three readings of the series at 0.5, 1.5 and 3.5 h with y = hours / 4, from 0.125 to
        // 0.875.
        for (double hours : {0.5, 1.5, 3.5})
            plots.fPlotsOD.Addxy(0, hours, hours / 4);
        // Every chart gets the bottom axis 0 to 4 h, so each place must also show the bottom
        // labels checked below.
        for (const Chart& c : charts)
            c.core.SetRanges({0, 4}, c.left);
        QCustomPlot* shown = frames[0]->Chart();
        QVERIFY(QTest::qWaitForWindowExposed(panels[0].get()));
        shown->replot();
        // The shown chart's axes, its left step and its drawn picture are kept, to check after the
        // report that printing changed none of them.
        const QRect axesOnScreen = shown->axisRect()->rect();
        const double stepOnScreen = plots.fPlotsOD.LeftAxis().Increment;
        auto* onScreen = static_cast<TFrameChart*>(shown);
        const QImage pictureOnScreen = onScreen->Shown();

        const QString path = dir.filePath(QStringLiteral("ticks.pdf"));
        QVERIFY(
            WriteReportPdf(Run7({FlaskA()}),
                           {frames[0]->Chart(), frames[1]->Chart(), frames[2]->Chart(), {}, {}, {}},
                           path.toStdString(), nullptr));
        const auto words = WordsByPage(
            Run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")}));
        QCOMPARE(words.size(), size_t(4));
        for (const Chart& c : charts) {
            const QStringList inside = WordsIn(words[size_t(c.page)], c.place);
            QStringList expected = c.leftLabels;
            // The bottom axis's labels with one decimal, and its title, Hours, must be in each
            // chart's place as well as its own left labels.
            expected << "0.0"
                     << "0.5"
                     << "1.0"
                     << "1.5"
                     << "2.0"
                     << "3.5"
                     << "4.0"
                     << "Hours";
            for (const QString& label : expected)
                QVERIFY2(inside.contains(label),
                         qPrintable(QStringLiteral("%1 lacks \"%2\": %3")
                                        .arg(QLatin1String(c.host), label, inside.join(u' '))));
        }
        // The report must hand the on-screen chart back with the same axis rect and the same left
        // step.
        QCOMPARE(shown->axisRect()->rect(), axesOnScreen);
        QCOMPARE(plots.fPlotsOD.LeftAxis().Increment, stepOnScreen);
        // Laid out as before, it keeps its picture, which is the one a replot draws.
        QVERIFY(!onScreen->Stale());
        QVERIFY(onScreen->Shown() == pictureOnScreen);
        shown->replot();
        QVERIFY(onScreen->Shown() == pictureOnScreen);
    }

    // A rack of 24 units: each chart's legend takes the room its entries need, in their order
    // down each column, so no entry covers another, none leaves its chart's place and the
    // titles keep theirs. The window's chart has its one column back afterwards.
    void aLegendOfManyUnitsStaysWholeInItsChart() {
        TPlotFrames plots;
        test::ManualClock clock;
        QTemporaryDir dir;
        constexpr int units = 24;
        QFrame panel;
        panel.resize(900, 1200);
        std::vector<TfrGraphFrame*> frames;
        // Three frames stacked 400 px apart in one 900 x 1200 panel, in the order OD, growth,
        // temperature.
        for (TGraphFrameCore* core : {&plots.fPlotsOD, &plots.fPlotsG1, &plots.fPlotsG2}) {
            auto* frame = new TfrGraphFrame(*core, &panel, clock, dir.path().toStdString());
            frame->setGeometry(0, 400 * int(frames.size()), 900, 400);
            frame->Initialize();
            frames.push_back(frame);
        }
        // The frames' own start clears their stores.
        for (int unit = 0; unit < units; ++unit)
            plots.CreateLiveSeries(
                QStringLiteral("KYT-1-%1").arg(unit + 1, 8, 10, QLatin1Char('0')).toStdString(),
                QStringLiteral("KYT %1").arg(unit + 1, 4, 10, QLatin1Char('0')).toStdString(),
                uint32_t(0x101010 * (unit % 12) + 0x2040FF * (unit / 12)));
        // Fifty readings per unit from 0 to 4.9 h; OD rises 0.02 per reading from 0.1 + 0.01 *
        // unit, so unit 23 starts at 0.33.
        for (int i = 0; i < 50; ++i)
            for (int unit = 0; unit < units; ++unit) {
                plots.fPlotsOD.Addxy(unit, i / 10.0, 0.1 + 0.01 * unit + 0.02 * i);
                plots.fPlotsG1.Addxy(unit, i / 10.0, 0.001 * unit + 0.0005 * i);
                plots.fPlotsG2.Addxy(unit, i / 10.0, 37 - 0.01 * unit);
            }
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        auto* growth = static_cast<TFrameChart*>(frames[1]->Chart());
        growth->replot();
        // The legend's column count on screen, to check the report leaves it as it was.
        const int columnsOnScreen = growth->legend->columnCount();

        const QString path = dir.filePath(QStringLiteral("rack.pdf"));
        QVERIFY(
            WriteReportPdf(Run7({FlaskA()}),
                           {frames[0]->Chart(), frames[1]->Chart(), frames[2]->Chart(), {}, {}, {}},
                           path.toStdString(), nullptr));
        const auto pages = WordsByPage(
            Run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")}));
        QCOMPARE(pages.size(), size_t(4));
        const struct {
            int page;
            TReportPlace place;
            const char* title;
        } charts[] = {
            {0, L::Picture3, "over"}, {1, L::Picture6, "Growth"}, {1, L::Picture7, "Temperature"}};
        // In pt on the page, the printable area 10 mm in.
        const auto onPage = [](const TReportPlace& p) {
            return QRectF(28.35 + 0.75 * p.X, 28.35 + 0.75 * p.Y, 0.75 * p.W, 0.75 * p.H);
        };
        // A word's box from its top-left to its far corner, in pt.
        const auto box = [](const Word& w) {
            return QRectF(QPointF(w.x, w.y), QPointF(w.right, w.bottom));
        };
        for (const auto& c : charts) {
            const QRectF place = onPage(c.place);
            std::vector<Word> inPlace;
            // A word joins a place when its box merely touches it, so a word spilling over the
            // place's edge is still caught by the checks below.
            for (const Word& w : pages[size_t(c.page)])
                if (place.intersects(box(w)))
                    inPlace.push_back(w);
            std::vector<QRectF> entries;
            // Entries are found by their number word; unit 7 is "0007", padded to four digits as
            // in the series names.
            for (int unit = 1; unit <= units; ++unit) {
                const QString number = QStringLiteral("%1").arg(unit, 4, 10, QLatin1Char('0'));
                const auto at = std::find_if(inPlace.begin(), inPlace.end(),
                                             [&](const Word& w) { return w.text == number; });
                QVERIFY2(
                    at != inPlace.end(),
                    qPrintable(
                        QStringLiteral("%1 lacks KYT %2").arg(QLatin1String(c.title), number)));
                entries.push_back(box(*at));
            }
            const auto title = std::find_if(inPlace.begin(), inPlace.end(), [&](const Word& w) {
                return w.text == QLatin1String(c.title);
            });
            QVERIFY(title != inPlace.end());
            // Every word whole inside the place, none on another (a hair of their boxes aside).
            for (size_t i = 0; i < inPlace.size(); ++i) {
                const QRectF a = box(inPlace[i]);
                // 2.5 pt of slack on each side lets glyph boxes reach just past the place.
                QVERIFY2(place.adjusted(-2.5, -2.5, 2.5, 2.5).contains(a),
                         qPrintable(QStringLiteral("%1: \"%2\" leaves its place")
                                        .arg(QLatin1String(c.title), inPlace[i].text)));
                for (size_t j = i + 1; j < inPlace.size(); ++j) {
                    const QRectF both = a.intersected(box(inPlace[j]));
                    // Two words cover each other only when their common part is at least 0.5 pt
                    // both wide and high.
                    QVERIFY2(both.width() < 0.5 || both.height() < 0.5,
                             qPrintable(QStringLiteral("%1: \"%2\" covers \"%3\"")
                                            .arg(QLatin1String(c.title), inPlace[i].text,
                                                 inPlace[j].text)));
                }
            }
            // In their order: down a column, then on at the top of the next to its right.
            for (int i = 1; i < units; ++i) {
                const QRectF& a = entries[size_t(i - 1)];
                const QRectF& b = entries[size_t(i)];
                // below: the same left edge within 1 pt and a top not above the previous bottom;
                // nextColumn: to the right of the previous entry and back at the first entry's
                // top.
                const bool below = std::abs(b.left() - a.left()) < 1 && b.top() >= a.bottom() - 0.5;
                const bool nextColumn = b.left() > a.right() && b.top() <= entries[0].top() + 0.5;
                QVERIFY2(below || nextColumn, qPrintable(QStringLiteral("%1: KYT %2 out of order")
                                                             .arg(QLatin1String(c.title))
                                                             .arg(i + 1)));
            }
        }
        // The report must leave the on-screen legend with the columns it had.
        QCOMPARE(growth->legend->columnCount(), columnsOnScreen);
    }

    // A long port name or unit name stays whole inside its box: it shrinks and wraps in the room
    // down to the next line, never crossing into the box to its right or the line below.
    void longTextsStayWholeInTheirBoxes() {
        const std::string port = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
        const std::string name = "Escherichia coli K-12 MG1655 overnight culture, flask 12";
        // Two units, so a second box stands to the right of the long texts.
        TReportUnit left = FlaskA(), right = FlaskA();
        left.Port = port;
        left.Name = name;
        right.Port = "COM4";
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("long.pdf"));
        QVERIFY(WriteReportPdf(Run7({left, right}), {}, path.toStdString(), nullptr));
        const auto pages = WordsByPage(
            Run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")}));
        QCOMPARE(pages.size(), size_t(4));
        struct Line {
            int index;
            QString text;
        } lines[] = {{1, QStringLiteral("Port: ") + QString::fromStdString(port)},
                     {2, QStringLiteral("Name: ") + QString::fromStdString(name)},
                     {3, QStringLiteral("Temperature: 37.00°C")}};
        for (const Line& line : lines) {
            // Line index 1 is Port, 2 is Name and 3 is Temperature; a line's room runs from its
            // offset to the next line's.
            const double top = L::BoxRows[0] + L::BoxLineOffsets[size_t(line.index)];
            const double bottom = L::BoxRows[0] + L::BoxLineOffsets[size_t(line.index) + 1];
            // In pt; a word's box starts a little above and left of its line's place.
            const double x0 = 28.35 + 0.75 * L::BoxTextColumns[0] - 2;
            const double x1 = 28.35 + 0.75 * (L::BoxTextColumns[0] + L::BoxLineWidth);
            // y0 starts 3 pt above the line's place, as a word's box does.
            const double y0 = 28.35 + 0.75 * top - 3, y1 = 28.35 + 0.75 * bottom;
            QString joined;
            for (const Word& w : pages[3])
                if (w.x >= x0 && w.x < x1 && w.y >= y0 && w.y < y1 - 3) {
                    // Whole inside: right and bottom within 0.5 pt of the box's edges.
                    QVERIFY2(w.right <= x1 + 0.5 && w.bottom <= y1 + 0.5,
                             qPrintable(QStringLiteral("\"%1\" leaves its box").arg(w.text)));
                    joined += w.text;
                }
            QString expected = line.text;
            // Spaces are dropped, since pdftotext splits words on them, so joined equals the text
            // only if no part was cut off or pushed out of its room.
            expected.remove(QLatin1Char(' '));
            QCOMPARE(joined, expected);
        }
        // The box to the right keeps its own text.
        QVERIFY(WordsIn(pages[3], {L::BoxTextColumns[1], L::BoxRows[0] + L::BoxLineOffsets[1] - 4,
                                   L::BoxLineWidth, 24})
                    .contains(QStringLiteral("COM4")));
    }

    // Written a part per pass, the report is the one written at once: the same pages, with the
    // 3D picture made as it starts, while events run between the parts.
    void aReportWrittenAPartAPassIsTheOneWrittenAtOnce() {
        QTemporaryDir dir;
        TPlotFrames plots;
        test::ManualClock clock;
        plots.CreateLiveSeries("KYT-1-00000001", "KYT 0001", 0x2040FF);
        plots.CreateLiveSeries("KYT-1-00000002", "KYT 0002", 0xFF4020);
        QFrame panel;
        panel.resize(900, 700);
        std::vector<TfrGraphFrame*> frames;
        for (TGraphFrameCore* core : {&plots.fPlotsOD, &plots.fPlotsG1, &plots.fPlotsG2}) {
            auto* frame = new TfrGraphFrame(*core, &panel, clock, dir.path().toStdString());
            frame->setGeometry(0, 230 * int(frames.size()), 900, 230);
            frame->Initialize();
            frames.push_back(frame);
        }
        // 400 readings per unit, one a minute, from 0 to 399 / 60 = 6.65 h.
        for (int i = 0; i < 400; ++i)
            for (int unit = 0; unit < 2; ++unit) {
                const double hours = i / 60.0;
                plots.fPlotsOD.Addxy(unit, hours, 0.1 + 0.3 * unit + std::sin(i * 0.05) * 0.2);
                plots.fPlotsG1.Addxy(unit, hours, 0.02 * (i % 17) + unit);
                plots.fPlotsG2.Addxy(unit, hours, 37 + 0.01 * (i % 50) - unit);
            }
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QImage threeD(300, 200, QImage::Format_RGB32);
        threeD.fill(QColor(20, 120, 40));
        // Builds a new job each call, so the direct and the sliced report start from equal data;
        // MakeThreeD gives the 3D picture when the writer asks.
        const auto job = [&] {
            TReportJob j{Run7({FlaskA()}),
                         {frames[0]->Chart(), frames[1]->Chart(), frames[2]->Chart(), {}, {}, {}}};
            j.Pictures.MakeThreeD = [&] { return threeD; };
            return j;
        };
        const QString direct = dir.filePath(QStringLiteral("direct.pdf"));
        // Data and Pictures come from two jobs built the same way.
        QVERIFY(WriteReportPdf(job().Data, job().Pictures, direct.toStdString(), nullptr));

        const QString sliced = dir.filePath(QStringLiteral("sliced.pdf"));
        // A part of a chart a pass. While the OD chart is drawn, a reading comes, the operator
        // scales it and the window grabs it: the report draws the points and ranges of its start,
        // the grab those of now.
        TReportPdf::SetChartPartMs(0);
        auto* odChart = static_cast<TFrameChart*>(frames[0]->Chart());
        int passes = 0, told = 0, odPasses = 0;
        QImage grabbed;
        QTimer pass;
        // Counts every event-loop pass; on the OD chart's second painting pass, when odPasses was
        // 1, it adds a reading at 7 h, widens both ranges and grabs the chart.
        QObject::connect(&pass, &QTimer::timeout, [&] {
            ++passes;
            if (!odChart->PaintingAt() || odPasses++ != 1)
                return;
            plots.fPlotsOD.Addxy(0, 7, 1.9);
            plots.fPlotsOD.SetRanges({0, 8}, {0, 3});
            grabbed = odChart->grab().toImage();
        });
        pass.start(0);
        bool written = false;
        // Parented to panel; the callback is expected once, with ok, and error is printed if not.
        new TReportWriting(
            job(), sliced.toStdString(),
            [&](bool ok, const std::string& error) {
                ++told;
                written = ok;
                QVERIFY2(ok, error.c_str());
            },
            false, &panel);
        // Right after the start nothing is at the target yet.
        QVERIFY(!QFile::exists(sliced));
        QTRY_COMPARE_WITH_TIMEOUT(told, 1, 60000);
        TReportPdf::SetChartPartMs(25);
        QVERIFY(written);
        // A pass at least between each two of the 3D picture, the six parts, each part of each
        // chart and the file's end.
        QVERIFY2(odPasses > 5, qPrintable(QString::number(odPasses)));
        // With odPasses 6, at least 7 + 3 * 6 = 25 passes are expected.
        QVERIFY2(passes >= 7 + 3 * odPasses, qPrintable(QString::number(passes)));
        // The chart draws for itself again; the grab was its picture of the new reading.
        QVERIFY(!odChart->PaintingAt());
        QTRY_VERIFY_WITH_TIMEOUT(!odChart->Stale(), 60000);
        QVERIFY(!grabbed.isNull());
        QVERIFY(odChart->grab().toImage() == grabbed);
        // The writer is expected to be gone from panel once done, perhaps only on a later pass,
        // hence the wait.
        QVERIFY(panel.findChildren<TReportWriting*>().isEmpty() ||
                QTest::qWaitFor([&] { return panel.findChildren<TReportWriting*>().isEmpty(); },
                                60000));

        const std::vector<QImage> want = Pages(direct, dir.filePath(QStringLiteral("d")));
        const std::vector<QImage> got = Pages(sliced, dir.filePath(QStringLiteral("s")));
        QCOMPARE(want.size(), size_t(4));
        QCOMPARE(got.size(), want.size());
        // Pages compared pixel for pixel at 48 dpi.
        for (size_t n = 0; n < want.size(); ++n)
            QVERIFY2(got[n] == want[n], qPrintable(QStringLiteral("page %1").arg(n + 1)));
        QCOMPARE(told, 1);
    }

    // A report whose window goes before its end writes nothing, keeps the file there was and
    // tells nothing; one whose chart goes first ends unwritten, with the reason; two at once to
    // one file both end written, the file whole.
    void aReportEndsWholeOrNotAtAll() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Run 7.pdf"));
        {
            // An old report at the target, to see whether it is kept.
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("the report before");
        }
        // All three charts are one plot; [=] copies the pointers, so each callback writes through
        // them into the caller's variables.
        const auto startWith = [&](QCustomPlot* chart, QObject* parent, int* told, bool* ok,
                                   std::string* error) {
            TReportJob job{Run7({FlaskA()}), {chart, chart, chart, {}, {}, {}}};
            new TReportWriting(
                std::move(job), path.toStdString(),
                [=](bool written, const std::string& why) {
                    ++*told;
                    *ok = written;
                    *error = why;
                },
                false, parent);
        };
        // Until its painting has begun: a temporary file lies beside the target.
        const auto painting = [&] { return Entries(dir.path()).size() > 1; };

        int told = 0;
        bool ok = false;
        std::string error;
        {
            // Deleting the window at this scope's end takes its child writer with it while it is
            // painting.
            QObject window;
            startWith(Chart(QStringLiteral("OD")), &window, &told, &ok, &error);
            QVERIFY(QTest::qWaitFor(painting, 60000));
        }
        // Lets queued events run, so a late callback would show in told.
        QCoreApplication::processEvents();
        QCOMPARE(told, 0);
        QCOMPARE(Entries(dir.path()), QStringList{QStringLiteral("Run 7.pdf")});
        {
            QFile kept(path);
            QVERIFY(kept.open(QIODevice::ReadOnly));
            QCOMPARE(kept.readAll(), QByteArray("the report before"));
        }

        QObject window;
        QCustomPlot* closing = Chart(QStringLiteral("OD"));
        startWith(closing, &window, &told, &ok, &error);
        QVERIFY(QTest::qWaitFor(painting, 60000));
        // Taken out of plots before deleting, so cleanup does not delete it again.
        plots.erase(std::find(plots.begin(), plots.end(), closing));
        delete closing;
        QTRY_COMPARE_WITH_TIMEOUT(told, 1, 60000);
        QVERIFY(!ok);
        QVERIFY2(QString::fromStdString(error).contains(QStringLiteral("charts were closed")),
                 error.c_str());
        QCOMPARE(Entries(dir.path()), QStringList{QStringLiteral("Run 7.pdf")});

        int toldToo = 0;
        bool okToo = false;
        // Two writers to one path at once: the first one's callback raises told from 1 to 2, the
        // second's raises toldToo to 1; both share error.
        startWith(Chart(QStringLiteral("OD")), &window, &told, &ok, &error);
        startWith(Chart(QStringLiteral("OD")), &window, &toldToo, &okToo, &error);
        QTRY_VERIFY_WITH_TIMEOUT(told == 2 && toldToo == 1, 60000);
        QVERIFY(ok && okToo);
        // Only the target remains, with no temporary file beside it.
        QCOMPARE(Entries(dir.path()), QStringList{QStringLiteral("Run 7.pdf")});
        QVERIFY(Run(QStringLiteral("pdfinfo"), {path})
                    .contains(QRegularExpression(QStringLiteral("Pages:\\s+4\\n"))));
    }

    void fifthPageOnlyWithoutABox() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("empty.pdf"));
        // With no unit the report is expected to have five pages, the last numbered "Page 5 of 5".
        QVERIFY(WriteReportPdf(Run7({}), {}, path.toStdString(), nullptr));
        QVERIFY(Run(QStringLiteral("pdfinfo"), {path})
                    .contains(QRegularExpression(QStringLiteral("Pages:\\s+5\\n"))));
        QVERIFY(Run(QStringLiteral("pdftotext"), {path, QStringLiteral("-")})
                    .contains(QStringLiteral("Page 5 of 5")));
    }

    void failedWriteLeavesNoFileAndKeepsTheOldOne() {
        QTemporaryDir dir;
        // The folder gone does not exist, so the write must fail and its error must name it.
        const QString missing = dir.filePath(QStringLiteral("gone/Run 7.pdf"));
        std::string error;
        QVERIFY(!WriteReportPdf(Run7({FlaskA()}), {}, missing.toStdString(), &error));
        QVERIFY2(QString::fromStdString(error).contains(QStringLiteral("gone")), error.c_str());
        QVERIFY(!QFile::exists(missing));

        // A target that cannot be replaced (a folder in its way) stays as it was, and no
        // temporary file is left beside it.
        const QString blocked = dir.filePath(QStringLiteral("Run 7.pdf"));
        // A folder in the target's way, given a child so it is not empty.
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("Run 7.pdf/inside")));
        QVERIFY(!WriteReportPdf(Run7({FlaskA()}), {}, blocked.toStdString(), &error));
        QVERIFY(QFileInfo(blocked).isDir());
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("Run 7.pdf")});
    }
};

} // namespace
} // namespace kyt

// Makes a main that creates the application the charts and widgets need and runs each private slot
// in turn, with cleanup after each.
QTEST_MAIN(kyt::ReportPdfTest)
#include "report_pdf_test.moc"
