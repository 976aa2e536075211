#pragma once

#include "experiment/dev_frame_logic.h"

#include <QFrame>

#include <functional>

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QMovie;
class QPushButton;
class QSpinBox;
class QTimer;
class QToolButton;

namespace kyt {

// The setup panel of one unit on the Setup page, 300 x 530 pixels, named "Frm" + device ID.
// What it does is its TDevFrameLogic's; the widgets show the logic's editors and hand the
// operator's input to it.
class TfrDevFrame final : public QFrame, public IDevFrameView {
    Q_OBJECT

public:
    // logic must outlive the frame; editPresets shows the presets window ("Edit").
    TfrDevFrame(TDevFrameLogic& logic, std::function<void()> editPresets, QWidget* parent);
    ~TfrDevFrame() override;

    TDevFrameLogic& Logic() { return fLogic; }
    const TDevFrameLogic& Logic() const { return fLogic; }

    static constexpr int FrameWidth = 300;
    static constexpr int FrameHeight = 530;
    static constexpr int ControlTop = 460;

    // IDevFrameView
    void ShowEditors(const TDevFrameEditors& editors) override;
    void ShowWarning(const std::string& text) override;
    void ShowInformation(const std::string& text) override;
    void ShowError(const std::string& text) override;
    void StartSetAnimation() override;
    void AnimateRun(bool run) override;
    void AnimateAlarm() override;
    void StopAlarm() override;
    void AttachToPort(TDLQPort& port) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Build();
    void ShowBox(int icon, const QString& title, const std::string& text, bool withCancel);
    void ShowVolumePicture(int volume);

    TDevFrameLogic& fLogic;
    std::function<void()> fEditPresets;
    QMovie* GIFImageKYTRun = nullptr;
    QMovie* GIFImageAlarm = nullptr;
    QLabel* lblKYT = nullptr;
    QLineEdit* edName = nullptr;
    QToolButton* cselect = nullptr;
    QLabel* lblPort = nullptr;
    QLabel* lblID = nullptr;
    QLabel* lblKytVerer = nullptr;
    QLabel* ImgRun = nullptr;
    QComboBox* cbTemplate = nullptr;
    QDoubleSpinBox* dseTemp = nullptr;
    QToolButton* btnTemperatureOnOff = nullptr;
    QSpinBox* seVelocity = nullptr;
    QSpinBox* seTime = nullptr;
    QSpinBox* sereverse = nullptr;
    QToolButton* btnRevSpinOnOff = nullptr;
    QComboBox* cbProfiling = nullptr;
    QLabel* imgAlarm = nullptr;
    QSpinBox* dseVolume = nullptr;
    QLabel* imgVolume = nullptr;
    QComboBox* cbCalibration = nullptr;
    QFrame* pControl = nullptr;
    QLabel* pSetAnimation = nullptr;
    QTimer* TimerUP = nullptr;
    QTimer* TimerDown = nullptr;
    QTimer* TimerDelay = nullptr;
    int fShownVolume = -1;
};

} // namespace kyt
