/*
 * Sends each request to play a sound to a single player for the process, and turns sound names
 * into paths of existing files for players that need them.
 */
#include "platform/devices/sound.h"

#include <sys/stat.h>

#include "platform/text/codepages.h"
#include "platform/files/files.h"

namespace kv::platform {
namespace {

// Not owned: a player has to be uninstalled before it is destroyed.
TSoundPlayer* installedSoundPlayer = nullptr;

}  // namespace

THeadlessSoundPlayer& HeadlessSoundPlayer() {
  static THeadlessSoundPlayer recorder;
  return recorder;
}

TSoundPlayer& SoundPlayer() {
  return installedSoundPlayer != nullptr ? *installedSoundPlayer : HeadlessSoundPlayer();
}

TSoundPlayer* InstallSoundPlayer(TSoundPlayer* player) {
  TSoundPlayer* before = installedSoundPlayer;
  installedSoundPlayer = player;
  return before;
}

bool PlaySound(std::string_view ansiName) { return SoundPlayer().PlaySoundFile(ansiName); }

std::string SoundFilePath(std::string_view ansiName) {
  std::string path;
  if (ansiName.empty() || ResolvePath(AnsiToUtf8(ansiName), path) != 0 || path.empty()) return {};
  struct stat st {};
  // stat follows symbolic links, so a link to a regular file passes, while a folder or device does
  // not.
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
  return path;
}

}  // namespace kv::platform
