// The text settings of a kind in its two blobs: defaults without them, the blob pair of each kind,
// a vector kind following the drawing's font, Windows fonts and long faces, and the stored bytes.
#include "annotation/text/text_settings.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

#include "database/drawing/drawing_state.h"
#include "database/drawing/id_blobs.h"
#include "database/testing/drawing_fixture.h"
#include "foundation/core/system_variables.h"

namespace kv {
namespace {
namespace text_settings_test {

// The dimension font differs from the device and text fonts, so a name of "SISO" proves that a
// kind took the dimension font.
class TextSettingsTest : public ::testing::Test {
 protected:
  // Built before the constructor body runs, so the fonts below are set on the fixture's drawing.
  testing::TDrawingFixture drawing_;
  TextSettingsTest() {
    Dev().fontName = "ROMAN";
    DrawingSettings().SetString(settings_at::kTextFont, kSettingsFontNameMax, "ROMAN");
    DrawingSettings().SetString(settings_at::kDimensionTextFont, kSettingsFontNameMax, "ISO");
  }
};

// Bounded at 32, since a face may fill the array without a terminator.
std::string FaceOf(const TLogFont& f) { return std::string(f.faceName, strnlen(f.faceName, 32)); }

// The record starts with a foreign style and bold width, which shows that reading replaces old
// values instead of leaving them when nothing is stored.
TEST_F(TextSettingsTest, AKindWithoutItsBlobsReadsTheDefaults) {
  TTextSettings s;
  s.StyleName = "X";
  s.BoldWidth = 9;
  ReadTextSettings(0, s);
  EXPECT_FALSE(s.WinFont);
  EXPECT_EQ(s.FontName, "SROMAN");
  EXPECT_EQ(s.StyleName, "STANDARD");
  EXPECT_EQ(FaceOf(s.LogFont), "Courier New");
  EXPECT_EQ(s.LogFont.charSet, 1);
  EXPECT_EQ(s.LogFont.height, 0);
  EXPECT_EQ(s.BoldWidth, 3);
  EXPECT_FLOAT_EQ(s.ItalicAngle, 0.2617994f);
  EXPECT_TRUE(s.LineDistFixed);
  EXPECT_EQ(s.LineDistFix, 0);
  EXPECT_FLOAT_EQ(s.LineDistance, 1.0f);
}

// All four pairs are written before any is read, so kinds that shared a pair by mistake would show
// the style written last.
TEST_F(TextSettingsTest, EachKindKeepsItsOwnPairAndOtherKindsShareKindZeros) {
  for (int kind : {0, 1, 4, 6}) {
    TTextSettings s = DefaultTextSettings();
    s.StyleName = TShortString("STYLE" + std::to_string(kind));
    ASSERT_TRUE(WriteTextSettings(kind, s)) << kind;
  }
  // Kinds 9 and 0x80 have no pair of their own and read that of kind 0. Kind 1 is a dimension kind
  // and takes ISO from the drawing, while the others with stored settings take the text font.
  struct Case {
    int kind;
    const char* style;
    const char* font;
  } cases[] = {{0, "STYLE0", "SROMAN"}, {9, "STYLE0", "SROMAN"}, {0x80, "STYLE0", "SROMAN"},
               {1, "STYLE1", "SISO"},   {4, "STYLE4", "SROMAN"}, {6, "STYLE6", "SROMAN"},
               {2, "STANDARD", "SROMAN"}};  // kind 2 has none: the defaults' device font
  for (const Case& c : cases) {
    TTextSettings s;
    ReadTextSettings(c.kind, s);
    EXPECT_EQ(s.StyleName, c.style) << c.kind;
    EXPECT_EQ(s.FontName, c.font) << c.kind;
  }
  // Kind 9 writes kind 0's pair.
  TTextSettings nine = DefaultTextSettings();
  // The sharing holds for writing too: what is stored under 9 must be read back under 0.
  nine.StyleName = "NINE";
  ASSERT_TRUE(WriteTextSettings(9, nine));
  TTextSettings zero;
  ReadTextSettings(0, zero);
  EXPECT_EQ(zero.StyleName, "NINE");
}

// Both kinds are stored with ROMAN before the drawing's fonts change. Kind 0 must then give the
// new text font and kind 3 the new dimension font, so the stored name has no say.
TEST_F(TextSettingsTest, AVectorKindFollowsTheDrawingsCurrentFont) {
  TTextSettings s = DefaultTextSettings();
  s.FontName = "SROMAN";
  ASSERT_TRUE(WriteTextSettings(0, s));
  ASSERT_TRUE(WriteTextSettings(3, s));
  DrawingSettings().SetString(settings_at::kTextFont, kSettingsFontNameMax, "GOTHIC");
  DrawingSettings().SetString(settings_at::kDimensionTextFont, kSettingsFontNameMax, "SIMPLEX");
  TTextSettings back;
  ReadTextSettings(0, back);
  EXPECT_EQ(back.FontName, "SGOTHIC");
  ReadTextSettings(3, back);
  EXPECT_EQ(back.FontName, "SSIMPLEX");
}

// The three lengths lie around the limit: a short face, one of 31 characters that just fits with
// its terminator, and one of 32 that loses its last character in the LOGFONT.
TEST_F(TextSettingsTest, AWindowsFontRoundTripsAndALongFaceComesBackCut) {
  struct Case {
    std::string face;
    std::string expected;
  } cases[] = {{"Arial", "Arial"},
               {std::string(31, 'F'), std::string(31, 'F')},
               {std::string(32, 'G'), std::string(31, 'G')}};
  for (const Case& c : cases) {
    TTextSettings s = DefaultTextSettings();
    s.WinFont = true;
    s.FontName = TShortString("T" + c.face);
    // The defaults leave "Courier New" here. Without clearing, copying "Arial" over it would give
    // "Arialer New".
    std::memset(s.LogFont.faceName, 0, 32);
    // With 32 characters the array is full and has no terminator, which tests the bounded length
    // in the encoder.
    std::memcpy(s.LogFont.faceName, c.face.data(), std::min<std::size_t>(c.face.size(), 32));
    // A negative height checks that the sign survives the 4-byte form.
    s.LogFont.height = -17;
    s.LogFont.weight = 700;
    s.LogFont.italic = 1;
    // The last of the eight bytes copied as one run; italic above is the first, so both ends are
    // checked.
    s.LogFont.pitchAndFamily = 34;
    s.Bold = true;
    s.BoldWidth = 5;
    s.LineDistFixed = false;
    s.LineDistance = 1.5f;
    ASSERT_TRUE(WriteTextSettings(0, s));
    TTextSettings back;
    ReadTextSettings(0, back);
    EXPECT_TRUE(back.WinFont);
    // The font name keeps all 32 characters even where the LOGFONT face is cut to 31.
    EXPECT_EQ(back.FontName, "T" + c.face.substr(0, 32)) << c.face;
    EXPECT_EQ(FaceOf(back.LogFont), c.expected);
    EXPECT_EQ(back.LogFont.height, -17);
    EXPECT_EQ(back.LogFont.weight, 700);
    EXPECT_EQ(back.LogFont.italic, 1);
    EXPECT_EQ(back.LogFont.pitchAndFamily, 34);
    EXPECT_TRUE(back.Bold);
    EXPECT_EQ(back.BoldWidth, 5);
    EXPECT_FALSE(back.LineDistFixed);
    EXPECT_FLOAT_EQ(back.LineDistance, 1.5f);
  }
}

// The two blocks count only as a pair: one of them in another version discards both.
TEST_F(TextSettingsTest, ABlockOfAnotherVersionGivesTheDefaultsForTheWholeRecord) {
  TTextSettings s = DefaultTextSettings();
  s.StyleName = "MINE";
  s.BoldWidth = 8;
  ASSERT_TRUE(WriteTextSettings(0, s));
  std::uint8_t a[kTextSettingsBlockASize];
  std::uint8_t b[kTextSettingsBlockBSize];
  EncodeTextSettings(s, a, b);
  // Blob 21 is block A of kind 0, stored again as version 2 with the same bytes. Block B still
  // holds "MINE" in version 1, yet its style must not come through.
  ASSERT_TRUE(WriteIdBlob(21, 2, a));
  TTextSettings back;
  ReadTextSettings(0, back);
  EXPECT_EQ(back.StyleName, "STANDARD");
  EXPECT_EQ(back.BoldWidth, 3);
}

// Compares raw bytes, not a round trip, because an encoder and decoder that shared the same wrong
// offset would still agree with each other.
TEST_F(TextSettingsTest, TheBlocksHoldTheirFieldsAtTheirOffsets) {
  TTextSettings s = DefaultTextSettings();
  s.WinFont = true;
  s.FontName = "TArial";
  std::memset(s.LogFont.faceName, 0, 32);
  std::memcpy(s.LogFont.faceName, "Arial", 5);
  // Four different bytes show the order: the lowest, 0x04, is stored first. Weight 400 is 0x190
  // and so appears as 0x90, 0x01.
  s.LogFont.height = 0x01020304;
  s.LogFont.weight = 400;
  s.LogFont.charSet = 238;
  s.Italic = true;
  s.BoldWidth = 0x0102;
  s.ItalicAngle = 1.0f;
  s.LineDistFix = 7;
  s.LineDistance = 2.0f;
  std::uint8_t a[kTextSettingsBlockASize];
  std::uint8_t b[kTextSettingsBlockBSize];
  EncodeTextSettings(s, a, b);
  const std::uint8_t goldenA[kTextSettingsBlockASize] = {
      255,                                              // WinFont
      0x04, 0x03, 0x02, 0x01, 0, 0, 0, 0, 0, 0, 0, 0,   // height, width, escapement
      0, 0, 0, 0, 0x90, 0x01, 0, 0,                     // orientation, weight
      0, 0, 0, 238, 0, 0, 0, 0,                         // italic .. pitch and family
      'T', 0, 1,                                        // prefix, bold, italic
      0x02, 0x01,                                       // bold width
      0x00, 0x00, 0x80, 0x3f,                           // slant 1.0
      7, 0, 0, 0,                                       // fixed line distance index
      0x00, 0x00, 0x00, 0x40,                           // line distance 2.0
      255};                                             // fixed
  EXPECT_EQ(0, std::memcmp(a, goldenA, sizeof a));
  // Starts all zero, so the bytes behind each name must be zero too. The length bytes stand at 0
  // and 33, each followed by its characters.
  std::uint8_t goldenB[kTextSettingsBlockBSize] = {};
  goldenB[0] = 5;
  std::memcpy(goldenB + 1, "Arial", 5);
  goldenB[33] = 8;
  std::memcpy(goldenB + 34, "STANDARD", 8);
  EXPECT_EQ(0, std::memcmp(b, goldenB, sizeof b));
}

}  // namespace text_settings_test
}  // namespace
}  // namespace kv
