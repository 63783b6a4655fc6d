// Texts and properties through recording callbacks, in a hand-made font whose every glyph is 10
// units wide and 10 high; Windows-font texts through a fake outline, and on the device.
#include "display/generators/text_generators.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "database/drawing/drawing_state.h"
#include "database/testing/fake_ports.h"
#include "display/devices/gdt_device.h"
#include "display/generators/testing/fake_text_fonts.h"
#include "display/generators/testing/generator_record.h"
#include "display/pipeline/device_mapping.h"
#include "display/pipeline/palette.h"
#include "display/pipeline/vectorise.h"
#include "display/pipeline/world_primitives.h"
#include "display/ports/output.h"
#include "display/testing/display_harness.h"
#include "display/testing/recording_display_list.h"
#include "foundation/core/system_variables.h"
#include "foundation/testing/fake_ports.h"
#include "foundation/testing/fresh_context.h"
#include "geometry/constants.h"
#include "geometry/testing/geometry_printers.h"

namespace kv {
namespace {

using kv::testing::VecNear;

// A font whose glyphs are all 10 wide in a cell 10 high: 'A' one stroke along its width, 'O' a
// circle of radius 5.
struct TTenUnitFont : testing::TFakeFontSet {
  // The argument 10 is the cell height, so a text of height 10 is drawn at scale 1 and one font
  // unit is one world unit.
  TTenUnitFont() : TFakeFontSet(10) {
    fonts.glyphs[{0, 'A'}] = {8, 10, 0, 0};
    // Start and end octant are both 0, which the interpreter takes as a full turn. The pen comes
    // back to where it began, so an 'O' does not advance the text.
    fonts.glyphs[{0, 'O'}] = {10, 5, 0x00, 0};
  }
};

// Line type 4 and overshoot 2 are set so that a test can tell whether they reach the strokes;
// glyphs are expected with 1 and 0 instead.
TEntityRecord TextOf(std::string_view characters, float height = 10) {
  TEntityRecord text;
  text.type = TEntityType::chars;
  text.txt = characters;
  text.txtsiz = height;
  text.aspect = 1;
  text.color = 3;
  text.width = 1;
  text.linetype = 4;
  text.ovrshut = 2;
  return text;
}

// Keeps the plot's segments apart from those of the segment callback, so that a test can tell
// which way a text went.
class TRecordedPlot final : public testing::TPortFake<TPlotStreamPort> {
 public:
  void PlotSegment(void*, const TVec3& from, const TVec3& to, std::int16_t) override { segments.push_back({from, to}); }
  struct TPlotted {
    TVec3 from, to;
  };
  std::vector<TPlotted> segments;
};

// The context is built from the record, so the record has to be declared before it.
struct TextGenerators : ::testing::Test {
  testing::FreshContext fresh;
  TTenUnitFont font;
  testing::TGeneratorRecord record;
  TDisplayContext ctx = testing::RecordingContext(record);

  // The record is emptied first, so the count returned is that of this text alone.
  std::size_t Draw(const TEntityRecord& text) {
    record = {};
    VectoriseText(ctx, text, 1, testing::RecordMarker, testing::RecordSegment, IdentityMatrix);
    return record.segments.size();
  }
};

TEST_F(TextGenerators, GlyphsOrPlaceholder) {
  struct TCase {
    const char* what;
    std::string_view characters;
    float height;
    std::int16_t minTextPix;
    bool textBoxes, plotTarget;
    std::size_t segments;  // the glyphs of "AAA" are 3, a placeholder 4
  };
  // The last row shows that the size is judged before the characters are looked at: a small text
  // without characters still gets the four sides of its box.
  const TCase cases[] = {
      {"exactly minTextPix pixels high", "AAA", 5, 10, false, false, 3},
      {"lower", "AAA", 4.99f, 10, false, false, 4},
      {"without minTextPix", "AAA", 0.001f, 0, false, false, 3},
      {"lower on a plot", "AAA", 4.99f, 10, false, true, 3},
      {"boxes asked for", "AAA", 50, 0, true, false, 4},
      {"boxes on a plot", "AAA", 50, 0, true, true, 0},
      {"empty", "", 50, 0, false, false, 0},
      {"empty and small", "", 1, 10, false, false, 4},
  };
  // At half a unit to the pixel a height of 5 is exactly 10 pixels, which is not below the limit,
  // while 4.99 is 9.98 pixels and falls under it.
  ctx.pixelSize = 0.5f;
  for (const TCase& c : cases) {
    ctx.minTextPix = c.minTextPix;
    ctx.textBoxes = c.textBoxes;
    ctx.plotTarget = c.plotTarget;
    EXPECT_EQ(Draw(TextOf(c.characters, c.height)), c.segments) << c.what;
  }
}

TEST_F(TextGenerators, WhatTheGlyphsAndThePlaceholderAreDrawnWith) {
  TEntityRecord text = TextOf("A");
  // The z of 1e30 must leave no trace either: the glyph is expected at height 4, the text's base.
  text.start = {std::numeric_limits<float>::quiet_NaN(), 7, 1e30f};
  text.base = 4;
  ASSERT_EQ(Draw(text), 1u);
  const auto& glyph = record.segments[0];
  EXPECT_THAT(glyph.from, VecNear(TVec3{0, 7, 4}, 1e-6f));  // a bad start coordinate becomes 0
  EXPECT_THAT(glyph.to, VecNear(TVec3{10, 7, 4}, 1e-6f));
  EXPECT_EQ(glyph.attributes.color, 3);
  EXPECT_EQ(glyph.attributes.linetype, 1);
  EXPECT_EQ(glyph.attributes.width, 1);
  EXPECT_EQ(glyph.attributes.ovrshut, 0);

  ctx.textBoxes = 1;
  // A positive style replaces the colour of the box; 0 and negative ones leave the text's own
  // colour, 3.
  for (const std::int16_t style : {0, -1, 9}) {
    ctx.textBoxStyle = style;
    ASSERT_EQ(Draw(text), 4u);
    EXPECT_EQ(record.segments[0].attributes.color, style > 0 ? style : 3) << style;
    EXPECT_EQ(record.segments[0].attributes.linetype, 1);
    EXPECT_THAT(record.segments[1].from, VecNear(TVec3{10, 7, 4}, 1e-5f));  // the corners as the view maps them
  }
}

TEST_F(TextGenerators, TextsOutsideTheViewInAnotherColourOrOfNoHeightAreNotDrawn) {
  TEntityRecord outside = TextOf("A");
  // The text is 10 wide and reaches from 995 to 1005, across the edge of the view; from 1001 on it
  // lies wholly beyond it.
  outside.start = {995, 0, 0};  // partly inside
  EXPECT_EQ(Draw(outside), 1u);
  outside.start = {1001, 0, 0};
  EXPECT_EQ(Draw(outside), 0u);

  ctx.colourFilterOn = 1;
  // Bit 4 of the first word admits colour 4, so a text of colour 3 is held back.
  ctx.colourFilter[0] = 1 << 4;  // colour 4 only
  EXPECT_EQ(Draw(TextOf("A")), 0u);
  ctx.colourFilterOn = 0;

  // Both ways of drawing are tried, since a box could be made from a bad height just as glyphs
  // could.
  for (const float height : {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
    EXPECT_EQ(Draw(TextOf("AO", height)), 0u) << height;
    ctx.textBoxes = 1;
    EXPECT_EQ(Draw(TextOf("AO", height)), 0u) << height;
    ctx.textBoxes = 0;
  }
  // A huge height is drawn, its circle in a bounded number of chords.
  EXPECT_GT(Draw(TextOf("AO", 1e30f)), 2u);
  // 'A' gives one stroke; the rest is the circle, whose chord step is held at no less than 1/1024
  // of a turn.
  EXPECT_LE(record.segments.size(), 2u + 1025u);
}

TEST_F(TextGenerators, TheUsersBreakEndsATextAfterTheCurrentCharacter) {
  testing::FakeBreak user;
  // The first answer lets the text go on and the second ends it, so two of the four strokes are
  // drawn.
  user.breaks = {kBreakNone, 1};
  ctx.checkBreak = 1;
  EXPECT_EQ(Draw(TextOf("AAAA")), 2u);
  EXPECT_EQ(ctx.breakState, 1);
}

TEST_F(TextGenerators, PropertiesTextsAndDimensionsAreRegistered) {
  RegisterTextGenerators();
  EXPECT_TRUE(HasDrawGenerator(TEntityType::chars));
  EXPECT_TRUE(HasDrawGenerator(TEntityType::property));
  EXPECT_TRUE(HasDrawGenerator(TEntityType::disTxt));

  TEntityRecord property;
  property.type = TEntityType::property;
  property.prop_str = "AA";
  property.prop_strt = {20, 30, 0};
  property.prop_size = 10;
  // A quarter turn makes the text run upwards: two glyphs of 10 units take the pen from y 30
  // through 40 to 50.
  property.prop_ang = HalfPi;
  property.color = 2;
  record = {};
  // Drawn through the vectoriser rather than by calling the property generator, so the
  // registration itself is put to use.
  VectoriseEntity(ctx, property, 1, testing::RecordMarker, testing::RecordSegment, IdentityMatrix, false);
  ASSERT_EQ(record.segments.size(), 2u);
  EXPECT_THAT(record.segments[0].from, VecNear(TVec3{20, 30, 0}, 1e-5f));
  EXPECT_THAT(record.segments[1].to, VecNear(TVec3{20, 50, 0}, 1e-4f));
}

TEST_F(TextGenerators, SingleCharactersAdvanceThePenWhenAsked) {
  float x = 1, y = 2;
  // Height 20 over a cell of 10 doubles the glyph's 10 units, so the pen stops at 1 + 20 = 21.
  // Without advance the stroke is drawn all the same but x stays 1, and the second call starts
  // from the same place.
  DrawTextChar(ctx, 'A', x, y, 20, 0, 1, 1, 0, 1, 0, false, IdentityMatrix, {}, testing::RecordSegment);
  EXPECT_EQ(x, 1);
  DrawTextChar(ctx, 'A', x, y, 20, 0, 1, 1, 0, 1, 0, true, IdentityMatrix, {}, testing::RecordSegment);
  EXPECT_FLOAT_EQ(x, 21);
  EXPECT_FLOAT_EQ(y, 2);
  EXPECT_EQ(record.segments.size(), 2u);
}

TEST_F(TextGenerators, WindowsFontTextsAreTheirOutlinesTurnedAndMovedToTheStart) {
  font.fonts.windowsFont = true;
  // A lone point, a unit square, then a contour that claims more points than are left.
  font.fonts.outline.points = {{7, 7}, {0, 0}, {1, 0}, {1, 1}, {0, 1}, {5, 5}};
  // The lone point has no side to draw, the square gives four, and the last contour asks for three
  // points where one is left and is dropped, which makes four segments in all.
  font.fonts.outline.contourSizes = {1, 4, 3};
  TEntityRecord text = TextOf("W");
  text.WinFontNum = 1;
  text.start = {10, 20, 0};
  // Turned by 90 degrees, the side from (0, 0) to (1, 0) runs from (10, 20) to (10, 21). The
  // fourth side is not in the points: it comes from closing the contour back to its first one.
  text.ang = HalfPi;
  ASSERT_EQ(Draw(text), 4u);
  EXPECT_THAT(record.segments[0].from, VecNear(TVec3{10, 20, 0}, 1e-5f));
  EXPECT_THAT(record.segments[0].to, VecNear(TVec3{10, 21, 0}, 1e-5f));
  EXPECT_THAT(record.segments[3].to, VecNear(TVec3{10, 20, 0}, 1e-5f));

  TRecordedPlot plot;
  ctx.plotTarget = 1;
  EXPECT_EQ(Draw(text), 0u);  // the plot's own output
  EXPECT_EQ(plot.segments.size(), 4u);

  font.fonts.windowsFont = false;  // a font that cannot be had draws nothing
  ctx.plotTarget = 0;
  EXPECT_EQ(Draw(text), 0u);
}

// A 16 x 16 window showing the world (0, 0) .. (15, 15) one unit per pixel, on a background of
// colour 15.
struct TextsOnTheDevice : ::testing::Test {
  // The harness has to stand before the constructor's body sets the window and the colours on it.
  testing::TDisplayHarness h{16, 16};
  TTenUnitFont font;
  TextsOnTheDevice() {
    SetWorldWindow(0, 0, 15, 15);
    ScreenColours()[0] = 15;
  }
  // The bits are fetched from the upper left corner to the lower right, so the top row comes first
  // while y counts upwards: Pixel(8, 12) reads row 3, byte 3 * 16 + 8 = 56.
  static int Pixel(int x, int y) {
    std::vector<std::uint8_t> bits(16 * 16);
    EXPECT_TRUE(DeviceGetBits(0, 15, 15, 0, bits));
    return bits[static_cast<std::size_t>((15 - y) * 16 + x)];
  }
};

TEST_F(TextsOnTheDevice, WindowsFontGlyphsAreFilledInTheTextColourWhereNothingRecordsThem) {
  font.fonts.windowsFont = true;
  font.fonts.outline.points = {{0, 0}, {8, 0}, {8, 8}, {0, 8}};
  font.fonts.outline.contourSizes = {4};
  TEntityRecord text = TextOf("W");
  text.WinFontNum = 1;
  text.start = {4, 4, 0};
  text.color = 5;
  // The outline is the square from (4, 4) to (12, 12), so (8, 8) is inside, (2, 2) outside and (4,
  // 8) on its left side. Filling shows as colour 5 inside; an inside still 15 means that outlines
  // at most were drawn.
  const struct {
    const char* what;
    bool displayList;
    std::int16_t mode;
    int inside;
    std::size_t recordedLines;
  } cases[] = {
      {"drawn", false, kModeDraw, 5, 0},
      {"exclusive-or", false, kModeExclusiveOr, 15, 0},
      {"recorded by the display list", true, kModeDraw, 15, 4},
  };
  for (const auto& c : cases) {
    // The cases share one window, so each has to start from a clean background.
    DeviceFillRect(0, 0, 15, 15, 15);
    testing::TRecordingDisplayList list;
    if (c.displayList) {
      SetCurrentDisplayListDriver(&list);
      Sys().displayListMode = 2;
    }
    testing::TGeneratorRecord record;
    TDisplayContext ctx = testing::RecordingContext(record);
    // With direct texts the outlines go straight to the view, which is why both callbacks below
    // can be null.
    ctx.directText = 1;
    VectoriseText(ctx, text, c.mode, nullptr, nullptr, IdentityMatrix);
    // The mode and the driver outlive this pass but the list does not, so both are put back before
    // it is destroyed.
    Sys().displayListMode = 0;
    SetCurrentDisplayListDriver(nullptr);
    EXPECT_EQ(Pixel(8, 8), c.inside) << c.what;
    EXPECT_EQ(Pixel(2, 2), 15) << c.what;
    std::size_t lines = 0;
    // The list keeps its calls as one string, so the recorded lines are counted by finding the
    // word again and again.
    for (std::size_t at = list.calls.find("line"); at != std::string::npos; at = list.calls.find("line", at + 1)) ++lines;
    EXPECT_EQ(lines, c.recordedLines) << c.what;
    if (c.mode == kModeExclusiveOr) {
      EXPECT_NE(Pixel(4, 8), 15) << "the outline";
    }
    if (c.displayList) {
      EXPECT_EQ(Pixel(4, 8), 15) << "the outline";
    }
  }
}

TEST_F(TextsOnTheDevice, TheTextCursorIsForkedAtBothEnds) {
  DeviceFillRect(0, 0, 15, 15, 15);
  CurrentEntityStyle().color = 5;
  // At scale 1 the blank's width makes the cell reach from (2, 2) to (8, 12), with its upright at
  // x = 5.
  font.metrics.blankWidth = 6;
  DrawTextCursor(0, kModeDraw, 2, 2, 10, 0, 0, 1);  // a cell 6 wide and 10 high
  EXPECT_EQ(Pixel(5, 7), 5);   // the upright through the middle
  EXPECT_EQ(Pixel(2, 2), 5);   // a lower corner
  EXPECT_EQ(Pixel(8, 12), 5);  // an upper corner
  // Halfway up and beside the upright nothing is drawn: the forks stay near the ends and the cell
  // has no sides.
  EXPECT_EQ(Pixel(3, 7), 15);
}

}  // namespace
}  // namespace kv
