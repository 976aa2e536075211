/*
 * Shows the preset records in a grid with a navigator strip, Save and Close, and passes every user
 * action to TPresetsLogic. The logic calls back through IPresetsView: ShowRows to redraw,
 * AskSaveChanges to ask the user, CloseWindow to hide. Any failed TStoreResult is shown through
 * Report in a message box that does not block. While ShowRows rewrites the grid, fFilling is set,
 * and the grid's own change signals are ignored so they do not feed back into the logic.
 * FormActivate runs again on every show and activation.
 */
#include "experiment/ui/presets_window.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace kyt {

TFPresets::TFPresets(TDataTable& table, QWidget* parent)
    : QWidget(parent, Qt::Window), fLogic(table, *this) {
    setObjectName(QStringLiteral("FPresets"));
    setWindowTitle(tr("Presets"));
    auto* layout = new QVBoxLayout(this);
    auto* fileRow = new QHBoxLayout;
    auto* sLabel1 = new QLabel(tr("Name of XML file of templates"), this);
    sLabel1->setObjectName(QStringLiteral("sLabel1"));
    auto* eFile = new QLineEdit(QStringLiteral("Presets.xml"), this);
    eFile->setObjectName(QStringLiteral("eFile"));
    // The file name is only displayed and cannot be changed here.
    eFile->setEnabled(false);
    fileRow->addWidget(sLabel1);
    fileRow->addWidget(eFile, 1);
    layout->addLayout(fileRow);

    auto* sDBNavigator1 = new QWidget(this);
    sDBNavigator1->setObjectName(QStringLiteral("sDBNavigator1"));
    auto* navigator = new QHBoxLayout(sDBNavigator1);
    navigator->setContentsMargins(0, 0, 0, 0);
    // Each button goes into the navigator strip and runs one logic step when clicked. The step's
    // result goes to Report, which stays silent on success.
    const auto navigate = [&](const char* name, const QString& text, auto action) {
        auto* b = new QPushButton(text, sDBNavigator1);
        b->setObjectName(QLatin1String(name));
        navigator->addWidget(b);
        connect(b, &QPushButton::clicked, this, action);
    };
    navigate("nbFirst", tr("First"), [this] { Report(fLogic.First()); });
    navigate("nbPrior", tr("Prior"), [this] { Report(fLogic.Prior()); });
    navigate("nbNext", tr("Next"), [this] { Report(fLogic.Next()); });
    navigate("nbLast", tr("Last"), [this] { Report(fLogic.Last()); });
    navigate("nbInsert", tr("Insert"), [this] { Report(fLogic.Insert()); });
    navigate("nbDelete", tr("Delete"), [this] { Report(fLogic.Delete()); });
    // Unlike the other buttons, Edit's result is not passed to Report.
    navigate("nbEdit", tr("Edit"), [this] { fLogic.Edit(); });
    navigator->addStretch(1);
    layout->addWidget(sDBNavigator1);

    sDBGrid1 = new QTableWidget(0, TPresetsLogic::FieldCount, this);
    sDBGrid1->setObjectName(QStringLiteral("sDBGrid1"));
    sDBGrid1->setHorizontalHeaderLabels({tr("Name"), tr("Temperature"), tr("Measure"),
                                         tr("Velocity"), tr("RS period"), tr("Volume")});
    sDBGrid1->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    for (int c = 0; c < TPresetsLogic::FieldCount; ++c)
        sDBGrid1->setColumnWidth(c, 80);
    // Selection covers whole rows, one at a time, matching the logic's single current record.
    sDBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    sDBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    // The logic moves only one record at a time, so a click on another row is reached by Prior or
    // Next steps. For example, with RecNo 1 and a click on row 4, Next runs three times. Refills,
    // a negative row and a row that is already current are ignored.
    connect(sDBGrid1, &QTableWidget::currentCellChanged, this, [this](int row) {
        if (fFilling || row < 0 || size_t(row) == fLogic.RecNo())
            return;
        Report(row < int(fLogic.RecNo()) ? fLogic.Prior() : fLogic.Next());
        // Moves of more than one row go on from there.
        while (!fFilling && fLogic.RecNo() != size_t(row) && !fLogic.Editing()) {
            const size_t before = fLogic.RecNo();
            Report(row < int(before) ? fLogic.Prior() : fLogic.Next());
            if (fLogic.RecNo() == before)
                break;
        }
    });
    connect(sDBGrid1, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (fFilling)
            return;
        // The column index picks the field. When SetCell refuses, ShowRows rewrites the grid from
        // the logic.
        if (!fLogic.SetCell(item->column(), item->text().toStdString()))
            ShowRows(); // not in edit mode: the typed text is undone
    });
    layout->addWidget(sDBGrid1, 1);

    auto* buttons = new QHBoxLayout;
    auto* btnOpen = new QPushButton(tr("Open"), this);
    btnOpen->setObjectName(QStringLiteral("btnOpen"));
    // Open stays hidden; the same FormActivate also runs from event on show and activation.
    btnOpen->setVisible(false);
    connect(btnOpen, &QPushButton::clicked, this, [this] { Report(fLogic.FormActivate()); });
    auto* btnSave = new QPushButton(tr("Save"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    connect(btnSave, &QPushButton::clicked, this, [this] { Report(fLogic.btnSaveClick()); });
    auto* btnClose = new QPushButton(tr("Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    connect(btnClose, &QPushButton::clicked, this, [this] { Report(fLogic.btnCloseClick()); });
    buttons->addStretch(1);
    buttons->addWidget(btnOpen);
    buttons->addWidget(btnSave);
    buttons->addWidget(btnClose);
    layout->addLayout(buttons);
    resize(560, 320);
}

void TFPresets::ShowCentred(QWidget* over) {
    if (over)
        move(over->geometry().center() - rect().center());
    show();
    raise();
    activateWindow();
}

bool TFPresets::event(QEvent* event) {
    // A show that also activates the window runs FormActivate twice.
    if (event->type() == QEvent::WindowActivate || event->type() == QEvent::Show)
        Report(fLogic.FormActivate());
    return QWidget::event(event);
}

bool TFPresets::AskSaveChanges() {
    // Only Yes counts as agreement; No or dismissing the box returns false.
    return QMessageBox::question(this, tr("Confirm"), QString::fromUtf8(PresetsChangedQuestion),
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void TFPresets::ShowRows() {
    // Held for the whole refill, because setText and setCurrentCell raise itemChanged and
    // currentCellChanged.
    fFilling = true;
    const int rows = int(fLogic.RecordCount());
    // Extra rows are dropped or empty rows added; missing items are created below.
    sDBGrid1->setRowCount(rows);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < TPresetsLogic::FieldCount; ++c) {
            const QString text = QString::fromStdString(fLogic.Cell(size_t(r), c));
            QTableWidgetItem* item = sDBGrid1->item(r, c);
            if (!item) {
                item = new QTableWidgetItem;
                sDBGrid1->setItem(r, c, item);
            }
            item->setText(text);
            // Only the edited row takes typing.
            const bool editable = fLogic.Editing() && size_t(r) == fLogic.RecNo();
            item->setFlags(editable ? item->flags() | Qt::ItemIsEditable
                                    : item->flags() & ~Qt::ItemIsEditable);
        }
    }
    // Only when rows exist: moves the grid to the logic's record, keeping the current column or
    // column 0 if there is none.
    if (rows > 0)
        sDBGrid1->setCurrentCell(int(fLogic.RecNo()), std::max(0, sDBGrid1->currentColumn()));
    fFilling = false;
}

void TFPresets::Report(const TStoreResult& result) {
    // A successful result shows nothing.
    if (result)
        return;
    auto* box = new QMessageBox(QMessageBox::Critical, tr("Error"),
                                QString::fromStdString(result.Message), QMessageBox::Ok, this);
    // open() returns at once, so the calling slot is not blocked; the box frees itself when
    // closed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

} // namespace kyt
