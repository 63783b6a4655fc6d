// The shipped default font, data/font/roman.chr, loaded as the program loads it: from the path
// slot's "FONT\" folder of a home seeded from data/, with the signature and extension of
// data/messages.txt.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "annotation/fonts/char_mapping.h"
#include "annotation/fonts/testing/glyph_trace.h"
#include "annotation/testing/shipped_messages.h"
#include "annotation/fonts/vector_fonts.h"
#include "database/store/record_store.h"
#include "database/testing/store_fixture.h"
#include "foundation/files/paths.h"
#include "foundation/testing/source_dir.h"
#include "platform/text/codepages.h"

namespace kv {
namespace {

using testing::TGlyphTrace;
using testing::TraceGlyph;
using testing::TTracePoint;

// The texts of data/messages.txt, in the OEM code page, by number.
class RomanFont : public ::testing::Test {
 protected:
  void SetUp() override {
    Hooks().messageText = [texts = messages_](int n) {
      const auto found = texts.find(n);
      return found == texts.end() ? std::string() : found->second;
    };
    SetConfiguredPath(kFontPathSlot, testing::SourceDir() + "/data/FONT\\");
    ASSERT_TRUE(CreateSwapStore());
    CreateVectorFontTable();
    ResetVectorFontTable();
    TShortString name = "ROMAN";
    ASSERT_EQ(FindVectorFont(name), 0);
    ASSERT_EQ(GetVectorFontCount(), 1);
    GetVectorFontWidths(0, widths_);
  }

  std::vector<std::uint8_t> Program(std::uint8_t code) {
    std::span<const std::uint8_t> program;
    if (!VectorGlyphProgram(0, code, program)) return {};
    return {program.begin(), program.end()};
  }
  // A glyph of its own, not the blank that stands in for a missing one.
  bool HasGlyph(std::uint8_t code) { return code == ' ' || (!Program(code).empty() && Program(code) != Program(' ')); }

  testing::TStoreFixture store_;
  std::map<int, std::string> messages_ = testing::ShippedMessageTexts();
  std::int16_t widths_[256] = {};
};

TEST_F(RomanFont, MetricsAreTheCellOfCapitalsAndDescenders) {
  std::int16_t cellHeight = 0, spaceWidth = 0;
  GetVectorFontMetrics(0, cellHeight, spaceWidth);
  EXPECT_EQ(cellHeight, 56);
  EXPECT_EQ(spaceWidth, 32);
  EXPECT_EQ(TraceGlyph(0, 'H').maxY, 42);
  EXPECT_EQ(TraceGlyph(0, 'p').minY, -14);
}

TEST_F(RomanFont, EveryCharacterOfTheCharacterTableHasAGlyph) {
  // The table as it ships: the code page, the program's symbols and data/'s conversion file (read
  // from a copy, as a first start writes the keys it lacks into the file).
  testing::TTempFolder home("kv_roman");
  std::filesystem::copy_file(testing::SourceDir() + "/data/Kvkey_conv.cfg", home.Path("Kvkey_conv.cfg"));
  ASSERT_TRUE(BuildOemToUnicodeTable(home.Path("Kvkey_conv.cfg")));
  const TOemToUnicodeTable& table = OemToUnicodeTable();
  std::vector<int> missing;
  for (int code = 1; code < 256; ++code) {
    const char16_t u = table[static_cast<std::size_t>(code)];
    const bool control = u < 0x20 || (u >= 0x7F && u <= 0x9F) || u == 0xAD;
    const bool boxOrBlock = u >= 0x2500 && u <= 0x25FF;
    if (!control && !boxOrBlock && !HasGlyph(static_cast<std::uint8_t>(code))) missing.push_back(code);
  }
  EXPECT_EQ(missing, std::vector<int>{});
  ReleaseOemToUnicodeTable();
  // The line feed, and the diameter sign at the code message 1317 gives.
  EXPECT_TRUE(HasGlyph(10));
  const int diameter = std::atoi(messages_[1317].c_str());
  ASSERT_GT(diameter, 127);
  EXPECT_TRUE(HasGlyph(static_cast<std::uint8_t>(diameter)));
}

TEST_F(RomanFont, EveryGlyphDrawsWholeAndEndsWhereTheNextCharacterStarts) {
  for (int code = 1; code < 256; ++code) {
    if (!HasGlyph(static_cast<std::uint8_t>(code))) continue;
    const TGlyphTrace trace = TraceGlyph(0, static_cast<std::uint8_t>(code));
    EXPECT_TRUE(trace.complete) << code << ": " << trace.fault;
    const TTracePoint end = code == 10 ? TTracePoint{0, -56} : TTracePoint{static_cast<double>(widths_[code]), 0};
    EXPECT_NEAR(trace.end.x, end.x, 1e-9) << code;
    EXPECT_NEAR(trace.end.y, end.y, 1e-9) << code;
    for (const std::uint8_t sub : trace.subShapes) EXPECT_TRUE(HasGlyph(sub)) << code << " calls " << int{sub};
  }
}

TEST_F(RomanFont, RaisedDigitsAreTheDigitsAtSevenTenthsLifted) {
  for (int code = 201; code <= 210; ++code) {
    const std::uint8_t digit = static_cast<std::uint8_t>('0' + (code - 200) % 10);
    const TGlyphTrace raised = TraceGlyph(0, static_cast<std::uint8_t>(code)), plain = TraceGlyph(0, digit);
    EXPECT_EQ(widths_[code], widths_[digit] * 7 / 10) << code;
    EXPECT_NEAR(raised.minX, plain.minX * 0.7, 1e-6) << code;
    EXPECT_NEAR(raised.maxX, plain.maxX * 0.7, 1e-6) << code;
    EXPECT_NEAR(raised.minY, plain.minY * 0.7 + 14, 1e-6) << code;
    EXPECT_NEAR(raised.maxY, plain.maxY * 0.7 + 14, 1e-6) << code;
  }
}

}  // namespace
}  // namespace kv
