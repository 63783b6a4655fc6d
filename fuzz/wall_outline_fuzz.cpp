// Builds walls with openings, junctions and roof cuts from one input and walks each wall's full
// outline to its end with every combination of the switches, both ways of treating T joins, and
// each opening alone. The input chooses sane walls (grid points, a few widths, heights and arcs)
// but items as a damaged or stale drawing may hold them: any kind 0..7, any hinge bits, ranges
// outside the wall or backwards, depths from none to past the width, heights above the cut, faces
// from anywhere, chains out of order or running round a cycle. What must hold: no crash, no
// undefined behaviour, every walk ends within a bound of the chain's walk limit, every record has
// a known class and finite points, and the drawing is not changed (the integrity check finds it
// sound).
//
// Each test run replays the corpus once. To fuzz for longer (clang): cmake -S . -B build/fuzz -G Ninja
// -DKV_FUZZ=ON -DKV_TESTS=OFF -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++, then
// cmake --build build/fuzz --target wall_outline_fuzz and, with a copy of the corpus to grow,
// build/fuzz/bin/wall_outline_fuzz -max_total_time=3600 -max_len=256 <copy> fuzz/corpus/wall_outline
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz/input_choices.h"
#include "database/objects/integrity_check.h"
#include "database/records/entity_io.h"
#include "database/records/wall_items.h"
#include "geometry/constants.h"
#include "walls/outline/wall_outline.h"
#include "walls/testing/wall_fixture.h"

namespace {

using namespace kv;
using testing::TWallFixture;

constexpr int kMaxWalls = 3;
constexpr int kMaxItems = 8;
constexpr int kSwitches = 9;

void Check(bool condition) {
  if (!condition) std::abort();
}

using fuzz::TChoices;

float Grid(TChoices& in) { return static_cast<float>(in.Pick(21) - 10) * 25; }

TWallAxis WallAxis(TChoices& in) {
  static constexpr float kWidths[] = {20, 10, 30, 1};
  static constexpr float kLengths[] = {100, 50, 300, 20};
  static constexpr float kSweeps[] = {Pi / 2, -Pi / 2, 2 * Pi, Pi, 2 * Pi - 0.00005f};
  static constexpr float kBases[] = {0, 0, 50, -20};
  TWallAxis axis = InitAxis();
  if (in.Pick(3) == 2) {
    const float angle = static_cast<float>(in.Pick(8)) * Pi / 4;
    const TVec3 centre{Grid(in), Grid(in), 0};
    const float radius = static_cast<float>(50 + 50 * in.Pick(3));
    const float sweep = in.From(kSweeps);
    MakeArcAxis(axis, centre, radius, angle, angle + sweep);
  } else {
    const TVec3 p{Grid(in), Grid(in), 0};
    const double direction = static_cast<double>(in.Pick(16)) * Pi / 8;
    const float length = in.From(kLengths);
    MakeLineAxis(axis, p,
                 {static_cast<float>(p.x + length * std::cos(direction)),
                  static_cast<float>(p.y + length * std::sin(direction)), 0});
  }
  axis.width = in.From(kWidths);
  axis.base = in.From(kBases);
  axis.hite = axis.base + 250;
  axis.hinge = static_cast<std::uint16_t>(in.Pick(4));
  RepairAxisSingles(axis);
  return axis;
}

TEntityRecord Item(TChoices& in, const TEntityRecord& wall) {
  static constexpr float kFractions[] = {0.1f, 0.3f, 0.5f, 0.7f, 0, 1, -0.2f, 1.2f};
  static constexpr float kExtents[] = {10, 20, 0, 40, -10};
  static constexpr float kDepths[] = {20, 19, 21, 5, 0, 40, 10};
  static constexpr float kLifts[] = {0, 0, 1300, 0.5f, 1, -300};
  const TWallAxis& axis = wall.Bound;
  const float back = axis.back + in.From(kFractions) * (axis.front - axis.back);
  const float extent = in.From(kExtents);
  TEntityRecord item;
  switch (in.Pick(5)) {
    case 0:
    case 1:
      item = TWallFixture::Opening(wall, static_cast<std::int16_t>(in.Pick(8)), back, extent);
      item.Depth = in.From(kDepths) * axis.width / 20;
      break;
    case 2:
    case 3:
      item = TWallFixture::Junction(wall, static_cast<std::int16_t>(in.Pick(8)), static_cast<std::uint16_t>(in.Pick(4)),
                                    back, back + extent, in.Bit() ? wall.color : 9);
      if (in.Pick(4) == 0) MakeLineAxis(item.Surf, {Grid(in), Grid(in), 0}, {Grid(in), Grid(in), 250});
      break;
    default: item = TWallFixture::LevelRoofCut(wall, back, back + extent, 200); break;
  }
  item.Bound.hinge = static_cast<std::uint16_t>(in.Pick(4));
  const float lift = in.From(kLifts);
  item.Bound.base += lift;
  item.Bound.hite += lift;
  RepairAxisSingles(item.Bound);
  RepairAxisSingles(item.Surf);
  return item;
}

bool Finite(const TVec3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

void CheckRecord(const TEntityRecord& r) {
  Check(r.user0 >= kOutlineClassLabel && r.user0 <= kOutlineClassProfileMirror);
  switch (r.type) {
    case TEntityType::line: Check(Finite(r.pt1) && Finite(r.pt2)); break;
    case TEntityType::arc:
    case TEntityType::circle: Check(Finite(r.Center) && std::isfinite(r.Radius)); break;
    case TEntityType::chars: Check(Finite(r.start)); break;
    default: break;
  }
}

// Every record an item can give is bounded, so a walk that has read the chain's walk limit of
// items ends within this.
std::size_t RecordBound(const TEntityRecord& wall) { return 16 * static_cast<std::size_t>(WallItemWalkLimit(wall)) + 16; }

void WalkAll(const TEntityRecord& wall, TWallOutlineState start, std::uint8_t merge) {
  TEntityRecord r;
  std::size_t records = 0;
  while (NextWallOutlineSegment(wall, start, r, merge)) {
    CheckRecord(r);
    Check(++records <= RecordBound(wall));
  }
  Check(start.step == 0);
}

void WalkEveryWay(const TEntityRecord& wall) {
  TWallOutlineState begun;
  BeginWallOutline(wall, begun);
  for (int mask = 0; mask < (1 << kSwitches); ++mask) {
    TWallOutlineState s = begun;
    std::uint8_t* switches[kSwitches] = {&s.showOpeningSymbol, &s.genericOpeningLines, &s.windowProfile,
                                         &s.profileMarkedLines, &s.profileAllLines,     &s.wallSides,
                                         &s.wallLabel,          &s.layerLines,          &s.cutTest};
    for (int b = 0; b < kSwitches; ++b) *switches[b] = static_cast<std::uint8_t>((mask >> b) & 1);
    WalkAll(wall, s, static_cast<std::uint8_t>(mask & 1));
  }
  WalkAll(wall, begun, 1);
  ForEachWallItem(wall, [&](const TEntityRecord& item) {
    TWallOutlineState s;
    BeginOpeningOutline(wall, s, item.addr);
    WalkAll(wall, s, 0);
    return true;
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TChoices in(data, size);
  TWallFixture drawing;
  Check(drawing.ready);
  std::vector<TEntityAddress> walls;
  const int wallCount = 1 + in.Pick(kMaxWalls);
  for (int w = 0; w < wallCount; ++w) {
    TEntityRecord wall = drawing.AddWall(WallAxis(in));
    const int items = in.Pick(kMaxItems + 1);
    for (int i = 0; i < items; ++i) drawing.AddItem(wall, Item(in, wall));
    // A damaged chain: the last item names the first again.
    if (items > 0 && in.Pick(4) == 0) SetStoredNext(WallItemStore(wall), wall.lastItem, wall.firstItem);
    walls.push_back(wall.addr);
  }
  // The check mends what it can on its first run: compare the runs after that.
  CheckDrawingStore();
  const int before = CheckDrawingStore();
  for (TEntityAddress at : walls) {
    TEntityRecord wall;
    Check(ReadEntity(wall, at));
    WalkEveryWay(wall);
  }
  Check(CheckDrawingStore() == before);
  return 0;
}
