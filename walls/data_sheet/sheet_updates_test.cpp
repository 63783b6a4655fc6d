// Writing a confirmed data sheet back: a wall's thickness moving its axis and its openings, a group
// change touching only what was typed, an opening resized at its anchor and kept inside its wall,
// and one undo step per element.
#include "walls/data_sheet/sheet_updates.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "annotation/ports/catalogue.h"
#include "database/records/attributes.h"
#include "database/drawing/calculator.h"
#include "database/drawing/drawing_settings.h"
#include "database/testing/fake_ports.h"
#include "database/ports/annotation.h"
#include "annotation/fields/text_slots.h"
#include "annotation/testing/shipped_messages.h"
#include "database/access/element_values.h"
#include "database/access/entity_access.h"
#include "database/drawing/drawing_lengths.h"
#include "database/objects/integrity_check.h"
#include "database/records/entity_init.h"
#include "database/records/path_chains.h"
#include "database/testing/drawing_dump.h"
#include "foundation/core/system_variables.h"
#include "foundation/testing/port_fake.h"
#include "foundation/text/text_builders.h"
#include "walls/data_sheet/sheet_fill.h"
#include "walls/testing/sheet_lengths.h"
#include "walls/testing/wall_fixture.h"

namespace kv {
namespace sheet_updates_test {

using testing::Fresh;
using testing::TWallFixture;

std::string Len(double x) { return testing::SheetLength(x); }

class SheetUpdates : public ::testing::Test {
 protected:
  SheetUpdates() { NewDataSheet(sheet, &formats, 1); }
  // The sheet filled from the element, then item n typed as the editor reads it back.
  void Fill(const TEntityRecord& e) { FillDataSheet(*sheet, Fresh(e)); }
  void Type(int n, const std::string& text) {
    TDataSheetItem& item = sheet->Items[static_cast<std::size_t>(n - 1)];
    item.Value = text;
    item.Changed = item.Value != item.Initial ? 1 : 0;
  }
  TWallFixture d;
  TFieldFormatTable formats{};
  std::unique_ptr<TDataSheet> sheet;
};

// Thickness 20 to 30 with the ExCenter +10 and item 8 emptied: the ExCenter becomes +15, the axes
// of the wall and its opening move +5 across, the opening's depth is limited to 30; undone whole.
TEST_F(SheetUpdates, AThickerWallKeepsItsFaceAndCarriesItsOpenings) {
  TEntityRecord wall = d.AddWall(TWallFixture::AlongX(0, 1000, 20));
  wall.ExCenter = 10;
  UpdateEntity(wall);
  TEntityRecord opening = TWallFixture::Opening(wall, 4, 200, 100);
  opening.Depth = 40;
  opening = d.AddItem(wall, opening);
  Fill(wall);
  Type(26, Len(30));
  Type(8, "");
  // The journal names the wall by its number: it has one before the dump.
  EnsureEntityNumber(wall);
  const std::string before = testing::DumpDrawing();
  const float dis0 = Fresh(wall).Bound.dis, openingDis0 = Fresh(opening).Bound.dis;
  UpdateWallFromSheet(wall, *sheet);
  const TEntityRecord w = Fresh(wall), o = Fresh(opening);
  EXPECT_FLOAT_EQ(w.Bound.width, 30);
  EXPECT_FLOAT_EQ(w.ExCenter, 15);
  EXPECT_NEAR(w.Bound.dis - dis0, 5, 1e-4);
  EXPECT_NEAR(o.Bound.dis - openingDis0, 5, 1e-4);
  EXPECT_FLOAT_EQ(o.Depth, 30);
  EXPECT_EQ(CheckDrawingStore(), kCheckSound);
  Undo();
  EXPECT_EQ(testing::DumpDifferences(before, testing::DumpDrawing()), "");
}

// A group change in which only the height was typed: the heights change, nothing else.
TEST_F(SheetUpdates, AGroupChangeOfTheHeightChangesOnlyHeights) {
  TEntityRecord a = d.AddWall(TWallFixture::AlongX(0, 1000, 20));
  TEntityRecord b = d.AddWall(TWallFixture::AlongX(0, 1000, 40));
  b.Bound = OffsetAxis(b.Bound, 500);
  b.ExCenter = -20;
  UpdateEntity(b);
  Fill(a);
  PrepareGroupDataSheet(*sheet, Fresh(a));
  for (TDataSheetItem& item : sheet->Items) item.Initial = item.Value = "", item.Changed = 0;
  Type(12, Len(300));
  for (TEntityRecord* wall : {&a, &b}) {
    const TEntityRecord was = Fresh(*wall);
    UpdateWallFromSheet(*wall, *sheet);
    const TEntityRecord now = Fresh(*wall);
    EXPECT_FLOAT_EQ(now.Bound.hite - now.Bound.base, 300);
    EXPECT_FLOAT_EQ(now.Bound.base, was.Bound.base);
    EXPECT_FLOAT_EQ(now.Bound.width, was.Bound.width);
    EXPECT_FLOAT_EQ(now.ExCenter, was.ExCenter);
    EXPECT_FLOAT_EQ(now.Bound.dis, was.Bound.dis);
  }
}

// 90 to 120: a point beyond the end keeps the end, inside keeps the centre, before the start keeps
// the start; at a wall's end the opening is moved back inside; wider than its wall it is refused.
TEST_F(SheetUpdates, AnOpeningIsResizedAtItsAnchorInsideItsWall) {
  const TEntityRecord wall = d.AddWall(TWallFixture::AlongX(0, 1000, 20));
  const struct {
    const char* name;
    float back, x, width;
    bool ok;
    float wantBack, wantFront;
  } cases[] = {
      {"end kept", 400, 600, 120, true, 370, 490},
      {"centre kept", 400, 440, 120, true, 385, 505},
      {"start kept", 400, 300, 120, true, 400, 520},
      {"end of the wall", 900, 950, 120, true, 880, 1000},
      {"start of the wall", 0, 45, 120, true, 0, 120},
      {"wider than the wall", 400, 440, 1200, false, 400, 490},
  };
  for (const auto& c : cases) {
    TEntityRecord o = TWallFixture::Opening(wall, 4, c.back, 90);
    const TVec3 p = AxisLocalToWorld(o.Bound, {o.Bound.dis, c.x, 0});
    EXPECT_EQ(ResizeOpeningAtPoint(o, wall, p, c.width), c.ok) << c.name;
    EXPECT_NEAR(o.Bound.back, c.wantBack, 1e-3) << c.name;
    EXPECT_NEAR(o.Bound.front, c.wantFront, 1e-3) << c.name;
  }
}

// Through the update: the typed width needs a point, the opening takes it there, one undo step.
TEST_F(SheetUpdates, AnOpeningsTypedWidthIsAppliedAtThePoint) {
  TEntityRecord wall = d.AddWall(TWallFixture::AlongX(0, 1000, 20));
  TEntityRecord opening = d.AddItem(wall, TWallFixture::Opening(wall, 4, 400, 90));
  Fill(opening);
  EXPECT_FALSE(OpeningNeedsAnchor(Fresh(opening), *sheet));
  Type(18, Len(120));
  Type(12, Len(150));
  ASSERT_TRUE(OpeningNeedsAnchor(Fresh(opening), *sheet));
  EnsureEntityNumber(wall);
  const std::string before = testing::DumpDrawing();
  const TEntityRecord o0 = Fresh(opening);
  const TVec3 p = AxisLocalToWorld(o0.Bound, {o0.Bound.dis, 600, 0});
  ASSERT_TRUE(UpdateOpeningFromSheet(opening, *sheet, true, p));
  const TEntityRecord o = Fresh(opening);
  EXPECT_NEAR(o.Bound.back, 370, 1e-3);
  EXPECT_NEAR(o.Bound.front, 490, 1e-3);
  EXPECT_NEAR(o.Bound.hite - o.Bound.base, 150, 1e-3);
  EXPECT_EQ(CheckDrawingStore(), kCheckSound);
  Undo();
  EXPECT_EQ(testing::DumpDifferences(before, testing::DumpDrawing()), "");
}

// The catalogue table of door records: D120 fixes its size at 1.2 x 2.1 m, D80 does not; C30 is a
// round column of 0.3 m, R42 a rectangular one of 0.4 x 0.2 m, N1 a record of no sized section.
class DoorTable final : public testing::TPortFake<TTableLookupPort> {
 public:
  int ReadTableField(std::string_view, std::string_view, std::int32_t, std::string_view key, std::string_view field,
                     std::string& value) override {
    const std::map<std::string, std::map<std::string, std::string>> records = {
        {"D120", {{"SIRKA", "1.2"}, {"VYSKA", "2.1"}, {"PRIZNAK", "ROZM"}}},
        {"D80", {{"SIRKA", "0.8"}, {"VYSKA", "1.97"}, {"PRIZNAK", ""}}},
        {"C30", {{"SIRKA", "0.3"}, {"VYSKA", "0"}, {"PRIZNAK", "ROZM KRUH"}}},
        {"R42", {{"SIRKA", "0.4"}, {"HLOUBKA", "0.2"}, {"VYSKA", "3"}, {"PRIZNAK", "ROZM"}}},
        {"N1", {{"SIRKA", "0.5"}, {"HLOUBKA", "0.5"}, {"PRIZNAK", ""}}}};
    const auto record = records.find(std::string(key));
    if (record == records.end()) return 4;
    const auto found = record->second.find(std::string(field));
    if (found == record->second.end()) return 3;
    value = found->second;
    return 0;
  }
};

// A door record chosen in the sheet that fixes the size gives the door its width (at the point)
// and height; one that does not leaves both; a table named with a path is not looked up.
TEST_F(SheetUpdates, AChosenRecordsCatalogueSizesAreApplied) {
  const auto texts = testing::ShippedMessageTexts();
  Hooks().messageText = [texts](int n) {
    const auto it = texts.find(n);
    return it != texts.end() ? it->second : std::string();
  };
  DoorTable table;
  const float metre = 1259.842519685F;
  struct Case {
    const char* name;
    const char* table;
    const char* key;
    bool anchor;
    float width, height;
  } const cases[] = {
      {"fixed", "DVERE", "D120", true, 1.2F * metre, 2.1F * metre},
      {"free", "DVERE", "D80", false, 900, 1900},
      {"path", "../DVERE", "D120", false, 900, 1900},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TEntityRecord wall = d.AddWall(TWallFixture::AlongX(0, 5000, 20));
    TEntityRecord door = TWallFixture::Opening(wall, 1, 1000, 900);
    door.Bound.hite = door.Bound.base + 1900;
    door = d.AddItem(wall, door);
    Fill(door);
    TDataSheetLink& link = sheet->Links[0];
    link.TableName = c.table;
    link.KeyField = "DBF";
    link.KeyValue = c.key;
    link.Modified = 0;
    Type(2, c.key);
    EXPECT_EQ(OpeningNeedsAnchor(Fresh(door), *sheet), c.anchor);
    const TEntityRecord o0 = Fresh(door);
    const TVec3 beyond = AxisLocalToWorld(o0.Bound, {o0.Bound.dis, 2500, 0});
    ASSERT_TRUE(UpdateOpeningFromSheet(door, *sheet, c.anchor, beyond));
    const TEntityRecord o = Fresh(door);
    EXPECT_NEAR(o.Bound.front - o.Bound.back, c.width, 0.5);
    EXPECT_NEAR(o.Bound.front, 1900, 1e-3) << "the end is kept";
    EXPECT_NEAR(o.Bound.hite - o.Bound.base, c.height, 0.5);
    EXPECT_EQ(CheckDrawingStore(), kCheckSound);
  }
}

// A rectangular column given a round record: its outline becomes two half circles of the
// record's diameter around the rectangle's centre; one Undo brings the rectangle back.
TEST_F(SheetUpdates, AColumnTakesTheOutlineOfItsNewRecord) {
  const auto texts = testing::ShippedMessageTexts();
  Hooks().messageText = [texts](int n) {
    const auto it = texts.find(n);
    return it != texts.end() ? it->second : std::string();
  };
  DoorTable table;
  TEntityRecord column;
  InitEntityRecord(column, TEntityType::polyline);
  column.Typ = 3;
  column.hite = 300;
  ASSERT_TRUE(AddEntity(column, CurrentEntityStyle(), d.layers[0]));
  for (const TVec3& p : {TVec3{100, 200, 0}, TVec3{140, 200, 0}, TVec3{140, 260, 0}, TVec3{100, 260, 0}}) {
    TPathCursor c;
    InitPathCursor(c);
    c.pnt = p;
    ASSERT_TRUE(AppendPathVertex(c, column.firstVertex, column.lastVertex));
  }
  column.pclos = true;
  ASSERT_TRUE(UpdateEntity(column));
  EnsureEntityNumber(column);
  const std::string before = testing::DumpDrawing();
  Fill(column);
  TDataSheetLink& link = sheet->Links[0];
  link.TableName = "SLOUPY";
  link.KeyField = "DBF";
  link.KeyValue = "C30";
  link.Modified = 0;
  Type(2, "C30");
  UpdateSectionPolylineFromSheet(column, *sheet);
  const TEntityRecord now = Fresh(column);
  std::vector<TPathCursor> outline;
  WalkPath(DrawingStore(), now.firstVertex, [&](const TPathCursor& c) {
    outline.push_back(c);
    return true;
  });
  ASSERT_EQ(outline.size(), 2u);
  const float r = 0.15F * 1259.842519685F;
  for (const TPathCursor& c : outline) {
    EXPECT_EQ(c.kind, kSegmentArc);
    EXPECT_FLOAT_EQ(c.bulge, 1);
  }
  EXPECT_NEAR(outline[0].pnt.x, 120 + r, 1e-2);
  EXPECT_NEAR(outline[1].pnt.x, 120 - r, 1e-2);
  EXPECT_NEAR(outline[0].pnt.y, 230, 1e-3);
  EXPECT_EQ(CheckDrawingStore(), kCheckSound);
  Undo();
  EXPECT_EQ(testing::DumpDifferences(before, testing::DumpDrawing()), "");
}

// The column's outline through a run of records: rectangular, round, one of no section (the
// outline stays), and a change that leaves the link alone (the outline stays too). The column
// reads its section before the update from its own link, which the update before wrote.
TEST_F(SheetUpdates, AColumnsOutlineFollowsTheSectionOfItsRecord) {
  const auto texts = testing::ShippedMessageTexts();
  Hooks().messageText = [texts](int n) {
    const auto it = texts.find(n);
    return it != texts.end() ? it->second : std::string();
  };
  DoorTable table;
  testing::FakeCatalogue catalogue;
  catalogue.kindNames["25/3"] = "PLOCHY";
  for (const auto& [information, code] : {std::pair{"", 0}, {"ROZM", 2}, {"ROZM KRUH", 1}, {"KRUH", 0}})
    EXPECT_EQ(ColumnSectionCode(information), code) << information;

  TEntityRecord column;
  InitEntityRecord(column, TEntityType::polyline);
  column.Typ = 3;
  column.hite = 300;
  ASSERT_TRUE(AddEntity(column, CurrentEntityStyle(), d.layers[0]));
  for (const TVec3& p : {TVec3{100, 200, 0}, TVec3{140, 200, 0}, TVec3{140, 260, 0}, TVec3{100, 260, 0}}) {
    TPathCursor c;
    InitPathCursor(c);
    c.pnt = p;
    ASSERT_TRUE(AppendPathVertex(c, column.firstVertex, column.lastVertex));
  }
  column.pclos = true;
  ASSERT_TRUE(UpdateEntity(column));
  const float metre = 1259.842519685F;
  struct Step {
    const char* key;  // nullptr: only the height typed
    int vertices;
    bool arcs;
    float dx, dy;  // half the outline's extents
  } const steps[] = {
      {"R42", 4, false, 0.2F * metre, 0.1F * metre},
      {"C30", 2, true, 0.15F * metre, 0},
      {"N1", 2, true, 0.15F * metre, 0},
      {nullptr, 2, true, 0.15F * metre, 0},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.key != nullptr ? step.key : "height");
    Fill(column);
    if (step.key != nullptr) {
      TDataSheetLink& link = sheet->Links[0];
      link.TableName = "SLOUPY";
      link.KeyField = "DBF";
      link.LinkType = 1;
      link.KeyValue = step.key;
      link.Modified = 0;
      Type(2, step.key);
    } else {
      Type(12, Len(500));
    }
    UpdateSectionPolylineFromSheet(column, *sheet);
    std::vector<TPathCursor> outline;
    WalkPath(DrawingStore(), Fresh(column).firstVertex, [&](const TPathCursor& c) {
      outline.push_back(c);
      return true;
    });
    ASSERT_EQ(static_cast<int>(outline.size()), step.vertices);
    float minX = 1e9F, maxX = -1e9F, minY = 1e9F, maxY = -1e9F;
    for (const TPathCursor& c : outline) {
      EXPECT_EQ(c.kind == kSegmentArc, step.arcs);
      minX = std::min(minX, c.pnt.x);
      maxX = std::max(maxX, c.pnt.x);
      minY = std::min(minY, c.pnt.y);
      maxY = std::max(maxY, c.pnt.y);
    }
    EXPECT_NEAR(maxX - 120, step.dx, 0.05);
    EXPECT_NEAR(120 - minX, step.dx, 0.05);
    EXPECT_NEAR(maxY - 230, step.dy, 0.05);
    EXPECT_NEAR(230 - minY, step.dy, 0.05);
    EXPECT_EQ(CheckDrawingStore(), kCheckSound);
  }
  EXPECT_FLOAT_EQ(Fresh(column).hite - Fresh(column).base, 500);
}

// ---- A room's label lines ------------------------------------------------------------------------

// Texts as wide as their characters times their height: no font needs loading.
class TCharWidths final : public testing::TPortFake<TTextMeasurePort> {
 public:
  float MeasureTextWidth(const TShortString& text, std::int16_t, const TLogFont*, float aspect,
                         float height) override {
    return static_cast<float>(text.Length()) * height * aspect;
  }
  bool ReadLogFontAttribute(const TEntityRecord&, TLogFont&) override { return false; }
};

class RoomLabels : public SheetUpdates {
 protected:
  RoomLabels() {
    DrawingSettings().SetReal(settings_at::kTextHeight, 80);
    DrawingSettings().SetReal(settings_at::kTextAspect, 1);
    DrawingSettings().SetReal(settings_at::kTextSlant, 0);
  }
  static constexpr float kLine = 100;
  TCharWidths widths;
  // A room of 4 m x 3 m with its lines 1 to 3 stacked from y 1000 down, each 100 high.
  TEntityRecord AddRoom(bool labelled) {
    TEntityRecord room;
    InitEntityRecord(room, TEntityType::polyline);
    room.Typ = 1;
    room.hite = 3000;
    EXPECT_TRUE(AddEntity(room, CurrentEntityStyle(), d.layers[0]));
    const float m = 1259.842519685F;
    for (const TVec3& p : {TVec3{0, 0, 0}, TVec3{4 * m, 0, 0}, TVec3{4 * m, 3 * m, 0}, TVec3{0, 3 * m, 0}}) {
      TPathCursor c;
      InitPathCursor(c);
      c.pnt = p;
      EXPECT_TRUE(AppendPathVertex(c, room.firstVertex, room.lastVertex));
    }
    room.pclos = true;
    EXPECT_TRUE(UpdateEntity(room));
    EnsureEntityNumber(room);
    if (labelled) {
      for (int n = 1; n <= 3; ++n) {
        const std::string text = n == 1 ? "Pokoj" : n == 2 ? "P: 12" : "O: 14";
        EXPECT_TRUE(SetComputedTextAttribute(room.addr, n, text, 0, TVec3{500, 1100 - n * kLine, 0}, "", 1, 0, kLine));
      }
    }
    return Fresh(room);
  }
  // Slot n's text and place; "-" when the room has none.
  std::string Slot(const TEntityRecord& room, int n, TVec3* at = nullptr) {
    TAttributeRecord slot;
    if (!GetComputedTextAttribute(Fresh(room), n, slot)) return "-";
    if (at != nullptr) *at = slot.positn;
    return slot.str.Str();
  }
};

// A labelled room needs no point. Each case types one item and expects the texts of lines 1 to 4
// and the heights of those that are there; one Undo takes the update back.
TEST_F(RoomLabels, TheLinesFollowTheTypedItems) {
  const auto texts = testing::ShippedMessageTexts();
  Hooks().messageText = [texts](int n) {
    const auto it = texts.find(n);
    return it != texts.end() ? it->second : std::string();
  };
  const float h4 = DrawingSettings().Real(settings_at::kTextHeight);
  struct Case {
    const char* name;
    int item;
    std::string typed;
    std::string lines[4];
    float y[4];
  } const cases[] = {
      {"name", 2, "Kuchyne", {"Kuchyne", "P: 12", "O: 14", "-"}, {1000, 900, 800, 0}},
      {"no link", 2, "<bez vazby>", {"-", "P: 12", "O: 14", "-"}, {0, 1000, 900, 0}},
      {"part", 32, "S1", {"Pokoj", "P: 12", "O: 14", "S1"}, {1100 - h4 - kLine, 1100 - h4 - 2 * kLine,
                                                             1100 - h4 - 3 * kLine, 1100 - h4}},
      {"plain area", 12, "12 m2", {"Pokoj", "12 m2", "O: 14", "-"}, {1000, 900, 800, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TEntityRecord room = AddRoom(true);
    Fill(room);
    Type(c.item, c.typed);
    EXPECT_FALSE(RoomLabelsNeedPoint(room, *sheet));
    const std::string before = testing::DumpDrawing();
    UpdateRoomPolylineFromSheet(room, *sheet, false, TVec3{});
    for (int n = 1; n <= 4; ++n) {
      TVec3 at{};
      EXPECT_EQ(Slot(room, n, &at), c.lines[n - 1]) << n;
      if (c.lines[n - 1] != "-") {
        EXPECT_NEAR(at.y, c.y[n - 1], 1e-2) << n;
        EXPECT_NEAR(at.x, 500, 1e-2) << n;
      }
    }
    EXPECT_EQ(CheckDrawingStore(), kCheckSound);
    Undo();
    EXPECT_EQ(testing::DumpDifferences(before, testing::DumpDrawing()), "");
  }
}

// The area template typed for line 2 is evaluated over the room: the line shows its 12 m2 and keeps
// the field, so that it is computed again later.
TEST_F(RoomLabels, TheAreaLineTakesTheTypedTemplate) {
  const auto texts = testing::ShippedMessageTexts();
  Hooks().messageText = [texts](int n) {
    const auto it = texts.find(n);
    return it != texts.end() ? it->second : std::string();
  };
  AllocCalcVariables();
  DrawingSettings().SetLengthUnitSystem(3);
  TEntityRecord room = AddRoom(true);
  Fill(room);
  Type(12, "Plocha: {area:KF|}");
  UpdateRoomPolylineFromSheet(room, *sheet, false, TVec3{});
  const std::string area = Slot(room, 2);
  EXPECT_EQ(area, "Plocha: {area:KF|12 m2}");
  // A template that does not evaluate leaves the line as it was.
  Fill(room);
  Type(12, "Plocha: {area:KF+|}");
  UpdateRoomPolylineFromSheet(room, *sheet, false, TVec3{});
  EXPECT_EQ(Slot(room, 2), area);
}

// A room without a label asks for the point of its new lines; the box is as wide as the widest
// line and as high as the lines stacked, and its upper left corner is where the label starts.
// Without a point the label goes to the middle of the room.
TEST_F(RoomLabels, ANewLabelAsksForItsPoint) {
  const auto texts = testing::ShippedMessageTexts();
  Hooks().messageText = [texts](int n) {
    const auto it = texts.find(n);
    return it != texts.end() ? it->second : std::string();
  };
  const float h = DrawingSettings().Real(settings_at::kTextHeight);
  for (bool point : {true, false}) {
    SCOPED_TRACE(point);
    TEntityRecord room = AddRoom(false);
    Fill(room);
    EXPECT_FALSE(RoomLabelsNeedPoint(room, *sheet)) << "nothing typed";
    Type(2, "Kuchyne");
    Type(32, "S1");
    ASSERT_TRUE(RoomLabelsNeedPoint(room, *sheet));
    TVec3 box[4], offset;
    RoomUpdateLabelBox(room, *sheet, box, offset);
    EXPECT_NEAR(box[1].x, 7 * h, 1e-2) << "as wide as Kuchyne";
    EXPECT_FLOAT_EQ(box[2].y, 2 * h);
    EXPECT_FLOAT_EQ(offset.y, 2 * h);
    const TVec3 p = point ? TVec3{700, 800 + offset.y, 0} : TVec3{};
    UpdateRoomPolylineFromSheet(room, *sheet, point, p);
    const TVec3 start = point ? p : TVec3{2 * 1259.842519685F, 1.5F * 1259.842519685F, 0};
    TVec3 at1{}, at4{};
    EXPECT_EQ(Slot(room, 4, &at4), "S1");
    EXPECT_EQ(Slot(room, 1, &at1), "Kuchyne");
    EXPECT_NEAR(at4.y, start.y - h, 1e-2);
    EXPECT_NEAR(at1.y, start.y - 2 * h, 1e-2);
    EXPECT_NEAR(at1.x, start.x, 1e-2);
    EXPECT_FALSE(RoomLabelsNeedPoint(Fresh(room), *sheet)) << "now it has a label";
    EXPECT_EQ(CheckDrawingStore(), kCheckSound);
  }
}

}  // namespace sheet_updates_test
}  // namespace kv
