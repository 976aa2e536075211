/*
 * Writes the report PDF in steps, so a caller can spread the work over several turns of its event
 * loop. TReportPdf::Step first prepares and makes the 3D picture. It then opens an
 * AtomicFileWriter and a QPdfWriter on the writer's temporary path and has TReportPainter paint
 * one part per call, with a plot frame's chart taking several calls. At the end it ends the
 * painter and commits the temporary file. Every failure goes through TState::Fail, which releases
 * painter, writer and file and keeps the message. WriteReportPdf runs all steps in one call.
 */
#include "views/ui/report_pdf.h"

#include "platform/atomic_file.h"
#include "views/ui/graph_frame_chart.h"

#include <QFileInfo>
#include <QLinearGradient>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QPointer>
#include <qcustomplot.h>

#include <algorithm>

namespace kyt {

namespace {

namespace L = report_layout;

// The time budget in milliseconds for each chart slice, passed to PaintPartAt. It is shared by
// every report, and SetChartPartMs sets it.
int sChartPartMs = 25;

// Reads 0xRRGGBB, so 0x336699 gives red 51, green 102 and blue 153.
QColor Rgb(uint32_t rgb) {
    return QColor(int(rgb >> 16 & 0xFF), int(rgb >> 8 & 0xFF), int(rgb & 0xFF));
}

QRectF Rect(const TReportPlace& p) {
    return {p.X, p.Y, p.W, p.H};
}

class TReportPainter {
public:
    // Building fPainter on the writer begins painting; Active tells whether that began.
    TReportPainter(QPdfWriter& writer, const TReportData& report)
        : fWriter(writer), fPainter(&writer), fReport(report) {}

    bool Active() const { return fPainter.isActive(); }
    bool End() { return fPainter.end(); }

    // The report's parts in order; each paints on from where the one before ended. A page ends
    // in a part of its own: its stream is compressed then.
    static constexpr int Parts = 9;
    // True when the part is not whole yet (a chart drawing in parts): called again for it.
    bool PaintPart(int part, QCustomPlot* od, QCustomPlot* growthRate, QCustomPlot* temperature,
                   const QImage& threeD) {
        // Parts 0 to 8 are: the title page; the OD chart with its notes; a page break; the plots
        // page with the growth rate chart; the temperature chart; a page break; the 3D page; a
        // page break; the parameters pages.
        switch (part) {
        case 0:
            // Each setMode call turns on one flag, so both vectorized mode and no caching end up
            // enabled.
            fPainter.setMode(QCPPainter::pmVectorized);
            fPainter.setMode(QCPPainter::pmNoCaching);
            fPainter.setRenderHint(QPainter::Antialiasing);
            TitlePage();
            break;
        case 1:
            if (ChartPart(od, L::Picture3))
                return true;
            Notes(L::Memo14, L::Shape1);
            break;
        case 3:
            // Part 3 is called again while its chart draws in slices, and this flag keeps the page
            // header from being painted again on each call.
            if (!fPartBegun) {
                HeaderAndFooter();
                Graph(L::GraphCaption, L::GraphName, QStringLiteral("Plots"));
                Rule(L::PageRule);
                fPartBegun = true;
            }
            if (ChartPart(growthRate, L::Picture6))
                return true;
            Notes(L::Notes6, L::Shape2);
            break;
        case 4:
            if (ChartPart(temperature, L::Picture7))
                return true;
            Notes(L::Notes7, L::Shape3);
            break;
        case 6:
            ThreeDPage(threeD);
            break;
        case 2:
        case 5:
        case 7:
            NewPage();
            break;
        default:
            ParametersPage(fReport.Boxes);
            // The second page gets an empty box list, so it shows only the header, the caption and
            // the rule.
            if (fReport.HasSecondParametersPage()) {
                NewPage();
                ParametersPage({});
            }
            break;
        }
        // The flag is cleared only once a part is whole, so the next part starts with a fresh
        // header.
        fPartBegun = false;
        return false;
    }

private:
    void NewPage() {
        fWriter.newPage();
        ++fPage;
    }

    void Font(double px, bool bold = false) {
        QFont font(QStringLiteral("Arial"));
        // The pixel size is truncated, so 13.7 becomes 13.
        font.setPixelSize(int(px));
        font.setBold(bold);
        font.setStyleHint(QFont::SansSerif);
        fPainter.setFont(font);
    }

    void Text(const TReportPlace& place, const QString& text, double px = L::TextPx,
              bool bold = false, QColor colour = Qt::black, int align = Qt::AlignLeft) {
        Font(px, bold);
        fPainter.setPen(colour);
        QRectF rect = Rect(place);
        // An unsized place gets a width of 300 and a height of 1.4 times the font size, so a 20 px
        // text is 28 tall.
        if (rect.width() <= 0)
            rect.setWidth(300);
        if (rect.height() <= 0)
            rect.setHeight(px * 1.4);
        fPainter.drawText(rect, align | Qt::AlignTop | Qt::TextSingleLine, text);
    }

    // A box line that is too long for its width shrinks, then wraps into the room down to the
    // next line, so a long port or unit name is printed whole instead of cut at the box edge.
    void FittedText(const QRectF& room, const QString& text, int px) {
        fPainter.setPen(Qt::black);
        constexpr int smallest = 6;
        // Sizes go down one pixel at a time, and a single line is drawn at the first size where it
        // fits. Wrapping is tried only below px minus 2 or at 6. For px 13, sizes 13 to 11 are
        // single-line only; from 10 a wrap is drawn if its height fits the room; at 6 the text is
        // drawn wrapped whatever its height.
        for (int size = px; size >= smallest; --size) {
            Font(size);
            const QFontMetricsF metrics(fPainter.font(), fPainter.device());
            if (metrics.horizontalAdvance(text) <= room.width()) {
                fPainter.drawText(room, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
                return;
            }
            if (size < px - 2 || size == smallest) {
                const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWrapAnywhere;
                const QRectF needed = metrics.boundingRect(room, flags, text);
                if (needed.height() <= room.height() || size == smallest) {
                    fPainter.drawText(room, flags, text);
                    return;
                }
            }
        }
    }

    void Rule(double y) {
        // The rule spans the fixed L::RuleWidth from the left edge, at height y.
        fPainter.fillRect(QRectF(0, y, L::RuleWidth, L::RuleThickness), Rgb(L::RuleColor));
    }

    void Frame(const TReportPlace& place) {
        fPainter.setPen(QPen(Rgb(L::FrameColor), 1));
        fPainter.setBrush(Qt::NoBrush);
        fPainter.drawRect(Rect(place));
    }

    void Notes(const TReportPlace& caption, const TReportPlace& frame) {
        Text(caption, QStringLiteral("Notes:"));
        Frame(frame);
    }

    void Graph(const TReportPlace& caption, const TReportPlace& name, const QString& text) {
        Text(caption, QStringLiteral("Graph:"), L::TextPx, true);
        Text(name, text);
    }

    // Draws the chart, a plot frame's a few parts per call; true while parts remain.
    bool ChartPart(QCustomPlot* chart, const TReportPlace& place) {
        // A null chart counts as finished with nothing drawn.
        if (!chart)
            return false;
        // The save and restore pair limits the translation and the clip to this chart.
        fPainter.save();
        fPainter.translate(place.X, place.Y);
        fPainter.setClipRect(QRectF(0, 0, place.W, place.H));
        // Drawn, the chart stays laid out at the place's size (its axes, their steps, what the
        // mouse hits); laid out at its own again, the window shows it as before. A plot frame's
        // chart keeps the picture it shows when nothing else changed.
        if (auto* frame = dynamic_cast<TFrameChart*>(chart)) {
            const bool more =
                frame->PaintPartAt(&fPainter, int(place.W), int(place.H), sChartPartMs);
            fPainter.restore();
            return more;
        }
        // Any other chart is drawn whole in one call and then replotted, so it draws again for the
        // window at its own size.
        chart->toPainter(&fPainter, int(place.W), int(place.H));
        fPainter.restore();
        chart->replot();
        return false;
    }

    // Our banner across the top and the logo at its right end, on every page.
    void HeaderAndFooter() {
        const QRectF banner = Rect(L::Header);
        QLinearGradient fill(banner.topLeft(), banner.topRight());
        fill.setColorAt(0, Rgb(0xE8F1FE));
        fill.setColorAt(1, Rgb(L::RuleColor));
        fPainter.fillRect(banner, fill);
        const QRectF logo = Rect(L::Logo);
        fPainter.setPen(Qt::NoPen);
        fPainter.setBrush(Rgb(L::TitleColor));
        // The logo ellipse is inset 30 horizontally and 8 vertically within its place.
        fPainter.drawEllipse(logo.adjusted(30, 8, -30, -8));
        Font(20, true);
        fPainter.setPen(Qt::white);
        fPainter.drawText(logo, Qt::AlignCenter, QStringLiteral("KYT"));

        Font(13);
        fPainter.setPen(Qt::black);
        fPainter.drawText(Rect(L::PageNumber), Qt::AlignRight | Qt::AlignTop,
                          QStringLiteral("Page %1 of %2").arg(fPage).arg(fReport.PageCount()));
        fPainter.drawText(Rect(L::FooterDate), Qt::AlignRight | Qt::AlignTop,
                          QString::fromStdString(fReport.Date));
    }

    void TitlePage() {
        HeaderAndFooter();
        Text(L::Memo2, QStringLiteral("Report"), L::HeadingPx, true);
        Text(L::Memo3, QString::fromUtf8(ReportTitleLine), L::HeadingPx, true, Rgb(L::TitleColor));
        Text(L::Memo4, QStringLiteral("Experiment information:"), L::TextPx, true);
        Rule(L::TitleRule1);
        static const char* const captions[] = {
            "Experiment Name:", "",         "Operator:", "Duration:", "Date Started:",
            "KYT-1 connected:", "Software:"};
        // Memo5 is split into seven equal rows, one per caption; the empty second caption leaves a
        // blank row.
        const double line = L::Memo5.H / 7;
        for (int i = 0; i < 7; ++i)
            Text({L::Memo5.X, L::Memo5.Y + i * line, L::Memo5.W, line}, captions[i]);
        Text(L::Memo6, QString::fromStdString(fReport.ExperimentName));
        Text(L::Memo7, QString::fromStdString(fReport.Operator));
        Text(L::Memo8, QString::fromStdString(fReport.Duration));
        Text(L::Memo9, QString::fromStdString(fReport.Started));
        Text(L::Memo10, QString::fromStdString(fReport.Units));
        Text(L::Memo11, QString::fromStdString(fReport.Software));
        Graph(L::Memo12, L::Memo13, QStringLiteral("Main"));
        Rule(L::TitleRule2);
    }

    void ThreeDPage(const QImage& picture) {
        HeaderAndFooter();
        Graph(L::GraphCaption, L::GraphName, QStringLiteral("3D"));
        Rule(L::PageRule);
        // A null picture leaves the picture area blank, but the notes box is still drawn.
        if (!picture.isNull())
            fPainter.drawImage(Rect(L::Picture14), picture);
        Notes(L::Notes14, L::Shape6);
    }

    void ParametersPage(const std::vector<TReportUnit>& boxes) {
        HeaderAndFooter();
        Text(L::Parameters, QStringLiteral("Parameters:"), L::TextPx, true);
        Rule(L::ParametersRule);
        // At most L::BoxCount boxes, three per row: box n goes to row n/3 and column n%3, so n = 4
        // lands in row 1, column 1.
        for (size_t n = 0; n < boxes.size() && n < L::BoxCount; ++n) {
            const double top = L::BoxRows[n / 3];
            const double square = L::BoxSquareColumns[n % 3], left = L::BoxTextColumns[n % 3];
            fPainter.fillRect(QRectF(square, top, L::BoxSquare, L::BoxSquare), Rgb(boxes[n].Color));
            const auto lines = UnitBoxLines(boxes[n]);
            for (size_t i = 0; i < lines.size(); ++i) {
                const double width = i == 5 || i == 6 ? L::BoxWideLineWidth : L::BoxLineWidth;
                // Each line's room reaches down to the next line's offset. The last line has no
                // next line, so its room is BoxLineOffsets[1] tall.
                const double below = i + 1 < lines.size()
                                         ? L::BoxLineOffsets[i + 1]
                                         : L::BoxLineOffsets[i] + L::BoxLineOffsets[1];
                FittedText({left, top + L::BoxLineOffsets[i], width, below - L::BoxLineOffsets[i]},
                           QString::fromStdString(lines[i]), 13);
            }
        }
    }

    QPdfWriter& fWriter;
    QCPPainter fPainter;
    const TReportData& fReport;
    int fPage = 1;
    // The part under way painted what comes before its chart.
    bool fPartBegun = false;
};

} // namespace

struct TReportPdf::TState {
    TReportData Report;
    TReportPictures Pictures;
    std::filesystem::path Target;
    // The charts as the report began: one gone meanwhile ends it.
    QPointer<QCustomPlot> Charts[3];
    std::unique_ptr<AtomicFileWriter> File;
    std::unique_ptr<QPdfWriter> Writer;
    std::unique_ptr<TReportPainter> Painter;
    // -2, -1: the 3D picture prepared and made; 0 .. Parts-1: the painted parts; Parts: the
    // file's end.
    int Next = -2;
    bool Ended = false;
    bool Written = false;
    std::string Error;

    // A report dropped mid-chart still returns its charts to drawing at their own size.
    ~TState() { AbandonCharts(); }
    // A chart drawing in parts is laid out at its own size again and draws for itself.
    void AbandonCharts() {
        for (const QPointer<QCustomPlot>& chart : Charts)
            if (auto* frame = dynamic_cast<TFrameChart*>(chart.data()))
                frame->AbandonPaintAt();
    }
    // Always returns false, so Step can return Fail's result directly as "no more steps". The
    // painter goes before the writer, because it paints on that writer.
    bool Fail(std::string why) {
        AbandonCharts();
        Error = std::move(why);
        Ended = true;
        // The painter ends into the temporary file, which goes with the file writer.
        Painter.reset();
        Writer.reset();
        File.reset();
        return false;
    }
    std::string CannotWrite() const { return "Cannot write the report " + Target.string() + "."; }
};

TReportPdf::TReportPdf(TReportData report, TReportPictures pictures, std::filesystem::path target)
    : f(std::make_unique<TState>()) {
    f->Report = std::move(report);
    f->Pictures = std::move(pictures);
    f->Target = std::move(target);
    // Copies of the given chart pointers, kept for the liveness check in Step.
    f->Charts[0] = f->Pictures.OD;
    f->Charts[1] = f->Pictures.GrowthRate;
    f->Charts[2] = f->Pictures.Temperature;
}

TReportPdf::~TReportPdf() = default;

void TReportPdf::SetChartPartMs(int ms) {
    // A negative time budget is clamped to 0.
    sChartPartMs = std::max(0, ms);
}

bool TReportPdf::Ended() const {
    return f->Ended;
}

bool TReportPdf::Written() const {
    return f->Written;
}

const std::string& TReportPdf::Error() const {
    return f->Error;
}

// Returns true while work remains. Returns false once the report has ended, whether written or
// failed, and again on every later call.
bool TReportPdf::Step() {
    TState& s = *f;
    if (s.Ended)
        return false;
    if (s.Next == -2) {
        // PrepareThreeD runs only when MakeThreeD is also set. It is cleared either way so it
        // never runs twice, and returning true hands control back between the two 3D stages.
        if (s.Pictures.PrepareThreeD && s.Pictures.MakeThreeD)
            s.Pictures.PrepareThreeD();
        s.Pictures.PrepareThreeD = nullptr;
        s.Next = -1;
        return true;
    }
    if (s.Next < 0) {
        if (s.Pictures.MakeThreeD)
            s.Pictures.ThreeD = s.Pictures.MakeThreeD();
        s.Pictures.MakeThreeD = nullptr;
        s.Next = 0;
        return true;
    }
    const QCustomPlot* given[3] = {s.Pictures.OD, s.Pictures.GrowthRate, s.Pictures.Temperature};
    // Checked on every step: a chart that was given but has since been destroyed ends the report
    // before or during painting.
    for (int i = 0; i < 3; ++i)
        if (given[i] && !s.Charts[i])
            return s.Fail("The report " + s.Target.string() +
                          " was not written: its charts were closed.");
    if (s.Next == 0) {
        // Part 0 always finishes in one call, so this opening block runs once.
        s.File = std::make_unique<AtomicFileWriter>(s.Target);
        if (!s.File->Ok())
            return s.Fail(s.File->Error());
        s.Writer =
            std::make_unique<QPdfWriter>(QString::fromStdString(s.File->TemporaryPath().string()));
        // At 96 dpi the painter's units match screen pixels. The page is Letter, portrait, with 10
        // mm margins.
        s.Writer->setResolution(96);
        s.Writer->setPageLayout(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait,
                                            QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter));
        s.Writer->setTitle(QStringLiteral("Report"));
        s.Writer->setCreator(QString::fromUtf8(ReportTitleLine));
        s.Painter = std::make_unique<TReportPainter>(*s.Writer, s.Report);
        if (!s.Painter->Active())
            return s.Fail(s.CannotWrite());
    }
    if (s.Next < TReportPainter::Parts) {
        // PaintPart returning true means the part is unfinished, so Next stays put and the same
        // part is painted again on the next step.
        if (!s.Painter->PaintPart(s.Next, s.Charts[0], s.Charts[1], s.Charts[2], s.Pictures.ThreeD))
            ++s.Next;
        return true;
    }
    const bool ended = s.Painter->End();
    // Painter and writer are released before the size check and the commit.
    s.Painter.reset();
    s.Writer.reset();
    if (!ended)
        return s.Fail(s.CannotWrite());
    // An empty temporary file counts as a failure even when End succeeded.
    if (QFileInfo(QString::fromStdString(s.File->TemporaryPath().string())).size() == 0)
        return s.Fail(s.CannotWrite());
    std::string why;
    // Commit's own message becomes the report's Error when it fails.
    if (!s.File->Commit(&why))
        return s.Fail(why);
    s.File.reset();
    s.Written = true;
    s.Ended = true;
    return false;
}

bool WriteReportPdf(const TReportData& report, const TReportPictures& pictures,
                    const std::filesystem::path& target, std::string* error) {
    // The report and pictures are taken by value, so this function's arguments are left unchanged.
    TReportPdf pdf(report, pictures, target);
    // Every step runs back to back, so chart slices follow one another without returning to the
    // caller.
    while (pdf.Step()) {
    }
    // The error is written only on failure and only when a pointer is given.
    if (!pdf.Written() && error)
        *error = pdf.Error();
    return pdf.Written();
}

} // namespace kyt
