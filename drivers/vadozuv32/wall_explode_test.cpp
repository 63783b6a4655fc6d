// The wall explode through the module loaded by name: a 500 x 300 wall, 20 thick, alone and with
// openings, exploded in one stretch and in three joined ones. The faces must close the solid
// (every edge used twice, in opposite directions), point outward (the enclosed volume comes out
// positive and as expected), and carry the flags the block and the stretch ends give them.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "drivers/vadozuv32_abi.h"
#include "platform/system/dynamic_library.h"

namespace kv::kern {
namespace {

// The module and its entry points, fetched by name. No entry takes a run handle, so the run lives
// in the module and whatever one test leaves open is seen by the next.
struct TExplode {
  platform::TModuleHandle module = nullptr;
  TExplodeInit* init = nullptr;
  TAddBlock* solid = nullptr;
  TAddBlock* hole = nullptr;
  TSetExtraDepth* extra = nullptr;
  TCalcPartial* partial = nullptr;
  TExplodeExit* exit = nullptr;

  // When the module does not load, the entries stay null and Ready() answers false, so a failed
  // load shows up in SetUp.
  TExplode() {
    std::int32_t error = 0;
    module = platform::LoadModule("VADOZUV32.DLL", error);
    if (module == nullptr) return;
    init = reinterpret_cast<TExplodeInit*>(platform::ModuleEntry(module, "KvExplodeInit"));
    solid = reinterpret_cast<TAddBlock*>(platform::ModuleEntry(module, "KvExplode_addSolidBlock"));
    hole = reinterpret_cast<TAddBlock*>(platform::ModuleEntry(module, "KvExplode_addHoleBlock"));
    extra = reinterpret_cast<TSetExtraDepth*>(platform::ModuleEntry(module, "KvExplode_setExtraDepth"));
    partial = reinterpret_cast<TCalcPartial*>(platform::ModuleEntry(module, "KvExplode_calcPartial"));
    exit = reinterpret_cast<TExplodeExit*>(platform::ModuleEntry(module, "KvExplodeExit"));
  }
  ~TExplode() { platform::FreeModule(module); }
  bool Ready() const { return init && solid && hole && extra && partial && exit; }
};

// Loaded on first use and shared by the tests. The entry pointers are good only while this object
// holds the module.
TExplode& Explode() {
  static TExplode explode;
  return explode;
}

// flags[i] belongs to the edge from points[i] to the next point, and the last flag to the edge
// back to points[0].
struct TFace {
  std::vector<TVec3> points;
  std::vector<std::uint8_t> flags;
};

// The context must be the vector of faces that was given to init. Both arrays are copied, so the
// faces do not depend on the kernel's buffers after the callback returns.
extern "C" void CollectFace(TWord count, const TVec3* points, const std::uint8_t* flags, void* context) {
  static_cast<std::vector<TFace>*>(context)->push_back(
      {std::vector<TVec3>(points, points + count), std::vector<std::uint8_t>(flags, flags + count)});
}

struct THole {
  std::vector<TVec3> profile;
  float low, high;
};

// A joined end is one where the wall goes on in the next stretch, so no cap is expected there.
struct TStretch {
  float from, to;
  bool fromJoined, toJoined;
};

// With v0 above v1 (the smaller v), edge 0 runs along the top, which is what the block's flags in
// the tests count on.
std::vector<TVec3> Rect(float u0, float v0, float u1, float v1) {
  return {{u0, v0, 0}, {u1, v0, 0}, {u1, v1, 0}, {u0, v1, 0}};
}

// The wall: u 0..500, v -300 (top) .. 0 (base), across -10..10; edge 0 is the top.
const std::vector<TVec3> kWall = Rect(0, -300, 500, 0);
constexpr double kWallVolume = 500.0 * 300 * 20;

// Runs init, block, holes and stretches, and ends the run. New faces are appended to those already
// in the vector. An extraDepth of NaN means that none is set.
bool ExplodeWall(const std::vector<std::uint8_t>& blockFlags, const std::vector<THole>& holes,
         const std::vector<TStretch>& stretches, TWord mode, std::vector<TFace>& faces, float extraDepth = NAN) {
  TExplode& k = Explode();
  if (!k.init(&CollectFace, &faces, 0.001f, mode)) return false;
  // The depths go in high first here and low first in other tests, so the kernel has to take them
  // in either order.
  bool ok = k.solid(kWall.data(), blockFlags.data(), 4, 10, -10) != 0;
  // One flag for each of the 36 slots a hole profile may fill, so the array covers a hole of any
  // accepted count.
  const std::uint8_t ones[36] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
                                 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  for (const THole& h : holes) ok = ok && k.hole(h.profile.data(), ones, TWord(h.profile.size()), h.high, h.low);
  for (const TStretch& s : stretches) {
    // Set anew before each stretch, since a stretch uses the value up.
    if (!std::isnan(extraDepth)) k.extra(extraDepth);
    ok = ok && k.partial(s.from, s.fromJoined, 3, s.to, s.toJoined, 3);
  }
  // exit() stands first so that the run is ended even when an earlier step failed; with the
  // operands swapped, a failure would leave it open for the next test.
  return k.exit() && ok;
}

// Sums over the edges (Newell's method), so points in line do no harm and the length of the result
// is the face's area. For kWall only the top edge adds to z: (0 - 500) * (-300 - 300) = 300000,
// halved to 150000 = 500 * 300.
std::array<double, 3> Normal(const TFace& f) {
  std::array<double, 3> n{0, 0, 0};
  for (std::size_t i = 0; i < f.points.size(); ++i) {
    const TVec3& a = f.points[i];
    const TVec3& b = f.points[(i + 1) % f.points.size()];
    n[0] += (double(a.y) - b.y) * (double(a.z) + b.z);
    n[1] += (double(a.z) - b.z) * (double(a.x) + b.x);
    n[2] += (double(a.x) - b.x) * (double(a.y) + b.y);
  }
  return {n[0] / 2, n[1] / 2, n[2] / 2};
}

// Adds the signed tetrahedra between the origin and each triangle of a fan around the face's first
// point. The sum is the enclosed volume only when the faces close the solid; faces turned inward
// make it negative.
double Volume(const std::vector<TFace>& faces) {
  double v = 0;
  for (const TFace& f : faces) {
    const TVec3& p = f.points[0];
    for (std::size_t i = 1; i + 1 < f.points.size(); ++i) {
      const TVec3& q = f.points[i];
      const TVec3& r = f.points[i + 1];
      v += (double(p.x) * (double(q.y) * r.z - double(q.z) * r.y) - double(p.y) * (double(q.x) * r.z - double(q.z) * r.x) +
            double(p.z) * (double(q.x) * r.y - double(q.y) * r.x)) /
           6;
    }
  }
  return v;
}

// Only the z part of each normal counts, so caps and the walls of openings add nothing. The block
// alone gives 2 * 150000 = 300000; a recess gives the same, as its floor replaces what it takes
// from the side.
double SideArea(const std::vector<TFace>& faces) {
  double sum = 0;
  for (const TFace& f : faces) sum += std::fabs(Normal(f)[2]);
  return sum;
}

using TKey = std::array<std::uint32_t, 3>;
// Compares coordinates by their bits, so neighbouring faces must share exactly the same corner;
// even 0 and -0 count as different.
TKey Key(const TVec3& p) {
  return {std::bit_cast<std::uint32_t>(p.x), std::bit_cast<std::uint32_t>(p.y), std::bit_cast<std::uint32_t>(p.z)};
}

// The number of directed edges without their reverse, and of edges used more than once.
std::pair<int, int> Unpaired(const std::vector<TFace>& faces) {
  // Counts each edge by its direction. In a closed solid the two faces at an edge run along it in
  // opposite directions, so every entry needs its reverse with the same count. A corner lying in
  // the middle of a neighbour's edge shows up here as unpaired.
  std::map<std::pair<TKey, TKey>, int> uses;
  for (const TFace& f : faces) {
    for (std::size_t i = 0; i < f.points.size(); ++i)
      ++uses[{Key(f.points[i]), Key(f.points[(i + 1) % f.points.size()])}];
  }
  int unpaired = 0, twice = 0;
  for (const auto& [edge, count] : uses) {
    if (count > 1) ++twice;
    auto back = uses.find({edge.second, edge.first});
    if (back == uses.end() || back->second != count) ++unpaired;
  }
  return {unpaired, twice};
}

// At each corner the turn from one edge to the next must agree with the face's normal. Points in
// line give a turn of zero and pass; the small margin takes up rounding.
bool Convex(const TFace& f) {
  const std::array<double, 3> n = Normal(f);
  for (std::size_t i = 0; i < f.points.size(); ++i) {
    const TVec3& a = f.points[i];
    const TVec3& b = f.points[(i + 1) % f.points.size()];
    const TVec3& c = f.points[(i + 2) % f.points.size()];
    const double e[3] = {double(b.x) - a.x, double(b.y) - a.y, double(b.z) - a.z};
    const double g[3] = {double(c.x) - b.x, double(c.y) - b.y, double(c.z) - b.z};
    const double turn = (e[1] * g[2] - e[2] * g[1]) * n[0] + (e[2] * g[0] - e[0] * g[2]) * n[1] +
                        (e[0] * g[1] - e[1] * g[0]) * n[2];
    if (turn < -1e-6) return false;
  }
  return true;
}

class WallExplode : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so no null entry is called.
  void SetUp() override { ASSERT_TRUE(Explode().Ready()) << "libvadozuv32.so or one of its entries is missing"; }
};

TEST_F(WallExplode, TheFacesCloseTheWallWithItsOpeningsInOneAndInThreeStretches) {
  const std::vector<std::uint8_t> flags = {1, 1, 1, 1};
  const std::vector<TStretch> whole = {{0, 500, false, false}};
  // The joints at 150 and 350 cut through the middle of the door (100 to 200) and of the window
  // (300 to 400), so openings are also tried across a seam.
  const std::vector<TStretch> three = {{0, 150, false, true}, {150, 350, true, true}, {350, 500, true, false}};
  // The volumes count only what lies within the wall. The door reaches from -20 to 20 but removes
  // just the thickness of 20, the triangle has an area of 500 * 150 / 2 = 37500, and the opening
  // from 450 to 600 takes only the 50 up to the wall's end.
  const struct {
    const char* name;
    std::vector<THole> holes;
    double volume;
  } cases[] = {
      {"block alone", {}, kWallVolume},
      {"door", {{Rect(100, -210, 200, 0), -20, 20}}, kWallVolume - 100.0 * 210 * 20},
      {"window", {{Rect(300, -250, 400, -100), -10, 10}}, kWallVolume - 100.0 * 150 * 20},
      {"recess", {{Rect(40, -200, 120, -100), 5, 10}}, kWallVolume - 80.0 * 100 * 5},
      {"roof-cut triangle", {{{{0, -300, 0}, {500, -300, 0}, {500, -150, 0}}, -10, 10}}, kWallVolume - 37500.0 * 20},
      {"an opening past the block's end", {{Rect(450, -200, 600, -50), -10, 10}}, kWallVolume - 50.0 * 150 * 20},
      {"window and recess", {{Rect(300, -250, 400, -100), -10, 10}, {Rect(40, -200, 120, -100), -10, -4}},
       kWallVolume - 100.0 * 150 * 20 - 80.0 * 100 * 6},
  };
  for (const auto& c : cases) {
    // Filled by the run in one stretch and compared by the run in three, so the single stretch has
    // to come first in the loop.
    double sideArea = 0;
    for (const auto* stretches : {&whole, &three}) {
      const std::string what = std::string(c.name) + (stretches == &whole ? ", one stretch" : ", three stretches");
      std::vector<TFace> faces;
      ASSERT_TRUE(ExplodeWall(flags, c.holes, *stretches, 1, faces)) << what;
      // The faces of all stretches are checked together, so at a joint the edges of both sides
      // must match bit for bit.
      EXPECT_EQ(Unpaired(faces), std::make_pair(0, 0)) << what;
      EXPECT_NEAR(Volume(faces), c.volume, 1e-4 * kWallVolume) << what;
      for (const TFace& f : faces) {
        ASSERT_LE(f.points.size(), 36U) << what;
        EXPECT_TRUE(Convex(f)) << what;
      }
      if (stretches == &whole) {
        sideArea = SideArea(faces);
      } else {
        EXPECT_NEAR(SideArea(faces), sideArea, 1e-6 * sideArea) << what;
      }
    }
  }
}

// The stretch ends at 350 inside the wall but is not joined there, so it must be capped as if the
// wall ended. At 150 it is joined: no cap, and the edges along the seam carry flag 0 in mode 0 and
// 1 in mode 1.
TEST_F(WallExplode, AJoinedEndHasNoCapAndItsSeamFollowsTheMode) {
  for (TWord mode : {TWord(0), TWord(1)}) {
    std::vector<TFace> faces;
    TExplode& k = Explode();
    const std::uint8_t flags[4] = {1, 1, 1, 1};
    ASSERT_TRUE(k.init(&CollectFace, &faces, 0.001f, 1));
    ASSERT_TRUE(k.solid(kWall.data(), flags, 4, -10, 10));
    ASSERT_TRUE(k.partial(150, 1, mode, 350, 0, 3));
    EXPECT_TRUE(k.exit());
    bool capAt150 = false, capAt350 = false;
    for (const TFace& f : faces) {
      const bool all150 = std::all_of(f.points.begin(), f.points.end(), [](const TVec3& p) { return p.x == 150; });
      const bool all350 = std::all_of(f.points.begin(), f.points.end(), [](const TVec3& p) { return p.x == 350; });
      capAt150 = capAt150 || all150;
      capAt350 = capAt350 || all350;
      for (std::size_t i = 0; i < f.points.size(); ++i) {
        const TVec3& a = f.points[i];
        const TVec3& b = f.points[(i + 1) % f.points.size()];
        if (a.x == 150 && b.x == 150) {
          EXPECT_EQ(f.flags[i], mode == 0 ? 0 : 1) << "mode " << mode;
        }
      }
    }
    EXPECT_FALSE(capAt150);
    EXPECT_TRUE(capAt350);
  }
}

TEST_F(WallExplode, TheExtraDepthSplitsTheFacesAcrossAndAnUnflaggedTopStaysUnflagged) {
  std::vector<TFace> faces;
  ASSERT_TRUE(ExplodeWall({0, 1, 1, 1}, {{Rect(300, -250, 400, -100), -10, 10}}, {{0, 500, false, false}}, 1, faces, 2.5f));
  EXPECT_EQ(Unpaired(faces), std::make_pair(0, 0));
  EXPECT_NEAR(Volume(faces), kWallVolume - 100.0 * 150 * 20, 1e-4 * kWallVolume);
  // Without this the checks on cut edges would also pass if no face had been split at all.
  bool split = false;
  for (const TFace& f : faces) {
    float low = f.points[0].z, high = low;
    for (const TVec3& p : f.points) low = std::min(low, p.z), high = std::max(high, p.z);
    EXPECT_FALSE(low < 2.5f && high > 2.5f) << "a face across the extra depth";
    for (std::size_t i = 0; i < f.points.size(); ++i) {
      const TVec3& a = f.points[i];
      const TVec3& b = f.points[(i + 1) % f.points.size()];
      if (a.z == 2.5f && b.z == 2.5f) {
        split = true;
        EXPECT_EQ(f.flags[i], 0) << "a cut edge";
      }
      // Edges running along the top, on the top faces and on the sides alike. Equal z leaves out
      // the edges across the thickness, which may carry another flag.
      if (a.y == -300 && b.y == -300 && a.z == b.z) {
        EXPECT_EQ(f.flags[i], 0) << "an edge along the top";
      }
    }
  }
  EXPECT_TRUE(split);
  // The next stretch is not split.
  faces.clear();
  TExplode& k = Explode();
  const std::uint8_t flags[4] = {1, 1, 1, 1};
  ASSERT_TRUE(k.init(&CollectFace, &faces, 0.001f, 0));
  ASSERT_TRUE(k.solid(kWall.data(), flags, 4, -10, 10));
  // Set once for two stretches; the faces from index first on belong to the second, which must
  // have no point at that depth.
  k.extra(2.5f);
  ASSERT_TRUE(k.partial(0, 0, 0, 200, 1, 0));
  const std::size_t first = faces.size();
  ASSERT_TRUE(k.partial(200, 1, 0, 500, 0, 0));
  EXPECT_TRUE(k.exit());
  EXPECT_GT(first, 0U);
  for (std::size_t i = first; i < faces.size(); ++i) {
    for (const TVec3& p : faces[i].points) EXPECT_NE(p.z, 2.5f);
  }
}

TEST_F(WallExplode, EntriesOutsideARunAndBadBlocksAreRefused) {
  TExplode& k = Explode();
  std::vector<TFace> faces;
  const std::uint8_t flags[37] = {};
  std::vector<TVec3> many(37, TVec3{1, 1, 0});
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Ends any run an earlier test left open, so that the next two calls really come outside a run.
  k.exit();
  EXPECT_EQ(k.solid(kWall.data(), flags, 4, -10, 10), 0);
  EXPECT_EQ(k.partial(0, 0, 0, 500, 0, 0), 0);
  EXPECT_EQ(k.init(nullptr, nullptr, 0.001f, 1), 0);
  EXPECT_EQ(k.init(&CollectFace, &faces, 0.001f, 2), 0);
  ASSERT_TRUE(k.init(&CollectFace, &faces, 0.001f, 1));
  EXPECT_EQ(k.hole(kWall.data(), flags, 4, -10, 10), 0) << "a hole before the block";
  EXPECT_EQ(k.partial(0, 0, 0, 500, 0, 0), 0) << "a stretch before the block";
  EXPECT_EQ(k.solid(kWall.data(), flags, 2, -10, 10), 0);
  EXPECT_EQ(k.solid(kWall.data(), nullptr, 4, -10, 10), 0);
  EXPECT_EQ(k.solid(kWall.data(), flags, 4, nan, 10), 0);
  EXPECT_EQ(k.solid(kWall.data(), flags, 4, 10, 10), 0) << "no thickness";
  EXPECT_EQ(k.solid(many.data(), flags, 37, -10, 10), 0);
  // The refused blocks above must leave the run open and without a block, or this good one would
  // not be accepted.
  ASSERT_TRUE(k.solid(kWall.data(), flags, 4, -10, 10));
  EXPECT_EQ(k.solid(kWall.data(), flags, 4, -10, 10), 0) << "a second block";
  EXPECT_EQ(k.hole(many.data(), flags, 37, -10, 10), 0);
  std::vector<TVec3> bad = Rect(1, 1, 5, 5);
  bad[2].x = nan;
  EXPECT_EQ(k.hole(bad.data(), flags, 4, -10, 10), 0);
  EXPECT_EQ(k.partial(nan, 0, 0, 500, 0, 0), 0);
  // None of the refused calls may have sent a face, not even part of one.
  EXPECT_TRUE(faces.empty());
  EXPECT_TRUE(k.exit());
  // A second exit finds no run and must still answer true.
  EXPECT_TRUE(k.exit());
  EXPECT_EQ(k.partial(0, 0, 0, 500, 0, 0), 0) << "after the run";
  EXPECT_TRUE(faces.empty());
}

}  // namespace
}  // namespace kv::kern
