#pragma once

#include "link/parser_hooks.h"

#include <QDialog>
#include <QUrl>

#include <string>

class QLabel;
class QPushButton;

namespace kyt {

// Where the maker offers this program for download.
inline constexpr const char* MakerSoftwarePage = "https://www.example.com/kyt/software";

// The window "Warning": a unit runs firmware that this program does not work with. It stays on
// top, comes up centred on its parent (the main window) and is not modal; the frame parser
// brings it up for every packet with a refused version while it is hidden.
class TFWarning : public QDialog, public IFirmwareWarning {
    Q_OBJECT

public:
    explicit TFWarning(QWidget* parent = nullptr, QUrl softwarePage = QUrl(MakerSoftwarePage));

    // Makes the link to the software page visible.
    void ShowWarning(const std::string& ID);
    // ShowWarning, and the window comes up unless it is showing.
    void FirmwareRejected(const std::string& ID) override;

    QLabel* lblMessage() const { return fMessage; }
    QLabel* lblLink() const { return fLink; }
    QPushButton* btnOK() const { return fOK; }

private:
    QLabel* fMessage;
    QLabel* fLink;
    QPushButton* fOK;
};

} // namespace kyt
