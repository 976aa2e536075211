/*
 * Edits graph settings, axis scales, curve styles and titles in a four-tab dialog, and loads or
 * saves the settings as a configuration file. Each show runs ShowSettings, which copies settings_
 * and the values from the Get functions into the controls and into the colour and font members
 * that the picker buttons edit. OK runs OKBtnClick, which rebuilds settings_ from the controls and
 * sends the scales, the titles and, with a single curve, its style out through the Set functions.
 * The per-curve Apply buttons send styles out at once. swatches_ links each colour button to the
 * member it edits, so PaintSwatches can redraw every icon.
 */
#include "calibration/ui/graph_options_dialog.h"

#include "calibration/ui/radio_group.h"
#include "numeric/plot_settings.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>

namespace kyt {

namespace {

// This filter is used by both configuration file dialogs; Save adds the .GCF suffix itself when
// the typed name has none.
const QString ConfigFilter = QStringLiteral("Graph configuration (*.GCF);;All files (*)");

// The range is set before the value, so the start value is clamped into the range rather than into
// the spin box's default limits.
QSpinBox* Spin(QWidget* parent, const char* name, int min, int max, int value) {
    auto* spin = new QSpinBox(parent);
    spin->setObjectName(QString::fromLatin1(name));
    spin->setRange(min, max);
    spin->setValue(value);
    return spin;
}

QCheckBox* Check(QWidget* parent, const char* name, const QString& caption) {
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

QLineEdit* Edit(QWidget* parent, const QString& name) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    return edit;
}

// Uses fifteen significant digits in 'g' form, so 0.1 shows as 0.1 and 1e20 as 1e+20 rather than
// as a long fixed string.
QString Number(double v) {
    return QString::number(v, 'g', 15);
}

// The name and point size go to the QFont constructor and the four style flags are copied one by
// one; FromQFont reads them back.
QFont ToQFont(const TGraphFont& f) {
    QFont font(QString::fromStdString(f.Name), f.Size);
    font.setBold(f.Bold);
    font.setItalic(f.Italic);
    font.setUnderline(f.Underline);
    font.setStrikeOut(f.StrikeOut);
    return font;
}

void FromQFont(const QFont& font, TGraphFont& f) {
    f.Name = font.family().toStdString();
    // pointSize is -1 for a font sized in pixels, so in that case the stored size is kept instead
    // of being overwritten.
    f.Size = font.pointSize() > 0 ? font.pointSize() : f.Size;
    f.Bold = font.bold();
    f.Italic = font.italic();
    f.Underline = font.underline();
    f.StrikeOut = font.strikeOut();
}

// Packs red into the low byte, green into the next byte and blue into bits 16 to 23, so
// QColor(255, 128, 0) gives 0x0080FF. ToQColor reads the channels back through RedOf, GreenOf and
// BlueOf.
TColor FromQColor(const QColor& c) {
    return TColor(c.red() | (c.green() << 8) | (c.blue() << 16));
}

QColor ToQColor(TColor c) {
    return QColor(RedOf(c), GreenOf(c), BlueOf(c));
}

} // namespace

TGraphOptDlg::TGraphOptDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("GraphOptDlg"));
    setWindowTitle(QStringLiteral("Graph options"));
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));

    // "&Aspect"
    auto* aspect = new QWidget;
    // These spin boxes give the plot area's edges as percentages of the maximum, from 1 to 100,
    // starting at 15, 85, 15 and 80.
    auto* limits = new QGroupBox(QStringLiteral("Graph &limits in % of maximum"), aspect);
    XminSpinEdit = Spin(limits, "XminSpinEdit", 1, 100, 15);
    XmaxSpinEdit = Spin(limits, "XmaxSpinEdit", 1, 100, 85);
    YminSpinEdit = Spin(limits, "YminSpinEdit", 1, 100, 15);
    YmaxSpinEdit = Spin(limits, "YmaxSpinEdit", 1, 100, 80);
    auto* limitsLayout = new QFormLayout(limits);
    limitsLayout->addRow(QStringLiteral("Xmin"), XminSpinEdit);
    limitsLayout->addRow(QStringLiteral("Xmax"), XmaxSpinEdit);
    limitsLayout->addRow(QStringLiteral("Ymin"), YminSpinEdit);
    limitsLayout->addRow(QStringLiteral("Ymax"), YmaxSpinEdit);
    auto* colors = new QGroupBox(QStringLiteral("Colors"), aspect);
    auto* colorsLayout = new QVBoxLayout(colors);
    // The buttons hold pointers to the dialog's own colour members, so picking a colour changes
    // only the member; it reaches settings_ on OK or Save through SettingsFromControls.
    colorsLayout->addWidget(
        ColorButton(colors, "BorderColorButton", QStringLiteral("&Border"), &borderColor_));
    colorsLayout->addWidget(
        ColorButton(colors, "GraphColorButton", QStringLiteral("&Graph"), &graphColor_));
    auto* plot = new QGroupBox(QStringLiteral("Plot"), aspect);
    GraphBorderCheckBox = Check(plot, "GraphBorderCheckBox", QStringLiteral("B&order"));
    LgdBorderCheckBox = Check(plot, "LgdBorderCheckBox", QStringLiteral("L&egend"));
    auto* plotLayout = new QVBoxLayout(plot);
    plotLayout->addWidget(GraphBorderCheckBox);
    plotLayout->addWidget(LgdBorderCheckBox);
    // The four captions map to indexes 0 to 3, which ShowSettings and SettingsFromControls move to
    // and from Grid unchanged.
    GridRadioGroup = new TRadioGroup(QStringLiteral("Grid"),
                                     {QStringLiteral("&No grid"), QStringLiteral("&Horizontal"),
                                      QStringLiteral("&Vertical"), QStringLiteral("Both g&rids")},
                                     aspect);
    GridRadioGroup->setObjectName(QStringLiteral("GridRadioGroup"));
    auto* aspectLayout = new QGridLayout(aspect);
    aspectLayout->addWidget(limits, 0, 0);
    aspectLayout->addWidget(colors, 0, 1);
    aspectLayout->addWidget(plot, 1, 0);
    aspectLayout->addWidget(GridRadioGroup, 1, 1);
    PageControl1->addTab(aspect, QStringLiteral("&Aspect"));

    // "A&xes"
    auto* axes = new QWidget;
    // The prefix only builds object names, such as XMinEdit or YLogCheckBox.
    xAxis_ = MakeAxis(axes, QStringLiteral("&Horizontal axis (Ox)"), "X");
    yAxis_ = MakeAxis(axes, QStringLiteral("&Vertical axis (Oy)"), "Y");
    auto* line = new QGroupBox(QStringLiteral("&Line"), axes);
    AxisWidthSpinEdit = Spin(line, "AxisWidthSpinEdit", 1, 10, 1);
    auto* lineLayout = new QFormLayout(line);
    lineLayout->addRow(QStringLiteral("Width"), AxisWidthSpinEdit);
    lineLayout->addRow(ColorButton(line, "AxisColorButton", QStringLiteral("Color"), &axisColor_));
    auto* origin = new QGroupBox(QStringLiteral("&Force origin at"), axes);
    ForceOriginCheckBox = Check(origin, "ForceOriginCheckBox", QStringLiteral(" (0,0)"));
    (new QVBoxLayout(origin))->addWidget(ForceOriginCheckBox);
    auto* axesLayout = new QGridLayout(axes);
    axesLayout->addWidget(xAxis_.group, 0, 0);
    axesLayout->addWidget(yAxis_.group, 0, 1);
    axesLayout->addWidget(line, 1, 0);
    axesLayout->addWidget(origin, 1, 1);
    PageControl1->addTab(axes, QStringLiteral("A&xes"));
    // Turning log scale on or off for either axis swaps which entry fields are visible, and may
    // enable or disable the origin box.
    for (QCheckBox* box : {xAxis_.log, yAxis_.log})
        connect(box, &QCheckBox::toggled, this, [this] { UpdateAxisControls(); });
    // Writes ForceOrigin into settings_ at once, not only on OK, then updates whether the Min
    // fields are enabled.
    connect(ForceOriginCheckBox, &QCheckBox::toggled, this, [this](bool on) {
        settings_.ForceOrigin = on;
        UpdateAxisControls();
    });

    // "&Curves"
    auto* curves = new QWidget;
    auto* symbol = new QGroupBox(QStringLiteral("Sy&mbol"), curves);
    PointComboBox = new QComboBox(symbol);
    PointComboBox->setObjectName(QStringLiteral("PointComboBox"));
    // The list position is the symbol number: ShowCurve selects the index the curve reports and
    // ApplyCurve sends currentIndex back, so reordering these items changes which symbol is
    // applied.
    PointComboBox->addItems({QStringLiteral("Point"), QStringLiteral("Full circle"),
                             QStringLiteral("Open circle"), QStringLiteral("Full square"),
                             QStringLiteral("Open square"), QStringLiteral("Full triangle"),
                             QStringLiteral("Open triangle"), QStringLiteral("Plus (+)"),
                             QStringLiteral("Cross (x)"), QStringLiteral("Star (*)")});
    PointSizeSpinEdit = Spin(symbol, "PointSizeSpinEdit", 1, 100, 1);
    auto* symbolLayout = new QFormLayout(symbol);
    symbolLayout->addRow(PointComboBox);
    symbolLayout->addRow(QStringLiteral("Size"), PointSizeSpinEdit);
    symbolLayout->addRow(
        ColorButton(symbol, "PointColorButton", QStringLiteral("Color"), &pointColor_));
    auto* lineStyle = new QGroupBox(QStringLiteral("&Line"), curves);
    LineComboBox = new QComboBox(lineStyle);
    LineComboBox->setObjectName(QStringLiteral("LineComboBox"));
    // Each position is cast to and from TPenStyle, so the items have to stay in that enum's order,
    // with (None) at index 5.
    LineComboBox->addItems({QStringLiteral("Solid"), QStringLiteral("Dashed"),
                            QStringLiteral("Dotted"), QStringLiteral("Dash-dot"),
                            QStringLiteral("Dash-dot-dot"), QStringLiteral("(None)")});
    LineWidthSpinEdit = Spin(lineStyle, "LineWidthSpinEdit", 1, 100, 1);
    auto* lineStyleLayout = new QFormLayout(lineStyle);
    lineStyleLayout->addRow(LineComboBox);
    lineStyleLayout->addRow(QStringLiteral("Width"), LineWidthSpinEdit);
    lineStyleLayout->addRow(
        ColorButton(lineStyle, "LineColorButton", QStringLiteral("Color"), &lineColor_));
    PlotGroupBox = new QGroupBox(QStringLiteral("&Plot"), curves);
    // This is the curve's step, shown and applied per curve through GetCurveStep and SetCurveStep.
    StepSpinEdit = Spin(PlotGroupBox, "StepSpinEdit", 1, 100, 1);
    (new QFormLayout(PlotGroupBox))->addRow(QStringLiteral("1 pt every"), StepSpinEdit);
    ApplyGroupBox = new QGroupBox(QStringLiteral("Apply to"), curves);
    auto* applySelected = new QPushButton(QStringLiteral("the selected curve"), ApplyGroupBox);
    applySelected->setObjectName(QStringLiteral("ApplySelectedButton"));
    auto* applyAll = new QPushButton(QStringLiteral("all curves"), ApplyGroupBox);
    applyAll->setObjectName(QStringLiteral("ApplyAllButton"));
    auto* applyLayout = new QVBoxLayout(ApplyGroupBox);
    applyLayout->addWidget(applySelected);
    applyLayout->addWidget(applyAll);
    SelectGroupBox = new QGroupBox(QStringLiteral("&Select curve"), curves);
    SelectGroupBox->setObjectName(QStringLiteral("SelectGroupBox"));
    CurvParamComboBox = new QComboBox(SelectGroupBox);
    CurvParamComboBox->setObjectName(QStringLiteral("CurvParamComboBox"));
    (new QVBoxLayout(SelectGroupBox))->addWidget(CurvParamComboBox);
    HintLabel =
        new QLabel(QStringLiteral("Click an 'Apply' button to make the changes active!"), curves);
    HintLabel->setObjectName(QStringLiteral("HintLabel"));
    auto* curvesLayout = new QGridLayout(curves);
    curvesLayout->addWidget(SelectGroupBox, 0, 0, 1, 3);
    curvesLayout->addWidget(symbol, 1, 0);
    curvesLayout->addWidget(lineStyle, 1, 1);
    curvesLayout->addWidget(PlotGroupBox, 2, 0);
    curvesLayout->addWidget(ApplyGroupBox, 2, 1);
    curvesLayout->addWidget(HintLabel, 3, 0, 1, 3);
    PageControl1->addTab(curves, QStringLiteral("&Curves"));
    // Curves are numbered from 1 while combo indexes start at 0, so index 2 shows curve 3.
    // ShowSettings blocks this signal while it refills the list.
    connect(CurvParamComboBox, &QComboBox::currentIndexChanged, this,
            [this](int index) { ShowCurve(index + 1); });
    // Applies the shown style to the selected curve only, as a range of one.
    connect(applySelected, &QPushButton::clicked, this, [this] {
        const int curve = CurvParamComboBox->currentIndex() + 1;
        ApplyCurve(curve, curve);
    });
    // Applies the style to curves 1 through CurveCount; with no curves the loop in ApplyCurve does
    // nothing.
    connect(applyAll, &QPushButton::clicked, this, [this] { ApplyCurve(1, CurveCount()); });

    // "&Titles etc."
    auto* titles = new QWidget;
    auto* titleGroup = new QGroupBox(QStringLiteral("T&itles"), titles);
    GraphTitleEdit = Edit(titleGroup, QStringLiteral("GraphTitleEdit"));
    XTitleEdit = Edit(titleGroup, QStringLiteral("XTitleEdit"));
    YTitleEdit = Edit(titleGroup, QStringLiteral("YTitleEdit"));
    auto* titleLayout = new QFormLayout(titleGroup);
    titleLayout->addRow(QStringLiteral("Graph"), GraphTitleEdit);
    titleLayout->addRow(QStringLiteral("Ox axis"), XTitleEdit);
    titleLayout->addRow(QStringLiteral("Oy axis"), YTitleEdit);
    auto* fonts = new QGroupBox(QStringLiteral("Fonts"), titles);
    auto* fontsLayout = new QVBoxLayout(fonts);
    fontsLayout->addWidget(
        FontButton(fonts, "TitleFontButton", QStringLiteral("&Graph title"), &titleFont_));
    fontsLayout->addWidget(
        FontButton(fonts, "AxesFontButton", QStringLiteral("Ax&es"), &axesFont_));
    LegendFontButton =
        FontButton(fonts, "LegendFontButton", QStringLiteral("&Legend"), &legendFont_);
    fontsLayout->addWidget(LegendFontButton);
    auto* config = new QGroupBox(QStringLiteral("Configuration file"), titles);
    auto* openConfig = new QPushButton(QStringLiteral("&Open"), config);
    openConfig->setObjectName(QStringLiteral("OpenConfigButton"));
    auto* saveConfig = new QPushButton(QStringLiteral("&Save"), config);
    saveConfig->setObjectName(QStringLiteral("SaveConfigButton"));
    auto* configLayout = new QVBoxLayout(config);
    configLayout->addWidget(openConfig);
    configLayout->addWidget(saveConfig);
    connect(openConfig, &QPushButton::clicked, this, [this] {
        const QString file = QFileDialog::getOpenFileName(this, QString(), QString(), ConfigFilter);
        // An empty name means the file dialog was cancelled. A non-empty error string from
        // OpenConfiguration is shown, and the controls are left as they were.
        if (file.isEmpty())
            return;
        const std::string error = OpenConfiguration(file.toStdString());
        if (!error.empty())
            QMessageBox::critical(this, windowTitle(), QString::fromStdString(error));
    });
    connect(saveConfig, &QPushButton::clicked, this, [this] {
        // The file dialog asks before overwriting.
        QString file = QFileDialog::getSaveFileName(this, QString(), QString(), ConfigFilter);
        if (file.isEmpty())
            return;
        // A name without a suffix gets .GCF, so plot becomes plot.GCF while plot.txt is kept as
        // typed.
        if (QFileInfo(file).suffix().isEmpty())
            file += QStringLiteral(".GCF");
        const std::string error = SaveConfiguration(file.toStdString());
        if (!error.empty())
            QMessageBox::critical(this, windowTitle(), QString::fromStdString(error));
    });
    auto* titlesLayout = new QGridLayout(titles);
    titlesLayout->addWidget(titleGroup, 0, 0, 1, 2);
    titlesLayout->addWidget(fonts, 1, 0);
    titlesLayout->addWidget(config, 1, 1);
    PageControl1->addTab(titles, QStringLiteral("&Titles etc."));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("OKBtn"));
    // Routed to the class's own accept, which stores and sends out the settings before the dialog
    // closes.
    connect(buttons, &QDialogButtonBox::accepted, this, &TGraphOptDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1);
    layout->addWidget(buttons);
}

// Builds one axis group that holds both the linear Min, Max and Step edits and the log exponent
// spins in one grid; UpdateAxisControls later shows only the set that matches the log box.
TGraphOptDlg::AxisControls TGraphOptDlg::MakeAxis(QWidget* parent, const QString& title,
                                                  const char* prefix) {
    const QString p = QString::fromLatin1(prefix);
    AxisControls a;
    a.group = new QGroupBox(title, parent);
    a.plot = new QCheckBox(QStringLiteral("Plot axis"), a.group);
    a.plot->setObjectName(p + QStringLiteral("AxisCheckBox"));
    a.log = new QCheckBox(QStringLiteral("Log scale"), a.group);
    a.log->setObjectName(p + QStringLiteral("LogCheckBox"));
    a.minLabel = new QLabel(QStringLiteral("Min."), a.group);
    a.min = Edit(a.group, p + QStringLiteral("MinEdit"));
    a.maxLabel = new QLabel(QStringLiteral("Max."), a.group);
    a.max = Edit(a.group, p + QStringLiteral("MaxEdit"));
    a.stepLabel = new QLabel(QStringLiteral("Step"), a.group);
    a.step = Edit(a.group, p + QStringLiteral("StepEdit"));
    a.minExpLabel = new QLabel(QStringLiteral("Min. 10^"), a.group);
    // Exponents run from -50 to 50 and start at 0 and 1, meaning 10^0 to 10^1; the empty name is
    // replaced right after.
    a.minExp = Spin(a.group, "", -50, 50, 0);
    a.minExp->setObjectName(p + QStringLiteral("MinExpSpinEdit"));
    a.maxExpLabel = new QLabel(QStringLiteral("Max. 10^"), a.group);
    a.maxExp = Spin(a.group, "", -50, 50, 1);
    a.maxExp->setObjectName(p + QStringLiteral("MaxExpSpinEdit"));
    auto* layout = new QGridLayout(a.group);
    layout->addWidget(a.plot, 0, 0, 1, 2);
    layout->addWidget(a.log, 1, 0, 1, 2);
    layout->addWidget(a.minLabel, 2, 0);
    layout->addWidget(a.min, 2, 1);
    layout->addWidget(a.maxLabel, 3, 0);
    layout->addWidget(a.max, 3, 1);
    layout->addWidget(a.stepLabel, 4, 0);
    layout->addWidget(a.step, 4, 1);
    layout->addWidget(a.minExpLabel, 5, 0);
    layout->addWidget(a.minExp, 5, 1);
    layout->addWidget(a.maxExpLabel, 6, 0);
    layout->addWidget(a.maxExp, 6, 1);
    return a;
}

QPushButton* TGraphOptDlg::ColorButton(QWidget* parent, const char* name, const QString& caption,
                                       TColor* color) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    // Recorded so PaintSwatches can refresh this button's icon whenever the member it points to is
    // changed elsewhere, as in ShowSettings or ShowCurve.
    swatches_.emplace_back(button, color);
    connect(button, &QPushButton::clicked, this, [this, color] {
        const QColor chosen = QColorDialog::getColor(ToQColor(*color), this);
        // An invalid colour means the picker was cancelled, so the member keeps its value.
        if (!chosen.isValid())
            return;
        *color = FromQColor(chosen);
        // Repaints all swatches, not just this one, since each swatch reads its own member.
        PaintSwatches();
    });
    return button;
}

// Fills a 16 by 16 pixmap with each button's current colour and sets it as the icon. This is
// needed after any direct assignment to a colour member, because nothing else updates the icons.
void TGraphOptDlg::PaintSwatches() {
    for (auto& [button, color] : swatches_) {
        QPixmap swatch(16, 16);
        swatch.fill(ToQColor(*color));
        button->setIcon(QIcon(swatch));
    }
}

QPushButton* TGraphOptDlg::FontButton(QWidget* parent, const char* name, const QString& caption,
                                      TGraphFont* font) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    connect(button, &QPushButton::clicked, this, [this, font] {
        // ok stays false when the font dialog is cancelled, and the font member is then left
        // alone.
        bool ok = false;
        const QFont chosen = QFontDialog::getFont(&ok, ToQFont(*font), this);
        if (ok)
            FromQFont(chosen, *font);
    });
    return button;
}

void TGraphOptDlg::ShowAxis(AxisControls& a, const TAxisScale& scale) {
    a.log->setChecked(scale.LogScale);
    // On a log axis Min and Max are exponents rounded to the nearest integer, so -2.6 shows as
    // 10^-3, and the spin range clamps anything beyond 50 either way. Only one set of fields is
    // written, so the other set keeps what it held before.
    if (scale.LogScale) {
        a.minExp->setValue(int(std::nearbyint(scale.Min)));
        a.maxExp->setValue(int(std::nearbyint(scale.Max)));
    } else {
        // With ForceOrigin set, the Min field shows 0 whatever the scale holds.
        a.min->setText(settings_.ForceOrigin ? QStringLiteral("0") : Number(scale.Min));
        a.max->setText(Number(scale.Max));
        a.step->setText(Number(scale.Step));
    }
}

// Both the linear texts and the exponents are read every time; LogScale tells ScaleFromEntries
// which set counts.
TAxisEntries TGraphOptDlg::Entries(const AxisControls& a) const {
    TAxisEntries e;
    e.LogScale = a.log->isChecked();
    e.MinExponent = a.minExp->value();
    e.MaxExponent = a.maxExp->value();
    e.Min = a.min->text().toStdString();
    e.Max = a.max->text().toStdString();
    e.Step = a.step->text().toStdString();
    return e;
}

void TGraphOptDlg::UpdateAxisControls() {
    for (AxisControls* a : {&xAxis_, &yAxis_}) {
        const bool log = a->log->isChecked();
        for (QWidget* w : {static_cast<QWidget*>(a->minLabel), static_cast<QWidget*>(a->min),
                           static_cast<QWidget*>(a->maxLabel), static_cast<QWidget*>(a->max),
                           static_cast<QWidget*>(a->stepLabel), static_cast<QWidget*>(a->step)})
            w->setVisible(!log);
        for (QWidget* w : {static_cast<QWidget*>(a->minExpLabel), static_cast<QWidget*>(a->minExp),
                           static_cast<QWidget*>(a->maxExpLabel), static_cast<QWidget*>(a->maxExp)})
            w->setVisible(log);
        // Min is locked on both axes while the origin is forced.
        a->min->setEnabled(!ForceOriginCheckBox->isChecked());
    }
    // The origin can be forced only when neither axis is logarithmic; a box that is already
    // checked stays checked while disabled.
    ForceOriginCheckBox->setEnabled(!xAxis_.log->isChecked() && !yAxis_.log->isChecked());
}

// Order matters here. The settings_ fields and the colour and font members are copied first,
// ShowAxis then reads settings_.ForceOrigin, and UpdateAxisControls runs after the log boxes are
// set so that visibility follows them.
void TGraphOptDlg::ShowSettings() {
    const TGraphSettings& s = settings_;
    XminSpinEdit->setValue(s.Xmin);
    XmaxSpinEdit->setValue(s.Xmax);
    YminSpinEdit->setValue(s.Ymin);
    YmaxSpinEdit->setValue(s.Ymax);
    GraphBorderCheckBox->setChecked(s.GraphBorder);
    LgdBorderCheckBox->setChecked(s.LgdBorder);
    borderColor_ = s.BorderColor;
    graphColor_ = s.GraphColor;
    axisColor_ = s.AxisColor;
    GridRadioGroup->SetItemIndex(s.Grid);
    xAxis_.plot->setChecked(s.XAxis);
    yAxis_.plot->setChecked(s.YAxis);
    AxisWidthSpinEdit->setValue(s.AxisWidth);
    {
        // Blocked so the toggled handler does not run here and call UpdateAxisControls before the
        // axis fields are filled.
        const QSignalBlocker blocker(ForceOriginCheckBox);
        ForceOriginCheckBox->setChecked(s.ForceOrigin);
    }
    titleFont_ = s.TitleFont;
    axesFont_ = s.AxesFont;
    legendFont_ = s.LegendFont;
    ShowAxis(xAxis_, GetXScale());
    ShowAxis(yAxis_, GetYScale());
    UpdateAxisControls();

    const int curves = CurveCount();
    {
        // Blocked so that clearing and refilling the list do not fire ShowCurve with index -1,
        // which would mean curve 0; the first curve is shown explicitly afterwards.
        const QSignalBlocker blocker(CurvParamComboBox);
        CurvParamComboBox->clear();
        for (int i = 1; i <= curves; ++i)
            CurvParamComboBox->addItem(QString::fromStdString(GetCurveLegend(i)));
        // With no curves, -1 leaves the list with no selection.
        CurvParamComboBox->setCurrentIndex(curves > 0 ? 0 : -1);
    }
    // Called even when there are no curves, in which case the Get functions receive curve 1.
    ShowCurve(1);
    // The legend options and the controls for selecting and applying per curve show only with two
    // or more curves; with one curve, OKBtnClick applies the style itself.
    const bool several = curves > 1;
    for (QWidget* w :
         {static_cast<QWidget*>(LgdBorderCheckBox), static_cast<QWidget*>(SelectGroupBox),
          static_cast<QWidget*>(LegendFontButton), static_cast<QWidget*>(ApplyGroupBox),
          static_cast<QWidget*>(HintLabel)})
        w->setVisible(several);
    // The Plot box is re-added spanning both columns when the Apply box beside it is hidden, and
    // one column otherwise.
    if (auto* grid = qobject_cast<QGridLayout*>(PlotGroupBox->parentWidget()->layout())) {
        grid->removeWidget(PlotGroupBox);
        grid->addWidget(PlotGroupBox, 2, 0, 1, several ? 1 : 2);
    }
    // Titles are read from the Get functions on each show, not from settings_.
    GraphTitleEdit->setText(QString::fromStdString(GetGraphTitle()));
    XTitleEdit->setText(QString::fromStdString(GetXTitle()));
    YTitleEdit->setText(QString::fromStdString(GetYTitle()));
    PaintSwatches();
}

void TGraphOptDlg::ShowCurve(int curve) {
    // These start values are passed by reference to the Get functions; the controls show them for
    // anything those calls leave unset.
    int symbol = 1, size = 1, width = 1;
    TColor color = clBlack, lineColor = clBlack;
    TPenStyle style = TPenStyle::psSolid;
    GetCurvePoints(curve, symbol, size, color);
    GetCurveLine(curve, style, width, lineColor);
    PointComboBox->setCurrentIndex(symbol);
    PointSizeSpinEdit->setValue(size);
    pointColor_ = color;
    // The pen style's enum value picks the line list position, matching the cast back in
    // ApplyCurve.
    LineComboBox->setCurrentIndex(int(style));
    LineWidthSpinEdit->setValue(width);
    lineColor_ = lineColor;
    StepSpinEdit->setValue(GetCurveStep(curve));
    PaintSwatches();
}

// Writes the shown symbol, line and step to every curve from first to last inclusive; if first is
// greater than last, nothing is written.
void TGraphOptDlg::ApplyCurve(int first, int last) {
    for (int i = first; i <= last; ++i) {
        SetCurvePoints(i, PointComboBox->currentIndex(), PointSizeSpinEdit->value(), pointColor_);
        SetCurveLine(i, TPenStyle(LineComboBox->currentIndex()), LineWidthSpinEdit->value(),
                     lineColor_);
        SetCurveStep(i, StepSpinEdit->value());
    }
}

TGraphSettings TGraphOptDlg::SettingsFromControls() const {
    // Starts from a copy of settings_, so fields that have no control here keep their stored
    // values.
    TGraphSettings s = settings_;
    s.Xmin = XminSpinEdit->value();
    s.Xmax = XmaxSpinEdit->value();
    s.Ymin = YminSpinEdit->value();
    s.Ymax = YmaxSpinEdit->value();
    s.GraphBorder = GraphBorderCheckBox->isChecked();
    s.LgdBorder = LgdBorderCheckBox->isChecked();
    s.BorderColor = borderColor_;
    s.GraphColor = graphColor_;
    s.Grid = GridRadioGroup->ItemIndex();
    s.XAxis = xAxis_.plot->isChecked();
    s.YAxis = yAxis_.plot->isChecked();
    s.AxisWidth = AxisWidthSpinEdit->value();
    s.AxisColor = axisColor_;
    s.ForceOrigin = ForceOriginCheckBox->isChecked();
    s.TitleFont = titleFont_;
    s.AxesFont = axesFont_;
    s.LegendFont = legendFont_;
    return s;
}

void TGraphOptDlg::OKBtnClick() {
    // settings_ is replaced first, so ForceOrigin below is the checkbox's current state.
    settings_ = SettingsFromControls();
    const bool forceOrigin = settings_.ForceOrigin;
    // A scale is sent only when ScaleFromEntries returns one; otherwise SetXScale or SetYScale is
    // skipped for that axis.
    if (const auto x = ScaleFromEntries(Entries(xAxis_), forceOrigin))
        SetXScale(x->LogScale, x->Min, x->Max, x->Step);
    if (const auto y = ScaleFromEntries(Entries(yAxis_), forceOrigin))
        SetYScale(y->LogScale, y->Min, y->Max, y->Step);
    // With one curve there are no Apply buttons, so OK applies the shown style to that curve.
    if (CurveCount() == 1)
        ApplyCurve(1, 1);
    SetGraphTitle(GraphTitleEdit->text().toStdString());
    SetXTitle(XTitleEdit->text().toStdString());
    SetYTitle(YTitleEdit->text().toStdString());
}

void TGraphOptDlg::accept() {
    // The settings go out before the base accept closes the dialog and ends exec.
    OKBtnClick();
    QDialog::accept();
}

void TGraphOptDlg::showEvent(QShowEvent* event) {
    // Every show reloads the controls from settings_ and the Get functions, which drops any edits
    // left over from an earlier cancelled show.
    ShowSettings();
    QDialog::showEvent(event);
}

std::string TGraphOptDlg::OpenConfiguration(const std::filesystem::path& file) {
    // ReadGraphConfig starts from the current control values; on error, settings_ and the controls
    // are left untouched.
    TGraphSettings read = SettingsFromControls();
    const std::string error = ReadGraphConfig(file, read);
    if (!error.empty())
        return error;
    settings_ = read;
    ShowSettings();
    return {};
}

std::string TGraphOptDlg::SaveConfiguration(const std::filesystem::path& file) {
    // Writes what the controls show now, including edits not yet confirmed with OK, rather than
    // the stored settings_.
    return WriteGraphConfig(file, SettingsFromControls());
}

} // namespace kyt
