#pragma once
// The fonts as the text renderer sees them, made by hand: glyph programs by font and character (a
// character the font lacks gets the font's blank, as the real fonts serve it), one Windows-font
// outline for every text that carries a Windows font, and the Windows fonts copied to added parts.
//
//   testing::TFakeTextFonts fonts;
//   fonts.glyphs[{0, 'A'}] = {8, 4, 0, 0};  // one move of 4 units to the right
//
// TFakeFontSet adds the metrics the database's font port serves: a cell 10 units high and every
// glyph, the blank among them, as wide as asked.
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "database/records/entity_record.h"
#include "database/testing/fake_ports.h"
#include "display/ports/annotation.h"
#include "foundation/testing/port_fake.h"

namespace kv::testing {

class TFakeTextFonts final : public TPortFake<TTextFontPort> {
 public:
  bool ReadGlyphProgram(std::int16_t font, std::uint8_t character, std::span<const std::uint8_t>& program) override {
    ++reads;
    auto found = glyphs.find({font, character});
    if (found == glyphs.end()) found = glyphs.find({font, ' '});
    if (found == glyphs.end()) return false;
    program = found->second;
    return true;
  }
  bool WindowsTextOutlines(const TEntityRecord& text, TTextOutlines& outlines) override {
    outlineTexts.push_back(text.txt.Str());
    if (!windowsFont) return false;
    outlines = outline;
    return true;
  }
  bool CopyWindowsFont(const TEntityRecord&, TEntityRecord& to) override {
    copiedTo.push_back(to.txt.Str());
    return windowsFont;
  }

  std::map<std::pair<std::int16_t, std::uint8_t>, std::vector<std::uint8_t>> glyphs;
  int reads = 0;
  bool windowsFont = false;
  TTextOutlines outline;
  std::vector<std::string> outlineTexts;  // the texts asked for
  std::vector<std::string> copiedTo;      // the added texts given the font
};

struct TFakeFontSet {
  explicit TFakeFontSet(std::int16_t glyphWidth) {
    metrics.cellHeight = 10;
    metrics.blankWidth = glyphWidth;
    metrics.widths[0] = glyphWidth;
  }
  FakeVectorFonts metrics;
  TFakeTextFonts fonts;
};

}  // namespace kv::testing
