#include "platform/ui/qt_sound.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSoundEffect>
#include <QUrl>

namespace kyt {

QtSound::QtSound(QString folder, QObject* parent)
    : QObject(parent),
      folder_(folder.isEmpty() ? QCoreApplication::applicationDirPath() : std::move(folder)) {}

void QtSound::Play(const std::string& file) {
    const QString path = QDir(folder_).filePath(QString::fromStdString(file));
    if (!QFileInfo::exists(path))
        return;
    QSoundEffect*& effect = effects_[file];
    if (!effect) {
        // One effect per file, loaded once; a sound already playing starts again.
        effect = new QSoundEffect(this);
        effect->setSource(QUrl::fromLocalFile(path));
    }
    effect->play();
}

} // namespace kyt
