/*
 * Writes the header block from the records in memory, reads it back and compares the two, byte by
 * byte where that is possible. The records are shared state reached through accessors such as
 * DrawingSettings() and DrawingHeader(), so a round trip has a fixed order: set them, write,
 * forget them, reload, compare. Other tests take a copy of block 0, alter bytes in it, put it back
 * and look at what reading makes of them. Golden files pin the layout itself, which a round trip
 * alone would not notice changing.
 */
#include "database/drawing/drawing_header.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

#include "database/access/entity_filter.h"
#include "database/drawing/drawing_defaults.h"
#include "database/drawing/settings_repair.h"
#include "database/drawing/zoom_table.h"
#include "database/selection/selection_sets.h"
#include "database/store/stored_bytes.h"
#include "database/testing/header_fixture.h"
#include "database/testing/sample_entities.h"
#include "foundation/testing/source_dir.h"
#include "platform/text/codepages.h"

namespace kv {
namespace {

using testing::TBlockImage;
using testing::THeaderFixture;

// What opening a drawing does with its header.
bool Reload(std::int16_t& version) {
  // The repair and the validators run only on a header that was loaded. On a refused version they
  // are skipped, and the caller still gets the version number.
  if (!ReadDrawingHeader(version)) return false;
  RepairDrawingSettings();
  ValidateDrawingSettings();
  ValidateViewState();
  return true;
}

// Forgets what the header block loads, as a program that has not read the drawing yet.
void ForgetHeaderRecords() {
  // Without this step a field that reading fails to load would still hold the value the test had
  // set, and the comparison after it would pass for the wrong reason.
  DrawingState() = TDrawingState();
  ZoomTable() = TZoomTable();
  DrawingHeader() = TDrawingHeaderState();
  ResetSelectionSets();
}

// The first offset at which two byte runs differ; -1 when they are equal.
long FirstDifference(const void* a, const void* b, std::size_t n) {
  // The offset is returned instead of a yes or no so that a failed comparison with -1 prints where
  // the blocks part, which can be looked up in the layout of the header block.
  const auto* x = static_cast<const std::uint8_t*>(a);
  const auto* y = static_cast<const std::uint8_t*>(b);
  for (std::size_t i = 0; i < n; ++i) {
    if (x[i] != y[i]) return static_cast<long>(i);
  }
  return -1;
}

// The files lie in the source tree, so a run that writes the golden files changes the ones the
// next run compares with.
std::string TestDataPath(const std::string& name) { return kv::testing::SourceDir() + "/database/testdata/" + name; }

// A golden file: comment lines with "#", then lines of an offset and up to 32 bytes in hex.
std::vector<std::uint8_t> ReadHexFile(const std::string& name) {
  std::ifstream in(TestDataPath(name));
  std::vector<std::uint8_t> bytes;
  std::string line;
  // The offset is read only to step past it; bytes are appended in file order, so lines must stay
  // sorted and without gaps. A file that cannot be opened gives an empty vector, which the size
  // check in CheckGolden then reports.
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string offset, hex;
    fields >> offset >> hex;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
      bytes.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

void WriteHexFile(const std::string& name, const std::string& comment, const std::uint8_t* bytes, std::size_t n) {
  std::ofstream out(TestDataPath(name));
  out << "# " << comment << "\n";
  char hex[3];
  for (std::size_t at = 0; at < n; at += 32) {
    out << std::setw(4) << std::setfill('0') << at << ' ';
    for (std::size_t i = at; i < at + 32 && i < n; ++i) {
      std::snprintf(hex, sizeof hex, "%02x", bytes[i]);
      out << hex;
    }
    out << "\n";
  }
}

// Compares with the golden file; with KV_WRITE_GOLDEN set in the environment, writes it instead.
void CheckGolden(const std::string& name, const std::string& comment, const std::uint8_t* bytes, std::size_t n) {
  // A run that writes the file goes on to read it back, so it also checks that the two hex
  // functions agree.
  if (std::getenv("KV_WRITE_GOLDEN")) WriteHexFile(name, comment, bytes, n);
  const std::vector<std::uint8_t> golden = ReadHexFile(name);
  // The sizes must match before FirstDifference reads n bytes from both. A failure here leaves
  // only this helper; the calling test goes on.
  ASSERT_EQ(golden.size(), n) << name;
  EXPECT_EQ(FirstDifference(golden.data(), bytes, n), -1) << name;
}

std::string HeaderTextOf(const TBlockImage& block) {
  // The text is a length byte at 32 with the characters from 33 on, so string position p lies at
  // block offset 32 + p: the first version digit, position 31, is at 63. The length comes from the
  // block, so this is meant for blocks that WriteDrawingHeader made.
  return platform::OemToUtf8(std::string_view(reinterpret_cast<const char*>(block.data()) + 33, block[32]));
}

TEST(DrawingHeader, NewDrawingIsAFixedPointOfRepairValidateWriteAndRead) {
  THeaderFixture h;
  // These are copies, not references: the calls below work on the records in place, and a
  // reference would be compared with itself.
  const TDrawingSettings settings = DrawingSettings();
  const TViewState view = ViewState();
  RepairDrawingSettings();
  ValidateDrawingSettings();
  ValidateViewState();
  // The defaults must already satisfy the repair and the validators. If one of them changed a
  // byte, opening a new drawing would alter it without the user having done anything.
  EXPECT_EQ(FirstDifference(settings.bytes, DrawingSettings().bytes, kDrawingSettingsSize), -1);
  EXPECT_EQ(FirstDifference(view.bytes, ViewState().bytes, kViewStateSize), -1);

  ASSERT_TRUE(WriteDrawingHeader());
  const TBlockImage written = h.BlockZero();
  const TZoomTable zoom = ZoomTable();
  ForgetHeaderRecords();
  std::int16_t version = 0;
  ASSERT_TRUE(Reload(version));
  EXPECT_EQ(version, kPlainDrawingVersion);
  EXPECT_EQ(FirstDifference(settings.bytes, DrawingSettings().bytes, kDrawingSettingsSize), -1);
  EXPECT_EQ(FirstDifference(zoom.bytes, ZoomTable().bytes, kZoomTableImageSize), -1);
  EXPECT_TRUE(SameAddress(ReadStoreFirstLayer(DrawingStore()), h.layers[0]));
  ASSERT_TRUE(WriteDrawingHeader());
  const TBlockImage rewritten = h.BlockZero();
  // Comparing the whole block also covers the bytes that no record holds, which writing has to
  // leave alone.
  EXPECT_EQ(FirstDifference(written.data(), rewritten.data(), kBlockSize), -1);
  // Corrections made while reading are traced, so an empty list shows that nothing had to be put
  // right. The streamed front() is evaluated only when the expectation fails, that is, when there
  // is a trace to show.
  EXPECT_TRUE(h.traces.empty()) << h.traces.front();
}

// The perspective's eye and target are kept with the drawing; the overlay on the screen is not: a
// drawing saved while the globe or the rotation panel was up opens on a screen without them.
TEST(DrawingHeader, TheWalkedEyeIsKeptAndTheOverlayFlagIsNot) {
  THeaderFixture h;
  ViewState().SetWalkEye(TVec3{100, -250, 1700});
  ViewState().SetWalkTarget(TVec3{40, 9000, 1800});
  ViewState().SetOverlayShown(true);
  ASSERT_TRUE(WriteDrawingHeader());
  ForgetHeaderRecords();
  // The view state is reset on its own here, so the eye and the target checked below can only have
  // come from the block.
  ViewState() = TViewState();
  std::int16_t version = 0;
  ASSERT_TRUE(Reload(version));
  EXPECT_EQ(ViewState().WalkEye().y, -250);
  EXPECT_EQ(ViewState().WalkEye().z, 1700);
  EXPECT_EQ(ViewState().WalkTarget().y, 9000);
  // The flag was true when the header was written. The check holds for the whole way through
  // writing and reloading and does not tell which step drops it.
  EXPECT_FALSE(ViewState().OverlayShown());
}

TEST(DrawingHeader, BlockZeroMatchesTheGoldenFixturesOfVersions600And1000) {
  THeaderFixture h(1);
  ASSERT_TRUE(WriteDrawingHeader());
  const TBlockImage plain = h.BlockZero();
  // The 35 characters end with the last version digit: positions 31 and 32 hold "06", 33 the
  // point, 34 and 35 "00".
  EXPECT_EQ(plain[32], 35);
  EXPECT_EQ(HeaderTextOf(plain), "Kavrel výkresový soubor verze 06.00");
  CheckGolden("header_block_600.hex", "Block 0 of a new drawing with one layer, version 600", plain.data(), kBlockSize);

  // A reference drawing makes it version 1000; nothing else in the block changes.
  TEntityRecord xref = testing::SampleEntity(TEntityType::xref);
  ASSERT_TRUE(AddEntity(xref, CurrentEntityStyle(), h.layers[0]));
  ASSERT_TRUE(WriteDrawingHeader());
  const TBlockImage withReference = h.BlockZero();
  EXPECT_EQ(HeaderTextOf(withReference), "Kavrel výkresový soubor verze 10.00");
  CheckGolden("header_text_1000.hex", "Header text field (block offsets 32..67) of a drawing of version 1000",
              withReference.data() + 32, 36);
  // The two comparisons leave out offsets 63 to 67, the five characters "06.00" or "10.00". The
  // golden text above covers those.
  EXPECT_EQ(FirstDifference(plain.data(), withReference.data(), 63), -1);
  EXPECT_EQ(FirstDifference(plain.data() + 68, withReference.data() + 68, kBlockSize - 68), -1);
  std::int16_t version = 0;
  EXPECT_TRUE(ReadDrawingHeader(version));
  EXPECT_EQ(version, 1000);

  // Without it the drawing is version 600 again.
  ASSERT_TRUE(DeleteEntity(xref));
  ASSERT_TRUE(WriteDrawingHeader());
  const TBlockImage again = h.BlockZero();
  EXPECT_EQ(FirstDifference(plain.data(), again.data(), kBlockSize), -1);
}

TEST(DrawingHeader, OnlyVersions110To1000AreLoaded) {
  THeaderFixture h;
  ASSERT_TRUE(WriteDrawingHeader());
  const TBlockImage good = h.BlockZero();
  // The digits go in without the point, so "0109" becomes 01.09, version 109, one below the oldest
  // that loads. The lengths 34 and 36 lie on either side of the right one and give -1 although the
  // digits are good.
  const struct {
    const char* digits;
    int length;
    std::int16_t version;
  } cases[] = {
      {"0600", 35, 600}, {"1000", 35, 1000}, {"0110", 35, 110}, {"0500", 35, 500}, {"0100", 35, 100},
      {"0109", 35, 109}, {"1001", 35, 1001}, {"9999", 35, 9999}, {"06x0", 35, -1}, {"0600", 34, -1},
      {"0600", 36, -1},  {"0600", 0, -1},
  };
  for (const auto& c : cases) {
    TBlockImage block = good;
    block[32] = static_cast<std::uint8_t>(c.length);
    // Offset 65 is skipped because it holds the point.
    const int at[4] = {63, 64, 66, 67};
    for (int i = 0; i < 4; ++i) block[at[i]] = static_cast<std::uint8_t>(c.digits[i]);
    h.SetBlockZero(block);
    // The block holds 0 in this byte, so 99 afterwards means that a refused header left the
    // settings alone, and 0 that they were loaded.
    DrawingSettings().SetByte(2, 99);  // stays unless the block is loaded
    std::int16_t version = 0;
    const bool loaded = c.version >= 110 && c.version <= 1000;
    EXPECT_EQ(ReadDrawingHeader(version), loaded) << c.digits << " " << c.length;
    EXPECT_EQ(version, c.version) << c.digits << " " << c.length;
    EXPECT_EQ(DrawingHeader().version, c.version);
    EXPECT_EQ(DrawingSettings().Byte(2), loaded ? 0 : 99) << c.digits;
  }
}

TEST(DrawingHeader, DamagedBlockZeroLoadsWithinBounds) {
  THeaderFixture h(2);
  TEntityRecord line = THeaderFixture::Line(1, 1);
  ASSERT_TRUE(AddEntity(line, CurrentEntityStyle(), h.layers[1]));
  // Set 5 stays undamaged in the block, to show that emptying the bad descriptors does not touch a
  // good neighbour.
  ASSERT_TRUE(AddToSelectionSet(5, line));
  ASSERT_TRUE(WriteDrawingHeader());
  TBlockImage block = h.BlockZero();
  std::uint8_t* b = block.data();
  // Sixteen descriptors share 224 bytes, 14 each, so descriptor 3 starts at 2496 + 42 = 2538.
  // Within one, the first bucket is at 0, the count at 4, the last bucket at 8 and the fill at 12.
  const auto descriptor = [&](int n) { return b + header_at::kSelectionSets + kSelectionSetImageSize * n; };
  PutI16(descriptor(0), 12, 9);                         // fill 9
  PutI16(descriptor(1), 12, -1);                        // fill -1
  PutI32(descriptor(2), 4, -5);                         // count -5
  PutAddress(descriptor(3), 0, TEntityAddress{4000, 32});  // a block the store lacks
  PutAddress(descriptor(4), 8, TEntityAddress{1, 16});     // not on a slot
  // One above the limit of 1000, so the count is taken from the layer list instead.
  PutI16(b, header_at::kLayerCount, 1001);
  PutAddress(b, header_at::kScratchLayer, TEntityAddress{-5, 64});
  PutAddress(b, header_at::kSettings + settings_at::kCurrentLayer, TEntityAddress{1, 0});  // a header slot
  PutAddress(b, header_at::kSettings + settings_at::kAttributeHead, TEntityAddress{3000, 0});
  PutI16(b, header_at::kSymbolGlobals + 8, -3);
  PutI16(b, header_at::kValueLists[1] + 72, 19);
  h.SetBlockZero(block);

  std::int16_t version = 0;
  ASSERT_TRUE(Reload(version));
  for (int n = 0; n < 5; ++n) {
    const TSelectionSet set = GetSelectionSet(n);
    EXPECT_TRUE(IsNilAddress(set.first) && IsNilAddress(set.last)) << n;
    EXPECT_EQ(set.count, 0) << n;
    // An emptied set has the fill kSelectionSlots, not 0.
    EXPECT_EQ(set.fill, kSelectionSlots) << n;
  }
  EXPECT_EQ(SelectionSetCount(5), 1);
  EXPECT_EQ(DrawingState().layerCount, 2);  // counted from the list
  EXPECT_TRUE(IsNilAddress(DrawingState().scratchLayer));
  EXPECT_TRUE(IsNilAddress(DrawingSettings().CurrentLayer()));
  EXPECT_TRUE(IsNilAddress(DrawingSettings().AttributeHead()));
  EXPECT_EQ(SymbolGlobals().Count(), 0);
  // The stored count of 19 is one more than the list has room for. It becomes 0 and is not cut
  // down to 18, so none of the list's values are used.
  EXPECT_EQ(DrawingHeader().valueLists[1].Count(), 0);
  // One trace for each damaged item: five descriptors, the layer count, the scratch layer, the
  // current layer, the attribute head, the symbol-definition count and the value-list count.
  EXPECT_EQ(h.traces.size(), 11u);
  // The links dropped: two buckets, the scratch layer, the current layer and the attribute head;
  // one of them reached a block past the file's end.
  EXPECT_EQ(DrawingHeader().linkDamage.dropped, 5);
  EXPECT_EQ(DrawingHeader().linkDamage.pastEnd, 1);

  // Everything that was loaded can be used.
  EXPECT_TRUE(EnsureCurrentLayer());
  for (int n = 0; n < kSelectionSetCount; ++n) {
    TSelectionCursor cursor;
    int members = 0;
    // The limit of 10 ends the walk if the buckets were linked in a circle; the test then fails on
    // the count instead of hanging.
    for (TEntityAddress at = FirstSelectionMember(n, cursor); !IsNilAddress(at) && members < 10;
         at = NextSelectionMember(cursor))
      ++members;
    EXPECT_EQ(members, n == 5 ? 1 : 0) << n;
  }
  TEntityRecord other = THeaderFixture::Line(2, 2);
  ASSERT_TRUE(AddEntity(other, CurrentEntityStyle(), h.layers[0]));
  for (int n = 0; n < 5; ++n) EXPECT_TRUE(AddToSelectionSet(n, other)) << n;
  EXPECT_EQ(SelectionSetCount(0), 1);
}

TEST(DrawingHeader, MillimetreDrawingsKeepTheirUnitSystem) {
  THeaderFixture h;
  DrawingSettings().SetLengthUnitSystem(10);
  // The wall dimensions have a unit system of their own in the view state, so both records must
  // carry the 10 through the repair and the validators that Reload runs.
  ViewState().SetShort(view_at::kWallDimUnitSystem, 10);
  ASSERT_TRUE(WriteDrawingHeader());
  ASSERT_EQ(h.Reopen(), 0);
  ForgetHeaderRecords();
  std::int16_t version = 0;
  ASSERT_TRUE(Reload(version));
  EXPECT_EQ(DrawingSettings().LengthUnitSystem(), 10);
  EXPECT_EQ(ViewState().Short(view_at::kWallDimUnitSystem), 10);
  EXPECT_TRUE(h.traces.empty());
}

// The double-line settings that the line drawing, the curves and the walls share: a new drawing's
// values, and values set since kept through writing and opening the drawing.
TEST(DrawingHeader, DoubleLineSettingsOfANewDrawingAndAfterReopening) {
  THeaderFixture h;
  {
    const TDrawingSettings& s = DrawingSettings();
    EXPECT_EQ(s.DoubleLineMode(), 0);
    EXPECT_TRUE(s.DoubleLineCentred());
    EXPECT_EQ(s.DoubleLineSpacing(), 128);
    EXPECT_FALSE(s.DoubleLineEmphasis());
    EXPECT_TRUE(s.EmphasisOnConstructed());
    EXPECT_EQ(s.EmphasisColour(), 1);
    EXPECT_EQ(s.EmphasisWidth(), 2);
    EXPECT_EQ(s.WallJoinMode2D(), 0);
  }
  // The second pass starts from the values of the first, and only the join mode differs. Reading
  // back 2 after 1 shows that the mode is really stored anew.
  for (std::int16_t join : {1, 2}) {
    TDrawingSettings& s = DrawingSettings();
    s.SetDoubleLineMode(1);
    s.SetDoubleLineCentred(false);
    s.SetDoubleLineSpacing(251.968f);
    s.SetDoubleLineEmphasis(true);
    s.SetEmphasisOnConstructed(false);
    s.SetEmphasisColour(7);
    s.SetEmphasisWidth(5);
    s.SetWallJoinMode2D(join);
    ASSERT_TRUE(WriteDrawingHeader());
    ASSERT_EQ(h.Reopen(), 0);
    ForgetHeaderRecords();
    std::int16_t version = 0;
    ASSERT_TRUE(Reload(version));
    const TDrawingSettings& opened = DrawingSettings();
    EXPECT_EQ(opened.DoubleLineMode(), 1) << join;
    EXPECT_FALSE(opened.DoubleLineCentred()) << join;
    // Exact equality is right here: the spacing is kept as a 32-bit real, so no rounding comes
    // between setting and reading it.
    EXPECT_EQ(opened.DoubleLineSpacing(), 251.968f) << join;
    EXPECT_TRUE(opened.DoubleLineEmphasis()) << join;
    EXPECT_FALSE(opened.EmphasisOnConstructed()) << join;
    EXPECT_EQ(opened.EmphasisColour(), 7) << join;
    EXPECT_EQ(opened.EmphasisWidth(), 5) << join;
    EXPECT_EQ(opened.WallJoinMode2D(), join);
  }
}

TEST(DrawingHeader, ReopenedDrawingOf10000LinesIsWrittenByteForByte) {
  THeaderFixture h(2);
  // The lines go to the two layers in turn, 5000 to each.
  for (int i = 0; i < 10000; ++i) ASSERT_FALSE(IsNilAddress(h.AddLine(h.layers[i % 2], float(i))));
  SetCommandsOnAllLayers(true);
  ASSERT_TRUE(WriteDrawingHeader());
  ASSERT_EQ(h.Reopen(), 0);
  const std::string first = h.FileBytes();

  ForgetHeaderRecords();
  EXPECT_FALSE(CommandsOnAllLayers());
  std::int16_t version = 0;
  ASSERT_TRUE(Reload(version));
  EXPECT_TRUE(CommandsOnAllLayers());
  EXPECT_EQ(DrawingState().layerCount, 2);
  ASSERT_TRUE(WriteDrawingHeader());
  // The header was written into the store's block 0. The flush has to come before the file is read
  // again, or the comparison could see the old bytes and pass without testing the write.
  ASSERT_TRUE(FlushRecordStores());
  const std::string second = h.FileBytes();
  ASSERT_EQ(first.size(), second.size());
  EXPECT_EQ(FirstDifference(first.data(), second.data(), first.size()), -1);
  EXPECT_TRUE(h.traces.empty()) << h.traces.front();
}

TEST(DrawingHeader, NameSlotsAreOemInTheBlockAndAnsiInMemory) {
  THeaderFixture h;
  // The slot takes exactly 8 bytes with no terminator. The text has 8 characters but 10 bytes in
  // UTF-8, so it must be converted before it is copied.
  const std::string ansi = platform::Utf8ToAnsi("ČÁRA    ");
  std::memcpy(DrawingHeader().names[4], ansi.data(), kHeaderNameLength);
  DrawingHeader().nameValues[4] = -7;
  ASSERT_TRUE(WriteDrawingHeader());
  const TBlockImage block = h.BlockZero();
  // Slot 4 starts 4 * 8 = 32 bytes into the names, at block offset 3488, and its value 4 * 2 = 8
  // bytes into the values, at 3584.
  const std::string oem(reinterpret_cast<const char*>(block.data()) + header_at::kNameSlots + 32, 8);
  EXPECT_EQ(platform::OemToUtf8(oem), "ČÁRA    ");
  EXPECT_EQ(GetI16(block.data(), header_at::kNameValues + 8), -7);
  ForgetHeaderRecords();
  std::int16_t version = 0;
  ASSERT_TRUE(ReadDrawingHeader(version));
  EXPECT_EQ(std::string(DrawingHeader().names[4], 8), ansi);
  EXPECT_EQ(DrawingHeader().nameValues[4], -7);
}

}  // namespace
}  // namespace kv
