// The 3D explode through the engine with the display and the face generators of the rendering:
// the pieces are what the vectorisers yield for the entity when run alone. The selection mode is a
// stand-in that takes the entities the test names when a point is given.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "commands2d/testing/selection_stand_in.h"
#include "database/access/entity_access.h"
#include "database/drawing/drawing_defaults.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/view_state.h"
#include "database/drawing/zoom_table.h"
#include "database/layers/layers.h"
#include "database/records/entity_init.h"
#include "database/testing/drawing_dump.h"
#include "database/testing/fake_ports.h"
#include "database/undo/undo_journal.h"
#include "display/pipeline/display_context.h"
#include "display/pipeline/redraw.h"
#include "display/pipeline/screen_areas.h"
#include "display/pipeline/view_window.h"
#include "display/testing/device_image.h"
#include "display/pipeline/vectorise.h"
#include "display/testing/display_harness.h"
#include "foundation/modes/function_keys.h"
#include "geometry/constants.h"
#include "geometry/matrices.h"
#include "model3d/commands/explode_3d.h"
#include "model3d/commands/transform_modes.h"
#include "render/faces/face_generators.h"
#include "render/views/view_builders.h"

namespace kv {
namespace {
namespace explode_3d_test {

constexpr std::int16_t F(int n) { return FunctionKeyCode(n); }

// The callbacks are plain functions with no place for data of the caller, so they count into these
// shared variables. They only ever add, so a counter must be zeroed before each run, as SegmentsOf
// and FacesOf do.
int CountSegment = 0, CountFace = 0;
void CountOneSegment(TDisplayContext&, const TVec3&, const TVec3&, std::int16_t, const TDrawAttributes&, const TMat4&) {
  ++CountSegment;
}
void CountOneFace(TDisplayContext&, const TEntityRecord&, const TEntityRecord&, std::uint8_t, std::uint8_t, bool,
                  const TMat4&) {
  ++CountFace;
}

// What the vectorisers yield for the entity alone.
int SegmentsOf(const TEntityRecord& r) {
  // A fresh context for each call keeps one count from depending on an earlier one.
  TDisplayContext ctx;
  InitExplodeDisplayContext(ctx);
  CountSegment = 0;
  VectoriseEntity(ctx, r, -2, nullptr, CountOneSegment, IdentityMatrix, false);
  return CountSegment;
}
int FacesOf(const TEntityRecord& r) {
  TDisplayContext ctx;
  InitExplodeDisplayContext(ctx);
  CountFace = 0;
  VectoriseEntityFaces(ctx, r, IdentityMatrix, false, CountOneFace);
  return CountFace;
}

class Explode3DTest : public ::testing::Test {
 protected:
  Explode3DTest() {
    RegisterTransform3DModes();
    RegisterPlanFaceGenerators();
    testing::RegisterSelectionStandIn(calls);
    DefaultViewState(ViewState());
    InitUndoJournals();
    ClearUndoJournals();
    CloseAllLayerGroups();
  }
  ~Explode3DTest() override { CloseUndoJournals(); }

  // Stored with its own colour, numbered as the commands number what they make.
  TEntityRecord Add(TEntityRecord r, int layer = 0) {
    // The colour travels in the style handed to AddEntity; the rest of the style is the current
    // one. The tests can therefore tell a colour taken over from the exploded entity.
    TEntityStyle style = CurrentEntityStyle();
    style.color = r.color;
    EXPECT_TRUE(AddEntity(r, style, h.layers[static_cast<std::size_t>(layer)]));
    EnsureEntityNumber(r);
    CloseAllLayerGroups();
    // Callers must go on with the returned record, not the one they passed: the parameter is a
    // copy, and Explode needs the address the stored record carries.
    return r;
  }
  // A standing cylinder with its axis at (1000, 1000), radius 500, from 0 up to 1200. With 24
  // divisions over the full turn and clos set it yields 26 faces: 24 sides and two caps. Several
  // tests name that number, so it must follow any change of division.
  TEntityRecord Cylinder(int layer = 0) {
    TEntityRecord r;
    InitEntityRecord(r, TEntityType::cylin3d);
    r.modmat = MakeTranslation(1000, 1000, 0);
    r.rad = 500;
    r.cylLen = 1200;
    r.bang = 0;
    r.eang = TwoPi;
    r.division = 24;
    r.clos = true;
    r.color = 4;
    return Add(r, layer);
  }
  // Equal heights give a flat line, which the explode into faces leaves alone; different heights
  // give a rising one, which becomes a single polygon.
  TEntityRecord Line(float z1, float z2, int layer = 0) {
    TEntityRecord r;
    InitEntityRecord(r, TEntityType::line);
    r.pt1 = MakeVec(0, 0, z1);
    r.pt2 = MakeVec(500, 0, z2);
    return Add(r, layer);
  }
  std::vector<TEntityRecord> Stored(TEntityType type, int layer = 0) {
    std::vector<TEntityRecord> out;
    TEntityRecord r;
    for (TEntityAddress a : h.Chain(h.layers[static_cast<std::size_t>(layer)]))
      if (ReadEntity(r, a) && r.type == type) out.push_back(r);
    return out;
  }
  void Explode(std::initializer_list<TEntityRecord> entities, std::int16_t kindKey) {
    calls.picks.clear();
    for (const TEntityRecord& r : entities) calls.picks.push_back(r.addr);
    h.Command(kExplode3DMode);
    h.Key(F(kindKey));
    h.Point(1, 1);
    h.Run();
  }
  // Sets owneratr in the stored layer, after which the layer refuses new pieces. A failed ASSERT
  // here leaves only this helper; the calling test goes on.
  void Lock(int layer) {
    TLayerRecord l;
    ASSERT_TRUE(ReadLayer(h.layers[static_cast<std::size_t>(layer)], l));
    l.owneratr = true;
    ASSERT_TRUE(WriteLayer(l));
  }
  // Gives an empty string when nothing was shown, so that a comparison fails plainly instead of
  // reading the last element of an empty list.
  std::string LastInfo() { return h.InfoTexts().empty() ? "" : h.InfoTexts().back(); }

  // The isometric test reads the device image as 640 by 480, so its kWidth and kHeight must match
  // the size given here.
  testing::TDisplayHarness h{640, 480, 2};
  testing::TSelectionStandIn calls;
};

TEST_F(Explode3DTest, AClosedCylinderGivesOneLinePerSegmentOrOneFacePerFace) {
  for (const std::int16_t kind : {kExplodeIntoLines, kExplodeIntoFaces}) {
    SCOPED_TRACE(kind);
    const TEntityRecord cylinder = Cylinder();
    const int segments = SegmentsOf(cylinder), faces = FacesOf(cylinder);
    // Guards against a comparison of nothing with nothing: without it, zero segments and zero
    // pieces would pass.
    ASSERT_GT(segments, 24);
    ASSERT_EQ(faces, 26);  // the sides and the two caps
    Explode({cylinder}, kind == kExplodeIntoLines ? 8 : 9);
    EXPECT_EQ(ViewState().ExplodeKind(), kind);
    EXPECT_TRUE(Stored(TEntityType::cylin3d).empty());
    const std::vector<TEntityRecord> pieces =
        Stored(kind == kExplodeIntoLines ? TEntityType::line3 : TEntityType::polygon);
    EXPECT_EQ(static_cast<int>(pieces.size()), kind == kExplodeIntoLines ? segments : faces);
    for (const TEntityRecord& p : pieces) {
      EXPECT_EQ(p.color, 4);
      // In model coordinates: around the cylinder's axis at (1000, 1000), between 0 and 1200.
      const TVec3 q = kind == kExplodeIntoLines ? p.pt1 : p.poly[0];
      // Half a unit of slack on the radius of 500 takes up rounding; a corner at (1500, 1000) lies
      // at exactly 500. One point of each piece is tested, the start of a line or the first corner
      // of a polygon.
      EXPECT_LE(std::hypot(q.x - 1000.0, q.y - 1000.0), 500.5);
      EXPECT_GE(q.z, -0.01);
      EXPECT_LE(q.z, 1200.01);
    }
    // Searching backwards from position 0 can only match at the start, so this tests the beginning
    // of the text, whatever follows it.
    EXPECT_EQ(LastInfo().rfind("{5236}", 0), 0u) << LastInfo();
    EXPECT_NE(h.InfoTexts().end(),
              std::find(h.InfoTexts().begin(), h.InfoTexts().end(), kind == kExplodeIntoLines ? "{5232}" : "{5233}"));
    // Empties the layer before the next kind is tried.
    for (const TEntityRecord& p : pieces) EXPECT_TRUE(DeleteEntity(p));
  }
}

TEST_F(Explode3DTest, WhatCannotBeExplodedStaysAndIsNotCounted) {
  const TEntityRecord flat = Line(100, 100);
  const TEntityRecord rising = Line(0, 100);
  TEntityRecord text;
  InitEntityRecord(text, TEntityType::chars);
  text.txt = TShortString("Okno");
  text.txtsiz = 100;
  text.WinFontNum = 1;
  text = Add(text);
  TEntityRecord marked = Cylinder();
  // The value 100 in user0 is what keeps this cylinder whole under both kinds. It is set after the
  // cylinder was stored, hence the update that follows.
  marked.user0 = 100;
  ASSERT_TRUE(UpdateEntity(marked));
  // Of the four only the rising line is exploded, into one polygon. A single exploded entity is
  // reported by message 5236 and not by a number.
  Explode({flat, rising, text, marked}, 9);
  EXPECT_EQ(Stored(TEntityType::line).size(), 1u);  // the flat one
  EXPECT_EQ(Stored(TEntityType::cylin3d).size(), 1u);
  EXPECT_EQ(Stored(TEntityType::polygon).size(), 1u);
  EXPECT_EQ(LastInfo().rfind("{5236}", 0), 0u) << LastInfo();
  // The rising line is gone by now. The flat one, refused as a face, is accepted as lines, so
  // again one entity is exploded.
  Explode({flat, text, marked}, 8);
  EXPECT_EQ(Stored(TEntityType::chars).size(), 1u);
  EXPECT_EQ(Stored(TEntityType::cylin3d).size(), 1u);
  EXPECT_TRUE(Stored(TEntityType::line).empty());
  EXPECT_EQ(LastInfo().rfind("{5236}", 0), 0u) << LastInfo();
  const TEntityRecord a = Line(0, 0), b = Line(5, 5);
  // Two flat lines are two exploded entities, and from there the report is a number followed by
  // message 5149.
  Explode({a, b}, 8);
  EXPECT_EQ(LastInfo(), "2{5149}");
}

// The walk stops at a piece the layer refuses: the entity stays once, through Undo and Redo, and
// the entities exploded before keep their pieces.
TEST_F(Explode3DTest, ALockedLayerStopsTheWalkAndUndoKeepsTheEntityOnce) {
  const TEntityRecord first = Cylinder(0);
  const TEntityRecord locked = Cylinder(1);
  Lock(1);
  // Taken after the lock, so that the lock itself cannot show up as a difference once the explode
  // is undone.
  const std::string before = testing::DumpDrawing();
  Explode({first, locked}, 9);
  EXPECT_TRUE(Stored(TEntityType::cylin3d, 0).empty());
  EXPECT_EQ(Stored(TEntityType::polygon, 0).size(), 26u);
  EXPECT_EQ(Stored(TEntityType::cylin3d, 1).size(), 1u);
  EXPECT_TRUE(Stored(TEntityType::polygon, 1).empty());
  // The refused store is said instead of a count.
  EXPECT_EQ(std::count(h.engine.calls.begin(), h.engine.calls.end(), "info 5041"), 1);
  // The last text is still the one that names the faces kind, which shows that no count followed
  // the refusal.
  EXPECT_EQ(LastInfo(), "{5233}");
  const std::string after = testing::DumpDrawing();
  Undo();
  // Nothing of the step was out of place: no deletion journalled for an entity that stayed.
  EXPECT_EQ(LastReplaySkippedGroups(), 0);
  EXPECT_EQ(testing::DumpDifferences(before, testing::DumpDrawing()), "");
  EXPECT_EQ(Stored(TEntityType::cylin3d, 1).size(), 1u);
  Redo();
  EXPECT_EQ(LastReplaySkippedGroups(), 0);
  EXPECT_EQ(testing::DumpDifferences(after, testing::DumpDrawing()), "");
  EXPECT_EQ(Stored(TEntityType::cylin3d, 1).size(), 1u);
}

TEST_F(Explode3DTest, EachSelectionIsOneUndoStep) {
  // Has to exist before the explode, since it records the calls in which the undo hint is looked
  // for.
  testing::FakeUndoShell undo;
  const TEntityRecord a = Cylinder(), b = Line(0, 300);
  const std::string before = testing::DumpDrawing();
  Explode({a, b}, 9);
  EXPECT_EQ(LastInfo(), "2{5149}");
  // Searched from the end, to find the hint of this explode and not an earlier one.
  const auto hint = std::find_if(undo.calls.rbegin(), undo.calls.rend(),
                                 [](const std::string& c) { return c.rfind("undo hint ", 0) == 0; });
  ASSERT_NE(hint, undo.calls.rend());
  EXPECT_NE(hint->find("{3818}"), std::string::npos) << *hint;
  // Shows that the explode changed the drawing; otherwise the comparison after Undo would prove
  // nothing.
  EXPECT_NE(testing::DumpDifferences(before, testing::DumpDrawing()), "");
  Undo();
  EXPECT_EQ(testing::DumpDifferences(before, testing::DumpDrawing()), "");
}

// The faces of an exploded cylinder repainted in the isometric view: the outline of a standing
// cylinder where it stood, nothing far from it. KV_SHOT_DIR receives the picture as a PGM.
TEST_F(Explode3DTest, TheExplodedFacesShowInTheIsometricView) {
  constexpr int kWidth = 640, kHeight = 480;
  DefaultZoomTable(ZoomTable());
  ZoomTable().SetStep(0);
  // The pixel box at the end of the test belongs to this factor and origin; change one and the
  // other must follow.
  ZoomTable().SetCurrentFactor(0.15);
  ZoomTable().SetOrigin(-1500, -700);
  UpdateViewWindow();
  const TEntityRecord cylinder = Cylinder();
  Explode({cylinder}, 9);
  ASSERT_EQ(Stored(TEntityType::polygon).size(), 26u);
  SetIsometricView();
  // The window is worked out again because the view has changed since the first call.
  UpdateViewWindow();
  // Clears what was drawn before, so that the pixels counted below come from this repaint alone.
  ClearActiveScreenArea();
  RepaintDrawing(1);
  const testing::TDeviceImage bits = testing::DeviceImage(kWidth, kHeight);
  ASSERT_FALSE(bits.empty());
  if (const char* dir = std::getenv("KV_SHOT_DIR")) {
    std::ofstream out(std::string(dir) + "/exploded_cylinder_isometric.pgm", std::ios::binary);
    out << "P5\n" << kWidth << " " << kHeight << "\n255\n";
    // The picture is inverted: set pixels are written black, 0, and clear ones white, 255.
    for (std::uint8_t c : bits) out << static_cast<char>(c == 0 ? 255 : 0);
  }
  // The whole cylinder stands right of the middle, its caps and sides within one box.
  int inside = 0, outside = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      if (bits[static_cast<std::size_t>(y * kWidth + x)] == 0) continue;
      (x >= 280 && x <= 470 && y >= 90 && y <= 360 ? inside : outside) += 1;
    }
  // Two conditions together: enough set pixels in the box to be an outline, and not one beyond it.
  EXPECT_GT(inside, 400);
  EXPECT_EQ(outside, 0);
}

TEST_F(Explode3DTest, FaceExplodableTypes) {
  const struct {
    TEntityType type;
    bool plain;  // as InitEntityRecord makes it: flat, open
  } cases[] = {{TEntityType::line, false},   {TEntityType::circle, false},  {TEntityType::arc, false},
               {TEntityType::ellipse, false}, {TEntityType::arc3d, false},  {TEntityType::polygon, true},
               {TEntityType::cylin3d, true}, {TEntityType::cone3d, true},   {TEntityType::contour, false},
               {TEntityType::torus3d, true}, {TEntityType::dome3d, true},   {TEntityType::bezsurf, true},
               {TEntityType::skewbox, true}, {TEntityType::slab3d, true},   {TEntityType::trunc3d, true},
               {TEntityType::revsurf, true}, {TEntityType::shell, true},    {TEntityType::wall, true},
               {TEntityType::chars, false},  {TEntityType::line3, false},   {TEntityType::symbol, false}};
  for (const auto& c : cases) {
    TEntityRecord r;
    InitEntityRecord(r, c.type);
    // Equal heights make every record flat, so the types that depend on height or closing come out
    // false and the others stay true.
    r.pt1.z = r.pt2.z = 5;
    r.base = r.hite = 5;
    EXPECT_EQ(IsFaceExplodable(r), c.plain) << static_cast<int>(c.type);
  }
  TEntityRecord r;
  InitEntityRecord(r, TEntityType::line);
  // A height of 0.00001 at one end is enough for a line to count as rising.
  r.pt2.z = 1e-5f;
  EXPECT_TRUE(IsFaceExplodable(r));
  InitEntityRecord(r, TEntityType::circle);
  // For a circle a difference between base and hite decides; for the 3D arc below, clos alone
  // does.
  r.hite = r.base + 1;
  EXPECT_TRUE(IsFaceExplodable(r));
  InitEntityRecord(r, TEntityType::arc3d);
  r.clos = true;
  EXPECT_TRUE(IsFaceExplodable(r));
}

}  // namespace explode_3d_test
}  // namespace
}  // namespace kv
