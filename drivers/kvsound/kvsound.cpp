// The player behind platform/devices/sound.h's Qt side: QSoundEffect on the default output device.
#include <QAudioDevice>
#include <QFileInfo>
#include <QMediaDevices>
#include <QObject>
#include <QSoundEffect>
#include <QString>
#include <QUrl>

#include "platform/devices/sound_module.h"

namespace {

// The parent of the effects still playing, so that none outlives the player.
struct TPlayer {
  QObject effects;
};

}  // namespace

extern "C" {

__attribute__((visibility("default"))) void* KvSoundOpen() { return new TPlayer; }

__attribute__((visibility("default"))) int KvSoundPlay(void* player, const char* path) {
  if (player == nullptr || path == nullptr || QMediaDevices::defaultAudioOutput().isNull()) return 0;
  // The effect must live until it has played; it removes itself once it stops, and one that
  // cannot be decoded goes as soon as its status says so.
  auto* effect = new QSoundEffect(QMediaDevices::defaultAudioOutput(), &static_cast<TPlayer*>(player)->effects);
  QObject::connect(effect, &QSoundEffect::playingChanged, effect, [effect] {
    if (!effect->isPlaying()) effect->deleteLater();
  });
  QObject::connect(effect, &QSoundEffect::statusChanged, effect, [effect] {
    if (effect->status() == QSoundEffect::Error) effect->deleteLater();
  });
  effect->setSource(QUrl::fromLocalFile(QFileInfo(QString::fromStdString(path)).absoluteFilePath()));
  effect->play();
  return 1;
}

__attribute__((visibility("default"))) void KvSoundClose(void* player) { delete static_cast<TPlayer*>(player); }

}  // extern "C"
