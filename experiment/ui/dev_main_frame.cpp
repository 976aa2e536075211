/*
 * Builds the "Devices" list: one row per unit, with a colour button, a name editor, a parameter
 * drop-down and a Show box, stacked in a layout inside a scroll area, plus swap arrows placed
 * between rows. The frame owns its TDevMainPanel logic, which gets the frame as its view and
 * drives it through AddRow, FreeRow, MoveRow, AddArrow, FreeArrow and the Set* methods; each row
 * reports back to the logic by unit ID. Rows and their children are found again by the object name
 * prefix + ID, so IDs must be unique among the rows. Column widths are measured once, in the
 * constructor.
 */
#include "experiment/ui/dev_main_frame.h"

#include "experiment/dev_frame_rules.h"
#include "experiment/ui/setup_pictures.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

namespace kyt {

namespace {

// Decodes the whole std::string as UTF-8, with its length given explicitly.
QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// Builds object names such as Name("pan", "7") = "pan7", which the lookups below rely on.
QString Name(const char* prefix, const std::string& ID) {
    return QLatin1String(prefix) + FromUtf8(ID);
}

// Keeps the colour in the "rgb" property, so the click handler reads the button's current colour
// without asking the logic.
void Paint(QToolButton* selector, uint32_t rgb) {
    const QColor color(int((rgb >> 16) & 0xFF), int((rgb >> 8) & 0xFF), int(rgb & 0xFF));
    selector->setProperty("rgb", QVariant::fromValue<uint>(rgb));
    selector->setStyleSheet(QStringLiteral("background-color: %1;").arg(color.name()));
}

// The drop-down of a live row: the unit's parameters while it is open, "See Parameters" after.
class TParameterCombo final : public QComboBox {
public:
    // Starts out showing the "See Parameters" placeholder.
    TParameterCombo(TDevMainPanel& panel, std::string ID, QWidget* parent)
        : QComboBox(parent), fPanel(panel), fID(std::move(ID)) {
        Reset();
    }
    // Fills the list from the logic each time it opens and widens the view to the widest line plus
    // 10 pixels, adding the scrollbar width when there are more lines than maxVisibleItems. For
    // example, a widest line of 180 px with 14 lines and the default 10 visible gives 190 plus the
    // scrollbar.
    void showPopup() override {
        const std::vector<std::string> lines = fPanel.ComboBoxDropDown(fID);
        clear();
        int widest = 0;
        const QFontMetrics metrics(view()->font());
        for (const std::string& line : lines) {
            addItem(FromUtf8(line));
            widest = std::max(widest, metrics.horizontalAdvance(FromUtf8(line)));
        }
        int width = widest + 10;
        if (count() > maxVisibleItems())
            width += view()->verticalScrollBar()->sizeHint().width();
        view()->setMinimumWidth(width);
        QComboBox::showPopup();
    }
    // Put back after closing, so the closed box always reads "See Parameters"; picking a line
    // triggers nothing.
    void hidePopup() override {
        QComboBox::hidePopup();
        Reset();
    }

private:
    void Reset() {
        clear();
        addItem(QStringLiteral("See Parameters"));
        setCurrentIndex(0);
    }
    TDevMainPanel& fPanel;
    std::string fID;
};

} // namespace

TfDevMainFrame::TfDevMainFrame(const QString& name, ICurveCharts& charts, const TDLQPort& ports,
                               TPortDiscovery* discovery, QWidget* parent)
    : QFrame(parent), fLogic(*this, charts, ports, discovery) {
    setObjectName(name);
    setFrameShape(QFrame::StyledPanel);
    {
        // The row's controls at their usual places, each as wide as its text needs.
        QComboBox combo(this);
        combo.hide();
        combo.ensurePolished();
        QFont small = combo.font();
        small.setPointSize(8);
        combo.setFont(small);
        combo.addItem(QStringLiteral("See Parameters"));
        fComboWidth = std::max(fComboWidth, combo.minimumSizeHint().width());
        QCheckBox check(this);
        check.hide();
        fCheckWidth = std::max(fCheckWidth, check.sizeHint().width());
        fRowWidth = std::max(int(RowWidth), 147 + fComboWidth + 32 + fCheckWidth + 2);
    }
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(tr("Devices"), this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    layout->addWidget(title);
    auto* header = new QHBoxLayout;
    header->addWidget(new QLabel(tr("Color"), this));
    header->addSpacing(10);
    header->addWidget(new QLabel(tr("Name"), this), 1);
    header->addWidget(new QLabel(tr("Show"), this));
    layout->addLayout(header);

    ScrollBox2 = new QScrollArea(this);
    ScrollBox2->setObjectName(QStringLiteral("ScrollBox2"));
    // The scroll content has no layout: FlowPanel1's size, set by hand in AddRow, fixes the scroll
    // range, and the 36 extra pixels hold the arrows to the right of the rows.
    auto* box = new QWidget;
    FlowPanel1 = new QWidget(box);
    FlowPanel1->setObjectName(QStringLiteral("FlowPanel1"));
    fFlow = new QVBoxLayout(FlowPanel1);
    fFlow->setContentsMargins(0, 0, 0, 0);
    fFlow->setSpacing(1);
    // The trailing stretch keeps rows packed at the top, and AddRow inserts every row before it.
    fFlow->addStretch(1);
    FlowPanel1->setGeometry(0, 0, fRowWidth, 0);
    ScrollBox2->setWidget(box);
    box->resize(fRowWidth + 36, 0);
    layout->addWidget(ScrollBox2, 1);

    auto* CheckBox7 = new QCheckBox(tr("Smooth graphs"), this);
    CheckBox7->setObjectName(QStringLiteral("CheckBox7"));
    CheckBox7->setEnabled(false);
    auto* CheckBox8 = new QCheckBox(tr("Hide raw graphs"), this);
    CheckBox8->setObjectName(QStringLiteral("CheckBox8"));
    CheckBox8->setEnabled(false);
    chbShowAll = new QCheckBox(tr("Show all"), this);
    chbShowAll->setObjectName(QStringLiteral("chbShowAll"));
    chbShowAll->setChecked(true);
    // clicked fires only on user clicks, so SetShowAll's setChecked does not reach the logic.
    connect(chbShowAll, &QCheckBox::clicked, this,
            [this](bool checked) { fLogic.chbShowAllClick(checked); });
    layout->addWidget(CheckBox7);
    layout->addWidget(CheckBox8);
    layout->addWidget(chbShowAll);
}

QWidget* TfDevMainFrame::RowWidget(const std::string& ID) const {
    // Searches only FlowPanel1's direct children, so it finds only row panels.
    return FlowPanel1->findChild<QWidget*>(Name("pan", ID), Qt::FindDirectChildrenOnly);
}

void TfDevMainFrame::AddRow(const TPanelRow& row) {
    // Whether the logic is live decides whether the name and parameter controls work or only show.
    const bool live = fLogic.Live();
    auto* pan = new QFrame(FlowPanel1);
    pan->setObjectName(Name("pan", row.ID));
    pan->setFixedSize(fRowWidth, RowHeight);
    auto* colSel = new QToolButton(pan);
    colSel->setObjectName(Name("colSel", row.ID));
    colSel->setGeometry(4, 2, 25, 25);
    Paint(colSel, row.color);
    const std::string ID = row.ID;
    // The ID is captured by value. The lambda's connection ends when the row, and with it colSel,
    // is deleted.
    connect(colSel, &QToolButton::clicked, this, [this, colSel, ID] {
        const uint rgb = colSel->property("rgb").toUInt();
        const QColor chosen = QColorDialog::getColor(
            QColor(int((rgb >> 16) & 0xFF), int((rgb >> 8) & 0xFF), int(rgb & 0xFF)), this);
        if (!chosen.isValid())
            return;
        const uint32_t picked = (uint32_t(chosen.red()) << 16) | (uint32_t(chosen.green()) << 8) |
                                uint32_t(chosen.blue());
        Paint(colSel, picked);
        fLogic.ColorSelectChange(ID, picked);
    });
    auto* edt = new QLineEdit(FromUtf8(row.name), pan);
    edt->setObjectName(Name("edt", row.ID));
    edt->setGeometry(50, 4, 85, 22);
    edt->setMaxLength(int(DevFrameRange::NameLength));
    edt->setEnabled(live);
    if (live) {
        connect(edt, &QLineEdit::editingFinished, this,
                [this, edt, ID] { fLogic.EditExit(ID, edt->text().toStdString()); });
        // Typed text goes through FilterName, and the editor is rewritten only when characters
        // were dropped, because setText moves the cursor to the end.
        connect(edt, &QLineEdit::textEdited, edt, [edt](const QString& text) {
            const QString kept = QString::fromStdString(FilterName(text.toStdString()));
            if (kept != text)
                edt->setText(kept);
        });
    }
    // A live row gets the refreshing TParameterCombo; otherwise a disabled plain combo keeps a
    // fixed placeholder.
    QComboBox* comBox =
        live ? static_cast<QComboBox*>(new TParameterCombo(fLogic, ID, pan)) : new QComboBox(pan);
    if (!live) {
        comBox->addItem(QStringLiteral("See Parameters"));
        comBox->setEnabled(false);
    }
    comBox->setObjectName(Name("comBox", row.ID));
    QFont small = comBox->font();
    small.setPointSize(8);
    comBox->setFont(small);
    comBox->setGeometry(147, 3, fComboWidth, std::max(24, comBox->minimumSizeHint().height()));
    auto* chBox = new QCheckBox(pan);
    chBox->setObjectName(Name("chBox", row.ID));
    chBox->setGeometry(147 + fComboWidth + 32, 3, fCheckWidth, 24);
    chBox->setChecked(row.checked);
    connect(chBox, &QCheckBox::toggled, this,
            [this, ID](bool checked) { fLogic.CheckBoxClick(ID, checked); });
    fFlow->insertWidget(fFlow->count() - 1, pan);
    // The height is the logic's row count times (RowHeight + 1), the 1 being the layout spacing.
    // With a RowHeight of 30, for example, 3 rows give 93 pixels.
    FlowPanel1->resize(fRowWidth, int(fLogic.Rows().size()) * (RowHeight + 1));
    ScrollBox2->widget()->resize(fRowWidth + 36, FlowPanel1->height() + 20);
    PlaceArrows();
}

void TfDevMainFrame::FreeRow(const std::string& ID) {
    // An unknown ID deletes nothing but still resizes the panel and re-places the arrows.
    if (QWidget* row = RowWidget(ID)) {
        fFlow->removeWidget(row);
        delete row;
    }
    FlowPanel1->resize(fRowWidth, int(fLogic.Rows().size()) * (RowHeight + 1));
    PlaceArrows();
}

void TfDevMainFrame::MoveRow(const std::string& ID, int32_t position) {
    QWidget* row = RowWidget(ID);
    if (!row)
        return;
    fFlow->removeWidget(row);
    // position is a layout index; the stretch stays after it only while position is below the row
    // count.
    fFlow->insertWidget(position, row);
}

void TfDevMainFrame::SetRowColor(const std::string& ID, uint32_t color) {
    if (QWidget* row = RowWidget(ID))
        if (auto* colSel = row->findChild<QToolButton*>(Name("colSel", ID)))
            Paint(colSel, color);
}

void TfDevMainFrame::SetRowName(const std::string& ID, const std::string& name) {
    if (QWidget* row = RowWidget(ID))
        if (auto* edt = row->findChild<QLineEdit*>(Name("edt", ID)))
            edt->setText(FromUtf8(name));
}

void TfDevMainFrame::SetRowChecked(const std::string& ID, bool checked) {
    if (QWidget* row = RowWidget(ID)) {
        auto* chBox = row->findChild<QCheckBox*>(Name("chBox", ID));
        if (!chBox)
            return;
        // Either way the logic hears the click exactly once: through toggled when the state
        // changes, or directly when it is already set.
        if (chBox->isChecked() != checked)
            chBox->setChecked(checked); // its handler runs
        else
            fLogic.CheckBoxClick(ID, checked);
    }
}

// Arrows live in fArrows by index t, with null gaps allowed; only a live panel names them
// imgMainSwap + t.
void TfDevMainFrame::AddArrow(int32_t t) {
    auto* arrow = new QToolButton(ScrollBox2->widget());
    if (fLogic.Live())
        arrow->setObjectName(QStringLiteral("imgMainSwap%1").arg(t));
    arrow->setProperty("tag", t);
    arrow->setAutoRaise(true);
    arrow->setIcon(SetupPicture(QStringLiteral("swap_main_arrow.png")));
    arrow->setIconSize(QSize(24, 24));
    arrow->resize(arrow->sizeHint());
    arrow->show();
    connect(arrow, &QToolButton::clicked, this, [this, t] { fLogic.SwapClick(t); });
    if (fArrows.size() <= size_t(t))
        fArrows.resize(size_t(t) + 1, nullptr);
    fArrows[size_t(t)] = arrow;
    PlaceArrows();
}

void TfDevMainFrame::FreeArrow(int32_t t) {
    // An index outside fArrows is ignored. Trailing nulls are trimmed, so the size stays the
    // highest remaining index plus 1.
    if (t < 0 || size_t(t) >= fArrows.size())
        return;
    delete fArrows[size_t(t)];
    fArrows[size_t(t)] = nullptr;
    while (!fArrows.empty() && !fArrows.back())
        fArrows.pop_back();
}

// The x position is fRowWidth, inside the 36-pixel margin. The y position is (t+1)(RowHeight+1)
// minus half the arrow's height, which centres the arrow on the edge between rows t and t + 1.
void TfDevMainFrame::PlaceArrows() {
    // Arrow t stands between rows t and t + 1, at the flow panel's right edge.
    for (size_t t = 0; t < fArrows.size(); ++t)
        if (fArrows[t])
            fArrows[t]->move(fRowWidth, int(t + 1) * (RowHeight + 1) - fArrows[t]->height() / 2);
}

void TfDevMainFrame::FreeAll() {
    // Arrows go first, then the row panels in reverse order. The stretch is not a widget, so it is
    // not among the children and stays in the layout.
    for (QWidget* arrow : fArrows)
        delete arrow;
    fArrows.clear();
    const QList<QWidget*> rows = FlowPanel1->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        fFlow->removeWidget(*it);
        delete *it;
    }
    FlowPanel1->resize(fRowWidth, 0);
}

void TfDevMainFrame::SetShowAll(bool checked) {
    // Blocks the box's signals while the logic sets its state.
    const QSignalBlocker block(chbShowAll);
    chbShowAll->setChecked(checked);
}

} // namespace kyt
