/*
 * Builds the non-modal, always-on-top "Warning" dialog about unit firmware this program cannot
 * work with, and brings it up when the frame parser reports a refused version. The constructor
 * lays out a bold plain-text message, a download link that starts hidden and an OK button.
 * FirmwareRejected reveals the link through ShowWarning and then shows the window if it is hidden.
 */
#include "link/ui/firmware_warning.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kyt {

TFWarning::TFWarning(QWidget* parent, QUrl softwarePage)
    : QDialog(parent), fMessage(new QLabel(this)), fLink(new QLabel(this)),
      fOK(new QPushButton(QStringLiteral("OK"), this)) {
    setObjectName(QStringLiteral("FWarning"));
    setWindowTitle(QStringLiteral("Warning"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setMinimumSize(480, 145);
    resize(560, 160); // room for the message without wrapping
    // Not modal, so the main window keeps taking input while the warning stays up.
    setModal(false);

    fMessage->setObjectName(QStringLiteral("lblMessage"));
    fMessage->setTextFormat(Qt::PlainText);
    fMessage->setWordWrap(true);
    QFont bold = fMessage->font();
    bold.setBold(true);
    fMessage->setFont(bold);
    fMessage->setText(QStringLiteral(
        "The combination of unit's version and version of this software is not compatible.\n"
        "Please download the latest version of this software from our web page.\n"
        "If this message persists, please contact us."));

    fLink->setObjectName(QStringLiteral("lblLink"));
    fLink->setTextFormat(Qt::RichText);
    // The address is fully percent-encoded and then HTML-escaped, so characters such as & or
    // quotes in it cannot end the href attribute early.
    fLink->setText(QStringLiteral("<a href=\"%1\">Download the latest version</a>")
                       .arg(softwarePage.toString(QUrl::FullyEncoded).toHtmlEscaped()));
    // With Qt's own link opening off, the linkActivated connection below hands the address to the
    // system's default handler.
    fLink->setOpenExternalLinks(false);
    fLink->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    fLink->setVisible(false);
    connect(fLink, &QLabel::linkActivated, this,
            [](const QString& link) { QDesktopServices::openUrl(QUrl(link)); });

    fOK->setObjectName(QStringLiteral("btnOK"));
    fOK->setDefault(true);
    connect(fOK, &QPushButton::clicked, this, &QDialog::close);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(fOK);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fMessage);
    layout->addWidget(fLink);
    layout->addStretch();
    layout->addLayout(buttons);
}

void TFWarning::ShowWarning(const std::string&) {
    // The ID is not used here; the only effect is revealing the link, which then stays visible.
    fLink->setVisible(true);
}

void TFWarning::FirmwareRejected(const std::string& ID) {
    ShowWarning(ID);
    if (!isVisible())
        show();
}

} // namespace kyt
