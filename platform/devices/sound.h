#pragma once
// Playing a wave file that a user icon bar names, without waiting for it to end.
//
// A name comes as the menu file holds it, in the ANSI code page and the Windows form; a relative
// name is taken from the current folder. Nothing is played, and nothing is reported, when the file
// does not exist or the machine has no sound output: the button's other actions run on regardless.
//
// One player serves the process: the Qt side (sound_qt.cpp) plays through QSoundEffect in the sound
// module (sound_module.h), loaded at the first sound; until one is installed, and in tests, a
// headless recorder keeps the names it was asked to play.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kv::platform {

class TSoundPlayer {
 public:
  virtual ~TSoundPlayer() = default;
  // True when playing started.
  virtual bool PlaySoundFile(std::string_view ansiName) = 0;
};

// The installed player, or the headless recorder.
TSoundPlayer& SoundPlayer();
// nullptr puts the headless recorder back; answers what was installed before.
TSoundPlayer* InstallSoundPlayer(TSoundPlayer* player);
// SoundPlayer().PlaySoundFile(ansiName).
bool PlaySound(std::string_view ansiName);

// The recorder that stands in while no player is installed: keeps each name as given and answers
// `answer`.
class THeadlessSoundPlayer final : public TSoundPlayer {
 public:
  bool PlaySoundFile(std::string_view ansiName) override {
    plays.emplace_back(ansiName);
    return answer;
  }
  std::vector<std::string> plays;
  bool answer = true;
};
THeadlessSoundPlayer& HeadlessSoundPlayer();

// The system path (UTF-8) of a wave file to play: the resolved name when it is an existing regular
// file, else empty.
std::string SoundFilePath(std::string_view ansiName);

// The Qt player (kavrel_ui, sound_qt.cpp): QSoundEffect on the default output device, silent when
// there is none or the sound module cannot be loaded. Needs a QCoreApplication. The main window
// makes one and installs it.
std::unique_ptr<TSoundPlayer> MakeQtSoundPlayer();

}  // namespace kv::platform
