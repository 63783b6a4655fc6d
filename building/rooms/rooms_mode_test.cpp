// The rooms and areas command (mode 1109) through the engine harness, on four walls of zone "A":
// the zone asked for first, a room traced and labelled, the label's keys, the way back from the
// label, re-labelling, templates, holes and the flat volume, each change one undo step.
#include "building/rooms/rooms_mode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "annotation/fields/text_slots.h"
#include "annotation/testing/shipped_messages.h"
#include "building/building_modes.h"
#include "building/rooms/room_label_settings.h"
#include "building/rooms/room_labels.h"
#include "building/testing/zone_walls.h"
#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/drawing/calculator.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_lengths.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/zoom_table.h"
#include "database/access/picking.h"
#include "display/pipeline/screen_areas.h"
#include "database/drawing/id_blobs.h"
#include "database/layers/layer_select_modes.h"
#include "database/layers/layers.h"
#include "database/layers/zone_layer_mode.h"
#include "database/layers/zone_layers.h"
#include "database/testing/drawing_dump.h"
#include "database/testing/layer_records.h"
#include "database/testing/path_builder.h"
#include "database/undo/undo_journal.h"
#include "engine/testing/engine_harness.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "commands2d/testing/selection_stand_in.h"
#include "database/access/measure.h"
#include "database/records/entity_init.h"
#include "database/records/path_chains.h"
#include "database/records/sub_contours.h"
#include "walls/core/wall_joins.h"
#include "walls/testing/wall_fixture.h"

namespace kv {
namespace {
// Inside a namespace of its own: the folder's tests are compiled in unity batches.
namespace rooms_mode_test {

constexpr std::int16_t F(int n) { return FunctionKeyCode(n); }
constexpr std::int16_t ShiftF(int n) { return FunctionKeyCode(10 + n); }
constexpr float kMetre = 1000 / 0.79375f;

class RoomsModeTest : public ::testing::Test {
 protected:
  RoomsModeTest() {
    InitUndoJournals();
    ClearUndoJournals();
    // The calculator's names are the shipped ones, so that templates evaluate; every other text
    // is its number.
    Hooks().messageText = [names = testing::ShippedMessageTexts()](int n) {
      if (n >= 2143 && n <= 2145) return names.at(n);
      return "{" + std::to_string(n) + "}";
    };
    AllocCalcVariables();
    RegisterLayerModes();
    RegisterBuildingModes();
    TDrawingSettings& d = DrawingSettings();
    d.SetReal(settings_at::kTextHeight, 20);
    d.SetLengthUnitSystem(3);
    RoomLabelSettings s;
    ReadRoomLabelSettings(s);
    s.areaTemplate = TShortString("{area:KF|}");
    s.perimeterTemplate = TShortString("{dis:KG|}");
    WriteRoomLabelSettings(s);
  }
  ~RoomsModeTest() override { CloseUndoJournals(); }

  // Zone "A" with its construction layer current, and four walls of the width on the axes of the
  // rectangle 0..x by 0..y on it.
  void Zone(float x = 400, float y = 400, float width = 20) { testing::AddZoneWithFourWalls(x, y, width); }
  void Press(std::int16_t key) {
    h.Key(key);
    h.Run();
  }
  void Click(float x, float y) {
    h.Point(x, y);
    h.Run();
  }
  // The polylines of the zone's room layer.
  static std::vector<TEntityRecord> Rooms() {
    std::vector<TEntityRecord> out;
    TLayerRecord layer;
    if (!FindZoneLayer(layer, "A", LayerKindROM(), false)) return out;
    TEntityFilter filter;
    InitEntityFilter(filter);
    SetFilterLayer(filter, layer.addr);
    FilterAllowType(filter, static_cast<int>(TEntityType::polyline));
    TEntityRecord r;
    for (TEntityAddress at = FirstFilteredEntity(filter); !IsNilAddress(at) && ReadEntity(r, at);
         at = NextFilteredEntity(r, filter)) {
      out.push_back(r);
    }
    return out;
  }
  static int EntitiesOf(std::string_view kind) {
    TLayerRecord layer;
    if (!FindZoneLayer(layer, "A", kind, false)) return -1;
    TEntityFilter filter;
    InitEntityFilter(filter);
    SetFilterLayer(filter, layer.addr);
    int n = 0;
    TEntityRecord r;
    for (TEntityAddress at = FirstFilteredEntity(filter); !IsNilAddress(at) && ReadEntity(r, at);
         at = NextFilteredEntity(r, filter)) {
      ++n;
    }
    return n;
  }
  bool Shown(const std::string& prefix) const {
    const std::vector<std::string> infos = h.InfoTexts();
    return std::any_of(infos.begin(), infos.end(), [&](const std::string& t) { return t.rfind(prefix, 0) == 0; });
  }
  // Enters the command in zone A and traces the room from a point beside the bottom wall.
  void NewRoom() {
    Zone();
    h.Run(kRoomsMode);
    ASSERT_EQ(h.Frames(), (std::vector<std::int16_t>{kRootMode, kRoomsMode, 3}));
    beforeRoom = testing::DumpDrawing();
    Click(200, 25);
    ASSERT_EQ(Rooms().size(), 1U);
  }

  testing::TEngineHarness h;
  testing::TWallPicking picking{20};
  std::string beforeRoom;
};

TEST_F(RoomsModeTest, WithoutAZoneTheZoneComesFirstAndACancelLeavesWithTheSettingsWritten) {
  TIdBlobs9to18 blobs;
  ASSERT_TRUE(ReadIdBlobs9to18(blobs));
  ASSERT_TRUE(WriteIdBlob(18, 1, blobs.blob18));
  ASSERT_FALSE(ReadIdBlobs9to18(blobs));
  h.Run(kRoomsMode);
  const std::vector<std::int16_t> frames = h.Frames();
  ASSERT_GE(frames.size(), 3U);
  EXPECT_EQ(frames[2], kZoneLayerMode);
  Press(testing::kEscapeKey);
  Press(kBackKey);
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{kRootMode}));
  ASSERT_TRUE(ReadIdBlobs9to18(blobs));
}

TEST_F(RoomsModeTest, APointBesideTheWallsGivesALabelledRoomOnTheRoomLayer) {
  NewRoom();
  const TEntityRecord room = Rooms()[0];
  EXPECT_EQ(room.Typ, 1);
  EXPECT_TRUE(room.pclos);
  EXPECT_EQ(room.base, 0);
  EXPECT_EQ(room.hite, 3000);
  EXPECT_TRUE(Shown("{2795}"));
  EXPECT_NE(h.InfoTexts().back().find("{6153}"), std::string::npos);
  const std::string traced = testing::DumpDrawing();

  Click(100, 200);
  const TEntityRecord labelled = testing::Fresh(room);
  const float h20 = 20;
  const float offsets[4] = {2 * h20, h20, 0, 3 * h20};
  for (int n = 1; n <= 4; ++n) {
    TAttributeRecord slot;
    ASSERT_TRUE(GetComputedTextAttribute(labelled, n, slot)) << n;
    EXPECT_NEAR(slot.positn.x, 100, 1e-3) << n;
    EXPECT_NEAR(slot.positn.y, 200 + offsets[n - 1], 1e-3) << n;
  }
  TShortString area;
  GetComputedTextText(labelled, 2, area);
  EXPECT_EQ(area.View().substr(0, 7), "{area:K") << area.View();
  EXPECT_NE(area.View().find("|"), area.View().size() - 2) << "the value follows the bar: " << area.View();

  // Each step comes back by Undo.
  Undo();
  EXPECT_EQ(testing::DumpDifferences(traced, testing::DumpDrawing()), "");
  Undo();
  EXPECT_EQ(testing::DumpDifferences(beforeRoom, testing::DumpDrawing()), "");

  Press(kBackKey);
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{kRootMode}));
}

// A room of 9.7 m x 7.7 m inside walls 0.3 m thick round an axis rectangle of 10 m x 8 m, clicked at
// its centre, 3.85 m from the nearest wall face: on the shipped screen hundreds of pixels beyond the
// pick aperture at 1:1000, and at 1:100 thousands, farther than the view of 640 x 480 pixels
// reaches. At both scales the room is traced; its measures stand apart on the info line. A point
// outside the building and beyond the view from it finds no wall.
TEST_F(RoomsModeTest, APointAtTheCentreOfALargeRoomTracesItAtEveryScale) {
  const float m = kMetre;
  Zone(10 * m, 8 * m, 0.3f * m);
  Dev().scaleCorrect = 0.4725f;
  Sys().screenAreas[kAreaDrawingWindow] = TRect16{0, testing::TEngineHarness::kScreenHeight,
                                                  testing::TEngineHarness::kScreenWidth, 0};
  h.Run(kRoomsMode);
  for (const float scale : {100.0f, 1000.0f}) {
    SCOPED_TRACE(scale);
    ZoomTable().SetCurrentFactor(static_cast<float>(32 / scale / ZoomScaleCorrection()));
    Click(5 * m, 4 * m);
    const std::vector<TEntityRecord> rooms = Rooms();
    ASSERT_EQ(rooms.size(), 1U);
    float area = 0, perimeter = 0;
    PolylineArea(rooms[0], area, true);
    PolylineLength(rooms[0], perimeter, true);
    EXPECT_NEAR(std::fabs(area) / (m * m), 74.69, 1e-3);
    EXPECT_NEAR(perimeter / m, 34.80, 1e-4);
    TShortString lengthText, areaText;
    FormatCurrentLength(lengthText, perimeter);
    FormatCurrentArea(areaText, std::fabs(area));
    EXPECT_NE(areaText.Str().find("74.69"), std::string::npos) << areaText.Str();
    EXPECT_EQ(h.InfoTexts().back(), "{2795}" + lengthText.Str() + "  {6153} " + areaText.Str());
    EXPECT_EQ(DrawingSettings().Short(kPickApertureAt), 20) << "the drawing's aperture is put back";
    Press(kBackKey);  // the room goes again before its label is placed
    ASSERT_TRUE(Rooms().empty());
  }

  // Off the walls and farther from them than the view reaches: no wall is near.
  Click(40 * m, 40 * m);
  EXPECT_TRUE(Rooms().empty());
  EXPECT_EQ(h.engine.calls.back(), "info 101");
}

TEST_F(RoomsModeTest, BackFromTheLabelDeletesOnlyARoomThisPlacementMade) {
  NewRoom();
  const std::string traced = testing::DumpDrawing();
  Press(kBackKey);
  EXPECT_TRUE(Rooms().empty()) << "the new room goes again";
  Undo();
  EXPECT_EQ(testing::DumpDifferences(traced, testing::DumpDrawing()), "") << "in one step";
  ASSERT_EQ(Rooms().size(), 1U);

  // Re-labelling the user's room: back keeps it.
  Press(ShiftF(1));
  Click(200, 10);
  Press(kBackKey);
  EXPECT_EQ(Rooms().size(), 1U);
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{kRootMode, kRoomsMode, 3}));
}

// A room traced and labelled beside what the room layer held before: the steps close the layer's
// group, and their Undo gives the layer's records back exactly, the group end of the entity that
// was last before them included.
TEST_F(RoomsModeTest, UndoGivesTheRoomLayerBackByteForByte) {
  Zone();
  TLayerRecord roomLayer;
  ASSERT_TRUE(FindZoneLayer(roomLayer, "A", LayerKindROM(), true));
  for (const float x : {500.0f, 600.0f}) {
    TEntityRecord line;
    InitEntityRecord(line, TEntityType::line);
    line.pt1 = {x, 0, 0};
    line.pt2 = {x, 100, 0};
    ASSERT_TRUE(AddEntity(line, CurrentEntityStyle(), roomLayer.addr));
    EnsureEntityNumber(line);
    ASSERT_TRUE(UpdateEntity(line));
  }
  ASSERT_TRUE(ActivateZoneConstructionLayer("A"));
  const std::string before = testing::LayerRecordBytes(roomLayer.addr);
  h.Run(kRoomsMode);
  Click(200, 25);
  ASSERT_EQ(Rooms().size(), 1U);
  Click(100, 200);
  EXPECT_NE(testing::LayerRecordBytes(roomLayer.addr), before);
  Undo();
  Undo();
  EXPECT_TRUE(Rooms().empty());
  EXPECT_EQ(testing::LayerRecordBytes(roomLayer.addr), before);
}

TEST_F(RoomsModeTest, LabelKeysSpacingDirectionAndSwitches) {
  NewRoom();
  RoomLabelSettings before;
  ReadRoomLabelSettings(before);
  Press(F(7));
  Press(F(7));
  Press(F(8));
  // F10: the direction of the nearest straight segment; the top wall, read the right way up.
  Press(F(10));
  Click(200, 390);
  Click(100, 200);
  const TEntityRecord room = Rooms()[0];
  TAttributeRecord slot;
  ASSERT_TRUE(GetComputedTextAttribute(room, 3, slot));
  EXPECT_NEAR(std::cos(slot.txtang), 1, 1e-5) << slot.txtang;
  EXPECT_NEAR(slot.txtsize, 20 + before.spacingStep, 1e-3) << "one step up, never below 0";

  // The left wall: its direction, upwards or downwards, both readable.
  Press(ShiftF(1));
  Click(200, 10);
  Press(F(10));
  Click(10, 200);
  Click(100, 200);
  ASSERT_TRUE(GetComputedTextAttribute(testing::Fresh(room), 1, slot));
  EXPECT_NEAR(std::cos(slot.txtang), 0, 1e-5) << slot.txtang;
  const float leftAngle = slot.txtang;

  // Line 3 off: line 2 stands at the point.
  Press(ShiftF(1));
  Click(200, 10);
  Press(F(5));
  EXPECT_TRUE(Shown("{2799}{2800}{2801}"));
  Click(100, 100);
  const TEntityRecord relabelled = testing::Fresh(room);
  EXPECT_FALSE(GetComputedTextAttribute(relabelled, 3, slot));
  ASSERT_TRUE(GetComputedTextAttribute(relabelled, 2, slot));
  EXPECT_NEAR(slot.positn.x, 100, 1e-3);
  EXPECT_NEAR(slot.positn.y, 100, 1e-3);
  EXPECT_NEAR(slot.txtang, leftAngle, 1e-6) << "re-labelling keeps slot 1's angle";
}

TEST_F(RoomsModeTest, ATemplateWithoutAFieldIsRefused) {
  NewRoom();
  Click(100, 200);
  Press(ShiftF(1));
  Press(F(9));
  // Clear the template and type one without a field.
  for (int i = 0; i < 20; ++i) h.Key(testing::kBackspaceKey);
  h.Text("Plocha");
  h.Run();
  EXPECT_TRUE(Shown("{2166}"));
  for (int i = 0; i < 20; ++i) h.Key(testing::kBackspaceKey);
  h.Text("P {area:KF|}");
  h.Run();
  Press(kBackKey);
  Press(kBackKey);
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{kRootMode}));
  RoomLabelSettings s;
  ReadRoomLabelSettings(s);
  EXPECT_EQ(s.areaTemplate.View(), "P {area:KF|}");
}

TEST_F(RoomsModeTest, FlatVolumeIsOneUndoStepAndReplacesTheLastBody) {
  NewRoom();
  Click(100, 200);
  Press(ShiftF(5));
  Press(F(1));  // without roof
  Press(F(2));  // top offset
  h.Text("0.20");
  h.Run();
  Press(F(3));  // base offset
  h.Text("0.30");
  h.Run();
  Click(200, 15);
  EXPECT_TRUE(Shown("{6028}"));
  EXPECT_EQ(EntitiesOf(LayerKindVOL()), 1);
  const std::string first = testing::DumpDrawing();
  Click(200, 15);
  EXPECT_EQ(EntitiesOf(LayerKindVOL()), 1) << "the target is emptied first";
  TLayerRecord vol;
  ASSERT_TRUE(FindZoneLayer(vol, "A", LayerKindVOL(), false));
  TEntityFilter filter;
  InitEntityFilter(filter);
  SetFilterLayer(filter, vol.addr);
  TEntityRecord body;
  ASSERT_TRUE(ReadEntity(body, FirstFilteredEntity(filter)));
  const float metre = 1000 / 0.79375f;
  EXPECT_NEAR(body.base, -0.30f * metre, 1e-2);
  EXPECT_NEAR(body.hite, 3000 - 0.20f * metre, 1e-2);
  Undo();
  EXPECT_EQ(testing::DumpDifferences(first, testing::DumpDrawing()), "") << "the first body is back";
  Undo();
  EXPECT_EQ(EntitiesOf(LayerKindVOL()), 0);

  // Offsets that cross: refused.
  Press(F(2));
  Press(F(2));
  h.Text("4");
  h.Run();
  Click(200, 15);
  EXPECT_TRUE(Shown("{6026}"));
}

TEST_F(RoomsModeTest, SectionsCutTheRoofSlabsInOneUndoStep) {
  NewRoom();
  Click(100, 200);
  // A roof plane rising from the left wall (z 0) to the right one (z 3000).
  TLayerRecord roof;
  ASSERT_TRUE(FindZoneLayer(roof, "A", LayerKindROF(), true));
  TEntityRecord plane;
  InitEntityRecord(plane, TEntityType::polygon);
  plane.npnts = 4;
  plane.poly[0] = {0, 0, 0};
  plane.poly[1] = {400, 0, 3000};
  plane.poly[2] = {400, 400, 3000};
  plane.poly[3] = {0, 400, 0};
  plane.thick = plane.poly[0];
  ASSERT_TRUE(AddEntity(plane, CurrentEntityStyle(), roof.addr));
  Press(ShiftF(4));
  const std::string before = testing::DumpDrawing();
  Press(F(3));
  EXPECT_TRUE(Shown("2{6066}")) << "a line at each height";
  EXPECT_EQ(EntitiesOf(LayerKind12M()), 2);
  Press(F(3));
  EXPECT_EQ(EntitiesOf(LayerKind12M()), 2) << "the layer emptied first";
  Undo();
  Undo();
  EXPECT_EQ(testing::DumpDifferences(before, testing::DumpDrawingOffLayer("A12M")), "");
  EXPECT_EQ(EntitiesOf(LayerKind12M()), 0);
}

TEST_F(RoomsModeTest, SectionsNeedACutAndRoofSlabs) {
  NewRoom();
  Click(100, 200);
  Press(ShiftF(4));
  EXPECT_TRUE(GetKey(3)->set);
  Press(F(1));
  h.Text("1000");
  h.Run();
  Press(F(1));
  Press(F(2));
  EXPECT_FALSE(GetKey(3)->set) << "no F3 with both cuts off";
}


// ---- Existing rooms ---------------------------------------------------------------------------

class RoomsEditTest : public RoomsModeTest {
 protected:
  RoomsEditTest() { testing::RegisterSelectionStandIn(selection); }

  // A labelled room of the walls, named.
  TEntityRecord NamedRoom(const char* name) {
    NewRoom();
    Click(100, 200);
    TEntityRecord room = Rooms()[0];
    SetComputedTextAttribute(room.addr, 1, name, 0, {100, 240, 0}, "", 1, 0, 20);
    return testing::Fresh(room);
  }
  // A closed polyline of the room layer with the corners, of the type.
  static TEntityRecord Square(float x, float y, float side, std::int16_t typ) {
    TEntityRecord r;
    InitEntityRecord(r, TEntityType::polyline);
    const testing::TPathChain path =
        testing::BuildPath({{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}});
    r.firstVertex = path.head;
    r.lastVertex = path.tail;
    r.pclos = true;
    r.Typ = typ;
    if (!AddEntity(r, CurrentEntityStyle(), DrawingSettings().CurrentLayer())) std::abort();
    return r;
  }
  static std::string Slot(const TEntityRecord& r, int n) {
    TShortString text;
    GetComputedTextText(testing::Fresh(r), n, text);
    return std::string(text.View());
  }
  static int Holes(const TEntityRecord& r) {
    int n = 0;
    const TEntityRecord fresh = testing::Fresh(r);
    for (TEntityAddress at = fresh.firstVoid; !IsNilAddress(at) && n < 100; ++n) {
      TEntityRecord sub;
      if (!ReadSubContour(sub, at, DrawingStore())) break;
      at = sub.next;
    }
    return n;
  }
  void Select(const std::vector<TEntityRecord>& picks) {
    selection.picks.clear();
    for (const TEntityRecord& r : picks) selection.picks.push_back(r.addr);
    Click(500, 500);
  }
  testing::TSelectionStandIn selection;
};

TEST_F(RoomsEditTest, ARoomTakenAsAHoleComesBackWithItsName) {
  const TEntityRecord room = NamedRoom("Kuchyne");
  const TEntityRecord store = Square(100, 100, 80, 1);
  SetComputedTextAttribute(store.addr, 1, "Sklad", 0, {140, 140, 0}, "", 1, 0, 20);
  const TEntityRecord plain = Square(250, 250, 50, 0);
  const TEntityRecord outside = Square(500, 100, 50, 0);
  const std::string area = Slot(room, 2);

  Press(F(10));
  Click(200, 10);
  // Counted with the room in set 9 and nothing in the selection's own set.
  const std::int32_t used = testing::UsedPieces(DrawingStore());
  Select({store, plain, outside});
  EXPECT_EQ(Holes(room), 2);
  EXPECT_TRUE(Shown("{6519}")) << "the polyline outside";
  EXPECT_TRUE(Shown("2{6527}"));
  EXPECT_NE(Slot(room, 2), area) << "the area without the holes";
  EXPECT_EQ(Rooms().size(), 3U) << "the room taken whole, the plain polyline copied";
  Select({plain});
  EXPECT_TRUE(Shown("{6518}")) << "its outline is a hole already";
  EXPECT_EQ(Holes(room), 2);

  // The holes go again: the former room as itself, the copy simply.
  Press(F(8));
  Click(100, 140);
  EXPECT_TRUE(Shown("{5864}"));
  Click(250, 275);
  EXPECT_EQ(Holes(room), 0);
  std::vector<std::string> names;
  for (const TEntityRecord& r : Rooms()) names.push_back(Slot(r, 1));
  EXPECT_NE(std::find(names.begin(), names.end(), "Sklad"), names.end());
  EXPECT_EQ(Slot(room, 2), area);
  Click(390, 390);
  EXPECT_TRUE(Shown("{5870}")) << "no hole there";
  ClearSelectionSet(kSelectionResultSet);
  EXPECT_EQ(testing::UsedPieces(DrawingStore()), used);

  Press(F(7));
  Select({});
  EXPECT_TRUE(Shown("{5867}")) << "nothing selected";
  // The room lost from set 9.
  ClearSelectionSet(9);
  Select({plain});
  EXPECT_TRUE(Shown("{1602}"));
}

TEST_F(RoomsEditTest, UpdateRetracesTheRoomKeepingItsAddressNameAndHoles) {
  TEntityRecord room = NamedRoom("Kuchyne");
  // The room as it was before the walls moved out: a strip along the bottom wall, its label point
  // outside it.
  TEntityRecord r = testing::Fresh(room);
  FreePathChain(DrawingStore(), r.firstVertex, r.lastVertex);
  const testing::TPathChain strip = testing::BuildPath({{10, 10}, {390, 10}, {390, 30}, {10, 30}});
  r.firstVertex = strip.head;
  r.lastVertex = strip.tail;
  ASSERT_TRUE(UpdateEntity(r));
  const TEntityRecord hole = Square(50, 15, 10, 0);
  TEntityRecord outer = testing::Fresh(room);
  ClearSelectionSet(9);
  ASSERT_TRUE(AddToSelectionSet(9, outer));
  ASSERT_EQ(AddRoomHoles(outer, *[&] {
              static TEntityFilter f;
              InitEntityFilter(f);
              SetFilterSingle(f, testing::Fresh(hole));
              return &f;
            }()), 1);
  // The trace closes the layer's group; so has every earlier command.
  CloseLayerGroup(DrawingSettings().CurrentLayer());
  const std::string before = testing::DumpDrawing();

  Press(ShiftF(2));
  Select({room});
  const TEntityRecord updated = testing::Fresh(room);
  float area = 0;
  PolylineArea(updated, area, false);
  EXPECT_NEAR(std::fabs(area), 380 * 380, 1);
  EXPECT_EQ(Slot(updated, 1), "Kuchyne");
  EXPECT_EQ(Holes(updated), 1);
  EXPECT_NE(Slot(updated, 2).find("|"), std::string::npos);
  Undo();
  EXPECT_EQ(testing::DumpDifferences(before, testing::DumpDrawing()), "");
}

TEST_F(RoomsEditTest, RebuildMoveAndFrame) {
  const TEntityRecord room = NamedRoom("Kuchyne");
  Press(F(9));
  Click(200, 10);
  Click(200, 25);
  ASSERT_EQ(Rooms().size(), 1U);
  const TEntityRecord rebuilt = Rooms()[0];
  EXPECT_EQ(Slot(rebuilt, 1), "Kuchyne") << "the attributes copied";
  // Back from the label of a rebuilt room keeps it.
  Press(kBackKey);
  EXPECT_EQ(Rooms().size(), 1U);

  Press(F(2));
  EXPECT_TRUE(Shown("{3140}"));
  Click(200, 10);
  Click(250, 10);
  TVec3 min{}, max{};
  ExtendExtents(Rooms()[0], min, max, true);
  EXPECT_NEAR(min.x, 60, 1e-3);

  Press(F(3));
  Click(250, 10);
  Click(100, 100);
  const TEntityRecord framed = Rooms()[0];
  ExtendExtents(framed, min, max, true);
  EXPECT_NEAR(min.x, 100, 1e-3);
  EXPECT_NEAR(min.y, 100, 1e-3);
  EXPECT_EQ(Slot(framed, 1), "Kuchyne");
  EXPECT_EQ(Slot(framed, 2), "");
}

TEST_F(RoomsModeTest, FeetAndInchesOfferNoMetricFormat) {
  Zone();
  DrawingSettings().SetLengthUnitSystem(1);
  h.Run(kRoomsMode);
  Press(ShiftF(1));
  EXPECT_FALSE(GetKey(4)->set);
  Press(kBackKey);
  DrawingSettings().SetLengthUnitSystem(3);
  Press(ShiftF(1));
  EXPECT_TRUE(GetKey(4)->set);
}

}  // namespace rooms_mode_test
}  // namespace
}  // namespace kv
