// Room labels: the label settings as the drawing keeps them, the preview of a template, the label's
// layout on the room, and the horizontal sections of roof slabs.
#include "building/rooms/room_labels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "annotation/fields/text_slots.h"
#include "annotation/fields/testing/fields_fixture.h"
#include "building/rooms/room_label_settings.h"
#include "building/rooms/roof_slab_sections.h"
#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/layers/layer_list.h"
#include "database/layers/layers.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/id_blobs.h"
#include "database/records/entity_init.h"
#include "database/records/holes.h"
#include "database/selection/selection_sets.h"
#include "database/store/stored_bytes.h"
#include "database/undo/undo_journal.h"
#include "database/ports/annotation.h"
#include "foundation/testing/port_fake.h"

namespace kv {
namespace {
// Inside a namespace of its own: the folder's tests are compiled in unity batches.
namespace room_labels_test {

using testing::TFieldsFixture;

// Radians per degree: 30 * kDeg is about 0.5236, the unit that std::sin, std::cos and the label
// angle take.
constexpr float kDeg = 3.14159265f / 180;

// Texts as wide as their characters times their height: no font needs loading.
class TCharWidths final : public testing::TPortFake<TTextMeasurePort> {
 public:
  // Style number and font are left out of the sum, so the seven characters of "Kuchyne" at height
  // 110 and aspect 1 measure 770, the width that the box test expects.
  float MeasureTextWidth(const TShortString& text, std::int16_t, const TLogFont*, float aspect,
                         float height) override {
    return static_cast<float>(text.Length()) * height * aspect;
  }
  // Reports that the entity has no font of its own and leaves the out parameter untouched.
  bool ReadLogFontAttribute(const TEntityRecord&, TLogFont&) override { return false; }
};

class RoomLabels : public ::testing::Test {
 protected:
  // Members are built before this body runs, so the drawing fixture f is in place when the
  // settings are written. Aspect 1 keeps the faked widths at characters times height.
  RoomLabels() {
    TDrawingSettings& d = DrawingSettings();
    d.SetReal(settings_at::kTextHeight, 100);
    d.SetReal(settings_at::kTextSlant, 0);
    d.SetReal(settings_at::kTextAspect, 1);
  }
  TFieldsFixture f;
  TCharWidths widths;
};

// ---- Settings ------------------------------------------------------------------------------------

TEST_F(RoomLabels, AFreshDrawingLeavesTheDefaultBlobsByteForByte) {
  RoomLabelSettings s;
  // Although the read reports failure, s must hold the defaults afterwards: it is written back
  // unchanged and compared with the default blobs below.
  EXPECT_FALSE(ReadRoomLabelSettings(s)) << "no blobs yet";
  ASSERT_TRUE(WriteRoomLabelSettings(s));
  TIdBlobs9to18 stored, defaults;
  ASSERT_TRUE(ReadIdBlobs9to18(stored));
  DefaultIdBlobs9to18(defaults);
  EXPECT_EQ(stored.blob9, defaults.blob9);
  EXPECT_EQ(stored.blob10, defaults.blob10);
  EXPECT_EQ(stored.blob11, defaults.blob11);
  EXPECT_EQ(stored.blob18, defaults.blob18);

  // The tables' defaults at their offsets.
  const std::uint8_t* b9 = stored.blob9.data();
  EXPECT_EQ(std::vector<int>(b9, b9 + 8), (std::vector<int>{255, 255, 255, 255, 255, 0, 0, 0}));
  EXPECT_EQ(GetI16(b9, 74), 1);
  EXPECT_EQ(GetF32(stored.blob10.data(), 0), 100);
  EXPECT_EQ(GetF32(stored.blob10.data(), 4), 100);
  EXPECT_NEAR(GetF32(stored.blob11.data(), 0), 62.99f, 0.01);
  EXPECT_EQ(GetF32(stored.blob11.data(), 4), 0);
  // Byte 8 holds the length and the characters start at byte 9, so the string is built from a
  // counted range and needs no terminator.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(stored.blob10.data()) + 9, stored.blob10[8]),
            "Plocha: {area:KF|}");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(stored.blob11.data()) + 9, stored.blob11[8]),
            "Obvod: {dis:KG|}");
  const std::uint8_t* b18 = stored.blob18.data();
  for (int at : {58, 62, 66}) EXPECT_EQ(GetF32(b18, at), 1.0f) << at;
  EXPECT_EQ(GetF32(b18, 54), 100);
  EXPECT_EQ(b18[70], 255);
  // The same call failed before the write, so success here shows that the write stored a complete
  // group.
  EXPECT_TRUE(ReadRoomLabelSettings(s));
}

TEST_F(RoomLabels, SettingsTravelFieldByFieldAndAnOldVersionGivesTheDefaults) {
  RoomLabelSettings s;
  // The result is ignored because a fresh drawing gives false; what matters is that s is filled
  // with defaults before single fields are changed.
  ReadRoomLabelSettings(s);
  s.line2 = 0;
  s.frame = 255;
  s.method = kRoomOutlineByContour;
  s.areaTemplate = TShortString(std::string(70, 'a'));  // cut to its field
  s.extraSpacing = 12.5f;
  s.name.font = TShortString("ROMANSIMPLEX");
  s.values.slant = 0.25f;
  s.component.factor = 1.5f;
  s.component.height = 33;
  s.line4 = 0;
  ASSERT_TRUE(WriteRoomLabelSettings(s));
  RoomLabelSettings back;
  ASSERT_TRUE(ReadRoomLabelSettings(back));
  EXPECT_EQ(back.line2, 0);
  EXPECT_EQ(back.frame, 255);
  EXPECT_EQ(back.method, kRoomOutlineByContour);
  // Seventy letters went in and 65 come back, the length of the stored field; the font name below
  // is cut in the same way from twelve characters to eight.
  EXPECT_EQ(back.areaTemplate.View(), std::string(65, 'a'));
  EXPECT_EQ(back.extraSpacing, 12.5f);
  EXPECT_EQ(back.name.font.View(), "ROMANSIM");
  EXPECT_EQ(back.values.slant, 0.25f);
  EXPECT_EQ(back.component.factor, 1.5f);
  EXPECT_EQ(back.component.height, 33);
  EXPECT_EQ(back.line4, 0);

  // One blob of the group in version 1: the whole group reads as missing.
  TIdBlobs9to18 blobs;
  ASSERT_TRUE(ReadIdBlobs9to18(blobs));
  // The bytes of blob 11 go back unchanged, so the version number alone makes the group
  // unreadable.
  ASSERT_TRUE(WriteIdBlob(11, 1, blobs.blob11));
  EXPECT_FALSE(ReadRoomLabelSettings(back));
  // The group held 0, the contour method and 12.5 in these fields, and so did `back`. Finding 255,
  // walls and 0 shows that a failed read overwrites the caller's record with defaults instead of
  // leaving old values in it.
  EXPECT_EQ(back.line2, 255);
  EXPECT_EQ(back.method, kRoomOutlineByWalls);
  EXPECT_EQ(back.extraSpacing, 0);
}

// ---- Templates ------------------------------------------------------------------------------------

TEST_F(RoomLabels, FillLabelTemplateShowsTheNumberInTheFieldsPlace) {
  // With these units 1259.84 drawing units show as 1.00 and 2519.68, twice as much, as 2.00.
  TFieldsFixture::SetUnits(3, false);
  // In "Obvod {dis:KG|} celkem" the value is put after the bar, then "{dis:KG|" and "}" go, which
  // leaves "Obvod 1.00 celkem". Without braces there is nothing to take out, so in the last case
  // the bar stays in the text.
  struct TCase {
    const char* text;
    bool area;
    float value;
    const char* shown;
  } cases[] = {
      {"Plocha: {area:KF|}", true, 0, "Plocha: 0"},
      {"Obvod {dis:KG|} celkem", false, 1259.84f, "Obvod 1.00 celkem"},
      {"bez pole", true, 1000, "bez pole"},
      {"Obvod |", false, 2519.68f, "Obvod |2.00"},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(FillLabelTemplate(TShortString(c.text), c.area, c.value).View(), c.shown) << c.text;
  }
}

// ---- Layout ---------------------------------------------------------------------------------------

class RoomLabelLayout : public RoomLabels {
 protected:
  // The three heights differ and so do the three factors, so a line laid out with another line's
  // values ends up at a different place and fails the position checks.
  RoomLabelLayout() {
    ReadRoomLabelSettings(s);
    s.name.height = 100;
    s.values.height = 50;
    s.component.height = 40;
    s.name.factor = 1.5f;
    s.values.factor = 1.2f;
    s.component.factor = 2;
    s.extraSpacing = 10;
    room = TFieldsFixture::Polyline(TFieldsFixture::Square(0, 0, 1000), f.layers[0]);
    lines[0] = TShortString("Kuchyne");
    lines[1] = TShortString("12 m2");
    lines[2] = TShortString("14 m");
    lines[3] = TShortString("K1");
  }
  // Where each slot stands, nullopt-like {NaN} for a missing one.
  std::vector<TVec3> Slots() {
    // The room is read again from the store because WriteRoomLabel gets an address and changes the
    // stored record; the member `room` stays as it was created.
    std::vector<TVec3> at;
    TEntityRecord r;
    ReadEntity(r, room.addr);
    for (int n = 1; n <= 4; ++n) {
      TAttributeRecord slot;
      // NaN fails a comparison with any number, so a missing slot can't pass a position check by
      // accident; the tests look for it with std::isnan.
      at.push_back(GetComputedTextAttribute(r, n, slot) ? slot.positn : TVec3{NAN, NAN, NAN});
    }
    return at;
  }
  RoomLabelSettings s;
  TEntityRecord room;
  TLabelTexts lines;
};

TEST_F(RoomLabelLayout, LinesStackUpwardsFromThePointByTheNextLinesHeightAndFactor) {
  // The second pass labels a room that already has its four slots, so it also covers replacing a
  // label by one at another angle.
  for (const float angle : {0.0f, 30 * kDeg}) {
    ASSERT_TRUE(WriteRoomLabel(room.addr, s, lines, angle, {500, 500, 0}));
    const std::vector<TVec3> at = Slots();
    // Offsets along the label's up direction: line 3 at 0, line 2 above it, then 1, then 4.
    const float up2 = (50 + 10) * 1.2f, up1 = up2 + (100 + 10) * 1.5f, up4 = up1 + (40 + 10) * 2;
    const float offsets[4] = {up1, up2, 0, up4};
    for (int i = 0; i < 4; ++i) {
      EXPECT_NEAR(at[i].x, 500 - std::sin(angle) * offsets[i], 1e-3) << "line " << i + 1 << " angle " << angle;
      EXPECT_NEAR(at[i].y, 500 + std::cos(angle) * offsets[i], 1e-3) << "line " << i + 1 << " angle " << angle;
    }
    TEntityRecord r;
    ReadEntity(r, room.addr);
    TAttributeRecord slot;
    ASSERT_TRUE(GetComputedTextAttribute(r, 1, slot));
    EXPECT_EQ(slot.str.View(), "Kuchyne");
    // The slot's text size is the line's height plus the extra spacing, 100 + 10, and not the bare
    // height.
    EXPECT_NEAR(slot.txtsize, 110, 1e-4);
    EXPECT_NEAR(slot.txtang, angle, 1e-6);
  }
}

TEST_F(RoomLabelLayout, SwitchedOffLinesLoseTheirSlotsAndTakeNoRoom) {
  // All four slots have to exist first; otherwise a missing slot 3 would not prove that switching
  // the line off removes it.
  ASSERT_TRUE(WriteRoomLabel(room.addr, s, lines, 0, {500, 500, 0}));
  s.line3 = 0;
  ASSERT_TRUE(WriteRoomLabel(room.addr, s, lines, 0, {500, 500, 0}));
  std::vector<TVec3> at = Slots();
  EXPECT_TRUE(std::isnan(at[2].x)) << "line 3 is gone";
  EXPECT_NEAR(at[1].y, 500, 1e-3) << "line 2 stands at the point";

  s.line1 = s.line2 = s.line4 = 0;
  ASSERT_TRUE(WriteRoomLabel(room.addr, s, lines, 0, {500, 500, 0}));
  at = Slots();
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(std::isnan(at[i].x)) << "slot " << i + 1;
  TVec3 box[4];
  // With no line enabled there is no widest line and no stack, so all the corners fall together
  // instead of keeping a minimum size.
  RoomLabelBox(s, lines, box);
  EXPECT_EQ(box[1].x - box[0].x, 0) << "no width";
  EXPECT_EQ(box[3].y - box[0].y, 0) << "no height";
}

TEST_F(RoomLabelLayout, TheBoxIsAsWideAsTheWidestLineAndAsHighAsTheStack) {
  TVec3 box[4];
  RoomLabelBox(s, lines, box);
  // Seven characters at 110 make 770, against 5 * 60 = 300 for the area line.
  EXPECT_NEAR(box[1].x, 7 * 110, 1e-3) << "the name line is the widest";
  // 100 + 165 + 72 + 60 = 397. The lowest line adds its height and spacing without a factor, since
  // its factor would only matter to a line below it.
  EXPECT_NEAR(box[3].y, (40 + 10) * 2 + (100 + 10) * 1.5f + (50 + 10) * 1.2f + (50 + 10), 1e-3);
  // Twenty-three characters at 110 make 2530, so the name line alone widens the box.
  lines[0] = TShortString("Obyvaci pokoj s kuchyni");
  TVec3 wider[4];
  RoomLabelBox(s, lines, wider);
  EXPECT_GT(wider[1].x, box[1].x);
}

TEST_F(RoomLabelLayout, ARoomOnAHiddenLayerIsNotLabelled) {
  TLayerRecord layer;
  ASSERT_TRUE(ReadLayer(f.layers[1], layer));
  TEntityRecord other = TFieldsFixture::Polyline(TFieldsFixture::Square(0, 0, 100), f.layers[1]);
  // Another layer has to be current before this one is switched off, because a room on the current
  // layer would be labelled whatever the layer's switch says.
  MakeLayerCurrent(f.layers[0], false);
  SwitchLayer(layer, false, false, false);
  EXPECT_FALSE(WriteRoomLabel(other.addr, s, lines, 0, {50, 50, 0}));
}

// ---- Sections -------------------------------------------------------------------------------------

class SlabSections : public RoomLabels {
 protected:
  SlabSections() {
    InitUndoJournals();
    ClearUndoJournals();
  }
  // A destructor body runs before the base class's members are destroyed, so the journals are
  // closed while the drawing fixture f still exists.
  ~SlabSections() override { CloseUndoJournals(); }

  TEntityRecord Polygon(const std::vector<TVec3>& points, TEntityType type = TEntityType::polygon) {
    TEntityRecord r;
    InitEntityRecord(r, type);
    r.npnts = static_cast<std::int16_t>(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) r.poly[i] = points[i];
    // The reference point repeats the first vertex; the test for an empty list keeps points[0]
    // from being read when there is none.
    r.thick = points.empty() ? TVec3{} : points[0];
    // ASSERT macros need a function that returns void, so a failed insertion ends the run here
    // instead.
    if (!AddEntity(r, CurrentEntityStyle(), f.layers[0])) std::abort();
    return r;
  }
  // A hole of the slab with the vertices.
  void Hole(TEntityRecord& owner, const std::vector<TVec3>& points) {
    TEntityRecord hole;
    ASSERT_TRUE(AddHoleRecord(owner, hole));
    hole.npnts = static_cast<std::int16_t>(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) hole.poly[i] = points[i];
    hole.thick = points[0];
    ASSERT_TRUE(WriteHoleRecord(hole));
    // Refreshes the caller's record from the store, so that the next hole and the cut start from
    // the owner as it is with this hole.
    ReadEntity(owner, owner.addr);
  }
  // The lines of set 12 as (x1, y1, x2, y2, z).
  std::vector<std::vector<float>> Lines() {
    std::vector<std::vector<float>> out;
    TEntityFilter filter;
    InitEntityFilter(filter);
    SetFilterSelectionSet(filter, kLowCutSet);
    TEntityRecord r;
    for (TEntityAddress at = FirstFilteredEntity(filter); !IsNilAddress(at) && ReadEntity(r, at);
         at = NextFilteredEntity(r, filter)) {
      // x and y are rounded so that computed crossings compare equal to whole numbers; z is taken
      // as stored and must match the cut height exactly.
      out.push_back({std::round(r.pt1.x), std::round(r.pt1.y), std::round(r.pt2.x), std::round(r.pt2.y), r.pt1.z});
    }
    return out;
  }
  int Cut(const TEntityRecord& slab, float h) {
    // Emptying the set first means that Lines() afterwards returns this cut's lines and none from
    // an earlier case.
    ClearSelectionSet(kLowCutSet);
    return SectionSlabAtHeight(slab, h, f.layers[1], kLowCutSet);
  }
};

TEST_F(SlabSections, EdgeCasesOfOneCut) {
  // A roof plane rising along x from z 0 to z 200 over 0..200.
  const std::vector<TVec3> tilted = {{0, 0, 0}, {200, 0, 200}, {200, 100, 200}, {0, 100, 0}};
  struct TCase {
    const char* name;
    std::vector<TVec3> points;
    float h;
    int code;
  } cases[] = {
      {"level at h", {{0, 0, 50}, {100, 0, 50}, {100, 100, 50}}, 50, kSectionAllOnPlane},
      {"wholly above", {{0, 0, 60}, {100, 0, 70}, {100, 100, 80}}, 50, kSectionNoneBelow},
      {"wholly below", {{0, 0, 10}, {100, 0, 20}, {100, 100, 30}}, 50, kSectionNoneAbove},
      {"crossing", tilted, 100, kSectionMade},
      // A vertex on the plane with its neighbour above counts; with its neighbour below it does not.
      {"vertex on the plane", {{0, 0, 100}, {100, 0, 200}, {100, 100, 0}}, 100, kSectionMade},
  };
  for (const TCase& c : cases) {
    const TEntityRecord slab = Polygon(c.points);
    EXPECT_EQ(Cut(slab, c.h), c.code) << c.name;
    // A cut that is not made must also leave no partial lines in the set.
    if (c.code != kSectionMade) EXPECT_TRUE(Lines().empty()) << c.name;
  }
  EXPECT_EQ(Cut(Polygon(tilted), 100), kSectionMade);
  // In this plane z equals x, so height 100 meets the edges at y = 0 and y = 100 at x = 100, which
  // gives one line between those two points.
  EXPECT_EQ(Lines(), (std::vector<std::vector<float>>{{100, 0, 100, 100, 100}}));

  TEntityRecord line;
  InitEntityRecord(line, TEntityType::line3);
  ASSERT_TRUE(AddEntity(line, CurrentEntityStyle(), f.layers[0]));
  EXPECT_EQ(Cut(line, 0), kSectionNotSlab);
}

TEST_F(SlabSections, AHoleGivesASecondPairSortedAlongTheCut) {
  TEntityRecord slab = Polygon({{0, 0, 0}, {400, 0, 400}, {400, 300, 400}, {0, 300, 0}}, TEntityType::slab3d);
  Hole(slab, {{150, 100, 150}, {250, 100, 250}, {250, 200, 250}, {150, 200, 150}});
  EXPECT_EQ(Cut(slab, 200), kSectionMade);
  // At height 200 the outline is crossed at y = 0 and 300 and the hole at y = 100 and 200. Sorted
  // and paired, that is 0 to 100 and 200 to 300, with the hole left open between them.
  EXPECT_EQ(Lines(), (std::vector<std::vector<float>>{{200, 0, 200, 100, 200}, {200, 200, 200, 300, 200}}));
}

TEST_F(SlabSections, MoreThanThreeHundredCrossingsAreRefused) {
  // A zigzag outline of 36 vertices crosses 36 times, and so does each of nine holes: 360.
  std::vector<TVec3> zigzag;
  // z alternates between 0 and 100, so height 50 crosses each edge, the closing one from vertex 35
  // (z 100) to vertex 0 (z 0) included.
  for (int i = 0; i < 36; ++i) zigzag.push_back({static_cast<float>(i * 10), static_cast<float>((i % 2) * 5), (i % 2) ? 100.0f : 0.0f});
  TEntityRecord slab = Polygon(zigzag);
  for (int k = 0; k < 9; ++k) Hole(slab, zigzag);
  EXPECT_EQ(Cut(slab, 50), kSectionTooManyPoints);
  // The refusal covers the whole slab: no lines are made from the first 300 crossings.
  EXPECT_TRUE(Lines().empty());
}

}  // namespace room_labels_test
}  // namespace
}  // namespace kv
