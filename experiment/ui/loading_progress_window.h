#pragma once

#include <QDialog>

class QProgressBar;

namespace kyt {

// "Loading progress": driven step by step while a document loads.
class TFLoadingProgress : public QDialog {
    Q_OBJECT

public:
    explicit TFLoadingProgress(QWidget* parent = nullptr);

    void Init();
    void SetSize(int size);
    void SetPosition(int Position);
    // One step further; lets pending events (received data among them) run meanwhile.
    void IncPosition();
    bool IsFinish() const;

    QProgressBar* Bar() const { return ProgressBar; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QProgressBar* ProgressBar;
};

} // namespace kyt
