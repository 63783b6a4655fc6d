#include <cstdint>

#include "platform/devices/sound.h"
#include "platform/devices/sound_module.h"
#include "platform/system/dynamic_library.h"

namespace kv::platform {
namespace {

// Qt Multimedia lives in the sound module, loaded at the first sound a user asks for: linked into
// the program it cost every start a dozen libraries. A module that cannot be loaded plays nothing,
// as a machine without sound output does.
class TQtSoundPlayer final : public TSoundPlayer {
 public:
  TQtSoundPlayer() = default;
  TQtSoundPlayer(const TQtSoundPlayer&) = delete;
  TQtSoundPlayer& operator=(const TQtSoundPlayer&) = delete;
  // The module stays loaded: Qt keeps its own state of what the module brought in.
  ~TQtSoundPlayer() override {
    if (player_ != nullptr) close_(player_);
  }

  bool PlaySoundFile(std::string_view ansiName) override {
    const std::string path = SoundFilePath(ansiName);
    if (path.empty() || !Open()) return false;
    return play_(player_, path.c_str()) != 0;
  }

 private:
  bool Open() {
    if (!tried_) {
      tried_ = true;
      std::int32_t error = 0;
      if (TModuleHandle module = LoadModule(kSoundModuleName, error)) {
        auto* open = reinterpret_cast<TKvSoundOpen*>(ModuleEntry(module, "KvSoundOpen"));
        play_ = reinterpret_cast<TKvSoundPlay*>(ModuleEntry(module, "KvSoundPlay"));
        close_ = reinterpret_cast<TKvSoundClose*>(ModuleEntry(module, "KvSoundClose"));
        if (open != nullptr && play_ != nullptr && close_ != nullptr) player_ = open();
      }
    }
    return player_ != nullptr;
  }

  bool tried_ = false;
  void* player_ = nullptr;
  TKvSoundPlay* play_ = nullptr;
  TKvSoundClose* close_ = nullptr;
};

}  // namespace

std::unique_ptr<TSoundPlayer> MakeQtSoundPlayer() { return std::make_unique<TQtSoundPlayer>(); }

}  // namespace kv::platform
