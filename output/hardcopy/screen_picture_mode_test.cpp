// Modes 395 and 396 on the display harness: the area choice and its messages, the keys that the
// secondary area and the box area bring, the clipboard's repeated windows, the overwrite question,
// the hard copy's result messages, the ignored parameter, the drawing-named box against a golden
// bitmap, and the options mode writing back to its caller.
#include "output/hardcopy/screen_picture_mode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "database/drawing/drawing_defaults.h"
#include "database/drawing/zoom_table.h"
#include "display/devices/gdt_device.h"
#include "display/pipeline/view_window.h"
#include "display/testing/display_harness.h"
#include "files/file_menu.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/paths.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/testing/fake_ports.h"
#include "foundation/testing/source_dir.h"
#include "platform/desktop/clipboard.h"
#include "platform/dialogs/message_box.h"
#include "platform/pictures/bmp_file.h"
#include "platform/testing/temp_folder.h"

namespace kv {
namespace {
namespace screen_picture_test {

constexpr int kWidth = 160, kHeight = 120;
constexpr std::int16_t F(int n) { return static_cast<std::int16_t>(kKeyF1 + n - 1); }
constexpr std::int16_t S(int n) { return static_cast<std::int16_t>(kKeyShiftF1 + n - 1); }

// Puts each test on a 160 by 120 screen with zoom 1 and origin 0, and swaps the file dialog,
// message boxes and clipboard for fakes. The harness is declared first, so it exists before the
// other members and outlives them.
class ScreenPicture : public ::testing::Test {
 protected:
  ScreenPicture() {
    RegisterScreenPictureModes();
    DefaultZoomTable(ZoomTable());
    ZoomTable().SetStep(0);
    ZoomTable().SetCurrentFactor(1);
    ZoomTable().SetOrigin(0, 0);
    UpdateViewWindow();
    Sys().drawingName = "PLAN";
    DeviceSetPaletteRGB(0, 0, 0, 0);
    DeviceSetPaletteRGB(1, 255, 255, 255);
    DeviceSetPaletteRGB(2, 200, 0, 0);
    DeviceSetPaletteRGB(3, 0, 0, 200);
    // Overlapping rectangles in distinct colours, so that a copy with shifted or flipped content
    // would differ from the golden bitmap.
    DeviceFillRect(0, 0, kWidth - 1, kHeight - 1, 0);
    DeviceFillRect(10, 10, 60, 50, 1);
    DeviceFillRect(40, 30, 130, 100, 2);
    DeviceFillRect(25, 90, 35, 115, 3);
    // Mode 504 is the file dialog: the fake logs what it was asked and leaves at once. It hands
    // out the chosen name for as many calls as answers says and cancels after that; with answers 1
    // the second dialog gets status 2.
    UnregisterMode(504);
    RegisterMode(504, DefineMode<char, TOpenFileRequest>(
                          [this](char&, TOpenFileRequest& b) {
                            dialogs.push_back(std::string(b.name->View()) + " " + std::to_string(b.pathSlot) + " " +
                                              std::to_string(b.filterMessage) + " " +
                                              std::to_string(b.titleMessage));
                            const bool answer = dialogs.size() <= answers;
                            b.status = answer ? 0 : 2;
                            b.key = answer ? 0 : kBackKey;
                            *b.fullName = TShortString(answer ? chosen : std::string());
                            return kModeLeave;
                          },
                          [](char&, TOpenFileRequest&) { return kModeLeave; }));
    clipboardBefore = platform::InstallClipboard(&clipboard);
  }
  // The former clipboard goes back before the members, and with them the fake one, are destroyed.
  ~ScreenPicture() override { platform::InstallClipboard(clipboardBefore); }

  testing::TDisplayHarness h{kWidth, kHeight};
  testing::TTempFolder folder{"kv_screen_picture"};
  testing::FakeMessageBoxes boxes;
  platform::THeadlessClipboard clipboard;
  platform::TClipboard* clipboardBefore = nullptr;
  std::vector<std::string> dialogs;
  std::string chosen;
  std::size_t answers = 0;
};

// The mode starts with the window chosen, area 1. The keys lead to 2, through 0 to 2, to 1, and
// through 0 to 2 again; each fallback shows two messages, which makes six for four presses.
TEST_F(ScreenPicture, ChoosingTheChosenAreaAgainFallsBackToTheWindowByCorners) {
  h.Keys({F(2), F(2), F(1), F(1), kBackKey});
  h.Run(kScreenPictureMode);
  EXPECT_EQ(h.InfoTexts(), (std::vector<std::string>{"{2591}", "{2596}", "{2591}", "{2590}", "{2596}", "{2591}"}));
  EXPECT_EQ(h.Frames(), std::vector<std::int16_t>{0});
}

TEST_F(ScreenPicture, TheSecondaryAreaAndTheBoxBringTheirKeys) {
  // Without the secondary area F4 has no label and does nothing.
  h.Keys({F(4)});
  h.Run(kScreenPictureMode);
  EXPECT_FALSE(GetKey(4)->set);
  EXPECT_TRUE(GetKey(6)->set);
  EXPECT_FALSE(GetKey(13)->set);
  EXPECT_TRUE(h.InfoTexts().empty());
  // The box at a point: printer and clipboard go, Shift+F3 comes.
  h.Keys({F(3)});
  // Carries on in the mode that is still open from the first run, so the box choice adds to the
  // same state.
  h.Run();
  EXPECT_FALSE(GetKey(6)->set);
  EXPECT_FALSE(GetKey(10)->set);
  EXPECT_TRUE(GetKey(13)->set);
  h.Key(kBackKey);
  h.Run();
  EXPECT_EQ(h.Frames(), std::vector<std::int16_t>{0});
}

// Four points make two windows without a second F10. The first back key ends the corner question
// and returns to the menu, the second leaves the mode.
TEST_F(ScreenPicture, TheClipboardKeepsAskingForWindowsUntilShiftF10) {
  h.Keys({F(2), F(10)});
  h.Point(10, 10);
  h.Point(30, 30);
  h.Point(50, 50);
  h.Point(70, 60);
  h.Keys({kBackKey, kBackKey});
  h.Run(kScreenPictureMode);
  EXPECT_EQ(clipboard.writes, 2);
  // The last window stays on the clipboard, both edges included: 70 - 50 + 1 is 21 and 60 - 50 + 1
  // is 11.
  EXPECT_EQ(clipboard.image.width, 21);
  EXPECT_EQ(clipboard.image.height, 11);
  EXPECT_EQ(h.Frames(), std::vector<std::int16_t>{0});
}

TEST_F(ScreenPicture, NoToTheOverwriteQuestionShowsTheDialogAgain) {
  chosen = folder.Path("old.bmp");
  folder.Write("old.bmp", "kept");
  // One answer for two dialogs: the first picks the existing file, No reopens the dialog, and the
  // second is cancelled back to the menu.
  answers = 1;
  boxes.answer = platform::kIdNo;
  h.Keys({S(2), kBackKey});
  h.Run(kScreenPictureMode);
  EXPECT_EQ(dialogs, (std::vector<std::string>{"PLAN 23 1965 1967", "PLAN 23 1965 1967"}));
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_NE(boxes.boxes[0].text.find("old.bmp"), std::string::npos);
  EXPECT_EQ(boxes.boxes[0].style, platform::kMbYesNo);
  EXPECT_EQ(folder.Read("old.bmp"), "kept");
  // Yes writes the drawing window over it.
  dialogs.clear();
  // Clearing the log also restarted the fake's count, so its next dialog is answered with the file
  // once more.
  boxes.answer = platform::kIdYes;
  answers = 1;
  h.Keys({S(2), kBackKey});
  h.Run(kScreenPictureMode);
  platform::TBmpImage written;
  ASSERT_TRUE(platform::DecodeBmp(folder.Read("old.bmp"), written));
  EXPECT_EQ(written.width, kWidth);
}

// The two file failures, 1 and 100, share message 2129; 7 is a code without a case.
TEST_F(ScreenPicture, EveryHardcopyResultHasItsMessage) {
  const struct {
    int result;
    std::int16_t message;
  } cases[] = {{0, 0}, {1, 2129}, {2, 2066}, {48, 2067}, {100, 2129}, {200, 2065}, {300, 2622}, {400, 2805}, {7, 0}};
  for (const auto& c : cases) EXPECT_EQ(HardcopyResultMessage(c.result), c.message) << c.result;
}

TEST_F(ScreenPicture, TheFileMenusParameterChangesNothing) {
  std::vector<std::vector<std::string>> shown;
  for (const bool withParameter : {false, true}) {
    // Without this the second round would compare the messages of both rounds with those of the
    // first.
    h.ClearShown();
    TMode395Request block;
    block.parameter = kFileMenuWindowDoorParameter;
    h.Keys({F(3), F(1), F(7)});
    h.Text("5");
    h.Key(kBackKey);
    h.Run(kScreenPictureMode, withParameter ? &block : nullptr);
    shown.push_back(h.InfoTexts());
  }
  EXPECT_EQ(shown[0], shown[1]);
  EXPECT_EQ(h.Frames(), std::vector<std::int16_t>{0});
}

TEST_F(ScreenPicture, ShiftF3WritesTheBoxAtThePointNamedAfterTheDrawing) {
  SetPath(0, folder.Path(""));
  // Message 1965 supplies the extension, so the file becomes PLAN.BMP in path 0.
  Hooks().messageText = [](int n) { return n == 1965 ? std::string(".BMP") : std::string(); };
  h.Keys({F(3), S(3)});
  // The box runs right and down from the point: near the top of the 120 rows, all 100 still fit.
  h.Point(20, 110);
  h.Key(kBackKey);
  h.Run(kScreenPictureMode);
  const std::string written = folder.Read("PLAN.BMP");

  platform::TBmpImage image;
  ASSERT_TRUE(platform::DecodeBmp(written, image));
  EXPECT_EQ(image.width, kScreenPictureBox);
  EXPECT_EQ(image.height, kScreenPictureBox);
  const std::string golden =
      testing::ReadFileBytes(testing::SourceDir() + "/output/testdata/screen_picture_box.bmp");
  ASSERT_FALSE(golden.empty());
  EXPECT_EQ(written, golden);
}

TEST_F(ScreenPicture, TheOptionsModeWritesBothValuesBackAfterEveryAnswer) {
  TMode396Request io;
  io.switchF = 1;
  io.value = 3;
  h.Key(F(2));
  // This run ends with the mode still open, so the values checked next were written back during
  // it, not on leaving. F2 turned F from 1 to 0 and left the 3 alone.
  h.Run(kHardcopyOptionsMode, &io);
  EXPECT_EQ(io.switchF, 0);
  EXPECT_EQ(io.value, 3);
  h.Key(F(1));
  h.Text("7");
  h.Key(kBackKey);
  h.Run();
  EXPECT_EQ(io.switchF, 0);
  EXPECT_EQ(io.value, 7);
  EXPECT_EQ(h.Frames(), std::vector<std::int16_t>{0});
}

}  // namespace screen_picture_test
}  // namespace
}  // namespace kv
