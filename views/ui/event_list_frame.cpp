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
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <unordered_set>

namespace kyt {

namespace {

QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

QColor Rgb(uint32_t rgb) {
    return QColor(int(rgb >> 16 & 0xFF), int(rgb >> 8 & 0xFF), int(rgb & 0xFF));
}

// A name with the suffix of the chosen filter when it has none of the filters' suffixes.
QString WithSuffix(QString name, const QString& filter, const QStringList& suffixes) {
    for (const QString& suffix : suffixes)
        if (name.endsWith(suffix, Qt::CaseInsensitive))
            return name;
    for (const QString& suffix : suffixes)
        if (filter.contains(QStringLiteral("*") + suffix))
            return name + suffix;
    return name + suffixes.front();
}

// Shows how far a long export is and lets pending events run meanwhile (received data goes on
// being merged); appears only when the export takes more than a moment.
class TExportProgressBox {
public:
    TExportProgressBox(QWidget* parent, const QString& text)
        : fDialog(text, QString(), 0, 1000, parent) {
        fDialog.setWindowModality(Qt::WindowModal);
        fDialog.setMinimumDuration(500);
        fDialog.setAutoClose(false);
        fDialog.setAutoReset(false);
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~TExportProgressBox() { QApplication::restoreOverrideCursor(); }
    TExportProgress Callback() {
        return [this](size_t done, size_t total) {
            fDialog.setValue(total ? int(done * 1000 / total) : 0);
        };
    }

private:
    QProgressDialog fDialog;
};

// The widest texts a column can show besides those the rows bring (names, ports, IDs, volumes).
QStringList ColumnSamples(int column) {
    namespace C = EventLogColumn;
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
    TEventLogTableModel(QObject* parent) : QAbstractTableModel(parent) {}

    void SetLog(TEventListLogic* log) {
        beginResetModel();
        fLog = log;
        endResetModel();
    }
    void Reset() {
        beginResetModel();
        endResetModel();
    }
    void RowFilled(int row, bool added) {
        if (added) {
            beginInsertRows({}, row, row);
            endInsertRows();
        } else {
            emit dataChanged(index(row, 0), index(row, EventLogColumns - 1));
        }
    }

    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() || !fLog ? 0 : int(fLog->RowCount()) - 1;
    }
    int columnCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : EventLogColumns;
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!fLog || !index.isValid())
            return {};
        const size_t row = size_t(index.row()) + 1;
        switch (role) {
        case Qt::DisplayRole:
            return FromUtf8(fLog->Cell(row, index.column()));
        case Qt::BackgroundRole:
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
    TEventListLogic* fLog = nullptr;
};

TExportPrompts DefaultExportPrompts() {
    TExportPrompts prompts;
    prompts.SaveFileName = [](QWidget* parent, const QString& title, const QString& defaultName,
                              const QString& filters, bool confirmOverwrite) {
        QString selected;
        return QFileDialog::getSaveFileName(parent, title, defaultName, filters, &selected,
                                            confirmOverwrite ? QFileDialog::Options()
                                                             : QFileDialog::DontConfirmOverwrite);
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

TfEventList::TfEventList(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("TfEventList"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);

    sgTablesLogData = new QTableView(this);
    sgTablesLogData->setObjectName(QStringLiteral("sgTablesLogData"));
    sgTablesLogData->setToolTip(
        tr("Table displays a list of parameters obtained from the device (s) KYT-1. "));
    fModel = new TEventLogTableModel(sgTablesLogData);
    sgTablesLogData->setModel(fModel);
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(13);
    sgTablesLogData->setFont(font);
    sgTablesLogData->verticalHeader()->hide();
    sgTablesLogData->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    sgTablesLogData->verticalHeader()->setDefaultSectionSize(20);
    sgTablesLogData->horizontalHeader()->setDefaultSectionSize(96);
    // Columns as wide as their texts: a narrow window scrolls the grid sideways.
    sgTablesLogData->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    sgTablesLogData->setSelectionMode(QAbstractItemView::ContiguousSelection);
    sgTablesLogData->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Only a row with a text not seen before (a new unit, name, port or volume) can need wider
    // columns.
    connect(fModel, &QAbstractItemModel::rowsInserted, this, [this] {
        if (fLog && fLog->TextCount() != fFittedTexts)
            FitColumns();
    });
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
    bExportToExcel->setVisible(false);
    connect(bExportToExcel, &QPushButton::clicked, this, &TfEventList::CreateExcel);
    bReport = new QPushButton(tr("Report"), this);
    bReport->setObjectName(QStringLiteral("bReport"));
    bReport->setVisible(false);
    connect(bReport, &QPushButton::clicked, this, &TfEventList::bReportClick);
    FitColumns();
}

// Each column holds its header and its widest text at the grid's font, never less than its
// usual width; the unit list likewise.
void TfEventList::FitColumns() {
    QStyle* style = sgTablesLogData->style();
    QHeaderView* header = sgTablesLogData->horizontalHeader();
    const QFontMetrics cell(sgTablesLogData->font());
    const QFontMetrics head(header->font());
    const int cellMargin =
        2 * (style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, sgTablesLogData) + 1) + 6;
    const int headMargin = 2 * style->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header) + 6;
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
        std::unordered_set<uint64_t> seen;
        const auto measure = [&](int column, uint32_t text) {
            if (!seen.insert(uint64_t(column) << 32 | text).second)
                return;
            int& width = widths[size_t(column)];
            width =
                std::max(width, cell.horizontalAdvance(FromUtf8(fLog->Text(text))) + cellMargin);
        };
        for (size_t row = 1; fLog->IsDataRow(row); ++row) {
            const TEventLogRow& r = fLog->DataRow(row);
            measure(C::Name, r.Name);
            measure(C::Port, r.Port);
            measure(C::Volume, r.Volume);
            measure(C::DeviceID, r.DeviceID);
        }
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
    const int indicator =
        style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, slvCheckB) + listMargin;
    int nameWidth = 110, idWidth = 100;
    ids << QStringLiteral("KYT00000000000");
    for (const QString& name : names)
        nameWidth = std::max(nameWidth, list.horizontalAdvance(name) + indicator + listMargin);
    for (const QString& id : ids)
        idWidth = std::max(idWidth, list.horizontalAdvance(id) + listMargin);
    const QFontMetrics listHead(slvCheckB->header()->font());
    nameWidth = std::max(nameWidth, listHead.horizontalAdvance(tr("Name")) + indicator);
    slvCheckB->setColumnWidth(0, nameWidth);
    slvCheckB->setColumnWidth(1, idWidth);
    slvCheckB->setFixedWidth(nameWidth + idWidth + 2 * slvCheckB->frameWidth() +
                             style->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, slvCheckB));
}

TfEventList::~TfEventList() {
    if (fLog)
        fLog->SetView(nullptr);
}

void TfEventList::Initialize(TEventListLogic& log) {
    if (fLog && fLog != &log)
        fLog->SetView(nullptr);
    fLog = &log;
    fModel->SetLog(fLog);
    fLog->SetView(this);
    fLog->Initialize();
}

void TfEventList::GridReset() {
    fModel->Reset();
}

void TfEventList::RowFilled(size_t row, bool added) {
    fModel->RowFilled(int(row), added);
}

bool TfEventList::ScrolledToEnd() const {
    const QScrollBar* bar = sgTablesLogData->verticalScrollBar();
    return bar->value() >= bar->maximum();
}

void TfEventList::SelectLastRow() {
    const int last = fModel->rowCount({}) - 1;
    if (last < 0)
        return;
    sgTablesLogData->selectRow(last);
    sgTablesLogData->scrollToBottom();
}

void TfEventList::FiltersChanged() {
    if (!fLog)
        return;
    // The boxes follow the log without calling back into it.
    const QSignalBlocker blockList(slvCheckB);
    const auto& units = fLog->Units();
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
    if (fLog && column == 0)
        fLog->slvCheckBItemChecked(size_t(slvCheckB->indexOfTopLevelItem(item)),
                                   item->checkState(0) == Qt::Checked);
}

void TfEventList::CreateExcel() {
    if (!fLog)
        return;
    const QString filters = tr("Excel 2007/ newer (*.xlsx);;Excel 5-2003 (*.xls)");
    QString name = fPrompts.SaveFileName(
        this, tr("Save file to..."), FromUtf8(ExportBaseName(fWorkbookName ? fWorkbookName() : "")),
        filters, true);
    if (name.isEmpty())
        return;
    const QFileInfo info(name);
    if (info.suffix().compare(QStringLiteral("xlsx"), Qt::CaseInsensitive) != 0 &&
        info.suffix().compare(QStringLiteral("xls"), Qt::CaseInsensitive) != 0)
        name += QStringLiteral(".xlsx");
    std::string error;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool written =
        ExportWorkbook(name.toStdString(), fCurves ? fCurves() : TWorkbookCurves{}, *fLog, &error);
    QApplication::restoreOverrideCursor();
    if (!written) {
        fPrompts.ShowError(this, tr("The workbook was not written. ") + FromUtf8(error));
        return;
    }
    if (fPrompts.Ask(this, tr("Do you want to open the generated file?")))
        fPrompts.Open(name);
}

bool TfEventList::CreateCSV(const QString& name) {
    if (!fLog)
        return false;
    QString path = name;
    if (path.isEmpty()) {
        const QString filters = tr("CSV files (*.csv)");
        path = fPrompts.SaveFileName(this, {}, FromUtf8(ExportBaseName(fCsvName ? fCsvName() : "")),
                                     filters, false);
        if (path.isEmpty())
            return false;
        path = WithSuffix(path, filters, {QStringLiteral(".csv")});
    }
    std::string error;
    bool written = false;
    {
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
