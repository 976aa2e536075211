/*
 * A frame that shows the rows of a TEventListLogic in a table grid, with a side panel of per-unit
 * and per-event-kind check boxes that pass the user's clicks to the log, and buttons that export
 * the log as a workbook or CSV file. The frame binds itself to a log with SetView, so Bind must
 * run before any other use of fLog. Row changes come in through RowFilled, GridReset and
 * SelectLastRow. They are gathered into one row range and a single-shot timer, and CatchUp hands
 * them to the table model once per event-loop pass. Exports ask the user through fPrompts, and the
 * workbook is written on fWorker, from a copy of the log, when a worker is set.
 */
#include "views/ui/event_list_frame.h"

#include "views/event_log_csv.h"
#include "views/export_name.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <atomic>
#include <limits>
#include <memory>
#include <vector>

namespace kyt {

namespace {

QString FromUtf8(std::string_view text) {
    // The length is passed explicitly because a string_view need not end in a null character.
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

QColor Rgb(uint32_t rgb) {
    // Splits a 24-bit 0xRRGGBB value into its channels: 0xFF77FF gives (255, 119, 255).
    return QColor(int(rgb >> 16 & 0xFF), int(rgb >> 8 & 0xFF), int(rgb & 0xFF));
}

// A name with the suffix of the chosen filter (none chosen: the first) when it has none of the
// filters' suffixes.
QString WithSuffix(const QString& name, const QString& filters, const QString& chosen = {}) {
    return QString::fromStdString(
        WithFilterSuffix(name.toStdString(), filters.toStdString(), chosen.toStdString()));
}

// How far a write on the worker has come, read by the GUI thread.
struct TWorkerProgress {
    // The worker stores these and a GUI timer loads them, so they are atomic. The two are loaded
    // separately, so one reading may pair a Done and a Total from different updates.
    std::atomic<size_t> Done{0};
    std::atomic<size_t> Total{0};
};

// Shows how far a long export is and lets pending events run meanwhile (received data goes on
// being merged); appears only when the export takes more than a moment.
class TExportProgressBox {
public:
    TExportProgressBox(QWidget* parent, const QString& text)
        : fDialog(new QProgressDialog(text, QString(), 0, 1000, parent)) {
        fDialog->setObjectName(QStringLiteral("ExportProgress"));
        fDialog->setWindowModality(Qt::WindowModal);
        // The dialog appears only once the work has run for 500 ms, so short exports show nothing
        // but the wait cursor.
        fDialog->setMinimumDuration(500);
        // With auto close and auto reset off, reaching the maximum does not hide or rewind the
        // dialog; only the destructor removes it.
        fDialog->setAutoClose(false);
        fDialog->setAutoReset(false);
        // The destructor restores this cursor, so each box pushes and pops exactly one override.
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~TExportProgressBox() {
        // fDialog is a QPointer, so this is a no-op once the parent has already deleted the
        // dialog. Deleting the dialog also deletes the timer that Follow parents to it.
        delete fDialog.data();
        QApplication::restoreOverrideCursor();
    }
    TExportProgressBox(const TExportProgressBox&) = delete;
    TExportProgressBox& operator=(const TExportProgressBox&) = delete;

    // For a write on this thread.
    TExportProgress Callback() {
        // The callback captures this, so it may only be used while the box lives; the writes on
        // this thread run inside the box's scope.
        return [this](size_t done, size_t total) { Show(done, total); };
    }
    // For a write on the worker: what it has written is shown every 100 ms.
    void Follow(std::shared_ptr<const TWorkerProgress> progress) {
        // The timer is a child of the dialog, so it stops when the box goes. The lambda holds its
        // own reference to the progress, so the worker and the timer never depend on each other's
        // lifetime.
        auto* timer = new QTimer(fDialog);
        QObject::connect(timer, &QTimer::timeout, fDialog,
                         [this, progress] { Show(progress->Done.load(), progress->Total.load()); });
        timer->start(100);
    }

private:
    void Show(size_t done, size_t total) {
        if (fDialog)
            fDialog->setValue(total ? int(done * 1000 / total) : 0);
    }

    QPointer<QProgressDialog> fDialog;
};

// The widest texts a column can show besides those the rows bring (names, ports, IDs, volumes).
QStringList ColumnSamples(int column) {
    namespace C = EventLogColumn;
    // Digits are given as zeros and signed columns carry a minus sign. The time column lists every
    // month name because the names differ in width at the grid's font.
    switch (column) {
    case C::Number:
        return {QStringLiteral("0000000")};
    case C::Time: {
        QStringList stamps;
        for (const char* month :
             {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"})
            stamps << QStringLiteral("00/%1 0000 00:00").arg(QLatin1String(month));
        return stamps;
    }
    case C::Hours:
        return {QStringLiteral("-0000.0")};
    case C::Temperature:
        return {QStringLiteral("-00.00")};
    case C::OD:
    case C::Baseline:
        return {QStringLiteral("-000.00")};
    case C::GrowthRate:
        return {QStringLiteral("-00.000")};
    case C::DevState:
        return {QStringLiteral("Run"), QStringLiteral("Stop")};
    case C::PortState: {
        QStringList names;
        for (std::string_view name : PortStateNames)
            names << FromUtf8(name);
        return names;
    }
    case C::WaveLen:
        return {QStringLiteral("0000")};
    case C::Event: {
        QStringList names;
        for (std::string_view name : PortEventShortNames)
            names << FromUtf8(name);
        return names;
    }
    case C::DeviceID:
        return {QStringLiteral("KYT00000000000")};
    default:
        return {};
    }
}

} // namespace

// The grid's rows as the log holds them: texts made as they are shown, each row in its kind's
// colour, centred.
class TEventLogTableModel final : public QAbstractTableModel {
public:
    // The model is only a view of the log: rows are never copied, and each cell is asked of the
    // log when drawn.
    TEventLogTableModel(QObject* parent) : QAbstractTableModel(parent) {}

    void SetLog(TEventListLogic* log) {
        // A new log replaces every row, so the grid is reset rather than told of individual
        // inserts.
        beginResetModel();
        fLog = log;
        fShown = LogRows();
        endResetModel();
    }
    void Reset() {
        beginResetModel();
        fShown = LogRows();
        endResetModel();
    }
    // The grid learns of the rows the log gained since the last call in one insertion, and of
    // rows [changedFrom, changedTo] filled in place.
    void CatchUp(int changedFrom, int changedTo) {
        // If the log holds fewer rows than the grid was told of, no insertion can describe that,
        // so the whole model is reset.
        const int rows = LogRows();
        if (rows < fShown) {
            Reset();
            return;
        }
        if (rows > fShown) {
            // For example, with 10 rows shown and 13 in the log, rows 10..12 are inserted in one
            // step.
            beginInsertRows({}, fShown, rows - 1);
            fShown = rows;
            endInsertRows();
        }
        // The range is clipped to the rows shown: a change of 5..20 with 13 rows becomes 5..12.
        // The empty range (from INT_MAX, to -1) emits nothing.
        changedTo = std::min(changedTo, fShown - 1);
        if (changedFrom <= changedTo)
            emit dataChanged(index(changedFrom, 0), index(changedTo, EventLogColumns - 1));
    }

    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : fShown; }
    int columnCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : EventLogColumns;
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!fLog || !index.isValid())
            return {};
        // Grid row 0 is log row 1; log row 0 is not a data row, which is also why LogRows
        // subtracts one.
        const size_t row = size_t(index.row()) + 1;
        switch (role) {
        case Qt::DisplayRole:
            return FromUtf8(fLog->Cell(row, index.column()));
        case Qt::BackgroundRole:
            // Rows that are not data rows are drawn white.
            return Rgb(fLog->IsDataRow(row) ? EventLogRowColor(fLog->DataRow(row).Event)
                                            : 0xFFFFFF);
        case Qt::ForegroundRole:
            return QColor(Qt::black);
        case Qt::TextAlignmentRole:
            return int(Qt::AlignHCenter | Qt::AlignTop);
        default:
            return {};
        }
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
            section < EventLogColumns)
            return FromUtf8(EventLogHeaders[size_t(section)]);
        return QAbstractTableModel::headerData(section, orientation, role);
    }

private:
    // With no log the grid is empty; a log whose RowCount is 1 also gives 0 rows.
    int LogRows() const { return fLog ? int(fLog->RowCount()) - 1 : 0; }

    TEventListLogic* fLog = nullptr;
    int fShown = 0; // rows the grid has been told of
};

TExportPrompts DefaultExportPrompts() {
    // The dialogs and message boxes behind each prompt that the export code asks through.
    TExportPrompts prompts;
    prompts.SaveFileName = [](QWidget* parent, const QString& title, const QString& defaultName,
                              const QString& filters, bool confirmOverwrite) {
        QFileDialog dialog(parent, title, defaultName, filters);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        // The overwrite question is shown only when the caller asks for it: the workbook export
        // does, the CSV export does not.
        dialog.setOption(QFileDialog::DontConfirmOverwrite, !confirmOverwrite);
        // The chosen filter's suffix joins a name typed without one before the dialog asks
        // about overwriting, so the question is about the file that will be written.
        const auto follow = [&dialog](const QString& filter) {
            dialog.setDefaultSuffix(
                QString::fromStdString(FilterSuffix(filter.toStdString())).mid(1));
        };
        follow(dialog.selectedNameFilter());
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, follow);
        // An empty string tells the callers the user cancelled.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return QString();
        return WithSuffix(dialog.selectedFiles().front(), filters, dialog.selectedNameFilter());
    };
    prompts.Ask = [](QWidget* parent, const QString& question) {
        return QMessageBox::question(parent, QApplication::applicationDisplayName(), question,
                                     QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };
    prompts.ShowError = [](QWidget* parent, const QString& message) {
        QMessageBox::critical(parent, QApplication::applicationDisplayName(), message);
    };
    prompts.Open = [](const QString& path) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    };
    return prompts;
}

// Builds the grid on the left, and on the right the unit list, the show and hide buttons, the
// event-kind boxes and the hidden export buttons.
TfEventList::TfEventList(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("TfEventList"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);

    sgTablesLogData = new QTableView(this);
    sgTablesLogData->setObjectName(QStringLiteral("sgTablesLogData"));
    sgTablesLogData->setToolTip(
        tr("Table displays a list of parameters obtained from the device (s) KYT-1. "));
    // The model is parented to the view, so it is deleted with the grid.
    fModel = new TEventLogTableModel(sgTablesLogData);
    sgTablesLogData->setModel(fModel);
    // Rows come one by one as packets are merged: the grid takes them once per event-loop pass.
    fCatchUp.setSingleShot(true);
    connect(&fCatchUp, &QTimer::timeout, this, &TfEventList::CatchUp);
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(13);
    sgTablesLogData->setFont(font);
    sgTablesLogData->verticalHeader()->hide();
    sgTablesLogData->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Every row is a fixed 20 pixels high, so the view need not measure rows as they arrive.
    sgTablesLogData->verticalHeader()->setDefaultSectionSize(20);
    sgTablesLogData->horizontalHeader()->setDefaultSectionSize(96);
    // Columns as wide as their texts: a narrow window scrolls the grid sideways.
    sgTablesLogData->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    sgTablesLogData->setSelectionMode(QAbstractItemView::ContiguousSelection);
    sgTablesLogData->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Only a row with a text not seen before (a new unit, name, port or volume) can need wider
    // columns.
    connect(fModel, &QAbstractItemModel::rowsInserted, this, [this] {
        // fFittedTexts is the log's text count at the last fit. An insert that brought no new text
        // cannot widen a column, so the whole log is not measured again.
        if (fLog && fLog->TextCount() != fFittedTexts)
            FitColumns();
    });
    // After a reset any text may have changed, so the widths are fitted afresh.
    connect(fModel, &QAbstractItemModel::modelReset, this, &TfEventList::FitColumns);
    layout->addWidget(sgTablesLogData, 1);

    auto* side = new QVBoxLayout;
    layout->addLayout(side);
    sLabel2 = new QLabel(tr("Show Device:"), this);
    sLabel2->setObjectName(QStringLiteral("sLabel2"));
    side->addWidget(sLabel2);
    slvCheckB = new QTreeWidget(this);
    slvCheckB->setObjectName(QStringLiteral("slvCheckB"));
    slvCheckB->setToolTip(tr("To hide/show data from a device \u2014 tick the box of interest."));
    slvCheckB->setRootIsDecorated(false);
    slvCheckB->setHeaderLabels({tr("Name"), tr("ID")});
    slvCheckB->header()->setSectionsClickable(false);
    side->addWidget(slvCheckB, 1);
    // itemChanged also fires for text changes; ItemChanged passes on only changes to column 0,
    // where the check box is.
    connect(slvCheckB, &QTreeWidget::itemChanged, this, &TfEventList::ItemChanged);

    auto* buttons = new QHBoxLayout;
    side->addLayout(buttons);
    bShowAll = new QPushButton(tr("Show All"), this);
    bShowAll->setObjectName(QStringLiteral("bShowAll"));
    bShowAll->setToolTip(tr("\u201CShow All\u201D button opens all previously hidden data from all "
                            "devices in the table."));
    bHideAll = new QPushButton(tr("Hide All"), this);
    bHideAll->setObjectName(QStringLiteral("bHideAll"));
    buttons->addWidget(bShowAll);
    buttons->addWidget(bHideAll);
    connect(bShowAll, &QPushButton::clicked, this, [this] {
        if (fLog)
            fLog->EL_ShowAll();
    });
    connect(bHideAll, &QPushButton::clicked, this, [this] {
        if (fLog)
            fLog->EL_HideAll();
    });

    const auto kindBox = [&](QCheckBox*& box, const char* name, const QString& text, uint32_t rgb,
                             TPortEvent kind) {
        auto* panel = new QFrame(this);
        panel->setObjectName(QStringLiteral("pan") + QLatin1String(name));
        panel->setAutoFillBackground(true);
        QPalette palette = panel->palette();
        palette.setColor(QPalette::Window, Rgb(rgb));
        palette.setColor(QPalette::WindowText, Qt::black);
        panel->setPalette(palette);
        auto* panelLayout = new QHBoxLayout(panel);
        panelLayout->setContentsMargins(4, 2, 4, 2);
        box = new QCheckBox(text, panel);
        box->setObjectName(QLatin1String(name));
        box->setChecked(true);
        panelLayout->addWidget(box);
        side->addWidget(panel);
        connect(box, &QCheckBox::clicked, this, [this, kind](bool checked) {
            if (fLog)
                fLog->CheckBoxClick(kind, checked);
        });
    };
    kindBox(cbTemp, "cbTemp", tr("Temperature"), 0xFF77FF, TPortEvent::peTemp);
    kindBox(cbStatus, "cbStatus", tr("Status"), 0x77FF77, TPortEvent::peStat);
    kindBox(cbData, "cbData", tr("Data"), 0xFFFFFF, TPortEvent::peData);
    kindBox(cbConnect, "cbConnect", tr("Connect"), 0x00FFFF, TPortEvent::peConnect);

    bExportToExcel = new QPushButton(tr("XLS"), this);
    bExportToExcel->setObjectName(QStringLiteral("bExportToExcel"));
    // Both export buttons start hidden; showing them is left to the frame's owner.
    bExportToExcel->setVisible(false);
    connect(bExportToExcel, &QPushButton::clicked, this, &TfEventList::CreateExcel);
    bReport = new QPushButton(tr("Report"), this);
    bReport->setObjectName(QStringLiteral("bReport"));
    bReport->setVisible(false);
    connect(bReport, &QPushButton::clicked, this, &TfEventList::bReportClick);
    // With no log yet, the widths come from the headers, the samples and the defaults alone.
    FitColumns();
}

// Each column holds its header and its widest text at the grid's font, never less than its
// usual width; the unit list likewise.
void TfEventList::FitColumns() {
    QStyle* style = sgTablesLogData->style();
    QHeaderView* header = sgTablesLogData->horizontalHeader();
    const QFontMetrics cell(sgTablesLogData->font());
    const QFontMetrics head(header->font());
    // A cell's margin is the focus frame's margin plus one pixel on each side, plus 6 pixels of
    // slack; headers use the style's header margin instead.
    const int cellMargin =
        2 * (style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, sgTablesLogData) + 1) + 6;
    const int headMargin = 2 * style->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header) + 6;
    // The widths start from the usual ones and only ever grow, so a column is never narrower than
    // its default.
    std::array<int, EventLogColumns> widths = EventLogColumnWidths;
    for (int c = 0; c < EventLogColumns; ++c) {
        int& width = widths[size_t(c)];
        width = std::max(width,
                         head.horizontalAdvance(FromUtf8(EventLogHeaders[size_t(c)])) + headMargin);
        for (const QString& sample : ColumnSamples(c))
            width = std::max(width, cell.horizontalAdvance(sample) + cellMargin);
    }
    QStringList names, ids;
    if (fLog) {
        // Texts are shared by the rows that show them: each is measured once.
        namespace C = EventLogColumn;
        // Per column, whether each text of the log's pool was measured (a million rows share
        // a few texts: no hashing per row).
        std::array<std::vector<bool>, EventLogColumns> seen;
        const auto measure = [&](int column, uint32_t text) {
            std::vector<bool>& measured = seen[size_t(column)];
            // The flags grow to the pool's size when first used, and further when a text index is
            // past it: index 7 with 5 texts resizes to 8.
            if (text >= measured.size())
                measured.resize(std::max<size_t>(fLog->TextCount(), size_t(text) + 1));
            if (measured[text])
                return;
            measured[text] = true;
            int& width = widths[size_t(column)];
            width =
                std::max(width, cell.horizontalAdvance(FromUtf8(fLog->Text(text))) + cellMargin);
        };
        // Rows are read from log row 1 until the first row that is not a data row.
        for (size_t row = 1; fLog->IsDataRow(row); ++row) {
            const TEventLogRow& r = fLog->DataRow(row);
            measure(C::Name, r.Name);
            measure(C::Port, r.Port);
            measure(C::Volume, r.Volume);
            measure(C::DeviceID, r.DeviceID);
        }
        // Recorded here so that the rowsInserted handler can tell whether any text has been added
        // since this fit.
        fFittedTexts = fLog->TextCount();
        for (const TEventLogUnit& unit : fLog->Units())
            names << FromUtf8(unit.Name), ids << FromUtf8(unit.ID);
    }
    for (int c = 0; c < EventLogColumns; ++c)
        if (sgTablesLogData->columnWidth(c) != widths[size_t(c)])
            sgTablesLogData->setColumnWidth(c, widths[size_t(c)]);

    // The unit list: a check box and the name, then the ID.
    const QFontMetrics list(slvCheckB->font());
    const int listMargin =
        2 * (style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, slvCheckB) + 1) + 6;
    // The check box's indicator and its margin come before the name in column 0.
    const int indicator =
        style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, slvCheckB) + listMargin;
    int nameWidth = 110, idWidth = 100;
    // A sample ID keeps the ID column wide enough for any ID, even before any unit is listed.
    ids << QStringLiteral("KYT00000000000");
    for (const QString& name : names)
        nameWidth = std::max(nameWidth, list.horizontalAdvance(name) + indicator + listMargin);
    for (const QString& id : ids)
        idWidth = std::max(idWidth, list.horizontalAdvance(id) + listMargin);
    const QFontMetrics listHead(slvCheckB->header()->font());
    nameWidth = std::max(nameWidth, listHead.horizontalAdvance(tr("Name")) + indicator);
    slvCheckB->setColumnWidth(0, nameWidth);
    slvCheckB->setColumnWidth(1, idWidth);
    // The list is fixed to its columns plus its frames and a vertical scroll bar, so it never
    // needs to scroll sideways.
    slvCheckB->setFixedWidth(nameWidth + idWidth + 2 * slvCheckB->frameWidth() +
                             style->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, slvCheckB));
}

TfEventList::~TfEventList() {
    // Unbinding stops the log from calling back into a deleted frame.
    if (fLog)
        fLog->SetView(nullptr);
}

void TfEventList::Initialize(TEventListLogic& log) {
    // Binds first, so the rows and filters the log's Initialize produces reach this frame.
    Bind(log);
    fLog->Initialize();
}

void TfEventList::Attach(TEventListLogic& log) {
    // For a log that already holds rows: the grid and the boxes are read again from its current
    // state.
    Bind(log);
    GridReset();
    FiltersChanged();
    // A new grid is at its end, so a frame bound first would have followed the rows since.
    if (fLog->IsDataRow(1))
        SelectLastRow();
}

void TfEventList::Bind(TEventListLogic& log) {
    // Only a different log is unbound, so binding the same log again leaves it bound.
    if (fLog && fLog != &log)
        fLog->SetView(nullptr);
    fLog = &log;
    // The model gets the log before the log gets the view, so any callback from SetView finds the
    // model ready.
    fModel->SetLog(fLog);
    fLog->SetView(this);
}

void TfEventList::GridReset() {
    // A reset rereads every row, so any pending changed range is dropped.
    fChangedFrom = std::numeric_limits<int>::max();
    fChangedTo = -1;
    fModel->Reset();
}

void TfEventList::RowFilled(size_t row, bool added) {
    // Added rows are covered by the insertion in CatchUp, so only rows filled in place widen the
    // range. For example, rows 4 and 9 give one dataChanged over 4..9, which also refreshes the
    // rows in between.
    if (!added) {
        fChangedFrom = std::min(fChangedFrom, int(row));
        fChangedTo = std::max(fChangedTo, int(row));
    }
    ScheduleCatchUp();
}

void TfEventList::ScheduleCatchUp() {
    // On screen the grid follows every pass; hidden, the rows of several passes go in at once
    // (showing it catches up first). A running catch-up is not put off by the next row.
    if (!fCatchUp.isActive())
        fCatchUp.start(isVisible() ? 0 : HiddenCatchUpMs);
}

bool TfEventList::ScrolledToEnd() const {
    // A log that follows its end goes on following it until the grid has caught up.
    if (fSelectLast)
        return true;
    const QScrollBar* bar = sgTablesLogData->verticalScrollBar();
    // At the maximum of the scroll bar, the last row is in view.
    return bar->value() >= bar->maximum();
}

void TfEventList::SelectLastRow() {
    // The selection waits for CatchUp, so it lands on the last row the grid has actually been told
    // of.
    fSelectLast = true;
    ScheduleCatchUp();
}

void TfEventList::CatchUp() {
    // CatchUp is also called directly from showEvent, so the pending timer is stopped to avoid
    // running it twice.
    fCatchUp.stop();
    fModel->CatchUp(fChangedFrom, fChangedTo);
    // The range is reset to empty (from INT_MAX, to -1) for the next changes.
    fChangedFrom = std::numeric_limits<int>::max();
    fChangedTo = -1;
    // Selecting and scrolling a hidden grid costs time for nothing: done when it shows.
    if (!fSelectLast || !isVisible())
        return;
    fSelectLast = false;
    // An empty grid has nothing to select; the request is still cleared.
    const int last = fModel->rowCount({}) - 1;
    if (last < 0)
        return;
    sgTablesLogData->selectRow(last);
    sgTablesLogData->scrollToBottom();
}

void TfEventList::showEvent(QShowEvent* event) {
    QFrame::showEvent(event);
    // Showing the frame catches up at once, so the grid appears current and any held selection of
    // the last row is made.
    if (fSelectLast || fCatchUp.isActive())
        CatchUp();
}

void TfEventList::FiltersChanged() {
    if (!fLog)
        return;
    // The boxes follow the log without calling back into it.
    const QSignalBlocker blockList(slvCheckB);
    const auto& units = fLog->Units();
    // Items are reused in place and extra ones removed from the end, so item i is always unit i,
    // which ItemChanged relies on.
    while (slvCheckB->topLevelItemCount() > int(units.size()))
        delete slvCheckB->takeTopLevelItem(slvCheckB->topLevelItemCount() - 1);
    for (size_t i = 0; i < units.size(); ++i) {
        QTreeWidgetItem* item = slvCheckB->topLevelItem(int(i));
        if (!item) {
            item = new QTreeWidgetItem(slvCheckB);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        }
        item->setText(0, FromUtf8(units[i].Name));
        item->setText(1, FromUtf8(units[i].ID));
        item->setCheckState(0, units[i].Checked ? Qt::Checked : Qt::Unchecked);
    }
    for (auto [box, kind] :
         {std::pair{cbTemp, TPortEvent::peTemp}, std::pair{cbStatus, TPortEvent::peStat},
          std::pair{cbData, TPortEvent::peData}, std::pair{cbConnect, TPortEvent::peConnect}}) {
        const QSignalBlocker blockBox(box);
        box->setChecked(fLog->KindChecked(kind));
    }
}

void TfEventList::ItemChanged(QTreeWidgetItem* item, int column) {
    // The item's position in the list is the unit's index in the log's Units.
    if (fLog && column == 0)
        fLog->slvCheckBItemChecked(size_t(slvCheckB->indexOfTopLevelItem(item)),
                                   item->checkState(0) == Qt::Checked);
}

void TfEventList::CreateExcel() {
    if (!fLog)
        return;
    // The first filter is .xlsx, so a name without a known suffix gets that one.
    const QString filters = tr("Excel 2007/ newer (*.xlsx);;Excel 5-2003 (*.xls)");
    QString name = fPrompts.SaveFileName(
        this, tr("Save file to..."),
        FromUtf8(ExportBaseName(fWorkbookName ? fWorkbookName() : "", ExportExtensionBytes)),
        filters, true);
    if (name.isEmpty())
        return;
    // Adds the suffix again in case the prompt was replaced by one that returns a name without it.
    name = WithSuffix(name, filters);
    const QString text = tr("Writing %1").arg(name);
    // The end may come from the worker after the frame is gone; the QPointer turns it into a no-op
    // then.
    const QPointer<TfEventList> self(this);
    const auto ended = [self, name](bool written, const std::string& error) {
        if (!self)
            return;
        if (!written) {
            self->fPrompts.ShowError(self, tr("The workbook was not written. ") + FromUtf8(error));
            return;
        }
        if (self->fPrompts.Ask(self, tr("Do you want to open the generated file?")))
            self->fPrompts.Open(name);
    };
    const std::filesystem::path path = name.toStdString();
    // With no worker, the write runs here inside the box's scope, so the progress window is gone
    // before any message appears.
    if (!fWorker) {
        std::string error;
        bool written = false;
        {
            TExportProgressBox box(this, text);
            written = ExportWorkbook(path, fCurves ? fCurves() : TWorkbookCurves{}, *fLog, &error,
                                     box.Callback());
        }
        ended(written, error);
        return;
    }
    // The worker writes the rows and curves as they stand now; the log goes on meanwhile.
    std::shared_ptr<const TEventListLogic> rows = fLog->Copy();
    auto curves = std::make_shared<const TWorkbookCurves>(fCurves ? fCurves() : TWorkbookCurves{});
    // Shared between the worker's callback and the box's timer; each side keeps it alive as long
    // as it needs it.
    auto progress = std::make_shared<TWorkerProgress>();
    // The box is shared into the end callback, so it lives until the write ends.
    auto box = std::make_shared<TExportProgressBox>(this, text);
    box->Follow(progress);
    fWorker->Run(
        [path, rows, curves, progress](std::string* error) {
            return ExportWorkbook(path, *curves, *rows, error,
                                  [progress](size_t done, size_t total) {
                                      progress->Done = done;
                                      progress->Total = total;
                                  });
        },
        [box, ended](bool written, const std::string& error) mutable {
            box.reset(); // the progress window goes before any question
            ended(written, error);
        });
}

bool TfEventList::CreateCSV(const QString& name) {
    // Returns true only when the file was written.
    if (!fLog)
        return false;
    QString path = name;
    // An empty name asks the user for a path. A given name is written as it stands, with no suffix
    // added and no offer to open the file.
    if (path.isEmpty()) {
        const QString filters = tr("CSV files (*.csv)");
        path = fPrompts.SaveFileName(
            this, {}, FromUtf8(ExportBaseName(fCsvName ? fCsvName() : "", ExportExtensionBytes)),
            filters, false);
        if (path.isEmpty())
            return false;
        path = WithSuffix(path, filters);
    }
    std::string error;
    bool written = false;
    {
        // The write runs in this scope, so the progress window closes before any message is shown.
        TExportProgressBox progress(this, tr("Writing %1").arg(path));
        written = kyt::CreateCSV(*fLog, path.toStdString(), &error, progress.Callback());
    }
    if (!written) {
        fPrompts.ShowError(this, tr("The CSV file was not written. ") + FromUtf8(error));
        return false;
    }
    if (name.isEmpty() && fPrompts.Ask(this, tr("Do you want to open the generated file?")))
        fPrompts.Open(path);
    return true;
}

} // namespace kyt
