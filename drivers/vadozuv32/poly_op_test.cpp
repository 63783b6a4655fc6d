// The kernel module as the program meets it: loaded by name from the module folder, its entries
// bound by name. The polygon Booleans are checked against areas computed here from simple
// (star-shaped) outlines, so that Clipper is never asked to check itself.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "drivers/vadozuv32_abi.h"
#include "platform/system/dynamic_library.h"

namespace kv::kern {
namespace {

using TLoop = std::vector<TVec3>;

struct TKernel {
  platform::TModuleHandle module = nullptr;
  TPolyOp* polyOp = nullptr;
  TPolyGetLoop* getLoop = nullptr;
  TPolyGetLoop* getHole = nullptr;
  TExplodeExit* exit = nullptr;

  TKernel() {
    std::int32_t error = 0;
    module = platform::LoadModule("VADOZUV32.DLL", error);
    if (module == nullptr) return;
    polyOp = reinterpret_cast<TPolyOp*>(platform::ModuleEntry(module, "KvExplode_polyOp"));
    getLoop = reinterpret_cast<TPolyGetLoop*>(platform::ModuleEntry(module, "KvExplode_polyGetLoop"));
    getHole = reinterpret_cast<TPolyGetLoop*>(platform::ModuleEntry(module, "KvExplode_polyGetHole"));
    exit = reinterpret_cast<TExplodeExit*>(platform::ModuleEntry(module, "KvExplodeExit"));
  }
  ~TKernel() { platform::FreeModule(module); }
  bool Ready() const { return polyOp && getLoop && getHole && exit; }
};

TKernel& Kernel() {
  static TKernel kernel;
  return kernel;
}

double SignedArea(const TLoop& loop) {
  double sum = 0;
  for (std::size_t i = 0; i < loop.size(); ++i) {
    const TVec3& p = loop[i];
    const TVec3& q = loop[(i + 1) % loop.size()];
    sum += double(p.x) * q.y - double(q.x) * p.y;
  }
  return sum / 2;
}

double Perimeter(const TLoop& loop) {
  double sum = 0;
  for (std::size_t i = 0; i < loop.size(); ++i) {
    const TVec3& p = loop[i];
    const TVec3& q = loop[(i + 1) % loop.size()];
    sum += std::hypot(double(q.x) - p.x, double(q.y) - p.y);
  }
  return sum;
}

struct TOutcome {
  bool ok = false;
  TWord kase = 0xFFFF;
  double area = 0;  // the loops' areas plus the holes' (negative) ones
  int loops = 0;
  int holes = 0;
  bool oriented = true;  // loops counter-clockwise, holes clockwise
};

TOutcome RunPolyOp(TWord op, const TLoop& a, const TLoop& b, float tolerance = 0.0001f, TWord countA = 0,
             TWord countB = 0) {
  TKernel& k = Kernel();
  TOutcome out;
  TWord word = op;
  out.ok = k.polyOp(a.data(), countA ? countA : TWord(a.size()), b.data(), countB ? countB : TWord(b.size()), &word,
                    tolerance) != 0;
  out.kase = word;
  const TVec3* vertices = nullptr;
  TWord count = 0;
  while (k.getLoop(&vertices, &count)) {
    const double area = SignedArea(TLoop(vertices, vertices + count));
    out.oriented = out.oriented && area > 0;
    out.area += area;
    ++out.loops;
  }
  while (k.getHole(&vertices, &count)) {
    const double area = SignedArea(TLoop(vertices, vertices + count));
    out.oriented = out.oriented && area < 0;
    out.area += area;
    ++out.holes;
  }
  return out;
}

TLoop Rect(double x0, double y0, double x1, double y1) {
  return {{float(x0), float(y0), 0}, {float(x1), float(y0), 0}, {float(x1), float(y1), 0}, {float(x0), float(y1), 0}};
}

TLoop Reversed(TLoop loop) {
  std::reverse(loop.begin(), loop.end());
  return loop;
}

TLoop Rotated(TLoop loop, std::size_t by) {
  std::rotate(loop.begin(), loop.begin() + by % loop.size(), loop.end());
  return loop;
}

class KernelModule : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(Kernel().Ready()) << "libvadozuv32.so or one of its entries is missing"; }
  void TearDown() override { Kernel().exit(); }
};

TEST_F(KernelModule, BindsEveryEntryByNameAndTheUnbuiltOnesRefuse) {
  platform::TModuleHandle module = Kernel().module;
  for (const char* name : kEntryNames) EXPECT_NE(platform::ModuleEntry(module, name), nullptr) << name;
  auto entry = [&](const char* name) { return platform::ModuleEntry(module, name); };

  const TLoop square = Rect(0, 0, 1, 1);
  const std::uint8_t flags[4] = {1, 1, 1, 1};
  EXPECT_EQ(reinterpret_cast<TExplodeInit*>(entry("KvExplodeInit"))(nullptr, nullptr, 0.0001f, 0), 0);
  for (const char* name : {"KvExplode_addSolidBlock", "KvExplode_addHoleBlock"}) {
    EXPECT_EQ(reinterpret_cast<TAddBlock*>(entry(name))(square.data(), flags, 4, 0, 1), 0) << name;
  }
  EXPECT_EQ(reinterpret_cast<TCalcPartial*>(entry("KvExplode_calcPartial"))(0, 0, 0, 1, 0, 0), 0);
  // The explode's end is also the Boolean's end, and a second one is harmless.
  EXPECT_EQ(Kernel().exit(), 1);
  EXPECT_EQ(Kernel().exit(), 1);
}

// Cases the random pairs seldom hit: contact, equality, containment along an edge and fills that a
// shoelace area would get wrong.
TEST_F(KernelModule, CaseOfFixedPairs) {
  const TLoop square = Rect(0, 0, 10, 10);
  // Two triangles of opposite turn: a shoelace area of 0, a non-zero fill of 50.
  const TLoop bowTie = {{1, 1, 0}, {9, 9, 0}, {9, 1, 0}, {1, 9, 0}};
  TLoop twice = Rect(2, 2, 4, 4);
  twice.insert(twice.end(), twice.begin(), twice.end());
  const struct {
    const char* name;
    TLoop a, b;
    TWord kase;
  } cases[] = {
      {"apart", square, Rect(20, 0, 30, 10), kPolyApart},
      {"sharing an edge", square, Rect(10, 0, 20, 10), kPolyApart},
      {"sharing a corner", square, Rect(10, 10, 20, 20), kPolyApart},
      {"sharing part of an edge", square, Rect(10, 5, 20, 15), kPolyApart},
      {"equal", square, square, kPolyAInsideB},
      {"equal, other turn and start", square, Rotated(Reversed(square), 2), kPolyAInsideB},
      {"equal with repeated and closing points", {{0, 0, 0}, {0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 0, 0}},
       square, kPolyAInsideB},
      {"A inside B", Rect(2, 2, 4, 4), square, kPolyAInsideB},
      {"A inside B along an edge", Rect(0, 2, 4, 4), square, kPolyAInsideB},
      {"B inside A", square, Rect(2, 2, 4, 4), kPolyBInsideA},
      {"crossing", square, Rect(5, 5, 15, 15), kPolyCrossing},
      {"bow tie inside B", bowTie, square, kPolyAInsideB},
      {"B inside a bow tie's half", bowTie, {{7, 4, 0}, {8, 4, 0}, {8, 6, 0}}, kPolyBInsideA},
      {"a loop run twice", twice, Rect(3, 3, 8, 8), kPolyCrossing},
      {"overlap thinner than the snap", square, Rect(9.9998, 0, 20, 10), kPolyApart},
  };
  for (const auto& c : cases) {
    for (TWord op : {kPolyUnion, kPolyIntersection, kPolyDifference}) {
      const TOutcome out = RunPolyOp(op, c.a, c.b);
      EXPECT_TRUE(out.ok) << c.name;
      EXPECT_EQ(out.kase, c.kase) << c.name << " op " << op;
      EXPECT_EQ(out.loops > 0, c.kase == kPolyCrossing) << c.name << " op " << op;
    }
  }
  // The run-twice loop covers its square once: its union with the other square is 4 + 25 - 1.
  EXPECT_NEAR(RunPolyOp(kPolyUnion, twice, Rect(3, 3, 8, 8)).area, 28, 1e-3);
}

TEST_F(KernelModule, ToleranceIsASnapDistanceLinearOrSquared) {
  // An overlap 0.0002 wide: below g x perimeter at g = 0.0001 (also when the tolerance is
  // unusable), a crossing at the squared tolerance 1e-8.
  const TLoop a = Rect(0, 0, 10, 10);
  const TLoop b = Rect(9.9998, 0, 20, 10);
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    float tolerance;
    TWord kase;
  } cases[] = {
      {0.0001f, kPolyApart},  {-0.0001f, kPolyApart}, {0.0f, kPolyApart},         {inf, kPolyApart},
      {-inf, kPolyApart},     {std::nanf(""), kPolyApart}, {1e-8f, kPolyCrossing}, {-1e-8f, kPolyCrossing},
  };
  for (const auto& c : cases) {
    const TOutcome out = RunPolyOp(kPolyIntersection, a, b, c.tolerance);
    EXPECT_TRUE(out.ok) << c.tolerance;
    EXPECT_EQ(out.kase, c.kase) << c.tolerance;
  }
  // At 1e-8 the kept loop is the sliver itself.
  EXPECT_NEAR(RunPolyOp(kPolyIntersection, a, b, 1e-8f).area, 0.002, 1e-5);
}

TEST_F(KernelModule, GridGrowsWithTheCoordinates) {
  // A tolerance far below the coordinates' precision, and coordinates near the Single's range: the
  // grid step grows so that Clipper can take them, and the areas keep their proportions.
  const struct {
    double scale;
    float tolerance;
  } cases[] = {{1e6, 1e-20f}, {1e30, 0.0001f}, {1e-3, 1e-30f}};
  for (const auto& c : cases) {
    const double s = c.scale;
    const TOutcome out = RunPolyOp(kPolyUnion, Rect(0, 0, 2 * s, 2 * s), Rect(s, s, 3 * s, 3 * s), c.tolerance);
    ASSERT_TRUE(out.ok) << s;
    EXPECT_EQ(out.kase, kPolyCrossing) << s;
    EXPECT_NEAR(out.area / (s * s), 7, 1e-4) << s;
  }
}

// A zigzag of 65,535 points (the most a count word holds) beside a base. It runs up the y axis:
// Clipper sweeps along y, and teeth side by side along x would all be active at once.
TLoop LongComb() {
  TLoop comb;
  for (int i = 0; i < 65533; ++i) comb.push_back({float(i % 2), float(i * 0.01), 0});
  comb.push_back({-10, float(65532 * 0.01), 0});
  comb.push_back({-10, 0, 0});
  return comb;
}

TEST_F(KernelModule, RefusalsKeepNothing) {
  const TLoop square = Rect(0, 0, 10, 10);
  const TLoop comb = LongComb();
  const TLoop crossesBase = Rect(-20, 1.0005, -5, 1.0055);
  const float nan = std::nanf("");
  const float inf = std::numeric_limits<float>::infinity();
  // The comb itself is accepted; only its union with a post through its base runs over the limit.
  ASSERT_TRUE(RunPolyOp(kPolyIntersection, comb, crossesBase).ok);

  const struct {
    const char* name;
    TWord op;
    TLoop a, b;
    TWord countA = 0;
  } cases[] = {
      {"two points", kPolyUnion, {{0, 0, 0}, {5, 5, 0}}, square},
      {"three points, two distinct", kPolyUnion, {{0, 0, 0}, {5, 5, 0}, {0, 0, 0}}, square},
      {"B of one point repeated", kPolyIntersection, square, {{1, 1, 0}, {1, 1, 0}, {1, 1, 0}, {1, 1, 0}}},
      {"NaN in A", kPolyUnion, {{0, 0, 0}, {nan, 1, 0}, {1, 1, 0}}, square},
      {"infinity in B", kPolyDifference, square, {{0, 0, 0}, {1, 0, 0}, {1, inf, 0}}},
      {"65,536 points (count 0)", kPolyUnion, TLoop(65536, TVec3{1, 1, 0}), square, TWord(65536)},
      {"a result loop over 65,535 points", kPolyUnion, comb, crossesBase},
      {"operation 2", 2, square, Rect(5, 5, 15, 15)},
      {"operation 4", 4, square, Rect(5, 5, 15, 15)},
  };
  for (const auto& c : cases) {
    // A kept result of an earlier call must not outlive a refusal.
    ASSERT_EQ(RunPolyOp(kPolyUnion, square, Rect(5, 5, 15, 15)).kase, kPolyCrossing);
    const TOutcome out = RunPolyOp(c.op, c.a, c.b, 0.0001f, c.countA);
    EXPECT_FALSE(out.ok) << c.name;
    EXPECT_EQ(out.kase, c.op) << c.name << ": the word keeps the operation";
    EXPECT_EQ(out.loops + out.holes, 0) << c.name;
  }
  TWord word = kPolyUnion;
  EXPECT_EQ(Kernel().polyOp(nullptr, 3, square.data(), 4, &word, 0.0001f), 0);
  EXPECT_EQ(Kernel().polyOp(square.data(), 4, square.data(), 4, nullptr, 0.0001f), 0);
}

TEST_F(KernelModule, LoopsLastUntilTheNextCallOrTheEnd) {
  const TLoop a = Rect(0, 0, 10, 10);
  const TLoop b = Rect(5, 5, 15, 15);
  TWord word = kPolyUnion;
  ASSERT_EQ(Kernel().polyOp(a.data(), 4, b.data(), 4, &word, 0.0001f), 1);
  ASSERT_EQ(word, kPolyCrossing);
  ASSERT_EQ(Kernel().exit(), 1);
  const TVec3* vertices = nullptr;
  TWord count = 0;
  EXPECT_EQ(Kernel().getLoop(&vertices, &count), 0);
  // A case the caller handles keeps nothing either.
  word = kPolyUnion;
  ASSERT_EQ(Kernel().polyOp(a.data(), 4, b.data(), 4, &word, 0.0001f), 1);
  ASSERT_EQ(Kernel().polyOp(a.data(), 4, Rect(20, 0, 30, 1).data(), 4, &word, 0.0001f), 1);
  EXPECT_EQ(word, kPolyApart);
  EXPECT_EQ(Kernel().getLoop(&vertices, &count), 0);
  // Result points lie in A's plane.
  const TLoop high = {{0, 0, 7}, {10, 0, 7}, {10, 10, 7}, {0, 10, 7}};
  word = kPolyIntersection;
  ASSERT_EQ(Kernel().polyOp(high.data(), 4, b.data(), 4, &word, 0.0001f), 1);
  ASSERT_EQ(Kernel().getLoop(&vertices, &count), 1);
  for (TWord i = 0; i < count; ++i) EXPECT_EQ(vertices[i].z, 7.0f);
}

// A random simple outline, star-shaped around its centre, with its true area and perimeter; then
// turned, started elsewhere, given repeated and closing points.
struct TShape {
  TLoop base;  // simple, counter-clockwise, no repeats
  TLoop fed;
  double area = 0;
  double perimeter = 0;
};

TLoop Disguise(const TLoop& base, std::mt19937& rng) {
  TLoop loop = Rotated(base, std::uniform_int_distribution<std::size_t>(0, base.size() - 1)(rng));
  if (rng() % 2) loop = Reversed(loop);
  const std::size_t repeats = std::uniform_int_distribution<std::size_t>(0, 3)(rng);
  for (std::size_t i = 0; i < repeats && loop.size() < 39; ++i) {
    const std::size_t at = std::uniform_int_distribution<std::size_t>(0, loop.size() - 1)(rng);
    loop.insert(loop.begin() + at, loop[at]);
  }
  if (rng() % 3 == 0) loop.push_back(loop.front());
  return loop;
}

TShape MakeShape(const TLoop& base, std::mt19937& rng) {
  TShape shape;
  shape.base = base;
  shape.fed = Disguise(base, rng);
  shape.area = SignedArea(base);
  shape.perimeter = Perimeter(base);
  return shape;
}

TLoop RandomStar(std::mt19937& rng, double cx, double cy, double scale) {
  std::uniform_real_distribution<double> unit(0, 1);
  // Gaps between angles stay under 135 degrees, so the centre sees the whole outline.
  const int n = std::uniform_int_distribution<int>(4, 30)(rng);
  std::vector<double> angles(n);
  for (int i = 0; i < n; ++i) angles[i] = (i + 0.25 + 0.5 * unit(rng)) * 2 * std::numbers::pi / n;
  TLoop loop;
  for (double angle : angles) {
    const double r = scale * (1 + 5 * unit(rng));
    loop.push_back({float(cx + r * std::cos(angle)), float(cy + r * std::sin(angle)), 0});
  }
  return loop;
}

TWord Mirror(TWord kase) {
  return kase == kPolyAInsideB ? kPolyBInsideA : kase == kPolyBInsideA ? kPolyAInsideB : kase;
}

struct TAreas {
  TWord kase = 0;
  double u = 0, i = 0, d = 0;
};

// The three Booleans' areas, taking those of the cases the caller handles from the inputs.
TAreas Combine(const TShape& a, const TShape& b, const TLoop& fedA, const TLoop& fedB) {
  const TOutcome u = RunPolyOp(kPolyUnion, fedA, fedB);
  const TOutcome i = RunPolyOp(kPolyIntersection, fedA, fedB);
  const TOutcome d = RunPolyOp(kPolyDifference, fedA, fedB);
  EXPECT_TRUE(u.ok && i.ok && d.ok);
  EXPECT_TRUE(u.kase == i.kase && i.kase == d.kase) << u.kase << i.kase << d.kase;
  EXPECT_TRUE(u.oriented && i.oriented && d.oriented);
  TAreas r{u.kase};
  switch (u.kase) {
    case kPolyApart: r = {u.kase, a.area + b.area, 0, a.area}; break;
    case kPolyAInsideB: r = {u.kase, b.area, a.area, 0}; break;
    case kPolyBInsideA: r = {u.kase, a.area, b.area, a.area - b.area}; break;
    default:
      r = {u.kase, u.area, i.area, d.area};
      EXPECT_EQ(u.loops > 0 && i.loops > 0 && d.loops > 0, true);
      EXPECT_EQ(i.holes + d.holes, 0) << "only a union of simple outlines has holes";
  }
  return r;
}

TEST_F(KernelModule, RandomPairsConserveAreaAndAgreeEitherWay) {
  std::mt19937 rng(20260313);
  std::uniform_real_distribution<double> place(-6, 6);
  int seen[4] = {};
  int unionHoles = 0;
  for (int pair = 0; pair < 2000; ++pair) {
    const double ax = place(rng), ay = place(rng);
    const TLoop baseA = RandomStar(rng, ax, ay, 1);
    TLoop baseB;
    switch (pair % 8) {
      case 0: baseB = baseA; break;  // equal, fed differently
      case 1: baseB = RandomStar(rng, ax, ay, 0.02); break;  // well inside A, around its centre
      default: baseB = RandomStar(rng, place(rng), place(rng), 1);
    }
    const TShape a = MakeShape(baseA, rng);
    const TShape b = MakeShape(baseB, rng);
    const double slack = 0.0001 * (a.perimeter + b.perimeter);

    const TAreas ab = Combine(a, b, a.fed, b.fed);
    ++seen[ab.kase & 3];
    EXPECT_NEAR(ab.u + ab.i, a.area + b.area, slack) << "pair " << pair;
    EXPECT_NEAR(ab.d, a.area - ab.i, slack) << "pair " << pair;
    if (ab.kase == kPolyCrossing) unionHoles += RunPolyOp(kPolyUnion, a.fed, b.fed).holes;

    const TAreas ba = Combine(b, a, b.fed, a.fed);
    const bool equal = pair % 8 == 0;
    EXPECT_EQ(ba.kase, equal ? ab.kase : Mirror(ab.kase)) << "pair " << pair;
    if (equal) {
      EXPECT_EQ(ab.kase, kPolyAInsideB) << "pair " << pair;
    }
    EXPECT_NEAR(ba.i, ab.i, slack) << "pair " << pair;
    EXPECT_NEAR(ba.u, ab.u, slack) << "pair " << pair;

    // Another turn and start of A changes nothing.
    const TAreas again = Combine(a, b, Rotated(Reversed(a.fed), pair), b.fed);
    EXPECT_EQ(again.kase, ab.kase) << "pair " << pair;
    EXPECT_NEAR(again.u, ab.u, slack) << "pair " << pair;
    EXPECT_NEAR(again.i, ab.i, slack) << "pair " << pair;
    EXPECT_NEAR(again.d, ab.d, slack) << "pair " << pair;
    if (HasFailure()) break;
  }
  // Every case came up, and some unions had holes, or the checks above proved little.
  for (int kase = 0; kase < 4; ++kase) EXPECT_GT(seen[kase], 20) << "case " << kase;
  EXPECT_GT(unionHoles, 0);
}

}  // namespace
}  // namespace kv::kern
