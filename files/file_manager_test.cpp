#include "files/file_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/input/key_buffer.h"
#include "engine/testing/engine_harness.h"
#include "files/file_menu.h"
#include "foundation/files/paths.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/ports/shell.h"
#include "foundation/testing/fake_ports.h"
#include "platform/dialogs/file_dialog.h"
#include "platform/testing/temp_folder.h"
#include "shell/dialogs/file_name_modes.h"

namespace kv {
namespace {

using testing::TEngineHarness;

constexpr std::int16_t ManagerF(int n) { return FunctionKeyCode(n); }
constexpr std::int16_t ManagerShiftF(int n) { return FunctionKeyCode(10 + n); }
constexpr std::int16_t kManagerYes = FunctionKeyCode(5);
constexpr std::int16_t kManagerNo = FunctionKeyCode(6);

// The file manager over a folder of drawings (path slot 0) and one of templates (slot 1); every
// name is typed ahead into the key buffer, as a macro gives it, so no dialog shows.
class FileManagerTest : public ::testing::Test {
 protected:
  FileManagerTest() {
    registered = RegisterFileMenuModes() && RegisterFileNameModes();
    SetPath(0, drawings.Dir() + "/");
    SetPath(1, templates.Dir() + "/");
  }
  ~FileManagerTest() override { platform::HeadlessFileDialog().script.clear(); }

  // Keys, and texts followed by Enter, into the key buffer, in order.
  struct TTyped {
    TTyped(std::int16_t key) : keys{key} {}  // NOLINT: a key stands as it is
    TTyped(const char* text) {               // NOLINT
      for (const char* c = text; *c; ++c) keys.push_back(static_cast<unsigned char>(*c));
      keys.push_back(13);
    }
    std::vector<std::int16_t> keys;
  };
  void Type(std::initializer_list<TTyped> typed) {
    for (const TTyped& t : typed)
      for (std::int16_t k : t.keys) ASSERT_TRUE(PushKey(k));
  }
  // Runs the file manager on what was typed; it must have left at the end.
  void RunTyped() {
    h.ClearShown();
    h.Run(kFileManagerMode);
    EXPECT_EQ(h.Frames(), std::vector<std::int16_t>{0});
  }
  bool Shown(const std::string& text) const {
    const std::vector<std::string> infos = h.InfoTexts();
    return std::find(infos.begin(), infos.end(), text) != infos.end();
  }

  TEngineHarness h;
  testing::FakeInputLine inputLine;
  testing::TTempFolder drawings{"kv_fm_drw"};
  testing::TTempFolder templates{"kv_fm_tpl"};
  bool registered = false;
};

TEST_F(FileManagerTest, TheKeysOfferTheThreeCommandsAndTheKindsWithTheDrawingsChosen) {
  ASSERT_TRUE(registered);
  h.Run(kFileManagerMode);
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0, kFileManagerMode, 11, 3}));
  EXPECT_EQ(KeyMenuState().menuNumber, 379);
  const auto label = [](int n) { return std::string(GetKey(n)->label.View()); };
  EXPECT_EQ(label(6), "*VX6    ");
  EXPECT_EQ(label(5), " BAK    ");
  EXPECT_EQ(label(12), " TXT    ");
  h.Key(ManagerShiftF(1));
  h.Run();
  EXPECT_EQ(label(6), " VX6    ");
  EXPECT_EQ(label(11), "*LST    ");
  h.Key(kBackKey);
  h.Run();
  EXPECT_EQ(h.Frames(), std::vector<std::int16_t>{0});
}

TEST_F(FileManagerTest, CopiesAndRefusesTheSameFileAndAsksBeforeOverwriting) {
  ASSERT_TRUE(registered);
  drawings.Write("A.VX6", "drawing A");
  // A to B, then the next source is not given and the menu is left.
  Type({ManagerF(1), "A", "B", kBackKey, kBackKey});
  RunTyped();
  EXPECT_EQ(drawings.Read("B.VX6"), "drawing A");
  EXPECT_EQ(GetPath(0), drawings.Dir() + "/");

  // B onto B.
  Type({ManagerF(1), "B", "B", kBackKey});
  RunTyped();
  EXPECT_TRUE(Shown("{1825}"));

  // B onto A asks; No keeps A; Yes overwrites it.
  drawings.Write("B.VX6", "drawing B");
  Type({ManagerF(1), "B", "A"});
  h.Run(kFileManagerMode);
  // The target as the system names it: upper-cased.
  std::string target = drawings.Dir() + "/A.VX6";
  for (char& c : target) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(inputLine.text, "{282}" + target + "{96}{1339}");
  for (std::int16_t key : {kManagerNo, kBackKey, kBackKey}) h.Key(key);
  h.Run();
  EXPECT_EQ(h.Frames(), std::vector<std::int16_t>{0});
  EXPECT_EQ(drawings.Read("A.VX6"), "drawing A");
  Type({ManagerF(1), "B", "A", kManagerYes, kBackKey, kBackKey});
  RunTyped();
  EXPECT_EQ(drawings.Read("A.VX6"), "drawing B");
}

TEST_F(FileManagerTest, RenamesButNeverOntoADrawingInUse) {
  ASSERT_TRUE(registered);
  drawings.Write("A.VX6", "drawing A");
  drawings.Write("C.VX$", "open elsewhere");
  Type({ManagerF(3), "A", "C", kBackKey});
  RunTyped();
  EXPECT_TRUE(Shown("{2367}"));
  EXPECT_EQ(drawings.Read("A.VX6"), "drawing A");
  EXPECT_FALSE(std::filesystem::exists(drawings.Path("C.VX6")));

  Type({ManagerF(3), "A", "D", kBackKey, kBackKey});
  RunTyped();
  EXPECT_FALSE(std::filesystem::exists(drawings.Path("A.VX6")));
  EXPECT_EQ(drawings.Read("D.VX6"), "drawing A");
}

TEST_F(FileManagerTest, DeletesOnlyAfterYes) {
  ASSERT_TRUE(registered);
  drawings.Write("B.VX6", "drawing B");
  Type({ManagerF(2), "B", kManagerNo, kBackKey, kBackKey});
  RunTyped();
  EXPECT_TRUE(std::filesystem::exists(drawings.Path("B.VX6")));
  Type({ManagerF(2), "B", kManagerYes, kBackKey, kBackKey});
  RunTyped();
  EXPECT_FALSE(std::filesystem::exists(drawings.Path("B.VX6")));
  EXPECT_TRUE(Shown("{1008}B.VX6{1005}"));
}

TEST_F(FileManagerTest, TemplatesAreNotRenamed) {
  ASSERT_TRUE(registered);
  templates.Write("T.LST", "template");
  Type({ManagerShiftF(1), ManagerF(3), kBackKey});
  RunTyped();
  EXPECT_TRUE(Shown("{1014}"));
  EXPECT_EQ(templates.Read("T.LST"), "template");
}

// A source chosen in another folder moves the kind's folder there, as the file input does; leaving
// the target's input with Shift+F10 puts it back.
TEST_F(FileManagerTest, LeavingAFileInputPutsTheKindsFolderBack) {
  ASSERT_TRUE(registered);
  testing::TTempFolder elsewhere{"kv_fm_other"};
  elsewhere.Write("X.VX6", "drawing X");
  platform::HeadlessFileDialog().Choose(elsewhere.Path("X.VX6"));
  h.Run(kFileManagerMode);
  h.Key(ManagerF(1));
  h.Run();
  // The source is chosen in the dialog; the target's input waits for the dialog, which cancels.
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0, kFileManagerMode, 11, 3}));
  EXPECT_EQ(GetPath(0), drawings.Dir() + "/");
  h.Key(kBackKey);
  h.Run();
}

TEST(FileManagerCopy, NoRoomIsSaidAndNothingCopied) {
  testing::TEngineHarness h;
  testing::TTempFolder folder{"kv_fm_room"};
  folder.Write("S.VX6", "source");
  EXPECT_EQ(CopyFileWithCheck(folder.Path("S.VX6"), folder.Path("T.VX6")), 0);
  EXPECT_EQ(folder.Read("T.VX6"), "source");
  // A target where no file system is: no room can be had there.
  EXPECT_EQ(CopyFileWithCheck(folder.Path("S.VX6"), std::string(5000, 'x')), 1);
  const std::vector<std::string> infos = h.InfoTexts();
  ASSERT_FALSE(infos.empty());
  EXPECT_EQ(infos.back(), "{1338}");
}

TEST(FileManagerCopy, OnlyDrawingsAreInUse) {
  testing::TTempFolder folder{"kv_fm_use"};
  folder.Write("P.VX$", "");
  EXPECT_TRUE(IsDrawingInUse(folder.Path("P"), Msg(274)));
  EXPECT_FALSE(IsDrawingInUse(folder.Path("Q"), Msg(274)));
  EXPECT_FALSE(IsDrawingInUse(folder.Path("P"), Msg(308)));
}

}  // namespace
}  // namespace kv
