/*
 * Checks what a new record holds, starting in most tests from a sample record with filled fields
 * so that a value the initialiser failed to set would show. The tests go from the common header
 * over a round trip through the store to the defaults of the two dimension types, which depend on
 * the drawing settings and the message texts. The last one lists the codes that count as spatial.
 */
#include "database/records/entity_init.h"

#include <gtest/gtest.h>
#include <string>

#include "database/access/entity_access.h"
#include "database/ports/seams.h"
#include "database/records/attributes.h"
#include "database/records/entity_io.h"
#include "database/testing/drawing_fixture.h"
#include "database/testing/entity_describe.h"
#include "database/testing/invariants.h"
#include "database/testing/sample_entities.h"
#include "foundation/core/context.h"
#include "geometry/constants.h"

namespace kv {
namespace {

using testing::DescribeEntity;
using testing::SampleEntity;
using testing::TDrawingFixture;

std::string Code(TEntityType type) { return "type " + std::to_string(static_cast<int>(type)); }

// The six values differ from each other and from 0, so a field that is missed or takes the value
// of another is noticed. The overshoot of 7 is there to be overridden: a new record must have 0.
TEntityStyle SomeStyle() {
  TEntityStyle style;
  style.color = 3;
  style.linetype = 2;
  style.width = 4;
  style.attr = 6;
  style.factor = 100;
  style.ovrshut = 7;
  return style;
}

// Every type code, the ones without a stored form too: the header is the current style and a
// record that belongs nowhere yet, whatever the buffer held.
TEST(EntityInit, TheHeaderIsTheStyleAndNoLinks) {
  TDrawingFixture d(1);
  CurrentEntityStyle() = SomeStyle();
  for (int code = 1; code <= kMaxEntityType; ++code) {
    const auto type = static_cast<TEntityType>(code);
    SCOPED_TRACE(Code(type));
    TEntityRecord r = SampleEntity(type);  // every header field set
    r.last = true;
    // Uses the swap store and not the drawing store, so the check of r.store shows that the
    // argument is what ends up in the record.
    InitEntityRecordIn(SwapStore(), r, type);
    EXPECT_EQ(r.type, type);
    EXPECT_EQ(r.store, &SwapStore());
    // A wall dimension has a fixed colour of its own, which replaces the style's 3.
    EXPECT_EQ(r.color, type == TEntityType::wallDim ? 14 : 3);
    EXPECT_EQ(r.linetype, 2);
    EXPECT_EQ(r.width, 4);
    EXPECT_EQ(r.attr, 6);
    EXPECT_EQ(r.factor, 100.0f);
    EXPECT_EQ(r.ovrshut, 0.0f);
    for (TEntityAddress a : {r.addr, r.next, r.prev, r.layer, r.attrHead, r.attrTail}) EXPECT_TRUE(IsNilAddress(a));
    // The bitwise or of these numbers is 0 exactly when each of them is 0, so one expectation
    // covers them together.
    EXPECT_EQ(r.user0 | r.user1 | r.user2 | r.user3 | r.visLvl | r.WallIndex | r.lastWallIndex, 0);
    EXPECT_EQ(r.ss, 0);
    EXPECT_EQ(r.index, 0);
    EXPECT_FALSE(r.last);
    EXPECT_FALSE(r.hatched);
  }
  // Fields a type does not use keep what the buffer held.
  TEntityRecord line = SampleEntity(TEntityType::circle);
  InitEntityRecord(line, TEntityType::line);
  EXPECT_EQ(line.Radius, 3.0f);
  EXPECT_EQ(line.store, &DrawingStore());
}

// A new record of every stored type is a sane record: it is stored and read back as it was.
TEST(EntityInit, EveryNewRecordIsStoredAndReadBackUnchanged) {
  TDrawingFixture d(1);
  for (TEntityType type : testing::StoredEntityTypes()) {
    SCOPED_TRACE(Code(type));
    // Starts from a fresh record rather than a sample, because fields that the type does not use
    // would keep the sample's values.
    TEntityRecord r;
    InitEntityRecord(r, type);
    ASSERT_TRUE(AddEntity(r, CurrentEntityStyle(), d.layers[0]));
    TEntityRecord read;
    ASSERT_TRUE(ReadEntity(read, r.addr));
    TEntityRecord expected = testing::AsRead(r);
    // The store pointer is taken over from the record read, so the comparison is about the
    // contents.
    expected.store = read.store;
    // Outline flags are stored for the vertices there are, and a new outline has none.
    for (bool& drawn : expected.isln) drawn = false;
    EXPECT_EQ(DescribeEntity(read), DescribeEntity(expected));
  }
  EXPECT_EQ(testing::CheckDrawingInvariants(), "");
}

// Dimensions take their defaults from the drawing settings.
TEST(EntityInit, DimensionsTakeTheSettings) {
  TDrawingFixture d(1);
  TDrawingSettings& s = DrawingSettings();
  struct TReal {
    // The places in the settings are written as numbers and not through the settings_at names, so
    // a constant changed by mistake makes the test fail. The pointer to member lets one loop set
    // and check many fields.
    int at;
    float TEntityRecord::*field;
  };
  const TReal reals[] = {{22, &TEntityRecord::dmexo1},  {26, &TEntityRecord::dmexo2}, {30, &TEntityRecord::dmexe},
                         {34, &TEntityRecord::dmdli},   {104, &TEntityRecord::dmovr}, {128, &TEntityRecord::dmtxtsz},
                         {10, &TEntityRecord::dmarrsz}, {138, &TEntityRecord::arratio},
                         {774, &TEntityRecord::dmaspt}, {770, &TEntityRecord::dmslnt},
                         {754, &TEntityRecord::txtoff}};
  struct TShort {
    int at;
    std::int16_t TEntityRecord::*field;
  };
  const TShort shorts[] = {{758, &TEntityRecord::dmtxtwt}, {54, &TEntityRecord::dmtic}, {724, &TEntityRecord::ticwgt},
                           {980, &TEntityRecord::txtclr},  {982, &TEntityRecord::ticclr}};
  struct TFlag {
    int at;
    bool TEntityRecord::*field;
  };
  const TFlag flags[] = {{4, &TEntityRecord::dmtih}, {5, &TEntityRecord::dmtoh}, {2, &TEntityRecord::dmse1},
                         {3, &TEntityRecord::dmse2}, {6, &TEntityRecord::dmtad}, {752, &TEntityRecord::dinstd}};
  // Counts up by one per entry: the first real gets 2.5, the second 3.5 and the eleventh 12.5. The
  // values differ, so swapped fields show, and they are exact in binary, so they can be compared
  // for equality. The short numbers run from 21 to 25 in the same way.
  float value = 1.5f;
  for (const TReal& f : reals) s.SetReal(f.at, value += 1);
  std::int16_t number = 20;
  for (const TShort& f : shorts) s.SetShort(f.at, ++number);
  for (const TFlag& f : flags) s.SetFlag(f.at, true);
  s.SetString(settings_at::kDimensionTextFont, kSettingsFontNameMax, "isocp");

  TEntityRecord r = SampleEntity(TEntityType::disTxt);
  InitEntityRecord(r, TEntityType::disTxt);
  // Starts the count again, so the loops below must walk the tables in the same order as those
  // that set the values.
  value = 1.5f;
  for (const TReal& f : reals) EXPECT_EQ(r.*f.field, value += 1) << "settings " << f.at;
  number = 20;
  for (const TShort& f : shorts) EXPECT_EQ(r.*f.field, ++number) << "settings " << f.at;
  for (const TFlag& f : flags) EXPECT_TRUE(r.*f.field) << "settings " << f.at;
  EXPECT_EQ(r.dmfont, "isocp");
  EXPECT_EQ(r.dmtype, 2);
  EXPECT_EQ(r.dmlpts, 0);
  EXPECT_FALSE(r.dmldr);
  EXPECT_FALSE(r.dmassoc);
  EXPECT_EQ(r.dmldrpt[8], ZeroVec);
}

// A new wall dimension: its text height from the settings, its texts from the messages, each cut
// to its field.
TEST(EntityInit, WallDimensionsTakeTheirTextsFromTheMessages) {
  TDrawingFixture d(1);
  // Gives each message a text of 22 characters, longer than the fields, with its number in front.
  // The expected strings therefore show both which message a field took and where it was cut: 8
  // characters for the font and the sill text, 7 for the recess texts and 11 for the floor text.
  Hooks().messageText = [](int n) { return "M" + std::to_string(n) + "-ABCDEFGHIJKLMNOP"; };
  DrawingSettings().SetReal(settings_at::kDimensionTextHeight, 24);
  TEntityRecord r = SampleEntity(TEntityType::wallDim);
  InitEntityRecord(r, TEntityType::wallDim);
  EXPECT_EQ(r.Font, "M3040-AB");
  EXPECT_EQ(r.BRHString, "M3031-AB");
  EXPECT_EQ(r.VertRecStr, "M3032-A");
  EXPECT_EQ(r.CeilRecStr, "M3038-A");
  EXPECT_EQ(r.FlorRecStr, "M3039-ABCDE");
  EXPECT_EQ(r.TextSize, 24.0f);
  // The offset is the height divided by the ratio, here 24 / 1.
  EXPECT_EQ(r.TextOffset, 24.0f);
  EXPECT_EQ(r.Overshut, 24.0f);
  EXPECT_EQ(std::string(r.WallLyr, kLayerNameLength), "        ");
  EXPECT_EQ(r.WallLyrIndex, 0);
  EXPECT_TRUE(IsNilAddress(r.firstSub1) && IsNilAddress(r.lastSub2));
  EXPECT_EQ(r.Bound.width, InitAxis().width);
}

TEST(EntityInit, SpatialTypes) {
  std::string spatial;
  // Runs from 0 to one past the highest code, so values outside the enumeration are tried as well.
  // Collecting the codes in one string makes a failure show the whole list at once.
  for (int code = 0; code <= kMaxEntityType + 1; ++code) {
    if (IsSpatialType(static_cast<TEntityType>(code))) spatial += std::to_string(code) + " ";
  }
  EXPECT_EQ(spatial, "5 8 11 12 13 14 16 17 18 19 20 21 22 23 24 26 31 ");
}

}  // namespace
}  // namespace kv
