// Wall faces through the built solid kernel: a wall with openings is a closed shell of the right
// volume, a corner leaves nothing of one wall inside the other, curved walls meet at shared
// stations.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <tuple>
#include <vector>

#include "display/faces/testing/face_record.h"
#include "foundation/core/system_variables.h"
#include "geometry/matrices.h"
#include "model3d/kern_dll.h"
#include "walls/core/wall_joins.h"
#include "walls/faces/wall_faces.h"
#include "walls/testing/wall_fixture.h"

namespace kv {
namespace {

using testing::KeepFace;
using testing::KeptFaces;
using testing::TKeptFace;
using testing::TWallFixture;

using TEdgeKey = std::tuple<long, long, long, long, long, long>;

long Grid(float v) { return std::lround(double{v} * 100); }

// Every edge used twice, once each way.
bool ClosedShell(const std::vector<TKeptFace>& faces, std::string& why) {
  std::map<TEdgeKey, int> edges;
  for (const TKeptFace& f : faces) {
    const std::size_t n = f.points.size();
    for (std::size_t i = 0; i < n; ++i) {
      const TVec3& a = f.points[i];
      const TVec3& b = f.points[(i + 1) % n];
      ++edges[{Grid(a.x), Grid(a.y), Grid(a.z), Grid(b.x), Grid(b.y), Grid(b.z)}];
    }
  }
  for (const auto& [key, count] : edges) {
    const auto [ax, ay, az, bx, by, bz] = key;
    const auto back = edges.find({bx, by, bz, ax, ay, az});
    if (count != 1 || back == edges.end() || back->second != 1) {
      why = "edge (" + std::to_string(ax) + " " + std::to_string(ay) + " " + std::to_string(az) + ") - (" +
            std::to_string(bx) + " " + std::to_string(by) + " " + std::to_string(bz) + ") used " +
            std::to_string(count);
      return false;
    }
  }
  return true;
}

// The volume enclosed, by the divergence theorem over fans of the faces.
double Volume(const std::vector<TKeptFace>& faces) {
  double v = 0;
  for (const TKeptFace& f : faces) {
    for (std::size_t i = 1; i + 1 < f.points.size(); ++i) {
      const TVec3& a = f.points[0];
      const TVec3& b = f.points[i];
      const TVec3& c = f.points[i + 1];
      v += (double{a.x} * (double{b.y} * c.z - double{b.z} * c.y) - double{a.y} * (double{b.x} * c.z - double{b.z} * c.x) +
            double{a.z} * (double{b.x} * c.y - double{b.y} * c.x)) /
           6;
    }
  }
  return v;
}

class WallFacesOnKernel : public ::testing::Test, public TWallFixture {
 protected:
  WallFacesOnKernel() {
    InstallSolidKernel();
    Sys().renderFlag = 0;
  }
  std::vector<TKeptFace> Faces(const TEntityRecord& wall) {
    KeptFaces().clear();
    WallFaces(ctx, testing::Fresh(wall), IdentityMatrix, false, KeepFace);
    return KeptFaces();
  }
  static TWallAxis Tall(TWallAxis axis) {
    axis.hite = 2500;
    return axis;
  }
  TDisplayContext ctx;
};

TEST_F(WallFacesOnKernel, AWallWithADoorAndAWindowIsAClosedShellOfItsVolume) {
  TEntityRecord wall = AddWall(Tall(AlongX(0, 5000, 300)));
  TEntityRecord door = Opening(wall, 1, 1000, 900);
  door.Bound.base = 0;
  door.Bound.hite = 2000;
  AddItem(wall, door);
  TEntityRecord window = Opening(wall, 3, 3000, 1200);
  window.Bound.base = 900;
  window.Bound.hite = 2100;
  AddItem(wall, window);
  const std::vector<TKeptFace> faces = Faces(wall);
  ASSERT_FALSE(faces.empty());
  std::string why;
  EXPECT_TRUE(ClosedShell(faces, why)) << why;
  const double expected = 5000.0 * 300 * 2500 - 900.0 * 300 * 2000 - 1200.0 * 300 * 1200;
  EXPECT_NEAR(std::fabs(Volume(faces)) / expected, 1, 1e-4);
}

TEST_F(WallFacesOnKernel, TwoWallsJoinedAtACornerOverlapNowhere) {
  TEntityRecord a = AddWall(Tall(AlongX(0, 5000, 300)));
  TWallAxis up = InitAxis();
  MakeLineAxis(up, {5000, 0, 0}, {5000, 5000, 2500});
  up.width = 300;
  TEntityRecord b = AddWall(up);
  ASSERT_TRUE(JoinWallsAtCorner(a, b, {5000, 0, 0}, false, false));
  std::string why;
  const std::vector<TKeptFace> fa = Faces(a), fb = Faces(b);
  EXPECT_TRUE(ClosedShell(fa, why)) << why;
  EXPECT_TRUE(ClosedShell(fb, why)) << why;
  // The mitred L: each wall's footprint is a trapezium of 300 x (5150 + 4850) / 2.
  const double expected = 2 * 300.0 * 5000 * 2500;
  EXPECT_NEAR((std::fabs(Volume(fa)) + std::fabs(Volume(fb))) / expected, 1, 1e-4);
}

TEST_F(WallFacesOnKernel, TwoCurvedWallsShareTheirStations) {
  ctx.curveSegs = 400;  // about 31 stations to the turn on a radius of 2000
  TEntityRecord a = AddWall(Tall(Arc(2000, 0.1f, 1.0f, 300)));
  TEntityRecord b = AddWall(Tall(Arc(2000, 1.0f, 2.3f, 300)));
  std::map<long, int> stations;  // the angles of the vertices on the outer side, in 1e-4 rad
  for (const TEntityRecord& wall : {a, b}) {
    const std::vector<TKeptFace> faces = Faces(wall);
    ASSERT_FALSE(faces.empty());
    std::string why;
    EXPECT_TRUE(ClosedShell(faces, why)) << why;
    for (const TKeptFace& f : faces) {
      for (const TVec3& p : f.points) {
        if (std::hypot(p.x, p.y) < 2100) continue;
        ++stations[std::lround(std::atan2(p.y, p.x) * 1e3)];
      }
    }
  }
  // Every station both walls reach lies on the one grid: the angles met are the walls' ends and
  // multiples of one step.
  std::vector<long> inner;
  for (const auto& [angle, count] : stations) {
    if (angle != 100 && angle != 1000 && angle != 2300) inner.push_back(angle);
  }
  ASSERT_GE(inner.size(), 4u);
  const double step = double(inner.back() - inner.front()) / double(inner.size() - 1);
  for (std::size_t k = 0; k < inner.size(); ++k) EXPECT_NEAR(inner[k], inner[0] + k * step, 2) << inner[k];
  EXPECT_NEAR(std::remainder(inner[0], step), 0, 2) << "stations lie on multiples of the step";
}

}  // namespace
}  // namespace kv
