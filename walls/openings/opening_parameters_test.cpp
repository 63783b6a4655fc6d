/*
 * Checks the opening settings from their stored bytes up to the text shown to the user. The
 * storage tests write a block, whole, damaged or refused, and look at what ReadOpeningParameters
 * makes of it. The catalogue tests fill a fake catalogue whose lengths are keyed by kind text and
 * field text, such as {2737}/{5910}, because message texts here are the number in braces. Tests
 * that touch the drawing create a fixture first and the fakes after it, while plain calculations
 * run on a bare struct.
 */
#include "walls/openings/opening_parameters.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "database/drawing/database_links.h"
#include "database/drawing/drawing_defaults.h"
#include "database/drawing/drawing_state.h"
#include "database/store/stored_bytes.h"
#include "database/testing/fake_ports.h"
#include "foundation/testing/fake_ports.h"
#include "walls/testing/wall_fixture.h"

namespace kv {
namespace opening_parameters_test {

using testing::TWallFixture;

// Two digits per byte in block order, so a failed comparison shows which offset differs: digit
// pair n is byte n.
std::string Hex(const TIdBlob<kOpeningBlockSize>& blob) {
  std::string text;
  // Two digits and the terminating zero take three of these bytes.
  char byte[4];
  for (std::uint8_t b : blob) {
    std::snprintf(byte, sizeof byte, "%02x", b);
    text += byte;
  }
  return text;
}

// The walls' fixture with the settings of a new drawing.
class TNewDrawing : public TWallFixture {
 public:
  // Runs after the base fixture is built, so its values replace that fixture's settings. Tests
  // that expect exact default figures, such as 2560 for a door head, rely on it.
  TNewDrawing() { DefaultDrawingSettings(DrawingSettings()); }
};

TEST(OpeningParameters, ANewDrawingWithoutTheBlockGivesADoorAndTheSettingsHeights) {
  TNewDrawing d;
  // The depths expected below follow from this width, 64 as half and 128 as the whole, so the test
  // stops here if it differs.
  ASSERT_EQ(DrawingSettings().DoubleLineSpacing(), 128);
  const TOpeningParameters p = ReadOpeningParameters();
  EXPECT_EQ(p.kind, kOpeningDoor);
  EXPECT_EQ(p.doorSill, 0);
  EXPECT_EQ(p.doorHead, 2560);
  EXPECT_EQ(p.doorDepth, 64);
  EXPECT_EQ(p.windowSill, 1280);
  EXPECT_EQ(p.windowHead, 2560);
  EXPECT_EQ(p.otherHead, 1280);
  EXPECT_EQ(p.otherDepth, 128);
  EXPECT_EQ(p.repeatCount, 1);
  EXPECT_EQ(p.pitchSpacing, 255);

  // The stored layout of those defaults (the style's colour is 1).
  TIdBlob<kOpeningBlockSize> blob{};
  // Filling with a value other than 0 exposes a byte the encoder leaves alone; byte 51, which has
  // no field, must still come out 00.
  blob.fill(0xEE);
  EncodeOpeningParameters(p, blob);
  // Lengths are little-endian singles: 1280 is 44a00000 and so reads 0000a044, 2560 reads
  // 00002045, 64 reads 00008042 and 128 reads 00000043.
  EXPECT_EQ(Hex(blob), std::string("01000100")                           // kind, the word written 1
                           + "0000a0440000204500008042"                  // window sill, head, depth
                           + "000000000000204500008042"                  // door
                           + "000000000000a04400000043"                  // other
                           + "010001000100"                              // colours
                           + "00000000" + "0000"                         // floor offset, through, 51
                           + "00000000000000000000000000000000"          // offset, width, gap, pitch
                           + "0100" + "ff000000");                       // count and the four bytes
}

// A block read back from the drawing is the block written, every field in its place.
TEST(OpeningParameters, TheBlockWrittenReadsBack) {
  TWallFixture d;
  TOpeningParameters p = DefaultOpeningParameters();
  // The lengths all differ, so two fields swapped on the way back would show. Negative ones are
  // included because they are valid and must survive the check for sane values.
  p.kind = kOpeningRecessB;
  p.windowSill = 900;
  p.windowHead = 2100;
  p.windowDepth = 30;
  p.doorSill = -15;
  p.doorHead = 2000;
  p.doorDepth = 40;
  p.otherSill = 300;
  p.otherHead = 600;
  p.otherDepth = -20;
  p.windowColour = 3;
  // 255 and the 0 below are the ends of the accepted colour range, so neither may be altered.
  p.doorColour = 255;
  p.otherColour = 0;
  p.floorOffset = -50;
  p.through = 255;
  p.lastOffset = 125;
  p.lastWidth = 875;
  p.repeatGap = 400;
  p.repeatPitch = 1200;
  p.repeatCount = 4;
  p.pitchSpacing = 0;
  p.zoomToWall = 1;
  p.keepSillRule = 255;
  p.centred = 255;
  ASSERT_TRUE(WriteOpeningParameters(p));
  const TOpeningParameters back = ReadOpeningParameters();
  TIdBlob<kOpeningBlockSize> written{}, read{};
  // Encoding both structs compares all stored fields in one go, without a list of members to keep
  // up to date.
  EncodeOpeningParameters(p, written);
  EncodeOpeningParameters(back, read);
  EXPECT_EQ(Hex(read), Hex(written));
  std::uint8_t version = 0;
  // The general reader is used because it reports the version, which ReadOpeningParameters does
  // not. It reuses the buffer, whose earlier content has already been compared.
  ASSERT_TRUE(ReadIdBlob(kOpeningBlockNumber, version, read));
  EXPECT_EQ(version, 1);
}

// A block from a file is checked before its values pick tables or reach the layer.
TEST(OpeningParameters, ADamagedBlockReadsAsSaneValues) {
  TWallFixture d;
  const TOpeningParameters defaults = DefaultOpeningParameters();
  struct Case {
    int at;
    int bytes;  // 2: a 16-bit field, 4: a Single (the bits given)
    // Raw bits let NaN and infinity share one column with the 16-bit values.
    std::uint32_t value;
  };
  const Case cases[] = {
      {0, 2, 99},                                           // kind
      {40, 2, 5000},                                        // window colour
      {44, 2, 0xFFFF},                                      // other colour -1
      {16, 4, std::bit_cast<std::uint32_t>(std::numeric_limits<float>::quiet_NaN())},  // door sill
      {8, 4, std::bit_cast<std::uint32_t>(std::numeric_limits<float>::infinity())},    // window head
      {36, 4, std::bit_cast<std::uint32_t>(std::numeric_limits<float>::max())},        // other depth
  };
  // The damaged fields start from good values unlike the ones expected after reading, so a patch
  // that missed its offset would show up as 7, 11, 22 or 33.
  TOpeningParameters stored = defaults;
  stored.kind = kOpeningWindow;
  stored.windowColour = stored.otherColour = 7;
  stored.doorSill = 11;
  stored.windowHead = 22;
  stored.otherDepth = 33;
  TIdBlob<kOpeningBlockSize> blob{};
  EncodeOpeningParameters(stored, blob);
  // The bad values are put straight into the encoded bytes at their stored offsets, which ties
  // this test to the layout as well.
  for (const Case& c : cases) {
    if (c.bytes == 2) PutU16(blob.data(), c.at, c.value);
    else PutU32(blob.data(), c.at, c.value);
  }
  ASSERT_TRUE(WriteIdBlob7(blob));
  const TOpeningParameters p = ReadOpeningParameters();
  // 99 becomes the door although the block held a window before it was damaged.
  EXPECT_EQ(p.kind, kOpeningDoor);
  EXPECT_EQ(p.windowColour, 0);
  EXPECT_EQ(p.otherColour, 0);
  // Fields that were not damaged keep their stored values: one bad field must not discard the
  // block.
  EXPECT_EQ(p.doorColour, stored.doorColour);
  EXPECT_EQ(p.doorSill, defaults.doorSill);
  EXPECT_EQ(p.windowHead, defaults.windowHead);
  EXPECT_EQ(p.otherDepth, defaults.otherDepth);
  EXPECT_EQ(p.windowSill, stored.windowSill);
}

TEST(OpeningParameters, ABlockOfAnotherVersionOrLengthGivesTheDefaults) {
  TNewDrawing d;
  TOpeningParameters p = DefaultOpeningParameters();
  // The kind and door head differ from the defaults, so a block accepted by mistake would be
  // noticed.
  p.kind = kOpeningWindow;
  p.doorHead = 1999;
  TIdBlob<kOpeningBlockSize> blob{};
  EncodeOpeningParameters(p, blob);
  struct Case {
    const char* name;
    std::uint8_t version;
    std::size_t length;
  };
  // The first case is wrong in version alone, the second in length alone. The kind at 0 and the
  // door head at 20 lie within the first 60 bytes, so a partial read would show too.
  for (const Case c : {Case{"version 2", 2, blob.size()}, Case{"60 bytes", 1, 60}}) {
    ASSERT_TRUE(WriteIdBlob(kOpeningBlockNumber, c.version, std::span(blob.data(), c.length))) << c.name;
    const TOpeningParameters read = ReadOpeningParameters();
    EXPECT_EQ(read.kind, kOpeningDoor) << c.name;
    EXPECT_EQ(read.doorHead, 2560) << c.name;
  }
}

// A drawing that takes no more records keeps the heights the user set in its settings.
TEST(OpeningParameters, ARefusedWriteKeepsTheHeightsInTheSettings) {
  TWallFixture d;
  TOpeningParameters p = DefaultOpeningParameters();
  p.windowSill = 850;
  p.windowHead = 2250;
  p.doorHead = 2100;
  // The door sill has no place in the settings, so this value is expected to be lost.
  p.doorSill = 77;
  {
    // Both objects last only to the closing brace, so just the write runs under the full store and
    // disk, and the checks below see an ordinary drawing again.
    testing::TStoreFilledBut full(d.Store(), 0);
    testing::TDiskFull noDisk;
    EXPECT_FALSE(WriteOpeningParameters(p));
  }
  EXPECT_EQ(DrawingSettings().WindowSillHeight(), 850);
  EXPECT_EQ(DrawingSettings().WindowHeadHeight(), 2250);
  EXPECT_EQ(DrawingSettings().DoorHeadHeight(), 2100);
  // Nothing was stored: the next read starts from the settings.
  EXPECT_EQ(ReadOpeningParameters().windowSill, 850);
  // Back to the default 0, not the 77 that could not be stored.
  EXPECT_EQ(ReadOpeningParameters().doorSill, 0);
}

TEST(OpeningParameters, ComputedDepthByKind) {
  struct Case {
    std::int16_t kind;
    float otherDepth;
    std::uint8_t through;
    float expected;  // in a wall 200 wide; door depth 40, window depth 60
  };
  // 500 is deeper than the wall and 80 shallower, so each limit is seen both acting and idle. The
  // window and kind 7 rows set the through flag to show that it has no effect outside kinds 5 and
  // 6.
  const Case cases[] = {
      {kOpeningDoor, 500, 0, 40},         {kOpeningDoubleDoor, 500, 0, 40}, {kOpeningWindow, 500, 255, 60},
      {kOpeningRecess, 500, 0, 200},      {kOpeningRecess, 80, 0, 80},      {kOpeningRecess, 0, 0, 0},
      {kOpeningRecess, -30, 0, -30},      {kOpeningRecessA, 80, 255, 200},  {kOpeningRecessB, 80, 0, 80},
      {kOpeningRecessB, 500, 0, 200},     {kOpeningRecessA, -30, 0, -30},   {kOpeningOther, 500, 255, 500},
  };
  for (const Case& c : cases) {
    TOpeningParameters p;
    p.kind = c.kind;
    p.doorDepth = 40;
    p.windowDepth = 60;
    p.otherDepth = c.otherDepth;
    p.through = c.through;
    EXPECT_EQ(ComputedDepth(p, 200), c.expected) << "kind " << c.kind << " other " << c.otherDepth;
  }
}

// The catalogue's record of the drawing's link decides the width, one of the heights and for doors
// the door kind. Records carry the marks of the message texts, "{5908}" and "{5909}" here.
TEST(OpeningParameters, CatalogueValuesKeepTheSillOrTheHead) {
  struct Case {
    const char* name;
    std::int16_t kind;
    bool linking;
    bool keepSill;
    const char* record;
    std::int16_t kindAfter;
    float sill, head, width;  // from sill 1000, head 2500, a record 900 wide and 1400 high
  };
  // Keeping the sill gives 1000 + 1400 = 2400 for the head; keeping the head gives 2500 - 1400 =
  // 1100 for the sill. The leading x shows that the mark may stand anywhere in the record.
  const Case cases[] = {
      {"window keeps the sill", kOpeningWindow, true, true, "x{5908}", kOpeningWindow, 1000, 2400, 900},
      {"window keeps the head", kOpeningWindow, true, false, "{5908}", kOpeningWindow, 1100, 2500, 900},
      {"double door named", kOpeningDoor, true, true, "{5908}{5909}", kOpeningDoubleDoor, 1000, 2400, 900},
      {"single door named", kOpeningDoubleDoor, true, true, "{5908}", kOpeningDoor, 1000, 2400, 900},
      {"record that does not count", kOpeningDoubleDoor, true, true, "{5909}", kOpeningDoubleDoor, 1000, 2500, 0},
      {"no record", kOpeningWindow, true, true, "", kOpeningWindow, 1000, 2500, 0},
      {"linking off", kOpeningDoor, false, true, "{5908}{5909}", kOpeningDoor, 1000, 2500, 0},
  };
  for (const Case& c : cases) {
    TWallFixture d;
    testing::FakeCatalogue catalogue;
    ViewState().SetLinkNewEntities(c.linking);
    catalogue.drawingText = c.record;
    // Windows look under 2737 and doors under 2738. The lengths are there in all cases, so an
    // answer of 0 comes from the record or the linking switch, not from missing data.
    for (const char* code : {"{2737}", "{2738}"}) {
      catalogue.lengths[std::string(code) + "/{5910}"] = 900;
      catalogue.lengths[std::string(code) + "/{5911}"] = 1400;
    }
    TOpeningParameters p;
    p.kind = c.kind;
    KindSill(p, c.kind) = 1000;
    KindHead(p, c.kind) = 2500;
    EXPECT_EQ(ApplyCatalogueValues(p, c.keepSill), c.width) << c.name;
    EXPECT_EQ(p.kind, c.kindAfter) << c.name;
    // Read by the kind after the call, which may differ from c.kind; both door kinds share one
    // group, so the values set above are still the ones compared.
    EXPECT_EQ(KindSill(p, p.kind), c.sill) << c.name;
    EXPECT_EQ(KindHead(p, p.kind), c.head) << c.name;
  }
}

// Each kind selects its component kind in the catalogue by the text of its message; kind 7 none.
TEST(OpeningParameters, TheKindSelectsItsComponentKind) {
  TWallFixture d;
  testing::FakeCatalogue catalogue;
  // Makes the catalogue refuse the component kind of kind 4.
  catalogue.unknownKinds = {"{2739}"};
  struct Case {
    std::int16_t kind;
    bool known;
    const char* selected;  // the current component kind after
    std::int16_t jamb;
  };
  // The order of the rows matters, as the fake keeps its selection between them: the refused kind
  // 4 still shows the window's {2737}, and kind 7, which asks for nothing, shows the {2740} of the
  // row before.
  const Case cases[] = {
      {kOpeningDoor, true, "{2738}", 2749},    {kOpeningDoubleDoor, true, "{2738}", 2749},
      {kOpeningWindow, true, "{2737}", 2748},  {kOpeningRecess, false, "{2737}", 0},
      {kOpeningRecessA, true, "{2740}", 0},    {kOpeningRecessB, true, "{2740}", 0},
      {kOpeningOther, false, "{2740}", 0},
  };
  for (const Case& c : cases) {
    TOpeningParameters p;
    p.kind = c.kind;
    EXPECT_EQ(SelectOpeningComponentKind(p), c.known) << c.kind;
    EXPECT_EQ(catalogue.kind, c.selected) << c.kind;
    EXPECT_EQ(JambKindMessage(c.kind), c.jamb) << c.kind;
  }
}

TEST(OpeningParameters, OnlyTheWindowMayKeepItsHead) {
  TOpeningParameters p;
  // Runs through kinds 1 to 7: with the rule off only the window answers false, and with it on
  // none does.
  for (std::int16_t kind = kOpeningDoor; kind <= kOpeningOther; ++kind) {
    p.kind = kind;
    p.keepSillRule = 0;
    EXPECT_EQ(CatalogueKeepsSill(p), kind != kOpeningWindow) << kind;
    p.keepSillRule = 255;
    EXPECT_TRUE(CatalogueKeepsSill(p)) << kind;
  }
}

TEST(OpeningParameters, AJambLinkCarriesTheDepthOfItsGroup) {
  TWallFixture d;
  testing::FakeCatalogue catalogue;
  // Only the door jamb has a depth, so the window below has none to take.
  catalogue.lengths["{2749}/{6394}"] = 45;
  TOpeningParameters p;
  p.doorDepth = 64;
  p.windowDepth = 64;
  // The double door must find the jamb under the doors' shared message and store 45 in the doors'
  // depth.
  p.kind = kOpeningDoubleDoor;
  EXPECT_TRUE(ApplyJambDepth(p));
  EXPECT_EQ(p.doorDepth, 45);
  p.kind = kOpeningWindow;
  EXPECT_FALSE(ApplyJambDepth(p));
  EXPECT_EQ(p.windowDepth, 64);
  p.kind = kOpeningRecess;
  float depth = 0;
  // Kind 4 has jamb message 0, which JambDepth turns down before it asks the catalogue.
  EXPECT_FALSE(JambDepth(JambKindMessage(p.kind), depth));
}

TEST(OpeningParameters, TheInfoLineShowsTheKindsValues) {
  TNewDrawing d;
  testing::FakeCatalogue catalogue;
  ViewState().SetLinkNewEntities(true);
  catalogue.drawingText = "{5908}";
  // No height is given, so sill and head keep their defaults of 1280 and 2560.
  catalogue.lengths["{2737}/{5910}"] = 1200;
  TOpeningParameters p = DefaultOpeningParameters();
  p.kind = kOpeningWindow;
  p.floorOffset = -100;  // switched off
  EXPECT_EQ(ShowOpeningInfoLine(p), 1200);
  // 1280 units print as 1.016 m, so the width of 1200 is 0.9525 m, shown as 0.952, and the depth
  // of 64 is 0.0508 m, shown as 0.051. The negative floor offset counts as off and prints as zero.
  EXPECT_EQ(d.LastInfo(), "{5850}1.016 m{5851}2.032 m{5855}0.00 m{5919}0.952 m{6395}0.051 m");
}

TEST(OpeningParameters, TheCatalogueInfoNamesTheLinksOfTheKindAndItsJamb) {
  TWallFixture d;
  testing::FakeTextConsole console;
  ViewState().SetLinkNewEntities(true);
  TDbLink window{TShortString("okna"), TShortString("dbf"), 0, TShortString("OK-12")};
  TDbLink jamb{TShortString("osteni"), TShortString("dbf"), 0, TShortString("OS 3")};
  ASSERT_TRUE(WriteDrawingDbLink("{2737}", window, false));
  ASSERT_TRUE(WriteDrawingDbLink("{2748}", jamb, false));
  TOpeningParameters p;
  p.kind = kOpeningWindow;
  ShowOpeningCatalogueInfo(p);
  // The calls are compared in order: clearing first, then the title on row 5, the component link
  // on rows 6 and 7 and the jamb link on 8 and 9. Only the table names turn to capitals.
  EXPECT_EQ(console.calls, (std::vector<std::string>{"reset 2", "write 15 5 {6540}", "write 15 6 {6541}OKNA.dbf",
                                                     "write 15 7 {6542}OK-12", "write 15 8 {6543}OSTENI.dbf",
                                                     "write 15 9 {6542}OS 3"}));
  console.calls.clear();
  ViewState().SetLinkNewEntities(false);
  ShowOpeningCatalogueInfo(p);
  // With linking off the screen is not even cleared, although both links are still in the drawing.
  EXPECT_TRUE(console.calls.empty());
}

}  // namespace opening_parameters_test
}  // namespace kv
