/*
 * Checks the vector fonts from file to stroke bytes. Each test has its own TFontFixture, compiles
 * small fonts from a text of "glyph code width strokes" into font files, loads them by name and
 * compares widths, metrics and programs with what was written. Numbers are given in loading order
 * from 0, so the order of the Find calls matters in a test. Counted file opens show when the table
 * answered alone, and a write limit stands in for a full disk.
 */
#include "annotation/fonts/vector_fonts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "annotation/fonts/testing/font_fixture.h"
#include "annotation/fonts/testing/glyph_trace.h"
#include "database/store/record_store.h"
#include "foundation/testing/fake_ports.h"
#include "platform/testing/file_faults.h"

namespace kv {
namespace {

using testing::TFontFixture;
using testing::TraceGlyph;
using testing::TTracePoint;

// Ascent 6 and descent 2, so a font that begins with this glyph has a cell height of 8.
constexpr std::string_view kFontMetricsGlyph = "glyph 0 0 byte 6 byte 2\n";

// FindVectorFont changes the name it is given, so it gets a local copy.
std::int16_t FindFontByName(std::string_view text) {
  TShortString name(text);
  return FindVectorFont(name);
}

// An empty result means that the font has no such strokes, since VectorGlyphProgram does not
// answer true with an empty program. The bytes are copied, so they outlive a reset.
std::vector<std::uint8_t> GlyphProgramBytes(std::int16_t font, std::uint8_t code) {
  std::span<const std::uint8_t> program;
  if (!VectorGlyphProgram(font, code, program)) return {};
  return {program.begin(), program.end()};
}

// The strokes as ReadGlyphStrokes hands them out, chunk by chunk; the chunks' lengths go to sizes.
std::vector<std::uint8_t> ReadGlyphInChunks(std::int16_t font, std::uint8_t code, std::vector<int>& sizes) {
  std::vector<std::uint8_t> bytes;
  TGlyphReader reader;
  for (bool start = true; ReadGlyphStrokes(code, font, reader, false, start); start = false) {
    // The first byte of the buffer is the chunk's length + 1.
    sizes.push_back(reader.Buffer[0] - 1);
    bytes.insert(bytes.end(), reader.Buffer + 1, reader.Buffer + reader.Buffer[0]);
  }
  return bytes;
}

// "byte" names for n stroke bytes counting up from first.
std::string StrokeByteRun(int n, int first) {
  std::string text;
  // Values wrap at 256: a run from 7 goes up to 255 and on with 0, so a lost or doubled byte
  // shifts all that follow.
  for (int i = 0; i < n; ++i) text += "byte " + std::to_string((first + i) % 256) + " ";
  return text + "\n";
}

TEST(VectorFonts, WidthsAreKeptInFontUnitsRoundedHalfToEven) {
  TFontFixture f;
  // The cases take the codes from 65 on. 327.67 is 32767 hundredths, the largest width a record
  // can hold; the halves 2.5, 3.5 and 0.5 go to 2, 4 and 0.
  struct Case {
    const char* width;
    int units;
  } cases[] = {{"2.5", 2},   {"2.51", 3},   {"3.5", 4},   {"2.49", 2}, {"-2.5", -2},
               {"-2.51", -3}, {"-3.5", -4}, {"0.5", 0},  {"327.67", 328}};
  std::string source(kFontMetricsGlyph);
  for (std::size_t i = 0; i < std::size(cases); ++i)
    source += "glyph " + std::to_string(65 + i) + " " + cases[i].width + "\n";
  f.WriteFont("widths", source);
  const std::int16_t font = FindFontByName("widths");
  std::int16_t widths[256];
  GetVectorFontWidths(font, widths);
  for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(widths[65 + i], cases[i].units) << cases[i].width;
  EXPECT_EQ(widths[200], 0);
}

TEST(VectorFonts, EveryStrokeCodeOfTheTestFontReadsBackAsWritten) {
  TFontFixture f;
  f.WriteFont("strokes", testing::kStrokeTestFont);
  TShortString name = "STROKES";
  ASSERT_EQ(FindVectorFont(name), 0);
  EXPECT_EQ(name, "strokes");
  std::int16_t cellHeight = 0, spaceWidth = 0;
  GetVectorFontMetrics(0, cellHeight, spaceWidth);
  EXPECT_EQ(cellHeight, 8);
  EXPECT_EQ(spaceWidth, 4);
  // The end point is compared only for glyphs that trace to their end; 73 and 75 are expected to
  // break off.
  struct Case {
    std::uint8_t code;
    TTracePoint end;
    bool complete;
  } cases[] = {{10, {0, -8}, true}, {32, {4, 0}, true}, {65, {4, 0}, true}, {66, {4, 0}, true},
               {67, {4, 0}, true},  {68, {4, 0}, true}, {69, {4, 0}, true}, {70, {4, 0}, true},
               {71, {8, 0}, true},  {72, {4, 0}, true}, {74, {4, 0}, true}, {73, {}, false},
               {75, {}, false}};
  for (const Case& c : cases) {
    const auto trace = TraceGlyph(0, c.code);
    EXPECT_EQ(trace.complete, c.complete) << int{c.code} << " " << trace.fault;
    if (c.complete) {
      EXPECT_EQ(trace.end, c.end) << int{c.code} << " ends at " << trace.end.x << "," << trace.end.y;
    }
  }
  // The arcs about (2, 3): a left half and a bit, a whole circle; the five pushes' stroke at x = 5.
  const auto left = TraceGlyph(0, 67), circle = TraceGlyph(0, 68), pushes = TraceGlyph(0, 70);
  EXPECT_NEAR(left.minX, 0, 1e-9);
  // The radius is 2 about x = 2, and the arc goes past the top or bottom to 22.5 degrees from the
  // horizontal: 2 + 2 * 0.924 is about 3.85, short of the full circle's 4.
  EXPECT_NEAR(left.maxX, 2 + 2 * std::cos(M_PI / 8), 1e-9);
  EXPECT_NEAR(left.maxY - left.minY, 4, 1e-9);
  EXPECT_NEAR(circle.minX, 0, 1e-9);
  EXPECT_NEAR(circle.maxX, 4, 1e-9);
  EXPECT_NEAR(circle.minY, 1, 1e-9);
  EXPECT_NEAR(circle.maxY, 5, 1e-9);
  EXPECT_EQ(pushes.strokes.size(), 1u);
  EXPECT_EQ(pushes.minX, 5);
  // The end code leaves the vector after it alone; a character the font lacks is the blank.
  EXPECT_EQ(TraceGlyph(0, 71).strokes.size(), TraceGlyph(0, 65).strokes.size() + TraceGlyph(0, 66).strokes.size());
  EXPECT_EQ(GlyphProgramBytes(0, 200), GlyphProgramBytes(0, ' '));
}

TEST(VectorFonts, ANameIsCutAndLowerCasedInPlaceAndTheFileFoundWithoutCase) {
  TFontFixture f;
  f.WriteFont("first", kFontMetricsGlyph);
  // The file name is in upper case and holds only the first 8 letters of the name asked for. Width
  // 5 for 'A' marks this font, as the first one has no 'A'.
  f.WriteFontFile("ROMANTES.CHR", f.CompileFont(std::string(kFontMetricsGlyph) + "glyph 65 5 vec 5 0"));
  ASSERT_EQ(FindFontByName("first"), 0);
  TShortString name = "ROMANTEST";
  EXPECT_EQ(FindVectorFont(name), 1);
  EXPECT_EQ(name, "romantes");
  TShortString loaded;
  GetVectorFontName(1, loaded);
  EXPECT_EQ(loaded, "romantes");
  std::int16_t widths[256];
  GetVectorFontWidths(1, widths);
  EXPECT_EQ(widths['A'], 5);
  // A loaded name is found in the table, in any case, without a file.
  platform::TFileFaults faults;
  // Opens are counted from here on, so 0 shows that the table alone gave the answer.
  EXPECT_EQ(FindFontByName("RomanTes"), 1);
  EXPECT_EQ(faults.Calls(platform::TFileCall::kOpen), 0);
  EXPECT_EQ(GetVectorFontCount(), 2);
}

TEST(VectorFonts, ANameThatIsNotAPlainFileNameGivesFontZeroWithoutAFile) {
  TFontFixture f;
  f.WriteFont("first", kFontMetricsGlyph);
  ASSERT_EQ(FindFontByName("first"), 0);
  // A font beside the fonts folder, where "../x" would reach.
  f.Folder().Write("x.chr", f.CompileFont(kFontMetricsGlyph));
  std::filesystem::create_directory(f.FontFolder() + "/a");
  // This file really exists, as does x.chr above, so a missing name check would load a font and
  // not just fail to find one.
  f.WriteFontFile("a/b.chr", f.CompileFont(kFontMetricsGlyph));
  platform::TFileFaults faults;
  using std::string_view_literals::operator""sv;
  // The sv literals keep the zero byte inside "x\0y"; a plain C string would end there and leave
  // the valid name "x".
  for (const std::string_view text : {"../x"sv, ".."sv, "a/b"sv, "a\\b"sv, ""sv, "x\0y"sv}) {
    TShortString name(text);
    // Starts at 7 so that the 0 expected below must have been written by the call.
    std::int16_t font = 7;
    EXPECT_EQ(FindVectorFont(name), 0) << text;
    EXPECT_FALSE(LoadVectorFontFile(name, font)) << text;
    EXPECT_EQ(font, 0) << text;
  }
  EXPECT_EQ(faults.Calls(platform::TFileCall::kOpen), 0);
  EXPECT_EQ(GetVectorFontCount(), 1);
}

TEST(VectorFonts, The33rdFontNameGivesFontZeroWithoutAFile) {
  TFontFixture f;
  // Writes 33 files, f0 to f32, and loads 32. As f32 exists, font 0 for it comes from the full
  // table and not from a missing file.
  for (int i = 0; i <= kMaxVectorFonts; ++i) f.WriteFont("f" + std::to_string(i), kFontMetricsGlyph);
  for (int i = 0; i < kMaxVectorFonts; ++i) ASSERT_EQ(FindFontByName("f" + std::to_string(i)), i);
  platform::TFileFaults faults;
  std::int16_t font = 7;
  EXPECT_EQ(FindFontByName("f32"), 0);
  EXPECT_TRUE(LoadVectorFontFile(TShortString("f32"), font));
  EXPECT_EQ(font, 0);
  EXPECT_EQ(faults.Calls(platform::TFileCall::kOpen), 0);
  EXPECT_EQ(GetVectorFontCount(), kMaxVectorFonts);
}

TEST(VectorFonts, StrokesAcrossTheEndOfAPageReadWhole) {
  TFontFixture f;
  // Character 1 fills the first data page up to byte 4091, so 2 crosses byte 4095 after four
  // bytes; 3 is longer than a page.
  f.WriteFont("long", std::string(kFontMetricsGlyph) + "glyph 1 1\n" + StrokeByteRun(4058, 0) + "glyph 2 1\n" +
                          StrokeByteRun(300, 7) + "glyph 3 1\n" + StrokeByteRun(5000, 11));
  const std::int16_t font = FindFontByName("long");
  struct Case {
    std::uint8_t code;
    int count;
    int first;
  } cases[] = {{1, 4058, 0}, {2, 300, 7}, {3, 5000, 11}};
  for (const Case& c : cases) {
    std::vector<std::uint8_t> expected;
    for (int i = 0; i < c.count; ++i) expected.push_back(static_cast<std::uint8_t>((c.first + i) % 256));
    std::vector<int> sizes;
    EXPECT_EQ(ReadGlyphInChunks(font, c.code, sizes), expected) << int{c.code};
    // The number of chunks is rounded up: 16, 2 and 20 for the three counts. No count is a
    // multiple of 254, so the last chunk is the remainder: 248, 46 and 174.
    EXPECT_EQ(sizes.size(), static_cast<std::size_t>((c.count + kGlyphChunkMax - 1) / kGlyphChunkMax));
    EXPECT_EQ(sizes.back(), c.count % kGlyphChunkMax) << int{c.code};
    EXPECT_EQ(GlyphProgramBytes(font, c.code), expected) << int{c.code};
  }
  // testOnly answers whether bytes remain and reads nothing.
  TGlyphReader reader;
  // Starting with testOnly still sets Total from the index, but delivers nothing.
  EXPECT_TRUE(ReadGlyphStrokes(2, font, reader, true, true));
  EXPECT_EQ(reader.Delivered, 0);
  EXPECT_EQ(reader.Total, 300);
}

TEST(VectorFonts, ADamagedRecordEndsTheFontAndKeepsTheCharactersBeforeIt) {
  TFontFixture f;
  const std::string sound = f.CompileFont(std::string(kFontMetricsGlyph) + "glyph 65 3 vec 3 0");
  // Cuts off the signature and the byte after it, leaving a bare record for 'C' that can follow
  // the damaged one.
  const std::string later = f.CompileFont("glyph 67 3 vec 3 0").substr(testing::kTestFontSignature.size() + 1);
  // Each tail begins a record for 'B' (0x42): one with count -1, one with 2 of its 5 header bytes,
  // one that promises 5 strokes and has 2. The lengths are given because a zero byte would end a C
  // string.
  struct Case {
    const char* what;
    std::string tail;
  } cases[] = {
      {"a negative count", std::string("\x42\xFF\xFF\x2C\x01", 5) + later},
      {"a header cut short", std::string("\x42\x05", 2)},
      {"strokes cut short", std::string("\x42\x05\x00\x2C\x01\x10\x10", 7)},
  };
  for (const Case& c : cases) {
    // LoadVectorFontFile does not search the table, so without the reset each round would add
    // another font and leave the earlier ones loaded.
    ResetVectorFontTable();
    f.WriteFontFile("damaged.chr", sound + c.tail);
    std::int16_t font = 7;
    ASSERT_TRUE(LoadVectorFontFile(TShortString("damaged"), font)) << c.what;
    std::int16_t widths[256];
    GetVectorFontWidths(font, widths);
    EXPECT_EQ(widths['A'], 3) << c.what;
    EXPECT_EQ(widths['B'], 0) << c.what;
    // 'C' stands whole in the file after the negative count, so a width of 0 shows that reading
    // stopped there.
    EXPECT_EQ(widths['C'], 0) << c.what;
    // A "vec x y" is one byte with x in the high four bits and y in the low four: 3 and 0 give
    // 0x30.
    EXPECT_EQ(GlyphProgramBytes(font, 'A'), std::vector<std::uint8_t>{0x30}) << c.what;
    EXPECT_EQ(GlyphProgramBytes(font, 'B'), std::vector<std::uint8_t>{}) << c.what;
  }
}

TEST(VectorFonts, ALaterRecordOfACodeReplacesTheEarlier) {
  TFontFixture f;
  f.WriteFont("twice", std::string(kFontMetricsGlyph) + "glyph 65 3 vec 3 0 glyph 65 5 vec 5 0 vec 1 4");
  const std::int16_t font = FindFontByName("twice");
  std::int16_t widths[256];
  GetVectorFontWidths(font, widths);
  EXPECT_EQ(widths['A'], 5);
  EXPECT_EQ(GlyphProgramBytes(font, 'A'), (std::vector<std::uint8_t>{0x50, 0x14}));
}

TEST(VectorFonts, MetricsComeFromCharacter0OrElseFromTheBlank) {
  TFontFixture f;
  // Character 0 stands after the blank, which shows that its place in the file does not matter.
  // 200 and 100 add up to 300 only when the bytes are read as unsigned.
  f.WriteFont("zero", "glyph 32 4 byte 7 byte 3 glyph 0 0 byte 200 byte 100");
  // Without a character 0 the metrics come from the blank's strokes, 7 + 3 = 10.
  f.WriteFont("blank", "glyph 32 4 byte 7 byte 3");
  struct Case {
    const char* name;
    int cellHeight;
  } cases[] = {{"zero", 300}, {"blank", 10}};
  for (const Case& c : cases) {
    const std::int16_t font = FindFontByName(c.name);
    std::int16_t cellHeight = 0, spaceWidth = 0;
    GetVectorFontMetrics(font, cellHeight, spaceWidth);
    EXPECT_EQ(cellHeight, c.cellHeight) << c.name;
    EXPECT_EQ(spaceWidth, 4) << c.name;
  }
}

TEST(VectorFonts, FilesThatCannotBeReadGiveFontZero) {
  TFontFixture f;
  testing::FakeStatus status;
  testing::FakeInfoLine infoLine;
  f.WriteFont("first", kFontMetricsGlyph);
  ASSERT_EQ(FindFontByName("first"), 0);
  // Only the last letter of the signature differs; the records after it are those of a good font,
  // so nothing else can cause the refusal.
  f.WriteFontFile("other.chr", "KVTESTFONX\x1A" + f.CompileFont(kFontMetricsGlyph).substr(11));
  f.WriteFontFile("short.chr", "KVTEST");
  status.calls.clear();
  std::int16_t font = 7;
  for (const char* name : {"missing", "other", "short"}) {
    EXPECT_FALSE(LoadVectorFontFile(TShortString(name), font)) << name;
    EXPECT_EQ(font, 0) << name;
  }
  EXPECT_EQ(GetVectorFontCount(), 1);
  // A file that opens shows that it is being loaded; a wrong signature leaves that shown.
  const std::string folder = f.Folder().Path("FONT\\");
  // The missing file shows nothing, because the line appears only after a file has opened.
  EXPECT_EQ(status.calls, (std::vector<std::string>{"info Loading " + folder + "other.chr.",
                                                     "info Loading " + folder + "short.chr."}));
  status.calls.clear();
  f.WriteFont("good", kFontMetricsGlyph);
  EXPECT_EQ(FindFontByName("good"), 1);
  // A load that succeeds clears the line at its end.
  EXPECT_EQ(status.calls, (std::vector<std::string>{"info Loading " + folder + "good.chr.", "info "}));
}

TEST(VectorFonts, APageThatCannotBeWrittenEndsTheFontKeepingWhatWasRead) {
  TFontFixture f;
  // The index page and the first data page are written; the second data page finds the disk full.
  f.WriteFont("full", std::string(kFontMetricsGlyph) + "glyph 65 1 vec 1 0 glyph 66 1\n" + StrokeByteRun(4070, 0));
  platform::SetWriteLimitForTests(2 * kBlockSize);
  std::int16_t font = 7;
  EXPECT_TRUE(LoadVectorFontFile(TShortString("full"), font));
  // Lifts the limit again, so that it does not reach later writes.
  platform::SetWriteLimitForTests(-1);
  EXPECT_EQ(GlyphProgramBytes(font, 'A'), std::vector<std::uint8_t>{0x10});
  // The strokes of 'B' were partly stored, but its index entry was not written, and this font has
  // no blank to stand in.
  EXPECT_EQ(GlyphProgramBytes(font, 'B'), std::vector<std::uint8_t>{});
  EXPECT_FALSE(f.MessageBoxes().boxes.empty());
}

TEST(VectorFonts, AFontNumberThatIsNotLoadedReadsAsFontZero) {
  TFontFixture f;
  std::int16_t cellHeight = 7, spaceWidth = 7, widths[256];
  GetVectorFontMetrics(0, cellHeight, spaceWidth);
  EXPECT_EQ(cellHeight + spaceWidth, 0);  // nothing loaded: no metrics and no strokes
  EXPECT_EQ(GlyphProgramBytes(0, 'A'), std::vector<std::uint8_t>{});
  f.WriteFont("first", std::string(kFontMetricsGlyph) + "glyph 65 3 vec 3 0");
  f.WriteFont("second", "glyph 0 0 byte 9 byte 9 glyph 65 9 vec 9 0");
  ASSERT_EQ(FindFontByName("first"), 0);
  ASSERT_EQ(FindFontByName("second"), 1);
  // Covers the first number not loaded, a negative one, the last place in the table and the
  // largest 16-bit value.
  for (const std::int16_t font : {2, -1, 31, 32767}) {
    GetVectorFontMetrics(font, cellHeight, spaceWidth);
    GetVectorFontWidths(font, widths);
    // 8 is the first font's 6 + 2; the second font would give 18.
    EXPECT_EQ(cellHeight, 8) << font;
    EXPECT_EQ(widths['A'], 3) << font;
    EXPECT_EQ(GlyphProgramBytes(font, 'A'), std::vector<std::uint8_t>{0x30}) << font;
  }
}

TEST(VectorFonts, AResetForgetsTheFontsAndReleaseDeletesTheSwapFile) {
  TFontFixture f;
  f.WriteFont("first", std::string(kFontMetricsGlyph) + "glyph 65 3 vec 3 0");
  f.WriteFont("second", std::string(kFontMetricsGlyph) + "glyph 65 5 vec 5 0");
  ASSERT_EQ(FindFontByName("first"), 0);
  // Reading 'A' keeps its program under font 0. Without this step the check after the reset could
  // not show a stale one.
  ASSERT_EQ(GlyphProgramBytes(0, 'A'), std::vector<std::uint8_t>{0x30});
  ResetVectorFontTable();
  EXPECT_EQ(GetVectorFontCount(), 0);
  ASSERT_EQ(FindFontByName("second"), 0);
  EXPECT_EQ(GlyphProgramBytes(0, 'A'), std::vector<std::uint8_t>{0x50});  // not the first font's kept program
  // Taken before the release, which closes the store.
  const std::string swapFile = GetStoreFileNameText(SwapStore());
  ASSERT_TRUE(std::filesystem::exists(swapFile));
  ReleaseVectorFontTable();
  EXPECT_FALSE(std::filesystem::exists(swapFile));
  // The table is no longer created, so the name gives 0 without a load and the count stays 0.
  EXPECT_EQ(FindFontByName("first"), 0);
  EXPECT_EQ(GetVectorFontCount(), 0);
}

}  // namespace
}  // namespace kv
