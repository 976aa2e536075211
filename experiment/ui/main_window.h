#pragma once

#include <QMainWindow>
#include <QStringList>

namespace kyt {

class TSystemCritical;

// The program's main window. While it exists the machine is kept awake.
class TFMain : public QMainWindow {
    Q_OBJECT

public:
    explicit TFMain(TSystemCritical& systemCritical, QWidget* parent = nullptr);
    ~TFMain() override;

    // One-time activation after every window exists; `commandLineDocument` may be empty.
    void Activate(const QString& commandLineDocument);

    // A second start asked for this window: bring it forward, restoring it when minimised.
    void BringToFront();
    // A second start handed over a document path.
    void OnDocumentHandedOver(const QString& path);

    // Documents handed to this instance (command line or a second start) and not yet opened.
    const QStringList& PendingDocuments() const { return pendingDocuments_; }

private:
    void queueDocument(const QString& path);

    TSystemCritical& systemCritical_;
    bool activated_ = false;
    QStringList pendingDocuments_;
};

} // namespace kyt
