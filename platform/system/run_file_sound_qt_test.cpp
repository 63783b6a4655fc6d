// The Qt runner and player: a program starts, a missing name does nothing, and a sound plays only
// where there is an output device to play it on.
#include <QAudioDevice>
#include <QMediaDevices>
#include <gtest/gtest.h>
#include <memory>

#include "platform/system/run_file.h"
#include "platform/devices/sound.h"
#include "platform/devices/sound_module.h"
#include "platform/system/dynamic_library.h"
#include "platform/testing/qt_environment.h"
#include "platform/testing/temp_folder.h"

namespace kv::platform {
namespace {

// A mono 8-bit wave of a few silent samples.
std::string PlatformTinyWave() {
  const auto u32 = [](std::uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
  const auto u16 = [](std::uint16_t v) { return std::string{char(v), char(v >> 8)}; };
  const std::string samples(64, char(0x80));
  return "RIFF" + u32(36 + samples.size()) + "WAVEfmt " + u32(16) + u16(1) + u16(1) + u32(8000) + u32(8000) +
         u16(1) + u16(8) + "data" + u32(samples.size()) + samples;
}

TEST(QtFileRunner, StartsAProgramAndRefusesAMissingName) {
  const std::unique_ptr<TFileRunner> runner = MakeQtFileRunner();
  EXPECT_TRUE(runner->RunFile("/bin/true"));
  EXPECT_FALSE(runner->RunFile("/no/such/program"));
  EXPECT_FALSE(runner->RunFile(""));
}

TEST(QtSoundPlayer, PlaysAnExistingWaveOnlyWithAnOutputDevice) {
  kv::testing::TTempFolder folder;
  const std::string wave = folder.Dir() + "/ding.wav";
  kv::testing::WriteFileBytes(wave, PlatformTinyWave());
  const std::unique_ptr<TSoundPlayer> player = MakeQtSoundPlayer();
  EXPECT_FALSE(player->PlaySoundFile(folder.Dir() + "/none.wav"));
  EXPECT_FALSE(player->PlaySoundFile(folder.Dir()));
  EXPECT_EQ(player->PlaySoundFile(wave), !QMediaDevices::defaultAudioOutput().isNull());
}

// The player's sound library is a module loaded at the first sound: it must be beside the program
// with its three entries, or every sound would be silently lost.
TEST(QtSoundPlayer, TheSoundModuleLoadsWithItsEntries) {
  std::int32_t error = 0;
  const TModuleHandle module = LoadModule(kSoundModuleName, error);
  ASSERT_NE(module, nullptr) << LastModuleLoadFailure().file << " " << error << " "
                             << LastModuleLoadFailure().loaderText;
  for (const char* entry : {"KvSoundOpen", "KvSoundPlay", "KvSoundClose"}) {
    EXPECT_NE(ModuleEntry(module, entry), nullptr) << entry;
  }
  auto* open = reinterpret_cast<TKvSoundOpen*>(ModuleEntry(module, "KvSoundOpen"));
  auto* close = reinterpret_cast<TKvSoundClose*>(ModuleEntry(module, "KvSoundClose"));
  if (open != nullptr && close != nullptr) {
    void* player = open();
    EXPECT_NE(player, nullptr);
    close(player);
  }
}

}  // namespace
}  // namespace kv::platform
