/*
 * Checks the font assembler through its one public function, comparing exact bytes for good
 * sources and the line and wording of the error for bad ones. The stroke cases go through a helper
 * that wraps them in a glyph and strips the header, while the record test looks at the whole file.
 */
#include "annotation/fonts/font_source.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kv {
namespace {

std::vector<int> AssembledStrokes(std::string_view strokes) {
  std::string file;
  TFontSourceError error;
  EXPECT_TRUE(BuildVectorFontFile("glyph 65 1\n" + std::string(strokes), "", file, error))
      << strokes << ": " << error.what;
  // The skipped byte and the five bytes of the record's header come first.
  std::vector<int> bytes;
  for (std::size_t i = 6; i < file.size(); ++i) bytes.push_back(static_cast<unsigned char>(file[i]));
  return bytes;
}

// The pairs in the moves and paths show the two's complement bytes, such as -3 as 253. The path
// case also proves that "up" ends the pairs and is still assembled.
TEST(FontSource, StrokeNamesBecomeTheirCodes) {
  struct Case {
    const char* source;
    std::vector<int> bytes;
  } cases[] = {
      {"end down up push pop", {0, 1, 2, 5, 6}},
      {"div 3 mul 255 sub 65 byte 13", {3, 3, 4, 255, 7, 65, 13}},
      {"move -128,127 move +1,-1", {8, 128, 127, 8, 1, 255}},
      {"path 1,2 -3,0 up", {9, 1, 2, 253, 0, 0, 0, 2}},
      {"arc 5 2 3 arc 255 7 0 cw", {10, 5, 0x23, 10, 255, 0xF0}},
      {"farc 16 240 300 1 7 cw", {11, 16, 240, 1, 44, 0x97}},
      {"vec 1 0 vec 15 15 vec 4 12", {0x10, 0xFF, 0x4C}},
      {"# a comment\n  up # and another\n", {2}},
  };
  for (const Case& c : cases) EXPECT_EQ(AssembledStrokes(c.source), c.bytes) << c.source;
}

// Covers both ends of the code range, a negative width, the largest width, one without leading
// digits, and a glyph with no strokes. The length 21 is given because the expected bytes contain
// zeros.
TEST(FontSource, RecordsFollowTheSignatureInSourceOrder) {
  std::string file;
  TFontSourceError error;
  ASSERT_TRUE(BuildVectorFontFile("glyph 66 -2.5\n up\nglyph 0 327.67\nglyph 255 .5 vec 1 0", "SIG", file, error));
  EXPECT_EQ(file, std::string("SIG\x1A"
                              "\x42\x01\x00\x06\xFF\x02"
                              "\x00\x00\x00\xFF\x7F"
                              "\xFF\x01\x00\x32\x00\x10",
                              21));
}

// The expected text is only a part of the message. In the "jump" case the empty line must be
// counted, and in the path case the fault belongs to the line of "path", not of "up".
TEST(FontSource, FaultsNameTheirLine) {
  struct Case {
    const char* source;
    int line;
    const char* what;
  } cases[] = {
      {"up", 1, "before the first glyph"},
      {"glyph 256 1", 1, "not a number in 0..255"},
      {"glyph 65", 1, "width is missing"},
      {"glyph 65 1.234", 1, "not a width"},
      {"glyph 65 400", 1, "not a width"},
      {"glyph 65 1\n\n  jump", 3, "unknown stroke code"},
      {"glyph 65 1 move 1", 1, "not a move"},
      {"glyph 65 1 move 128,0", 1, "not a move"},
      {"glyph 65 1\npath\nup", 2, "no dx,dy follows"},
      {"glyph 65 1 path 1,1 0,0", 1, "0,0 would end the path"},
      {"glyph 65 1 vec 16 0", 1, "not a number in 1..15"},
      {"glyph 65 1 arc 2 8 0", 1, "not a number in 0..7"},
      {"glyph 65 1 farc 0 0 65536 0 0", 1, "not a number in 0..65535"},
      {"glyph 65 1 sub", 1, "operand is missing"},
  };
  for (const Case& c : cases) {
    std::string file;
    TFontSourceError error;
    EXPECT_FALSE(BuildVectorFontFile(c.source, "", file, error)) << c.source;
    EXPECT_EQ(error.line, c.line) << c.source;
    EXPECT_NE(error.what.find(c.what), std::string::npos) << c.source << ": " << error.what;
  }
}

TEST(FontSource, AGlyphHoldsAtMost32767StrokeBytes) {
  std::string source = "glyph 65 1\n";
  for (int i = 0; i < 32768; ++i) source += "up ";
  std::string file;
  TFontSourceError error;
  EXPECT_FALSE(BuildVectorFontFile(source, "", file, error));
  EXPECT_NE(error.what.find("more than 32767"), std::string::npos);
  // Removing one "up " of three characters leaves exactly 32767 strokes, the largest count
  // accepted.
  source.resize(source.size() - 3);
  EXPECT_TRUE(BuildVectorFontFile(source, "", file, error));
}

}  // namespace
}  // namespace kv
