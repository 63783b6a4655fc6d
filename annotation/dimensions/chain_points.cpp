/*
 * Finds where a line drawn by the user crosses the edges of drawn entities or passes point
 * entities, and leaves the sorted hits in the caller's array as the base for a chain of
 * dimensions. Enter and Step form a small state machine: Ask sends the request of the current
 * step, and the next Step reads the answer from the state. Once the third point is in, Search sets
 * up a TChainSearch, which the entity walk, the edge helpers and the sort all work on.
 * PrepareChainSearch has to come first, and the scratch layer must last until KeepOuterChainPoints
 * has read it.
 */
#include "annotation/dimensions/chain_points.h"

#include <algorithm>
#include <cmath>

#include "annotation/dimensions/dimension_inputs.h"
#include "annotation/dimensions/linear_dimensions.h"
#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/view_state.h"
#include "database/layers/layers.h"
#include "database/records/entity_init.h"
#include "database/records/path_chains.h"
#include "engine/feedback/rubber_band.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/text_builders.h"
#include "geometry/construction.h"
#include "geometry/lines.h"
#include "geometry/tolerance.h"
#include "geometry/wall_axis.h"

namespace kv {
namespace {
namespace chain_points {

namespace at = settings_at;

constexpr std::int16_t kFullMessage = Msg(73);
constexpr int kChainMenu = 451;
constexpr int kGaugeEvery = 20;  // entities between two flips of the busy mark

// Measures in plan: z is ignored, so an edge high above the line counts like one on its level.
// Widening to double comes before the subtraction, so the difference is not rounded to a float.
double Distance2D(const TVec3& a, const TVec3& b) { return std::hypot(double{a.x} - b.x, double{a.y} - b.y); }

// The foot of q on the line through a and b (a itself when they coincide).
TVec3 FootOn(const TVec3& q, const TVec3& a, const TVec3& b) {
  const double dx = double{b.x} - a.x, dy = double{b.y} - a.y;
  const double length2 = dx * dx + dy * dy;
  // The negated test lets a NaN length leave here too, ahead of the division.
  if (!(length2 > 0)) return MakeVec(a.x, a.y, q.z);
  // t is not clamped, so the foot may lie past either end: q (500, 3) on the line (0, 0) to (400,
  // 0) gives t = 1.25 and the foot (500, 0). PointOnChainSegment does the limiting.
  const double t = ((double{q.x} - a.x) * dx + (double{q.y} - a.y) * dy) / length2;
  return MakeVec(static_cast<float>(a.x + t * dx), static_cast<float>(a.y + t * dy), q.z);
}

// Room for one more item; at the limit the user is told once and the walk stops.
bool Room(TChainSearch& s) {
  if (s.full) return false;
  if (s.count < kMaxChainPoints) return true;
  s.full = true;
  ShowInfoMessage(kFullMessage);
  return false;
}

// Has no bounds check of its own, so Room must have returned true just before. The distance from
// s.a is the key SortChainPoints orders by.
void Append(TChainSearch& s, const TVec3& c) {
  s.points[s.count++] = TChainPoint{c.x, c.y, static_cast<float>(Distance2D(s.a, c))};
}

// A copy of the entity in the scratch layer; a refused copy only loses the record of it.
void CopyToScratch(const TChainSearch& s, TEntityRecord& record) {
  if (IsNilAddress(s.scratch)) return;
  AddEntity(record, CurrentEntityStyle(), s.scratch);
}

// The index wraps at n, so the edge from the last point back to the first is examined too. The
// result of AddChainCrossing can be dropped because the loop tests s.full itself.
void AddOutline(TChainSearch& s, const TVec3* points, int n, const TVec3& shift) {
  for (int i = 0; i < n && !s.full; ++i) {
    const TVec3 a = AddVec(points[i], shift), b = AddVec(points[(i + 1) % n], shift);
    AddChainCrossing(s, a, b);
  }
}

void AddPolygon(TChainSearch& s, const TEntityRecord& r) {
  // The clamp keeps a bad vertex count in a record from reading past the end of poly.
  const int n = std::clamp<int>(r.npnts, 0, kMaxPolygonVertices);
  if (n < 2) return;
  AddOutline(s, r.poly, n, MakeVec(0, 0, 0));
  if (r.type != TEntityType::slab3d) return;
  // thick is a position, not a vector, so the first vertex is taken off to get the offset of the
  // slab's other face in plan.
  const TVec3 shift = MakeVec(r.thick.x - r.poly[0].x, r.thick.y - r.poly[0].y, 0);
  // With no offset in plan both faces cover each other, and a second outline would only repeat the
  // crossings of the first. Otherwise the other face and the edges joining the two follow.
  if (!(std::fabs(shift.x) > s.coincidence || std::fabs(shift.y) > s.coincidence)) return;
  AddOutline(s, r.poly, n, shift);
  for (int i = 0; i < n && !s.full; ++i) AddChainCrossing(s, r.poly[i], AddVec(r.poly[i], shift));
}

// spnt1 is one corner and the other three points end the edges that leave it. Corners 1 to 3 add
// one edge vector, 4 to 6 add two and 7 adds all three, so each pair in kEdges differs by exactly
// one vector: 1 to 4, for instance, adds v.
void AddSkewBox(TChainSearch& s, const TEntityRecord& r) {
  const TVec3 o = r.spnt1, u = SubVec(r.spnt2, o), v = SubVec(r.spnt3, o), w = SubVec(r.spnt4, o);
  const TVec3 corners[8] = {o,          AddVec(o, u),          AddVec(o, v),          AddVec(o, w),
                            AddVec(AddVec(o, u), v), AddVec(AddVec(o, u), w), AddVec(AddVec(o, v), w),
                            AddVec(AddVec(AddVec(o, u), v), w)};
  // Corner i + the edge vector: the twelve edges of the parallelepiped.
  static constexpr int kEdges[12][2] = {{0, 1}, {0, 2}, {0, 3}, {1, 4}, {1, 5}, {2, 4},
                                        {2, 6}, {3, 5}, {3, 6}, {4, 7}, {5, 7}, {6, 7}};
  for (const auto& e : kEdges) {
    if (s.full) return;
    AddChainCrossing(s, corners[e[0]], corners[e[1]]);
  }
}

void AddPolyline(TChainSearch& s, const TEntityRecord& r) {
  // The vertices are linked records, so the store's walk limit ends the loop even if damaged links
  // run in a circle.
  const std::int32_t limit = StoreWalkLimit(DrawingStore());
  TPathCursor cursor;
  TEntityAddress at = r.firstVertex;
  for (std::int32_t i = 0; i < limit && !IsNilAddress(at) && !s.full; ++i) {
    if (!ReadPathVertex(cursor, at, r.firstVertex)) return;
    // Segments that are not straight give no crossing. The segment that starts at the last vertex
    // exists only in a closed polyline.
    if (cursor.kind == kSegmentStraight && (!cursor.last || r.pclos)) AddChainCrossing(s, cursor.pnt, cursor.nextPnt);
    at = cursor.next;
  }
}

// Takes a straight wall as the rectangle it covers in plan; curved walls add nothing. With dis 0
// and width 30 the long sides run at -15 and +15 from the axis.
void AddWall(TChainSearch& s, const TEntityRecord& r) {
  const TWallAxis& axis = r.Bound;
  if (axis.curved != 0) return;
  const float lo = axis.dis - axis.width / 2, hi = axis.dis + axis.width / 2;
  const TVec3 corners[4] = {AxisLocalToWorld(axis, MakeVec(lo, axis.back, 0)),
                            AxisLocalToWorld(axis, MakeVec(hi, axis.back, 0)),
                            AxisLocalToWorld(axis, MakeVec(hi, axis.front, 0)),
                            AxisLocalToWorld(axis, MakeVec(lo, axis.front, 0))};
  AddOutline(s, corners, 4, MakeVec(0, 0, 0));
}

void AddPoint(TChainSearch& s, TEntityRecord& r) {
  if (DrawingSettings().Flag(at::kDimChainIgnorePoints)) return;
  // Tested before Room, so a point away from the line cannot set off the message about a full
  // list.
  if (!PointOnChainSegment(r.mrkpnt, s.a, s.b, s.tolerance)) return;
  if (!Room(s)) return;
  Append(s, r.mrkpnt);
  // The address is cleared in a copy because the walk in CollectChainPoints still hands r to
  // NextFilteredEntity to find its successor.
  TEntityRecord copy = r;
  copy.addr = NilAddress();
  CopyToScratch(s, copy);
}

// Breaks each supported entity into straight edges for AddChainCrossing; a point entity goes into
// the list directly. Types not named here are passed over without notice.
void AddEntityEdges(TChainSearch& s, TEntityRecord& r) {
  switch (r.type) {
    case TEntityType::line:
    case TEntityType::line3: AddChainCrossing(s, r.pt1, r.pt2); break;
    case TEntityType::skewbox: AddSkewBox(s, r); break;
    case TEntityType::polyline: AddPolyline(s, r); break;
    case TEntityType::polygon:
    case TEntityType::slab3d: AddPolygon(s, r); break;
    case TEntityType::wall: AddWall(s, r); break;
    case TEntityType::pt: AddPoint(s, r); break;
    default: break;
  }
}

// ---- Mode 313 -------------------------------------------------------------------------------------

enum TChainPointsStep : std::int16_t { kStepLeave = 0, kStepFirst = 1, kStepSecond = 2, kStepLine = 3 };

// Lives from one step to the next. input and lineBlock receive the answers to the requests, so
// they must sit here and not in locals of Ask, which has returned by the time Step reads them.
struct TChainPointsState {
  std::int16_t state;
  std::int16_t chainKind;
  TVec3 a, b, linePoint;
  TPointRequest input;
  TRubberBandBoxRequest lineBlock;
};

// The chain pointer is untyped and must not be null; Enter, Step and Cancel check that before they
// get here.
TDimensionChain& ChainOf(TMode313Request& block) { return *static_cast<TDimensionChain*>(block.chain); }

// The request is cleared first so that no part of an earlier answer is left for Step to read.
std::int16_t AskPoint(TChainPointsState& s) {
  std::int16_t result = kModeLeave;
  s.input = TPointRequest{};
  RequestGetPoint(kKeepDisplayMode, s.input, result);
  return result;
}

// Sets up the menu, keys, prompt and cursor echo of the current step, then sends its request.
// Coming back to the first step clears found and lastValid again, so a restart carries over no old
// result.
std::int16_t Ask(TChainPointsState& s, TMode313Request& block) {
  const TDrawingSettings& d = DrawingSettings();
  switch (s.state) {
    case kStepFirst: {
      block.found = 0;
      s.chainKind = d.Short(at::kDimChainKind);
      TDimensionChain& chain = ChainOf(block);
      chain.searching = 1;
      chain.lastValid = 0;
      SetMenuNumber(kChainMenu);
      ClearKeyMenu();
      ShowExitKey();
      ShowPromptMessage(Msg(1033));
      ResetCursorEcho();
      return AskPoint(s);
    }
    case kStepSecond:
      ClearKeyMenu();
      ShowExitKey();
      ShowPromptMessage(Msg(1034));
      SetRubberLineFrom(s.a);
      // The corridor of the search about the line, or the line alone without a tolerance.
      if (d.Real(at::kDimChainTolerance) != 0) SetEchoMode(kEchoChainBand, true);
      return AskPoint(s);
    case kStepLine: {
      ClearKeyMenu();
      ShowExitKey();
      ShowPromptMessage(d.Flag(at::kDimBaselineAuto) ? Msg(1038) : Msg(1036));
      std::int16_t result = kModeLeave;
      const TVec3 a = PointAtBaseZ(s.a), b = PointAtBaseZ(s.b);
      const float p1[3] = {a.x, a.y, a.z}, p2[3] = {b.x, b.y, b.z};
      s.lineBlock = TRubberBandBoxRequest{};
      RequestRubberBandBox(p1, p2, s.lineBlock, result);
      return result;
    }
    default: return kModeLeave;
  }
}

// The common way out: ends the searching state and the cursor echo but leaves found as Ask or
// Search set it. Returning kModeLeave lets Step pass the result straight on.
std::int16_t Leave(TChainPointsState& s, TMode313Request& block) {
  ChainOf(block).searching = 0;
  ResetCursorEcho();
  s.state = kStepLeave;
  return kModeLeave;
}

// The list of the segment A-B with the dimension line through the point; false when the scratch
// layer cannot be had.
bool Search(TChainPointsState& s, TMode313Request& block) {
  const TDrawingSettings& d = DrawingSettings();
  TDimensionChain& chain = ChainOf(block);
  auto* points = static_cast<TChainPoint*>(block.points);
  block.count = 0;
  TLayerRecord scratch;
  if (!CreateLayerRecord(scratch)) return false;
  ShowPromptMessage(Msg(75));
  TChainSearch search;
  PrepareChainSearch(search, s.a, s.b, points);
  search.scratch = scratch.addr;
  bool found = CollectChainPoints(search);
  if (d.Flag(at::kDimChainOuterOnly) && found) KeepOuterChainPoints(search);
  // This counts items before coinciding ones are merged. Crossings at 100, 100.5 and 300 are three
  // here, so they stay, although the sort below may reduce them to two.
  if (search.count < 1) {
    found = false;
  } else if (search.count <= 2) {
    // Too few crossings for a chain: the line's own ends are dimensioned.
    search.count = 0;
    points[search.count++] = TChainPoint{s.a.x, s.a.y, 0};
    points[search.count++] = TChainPoint{s.b.x, s.b.y, static_cast<float>(Distance2D(s.a, s.b))};
  }
  if (found) SortChainPoints(points, search.count, search.coincidence);
  // Comes after KeepOuterChainPoints, which needs the copies. The entities go before their layer,
  // and the layer is read again so that the record freed is the current one, not the one from its
  // creation.
  DeleteAllLayerEntities(scratch.addr);
  if (ReadLayerOrFail(scratch.addr, scratch)) FreeLayerRecord(scratch);
  block.count = static_cast<std::int16_t>(search.count);
  chain.lastValid = found ? 1 : 0;
  chain.searching = 0;
  if (found) {
    // The chain starts at the first item that lies far enough from the first one; when none does,
    // at the last.
    const float least = d.Real(at::kDimChainMinDistance);
    const TVec3 first = MakeVec(points[0].x, points[0].y, 0);
    // m counts from 1, so points[m - 1] is the item tested. With items at 100, 110 and 120 and a
    // least distance of 15, 110 is only 10 away and m moves on to 3.
    int m = 2;
    while (m < search.count && Distance2D(MakeVec(points[m - 1].x, points[m - 1].y, 0), first) < least) ++m;
    // Merging can leave a single item, and then m must drop from 2 to 1 to stay inside the list.
    m = std::min(m, search.count);
    block.index = static_cast<std::int16_t>(m);
    chain.kind = kNoChain;
    // The angle points from item m back to the first: items at x = 100 and 200 give atan2(0,
    // -100), which is pi.
    chain.direction = static_cast<float>(std::atan2(double{points[0].y} - points[m - 1].y,
                                                    double{points[0].x} - points[m - 1].x));
  }
  block.found = found ? 1 : 0;
  return true;
}

// Takes the answer to the last request, moves the state and asks again. A key other than 20 leaves
// the state alone, so the same question is repeated.
std::int16_t Step(TChainPointsState& s, TMode313Request* blockPointer) {
  if (blockPointer == nullptr || blockPointer->chain == nullptr || blockPointer->points == nullptr) return kModeLeave;
  TMode313Request& block = *blockPointer;
  const TPointRequest& b = s.input;
  switch (s.state) {
    case kStepFirst:
      if (b.kind == kPointKeyEnded) {
        if (b.functionKey == 20) return Leave(s, block);
      } else {
        s.a = MakeVec(b.point[0], b.point[1], b.point[2]);
        s.state = kStepSecond;
      }
      break;
    case kStepSecond:
      if (b.kind == kPointKeyEnded) {
        if (b.functionKey == 20) {
          ChainOf(block).searching = 0;
          s.state = kStepFirst;
        }
      } else {
        s.b = MakeVec(b.point[0], b.point[1], b.point[2]);
        s.state = kStepLine;
      }
      break;
    case kStepLine: {
      const TRubberBandBoxRequest& l = s.lineBlock;
      if (l.resultKind != 0) {
        if (IsFunctionKey(l.key) && FunctionKeyIndex(l.key) == 20) s.state = kStepFirst;
        break;
      }
      TVec3 point = PointAtBaseZ(MakeVec(l.point[0], l.point[1], l.point[2]));
      if (DrawingSettings().Flag(at::kDimBaselineAuto)) PlaceDimensionLineAtIncrement(s.a, s.b, point);
      ChainOf(block).linePoint = point;
      // Without a scratch layer the state stays at kStepLine, so the user is asked for the
      // dimension line again instead of being thrown out.
      if (!Search(s, block)) {
        block.found = 0;
        break;
      }
      return Leave(s, block);
    }
    default: return Leave(s, block);
  }
  return Ask(s, block);
}

// The block, its chain and its point array belong to the caller and must stay valid until the mode
// leaves, since Search writes the results into them.
std::int16_t Enter(TChainPointsState& s, TMode313Request* block) {
  s.state = kStepFirst;
  if (block == nullptr || block->chain == nullptr || block->points == nullptr) return kModeLeave;
  return Ask(s, *block);
}

void Cancel(TChainPointsState& s, TMode313Request* block) {
  if (block != nullptr && block->chain != nullptr) Leave(s, *block);
}

}  // namespace chain_points
}  // namespace

// Does not touch scratch or edges, so the caller sets scratch afterwards, as Search does.
void PrepareChainSearch(TChainSearch& search, const TVec3& a, const TVec3& b, TChainPoint* points) {
  const float tolerance = DrawingSettings().Real(settings_at::kDimChainTolerance);
  search.a = a;
  search.b = b;
  search.tolerance = tolerance > 0 ? tolerance : 0.1f;
  search.coincidence = ViewState().Real(view_at::kCoincidenceTolerance);
  const float pixel = GeometryState().WorldPixelSize;
  search.parallel = pixel * pixel;
  search.points = points;
  search.count = 0;
  search.full = false;
}

bool PointOnChainSegment(const TVec3& q, const TVec3& a, const TVec3& b, float tolerance) {
  const TVec3 foot = chain_points::FootOn(q, a, b);
  TVec3 nearest = foot;
  // Before the start, past the end or at an end (within the point tolerance), the end itself.
  switch (LocateOnSegment(a, b, foot)) {
    case -1:
    case 1: nearest = a; break;
    case -2:
    case 2: nearest = b; break;
    default: break;
  }
  return chain_points::Distance2D(q, nearest) <= tolerance;
}

bool ChainEdgeTouches(TVec3& c, const TVec3& a, const TVec3& b, const TChainSearch& search) {
  using chain_points::Distance2D;
  const TVec3 footA = chain_points::FootOn(a, search.a, search.b), footB = chain_points::FootOn(b, search.a, search.b);
  const double distanceA = Distance2D(a, footA), distanceB = Distance2D(b, footB);
  // On a tie a is taken, which is why AddChainCrossing also calls this with the ends swapped: only
  // then does the second call look at the other end.
  const bool takeA = distanceA <= distanceB;
  c = takeA ? footA : footB;
  return PointOnChainSegment(c, search.a, search.b, search.tolerance) &&
         (takeA ? distanceA : distanceB) <= search.tolerance;
}

bool AddChainCrossing(TChainSearch& s, const TVec3& a, const TVec3& b) {
  ++s.edges;
  TVec3 c;
  if (!IntersectLineLine(s.a, s.b, a, b, c) || LinesParallel(s.a, s.b, a, b, s.parallel)) return true;
  const bool crosses =
      PointOnChainSegment(c, s.a, s.b, s.tolerance) && PointOnChainSegment(c, a, b, s.tolerance);
  if (!crosses && !ChainEdgeTouches(c, a, b, s) && !ChainEdgeTouches(c, b, a, s)) return true;
  if (!chain_points::Room(s)) return false;
  chain_points::Append(s, c);
  if (!IsNilAddress(s.scratch)) {
    TEntityRecord line;
    InitEntityRecord(line, TEntityType::line3);
    line.pt1 = PointAtBaseZ(a);
    line.pt2 = PointAtBaseZ(b);
    chain_points::CopyToScratch(s, line);
  }
  return true;
}

bool CollectChainPoints(TChainSearch& s) {
  TEntityFilter filter;
  InitEntityFilter(filter);
  if (DrawingSettings().Flag(settings_at::kDimChainAllLayers)) filter.scope = kFilterScopeVisibleLayers;
  // Compared at the end, so items already in the list do not count as found by this walk.
  const int before = s.count;
  bool mark = false;
  int walked = 0;
  TEntityRecord r;
  for (TEntityAddress at = FirstFilteredEntity(filter); !s.full && ReadEntity(r, at);
       at = NextFilteredEntity(r, filter)) {
    if (++walked % chain_points::kGaugeEvery == 0) {
      mark = !mark;
      SetGaugeHighlight(mark);
    }
    if (r.attr == 1) continue;  // flagged entities take no part
    chain_points::AddEntityEdges(s, r);
  }
  SetGaugeHighlight(false);
  return s.count > before;
}

// After a removal i stays put, so the survivor is compared with its new neighbour. With a
// tolerance of 1, items at 100, 100.8 and 101.6 shrink to 101.6 alone.
void SortChainPoints(TChainPoint* points, int& count, float coincidence) {
  std::stable_sort(points, points + count,
                   [](const TChainPoint& l, const TChainPoint& r) { return l.distance < r.distance; });
  for (int i = 0; i + 1 < count;) {
    const TChainPoint& p = points[i];
    const TChainPoint& q = points[i + 1];
    if (std::fabs(double{p.x} - q.x) <= coincidence && std::fabs(double{p.y} - q.y) <= coincidence) {
      std::copy(points + i + 1, points + count, points + i);
      --count;
    } else {
      ++i;
    }
  }
}

// Leaves the list unsorted, because the points are appended behind the two outer items; the caller
// has to sort again. A point that was itself an outer item is then in the list twice, and that
// sort merges the pair.
void KeepOuterChainPoints(TChainSearch& s) {
  SortChainPoints(s.points, s.count, s.coincidence);
  if (s.count > 2) {
    s.points[1] = s.points[s.count - 1];
    s.count = 2;
  }
  if (IsNilAddress(s.scratch)) return;
  TEntityFilter filter;
  InitEntityFilter(filter);
  SetFilterLayer(filter, s.scratch);
  bool mark = false;
  int walked = 0;
  TEntityRecord r;
  for (TEntityAddress at = FirstFilteredEntity(filter); !s.full && ReadEntity(r, at);
       at = NextFilteredEntity(r, filter)) {
    if (++walked % chain_points::kGaugeEvery == 0) {
      mark = !mark;
      SetGaugeHighlight(mark);
    }
    // The scratch layer also holds the crossed edges as 3D lines, which must not come back as
    // items.
    if (r.type != TEntityType::pt || !PointOnChainSegment(r.mrkpnt, s.a, s.b, s.tolerance)) continue;
    if (!chain_points::Room(s)) break;
    chain_points::Append(s, r.mrkpnt);
  }
  SetGaugeHighlight(false);
}

void RegisterDimensionChainPointsMode() {
  using namespace chain_points;
  RegisterMode(kDimensionChainPointsMode, DefineMode<TChainPointsState, TMode313Request*>(Enter, Step, Cancel));
}

}  // namespace kv
