// Tiles of polygons with holes, through the module loaded by name. Seeded star-shaped outlines
// with star-shaped holes in disjoint disks are simple by construction, so every answer can be
// checked against geometry computed here: areas, coverage by sampling, source points and flags.
#include <algorithm>
#include <array>
#include <bit>
#include <set>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <numbers>
#include <random>
#include <vector>

#include "drivers/vadozuv32_abi.h"
#include "platform/system/dynamic_library.h"

namespace kv::kern {
namespace {

// Holds the loaded module and its five entries. If the load fails the constructor returns early
// and the entries stay null, so Ready is false and SetUp stops the test before anything is called
// through them.
struct TTiles {
  platform::TModuleHandle module = nullptr;
  TInitPolygon* init = nullptr;
  TAddHoleToPolygon* addHole = nullptr;
  TRemoveHoles* removeHoles = nullptr;
  TTriangulate* triangulate = nullptr;
  TFreePolygon* free = nullptr;

  TTiles() {
    std::int32_t error = 0;
    module = platform::LoadModule("VADOZUV32.DLL", error);
    if (module == nullptr) return;
    init = reinterpret_cast<TInitPolygon*>(platform::ModuleEntry(module, "InitPolygon"));
    addHole = reinterpret_cast<TAddHoleToPolygon*>(platform::ModuleEntry(module, "AddHoleToPolygon"));
    removeHoles = reinterpret_cast<TRemoveHoles*>(platform::ModuleEntry(module, "RemoveHoles"));
    triangulate = reinterpret_cast<TTriangulate*>(platform::ModuleEntry(module, "KvMisc_Triangulate"));
    free = reinterpret_cast<TFreePolygon*>(platform::ModuleEntry(module, "FreePolygon"));
  }
  ~TTiles() { platform::FreeModule(module); }
  bool Ready() const { return init && addHole && removeHoles && triangulate && free; }
};

// The static is built on the first call, so the module is loaded once, shared by the tests, and
// released only when the program ends.
TTiles& Tiles() {
  static TTiles tiles;
  return tiles;
}

// flags[i] belongs to the edge from points[i] to the next point, the last one closing the ring.
// Cut passes a single count for both arrays, so they must be equally long.
struct TRing2 {
  std::vector<TVec3> points;
  std::vector<std::uint8_t> flags;
};

struct TTile {
  std::vector<TVec3> points;
  std::vector<std::uint8_t> flags;
};

// The arrays are copied because they are valid only during the call: the cutter clears and refills
// the same buffers for its next tile. The context must point to the vector of tiles that Cut
// passed on.
extern "C" void CollectTile(TWord count, const TVec3* vertices, const std::uint8_t* flags, void* context) {
  auto& out = *static_cast<std::vector<TTile>*>(context);
  out.push_back({std::vector<TVec3>(vertices, vertices + count), std::vector<std::uint8_t>(flags, flags + count)});
}

// The rings through the entries; false when one of them refuses.
bool Cut(const TRing2& outline, const std::vector<TRing2>& holes, TWord most, std::vector<TTile>& tiles,
         bool removeHoles = true) {
  // When init refuses, no handle exists and there is nothing to free. Once it succeeds, control
  // always reaches the free call, because later refusals only turn ok false and skip the remaining
  // steps. Tiles are appended, so a caller reusing the vector clears it first.
  TTiles& k = Tiles();
  std::int32_t handle = 0;
  std::size_t total = outline.points.size();
  for (const TRing2& h : holes) total += h.points.size();
  if (!k.init(&handle, TWord(outline.points.size()), outline.points.data(), outline.flags.data(), TWord(holes.size()),
              TWord(total)))
    return false;
  bool ok = true;
  for (const TRing2& h : holes) ok = ok && k.addHole(handle, TWord(h.points.size()), h.points.data(), h.flags.data());
  // This step is optional because RemoveHoles changes nothing in the polygon. It only runs the
  // checks that the triangulation runs again for itself, so the tiles must be right with or
  // without it.
  if (ok && removeHoles && !holes.empty()) ok = k.removeHoles(handle) != 0;
  if (ok) ok = k.triangulate(handle, most, &CollectTile, &tiles) != 0;
  k.free(handle);
  return ok;
}

// Rotations that put the plane z = 0 flat, tilted or upright.
struct TPose {
  const char* name;
  double tilt, turn;
};
// The poses decide which axis the kernel drops when it projects. Flat and tilted outlines have
// their largest normal component along z (cos 0.6 is about 0.83), while the upright one has it
// along x (sin 1.1 is about 0.89).
constexpr TPose kPoses[] = {{"flat", 0, 0}, {"tilted", 0.6, 0.4}, {"vertical", std::numbers::pi / 2, 1.1}};

struct TPlaneMap {
  double tilt, turn;
  // Tilts about the x axis, turns about z, then lifts by 250. With tilt pi/2 and turn 0, (3, 4)
  // becomes (3, 0, 254). The results are rounded to Singles, so the points lie only nearly in one
  // plane.
  TVec3 ToWorld(double x, double y) const {
    const double y1 = y * std::cos(tilt), z1 = y * std::sin(tilt);
    return {float(x * std::cos(turn) - y1 * std::sin(turn)), float(x * std::sin(turn) + y1 * std::cos(turn)),
            float(z1 + 250)};
  }
  // Undoes ToWorld in the opposite order: the lift, the turn, then the tilt. For (3, 0, 254)
  // above, pz is 4 and y comes back as 4. Whatever rounding moved off the plane is dropped.
  void ToPlane(const TVec3& p, double& x, double& y) const {
    const double px = p.x * std::cos(turn) + p.y * std::sin(turn);
    const double py = -p.x * std::sin(turn) + p.y * std::cos(turn);
    const double pz = p.z - 250.0;
    x = px;
    y = py * std::cos(tilt) + pz * std::sin(tilt);
  }
};

struct TCase {
  TRing2 outline;
  std::vector<TRing2> holes;
};

// A star round (cx, cy) of count points at radii in [low, high] times r, angles jittered within
// their sectors, so the ring is simple.
TRing2 Star(std::mt19937& random, const TPlaneMap& map, double cx, double cy, double r, int count, double low,
            bool reversed) {
  std::uniform_real_distribution<double> unit(0, 1);
  TRing2 ring;
  for (int i = 0; i < count; ++i) {
    // The jitter uses 0.8 of a sector, so successive angles differ by at least 0.2 and at most 1.8
    // sectors. They therefore keep rising round the centre, which keeps the edges from crossing.
    const double angle = 2 * std::numbers::pi * (i + 0.8 * unit(random)) / count;
    const double radius = r * (low + (1 - low) * unit(random));
    ring.points.push_back(map.ToWorld(cx + radius * std::cos(angle), cy + radius * std::sin(angle)));
    ring.flags.push_back(unit(random) < 0.5 ? 1 : 0);
  }
  if (reversed) {
    std::reverse(ring.points.begin(), ring.points.end());
    // The flag belongs to the edge leaving a point: reversed, it leaves the point before.
    std::reverse(ring.flags.begin(), ring.flags.end());
    // With points A B C and flags ab, bc, ca, plain reversal gives C B A with ca, bc, ab. Rotating
    // by one gives bc, ab, ca, which again matches the edges C to B, B to A and A to C.
    std::rotate(ring.flags.begin(), ring.flags.begin() + 1, ring.flags.end());
  }
  return ring;
}

// Holes have radius at most 0.06 R round centres at least 0.18 R apart, so they cannot touch, and
// they reach at most 0.24 R from the middle. With six outline points a gap is at most 1.8 * 60 =
// 108 degrees, and the nearest edge is then at least 0.6 * cos 54 = 0.35 R away, beyond every
// hole.
TCase RandomCase(std::mt19937& random, const TPlaneMap& map) {
  std::uniform_int_distribution<int> holeCount(0, 5), holePoints(3, 10), coin(0, 1);
  const double R = 1000;
  TCase c;
  const int holes = holeCount(random);
  const double centres[5][2] = {{0, 0}, {0.18, 0}, {-0.18, 0}, {0, 0.18}, {0, -0.18}};
  int used = 0;
  for (int h = 0; h < holes; ++h) {
    const int n = holePoints(random);
    used += n;
    c.holes.push_back(Star(random, map, centres[h][0] * R, centres[h][1] * R, 0.06 * R, n, 0.5, coin(random)));
  }
  // Six points at least when there are holes: the outline then keeps a disk of 0.35 R free.
  std::uniform_int_distribution<int> outlinePoints(holes > 0 ? 6 : 3, 200 - used);
  // At most five holes of ten points use 50, so the upper bound stays at 150 or more and a case
  // never has over 200 points in total.
  c.outline = Star(random, map, 0, 0, R, outlinePoints(random), 0.6, coin(random));
  return c;
}

// The shoelace sum, already halved: positive for an anticlockwise ring, negative for a clockwise
// one. (0,0), (2,0), (2,1) gives 2 / 2 = 1.
double Area2(const std::vector<std::pair<double, double>>& p) {
  double sum = 0;
  for (std::size_t i = 0; i < p.size(); ++i) {
    const auto& a = p[i];
    const auto& b = p[(i + 1) % p.size()];
    sum += a.first * b.second - b.first * a.second;
  }
  return sum / 2;
}

std::vector<std::pair<double, double>> InPlane(const TPlaneMap& map, const std::vector<TVec3>& points) {
  std::vector<std::pair<double, double>> out;
  for (const TVec3& p : points) {
    double x, y;
    map.ToPlane(p, x, y);
    out.emplace_back(x, y);
  }
  return out;
}

// Counts the edges crossed by a ray towards greater x; an odd count is inside. Comparing with > on
// both ends counts a corner at exactly y once and skips level edges, so the division never meets a
// zero height.
bool Contains(const std::vector<std::pair<double, double>>& ring, double x, double y) {
  bool in = false;
  for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
    const auto& a = ring[i];
    const auto& b = ring[j];
    if ((a.second > y) != (b.second > y) && x < (b.first - a.first) * (y - a.second) / (b.second - a.second) + a.first)
      in = !in;
  }
  return in;
}

double SegmentDistance(const std::pair<double, double>& a, const std::pair<double, double>& b, double x, double y) {
  const double dx = b.first - a.first, dy = b.second - a.second;
  const double length = dx * dx + dy * dy;
  double t = length > 0 ? ((x - a.first) * dx + (y - a.second) * dy) / length : 0;
  // Clamping keeps the nearest point on the segment. For (0,0) to (10,0) and the point (13,4), t
  // is 1.3, becomes 1, and the distance is 5 rather than the 4 to the endless line. A segment of
  // no length uses t = 0.
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(a.first + t * dx - x, a.second + t * dy - y);
}

// A point by its bits: the tiles hand back the source points themselves.
std::array<std::uint32_t, 3> Key(const TVec3& p) {
  return {std::bit_cast<std::uint32_t>(p.x), std::bit_cast<std::uint32_t>(p.y), std::bit_cast<std::uint32_t>(p.z)};
}

// Every property the tiles promise, for one case and one tile size.
void CheckTiles(const TCase& c, const TPlaneMap& map, TWord most, const std::vector<TTile>& tiles,
                 std::mt19937& random, const std::string& what) {
  const auto outline = InPlane(map, c.outline.points);
  // Absolute areas are used because outline and holes are each wound either way at random.
  double net = std::fabs(Area2(outline));
  std::vector<std::vector<std::pair<double, double>>> holes;
  for (const TRing2& h : c.holes) {
    holes.push_back(InPlane(map, h.points));
    net -= std::fabs(Area2(holes.back()));
  }
  std::set<std::array<std::uint32_t, 3>> sources;
  std::set<std::pair<std::array<std::uint32_t, 3>, std::array<std::uint32_t, 3>>> flagged;
  auto take = [&](const TRing2& ring) {
    for (std::size_t k = 0; k < ring.points.size(); ++k) {
      sources.insert(Key(ring.points[k]));
      if (ring.flags[k]) flagged.insert({Key(ring.points[k]), Key(ring.points[(k + 1) % ring.points.size()])});
    }
  };
  take(c.outline);
  for (const TRing2& h : c.holes) take(h);
  // Mirrors the kernel's shortcut: at size 36 an outline without holes and with at most 36 points
  // comes back whole, and it may be concave. In all other cases each tile must be convex.
  const bool convex = most != 36 || !c.holes.empty() || c.outline.points.size() > 36;
  // Tiles turn the same way as the outline, so this makes their areas positive whichever way it
  // runs. A tile turned the wrong way would lower the sum.
  const double sign = Area2(outline) > 0 ? 1 : -1;
  double sum = 0;
  std::vector<std::vector<std::pair<double, double>>> planes;
  for (const TTile& tile : tiles) {
    ASSERT_GE(tile.points.size(), 3U) << what;
    ASSERT_LE(tile.points.size(), most) << what;
    const auto p = InPlane(map, tile.points);
    sum += Area2(p) * sign;
    if (convex) {
      for (std::size_t i = 0; i < p.size(); ++i) {
        const auto& a = p[i];
        const auto& b = p[(i + 1) % p.size()];
        const auto& d = p[(i + 2) % p.size()];
        const double turn = (b.first - a.first) * (d.second - b.second) - (b.second - a.second) * (d.first - b.first);
        // The small negative allowance is for corners that are nearly straight, where rounding to
        // Singles can tip the sign.
        ASSERT_GE(turn * sign, -1e-3) << what << " tile not convex";
      }
    }
    for (std::size_t i = 0; i < tile.points.size(); ++i) {
      const TVec3& a = tile.points[i];
      const TVec3& b = tile.points[(i + 1) % tile.points.size()];
      ASSERT_TRUE(sources.count(Key(a))) << what << " a point not among the source points";
      if (tile.flags[i]) {
        // Both directions are accepted because tiles follow the outline's turn, so a hole wound
        // the same way as the outline has its edges walked backwards.
        ASSERT_TRUE(flagged.count({Key(a), Key(b)}) || flagged.count({Key(b), Key(a)}))
            << what << " flag 1 off a flagged source edge";
      }
    }
    planes.push_back(p);
  }
  // The allowance is relative: an outline of area 2,000,000 may be off by 2.
  EXPECT_NEAR(sum, net, 1e-6 * std::fabs(Area2(outline))) << what;

  // Sampled points well away from every edge lie in exactly one tile inside, none outside.
  std::uniform_real_distribution<double> coordinate(-1000, 1000);
  auto nearEdge = [&](const std::vector<std::pair<double, double>>& ring, double x, double y) {
    for (std::size_t i = 0; i < ring.size(); ++i) {
      if (SegmentDistance(ring[i], ring[(i + 1) % ring.size()], x, y) < 1e-2) return true;
    }
    return false;
  };
  for (int s = 0; s < 20; ++s) {
    const double x = coordinate(random), y = coordinate(random);
    bool skip = nearEdge(outline, x, y);
    // Cuts between tiles count as edges too, since a point almost on one could be claimed by both
    // neighbours or by neither.
    for (const auto& p : planes) skip = skip || nearEdge(p, x, y);
    if (skip) continue;
    bool inside = Contains(outline, x, y);
    for (const auto& h : holes) inside = inside && !Contains(h, x, y);
    int in = 0;
    // Inside the region a count of 0 would be a gap and 2 an overlap, which the area sum alone
    // could miss if they cancelled out.
    for (const auto& p : planes) in += Contains(p, x, y);
    ASSERT_EQ(in, inside ? 1 : 0) << what << " at " << x << ", " << y;
  }
}

class PolygonTiles : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(Tiles().Ready()) << "libvadozuv32.so or one of its entries is missing"; }
};

TEST_F(PolygonTiles, SeededPolygonsWithHolesInEveryPlaneAndTileSize) {
  std::mt19937 random(9207);
  for (int n = 0; n < 500; ++n) {
    const TPose& pose = kPoses[n % 3];
    const TPlaneMap map{pose.tilt, pose.turn};
    const TCase c = RandomCase(random, map);
    // Together with the pose this runs through nine pairings: cases 0 to 2 take size 4 in the
    // three poses, 3 to 5 size 6, 6 to 8 size 36, then it repeats. Each case is also cut at size
    // 3, where nothing is merged.
    const TWord merged[3] = {4, 6, 36};
    for (TWord most : {TWord(3), merged[(n / 3) % 3]}) {
      const std::string what = "case " + std::to_string(n) + " " + pose.name + " n " + std::to_string(most) +
                               " points " + std::to_string(c.outline.points.size()) + " holes " +
                               std::to_string(c.holes.size());
      std::vector<TTile> tiles;
      ASSERT_TRUE(Cut(c.outline, c.holes, most, tiles, n % 2 == 0)) << what;
      CheckTiles(c, map, most, tiles, random, what);
      // A failed ASSERT inside CheckTiles leaves only that function, so the loop has to stop here
      // itself.
      if (HasFatalFailure()) return;
    }
  }
}

TEST_F(PolygonTiles, ASimpleOutlineOfAtMost36PointsIsOneTileAt36) {
  std::mt19937 random(30);
  const TPlaneMap map{0.3, 0.2};
  const TRing2 outline = Star(random, map, 0, 0, 500, 30, 0.3, false);
  std::vector<TTile> tiles;
  ASSERT_TRUE(Cut(outline, {}, 36, tiles));
  ASSERT_EQ(tiles.size(), 1U);
  EXPECT_EQ(tiles[0].points.size(), 30U);
  EXPECT_EQ(tiles[0].flags, outline.flags);
  // Points one within a millionth of the extent count once, a closing point too.
  TRing2 doubled = outline;
  // Points 5 and 6 are now identical. Merging keeps one with the flag of the later, whose edge
  // goes on, and drops the closing point with its own flag, so 32 points become 30 again.
  doubled.points.insert(doubled.points.begin() + 5, doubled.points[5]);
  doubled.flags.insert(doubled.flags.begin() + 5, 1);
  doubled.points.push_back(doubled.points[0]);
  doubled.flags.push_back(0);
  tiles.clear();
  ASSERT_TRUE(Cut(doubled, {}, 36, tiles));
  ASSERT_EQ(tiles.size(), 1U);
  EXPECT_EQ(tiles[0].points.size(), 30U);
}

TRing2 Ring(std::vector<TVec3> points) {
  TRing2 ring;
  ring.points = std::move(points);
  ring.flags.assign(ring.points.size(), 1);
  return ring;
}

// The cases fail at different steps. Points that are not finite are refused when the ring is
// handed over; the bow tie, the two points and the line have a zero Newell sum; the spike and the
// holes fail the edge or containment checks.
TEST_F(PolygonTiles, OutlinesTheTilesCannotCoverAreRefusedWithoutATile) {
  const TRing2 square = Ring({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}});
  const TRing2 inner = Ring({{2, 2, 0}, {4, 2, 0}, {4, 4, 0}, {2, 4, 0}});
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    const char* name;
    TRing2 outline;
    std::vector<TRing2> holes;
  } cases[] = {
      {"bow tie", Ring({{0, 0, 0}, {10, 10, 0}, {10, 0, 0}, {0, 10, 0}}), {}},
      {"two distinct points", Ring({{0, 0, 0}, {5, 0, 0}, {5, 0, 0}, {0, 0, 0}}), {}},
      {"points on a line", Ring({{0, 0, 0}, {5, 0, 0}, {10, 0, 0}}), {}},
      {"a spike back along an edge", Ring({{0, 0, 0}, {10, 0, 0}, {5, 0, 0}, {5, 5, 0}}), {}},
      {"hole crossing the outline", square, {Ring({{8, 8, 0}, {12, 8, 0}, {12, 12, 0}, {8, 12, 0}})}},
      {"hole outside", square, {Ring({{20, 2, 0}, {24, 2, 0}, {24, 4, 0}})}},
      {"hole touching the outline", square, {Ring({{0, 2, 0}, {4, 2, 0}, {4, 4, 0}})}},
      {"hole in a hole", Ring({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}),
       {Ring({{1, 1, 0}, {9, 1, 0}, {9, 9, 0}, {1, 9, 0}}), inner}},
      {"holes crossing each other", square, {inner, Ring({{3, 3, 0}, {6, 3, 0}, {6, 6, 0}, {3, 6, 0}})}},
      {"a point not finite", Ring({{0, 0, 0}, {10, 0, 0}, {nan, 10, 0}}), {}},
      {"a hole point not finite", square, {Ring({{2, 2, 0}, {4, 2, 0}, {4, nan, 0}})}},
  };
  for (const auto& c : cases) {
    for (TWord most : {TWord(3), TWord(36)}) {
      std::vector<TTile> tiles;
      // RemoveHoles is left out so that the triangulation itself has to refuse badly placed holes.
      // Size 36 is tried as well because its whole-outline shortcut must not bypass the checks.
      EXPECT_FALSE(Cut(c.outline, c.holes, most, tiles, false)) << c.name;
      EXPECT_TRUE(tiles.empty()) << c.name;
    }
  }
}

TEST_F(PolygonTiles, HandlesAndArgumentsAreBounded) {
  TTiles& k = Tiles();
  const TRing2 square = Ring({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}});
  std::vector<TTile> tiles;
  // Never made, a null out handle, a count under three, missing arrays.
  EXPECT_EQ(k.triangulate(12345, 3, &CollectTile, &tiles), 0);
  EXPECT_EQ(k.addHole(12345, 4, square.points.data(), square.flags.data()), 0);
  EXPECT_EQ(k.removeHoles(12345), 0);
  k.free(12345);
  EXPECT_EQ(k.init(nullptr, 4, square.points.data(), square.flags.data(), 0, 400), 0);
  // Starting from 7 shows that a refused call still writes 0 to the handle.
  std::int32_t handle = 7;
  EXPECT_EQ(k.init(&handle, 2, square.points.data(), square.flags.data(), 0, 400), 0);
  EXPECT_EQ(handle, 0);
  EXPECT_EQ(k.init(&handle, 4, nullptr, square.flags.data(), 0, 400), 0);
  EXPECT_EQ(k.init(&handle, 4, square.points.data(), nullptr, 0, 400), 0);

  // The arrays are copied: the caller's may change at once.
  std::vector<TVec3> points = square.points;
  // The 3 and 7 announce holes that are never added; InitPolygon ignores both numbers.
  ASSERT_NE(k.init(&handle, 4, points.data(), square.flags.data(), 3, 7), 0);
  // Had the kernel kept the pointer, the outline would now be a single repeated point and the cut
  // below would be refused.
  std::fill(points.begin(), points.end(), TVec3{99, 99, 99});
  EXPECT_EQ(k.triangulate(handle, 2, &CollectTile, &tiles), 0);
  EXPECT_EQ(k.triangulate(handle, 37, &CollectTile, &tiles), 0);
  EXPECT_EQ(k.triangulate(handle, 4, nullptr, nullptr), 0);
  EXPECT_TRUE(tiles.empty());
  // Size 4 does not take the whole-outline path: the square is cut into two triangles, which merge
  // across their diagonal into one tile of 3 + 3 - 2 = 4 points. It also shows that the refused
  // calls left the handle usable.
  ASSERT_NE(k.triangulate(handle, 4, &CollectTile, &tiles), 0);
  ASSERT_EQ(tiles.size(), 1U);
  EXPECT_EQ(tiles[0].points[2].x, 10.0f);
  // Freed, the handle is gone, and freeing it again is harmless.
  k.free(handle);
  k.free(handle);
  tiles.clear();
  EXPECT_EQ(k.triangulate(handle, 3, &CollectTile, &tiles), 0);
  EXPECT_TRUE(tiles.empty());
}

}  // namespace
}  // namespace kv::kern
