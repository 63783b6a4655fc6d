/*
 * Builds reader records byte by byte in memory, runs each through ConvertDxfEntity into a
 * one-layer drawing and checks the stored entities read back. TRecordImage supplies the record and
 * its linked lists; the fixture's Convert hands it over and returns just what the call added to
 * the layer. The tests therefore see what the store kept, while last_ shows the converter's
 * working record. The colour map and the conversion state are shared between conversions, so SetUp
 * resets both before each test.
 */
#include "dxf/import/entity_convert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "database/records/attributes.h"
#include "database/objects/integrity_check.h"
#include "database/records/path_chains.h"
#include "database/symbols/symbol_defs.h"
#include "database/testing/drawing_fixture.h"
#include "dxf/mapping/mapping_file.h"

namespace kv {
namespace {

// A reader record with its list data behind it, laid out as the module delivers it.
struct TRecordImage {
  std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(dxfin::kEntityRecordSize, 0);
  // A fresh record has colour 256, which takes the layer's colour, and the extrusion (0, 0, 1),
  // the plan view. Everything else is zero, so a test sets just the fields it needs.
  explicit TRecordImage(std::int16_t kind) {
    Set(0, kind);
    Set<std::int16_t>(2, 256);
    Set(12, dxfin::TDxfInPoint{0, 0, 1});
  }
  template <typename T>
  void Set(std::size_t at, T v) {
    // The type of v decides how many bytes are written, so a literal meant for a 16-bit field
    // needs Set<std::int16_t>; a plain int would also overwrite the two bytes behind it.
    std::memcpy(bytes.data() + at, &v, sizeof v);
  }
  void Point(std::size_t at, float x, float y, float z) { Set(at, dxfin::TDxfInPoint{x, y, z}); }
  // Appends the nodes and links the list field at `at` to them.
  template <typename Node>
  void List(std::size_t at, std::vector<Node> nodes) {
    // Links are byte offsets from the start of the record, and 0 ends a list. Nodes go behind the
    // record, so a real link is never 0, and a second list begins where the first one ended.
    std::uint32_t offset = static_cast<std::uint32_t>(bytes.size());
    Set(at, nodes.empty() ? 0u : offset);
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      nodes[i].next = i + 1 < nodes.size() ? offset + static_cast<std::uint32_t>(sizeof(Node)) : 0;
      // Growing the buffer can move it, so the address is taken afresh for the copy, and a
      // reference got from Record() earlier no longer holds.
      bytes.resize(bytes.size() + sizeof(Node));
      std::memcpy(bytes.data() + offset, &nodes[i], sizeof(Node));
      offset += sizeof(Node);
    }
  }
  const dxfin::TDxfEntityRecord& Record() const { return *reinterpret_cast<const dxfin::TDxfEntityRecord*>(bytes.data()); }
};

class EntityConvertTest : public ::testing::Test {
 protected:
  testing::TDrawingFixture d{1};
  TEntityRecord last_;  // as converted, with the fields the stored type does not keep
  void SetUp() override {
    SetIdentityColourMap(DxfColourMap());
    // Pending attributes or a block offset left by an earlier test would otherwise show up in the
    // next one's entities.
    DxfConvertState() = TDxfConvertState{};
  }
  std::vector<TEntityRecord> Convert(const TRecordImage& image) {
    // New entities are told apart by position: with two on the layer before and four after,
    // entries 2 and 3 are returned. This relies on storing at the end of the chain. The
    // converter's own result is dropped, so a refusal shows as an empty vector.
    const std::size_t before = d.Chain(d.layers[0]).size();
    ConvertDxfEntity(image.Record(), last_, d.layers[0], 0, 1, 1);
    std::vector<TEntityRecord> out;
    const auto chain = d.Chain(d.layers[0]);
    for (std::size_t i = before; i < chain.size(); ++i) {
      TEntityRecord r;
      EXPECT_TRUE(ReadEntity(r, chain[i]));
      out.push_back(r);
    }
    return out;
  }
  static std::vector<std::string> AttributeNames(const TEntityRecord& r) {
    std::vector<std::string> names;
    TEntityAddress at = r.attrHead;
    for (int i = 0; i < 1000 && !IsNilAddress(at); ++i) {
      TAttributeRecord a;
      if (!ReadAttribute(a, at)) break;
      names.push_back(a.name.Str());
      at = a.next;
    }
    return names;
  }
  static bool HasAttribute(const TEntityRecord& r, std::string_view name, TAttributeRecord* out = nullptr) {
    TAttributeRecord a;
    const bool found = FindAttribute(r.attrHead, name, a);
    if (out) *out = a;
    return found;
  }
};

TEST_F(EntityConvertTest, LinesAndPoints) {
  TRecordImage flat(dxfin::kLine);
  flat.Set(4, 5.0f);
  flat.Point(dxfin::at::kStart, 0, 0, 0);
  flat.Point(dxfin::at::kEnd, 10, 0, 0);
  auto out = Convert(flat);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].type, TEntityType::line);
  EXPECT_EQ(last_.base, 0);
  EXPECT_EQ(last_.hite, 5);

  TRecordImage rising = flat;
  // One end now lies higher, so the line with thickness becomes an upright polygon of four
  // corners. Its third corner is the end point raised by the thickness: 3 + 5 = 8.
  rising.Point(dxfin::at::kEnd, 10, 0, 3);
  out = Convert(rising);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].type, TEntityType::polygon);
  EXPECT_EQ(out[0].npnts, 4);
  EXPECT_FLOAT_EQ(out[0].poly[2].z, 8);
  EXPECT_TRUE(HasAttribute(out[0], "VX_LINE"));

  TRecordImage bare = rising;
  bare.Set(4, 0.0f);
  out = Convert(bare);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].type, TEntityType::line3);

  TRecordImage point(dxfin::kPoint);
  point.Point(dxfin::at::kPosition, 1, 2, 3);
  out = Convert(point);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].type, TEntityType::pt);
  EXPECT_EQ(out[0].mrktyp, 4);
  point.Set(4, 2.0f);
  out = Convert(point);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].type, TEntityType::line3);
  EXPECT_FLOAT_EQ(out[0].pt2.z, 5);
  EXPECT_TRUE(HasAttribute(out[0], "VX_POINT"));
}

TEST_F(EntityConvertTest, CirclesAndArcsByPlane) {
  struct Case {
    dxfin::TDxfInPoint direction;
    float thickness;
    TEntityType type;
  } cases[] = {
      {{0, 0, 1}, 0, TEntityType::circle},
      {{1e-9f, 0, 1}, 0, TEntityType::circle},  // rounding noise keeps it in plan
      {{0, 1e-17f, 0.99999999f}, 0, TEntityType::circle},
      {{0, 0, -1}, 0, TEntityType::circle},
      {{0.6f, 0, 0.8f}, 0, TEntityType::arc3d},
      {{0.6f, 0, 0.8f}, 4, TEntityType::cylin3d},
  };
  // The direction decides the type: near enough to straight up or down gives a plan circle, a tilt
  // gives arc3d, and a tilt with thickness gives a cylinder of that length. (0.6, 0, 0.8) has
  // length 1, so its result comes from the tilt alone.
  for (const Case& c : cases) {
    TRecordImage circle(dxfin::kCircle);
    circle.Set(12, c.direction);
    circle.Set(4, c.thickness);
    circle.Point(dxfin::at::kCentre, 5, 6, 0);
    circle.Set(dxfin::at::kRadius, 2.0f);
    const auto out = Convert(circle);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].type, c.type) << c.direction.x;
    if (c.type == TEntityType::cylin3d) {
      EXPECT_TRUE(HasAttribute(out[0], "VX_ARC"));
      EXPECT_FLOAT_EQ(out[0].cylLen, 4);
    }
    if (c.direction.z == -1) EXPECT_FLOAT_EQ(out[0].Center.x, -5);  // mirrored plane
  }

  TRecordImage arc(dxfin::kArc);
  arc.Point(dxfin::at::kCentre, 0, 0, 0);
  arc.Set(dxfin::at::kRadius, 1.0f);
  // Floats near 1e30 are about 7.6e22 apart, so subtracting one turn changes nothing, and a loop
  // that did so would not end.
  arc.Set(dxfin::at::kStartAngle, 1e30f);  // must not spin for ever
  arc.Set(dxfin::at::kEndAngle, 1.0f);
  auto out = Convert(arc);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].type, TEntityType::arc);
  EXPECT_TRUE(std::isfinite(out[0].Startang) && std::isfinite(out[0].Endang));

  TRecordImage mirrored(dxfin::kArc);
  mirrored.Set(12, dxfin::TDxfInPoint{0, 0, -1});
  mirrored.Point(dxfin::at::kCentre, 0, 0, 0);
  mirrored.Set(dxfin::at::kRadius, 1.0f);
  mirrored.Set(dxfin::at::kStartAngle, 0.0f);
  mirrored.Set(dxfin::at::kEndAngle, 1.0f);
  // Each angle a turns into pi - a, giving pi and pi - 1; the ends are then swapped so that the
  // arc still runs from the smaller angle to the larger.
  out = Convert(mirrored);
  ASSERT_EQ(out.size(), 1u);
  // Mirrored about y, the arc from 0 to 1 runs from pi - 1 to pi.
  EXPECT_NEAR(out[0].Startang, 3.14159265f - 1, 1e-5);
  EXPECT_NEAR(out[0].Endang, 3.14159265f, 1e-5);
}

TEST_F(EntityConvertTest, FacesAndSolids) {
  TRecordImage face(dxfin::kFace);
  // The value 2 is bit 1, which hides the second edge, so isln[1] is false while isln[0] stays
  // true.
  face.Set<std::int16_t>(dxfin::at::kInvisibleEdges, 2);
  face.Point(dxfin::at::kCorners, 0, 0, 0);
  face.Point(dxfin::at::kCorners + 12, 1, 0, 0);
  face.Point(dxfin::at::kCorners + 24, 1, 1, 0);
  face.Point(dxfin::at::kCorners + 36, 1, 1, 0);
  auto out = Convert(face);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].npnts, 3);
  EXPECT_TRUE(out[0].isln[0]);
  EXPECT_FALSE(out[0].isln[1]);

  TRecordImage solid(dxfin::kSolid);
  // The corners of a solid run in a zigzag, not round the outline: the fourth is diagonally
  // opposite the first. Two triangles cover it, meeting on the edge from corner 2 to corner 3,
  // which is hidden in both so that no line crosses the filled area.
  solid.Point(92, 0, 0, 0);
  solid.Point(104, 1, 0, 0);
  solid.Point(116, 0, 1, 0);
  solid.Point(128, 1, 1, 0);
  out = Convert(solid);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].npnts, 3);
  EXPECT_FALSE(out[0].isln[1]);  // the shared diagonal from corner 2 to corner 3
  EXPECT_FLOAT_EQ(out[1].poly[1].x, 1);
  EXPECT_FLOAT_EQ(out[1].poly[1].y, 1);
  EXPECT_FALSE(out[1].isln[2]);

  solid.Point(128, 0, 1, 0);  // three corners
  out = Convert(solid);
  ASSERT_EQ(out.size(), 1u);
}

TEST_F(EntityConvertTest, SplineAttributes) {
  TRecordImage spline(dxfin::kSpline);
  // The negative count goes with VX_CONTROL, and VX_NUMPT gets the magnitude 3. Three points of
  // degree 2 need 3 + 2 + 1 = 6 knots. Numbered attributes count from 1, so VX_WGHT_2 is the
  // middle weight and VX_SPNT_3 the last point.
  spline.Set<std::int16_t>(dxfin::at::kPointCount, -3);
  spline.Set<std::int16_t>(dxfin::at::kDegree, 2);
  spline.Set<std::int16_t>(dxfin::at::kKnotCount, 6);
  spline.Set<std::int16_t>(dxfin::at::kHasWeights, 1);
  spline.List<dxfin::TDxfPointNode>(dxfin::at::kSplinePoints, {{{0, 0, 0}, 0}, {{1, 1, 0}, 0}, {{2, 0, 0}, 0}});
  spline.List<dxfin::TDxfValueNode>(dxfin::at::kKnots, {{0, 0}, {0, 0}, {0, 0}, {1, 0}, {1, 0}, {1, 0}});
  spline.List<dxfin::TDxfValueNode>(dxfin::at::kWeights, {{1, 0}, {0.5f, 0}, {1, 0}});
  auto out = Convert(spline);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].type, TEntityType::pt);
  const auto names = AttributeNames(out[0]);
  ASSERT_GE(names.size(), 5u);
  EXPECT_EQ(names[0], "VX_SPLINE");
  EXPECT_EQ(names[1], "VX_CONTROL");
  TAttributeRecord a;
  ASSERT_TRUE(HasAttribute(out[0], "VX_NUMPT", &a));
  EXPECT_EQ(a.Int, 3);
  ASSERT_TRUE(HasAttribute(out[0], "VX_NUMKNOTS", &a));
  EXPECT_EQ(a.Int, 6);
  ASSERT_TRUE(HasAttribute(out[0], "VX_WGHT_2", &a));
  EXPECT_FLOAT_EQ(a.rl, 0.5f);
  ASSERT_TRUE(HasAttribute(out[0], "VX_SPNT_3", &a));
  EXPECT_FLOAT_EQ(a.Pnt.x, 2);

  // A count beyond the list takes only the points that are there.
  spline.Set<std::int16_t>(dxfin::at::kPointCount, 30000);
  out = Convert(spline);
  ASSERT_EQ(out.size(), 1u);
  ASSERT_TRUE(HasAttribute(out[0], "VX_NUMPT", &a));
  EXPECT_EQ(a.Int, 3);
}

TEST_F(EntityConvertTest, ColourMapAndSkippedKinds) {
  // The map is indexed by colour minus 1, so slot 4 serves colour 5, used just below.
  DxfColourMap()[4] = 9;
  TRecordImage line(dxfin::kLine);
  line.Set<std::int16_t>(2, 5);
  line.Point(dxfin::at::kEnd, 1, 0, 0);
  auto out = Convert(line);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].color, 9);
  line.Set<std::int16_t>(2, 256);  // by layer
  out = Convert(line);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].color, d.Layer(d.layers[0]).color);
  line.Set<std::int16_t>(2, 0);  // by block, outside a block
  out = Convert(line);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].color, d.Layer(d.layers[0]).color);
  EXPECT_TRUE(Convert(TRecordImage(15)).empty());
  EXPECT_TRUE(Convert(TRecordImage(999)).empty());
}

TEST_F(EntityConvertTest, TiltedEllipsesBecomeDefinitionsOfTheirOwn) {
  TRecordImage ellipse(dxfin::kEllipse);
  ellipse.Set(12, dxfin::TDxfInPoint{1, 0, 0});  // the plane x = const: its x axis is the world's y
  ellipse.Point(dxfin::at::kCentre, 7, 8, 9);
  ellipse.Point(dxfin::at::kMajorAxis, 0, 4, 0);
  ellipse.Set(dxfin::at::kRatio, 0.5f);
  ellipse.Set(dxfin::at::kEndParameter, 6.2831853f);
  // Converting the same record twice must give two definitions: the first name is taken by then,
  // so the second gets the next number.
  for (const char* name : {"ellipse\\0", "ellipse\\1"}) {
    const auto out = Convert(ellipse);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].type, TEntityType::symbol);
    EXPECT_EQ(out[0].symname.Str(), name);
    EXPECT_TRUE(HasAttribute(out[0], "VX_ELLIPSE"));
    EXPECT_EQ(out[0].linetype, 1);
    // The centre lives in the placing matrix, whose elements 12 to 14 are the translation, while
    // the member itself sits at the origin. Keeping it in both would shift the ellipse twice.
    EXPECT_FLOAT_EQ(out[0].modmat.m[12], 7);
    EXPECT_FLOAT_EQ(out[0].modmat.m[14], 9);
    TSymbolDefRecord def;
    ASSERT_TRUE(FindSymbolDefByName(DrawingStore(), FirstSymbolDef(), name, def));
    EXPECT_EQ(def.cnt, 1);
    TAttributeRecord marker;
    EXPECT_TRUE(FindAttribute(def.attrHead, "VX_ELLIPSE", marker));
    TEntityRecord member;
    ASSERT_TRUE(ReadEntity(member, def.first));
    EXPECT_EQ(member.type, TEntityType::ellipse);
    EXPECT_FLOAT_EQ(member.rads.x, 4) << "the major axis measured in its own plane";
    EXPECT_FLOAT_EQ(member.rads.y, 2);
    EXPECT_FLOAT_EQ(member.cent.x, 0);
  }
  EXPECT_EQ(CheckDrawingStore(), 0);
}

TEST_F(EntityConvertTest, FittedCurvesAsSplinesOrStraightPolylines) {
  TRecordImage curve(dxfin::kLeader);
  // Without the straight flag the points are kept as spline attributes on a point entity, with
  // degree 3.
  curve.Set<std::int16_t>(dxfin::at::kLeaderCount, 3);
  curve.List<dxfin::TDxfPointNode>(dxfin::at::kLeaderPoints, {{{0, 0, 0}, 0}, {{1, 1, 0}, 0}, {{2, 0, 0}, 0}});
  auto out = Convert(curve);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].type, TEntityType::pt);
  TAttributeRecord a;
  ASSERT_TRUE(HasAttribute(out[0], "VX_DEGREE", &a));
  EXPECT_EQ(a.Int, 3);

  curve.Set<std::int16_t>(dxfin::at::kLeaderStraight, 1);
  out = Convert(curve);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].type, TEntityType::polyline);
  EXPECT_FALSE(out[0].pclos);
  std::vector<float> xs;
  TEntityAddress at = out[0].firstVertex;
  for (int i = 0; i < 10 && !IsNilAddress(at); ++i) {
    TPathCursor c;
    ASSERT_TRUE(ReadPathVertex(c, at, out[0].firstVertex));
    EXPECT_EQ(c.kind, kSegmentStraight);
    xs.push_back(c.pnt.x);
    at = c.next;
  }
  EXPECT_EQ(xs, (std::vector<float>{0, 1, 2}));

  TRecordImage empty(dxfin::kLeader);
  empty.Set<std::int16_t>(dxfin::at::kLeaderStraight, 1);
  EXPECT_TRUE(Convert(empty).empty()) << "no polyline without vertices";
}

}  // namespace
}  // namespace kv
