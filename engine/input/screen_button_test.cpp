/*
 * Checks the corners, the text cutting and the painting of buttons against a fake draw port that
 * records what it is asked to draw. Expected positions follow from its fixed character width of 8
 * pixels and from the default style. Each test that measures text or draws opens a fresh context
 * before it creates the fake.
 */
#include "engine/input/screen_button.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ports/display.h"
#include "foundation/testing/fresh_context.h"
#include "foundation/testing/port_fake.h"

namespace kv {
namespace {

// Records texts as "text <x> <s>" and one-pixel bars as "dot"; counts the other bars.
class FakeScreenDraw final : public testing::TPortFake<TScreenDrawPort> {
 public:
  void FillScreenBar(int x1, int y1, int x2, int y2, int colour) override {
    // Colour 8 is the default dot colour of the style. The one-pixel tip of an arrow has the text
    // colour 0 and therefore still counts as a bar.
    if (x1 == x2 && y1 == y2 && colour == 8) {
      ++dots;
    } else {
      bars.push_back({x1, y1, x2, y2, colour});
    }
  }
  void DrawScreenText(int x, int, std::string_view text, int, int) override {
    texts.push_back("text " + std::to_string(x) + " " + std::string(text));
  }
  int ScreenCharWidth() override { return 8; }
  std::int16_t PaneLayoutItemAt(int, int, int) override { return 0; }
  struct Bar {
    int x1, y1, x2, y2, colour;
  };
  std::vector<Bar> bars;
  std::vector<std::string> texts;
  int dots = 0;
};

TEST(ScreenButton, TextIsShortenedToFitAndStopsEmptyOnANarrowButton) {
  testing::FreshContext fresh;
  FakeScreenDraw draw;
  struct Case {
    int width;
    std::string_view text;
    std::string_view kept;
  } cases[] = {
      {40, "ABCDEFGHIJKLMNOP", "ABCDEFGHIJK"},  // 4 + 3.2 * 11 = 39.2 fits, 12 does not
      {200, "ABCDEFGHIJKLMNOPQRST", "ABCDEFGHIJKLMNOP"},  // cut to 16 first
      {2, "AB", ""},
      {-5, "AB", ""},
  };
  for (const Case& c : cases) {
    TScreenButton b;
    InitScreenButton(b, 10, 20, "F10X", 6001, 2, 16, c.width);
    SetScreenButtonText(b, c.text, "help");
    EXPECT_EQ(b.text, c.kept) << c.width;
    EXPECT_EQ(b.help, "help");
    EXPECT_EQ(b.hotkeyLabel, "F10");
    EXPECT_EQ(b.x2, 10 + c.width);
    EXPECT_EQ(b.y2, 36);
  }
}

TEST(ScreenButton, CornersPastSixteenBitsStayAtTheEdge) {
  TScreenButton b;
  // 32700 + 100 = 32800 is past the 16-bit range. Setting up a button asks no port, so no context
  // is opened.
  InitScreenButton(b, 32700, 0, "", 1, 0, 10, 100);
  EXPECT_EQ(b.x2, 32767);
}

TEST(ScreenButton, EraseAndInvalidateStopBeforeDrawing) {
  testing::FreshContext fresh;
  FakeScreenDraw draw;
  TScreenButton b;
  InitScreenButton(b, 0, 0, "", 1, 1, 10, 10);
  b.flags = kButtonErase;
  DrawScreenButton(b);
  ASSERT_EQ(draw.bars.size(), 1u);
  EXPECT_EQ(draw.bars[0].colour, ScreenButtonStyle().background);
  EXPECT_TRUE(draw.texts.empty());
  // Replaces the erase flag instead of adding to it, since erase would be handled first.
  b.flags = kButtonInvalidate;
  DrawScreenButton(b);
  EXPECT_EQ(b.x1 + b.y1 + b.x2 + b.y2, -4);
  EXPECT_EQ(draw.bars.size(), 1u);
}

TEST(ScreenButton, FlatButtonsShowLabelAndMarkWhenLabelsAreWide) {
  testing::FreshContext fresh;
  FakeScreenDraw draw;
  ScreenButtonStyle().flat = true;
  TScreenButton b;
  InitScreenButton(b, 10, 0, "F1", 1, 1, 16, 100);
  SetScreenButtonText(b, "Kreslit", "");
  b.pressed = 1;
  b.flags = 1;
  DrawScreenButton(b);
  // Without labels text and mark share x 13: corner 10, bevel 1 and 2 pixels of space.
  EXPECT_EQ(draw.texts, (std::vector<std::string>{"text 13 Kreslit", "text 13 *"}));
  draw.texts.clear();
  // 11 is the smallest width that shows labels. The text then moves three cells to 13 + 24 = 37
  // and the mark two cells to 13 + 16 = 29.
  ScreenButtonStyle().labelWidth = 11;
  DrawScreenButton(b);
  EXPECT_EQ(draw.texts, (std::vector<std::string>{"text 13 F1", "text 37 Kreslit", "text 29 *"}));
}

TEST(ScreenButton, BevelledButtonsCentreTheTextDrawArrowsAndDotDisabledFaces) {
  testing::FreshContext fresh;
  FakeScreenDraw draw;
  TScreenButton b;
  // Width 39 and height 19 give 40 by 20 pixels, because the far corners are inclusive.
  InitScreenButton(b, 0, 0, "", 1, 2, 19, 39);
  SetScreenButtonText(b, "OK", "");
  DrawScreenButton(b);
  EXPECT_EQ(draw.texts, std::vector<std::string>{"text 12 OK"});
  EXPECT_EQ(draw.bars.size(), 1u + 4u * 2u);  // the face, then four edges per bevel ring
  EXPECT_EQ(draw.dots, 0);

  draw.texts.clear();
  // Cleared so that the indexes below start at this drawing: bars 0 to 8 are the face and the
  // bevel, bar 9 is the tip.
  draw.bars.clear();
  SetScreenButtonText(b, std::string(1, kArrowUpChar), "");
  DrawScreenButton(b);
  EXPECT_TRUE(draw.texts.empty());
  // The face is 36 by 16 pixels: a triangle of 13 rows, its tip one pixel wide.
  ASSERT_EQ(draw.bars.size(), 9u + 13u);
  const auto& tip = draw.bars[9];
  const auto& base = draw.bars.back();
  EXPECT_EQ(tip.x1, tip.x2);
  EXPECT_EQ(base.y1, tip.y1 + 12);
  EXPECT_EQ(base.x2 - base.x1, 12);

  b.flags = kButtonDisabled;
  DrawScreenButton(b);
  // The checkerboard covers 288 of the 576 face pixels. Columns 9, 18, 27 and 36 and row 9 add 48
  // more, 336 in all, so the count lies strictly between half and the whole.
  EXPECT_GT(draw.dots, 36 * 16 / 2);
  EXPECT_LT(draw.dots, 36 * 16);
}

}  // namespace
}  // namespace kv
