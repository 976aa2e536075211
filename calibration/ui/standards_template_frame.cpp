/*
 * Shows a template volume's standards in a three-column grid, with controls to set the number of
 * standards and to copy standard ODs to all volumes. Nothing is stored here: edits, cell moves and
 * button clicks go to the caller's Handlers, and Show rebuilds the grid from a volume. The frame
 * itself filters keys in each in-place editor that TODDelegate creates, passing each printable key
 * to StandardKeyAllowed, while GuardPaste and removed context menus keep pasting out. filling_
 * stops handler calls while Show rebuilds the grid.
 */
#include "calibration/ui/standards_template_frame.h"

#include "platform/ui/paste_guard.h"

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

namespace kyt {

namespace {

// The in-place editor lets through what a standard's OD may hold, and never a paste.
class TODDelegate final : public QStyledItemDelegate {
public:
    // `keys` filters the keys typed into the editor.
    TODDelegate(QObject* keys, QObject* parent) : QStyledItemDelegate(parent), keys_(keys) {}
    // Only QLineEdit editors get the guards; any other editor is returned unchanged. keys_ is the
    // frame, whose eventFilter then sees every key and click in the editor.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto* line = qobject_cast<QLineEdit*>(editor)) {
            line->setContextMenuPolicy(Qt::NoContextMenu);
            GuardPaste(line);
            line->installEventFilter(keys_);
        }
        return editor;
    }

private:
    QObject* keys_;
};

} // namespace

TfrmStandardsTemplate::TfrmStandardsTemplate(const TTemplateVolume& volume, Handlers handlers,
                                             QWidget* parent)
    : QWidget(parent), handlers_(std::move(handlers)) {
    setObjectName(QStringLiteral("Frame"));
    SGStandards = new QTableWidget(this);
    SGStandards->setObjectName(QStringLiteral("SGStandards"));
    SGStandards->setColumnCount(3);
    SGStandards->setHorizontalHeaderLabels(
        {QStringLiteral("Std#"), QStringLiteral("Std OD"), QStringLiteral("Unit OD")});
    SGStandards->verticalHeader()->hide();
    SGStandards->setFont(QFont(QStringLiteral("Lucida Sans Unicode")));
    // The grid owns the delegate and the frame acts as its key filter.
    SGStandards->setItemDelegate(new TODDelegate(this, SGStandards));
    SGStandards->setContextMenuPolicy(Qt::NoContextMenu);
    GuardPaste(SGStandards);

    cbNumOfStandards = new QComboBox(this);
    cbNumOfStandards->setObjectName(QStringLiteral("cbNumOfStandards"));
    // The count runs from 3 to 20 and starts at 7.
    for (int n = 3; n <= 20; ++n)
        cbNumOfStandards->addItem(QString::number(n));
    cbNumOfStandards->setCurrentText(QStringLiteral("7"));
    btnSetNumberOfStandards = new QPushButton(QStringLiteral("Set"), this);
    btnSetNumberOfStandards->setObjectName(QStringLiteral("btnSetNumberOfStandards"));
    btnCopyToAll = new QPushButton(QStringLiteral("Copy Standard ODs to All Volumes"), this);
    btnCopyToAll->setObjectName(QStringLiteral("btnCopyToAll"));

    auto* count = new QHBoxLayout;
    count->addWidget(new QLabel(QStringLiteral("Number of standards"), this));
    count->addWidget(cbNumOfStandards);
    count->addWidget(btnSetNumberOfStandards);
    count->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(SGStandards, 1);
    layout->addLayout(count);
    layout->addWidget(btnCopyToAll, 0, Qt::AlignLeft);

    connect(SGStandards, &QTableWidget::cellChanged, this, [this](int row, int column) {
        // setItem in Show emits cellChanged, so without filling_ every rebuilt cell would be
        // reported as an edit; only the OD column is reported.
        if (filling_ || column != 1 || !handlers_.edited)
            return;
        handlers_.edited(std::size_t(row), SGStandards->item(row, 1)->text().toStdString());
    });
    // currentCellChanged also fires while rows are rebuilt, hence the same filling_ check.
    connect(SGStandards, &QTableWidget::currentCellChanged, this, [this] {
        if (!filling_ && handlers_.selected)
            handlers_.selected();
    });
    // The combo is not editable, so its text is always one of 3 to 20; set and copyToAll are
    // called without the emptiness check used for edited and selected.
    connect(btnSetNumberOfStandards, &QPushButton::clicked, this,
            [this] { handlers_.set(cbNumOfStandards->currentText().toInt()); });
    connect(btnCopyToAll, &QPushButton::clicked, this, [this] { handlers_.copyToAll(); });
    Show(volume);
}

void TfrmStandardsTemplate::Show(const TTemplateVolume& volume) {
    filling_ = true;
    // The row count follows stdNum; when stdOD is shorter the extra OD cells are blank.
    SGStandards->setRowCount(int(volume.stdNum.size()));
    for (int row = 0; row < SGStandards->rowCount(); ++row) {
        const auto cell = [&](int column, const std::string& text, bool editable) {
            auto* item = new QTableWidgetItem(QString::fromStdString(text));
            item->setFlags(editable ? item->flags() | Qt::ItemIsEditable
                                    : item->flags() & ~Qt::ItemIsEditable);
            SGStandards->setItem(row, column, item);
        };
        cell(0, volume.stdNum[size_t(row)], false);
        // Row 0's OD is read-only while later rows are editable; only row 0 shows "0.00" as its
        // unit OD.
        cell(1, size_t(row) < volume.stdOD.size() ? volume.stdOD[size_t(row)] : "", row >= 1);
        cell(2, row == 0 ? "0.00" : "", false);
    }
    filling_ = false;
    FitGrid();
}

void TfrmStandardsTemplate::FitGrid() {
    // The "Unit OD" column lies outside the visible area.
    int width = 4;
    // Sums every column except the last, one extra pixel each, plus 4; columns of 60 and 80 give 4
    // + 61 + 81 = 146.
    for (int c = 0; c < SGStandards->columnCount() - 1; ++c)
        width += SGStandards->columnWidth(c) + 1;
    // A visible vertical scroll bar adds its width so it does not cover the OD column.
    if (SGStandards->verticalScrollBar()->isVisible())
        width += SGStandards->verticalScrollBar()->width();
    SGStandards->setFixedWidth(width);
}

void TfrmStandardsTemplate::Lock(bool locked) {
    // Locking disables the grid and all three count and copy controls together.
    for (QWidget* w : std::initializer_list<QWidget*>{SGStandards, cbNumOfStandards,
                                                      btnSetNumberOfStandards, btnCopyToAll})
        w->setEnabled(!locked);
}

bool TfrmStandardsTemplate::eventFilter(QObject* watched, QEvent* event) {
    // The filter only sees events of the editors it is installed on, so right clicks there empty
    // the clipboard.
    if (event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::RightButton)
        QGuiApplication::clipboard()->clear(); // nothing to paste from here
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        auto* line = qobject_cast<QLineEdit*>(watched);
        // Only single printable ASCII characters are checked, against the editor's current text;
        // returning true drops the key, while backspace, arrows and other keys pass.
        if (line && text.size() == 1 && text[0].unicode() >= 0x20 && text[0].unicode() < 0x7F &&
            !StandardKeyAllowed(char(text[0].unicode()), line->text().toStdString()))
            return true;
    }
    // Every other event follows the base class handling.
    return QWidget::eventFilter(watched, event);
}

} // namespace kyt
