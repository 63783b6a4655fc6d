/*
 * Follows the key from the press to the files on disk. The fixture sets up a 24 by 16 screen, a
 * temporary output folder, a fake console and the shipped message texts, then sends the key
 * through the event layer and lists the folder. A replaced tick source makes the file names
 * predictable. The base name is tested alone, then the option's choice of files and their content,
 * then writes that cannot succeed.
 */
#include "output/hardcopy/hardcopy_key.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "annotation/testing/shipped_messages.h"
#include "display/devices/gdt_device.h"
#include "display/testing/display_harness.h"
#include "engine/input/event_layer.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/paths.h"
#include "foundation/testing/fake_ports.h"
#include "platform/pictures/bmp_file.h"
#include "platform/testing/temp_folder.h"

namespace kv {
namespace {

TEST(HardcopyBaseName, IsTheTickCountPaddedOrCutToEightCharacters) {
  // Zero, short, exactly 8, too long and negative counts; the minus sign is a character too, so -5
  // gets six underscores.
  const struct {
    std::int32_t ticks;
    const char* base;
  } cases[] = {{0, "0_______"}, {1234, "1234____"}, {12345678, "12345678"}, {1555199, "1555199_"},
               {123456789, "23456789"}, {-5, "-5______"}};
  for (const auto& c : cases) EXPECT_EQ(HardcopyBaseName(c.ticks), c.base) << c.ticks;
}

// The key as the gate delivers it while a command waits for a key.
struct HardcopyKey : ::testing::Test {
  testing::TDisplayHarness h{24, 16};
  testing::TTempFolder folder{"kv_hardcopy_key"};
  testing::FakeTextConsole console;

  HardcopyKey() {
    // The lambda owns its copy of the texts, as the hook is called long after this constructor has
    // returned.
    Hooks().messageText = [texts = testing::ShippedMessageTexts()](int n) {
      const auto found = texts.find(n);
      return found == texts.end() ? std::string() : found->second;
    };
    InstallHardcopyKey();
    SetConfiguredPath(9, folder.Dir() + "/");
    // One colour over the whole screen and a K in the console's first cell give each output a
    // content the test can recognise.
    DeviceFillRect(0, 0, 23, 15, 3);
    console.screen[0] = 'K';
  }
  ~HardcopyKey() override {
    SetHardcopyTicksSource(nullptr);
    Hooks().messageText = nullptr;
  }
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Dir())) {
      names.push_back(entry.path().filename().string());
    }
    // A directory iterator promises no order, and the lists are compared element by element.
    std::sort(names.begin(), names.end());
    return names;
  }
  // The key and a letter after it: the wait is not completed by the key, the letter reaches it.
  void PressHardcopyKey() {
    h.Keys({kHardCopyKey, 'x'});
    const std::vector<TInputEvent> events = h.ReadEvents(1, 1);
    // A failed ASSERT leaves only this helper; the test that called it goes on.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].key, 'x');
  }
};

TEST_F(HardcopyKey, TheOptionChoosesThePictureTheTextOrBothNamedByTheTicks) {
  const struct {
    std::int16_t option;
    std::int32_t ticks;
    std::vector<std::string> files;
  } cases[] = {
      {0, 77, {}},
      {1, 77, {"77______.BMP"}},
      {2, 4321, {"4321____.TXT"}},
      {3, 1234, {"1234____.BMP", "1234____.TXT"}},
      {3, 1555199, {"1555199_.BMP", "1555199_.TXT"}},
      {3, 987654321, {"87654321.BMP", "87654321.TXT"}},
  };
  for (const auto& c : cases) {
    // The folder is compared as a whole, so what the case before left must go first.
    for (const auto& name : Files()) std::filesystem::remove(folder.Path(name));
    Sys().hardCopyOption = c.option;
    SetHardcopyTicksSource([ticks = c.ticks] { return ticks; });
    PressHardcopyKey();
    EXPECT_EQ(Files(), c.files) << c.option << " " << c.ticks;
  }
  // The files of the last case are still there, since clearing happens at the start of a case.
  platform::TBmpImage picture;
  ASSERT_TRUE(platform::DecodeBmp(folder.Read("87654321.BMP"), picture));
  EXPECT_EQ(picture.width, 24);
  EXPECT_EQ(picture.height, 16);
  EXPECT_EQ(picture.pixels, std::vector<std::uint8_t>(24 * 16, 3));
  const std::string text = folder.Read("87654321.TXT");
  ASSERT_EQ(text.size(), 2000u);
  EXPECT_EQ(text.substr(0, 2), "K ");
}

TEST_F(HardcopyKey, AWriteThatFailsLeavesNoFile) {
  // The folder of the copies is missing, or the names are taken by folders.
  const struct {
    const char* what;
    bool missingFolder;
  } cases[] = {{"no folder", true}, {"names taken", false}};
  // The order matters: the second case leaves folders in the output folder, which the first
  // expects to find empty.
  for (const auto& c : cases) {
    Sys().hardCopyOption = 3;
    SetHardcopyTicksSource([] { return 42; });
    if (c.missingFolder) {
      SetConfiguredPath(9, folder.Path("gone") + "/");
    } else {
      SetConfiguredPath(9, folder.Dir() + "/");
      std::filesystem::create_directory(folder.Path("42______.BMP"));
      std::filesystem::create_directory(folder.Path("42______.TXT"));
    }
    PressHardcopyKey();
    if (c.missingFolder) {
      EXPECT_TRUE(Files().empty()) << c.what;
    } else {
      // The exact list also shows that no temporary file stayed beside the two folders.
      EXPECT_EQ(Files(), (std::vector<std::string>{"42______.BMP", "42______.TXT"})) << c.what;
      EXPECT_TRUE(std::filesystem::is_empty(folder.Path("42______.BMP"))) << c.what;
      EXPECT_TRUE(std::filesystem::is_empty(folder.Path("42______.TXT"))) << c.what;
    }
  }
}

}  // namespace
}  // namespace kv
