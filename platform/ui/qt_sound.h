#pragma once

#include "platform/sound.h"

#include <QObject>
#include <QString>

#include <map>

class QSoundEffect;

namespace kyt {

// Plays a sound file beside the program, without waiting for it. A missing file or a machine
// without audio plays nothing and reports nothing.
class QtSound final : public QObject, public ISound {
public:
    // `folder`: where the files are; the program's folder by default.
    explicit QtSound(QString folder = {}, QObject* parent = nullptr);
    void Play(const std::string& file) override;

private:
    QString folder_;
    std::map<std::string, QSoundEffect*> effects_;
};

} // namespace kyt
