#include "platform/devices/sound.h"

#include <QAudioDevice>
#include <QFileInfo>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QString>
#include <QUrl>

namespace kv::platform {
namespace {

class TQtSoundPlayer final : public TSoundPlayer {
 public:
  bool PlaySoundFile(std::string_view ansiName) override {
    const std::string path = SoundFilePath(ansiName);
    if (path.empty() || QMediaDevices::defaultAudioOutput().isNull()) return false;
    // The effect must live until it has played; it removes itself once it stops, and one that
    // cannot be decoded goes as soon as its status says so.
    auto* effect = new QSoundEffect(QMediaDevices::defaultAudioOutput(), &effects_);
    QObject::connect(effect, &QSoundEffect::playingChanged, effect, [effect] {
      if (!effect->isPlaying()) effect->deleteLater();
    });
    QObject::connect(effect, &QSoundEffect::statusChanged, effect, [effect] {
      if (effect->status() == QSoundEffect::Error) effect->deleteLater();
    });
    effect->setSource(QUrl::fromLocalFile(QFileInfo(QString::fromStdString(path)).absoluteFilePath()));
    effect->play();
    return true;
  }

 private:
  QObject effects_;  // parent of the effects still playing, so that none outlives the player
};

}  // namespace

std::unique_ptr<TSoundPlayer> MakeQtSoundPlayer() { return std::make_unique<TQtSoundPlayer>(); }

}  // namespace kv::platform
