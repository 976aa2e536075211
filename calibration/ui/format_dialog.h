#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QSpinBox;

namespace kyt {

// "Numeric format": the library's number output format on the GUI thread, with an example.
class TFormatDlg final : public QDialog {
    Q_OBJECT
public:
    explicit TFormatDlg(QWidget* parent = nullptr);

    // Sets the library's format from the controls and shows the example.
    void ApplyFormat();
    QString Example() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QCheckBox* CheckBox1;
    QSpinBox* SpinEdit1;
    QLabel* Label1;
    QSpinBox* SpinEdit2;
    QCheckBox* CheckBox2;
    QLabel* LabelExample;
};

} // namespace kyt
