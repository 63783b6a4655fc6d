#include "building/roof/roof_generator.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "building/roof/roof_attributes.h"
#include "building/roof/roof_work.h"
#include "database/access/entity_access.h"
#include "database/access/measure.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/layers/layers.h"
#include "database/objects/integrity_check.h"
#include "database/records/attributes.h"
#include "database/testing/drawing_dump.h"
#include "database/testing/path_builder.h"
#include "database/testing/undo_fixture.h"
#include "database/undo/undo_journal.h"
#include "geometry/tolerance.h"

namespace kv {
namespace {

using testing::BuildPath;
using testing::TPathChain;
using testing::TPathPoint;
using testing::TUndoFixture;

constexpr double kPi = std::numbers::pi;

// The value bytes of an attribute string: position 1 onwards (byte 0 is the string's length).
struct TBytes {
  std::string s;
  void Put(int pos, const void* data, int size) {
    if (static_cast<int>(s.size()) < pos + size - 1) s.resize(pos + size - 1, '\0');
    std::memcpy(&s[pos - 1], data, size);
  }
  void Float(int pos, float v) { Put(pos, &v, 4); }
  void Int16(int pos, std::int16_t v) { Put(pos, &v, 2); }
  void Byte(int pos, std::uint8_t v) { Put(pos, &v, 1); }
};

TBytes Single(float angle, float height) {
  TBytes b;
  b.Float(1, angle);
  b.Float(5, height);
  b.Byte(13, 0);
  return b;
}

TBytes GroupRef(const std::string& name) {
  TBytes b;
  b.Float(1, 0);
  b.Float(5, 0);
  b.Byte(13, static_cast<std::uint8_t>(name.size()));
  for (std::size_t i = 0; i < name.size(); ++i) b.Byte(14 + static_cast<int>(i), static_cast<std::uint8_t>(name[i]));
  return b;
}

TBytes List(std::int16_t k, const std::vector<std::pair<float, float>>& steps) {
  TBytes b;
  b.Int16(1, k);
  for (int m = 0; m < 9; ++m) {
    const auto v = m < static_cast<int>(steps.size()) ? steps[m] : std::pair<float, float>{0, 0};
    b.Float(3 + 4 * m, v.first);
    b.Float(39 + 4 * m, v.second);
  }
  return b;
}

std::string EdgeName(int edge) {
  char name[16];
  std::snprintf(name, sizeof name, "~%05d", edge);
  return name;
}

struct TFace {
  std::vector<TVec3> points;
  TEntityRecord record;
};

class RoofTest : public ::testing::Test {
 protected:
  RoofTest() : u(3) { GeometryState().WorldPixelSize = 0.01f; }
  ~RoofTest() override { GeometryState().WorldPixelSize = 1; }

  TEntityRecord Outline(const std::vector<TPathPoint>& points, bool closed = true, float base = 0) {
    const TPathChain path = BuildPath(points);
    TEntityRecord r;
    r.type = TEntityType::polyline;
    r.pclos = closed;
    r.firstVertex = path.head;
    r.lastVertex = path.tail;
    r.base = base;
    EXPECT_TRUE(AddEntity(r, CurrentEntityStyle(), u.layers[0]));
    return r;
  }

  void AddString(TEntityRecord& outline, const std::string& name, const TBytes& value) {
    TAttributeRecord a;
    InitAttribute(a, kAttrString);
    a.name = TShortString(name);
    a.str = TShortString(value.s);
    ASSERT_TRUE(AddAttribute(a, outline.attrHead, outline.attrTail));
    ASSERT_TRUE(UpdateEntity(outline));
  }
  void AddInt(TEntityRecord& outline, const std::string& name, std::int16_t v) {
    TAttributeRecord a;
    InitAttribute(a, kAttrInteger);
    a.name = TShortString(name);
    a.Int = v;
    ASSERT_TRUE(AddAttribute(a, outline.attrHead, outline.attrTail));
    ASSERT_TRUE(UpdateEntity(outline));
  }
  void AddReal(TEntityRecord& outline, const std::string& name, float v) {
    TAttributeRecord a;
    InitAttribute(a, kAttrReal);
    a.name = TShortString(name);
    a.rl = v;
    ASSERT_TRUE(AddAttribute(a, outline.attrHead, outline.attrTail));
    ASSERT_TRUE(UpdateEntity(outline));
  }
  // Every edge gets the slope as a single attribute at height 0.
  void Slopes(TEntityRecord& outline, int edges, float angle) {
    for (int e = 1; e <= edges; ++e) AddString(outline, EdgeName(e), Single(angle, 0));
  }

  std::vector<TEntityRecord> Entities(TEntityAddress layer) {
    std::vector<TEntityRecord> out;
    TLayerRecord l;
    ReadLayer(layer, l);
    for (TEntityAddress at = l.first; !IsNilAddress(at) && out.size() < 20000;) {
      TEntityRecord r;
      if (!ReadEntity(r, at)) break;
      out.push_back(r);
      at = r.next;
    }
    return out;
  }
  std::vector<TEntityRecord> Faces() { return Entities(u.layers[1]); }
  std::vector<TEntityRecord> Lines() { return Entities(u.layers[2]); }
  std::map<int, int> LineCodes() {
    std::map<int, int> codes;
    for (const TEntityRecord& r : Lines()) ++codes[r.user3];
    return codes;
  }
  std::int16_t Generate(TEntityRecord& outline, bool verticalSlabs = false) {
    return GenerateRoof(outline, u.layers[1], u.layers[2], verticalSlabs);
  }

  static double PlanArea(const TEntityRecord& slab) {
    double a = 0;
    for (int i = 0; i < slab.npnts; ++i) {
      const TVec3& p = slab.poly[i];
      const TVec3& q = slab.poly[(i + 1) % slab.npnts];
      a += double(p.x) * q.y - double(q.x) * p.y;
    }
    return a / 2;
  }
  static double OutlineArea(const TEntityRecord& outline) {
    float area = 0;
    PathArea(outline.firstVertex, area);
    return area;
  }

  double FacesPlanArea() {
    double sum = 0;
    for (const TEntityRecord& f : Faces()) sum += std::fabs(PlanArea(f));
    return sum;
  }

  // Every face lies in a plane rising at the angle and holds its vertices.
  void ExpectSlope(double angle) {
    for (const TEntityRecord& f : Faces()) {
      ASSERT_GE(f.npnts, 3);
      // Newell normal.
      double nx = 0, ny = 0, nz = 0;
      for (int i = 0; i < f.npnts; ++i) {
        const TVec3& p = f.poly[i];
        const TVec3& q = f.poly[(i + 1) % f.npnts];
        nx += (double(p.y) - q.y) * (double(p.z) + q.z);
        ny += (double(p.z) - q.z) * (double(p.x) + q.x);
        nz += (double(p.x) - q.x) * (double(p.y) + q.y);
      }
      const double l = std::sqrt(nx * nx + ny * ny + nz * nz);
      ASSERT_GT(l, 0);
      EXPECT_NEAR(std::acos(std::fabs(nz) / l), angle, 1e-4) << "face code " << f.user3;
      const double d = (nx * f.poly[0].x + ny * f.poly[0].y + nz * f.poly[0].z) / l;
      for (int i = 1; i < f.npnts; ++i)
        EXPECT_NEAR((nx * f.poly[i].x + ny * f.poly[i].y + nz * f.poly[i].z) / l, d, 1e-2);
    }
  }

  TUndoFixture u;
};

TEST_F(RoofTest, RectangleOfEqualSlopesGivesTwoTrianglesTwoTrapezoidsAndItsLines) {
  for (bool clockwise : {false, true}) {
    SCOPED_TRACE(clockwise);
    std::vector<TPathPoint> pts = {{0, 0}, {20, 0}, {20, 10}, {0, 10}};
    if (clockwise) std::reverse(pts.begin(), pts.end());
    TEntityRecord outline = Outline(pts);
    Slopes(outline, 4, static_cast<float>(kPi / 4));
    const int facesBefore = static_cast<int>(Faces().size()), linesBefore = static_cast<int>(Lines().size());
    ASSERT_EQ(Generate(outline), kRoofDone);
    std::vector<TEntityRecord> faces = Faces();
    faces.erase(faces.begin(), faces.begin() + facesBefore);
    std::vector<int> counts;
    for (const TEntityRecord& f : faces) counts.push_back(f.npnts);
    std::sort(counts.begin(), counts.end());
    EXPECT_EQ(counts, (std::vector<int>{3, 3, 4, 4}));
    std::map<int, int> codes;
    std::vector<TEntityRecord> lines = Lines();
    for (std::size_t k = linesBefore; k < lines.size(); ++k) ++codes[lines[k].user3];
    EXPECT_EQ(codes, (std::map<int, int>{{1, 4}, {2, 1}, {3, 4}}));
    for (const TEntityRecord& l : lines)
      if (l.user3 == 2) {
        EXPECT_NEAR(l.pt1.z, 5, 1e-3);
        EXPECT_NEAR(std::fabs(l.pt1.x - l.pt2.x), 10, 1e-3);
        EXPECT_NEAR(l.pt1.y, 5, 1e-3);
      }
    ExpectSlope(kPi / 4);
    EXPECT_NEAR(FacesPlanArea(), 200.0 * (facesBefore ? 2 : 1), 1e-2);
    TEntityRecord stored;
    ASSERT_TRUE(ReadEntity(stored, outline.addr));
    for (const TEntityRecord& e : faces) {
      EXPECT_EQ(e.user0, stored.user0);
      EXPECT_EQ(e.user1, stored.user1);
      EXPECT_EQ(e.user2, stored.user2);
    }
  }
  EXPECT_EQ(CheckDrawingStore(), 0);
}

}  // namespace
}  // namespace kv
