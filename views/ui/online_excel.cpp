/*
 * Builds the "Excel Report Online" window and owns the TOnlineExport that does the timed export.
 * The window is the export's view: TOnlineExport calls back through IOnlineExportView (ShowTime,
 * SetRunning, Inform, ShowStatus, ShowFailure). In the other direction, the window forwards button
 * clicks and a one-second tick of tPeriod to the export. Folder choice, message boxes and the main
 * window's indicator go through TOnlineExcelParties; DefaultOnlineExcelParties builds that set
 * from Qt dialogs. Any party function left empty is skipped.
 */
#include "views/ui/online_excel.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <iostream>

namespace kyt {

namespace {

// A string_view need not end in NUL, so its length is passed explicitly.
QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

} // namespace

TOnlineExcelParties DefaultOnlineExcelParties() {
    TOnlineExcelParties parties;
    // An empty caption leaves the folder dialog with its default title.
    parties.ChooseFolder = [](QWidget* parent, const QString& start) {
        return QFileDialog::getExistingDirectory(parent, {}, start);
    };
    parties.Inform = [](QWidget* parent, const QString& text) {
        // Ok and Cancel are both offered, but the answer is discarded, so either one just closes
        // the box.
        QMessageBox::information(parent, QApplication::applicationDisplayName(), text,
                                 QMessageBox::Ok | QMessageBox::Cancel);
    };
    // Not modal: the countdown and the next cycles go on while the box is open.
    parties.ShowFailure = [](QWidget* parent, const QString& text) {
        // The box deletes itself when closed, since nothing else keeps the pointer.
        auto* box = new QMessageBox(QMessageBox::Warning, QApplication::applicationDisplayName(),
                                    text, QMessageBox::Ok, parent);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setModal(false);
        box->show();
    };
    return parties;
}

TOnlineExcel::TOnlineExcel(const IClock& clock, IOnlineWriters& writers,
                           std::function<std::string()> experimentName, TOnlineExcelParties parties,
                           const QString& home, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      fParties(std::move(parties)) {
    // The base is private, so the conversion to IOnlineExportView is possible only inside members.
    // The export is created with this window as its view before any widget is built.
    IOnlineExportView& view = *this;
    fExport = std::make_unique<TOnlineExport>(clock, writers, view, std::move(experimentName));
    setObjectName(QStringLiteral("OnlineExcel"));
    setWindowTitle(tr("Excel Report Online"));

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(8, 8, 8, 6);
    grid->setVerticalSpacing(3);
    const QString timeHint = tr("The time till next report will be created.");
    auto* lTimeText = new QLabel(tr("Time left:"), this);
    lTimeText->setObjectName(QStringLiteral("lTimeText"));
    lTimeText->setToolTip(timeHint);
    lTime = new QLabel(QStringLiteral("0:00:00"), this);
    lTime->setObjectName(QStringLiteral("lTime"));
    lTime->setToolTip(timeHint);
    grid->addWidget(lTimeText, 0, 0);
    grid->addWidget(lTime, 0, 1);

    auto* bBrowse = new QPushButton(tr("Export to:"), this);
    bBrowse->setObjectName(QStringLiteral("bBrowse"));
    bBrowse->setToolTip(tr("Choose the folder to export to: by default the Google Drive folder "
                           "of your profile, which the Google Drive client keeps in the cloud."));
    ePath = new QLineEdit(this);
    ePath->setObjectName(QStringLiteral("ePath"));
    ePath->setReadOnly(true); // shows the chosen folder; typing changes nothing
    grid->addWidget(bBrowse, 1, 0);
    grid->addWidget(ePath, 1, 1);

    // Adds one label and check box row. setBuddy ties the label to the box for keyboard focus, and
    // only the KYD label gets an object name.
    const auto box = [&](const char* name, const QString& label, bool ticked, int row,
                         const char* labelName = nullptr) {
        auto* text = new QLabel(label, this);
        if (labelName)
            text->setObjectName(QLatin1String(labelName));
        auto* check = new QCheckBox(this);
        check->setObjectName(QLatin1String(name));
        check->setChecked(ticked);
        text->setBuddy(check);
        grid->addWidget(text, row, 0);
        grid->addWidget(check, row, 1);
        return check;
    };
    cbPdf = box("cbPdf", tr("Pdf:"), true, 2);
    cbExcel = box("cbExcel", tr("Excel:"), true, 3);
    cbKYD = box("cbKYD", tr("KYD:"), true, 4, "lblKYD");
    cbCSV = box("cbCSV", tr("CSV:"), false, 5);

    // Fills a combo from any range of strings. Here the lists are OnlineFormatNames and
    // OnlinePeriodNames, and their order fixes the indices that bStartClick sends as Format and
    // Period.
    const auto list = [&](const char* name, const QString& label, auto items, int row) {
        auto* combo = new QComboBox(this);
        combo->setObjectName(QLatin1String(name));
        for (std::string_view item : items)
            combo->addItem(FromUtf8(item));
        grid->addWidget(new QLabel(label, this), row, 0);
        grid->addWidget(combo, row, 1);
        return combo;
    };
    cbFormat = list("cbFormat", tr("Excel format:"), OnlineFormatNames, 6);
    cbTime = list("cbTime", tr("Export every:"), OnlinePeriodNames, 7);

    auto* buttons = new QHBoxLayout;
    const auto button = [&](const char* name, const QString& text, const QString& hint) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        b->setToolTip(hint);
        // With auto-default off, Enter does not click whichever of Start, Stop or Close has focus.
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    auto* bStart = button("bStart", tr("Start"), tr("Start button"));
    auto* bStop = button("bStop", tr("Stop"), tr("Stop button"));
    auto* bCancel = button("bCancel", tr("Close"), tr("Closes this window"));
    grid->addLayout(buttons, 8, 0, 1, 2);
    lStatus = new QLabel(this);
    lStatus->setObjectName(QStringLiteral("lStatus"));
    lStatus->setWordWrap(false);
    grid->addWidget(lStatus, 9, 0, 1, 2);

    // Ticks every 1000 ms into TOnlineExport::tPeriodTimer, but only between SetRunning(true) and
    // SetRunning(false).
    tPeriod = new QTimer(this);
    tPeriod->setObjectName(QStringLiteral("tPeriod"));
    tPeriod->setInterval(1000);
    connect(tPeriod, &QTimer::timeout, this, [this] { fExport->tPeriodTimer(); });
    connect(bBrowse, &QPushButton::clicked, this, &TOnlineExcel::bBrowseClick);
    connect(bStart, &QPushButton::clicked, this, &TOnlineExcel::bStartClick);
    connect(bStop, &QPushButton::clicked, this, [this] { fExport->bStopClick(); });
    // close only hides the window; fExport and tPeriod belong to this object and keep running.
    connect(bCancel, &QPushButton::clicked, this, &QDialog::close);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setVisible(false);
    // Its usual size, or larger where the platform's font needs it.
    ensurePolished();
    setFixedSize(QSize(307, 254).expandedTo(grid->totalMinimumSize()));

    // When no default folder is found under home, the export's folder stays unset and ePath stays
    // empty.
    if (auto folder = FindDefaultOnlineFolder(home.toStdString()))
        fExport->SetFolder(*folder);
    ShowFolder();
    // Centres the window on the primary screen's available area; rect() already has the fixed size
    // set above.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TOnlineExcel::~TOnlineExcel() = default;

void TOnlineExcel::SetPicture(const QPixmap& picture) {
    Image1->setPixmap(picture);
    setWindowIcon(QIcon(picture));
}

void TOnlineExcel::ShowFolder() {
    const auto& folder = fExport->Folder();
    // Joining an empty element adds a trailing separator, so a folder "/home/u/Drive" shows as
    // "/home/u/Drive/".
    ePath->setText(folder ? QString::fromStdString((*folder / "").string()) : QString());
}

void TOnlineExcel::bBrowseClick() {
    const auto& folder = fExport->Folder();
    // The folder dialog starts at the current export folder, or at the home folder when none is
    // set.
    const QString start = folder ? QString::fromStdString(folder->string()) : QDir::homePath();
    // Without a ChooseFolder function the result is empty, the same as a cancelled dialog.
    const QString chosen = fParties.ChooseFolder ? fParties.ChooseFolder(this, start) : QString();
    if (!chosen.isEmpty()) // Cancel keeps the folder chosen before
        fExport->SetFolder(std::filesystem::path(chosen.toStdString()));
    // ePath is refreshed even on cancel, so it always matches the folder the export holds.
    ShowFolder();
}

void TOnlineExcel::bStartClick() {
    // Reads the ticks and the two combo positions at the moment Start is pressed and hands them to
    // the export in one call.
    TOnlineChoices choices;
    choices.Pdf = cbPdf->isChecked();
    choices.Excel = cbExcel->isChecked();
    choices.KYD = cbKYD->isChecked();
    choices.CSV = cbCSV->isChecked();
    choices.Format = cbFormat->currentIndex();
    choices.Period = cbTime->currentIndex();
    fExport->bStartClick(choices);
}

void TOnlineExcel::ShowTime(const std::string& text) {
    lTime->setText(FromUtf8(text));
}

void TOnlineExcel::SetRunning(bool running) {
    // The timer follows the export's running state, so countdown ticks arrive only while it runs.
    if (running)
        tPeriod->start();
    else
        tPeriod->stop();
    if (fParties.ShowIndicator)
        fParties.ShowIndicator(running);
}

void TOnlineExcel::Inform(const std::string& text) {
    if (fParties.Inform)
        fParties.Inform(this, FromUtf8(text));
}

void TOnlineExcel::ShowStatus(const std::string& text) {
    lStatus->setText(FromUtf8(text));
    // The tooltip repeats the full text, because the label does not wrap and the fixed-width
    // window can cut a long status line.
    lStatus->setToolTip(FromUtf8(text));
}

void TOnlineExcel::ShowFailure(const std::string& text) {
    if (fParties.ShowFailure)
        fParties.ShowFailure(this, FromUtf8(text));
}

} // namespace kyt
