// Cutting polygons and slabs with the real solid kernel: what the kernel keeps inside a contour
// and what it cuts away add up to the source's net area, the segment chains keep the same inside
// as the kernel does, and neither touches anything but the target layer.
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "database/access/entity_access.h"
#include "database/access/measure.h"
#include "database/drawing/view_state.h"
#include "database/objects/integrity_check.h"
#include "database/records/attributes.h"
#include "database/records/entity_init.h"
#include "database/records/holes.h"
#include "database/regions/plane_sections.h"
#include "database/regions/region_clipping.h"
#include "database/regions/region_entities.h"
#include "database/selection/selection_sets.h"
#include "database/testing/drawing_dump.h"
#include "database/testing/drawing_fixture.h"
#include "database/testing/fake_ports.h"
#include "database/testing/layer_records.h"
#include "database/testing/path_builder.h"
#include "database/testing/plane_faces.h"
#include "foundation/testing/fake_ports.h"
#include "geometry/slab_planes.h"
#include "geometry/testing/pixel_size.h"
#include "model3d/kern_dll.h"

namespace kv {
namespace {

using TOutline = std::vector<TVec3>;

// The sloped plane the sources lie on; coordinates are in thousands, so that the point tolerance
// of a coarse pixel (one unit) stays far below the shapes' features.
const testing::TFacePlane kCutsPlane{0.1f, 0.05f, 300};

TOutline StarOutline(std::mt19937& random, float cx, float cy, float rMin, float rMax, int n) {
  std::uniform_real_distribution<float> radius(rMin, rMax);
  const double turn = std::uniform_real_distribution<double>(0, 2 * std::numbers::pi)(random);
  TOutline points;
  for (int i = 0; i < n; ++i) {
    const double t = turn + 2 * std::numbers::pi * i / n;
    const float r = radius(random);
    points.push_back({cx + float(r * std::cos(t)), cy + float(r * std::sin(t)), 0});
  }
  if (random() % 2) std::reverse(points.begin(), points.end());
  return points;
}

double DistanceToOutline(const TOutline& outline, double x, double y) {
  double best = 1e300;
  for (std::size_t i = 0; i < outline.size(); ++i) {
    const TVec3& a = outline[i];
    const TVec3& b = outline[(i + 1) % outline.size()];
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double t = std::clamp(((x - a.x) * dx + (y - a.y) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
    best = std::min(best, std::hypot(a.x + t * dx - x, a.y + t * dy - y));
  }
  return best;
}

bool Inside(const TOutline& outline, float x, float y) {
  return ClassifyPointInOutline(outline.data(), static_cast<int>(outline.size()), {x, y, 0}, kProjectDropZ) ==
         kOutlineInside;
}

class RegionCuts : public ::testing::TestWithParam<float> {
 protected:
  RegionCuts() : pixel(GetParam()), d(3) {
    InstallSolidKernel();
    ViewState().SetShort(4, 64);  // segments per circle
  }

  TEntityRecord Source(const TOutline& outline, const std::vector<TOutline>& holes, bool slab) {
    TEntityRecord r = testing::AddPlaneFace(outline, slab ? TEntityType::slab3d : TEntityType::polygon, kCutsPlane,
                                            {0, 0, 250}, d.layers[1], holes);
    EXPECT_TRUE(AddToSelectionSet(0, r));
    return r;
  }

  TEntityRecord Contour(const TOutline& outline, int clipInside) {
    std::vector<testing::TPathPoint> points;
    for (const TVec3& p : outline) points.push_back({p.x, p.y});
    const testing::TPathChain path = testing::BuildPath(points);
    TEntityRecord r;
    r.type = TEntityType::polyline;
    r.pclos = true;
    r.firstVertex = path.head;
    r.lastVertex = path.tail;
    SetNilAddress(r.attrHead);
    SetNilAddress(r.attrTail);
    EXPECT_TRUE(AddEntity(r, CurrentEntityStyle(), d.layers[1]));
    if (clipInside >= 0) {
      TAttributeRecord a;
      InitAttribute(a, kAttrInteger);
      a.name = kClipInsideAttribute;
      a.Int = static_cast<std::int16_t>(clipInside);
      EXPECT_TRUE(AddAttribute(a, r.attrHead, r.attrTail));
      EXPECT_TRUE(UpdateEntity(r));
    }
    return r;
  }

  // The net area of the pieces on the target layer, which is emptied for the next run.
  double TakeTargetArea() {
    double sum = 0;
    std::vector<TEntityRecord> pieces = testing::LayerRecords(d, d.layers[2]);
    for (TEntityRecord& r : pieces) {
      float area = 0;
      EXPECT_TRUE(PolygonArea(r, area, true));
      sum += area;
      EraseAndDeleteEntity(r, false);
    }
    return sum;
  }

  // Runs one contour over the selection; false when a piece could not be stored (a loop the
  // kernel had to split), which the caller counts rather than compares.
  bool Cut(const TOutline& contour, int clipInside, double& area) {
    engine.calls.clear();
    TEntityRecord clip = Contour(contour, clipInside);
    ClipPolygonsToContour(clip, 0, d.layers[2]);
    EXPECT_EQ(CheckDrawingStore(), 0) << "contour " << clipInside;
    EraseAndDeleteEntity(clip, false);
    area = TakeTargetArea();
    return std::find(engine.calls.begin(), engine.calls.end(), "info 5041") == engine.calls.end();
  }

  testing::TPixelSizeScope pixel;
  testing::TDrawingFixture d;
  testing::FakeEditDisplay display;
  testing::FakeEngine engine;
};

INSTANTIATE_TEST_SUITE_P(PixelSizes, RegionCuts, ::testing::ValuesIn(testing::kTablePixelSizes));

TEST_P(RegionCuts, KeptAndCutAwayMakeTheWholeAndTheChainsKeepWhatTheKernelKeeps) {
  std::mt19937 random(36);
  int compared = 0;
  for (int sample = 0; sample < 40; ++sample) {
    const bool slab = sample % 2 == 1;
    const TOutline outline = StarOutline(random, 0, 0, 2000, 6000, 4 + static_cast<int>(random() % 8));
    const TOutline contour = StarOutline(random, float(random() % 6000) - 3000.0f, float(random() % 6000) - 3000.0f,
                                         1500, 5000, 3 + static_cast<int>(random() % 8));
    // Holes lie wholly inside the source and wholly on one side of the contour: a hole the cut
    // runs through is left out of the pieces, so it would not add up.
    std::vector<TOutline> holes;
    for (int tries = 0; tries < 20 && holes.size() < 2; ++tries) {
      const float x = float(random() % 8000) - 4000.0f, y = float(random() % 8000) - 4000.0f;
      constexpr float half = 150;
      if (!Inside(outline, x, y) || DistanceToOutline(outline, x, y) < 4 * half ||
          DistanceToOutline(contour, x, y) < 4 * half) {
        continue;
      }
      bool apart = true;
      for (const TOutline& h : holes) apart = apart && std::hypot(h[0].x - x, h[0].y - y) > 8 * half;
      if (apart) holes.push_back({{x - half, y - half, 0}, {x + half, y - half, 0}, {x + half, y + half, 0},
                                  {x - half, y + half, 0}});
    }
    const TEntityRecord source = Source(outline, holes, slab);
    float whole = 0;
    ASSERT_TRUE(PolygonArea(source, whole, true));
    const std::string before = testing::DumpDrawingOffLayer("L2");

    double kept = 0, cutAway = 0, chains = 0;
    const bool stored = Cut(contour, 0, kept) && Cut(contour, 1, cutAway) && Cut(contour, -1, chains);
    EXPECT_EQ(testing::DumpDrawingOffLayer("L2"), before) << "sample " << sample;
    if (stored) {
      ++compared;
      double perimeter = 0;
      for (const TOutline* o : {&outline, &contour}) {
        for (std::size_t i = 0; i < o->size(); ++i) {
          perimeter += std::hypot((*o)[i].x - (*o)[(i + 1) % o->size()].x, (*o)[i].y - (*o)[(i + 1) % o->size()].y);
        }
      }
      const double slack = 1e-4 * whole + std::sqrt(PointToleranceSq()) * perimeter * 1.2;
      EXPECT_NEAR(kept + cutAway, whole, slack) << "sample " << sample;
      EXPECT_NEAR(chains, kept, slack) << "sample " << sample;
    }
    TEntityRecord gone = source;
    EraseAndDeleteEntity(gone, false);
    ClearSelectionSet(0);
  }
  EXPECT_GE(compared, 30);
}

// A prism of 50 upright faces cut across: the section outline has 50 points, and the real kernel
// cuts it into faces of at most 36 points whose areas sum to the outline's.
TEST(RegionPlaneCuts, AFiftyPointSectionIsStoredAsPiecesSummingToTheCut) {
  testing::TDrawingFixture d(3);
  testing::FakeEditDisplay display;
  testing::FakeEngine engine;
  InstallSolidKernel();
  std::vector<TVec3> ring;
  for (int i = 0; i < 50; ++i) {
    const double t = 2 * std::numbers::pi * i / 50;
    const double r = i % 2 == 0 ? 1000 : 700;  // a star: the outline is not convex
    ring.push_back({float(r * std::cos(t)), float(r * std::sin(t)), 0});
  }
  double expected = 0;
  for (int i = 0; i < 50; ++i) {
    const TVec3& a = ring[i];
    const TVec3& b = ring[(i + 1) % 50];
    expected += (double(a.x) * b.y - double(b.x) * a.y) / 2;
    TEntityRecord face;
    InitEntityRecord(face, TEntityType::polygon);
    face.npnts = 4;
    const TVec3 corners[4] = {{a.x, a.y, -100}, {b.x, b.y, -100}, {b.x, b.y, 100}, {a.x, a.y, 100}};
    for (int k = 0; k < 4; ++k) {
      face.poly[k] = corners[k];
      face.isln[k] = true;
    }
    ASSERT_TRUE(AddEntity(face, CurrentEntityStyle(), d.layers[1]));
    ASSERT_TRUE(AddToSelectionSet(0, face));
  }
  ASSERT_TRUE(PlaneSection({1, 0, 0}, {0, 0, 0}, {0, 1, 0}, {}, false, true, d.layers[2], 0));
  double flat = 0;
  int faces = 0;
  for (const TEntityRecord& r : testing::LayerRecords(d, d.layers[2])) {
    bool level = true;
    for (int i = 0; i < r.npnts; ++i) level = level && std::fabs(r.poly[i].z) < 1e-3f;
    if (!level) continue;
    ++faces;
    EXPECT_LE(r.npnts, kMaxPolygonVertices);
    float area = 0;
    EXPECT_TRUE(PolygonArea(r, area, false));
    flat += area;
  }
  EXPECT_GT(faces, 1);
  EXPECT_NEAR(flat, std::fabs(expected), 1e-4 * std::fabs(expected));
  EXPECT_EQ(std::count(engine.calls.begin(), engine.calls.end(), "info 5041"), 0);
}

}  // namespace
}  // namespace kv
