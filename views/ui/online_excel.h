#pragma once

#include "views/online_export.h"

#include <QDialog>
#include <QPixmap>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace kyt {

// What the window asks of the operator and of the main window; tests replace them.
struct TOnlineExcelParties {
    // The folder chosen in the folder dialog starting at `start`; empty when cancelled.
    std::function<QString(QWidget*, const QString& start)> ChooseFolder;
    // An information box with OK and Cancel.
    std::function<void(QWidget*, const QString& text)> Inform;
    // A failure of the export, shown without stopping it.
    std::function<void(QWidget*, const QString& text)> ShowFailure;
    // The main window's animated indicator.
    std::function<void(bool running)> ShowIndicator;
};
TOnlineExcelParties DefaultOnlineExcelParties();

// "Excel Report Online": the timed online export's window. Closing it leaves the export running.
class TOnlineExcel final : public QDialog, private IOnlineExportView {
    Q_OBJECT

public:
    // `experimentName` gives the live experiment's name; `home` is searched for the default
    // folder (the first entry beginning with "Google").
    TOnlineExcel(const IClock& clock, IOnlineWriters& writers,
                 std::function<std::string()> experimentName, TOnlineExcelParties parties,
                 const QString& home, QWidget* parent = nullptr);
    ~TOnlineExcel() override;

    TOnlineExport& Export() { return *fExport; }
    // The window's picture: kept in the hidden Image1 and shown as the window's icon.
    void SetPicture(const QPixmap& picture);

private:
    void ShowTime(const std::string& text) override;
    void SetRunning(bool running) override;
    void Inform(const std::string& text) override;
    void ShowStatus(const std::string& text) override;
    void ShowFailure(const std::string& text) override;

    void bBrowseClick();
    void bStartClick();
    void ShowFolder();

    TOnlineExcelParties fParties;
    std::unique_ptr<TOnlineExport> fExport;
    QLabel* lTime = nullptr;
    QLabel* Image1 = nullptr;
    QLabel* lStatus = nullptr;
    QLineEdit* ePath = nullptr;
    QCheckBox* cbPdf = nullptr;
    QCheckBox* cbExcel = nullptr;
    QCheckBox* cbKYD = nullptr;
    QCheckBox* cbCSV = nullptr;
    QComboBox* cbFormat = nullptr;
    QComboBox* cbTime = nullptr;
    QTimer* tPeriod = nullptr;
};

} // namespace kyt
