// Builds a small drawing of walls from one input and runs the junction operations over it in the
// order the input gives. The input only chooses among sane values (grid points, a few widths,
// heights and arcs), so every record it makes is one the integrity check passes; what it chooses
// freely is what a damaged or stale drawing holds: junctions of any kind 0..7 with any hinge bits,
// own axes that miss their wall's end or run backwards, faces shared with other junctions, partner
// references that resolve, were renumbered since, dangle or name the wall itself, and chains whose
// order no longer follows the own axes' starts. What must hold after every operation: no crash, no
// undefined behaviour, and a drawing store that the integrity check finds sound.
//
// Each test run replays the corpus once. To fuzz for longer (clang): cmake -S . -B build/fuzz -G Ninja
// -DKV_FUZZ=ON -DKV_TESTS=OFF -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++, then
// cmake --build build/fuzz --target wall_junctions_fuzz and, with a copy of the corpus to grow,
// build/fuzz/bin/wall_junctions_fuzz -max_total_time=3600 -max_len=640 <copy> fuzz/corpus/wall_junctions
// (the seeds are short, and an input needs room for its operations after the drawing it builds).
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/input_choices.h"
#include "database/access/entity_access.h"
#include "database/objects/integrity_check.h"
#include "database/records/entity_transform.h"
#include "database/records/wall_items.h"
#include "database/selection/selection_sets.h"
#include "database/undo/undo_journal.h"
#include "foundation/text/message_numbers.h"
#include "geometry/constants.h"
#include "walls/core/junctions.h"
#include "walls/core/wall_joins.h"
#include "walls/core/wall_queries.h"
#include "walls/core/wall_references.h"
#include "walls/outline/box_outline.h"
#include "walls/testing/wall_fixture.h"

namespace {

using namespace kv;
using testing::TWallFixture;

constexpr int kMaxWalls = 6;
constexpr int kMaxItems = 12;
constexpr int kMaxOperations = 24;
constexpr std::int16_t kFuzzSet = 3;

void Check(bool condition) {
  if (!condition) std::abort();
}

using fuzz::TChoices;

float GridCoordinate(TChoices& in) { return static_cast<float>(in.Pick(21) - 10) * 25; }

TEntityRecord Stored(TEntityAddress address) {
  TEntityRecord r;
  Check(ReadEntity(r, address) && r.type == TEntityType::wall);
  return r;
}

// A point where joins happen: an end of a wall made so far, or a grid point.
TVec3 MeetingPoint(TChoices& in, const std::vector<TEntityAddress>& walls) {
  if (walls.empty() || in.Pick(4) == 0) return {GridCoordinate(in), GridCoordinate(in), 0};
  const TEntityRecord w = Stored(walls[in.Pick(static_cast<int>(walls.size()))]);
  return WallJoinPoint(w, in.Bit() ? 1.0f : -1.0f);
}

TWallAxis WallAxis(TChoices& in, const std::vector<TEntityAddress>& walls) {
  static constexpr float kWidths[] = {20, 10, 24, 30, 45, 5, 20, 1};
  static constexpr float kLengths[] = {100, 50, 150, 200, 300, 20};
  static constexpr float kRadii[] = {100, 50, 150, 200};
  // Sweeps of arcs: part turns either way, a turn missing less than the width, a whole turn.
  static constexpr float kSweeps[] = {Pi / 2, Pi, 3 * Pi / 2, 2 * Pi - 0.1f, -Pi / 2, -(2 * Pi - 0.05f), 2 * Pi, Pi / 4};
  static constexpr float kBases[] = {0, 0, 0, 50};
  static constexpr float kTops[] = {250, 250, 300, 200};
  TWallAxis axis = InitAxis();
  if (in.Pick(4) == 3) {
    // Every choice in its own statement: the order of a call's arguments is the compiler's.
    const float angle = static_cast<float>(in.Pick(8)) * Pi / 4;
    const TVec3 centre{GridCoordinate(in), GridCoordinate(in), 0};
    const float radius = in.From(kRadii);
    const float sweep = in.From(kSweeps);
    MakeArcAxis(axis, centre, radius, angle, angle + sweep);
  } else {
    const TVec3 p = MeetingPoint(in, walls);
    const double direction = static_cast<double>(in.Pick(16)) * Pi / 8;
    const float length = in.From(kLengths);
    MakeLineAxis(axis, p,
                 {static_cast<float>(p.x + length * std::cos(direction)),
                  static_cast<float>(p.y + length * std::sin(direction)), 0});
  }
  axis.width = in.From(kWidths);
  axis.base = in.From(kBases);
  axis.hite = in.From(kTops);
  RepairAxisSingles(axis);
  return axis;
}

// The along value at a fraction of the wall's range, beyond it a little at either end.
float AlongAt(TChoices& in, const TWallAxis& axis) {
  static constexpr float kFractions[] = {1, 0, 0.5f, -0.1f, 1.1f, 0.9f, 0.1f, 0.25f};
  return axis.back + in.From(kFractions) * (axis.front - axis.back);
}

// A face square across the wall at the along value, or a segment between two grid points.
TWallAxis FaceAcross(TChoices& in, const TWallAxis& wall, float along) {
  TWallAxis face = InitAxis();
  if (in.Pick(4) == 0) {
    const TVec3 p{GridCoordinate(in), GridCoordinate(in), wall.base};
    const TVec3 q{GridCoordinate(in), GridCoordinate(in), wall.hite};
    MakeLineAxis(face, p, q);
  } else {
    const float half = wall.width / 2;
    MakeLineAxis(face, AxisLocalToWorld(wall, {wall.dis - half, along, wall.base}),
                 AxisLocalToWorld(wall, {wall.dis + half, along, wall.hite}));
  }
  face.width = 0;
  return face;
}

// A junction or, now and then, an opening on one of the walls, with whatever partner the input
// names. A reference to a wall that is renumbered afterwards is left stale.
void AddItem(TChoices& in, std::vector<TEntityAddress>& walls, std::vector<TWallAxis>& faces) {
  static constexpr float kExtents[] = {20, 0, 10, 45, 5, 100};
  TEntityRecord wall = Stored(walls[in.Pick(static_cast<int>(walls.size()))]);
  const int kind = in.Pick(10);
  TEntityRecord item;
  if (kind >= 8) {
    const float back = AlongAt(in, wall.Bound);
    item = TWallFixture::Opening(wall, 1, back, in.From(kExtents) + 10);
    item.color = 1;
    Check(AddWallItem(item, wall) && StoreEntity(wall, false, false, true));
    return;
  }
  item.type = TEntityType::walljunc;
  item.Kind = static_cast<std::int16_t>(kind);
  item.color = 9;
  item.linetype = 1;
  const int ownFrom = in.Pick(6);
  item.Bound = ownFrom == 5 ? Stored(walls[in.Pick(static_cast<int>(walls.size()))]).Bound : wall.Bound;
  item.Bound.hinge = static_cast<std::uint16_t>(in.Pick(4));
  const float start = AlongAt(in, wall.Bound);
  const float extent = in.From(kExtents);
  item.Bound.back = start;
  item.Bound.front = start + extent;
  if (ownFrom == 4) std::swap(item.Bound.back, item.Bound.front);
  if (in.Pick(4) == 0) item.Bound.base += 20;
  const int faceFrom = faces.empty() ? 0 : in.Pick(4);
  if (faceFrom == 1) {
    item.Surf = faces[in.Pick(static_cast<int>(faces.size()))];
  } else if (faceFrom == 2) {
    item.Surf = ReverseAxis(faces[in.Pick(static_cast<int>(faces.size()))]);
  } else {
    item.Surf = FaceAcross(in, wall.Bound, (item.Bound.hinge & 2) != 0 ? item.Bound.front : item.Bound.back);
  }
  RepairAxisSingles(item.Bound);
  RepairAxisSingles(item.Surf);
  faces.push_back(item.Surf);

  switch (in.Pick(5)) {
    case 0:  // the wall itself
      SetJunctionPartner(item, wall);
      break;
    case 1:  // a number nobody on the layer has
      SetJunctionPartner(item, wall);
      item.Index += 1000;
      break;
    case 2:  // a layer the drawing does not have
      std::memcpy(item.LyrNm, "GONE    ", kLayerNameLength);
      item.Index = 1;
      break;
    default: {  // another wall, or the same, by its reference as it stands
      TEntityRecord partner = Stored(walls[in.Pick(static_cast<int>(walls.size()))]);
      SetJunctionPartner(item, partner);
      wall = Stored(wall.addr);  // numbering the partner may have been numbering the wall
      break;
    }
  }
  Check(AddWallItem(item, wall) && StoreEntity(wall, false, false, true));
  // The chain is kept in the order of the starts as they were when the item was added: a later
  // start leaves the item where it stands, as a moved or edited junction of an old drawing would.
  if (in.Pick(4) == 0) {
    TEntityRecord placed;
    Check(ReadEntity(placed, item.addr));
    placed.Bound.back = AlongAt(in, wall.Bound);
    placed.Bound.front = placed.Bound.back + extent;
    Check(WriteEntityPieces(placed));
  }
}

void Renumber(TEntityAddress address) {
  TEntityRecord wall = Stored(address);
  ClearEntityNumber(wall);
  EnsureEntityNumber(wall);
}

void WalkOutline(const TEntityRecord& wall) {
  TWallOutlineState state;
  BeginWallOutline(wall, state);
  TEntityRecord piece;
  int pieces = 0;
  while (pieces <= 6 && NextWallBoxSegment(wall, state, piece)) ++pieces;
  Check(pieces == 6);
}

void Query(const TEntityRecord& wall) {
  float area = 0, volume = 0, length = 0;
  Check(ComputeWallArea(wall, area) && std::isfinite(area));
  Check(ComputeWallVolume(wall, volume) && std::isfinite(volume));
  GetWallMeanLength(wall, length);
  Check(std::isfinite(length));
}

// One operation on the drawing, as the input chooses it.
void Operate(TChoices& in, std::vector<TEntityAddress>& walls) {
  const int n = static_cast<int>(walls.size());
  const int i = in.Pick(n);
  const int k = n > 1 ? (i + 1 + in.Pick(n - 1)) % n : i;
  TEntityRecord a = Stored(walls[i]);
  const bool journal = in.Bit();
  const bool report = in.Bit();
  const float x = in.Bit() ? 1.0f : -1.0f;
  if (journal) BeginUndoStep();
  switch (in.Pick(10)) {
    case 0: UpdateWallJunctions(a, static_cast<std::int16_t>(in.Pick(5)), journal, report); break;
    case 1:
      if (k != i) {
        TEntityRecord b = Stored(walls[k]);
        JoinWallsAtCorner(a, b, in.Bit() ? WallJoinPoint(a, x) : WallJoinPoint(b, -x), report, journal);
      }
      break;
    case 2:
      if (k != i) {
        TEntityRecord b = Stored(walls[k]);
        JoinWallToWallSide(a, b, WallJoinPoint(a, x), report, journal);
      }
      break;
    case 3: JoinWallEnd(a, journal, in.Bit(), x); break;
    case 4: JoinWallsAtPoint(a, journal, report, x); break;
    case 5: CloseCurvedWall(a, journal, report); break;
    case 6: WalkOutline(a); break;
    case 7: Query(a); break;
    case 8: {
      ClearSelectionSet(kFuzzSet);
      const int mask = in.Byte();
      for (int w = 0; w < n; ++w) {
        TEntityRecord member = Stored(walls[w]);
        if ((mask >> w) & 1) Check(AddToSelectionSet(kFuzzSet, member));
      }
      UpdateAllWallJunctions(kFuzzSet);
      break;
    }
    default:
      // The wall moved (its items with it) or made thicker: what the upkeep is there to repair.
      if (in.Bit()) {
        Check(MoveEntity(a, {GridCoordinate(in) / 5, GridCoordinate(in) / 5, 0}) && UpdateEntity(a));
      } else {
        a.Bound.width += 4;
        Check(StoreEntity(a, false, false, true));
      }
      break;
  }
  if (journal) EndUndoStep(Msg(3279));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TChoices in(data, size);
  TWallFixture drawing;
  Check(drawing.ready);
  testing::TWallPicking picking(static_cast<std::int16_t>(in.Pick(8)));

  std::vector<TEntityAddress> walls;
  const int wallCount = 1 + in.Pick(kMaxWalls);
  for (int w = 0; w < wallCount; ++w) {
    const TWallAxis axis = WallAxis(in, walls);
    walls.push_back(drawing.AddWall(axis, drawing.layers[in.Pick(static_cast<int>(drawing.layers.size()))]).addr);
    if (in.Bit()) {
      TEntityRecord wall = Stored(walls.back());
      EnsureEntityNumber(wall);
    }
  }
  std::vector<TWallAxis> faces;
  const int itemCount = in.Pick(kMaxItems + 1);
  for (int j = 0; j < itemCount; ++j) AddItem(in, walls, faces);
  for (int w = 0; w < wallCount; ++w) {
    if (in.Pick(8) == 0) Renumber(walls[w]);
  }
  Check(CheckDrawingStore() == kCheckSound);

  for (int op = 0; op < kMaxOperations && in.More(); ++op) {
    Operate(in, walls);
    Check(CheckDrawingStore() == kCheckSound);
  }
  return 0;
}
