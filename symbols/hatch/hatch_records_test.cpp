#include "symbols/hatch/hatch_records.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "database/access/entity_filter.h"
#include "database/ports/symbols.h"
#include "database/records/entity_transform.h"
#include "database/testing/drawing_fixture.h"
#include "database/testing/fake_ports.h"
#include "foundation/text/number_text.h"
#include "geometry/constants.h"
#include "geometry/matrices.h"
#include "symbols/symbol_services.h"

namespace kv {
namespace {

// STEEL, style 2, angle 0.5, origin (1, -2, 0), scale 200, outline off, colour 7.
constexpr const char* kHeaderHex =
    "05535445454C000000"  // name
    "00"                  // padding
    "0200"                // style
    "0000003F"            // angle
    "0000803F000000C000000000"
    "00004843"  // scale
    "00" "00"   // outline, padding
    "0700";     // colour
// 0.25 rad, origin (1, 2, 0), offset (3, 12.5, 0), dashes 10 drawn and 5 gap.
constexpr const char* kLineHex =
    "0000803E"                  // angle
    "0000803F0000004000000000"  // origin
    "000040400000484100000000"  // offset
    "0200"                      // dash count
    "000020410000A040000000000000000000000000"
    "00000000"
    "010000000000";  // pen flags

THatchHeader SampleHeader() {
  THatchHeader h;
  SetHatchHeaderName(h, "STEEL");
  h.style = 2;
  h.angle = 0.5f;
  h.origin = {1, -2, 0};
  h.scale = 200;
  h.outline = 0;
  h.colour = 7;
  return h;
}

THatchLine SampleLine() {
  THatchLine l;
  l.angle = 0.25f;
  l.origin = {1, 2, 5};  // z is never kept
  l.offset = {3, 12.5f, 9};
  l.dashCount = 2;
  l.dashes = {10, 5, 0, 0, 0, 0};
  l.pen = {1, 0, 0, 0, 0, 0};
  return l;
}

template <std::size_t N>
std::string Hex(const std::array<std::uint8_t, N>& bytes) {
  return BytesToHex(static_cast<int>(N), bytes.data());
}

TEST(HatchRecords, EncodeFieldByFieldLittleEndian) {
  EXPECT_EQ(Hex(EncodeHatchHeader(SampleHeader())), kHeaderHex);
  EXPECT_EQ(Hex(EncodeHatchLine(SampleLine())), kLineHex);

  THatchHeader header;
  const auto headerBytes = EncodeHatchHeader(SampleHeader());
  DecodeHatchHeader(headerBytes.data(), kHatchHeaderSize, header);
  EXPECT_EQ(Hex(EncodeHatchHeader(header)), kHeaderHex);
  EXPECT_EQ(HatchHeaderName(header), "STEEL");
  THatchLine line;
  const auto lineBytes = EncodeHatchLine(SampleLine());
  DecodeHatchLine(lineBytes.data(), kHatchLineSize, line);
  EXPECT_EQ(line.origin, (TVec3{1, 2, 0}));
  EXPECT_EQ(line.offset, (TVec3{3, 12.5f, 0}));
  EXPECT_EQ(Hex(EncodeHatchLine(line)), kLineHex);
}

// Values as a drawing may hold them: cut short, or with counts that would reach past their fields.
TEST(HatchRecords, DamagedStoredValuesReadSafely) {
  TAttributeRecord a;
  InitAttribute(a, kAttrString);

  // 20 bytes: name, style and angle are stored; origin's z, scale, outline and colour are defaults.
  WriteHatchHeaderAttribute(a, SampleHeader(), true);
  a.str.len = 20;
  THatchHeader header;
  ReadHatchHeader(a, header);
  EXPECT_EQ(HatchHeaderName(header), "STEEL");
  EXPECT_EQ(header.style, 2);
  EXPECT_EQ(header.angle, 0.5f);
  EXPECT_EQ(header.origin, (TVec3{1, 0, 0}));
  EXPECT_EQ(header.scale, 1.0f);
  EXPECT_EQ(header.outline, 1);
  EXPECT_EQ(header.colour, 0);

  // A length byte of 200 names only the field's eight characters.
  a.str.len = kHatchHeaderSize;
  a.str.ch[0] = static_cast<char>(200);
  std::memcpy(a.str.ch + 1, "ABCDEFGH", 8);
  ReadHatchHeader(a, header);
  EXPECT_EQ(HatchHeaderName(header), "ABCDEFGH");

  // A dash count of 7 (or -1) reads, and is written, as solid lines.
  for (std::int16_t count : {7, -1}) {
    THatchLine line = SampleLine();
    line.dashCount = count;
    const auto bytes = EncodeHatchLine(line);
    a.str.len = kHatchLineSize;
    std::memcpy(a.str.ch, bytes.data(), kHatchLineSize);
    THatchLine read;
    ReadHatchLine(a, read);
    EXPECT_EQ(read.dashCount, 0) << count;
    WriteHatchLineAttribute(a, line, false);
    EXPECT_EQ(a.str.ch[28], 0) << count;
  }
}

class HatchedEntities : public ::testing::Test {
 protected:
  // A polygon carrying the header and `families` family attributes, with a plain attribute between
  // them so that the removal must walk past it.
  TEntityRecord Hatched(int families, const THatchHeader& header = SampleHeader()) {
    TEntityRecord r = testing::TDrawingFixture::Polygon(4, 0);
    EXPECT_TRUE(AddEntity(r, CurrentEntityStyle(), d.layers[0]));
    TAttributeRecord a;
    WriteHatchHeaderAttribute(a, header, true);
    EXPECT_TRUE(AddAttribute(a, r.attrHead, r.attrTail));
    TAttributeRecord other;
    InitAttribute(other, kAttrInteger);
    other.name = "KEEP";
    EXPECT_TRUE(AddAttribute(other, r.attrHead, r.attrTail));
    for (int i = 0; i < families; ++i) {
      THatchLine line = SampleLine();
      line.angle = static_cast<float>(i);
      WriteHatchLineAttribute(a, line, true);
      EXPECT_TRUE(AddAttribute(a, r.attrHead, r.attrTail));
    }
    r.hatched = true;
    EXPECT_TRUE(UpdateEntity(r));
    return r;
  }
  std::vector<std::string> Names(const TEntityRecord& r) {
    std::vector<std::string> names;
    TAttributeRecord a;
    for (TEntityAddress at = r.attrHead; !IsNilAddress(at) && ReadAttribute(a, at); at = a.next) {
      names.push_back(a.name.Str());
    }
    return names;
  }
  THatchHeader StoredHeader(const TEntityRecord& r) {
    TAttributeRecord a;
    EXPECT_TRUE(ReadHatchHeaderAttribute(r, a));
    THatchHeader h;
    ReadHatchHeader(a, h);
    return h;
  }
  testing::TDrawingFixture d{1};
};

// The store keeps every byte of the values, zeros and bytes above 127 among them.
TEST_F(HatchedEntities, RecordsSurviveTheStore) {
  TEntityRecord r = Hatched(2);
  TEntityRecord read;
  ASSERT_TRUE(ReadEntity(read, r.addr));
  TAttributeRecord a;
  ASSERT_TRUE(ReadHatchHeaderAttribute(read, a));
  EXPECT_EQ(a.typ, kAttrString);
  EXPECT_EQ(a.str.len, kHatchHeaderSize);
  EXPECT_EQ(Hex(EncodeHatchHeader(StoredHeader(read))), kHeaderHex);
  ASSERT_TRUE(FindHatchLineAttribute(DrawingStore(), read.attrHead, a));
  THatchLine first;
  ReadHatchLine(a, first);
  EXPECT_EQ(first.angle, 0.0f);
  ASSERT_TRUE(FindHatchLineAttribute(DrawingStore(), a.next, a));
  THatchLine second;
  ReadHatchLine(a, second);
  EXPECT_EQ(second.angle, 1.0f);
  EXPECT_EQ(second.dashes[0], 10.0f);
  EXPECT_FALSE(FindHatchLineAttribute(DrawingStore(), a.next, a));
}

TEST_F(HatchedEntities, RemovingTakesTheHeaderAndEveryFamily) {
  testing::FakeEditDisplay display;
  TEntityRecord r = Hatched(3);
  ASSERT_EQ(Names(r).size(), 5u);
  RemoveHatch(r, true);
  TEntityRecord read;
  ASSERT_TRUE(ReadEntity(read, r.addr));
  EXPECT_FALSE(read.hatched);
  EXPECT_EQ(Names(read), (std::vector<std::string>{"KEEP"}));
  EXPECT_EQ(display.calls, (std::vector<std::string>{"erase 14/" + std::to_string(r.index),
                                                     "draw 14/" + std::to_string(r.index)}));

  // Without a header nothing happens, not even an erase.
  display.calls.clear();
  RemoveHatch(read, true);
  EXPECT_TRUE(display.calls.empty());

  // Through a filter, every entity it yields loses its hatch.
  TEntityRecord a = Hatched(1), b = Hatched(2);
  TEntityFilter filter;
  InitEntityFilter(filter);
  SetFilterLayer(filter, d.layers[0]);
  RemoveHatchFromFilter(filter, false);
  for (const TEntityRecord* e : {&a, &b}) {
    ASSERT_TRUE(ReadEntity(read, e->addr));
    EXPECT_FALSE(read.hatched);
    EXPECT_EQ(Names(read), (std::vector<std::string>{"KEEP"}));
  }
}

TEST_F(HatchedEntities, OutlineAndHatchableTypes) {
  TEntityRecord plain = testing::TDrawingFixture::Polygon(3, 0);
  ASSERT_TRUE(AddEntity(plain, CurrentEntityStyle(), d.layers[0]));
  EXPECT_TRUE(IsHatchOutlineVisible(plain));
  THatchHeader shown = SampleHeader();
  shown.outline = 1;
  EXPECT_TRUE(IsHatchOutlineVisible(Hatched(0, shown)));
  EXPECT_FALSE(IsHatchOutlineVisible(Hatched(0)));

  std::vector<int> hatchable;
  for (int type = 0; type <= 40; ++type) {
    TEntityRecord r;
    r.type = static_cast<TEntityType>(type);
    if (IsHatchableType(r)) hatchable.push_back(type);
  }
  EXPECT_EQ(hatchable, (std::vector<int>{2, 4, 6, 7, 14, 23, 25, 32}));
}

// The direction of the angle follows the matrix (a scale keeps it), the origin is carried, and
// nothing else of the header changes.
TEST_F(HatchedEntities, TransformTurnsTheAngleAndCarriesTheOrigin) {
  TMat4 quarter = MakeRotation(2, static_cast<float>(Pi / 2));
  quarter.m[12] = 5;
  const struct {
    const char* what;
    float angle;
    TMat4 matrix;
    float angleAfter;
    TVec3 originAfter;
  } cases[] = {
      {"90 degrees and moved", 0, quarter, static_cast<float>(Pi / 2), {7, 1, 0}},
      {"mirrored about x", static_cast<float>(Pi / 4), MakeScale(1, -1, 1), static_cast<float>(-Pi / 4), {1, 2, 0}},
      {"scaled by 2", 0.5f, MakeScale(2, 2, 2), 0.5f, {2, -4, 0}},
  };
  for (const auto& c : cases) {
    THatchHeader header = SampleHeader();
    header.angle = c.angle;
    TEntityRecord r = Hatched(1, header);
    TransformHatch(r, c.matrix);
    const THatchHeader after = StoredHeader(r);
    EXPECT_NEAR(after.angle, c.angleAfter, 1e-6) << c.what;
    EXPECT_NEAR(after.origin.x, c.originAfter.x, 1e-5) << c.what;
    EXPECT_NEAR(after.origin.y, c.originAfter.y, 1e-5) << c.what;
    EXPECT_EQ(after.scale, 200.0f) << c.what;
    EXPECT_EQ(after.style, 2) << c.what;
    EXPECT_EQ(after.colour, 7) << c.what;
  }

  // An entity whose hatched flag is off keeps its header as it is.
  TEntityRecord r = Hatched(1);
  r.hatched = false;
  TransformHatch(r, MakeScale(-1, 1, 1));
  EXPECT_EQ(Hex(EncodeHatchHeader(StoredHeader(r))), kHeaderHex);
}

// The program's transforms reach the header through the port the symbols install.
TEST_F(HatchedEntities, RotatingAHatchedPolygonCarriesItsHeader) {
  InstallSymbolServices();
  TEntityRecord r = Hatched(1);
  TEntityRotation rotation;
  rotation.angle = static_cast<float>(Pi / 2);
  ASSERT_TRUE(RotateEntity(r, rotation));
  const THatchHeader after = StoredHeader(r);
  EXPECT_NEAR(after.angle, 0.5 + Pi / 2, 1e-6);
  EXPECT_NEAR(after.origin.x, 2, 1e-5);
  EXPECT_NEAR(after.origin.y, 1, 1e-5);
}

}  // namespace
}  // namespace kv
