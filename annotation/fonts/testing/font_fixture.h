#pragma once
// A fresh process with the swap store open, an empty vector font table and a fonts folder of its
// own: path slot 5 is configured as "<temp>/FONT\" while the files lie in "<temp>/font/", so that
// every load goes through the case-free lookup, as it does in a home directory seeded from data/.
// The loader's messages read: 1224 (the signature) "KVTESTFONT", 1325 ".chr", 1327 "Loading ",
// 278 "."; any other "{n}". A test font is written from its stroke-code source.
//
//   kv::testing::TFontFixture f;
//   f.WriteFont("strokes", kv::testing::kStrokeTestFont);
//   TShortString name = "STROKES";
//   const std::int16_t font = FindVectorFont(name);
#include <filesystem>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "annotation/fonts/font_source.h"
#include "annotation/fonts/vector_fonts.h"
#include "database/store/record_store.h"
#include "database/testing/store_fixture.h"
#include "foundation/files/paths.h"

namespace kv::testing {

inline constexpr std::string_view kTestFontSignature = "KVTESTFONT";

// A font that uses every stroke code, each glyph ending where the next character starts unless
// its comment says otherwise. Metrics: ascent 6, descent 2.
inline constexpr std::string_view kStrokeTestFont = R"(
glyph 0 0    # the metrics
  byte 6 byte 2
glyph 10 0   # line feed: one cell down
  up move 0,-8
glyph 32 4   # blank
  up vec 4 0
glyph 65 4   # vectors: a roof, then a bar by a move; ends at (4, 0)
  vec 4 3 vec 4 13 up move -3,2 down vec 2 0 up move 1,-2
glyph 66 4   # a path: (0,0) (0,6) (3,5) (0,3) (3,2) (0,0)
  path 0,6 3,-1 -3,-2 3,-1 -3,-2 up move 4,0
glyph 67 4   # octant arc: the left half of a circle about (2, 3) from (2, 5) to (2, 1); then a
             # fractional arc from 270 to 337.5 degrees, undone by push and pop
  up move 2,5 down arc 2 2 4 push farc 0 128 2 6 2 pop up move 2,-1
glyph 68 4   # clockwise arcs: from (2, 1) up the left half of that circle to (2, 5), then down
             # the right half as a fractional arc of radius 256 at 1/128 of the scale: a whole circle
  up move 2,1 down arc 2 6 4 cw div 128 farc 0 0 256 2 4 cw mul 128 up move 2,-1
glyph 69 4   # scale: a stroke of 4 drawn as vec 2 at twice the scale, then one of 2 as vec 4 at
             # half; div 0 changes nothing
  mul 2 vec 2 4 div 4 vec 4 0 div 0 mul 2 up move 2,-4
glyph 70 4   # five pushes and one pop come back to the fifth push, at (5, 0)
  up vec 1 0 push vec 1 0 push vec 1 0 push vec 1 0 push vec 1 0 push vec 3 0 pop
  down vec 2 4 up vec 2 12 vec 1 8
glyph 71 8   # sub-shapes 65 and 66 side by side, then the end: the vector after it is never drawn
  sub 65 sub 66 end vec 15 0
glyph 72 4   # codes 12 to 15 change nothing; a star of all 16 directions, out and back
  byte 12 byte 13 byte 14 byte 15
  vec 2 0 vec 2 8  vec 2 1 vec 2 9  vec 2 2 vec 2 10 vec 2 3 vec 2 11
  vec 2 4 vec 2 12 vec 2 5 vec 2 13 vec 2 6 vec 2 14 vec 2 7 vec 2 15
  up vec 4 0
glyph 73 4   # calls itself: a renderer must stop it
  vec 1 4 sub 73
glyph 74 4   # calls a character the font lacks, which draws as the blank
  sub 200
glyph 75 4   # its last move lacks dy: a reader must not run past the strokes
  vec 1 0 byte 8 byte 1
)";

class TFontFixture : public TStoreFixture {
 public:
  TFontFixture() {
    Hooks().messageText = [](int n) -> std::string {
      switch (n) {
        case 1224: return std::string(kTestFontSignature);
        case 1325: return ".chr";
        case 1327: return "Loading ";
        case 278: return ".";
        default: return "{" + std::to_string(n) + "}";
      }
    };
    std::filesystem::create_directory(FontFolder());
    SetConfiguredPath(kFontPathSlot, Folder().Path("FONT\\"));
    EXPECT_TRUE(CreateSwapStore());
    CreateVectorFontTable();
    ResetVectorFontTable();
  }

  std::string FontFolder() const { return Folder().Path("font"); }

  // The font file of a source, with the fixture's signature.
  static std::string CompileFont(std::string_view source) {
    std::string file;
    TFontSourceError error;
    EXPECT_TRUE(BuildVectorFontFile(source, kTestFontSignature, file, error)) << error.line << ": " << error.what;
    return file;
  }
  void WriteFontFile(const std::string& fileName, const std::string& bytes) const {
    WriteFileBytes(FontFolder() + "/" + fileName, bytes);
  }
  // <name>.chr from a source.
  void WriteFont(const std::string& name, std::string_view source) const {
    WriteFontFile(name + ".chr", CompileFont(source));
  }
};

}  // namespace kv::testing
