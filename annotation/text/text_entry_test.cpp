// The texts menu through the engine: lines from the single-line editor aligned under the first,
// direct typing with its keys and limits, a fit between three points, a refused text on a locked
// layer, and the text position request.
#include "annotation/text/text_entry.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <string>
#include <vector>

#include "annotation/fonts/windows_font_attributes.h"
#include "annotation/testing/annotation_harness.h"
#include "commands2d/testing/undo_labels.h"
#include "database/undo/undo_journal.h"
#include "database/access/entity_access.h"
#include "database/access/extents.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/zoom_table.h"
#include "database/layers/layers.h"
#include "display/pipeline/redraw.h"
#include "display/pipeline/view_window.h"
#include "display/testing/device_image.h"
#include "foundation/modes/function_keys.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/text_builders.h"
#include "shell/text_style_bar_state.h"

namespace kv {
namespace {
namespace text_entry_test {

// The text height set in the drawing. Multiplied by the line factor it gives the step between
// lines, 10 * 1.5 = 15 units, from which the tests work out the expected line positions.
constexpr float kHeight = 10;
constexpr float kFactor = 1.5f;

class TextEntryTest : public ::testing::Test {
 protected:
  TextEntryTest() { Fresh(); }
  ~TextEntryTest() override { Close(); }
  // Does nothing when no harness exists yet, which is the case when the constructor calls Fresh.
  // The journals are closed while the harness is still alive, and they are opened again after the
  // next one has been built.
  void Close() {
    if (!harness_) return;
    CloseUndoJournals();
    harness_.reset();
  }
  // Gives a test a new engine and known text settings. It can be called again in the middle of a
  // test, because it closes the previous harness first. Settings that matter to one test, such as
  // direct typing, alignment or angle, are set by that test afterwards.
  void Fresh() {
    Close();
    harness_ = std::make_unique<testing::TAnnotationHarness>();
    InitUndoJournals();
    ClearUndoJournals();
    TDrawingSettings& d = DrawingSettings();
    d.SetString(settings_at::kTextFont, kSettingsFontNameMax, "ROMAN");
    d.SetReal(settings_at::kTextHeight, kHeight);
    d.SetReal(settings_at::kTextAspect, 1);
    d.SetReal(settings_at::kTextSlant, 0);
    d.SetShort(settings_at::kTextWidth, 4);
    d.SetReal(settings_at::kTextLineFactor, kFactor);
    // A value other than 0, so that a test can tell the 0 the mode sets while it runs from the 3
    // it has to give back.
    d.SetShort(settings_at::kPointInputSetting, 3);
    d.SetByte(settings_at::kTextsAsText, 0);
    // Base 2 and height 7 differ from each other and from the text height of 10, so a stored text
    // shows which setting each of its fields was filled from.
    d.SetDefaultBase(2);
    d.SetDefaultHeight(7);
    CurrentTextSettings() = DefaultTextSettings();
    ZoomTable().SetOrigin(0, 0);
    ZoomTable().SetCurrentFactor(1);
    UpdateViewWindow();
  }
  testing::TAnnotationHarness& h() { return *harness_; }
  // Collects the texts of the first layer in chain order. The tests index the result, so texts[0]
  // is expected to be the text stored first.
  std::vector<TEntityRecord> Texts() {
    std::vector<TEntityRecord> out;
    for (TEntityAddress a : h().Chain(h().layers[0])) {
      TEntityRecord r;
      if (ReadEntity(r, a) && r.type == TEntityType::chars) out.push_back(r);
    }
    return out;
  }
  // Counts a message in either form in which it can appear: as an engine call with its number, or
  // as an info text that equals the message's wording. A message shown in both forms would count
  // twice.
  int Infos(std::int16_t message) {
    const std::string wanted = "info " + std::to_string(message);
    int n = 0;
    for (const std::string& c : h().engine.calls) n += c == wanted;
    TShortString text;
    AssignMessageText(text, kShortStringMax, message);
    for (const std::string& shown : h().InfoTexts()) n += shown == text.View();
    return n;
  }
  static float Width(const TEntityRecord& r) { return TextWidthOf(r.txt, r.fontNum, r.txtsiz, r.aspect); }
  // The midpoint of the text's base line: from the start, half the width along the text's own
  // angle. A text 40 wide at 30 degrees has its centre 17.32 to the right of its start and 10
  // above it.
  static TVec3 Centre(const TEntityRecord& r) {
    const float w = Width(r) / 2;
    return MakeVec(r.start.x + w * std::cos(r.ang), r.start.y + w * std::sin(r.ang), 0);
  }
  void Typed(std::string_view text) {
    // The cast through unsigned char keeps codes above 127 positive; a signed char would turn them
    // into negative key numbers. The keys wait in the harness, so a test may type before it calls
    // Run.
    for (char c : text) h().Key(static_cast<std::int16_t>(static_cast<unsigned char>(c)));
  }
  bool GateTyping() { return h().Gate().TypingFlag(); }

 private:
  std::unique_ptr<testing::TAnnotationHarness> harness_;
};

TEST_F(TextEntryTest, CentredLinesFromTheEditorLieOnOneLineThroughTheFirstStart) {
  DrawingSettings().SetByte(settings_at::kDirectTyping, 0);
  DrawingSettings().SetShort(settings_at::kTextAlignment, 1);
  const float angle = static_cast<float>(std::numbers::pi / 6);
  DrawingSettings().SetReal(settings_at::kTextAngle, angle);
  h().Run(kTextsMenuMode);
  h().Point(100, 100);
  h().Text("ABC");
  h().Text("   ");  // stores nothing, but the next line is one lower
  h().Text("WIDE TEXT");
  // This first Back ends the entry of lines but not the mode. The second one, further down, leaves
  // the menu, and the settings can be checked in between.
  h().Key(kBackKey);
  h().Run();
  const std::vector<TEntityRecord> texts = Texts();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(testing::LastUndoLabel(), testing::UndoLabelOf(Msg(3272)));
  // The perpendicular through the first start, as the lines go down it.
  const TVec3 down = MakeVec(std::sin(angle), -std::cos(angle), 0);
  // Centred texts of different widths have different starts, so the midpoints are compared
  // instead. texts[1] is the third line entered, because the blank one stored nothing.
  const TVec3 first = Centre(texts[0]);
  const TVec3 third = Centre(texts[1]);
  EXPECT_NEAR(first.x, 100, 1e-3);
  EXPECT_NEAR(first.y, 100, 1e-3);
  // Two line steps are 2 * 10 * 1.5 = 30 units. At 30 degrees the way down is (0.5, -0.866), so
  // the third line's centre is expected near (115, 74.02).
  EXPECT_NEAR(third.x, 100 + down.x * 2 * kHeight * kFactor, 1e-3);
  EXPECT_NEAR(third.y, 100 + down.y * 2 * kHeight * kFactor, 1e-3);
  for (const TEntityRecord& r : texts) {
    EXPECT_FLOAT_EQ(r.txtsiz, kHeight);
    EXPECT_FLOAT_EQ(r.ang, angle);
    EXPECT_FLOAT_EQ(r.aspect, 1);
    EXPECT_FLOAT_EQ(r.slant, 0);
    EXPECT_EQ(r.font, "roman");
    EXPECT_FLOAT_EQ(r.base, 2);
    EXPECT_FLOAT_EQ(r.hite, 7);
    EXPECT_EQ(r.width, 4);
    EXPECT_EQ(r.WinFontNum, 0);
    TShortString style;
    ASSERT_TRUE(ReadTextStyleNameAttribute(r, style));
    EXPECT_EQ(style, "STANDARD");
  }
  // While the mode runs texts are never placeholders; leaving gives the settings back.
  EXPECT_EQ(DrawingSettings().Short(settings_at::kPointInputSetting), 0);
  h().Key(kBackKey);
  h().Run();
  // One frame with mode 0 means that the texts menu has come off the stack.
  EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0}));
  EXPECT_EQ(DrawingSettings().Short(settings_at::kPointInputSetting), 3);
  EXPECT_EQ(DrawingSettings().Byte(settings_at::kTextsAsText), 0);
}

TEST_F(TextEntryTest, ALockedLayerStoresNothingAndIsReportedOnce) {
  DrawingSettings().SetByte(settings_at::kDirectTyping, 0);
  TLayerRecord layer;
  ASSERT_TRUE(ReadLayer(h().layers[0], layer));
  // The lock is written to the layer record before the mode starts. The point and the text are
  // queued as for a normal entry, so the refusal comes when the text is to be stored.
  layer.owneratr = true;
  WriteLayer(layer);
  h().Point(100, 100);
  h().Text("ABC");
  h().Run(kTextsMenuMode);
  EXPECT_TRUE(Texts().empty());
  EXPECT_EQ(Infos(Msg(5041)), 1);
}

TEST_F(TextEntryTest, DirectTypingKeys) {
  DrawingSettings().SetByte(settings_at::kDirectTyping, 1);
  h().Point(50, 200);
  h().Run(kTextsMenuMode);
  EXPECT_TRUE(GateTyping());
  // The command shows the style bar, locked while a text is typed.
  EXPECT_TRUE(TextStyleBarState().shown);
  EXPECT_TRUE(TextStyleBarState().locked);
  // With nothing typed yet there is nothing to take back, so the key has to give message 222 and
  // leave the entry running.
  h().Key(testing::kBackspaceKey);
  h().Run();
  EXPECT_EQ(Infos(Msg(222)), 1);
  Typed("AB");
  // Takes back the "B", so that "AB" followed by "C" is stored as "AC".
  h().Key(testing::kBackspaceKey);
  Typed("C");
  h().Key(testing::kEnterKey);
  Typed("DE");
  h().Key(kBackKey);
  h().Run();
  const std::vector<TEntityRecord> texts = Texts();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].txt, "AC");
  EXPECT_EQ(texts[1].txt, "DE");
  EXPECT_NEAR(texts[0].start.x, 50, 1e-4);
  EXPECT_NEAR(texts[0].start.y, 200, 1e-4);
  EXPECT_NEAR(texts[1].start.x, 50, 1e-4);  // Enter at 0 degrees keeps x
  // One line step below the first line: 200 - 15 = 185.
  EXPECT_NEAR(texts[1].start.y, 200 - kHeight * kFactor, 1e-4);
  EXPECT_FALSE(TextStyleBarState().locked);
  EXPECT_TRUE(TextStyleBarState().shown);
  h().Key(kBackKey);
  h().Run();
  EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0}));
  EXPECT_FALSE(GateTyping());
  EXPECT_FALSE(TextStyleBarState().shown);
}

// What the typing showed gives way to the stored texts: once Enter and Shift+F10 have stored two
// lines the window is the one a full redraw paints, no echoed character or typing cursor left.
TEST_F(TextEntryTest, StoredLinesShowAsAFreshRedrawShowsThem) {
  DrawingSettings().SetByte(settings_at::kDirectTyping, 1);
  // These are pixels. This kHeight hides the text height of 10 for the rest of the test.
  constexpr int kWidth = 640, kHeight = 480;
  h().Point(50, 200);
  h().Run(kTextsMenuMode);
  Typed("Kavrel AW");
  h().Key(testing::kEnterKey);
  Typed("WMX 123");
  h().Key(kBackKey);
  h().Run();
  ASSERT_EQ(Texts().size(), 2u);
  // The picture has to be taken before the repaint, which would wipe away the very leftovers the
  // test looks for.
  const std::vector<std::uint8_t> shown = testing::DeviceImage(kWidth, kHeight);
  RepaintDrawing(0);
  RepaintDrawing(1);
  const std::vector<std::uint8_t> redrawn = testing::DeviceImage(kWidth, kHeight);
  // Comparing inside EXPECT_TRUE makes a failure print the picture instead of a long list of byte
  // values.
  EXPECT_TRUE(shown == redrawn) << testing::BitsPicture(shown, kWidth, kHeight);
  h().Key(kBackKey);
  h().Run();
}

TEST_F(TextEntryTest, EnterAtAnAngleFollowsTheLineFeedAndATransparentKeyRunsAsACommand) {
  DrawingSettings().SetByte(settings_at::kDirectTyping, 1);
  const float angle = static_cast<float>(std::numbers::pi / 6);
  DrawingSettings().SetReal(settings_at::kTextAngle, angle);
  h().Point(50, 200);
  Typed("A");
  h().Key(testing::kEscapeKey);  // the window is drawn again; the text goes on
  Typed("B");
  h().Key(testing::kEnterKey);
  Typed("C");
  h().Key(kBackKey);
  h().Run(kTextsMenuMode);
  // Escape reached the engine as a global command while a text was being typed. That the first
  // text is still "AB" shows that the entry went on afterwards with its characters kept.
  EXPECT_EQ(h().GlobalCommands(), (std::vector<std::int16_t>{testing::kEscapeKey}));
  const std::vector<TEntityRecord> texts = Texts();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].txt, "AB");
  EXPECT_EQ(texts[1].txt, "C");
  const float step = kHeight * kFactor;
  // The step of 15 turned by 30 degrees moves the start 7.5 to the right and 12.99 down, to about
  // (57.5, 187.01).
  EXPECT_NEAR(texts[1].start.x, 50 + std::sin(angle) * step, 1e-4);
  EXPECT_NEAR(texts[1].start.y, 200 - std::cos(angle) * step, 1e-4);
}

// Three limits in one text: 133 characters pass silently, the 134th brings message 67 but is still
// taken, and the 256th brings message 223 and is dropped.
TEST_F(TextEntryTest, TypedTextLimits) {
  DrawingSettings().SetByte(settings_at::kDirectTyping, 1);
  h().Point(0, 200);
  Typed(std::string(133, 'I'));
  h().Run(kTextsMenuMode);
  EXPECT_EQ(Infos(Msg(67)), 0);
  Typed("I");
  h().Run();
  EXPECT_EQ(Infos(Msg(67)), 1);
  // 134 + 121 = 255, the longest text that is kept, so message 223 must not have come yet.
  Typed(std::string(121, 'I'));
  h().Run();
  EXPECT_EQ(Infos(Msg(223)), 0);
  Typed("J");  // the 256th
  h().Key(kBackKey);
  h().Run();
  EXPECT_EQ(Infos(Msg(223)), 1);
  const std::vector<TEntityRecord> texts = Texts();
  ASSERT_EQ(texts.size(), 1u);
  // The refused "J" is missing and the 255 characters before it are stored unchanged.
  EXPECT_EQ(texts[0].txt, std::string(255, 'I'));
}

TEST_F(TextEntryTest, AFittedTextEndsAtTheSecondPointUntilShiftF9) {
  DrawingSettings().SetByte(settings_at::kDirectTyping, 0);
  // Key 18 starts the fit: the first two points give the ends of the base line and the third the
  // height.
  h().Key(FunctionKeyCode(18));
  h().Point(20, 20);
  h().Point(30, 20);
  h().Point(25, 20);  // on the base line: refused
  h().Run(kTextsMenuMode);
  EXPECT_EQ(Infos(Msg(1684)), 1);
  // After the refusal just the third point is given again; the two ends of the base line are kept.
  h().Point(25, 26);
  h().Text("");  // an empty line: the aspect stays
  h().Run();
  EXPECT_TRUE(Texts().empty());
  EXPECT_FLOAT_EQ(DrawingSettings().Real(settings_at::kTextAspect), 1);
  h().Key(kBackKey);
  h().Key(FunctionKeyCode(19));  // the height the empty fit took goes back too
  h().Key(FunctionKeyCode(18));
  h().Point(20, 20);
  h().Point(30, 20);
  h().Point(25, 26);
  h().Text("HELLO");
  h().Key(kBackKey);
  h().Run();
  const std::vector<TEntityRecord> texts = Texts();
  ASSERT_EQ(texts.size(), 1u);
  // The height is the distance of the third point from the base line, 26 - 20 = 6. The aspect is
  // then whatever makes "HELLO" fill the 10 units from x = 20 to x = 30.
  EXPECT_NEAR(texts[0].txtsiz, 6, 1e-4);
  EXPECT_NEAR(texts[0].start.x + Width(texts[0]), 30, 1e-4);
  EXPECT_NEAR(texts[0].start.y, 20, 1e-4);
  h().Key(FunctionKeyCode(19));
  h().Run();
  EXPECT_FLOAT_EQ(DrawingSettings().Real(settings_at::kTextHeight), kHeight);
  EXPECT_FLOAT_EQ(DrawingSettings().Real(settings_at::kTextAspect), 1);
  EXPECT_FLOAT_EQ(DrawingSettings().Real(settings_at::kTextAngle), 0);
}

TEST_F(TextEntryTest, TheFontTableHoldsEveryCodeButTheBlankInOneStep) {
  PlaceFontTable(MakeVec(0, 300, 0));
  const std::vector<TEntityRecord> texts = Texts();
  // The codes 33 to 255 make 255 - 33 + 1 = 223 texts.
  ASSERT_EQ(texts.size(), 223u);
  EXPECT_EQ(testing::LastUndoLabel(), testing::UndoLabelOf(Msg(3272)));
  // The table has 32 columns, one text height apart, and its rows are one line step apart,
  // starting with code 32. Code 64 is 2 * 32 + 0, so it lies in column 0 of the second row at y =
  // 300 - 15 = 285; code 255 is 7 * 32 + 31, column 31 of the seventh row at y = 300 - 90 = 210.
  struct Case {
    int code;
    float x, y;
  } cases[] = {{33, kHeight, 300}, {63, 31 * kHeight, 300}, {64, 0, 300 - 1.5f * kHeight},
               {255, 31 * kHeight, 300 - 6 * 1.5f * kHeight}};
  for (const Case& c : cases) {
    // Finds the text by its code, so the order in which the table was stored does not matter. At
    // counts from 1, and the unsigned char cast lets codes above 127 match.
    const auto it = std::find_if(texts.begin(), texts.end(), [&](const TEntityRecord& r) {
      return r.txt.Length() == 1 && static_cast<unsigned char>(r.txt.At(1)) == c.code;
    });
    ASSERT_NE(it, texts.end()) << c.code;
    EXPECT_NEAR(it->start.x, c.x, 1e-3) << c.code;
    EXPECT_NEAR(it->start.y, c.y, 1e-3) << c.code;
  }
}

TEST_F(TextEntryTest, TheTextPositionHandsBackAPointOrAKey) {
  struct Case {
    bool point;
    std::uint8_t kind;
  } cases[] = {{true, kPointGiven}, {false, kPointKeyEnded}};
  for (const Case& c : cases) {
    // Each case starts from a new harness, so frames and input of the case before cannot affect
    // it.
    Fresh();
    TPointRequest block;
    if (c.point)
      h().Point(40, 60);
    else
      h().Key(FunctionKeyCode(8));
    h().Run(kTextPositionMode, &block);
    EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0}));
    EXPECT_EQ(block.kind, c.kind);
    if (c.point) {
      EXPECT_FLOAT_EQ(block.point[0], 40);
      EXPECT_FLOAT_EQ(block.point[1], 60);
    } else {
      // The block holds the plain key number 8, not the code that FunctionKeyCode makes of it.
      EXPECT_EQ(block.functionKey, 8);
    }
  }
}

}  // namespace text_entry_test
}  // namespace
}  // namespace kv
