// The macro dialog box on the headless display: the field walk of mode 1090, mode 1089 from a
// macro, the capacities and the screen put back at the end.
#include "macro/dialogs/macro_dialog_box.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "display/devices/gdt_device.h"
#include "display/testing/device_image.h"
#include "display/testing/headless_display.h"
#include "database/drawing/drawing_lengths.h"
#include "engine/ports/macro.h"
#include "foundation/text/length_parse.h"
#include "foundation/modes/sub_mode_requests.h"
#include "macro/run_macro/run_macro_command.h"
#include "macro/testing/macro_harness.h"

namespace kv::macro_dialog_box_test {
namespace {

class MacroDialogBox : public ::testing::Test, public testing::TMacroHarness {
 protected:
  MacroDialogBox() : display(640, 480, false) { MacroRunFields().currentDialog = 0; }
  using testing::TMacroHarness::Run;

  // A box of five text fields, one above the other, field n holding "f<n>".
  void DefineFiveFields() {
    ASSERT_TRUE(BeginMacroDialog(100, 400, 420, 120, 1, 1, 5));
    ASSERT_TRUE(SetDialogText(1, 110, 380, "Rozměry"));
    ASSERT_TRUE(SetDialogButton(1, 300, 130, "OK", "Potvrdit"));
    for (int n = 1; n <= 5; ++n) {
      TDialogField f;
      f.kind = kDialogFieldText;
      f.x = 110;
      f.y = static_cast<std::int16_t>(360 - n * 40);
      f.label = TShortString("Pole " + std::to_string(n));
      f.labelColumns = 8;
      f.width = 12;
      f.text = TShortString("f" + std::to_string(n));
      ASSERT_TRUE(SetDialogField(n, f));
    }
  }

  // Mode 1090 entered on field `from` with the keys given; the key it left with, or -1 while it
  // still runs.
  int Edit(int from, std::initializer_list<std::int16_t> keys) {
    SetDialogCurrentField(from);
    Keys(keys);
    request = TMode1090Request{};
    request.word = -1;
    Run(kMacroDialogMode, &request);
    return request.word;
  }

  testing::THeadlessDisplay display;
  TMode1090Request request;
};

TEST_F(MacroDialogBox, TheFieldWalkOfMode1090) {
  DefineFiveFields();
  ShowMacroDialog();
  struct Case {
    int from;
    std::initializer_list<std::int16_t> keys;
    int left;  // -1: the mode still asks
    int current;
  } const cases[] = {
      {5, {9}, -1, 1},       // Tab on the last field goes round to the first and stays
      {1, {271}, -1, 5},     // Shift+Tab on the first goes to the last
      {3, {13}, 13, 4},      // Enter leaves with its key, the next field current
      {3, {336}, 336, 4},    // Down as Enter
      {1, {328}, 328, 5},    // Up leaves, the previous field current
      {4, {4202}, 4202, 2},  // a click on field 2
      {2, {4206}, 4206, 2},  // a click code beyond the fields changes nothing
      {2, {9, 9, 13}, 13, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from);
    const int left = Edit(c.from, c.keys);
    if (c.left < 0) {
      EXPECT_TRUE(Waiting());
      const std::vector<std::int16_t> frames = Frames();
      EXPECT_NE(std::find(frames.begin(), frames.end(), kMacroDialogMode), frames.end());
      EXPECT_NE(std::find(frames.begin(), frames.end(), 8), frames.end());  // the text field's editor
      ASSERT_TRUE(MacroDialogPort().MacroDialogOpen());
      Key(27);
      Key(27);
      Run();
    } else {
      EXPECT_EQ(left, c.left);
    }
    EXPECT_EQ(GetDialogCurrentField(), c.current);
  }
  // Escaping keeps the value; a text typed and left by Tab is the field's.
  Edit(3, {'x', 'y', 27});
  EXPECT_EQ(GetDialogText(3).View(), "f3");
  Edit(3, {8, 8, 'K', 'u', 9, 27, 27});
  EXPECT_EQ(GetDialogText(3).View(), "Ku");
  EXPECT_EQ(GetDialogText(4).View(), "f4");
  EndMacroDialog();
}

// A number typed into a field and left with Tab is the field's value, as in any dialog; one left
// with Esc is not.
TEST_F(MacroDialogBox, ANumberLeftWithTabIsKeptAndOneLeftWithEscIsNot) {
  ASSERT_TRUE(BeginMacroDialog(100, 400, 420, 120, 0, 0, 2));
  TDialogField f;
  f.kind = kDialogFieldLength;
  f.x = 110;
  f.y = 300;
  f.width = 10;
  f.labelColumns = 6;
  f.label = "Delka";
  ASSERT_TRUE(SetDialogField(1, f));
  f.kind = kDialogFieldInteger;
  f.y = 250;
  f.integer = 4;
  ASSERT_TRUE(SetDialogField(2, f));
  ShowMacroDialog();
  double expected = 0;
  ASSERT_TRUE(ParseLengthInput("2.5", CurrentLengthUnitSystem(), expected));
  EXPECT_EQ(Edit(1, {'2', '.', '5', 9, '1', '2', 271, 27, 27}), 27);
  EXPECT_FLOAT_EQ(GetDialogReal(1), static_cast<float>(expected));
  EXPECT_EQ(GetDialogInteger(2), 12);
  EXPECT_EQ(Edit(2, {'9', 27, 27}), 27);
  EXPECT_EQ(GetDialogInteger(2), 12);
  EndMacroDialog();
}

TEST_F(MacroDialogBox, CapacitiesAndKindsOutsideTheirRangeDefineNothing) {
  EXPECT_FALSE(BeginMacroDialog(0, 100, 100, 0, 21, 0, 0));
  EXPECT_FALSE(BeginMacroDialog(0, 100, 100, 0, 0, 31, 0));
  EXPECT_FALSE(BeginMacroDialog(0, 100, 100, 0, 0, 0, 31));
  EXPECT_EQ(CurrentMacroDialog(), nullptr);
  DefineFiveFields();
  TDialogField f;
  f.kind = kDialogFieldInteger;
  EXPECT_FALSE(SetDialogField(31, f));
  EXPECT_FALSE(SetDialogField(0, f));
  EXPECT_FALSE(SetDialogText(31, 0, 0, "x"));
  EXPECT_FALSE(SetDialogButton(21, 0, 0, "x", ""));
  f.kind = static_cast<TDialogFieldKind>(7);
  EXPECT_FALSE(SetDialogField(2, f));
  EXPECT_EQ(GetDialogFieldKind(2), kDialogFieldText);
  EXPECT_EQ(GetDialogFieldKind(31), 0);
  EXPECT_FALSE(SetDialogFieldInteger(31, 4));
  // A label keeps 20 characters.
  f.kind = kDialogFieldYesNo;
  f.label = "123456789012345678901234";
  f.yesNo = 3;
  ASSERT_TRUE(SetDialogField(2, f));
  EXPECT_EQ(CurrentMacroDialog()->fields[2].label.Length(), 20);
  EXPECT_EQ(GetDialogYesNo(2), 1);
}

// Boxes nest: the end of the inner one makes the outer current again, as the run-macro command
// expects of currentDialog.
TEST_F(MacroDialogBox, TheEndMakesTheBoxBeforeCurrentAgain) {
  DefineFiveFields();
  const std::int32_t outer = MacroRunFields().currentDialog;
  ASSERT_TRUE(BeginMacroDialog(10, 10, 50, 50, 0, 0, 1));
  EXPECT_NE(MacroRunFields().currentDialog, outer);
  EndMacroDialog();
  EXPECT_EQ(MacroRunFields().currentDialog, outer);
  EXPECT_EQ(GetDialogText(1).View(), "f1");
  EndMacroDialog();
  EXPECT_EQ(MacroRunFields().currentDialog, 0);
}

TEST_F(MacroDialogBox, TheScreenUnderTheBoxComesBackPixelForPixel) {
  for (int i = 0; i < 30; ++i) DeviceFillRect(static_cast<std::int16_t>(i * 20), 0, static_cast<std::int16_t>(i * 20 + 9), 470, static_cast<std::int16_t>(i % 15 + 1));
  const testing::TDeviceImage before = testing::DeviceImage(640, 480);
  ASSERT_FALSE(before.empty());
  DefineFiveFields();
  ShowMacroDialog();
  const testing::TDeviceImage shown = testing::DeviceImage(640, 480);
  testing::WriteDeviceShot(shown, 640, 480, "macro_dialog_box");
  EXPECT_NE(shown, before);
  // The screen elements see the box: its area, a field and the button under the pointer.
  TIntRect area{};
  ASSERT_TRUE(MacroDialogAreaPort().MacroDialogArea(area));
  EXPECT_EQ(area.x, 100);
  EXPECT_EQ(area.y, 120);
  EXPECT_EQ(MacroDialogPort().MacroDialogItemAt(115, 361 - 2 * 40, 0), 4202);
  EXPECT_EQ(MacroDialogPort().MacroDialogItemAt(305, 133, 0), 4001);
  EXPECT_EQ(MacroDialogPort().MacroDialogItemHint(4001), "Potvrdit");
  EXPECT_EQ(MacroDialogPort().MacroDialogItemAt(600, 10, 0), 0);
  EndMacroDialog();
  EXPECT_EQ(testing::DeviceImage(640, 480), before);
  EXPECT_FALSE(MacroDialogPort().MacroDialogOpen());
}

// C159 yields mode 1089, which pops the variable, runs the box and writes the key it left with.
TEST_F(MacroDialogBox, AMacroWaitsForTheBoxAndGetsTheKey) {
  DefineFiveFields();
  ShowMacroDialog();
  SetDialogCurrentField(2);
  Text("Kuchyň", true);
  Start("PUSH4 30000\nCALLC 159\nHALT\n.stack 40000\n");
  EXPECT_EQ(Var<std::int16_t>(30000), 13);
  EXPECT_EQ(GetDialogCurrentField(), 3);
  EXPECT_EQ(Depth(), 0);
}

}  // namespace
}  // namespace kv::macro_dialog_box_test
