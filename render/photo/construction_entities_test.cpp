// The photo commands' construction entities on the engine harness's drawing: what each shape makes
// in the building and on the pictures, the band corners, exact point deletion, collinear arcs, a
// locked layer, and the face-edge rule of triangle faces.
#include "render/photo/construction_entities.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "database/access/entity_access.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/layers/layers.h"
#include "database/store/record_store.h"
#include "database/testing/fake_ports.h"
#include "engine/testing/engine_harness.h"
#include "foundation/testing/fake_ports.h"
#include "foundation/text/message_numbers.h"
#include "geometry/arc_frames.h"
#include "geometry/matrices.h"
#include "render/photo/photo_settings.h"

namespace kv {
namespace {
namespace construction_entities_test {

// Draws figures with the construction functions on a test drawing and judges them by reading back
// the entity chain of the current layer. Entities() walks that chain, Summary() turns it into a
// short string of type numbers in chain order, and Lists() supplies the vertices of one picture at
// a tenth of the building's size. The face-edge mode and the closing switch outlive a single call,
// so the fixture puts them back. Cases that share one drawing first delete what the case before
// them made, because the summary covers the whole layer.
class ConstructionEntities : public ::testing::Test {
 protected:
  ConstructionEntities() { SetFaceEdgeMode(0); }
  ~ConstructionEntities() override {
    SetFaceEdgeMode(0);
    SetPhotoClosingSwitch(false);
  }
  // The entities of the current layer.
  static std::vector<TEntityRecord> Entities() {
    std::vector<TEntityRecord> out;
    TLayerRecord layer;
    // An unreadable layer gives the same empty result as an empty one.
    if (!ReadLayer(DrawingSettings().CurrentLayer(), layer)) return out;
    // Follows the next addresses from the first entity; a record that cannot be read ends the walk
    // with what was gathered so far. The result holds copies, so a caller may delete the entities
    // while looping over it.
    for (TEntityAddress at = layer.first; !IsNilAddress(at);) {
      TEntityRecord r;
      if (!ReadEntity(r, at)) break;
      out.push_back(r);
      at = r.next;
    }
    return out;
  }
  // "14x3:1" a polygon of three vertices with one visible edge, "8" a 3D line, "1" a line.
  static std::string Summary() {
    std::string out;
    for (const TEntityRecord& r : Entities()) {
      if (!out.empty()) out += " ";
      out += std::to_string(static_cast<int>(r.type));
      if (r.type == TEntityType::polygon) {
        // An edge counts as visible when its isln flag is set, and only the first npnts flags
        // belong to the polygon.
        int visible = 0;
        for (int i = 0; i < r.npnts; ++i) visible += r.isln[i] ? 1 : 0;
        out += "x" + std::to_string(r.npnts) + ":" + std::to_string(visible);
      }
    }
    return out;
  }
  // The slot is an index from 0, so 1 means slot number 2. All vertices are marked known first and
  // the listed ones are cleared afterwards; the other slots stay unknown throughout, so they add
  // no entities.
  static TSlotVertexLists Lists(const std::vector<TVec3>& square, std::initializer_list<int> unknown, int slot) {
    TSlotVertexLists lists{};
    for (std::size_t k = 0; k < square.size(); ++k) {
      lists[std::size_t(slot)].vertices[k] = MakeVec(square[k].x / 10, square[k].y / 10, 0);
      lists[std::size_t(slot)].known[k] = 1;
    }
    for (int k : unknown) lists[std::size_t(slot)].known[std::size_t(k)] = 0;
    return lists;
  }

  testing::TEngineHarness h;
  testing::FakeEditDisplay display;
  // Four corners with the first repeated at the end, the closed form the shape functions expect; n
  // is therefore 5 for this square.
  const std::vector<TVec3> square{MakeVec(0, 0, 0), MakeVec(100, 0, 0), MakeVec(100, 100, 0), MakeVec(0, 100, 0),
                                  MakeVec(0, 0, 0)};
};

TEST_F(ConstructionEntities, ShapesInTheBuildingAndOnThePictures) {
  // With vertex 2 unknown, the edges 1-2 and 2-3 drop out on the picture and 0-1 and 3-0 remain,
  // which gives the two entries "1 1" after the building's polygon.
  const struct {
    const char* name;
    int kind, n;
    std::initializer_list<int> unknown;
    const char* made;
  } cases[] = {
      {"three entries make nothing", 0, 3, {}, ""},
      {"a known outline is a polygon on its picture", 0, 5, {}, "14x4:4 14x4:4"},
      {"one unknown vertex leaves three lines", 0, 5, {2}, "14x4:4 1 1"},
      {"a chain of 3D lines", 2, 5, {}, "8 8 8 8 14x4:4"},
      {"one unknown vertex breaks the picture's loop", 2, 5, {3}, "8 8 8 8 1 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Lines go first through the function under test, with a nil layer standing for the current
    // one; the loop then removes what is left, such as polygons.
    DeleteConstructionLines(NilAddress(), kAnySelectionSet);
    for (const TEntityRecord& r : Entities()) DeleteEntity(r);
    AddVertexListShape(c.kind, c.n, square.data(), Lists(square, c.unknown, 1));
    EXPECT_EQ(Summary(), c.made);
  }
}

TEST_F(ConstructionEntities, TriangleFacesShowTheirEdgesOnlyInFaceEdgeModeFour) {
  // Mode 2 runs after mode 4 to show that the edges are hidden again and that 4 is not merely a
  // threshold. The four corners give two triangles, hence two polygons in each summary.
  for (const std::int16_t mode : {0, 4, 2}) {
    SCOPED_TRACE(mode);
    for (const TEntityRecord& r : Entities()) DeleteEntity(r);
    SetFaceEdgeMode(mode);
    AddVertexListShape(3, 5, square.data(), TSlotVertexLists{});
    const std::string edges = mode == 4 ? "14x3:3 14x3:3" : "14x3:0 14x3:0";
    EXPECT_EQ(Summary(), edges);
  }
  // On a picture that knows two corners of a triangle only its visible edges between them are drawn.
  for (const TEntityRecord& r : Entities()) DeleteEntity(r);
  SetFaceEdgeMode(4);
  // Corners 0 and 1 stay known, so just the edge between them can be drawn. Its line stands
  // between the two building faces in the chain, as the picture's part of a triangle follows that
  // triangle's face.
  AddVertexListShape(4, 5, square.data(), Lists(square, {2, 3}, 0));
  EXPECT_EQ(Summary(), "14x3:3 1 14x3:3");
}

TEST_F(ConstructionEntities, BandCornersFollowTheBandMode) {
  const struct {
    std::int16_t mode;
    float c[4][2];
  } cases[] = {
      {1, {{0, 0}, {0, 10}, {10, 0}, {10, 10}}},
      {3, {{0, -10}, {0, 0}, {10, -10}, {10, 0}}},
      {0, {{0, -5}, {0, 5}, {10, -5}, {10, 5}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    TVec3 got[4];
    // The axis runs along +x, so left of it is +y: width 10 spans y from 0 to 10 in mode 1, from
    // -10 to 0 in mode 3 and from -5 to 5 when centred. The first two corners lie across the start
    // and the last two across the end.
    RectangleCorners(MakeVec(0, 0, 0), MakeVec(10, 0, 0), got[0], got[1], got[2], got[3], 10, c.mode);
    for (int i = 0; i < 4; ++i) {
      EXPECT_NEAR(got[i].x, c.c[i][0], 1e-5) << i;
      EXPECT_NEAR(got[i].y, c.c[i][1], 1e-5) << i;
    }
  }
}

TEST_F(ConstructionEntities, PointsAreDeletedOnlyWhereTheyLieExactly) {
  ASSERT_TRUE(AddConstructionPoint(MakeVec(50, 50, 0), NilAddress(), 3, 15));
  ASSERT_TRUE(AddConstructionPoint(MakeVec(51, 50, 0), NilAddress(), 3, 15));
  // A second point at the same place but outside set 15, so that the deletion by set has something
  // it must leave alone.
  ASSERT_TRUE(AddConstructionPointDefault(MakeVec(50, 50, 0), NilAddress(), 3));
  EXPECT_TRUE(ConstructionPointExistsAt(MakeVec(50, 50, 0), NilAddress(), 15));
  EXPECT_FALSE(ConstructionPointExistsAt(MakeVec(50, 51, 0), NilAddress(), kAnySelectionSet));
  // Only the set's point goes; with bit 15 every point there.
  EXPECT_EQ(DeleteConstructionPointsAt(MakeVec(50, 50, 0), NilAddress(), 15), 1);
  EXPECT_EQ(Summary(), "5 5");
  EXPECT_EQ(DeleteConstructionPointsAt(MakeVec(50, 50, 0), NilAddress(), kAnySelectionSet), 1);
  EXPECT_EQ(Summary(), "5");
  // The two deletions each took one point off the screen; the neighbour at x = 51 was never
  // erased.
  EXPECT_EQ(display.Count("erase 5"), 2);
}

TEST_F(ConstructionEntities, ArcsThroughThreePoints) {
  const TVec3 collinear[3] = {MakeVec(0, 0, 0), MakeVec(5, 5, 0), MakeVec(10, 10, 0)};
  EXPECT_FALSE(AddArcThroughPoints(4, 0, collinear, TSlotVertexLists{}));
  EXPECT_EQ(h.InfoTexts(), std::vector<std::string>{"{2206}"});
  EXPECT_EQ(Summary(), "");
  // Half a circle of radius 100 about the origin, with the middle point exactly halfway round.
  const TVec3 arc[3] = {MakeVec(100, 0, 0), MakeVec(0, 100, 0), MakeVec(-100, 0, 0)};
  TSlotVertexLists lists{};
  for (int k = 0; k < 3; ++k) {
    // Index 2 is slot number 3, the slot that gets a station further down.
    lists[2].vertices[std::size_t(k)] = MakeVec(arc[k].x / 10, arc[k].y / 10, 0);
    lists[2].known[std::size_t(k)] = 1;
  }
  // Without a station the picture cannot see the arc.
  ASSERT_TRUE(AddArcThroughPoints(4, 0, arc, lists));
  EXPECT_EQ(Entities().size(), 1u);
  for (const TEntityRecord& r : Entities()) DeleteEntity(r);
  // Seen from its station, the picture's arc is the world arc carried on by the picture's map: it
  // runs through the three picked points, here squeezed to an ellipse half as high as wide.
  for (int k = 0; k < 3; ++k) lists[2].vertices[std::size_t(k)].y /= 2;
  TImageSlot& slot = *ImageSlots().Slot(3);
  slot.stationSet = true;
  // The station must lie off the plane of the points, here z = 0; otherwise there would be no
  // projection and no second arc.
  slot.station = MakeVec(0, 0, 1000);
  ASSERT_TRUE(AddArcThroughPoints(4, 0, arc, lists));
  slot.stationSet = false;
  const std::vector<TEntityRecord> made = Entities();
  ASSERT_EQ(made.size(), 2u);
  EXPECT_EQ(made[0].type, TEntityType::arc3d);
  EXPECT_NEAR(made[0].rad, 100, 1e-3);
  ASSERT_EQ(made[1].type, TEntityType::arc3d);
  // The first picked point sits at eang and the last at bang. The mean of the two angles hits the
  // middle point since that point halves the arc, and an affine map keeps such a parameter in
  // place.
  const TVec3 seen[3] = {ArcPoint(made[1].modmat, made[1].rad, made[1].eang),
                         ArcPoint(made[1].modmat, made[1].rad, (made[1].bang + made[1].eang) / 2),
                         ArcPoint(made[1].modmat, made[1].rad, made[1].bang)};
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    EXPECT_NEAR(seen[k].x, lists[2].vertices[std::size_t(k)].x, 1e-3);
    EXPECT_NEAR(seen[k].y, lists[2].vertices[std::size_t(k)].y, 1e-3);
    EXPECT_NEAR(seen[k].z, 0, 1e-6);
  }
  // As a polygon the open arc hides its closing edge; the closing switch shows it.
  for (const bool closed : {false, true}) {
    for (const TEntityRecord& r : Entities()) DeleteEntity(r);
    SetPhotoClosingSwitch(closed);
    ASSERT_TRUE(AddArcThroughPoints(4, 1, arc, TSlotVertexLists{}));
    const std::vector<TEntityRecord> polygon = Entities();
    ASSERT_EQ(polygon.size(), 1u);
    ASSERT_EQ(polygon[0].type, TEntityType::polygon);
    // Edge k starts at vertex k, so the last flag is that of the edge from the last vertex back to
    // the first.
    EXPECT_EQ(polygon[0].isln[polygon[0].npnts - 1], closed);
  }
}

TEST_F(ConstructionEntities, ALockedLayerStoresNothingAndSaysSo) {
  TLayerRecord layer;
  ASSERT_TRUE(ReadLayer(DrawingSettings().CurrentLayer(), layer));
  layer.owneratr = true;
  WriteLayer(layer);
  testing::FakeEngine engine;
  EXPECT_FALSE(AddConstructionPoint(MakeVec(1, 1, 0), NilAddress(), 2, 15));
  AddVertexListShape(0, 5, square.data(), TSlotVertexLists{});
  EXPECT_EQ(display.Count("draw"), 0);
  // One refusal comes from the point and one from the shape's polygon; the empty slot lists add no
  // further attempts.
  EXPECT_EQ(std::count(engine.calls.begin(), engine.calls.end(), "info 5041"), 2);
  layer.owneratr = false;
  WriteLayer(layer);
  EXPECT_EQ(Summary(), "");
}

TEST_F(ConstructionEntities, APlaneSeenFromAStationMapsOntoItsPicture) {
  const TVec3 plane[3] = {MakeVec(0, 0, 0), MakeVec(100, 0, 0), MakeVec(0, 0, 50)};
  TSlotVertexList list{};
  list.vertices = {MakeVec(10, 10, 0), MakeVec(30, 10, 0), MakeVec(10, 20, 0)};
  list.known = {1, 1, 1};
  TMat4 projection;
  ASSERT_TRUE(ProjectThroughStation(plane, list, MakeVec(50, -500, 20), projection));
  // The map takes x from 0..100 to 10..30 and z from 0..50 to a picture y of 10..20, so the middle
  // (50, 0, 25) lands on (20, 15).
  const TVec3 mid = TransformPoint(MakeVec(50, 0, 25), projection);
  EXPECT_NEAR(mid.x, 20, 1e-4);
  EXPECT_NEAR(mid.y, 15, 1e-4);
  // From a station in the plane the picture shows no figure.
  EXPECT_FALSE(ProjectThroughStation(plane, list, MakeVec(50, 0, 20), projection));
  TMat4 frame;
  ASSERT_TRUE(PlaceTextOnPlane(plane, frame));
  // The first two points differ only in x, so the frame's first axis is the world's x axis.
  EXPECT_NEAR(frame.m[0], 1, 1e-6);
  EXPECT_NEAR(frame.m[9], -1, 1e-6);  // the normal of (x, z) points along -y
}

}  // namespace construction_entities_test
}  // namespace
}  // namespace kv
