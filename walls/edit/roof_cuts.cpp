/*
 * Builds and removes the roof-cut items of walls and runs the key menu that starts both commands.
 * ForChosenLayers wraps a command in one undo step with one journal, so a wall is journalled
 * before its items first change. On a layer the old cuts go first; then a face's plane is shifted
 * by the offset, its outline filters the walls, and CutWallUnderFace splits a straight wall at its
 * crossings or marches along a curved one. AddRoofCut turns the stretches they find into items. In
 * the mode, Ask issues the current step's request and Step acts on the answer.
 */
#include "walls/edit/roof_cuts.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/view_state.h"
#include "database/layers/layers.h"
#include "database/layers/zone_layers.h"
#include "database/ports/shell.h"
#include "database/records/child_records.h"
#include "database/records/holes.h"
#include "database/records/wall_items.h"
#include "database/regions/slab_planes.h"
#include "database/undo/entity_journal.h"
#include "database/undo/undo_journal.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/ports/engine.h"
#include "foundation/text/short_string.h"
#include "foundation/text/text_builders.h"
#include "geometry/lines.h"
#include "geometry/planes.h"
#include "geometry/tolerance.h"
#include "geometry/wall_axis.h"
#include "walls/core/wall_edits.h"

namespace kv {
namespace {
// Inside a namespace of its own: the folder is compiled in unity batches.
namespace roof_cuts {

constexpr std::int16_t kRemovingPrompt = Msg(3170);
constexpr std::int16_t kComputingPrompt = Msg(3171);
constexpr std::int16_t kDoneMessage = Msg(2477);
constexpr std::int16_t kMenuPrompt = Msg(3169);
constexpr std::int16_t kOffsetLabel = Msg(3220);
constexpr std::int16_t kOffsetPrompt = Msg(3221);
constexpr std::int16_t kAllLayersLabel = Msg(3262);
constexpr std::int16_t kAllLayersOn = Msg(542);
constexpr std::int16_t kAllLayersOff = Msg(543);
constexpr int kDropZ = 3;  // outlines are tested in the plan
// The march along a curved wall: its step, and where it starts before the wall.
constexpr double kMarchStep = 100;
constexpr double kMarchLeadIn = 10;
// A border point of a curved wall is tried again this far from the centre line, in thicknesses.
constexpr double kInwardShare = 0.49;
// A plane whose c is no larger than this counts as vertical: it has no height over a plan point,
// and PlaneHeight answers 0 instead of dividing by it.
constexpr double kVerticalC = 1e-6;
// The bound of one wall's march: far more steps than the longest wall needs.
constexpr int kMarchLimit = 1 << 20;

// How the face's plane passes a wall's cross-section. kAbove also stands for a section the face
// doesn't cover, so it yields no item; kCut yields one with the face's plane, kBelow one with the
// base plane.
enum TWallClass : int { kAbove = 0, kCut = 1, kBelow = 2 };

// Holds references, so the record and the plane must outlive it. The plane is the one already
// shifted by offset and thickness, not the one through the record's corners. The record is not
// const because AddRoofCut may give it a number.
struct TFace {
  TEntityRecord& record;
  const TPlane& plane;
  std::vector<std::pair<TVec3, TVec3>> edges;  // the outline's and the holes' edges
};

// Solves a x + b y + c z + d = 0 for z. The plane (-1, 0, 1, -2000) has height 2400 at x 400.
double PlaneHeight(const TPlane& p, double x, double y) {
  if (std::fabs(double{p.c}) <= kVerticalC) return 0;
  return -(double{p.a} * x + double{p.b} * y + p.d) / p.c;
}

double Tolerance() { return std::sqrt(double{PointToleranceSq()}); }

void AddEdges(std::vector<std::pair<TVec3, TVec3>>& edges, const TEntityRecord& outline) {
  // The clamp keeps a bad count inside the poly array; the modulo below closes the outline from
  // its last corner to its first.
  const int n = std::clamp<int>(outline.npnts, 0, kMaxPolygonVertices);
  for (int i = 0; i < n; ++i) edges.push_back({outline.poly[i], outline.poly[(i + 1) % n]});
}

TFace MakeFace(TEntityRecord& record, const TPlane& plane) {
  TFace f{record, plane, {}};
  AddEdges(f.edges, record);
  // Hole edges count like outline edges: a wall has to be split where it runs into or out of a
  // hole too.
  ForEachHole(RecordStoreOf(record), record.firstHole, [&](const TEntityRecord& hole) {
    AddEdges(f.edges, hole);
    return true;
  });
  return f;
}

struct TMark {
  double distance;
  TVec3 point;
};

// Sorted by distance with the gaps 1, 4, 13, 40 ...: one order for equal distances, every time.
void SortMarks(std::vector<TMark>& marks) {
  const std::size_t n = marks.size();
  std::size_t gap = 1;
  while (gap < n / 3) gap = 3 * gap + 1;
  // Integer division walks the same gaps back down and ends the loop at 0. With 20 marks n / 3 is
  // 6, so the gaps are 13, 4 and 1.
  for (; gap > 0; gap /= 3) {
    for (std::size_t i = gap; i < n; ++i) {
      const TMark m = marks[i];
      std::size_t j = i;
      for (; j >= gap && marks[j - gap].distance > m.distance; j -= gap) marks[j] = marks[j - gap];
      marks[j] = m;
    }
  }
}

double PlanDistance(const TVec3& a, const TVec3& b) { return std::hypot(double{a.x} - b.x, double{a.y} - b.y); }

TVec3 Mid(const TVec3& a, const TVec3& b) {
  return {static_cast<float>((double{a.x} + b.x) / 2), static_cast<float>((double{a.y} + b.y) / 2),
          static_cast<float>((double{a.z} + b.z) / 2)};
}

// The horizontal plane at the wall's base, used where the roof lies below the wall: cutting off
// everything above it leaves nothing of that stretch. A base of 500 gives d = -500.
TPlane BasePlane(const TEntityRecord& wall) { return TPlane{0, 0, 1, -wall.Bound.base}; }

// The along stretch of two points on the wall, its ends within the tolerance of the wall's ends
// moved onto them.
void Stretch(const TEntityRecord& wall, const TVec3& p, const TVec3& q, double e, float& from, float& to) {
  // The points are expected in order along the wall. A point before the start is pulled onto it as
  // well, not just one near it: with back 0 and a tolerance of 0.5, both 0.3 and -20 become 0. The
  // result may be empty or reversed, which the callers test.
  from = AxisWorldToLocal(wall.Bound, p).y;
  to = AxisWorldToLocal(wall.Bound, q).y;
  if (from < wall.Bound.back + e) from = wall.Bound.back;
  if (to > wall.Bound.front - e) to = wall.Bound.front;
}

// Where the plan segment s0-s1 at height z meets the plane, when it does within the segment.
bool PlaneCrossing(const TPlane& plane, const TVec3& s0, const TVec3& s1, double z, TVec3& at) {
  const double z0 = PlaneHeight(plane, s0.x, s0.y), z1 = PlaneHeight(plane, s1.x, s1.y);
  // A plane level along the segment has no single crossing, and the division below would be by
  // zero.
  if (std::fabs(z1 - z0) < 1e-12) return false;
  // The height changes linearly along the segment: between 2000 and 2900, height 2450 is met at u
  // = 0.5. The negated test that follows also turns away a u that is not a number.
  const double u = (z - z0) / (z1 - z0);
  if (!(u >= 0 && u <= 1)) return false;
  at = {static_cast<float>(s0.x + u * (double{s1.x} - s0.x)), static_cast<float>(s0.y + u * (double{s1.y} - s0.y)),
        static_cast<float>(z)};
  return true;
}

// Works in two passes. The first splits the wall's two long sides at the points where the answer
// can change and judges each piece by its midpoint. The second looks for face corners lying over
// the wall itself, which the side lines can miss.
bool CutStraightWall(TEntityRecord& wall, TFace& face) {
  const TWallAxis& axis = wall.Bound;
  const TAxisBox box = GetAxisBox(axis);
  const double e = Tolerance();
  const double base = axis.base, hite = axis.hite;
  bool added = false;
  std::vector<TMark> marks;
  // Each side is cut on its own, so a stretch under the face on both sides is handed to AddRoofCut
  // once per side.
  for (const float across : {box.acrossMax, box.acrossMin}) {
    const TVec3 s0 = AxisLocalToWorld(axis, {across, axis.back, axis.hite});
    const TVec3 s1 = AxisLocalToWorld(axis, {across, axis.front, axis.hite});
    marks.clear();
    marks.push_back({0, s0});
    for (const auto& [a, b] : face.edges) {
      TVec3 x;
      if (IntersectSegments(s0, s1, a, b, x)) marks.push_back({PlanDistance(s0, x), x});
    }
    // The places where the plane passes the wall's top or base are marks too, otherwise a
    // midpoint's height wouldn't speak for its whole piece. They count just where the face covers
    // them; a negative class means outside.
    for (const double z : {hite, base}) {
      TVec3 x;
      if (PlaneCrossing(face.plane, s0, s1, z, x) && ClassifyPointInSlab(face.record, x, true, kDropZ) >= 0)
        marks.push_back({PlanDistance(s0, x), x});
    }
    marks.push_back({PlanDistance(s0, s1), s1});
    SortMarks(marks);
    for (std::size_t i = 0; i + 1 < marks.size(); ++i) {
      const TVec3& p = marks[i].point;
      const TVec3& q = marks[i + 1].point;
      const TVec3 m = Mid(p, q);
      if (ClassifyPointInSlab(face.record, m, true, kDropZ) < 0) continue;
      // For a wall from x 3000 to 4000 with base 0, under a plane of height x - 3500, there is a
      // mark at 3500. The first piece has its midpoint at height -250 and gets the base plane, the
      // second at 250 and gets the face's plane. A piece whose plane is at or above the top gets
      // nothing.
      const double z = PlaneHeight(face.plane, m.x, m.y);
      float from = 0, to = 0;
      Stretch(wall, p, q, e, from, to);
      // Marks at the same place, such as an edge crossing at the wall's end, give an empty piece.
      if (!(from < to)) continue;
      if (base < z && z < hite) {
        added |= AddRoofCut(wall, face.plane, face.record, from, to);
      } else if (z < base) {
        added |= AddRoofCut(wall, BasePlane(wall), face.record, from, to);
      }
    }
  }
  // The face's own corners over the wall: a ridge or hip running along the wall between its sides.
  TEntityRecord footprint;
  // The wall's base rectangle, dressed as a polygon record so that the same point test can run the
  // other way round: face corners against the wall.
  footprint.type = TEntityType::polygon;
  footprint.npnts = 4;
  footprint.poly[0] = AxisLocalToWorld(axis, {box.acrossMax, axis.back, axis.base});
  footprint.poly[1] = AxisLocalToWorld(axis, {box.acrossMax, axis.front, axis.base});
  footprint.poly[2] = AxisLocalToWorld(axis, {box.acrossMin, axis.front, axis.base});
  footprint.poly[3] = AxisLocalToWorld(axis, {box.acrossMin, axis.back, axis.base});
  const TVec3& b0 = footprint.poly[0];
  const TVec3& b1 = footprint.poly[1];
  // From here the marks lie on a single side of the footprint, the one at acrossMax.
  marks.clear();
  marks.push_back({0, b0});
  const int n = std::clamp<int>(face.record.npnts, 0, kMaxPolygonVertices);
  for (int i = 0; i < n; ++i) {
    const TVec3& v = face.record.poly[i];
    if (ClassifyPointInSlab(footprint, v, false, kDropZ) < 0) continue;
    if (PlanDistance(v, marks.back().point) <= 0) continue;
    // The corner is moved straight across the wall onto that side, so its distance from b0 is a
    // pure position along the wall, whatever its place between the two sides.
    const TVec3 onSide = AxisLocalToWorld(axis, {box.acrossMax, AxisWorldToLocal(axis, v).y, axis.base});
    marks.push_back({PlanDistance(b0, onSide), onSide});
  }
  marks.push_back({PlanDistance(b0, b1), b1});
  SortMarks(marks);
  for (std::size_t i = 0; i + 1 < marks.size(); ++i) {
    const TVec3 m = Mid(marks[i].point, marks[i + 1].point);
    const double z = PlaneHeight(face.plane, m.x, m.y);
    if (!(base < z && z < hite)) continue;
    const float along = AxisWorldToLocal(axis, m).y;
    // A line straight across the wall in the middle of the stretch. Only if an edge of the face
    // crosses it does the face begin or end between the wall's sides there, and the stretch needs
    // a cut from this pass.
    const TVec3 a = AxisLocalToWorld(axis, {box.acrossMax, along, axis.base});
    const TVec3 b = AxisLocalToWorld(axis, {box.acrossMin, along, axis.base});
    float from = 0, to = 0;
    Stretch(wall, marks[i].point, marks[i + 1].point, e, from, to);
    if (!(to - from > e)) continue;
    for (const auto& [p, q] : face.edges) {
      TVec3 x;
      if (IntersectSegments(a, b, p, q, x)) added |= AddRoofCut(wall, face.plane, face.record, from, to);
    }
  }
  return added;
}

// The class of the curved wall's cross-section at along x, by its two bottom corners.
TWallClass ClassAt(const TEntityRecord& wall, const TFace& face, double x) {
  const TWallAxis& axis = wall.Bound;
  const double half = axis.width / 2.0;
  const float along = static_cast<float>(x);
  const TVec3 p[2] = {AxisLocalToWorld(axis, {static_cast<float>(axis.dis + half), along, axis.base}),
                      AxisLocalToWorld(axis, {static_cast<float>(axis.dis - half), along, axis.base})};
  int c[2] = {ClassifyPointInSlab(face.record, p[0], true, kDropZ), ClassifyPointInSlab(face.record, p[1], true, kDropZ)};
  // Neither corner is on or inside the face, so this section isn't covered and is reported like
  // one the roof clears.
  if (c[0] < 0 && c[1] < 0) return kAbove;
  double z = 0;
  // The index of a corner that lies on the outline while the other is outside, or -1. Such a
  // section either just touches the face or reaches slightly into it.
  const int border = c[0] == 0 && c[1] < 0 ? 0 : c[1] == 0 && c[0] < 0 ? 1 : -1;
  if (border >= 0) {
    // For a wall 20 thick the corner is 10 from the centre line and the second try 9.8, on the
    // same side. If that point isn't inside, the wall merely touches the outline and isn't cut.
    const double sign = border == 0 ? 1 : -1;
    const TVec3 inward =
        AxisLocalToWorld(axis, {static_cast<float>(axis.dis + sign * kInwardShare * axis.width), along, axis.base});
    if (ClassifyPointInSlab(face.record, inward, true, kDropZ) != 1) return kAbove;
    z = PlaneHeight(face.plane, inward.x, inward.y);
  } else if (c[0] < 0 || c[1] < 0) {
    // With one corner covered, only that corner has a meaningful roof height; with both, the mean
    // of the two is taken.
    const TVec3& in = c[0] < 0 ? p[1] : p[0];
    z = PlaneHeight(face.plane, in.x, in.y);
  } else {
    z = (PlaneHeight(face.plane, p[0].x, p[0].y) + PlaneHeight(face.plane, p[1].x, p[1].y)) / 2;
  }
  // The limits differ from those for straight walls: a plane exactly at the top is kCut here, and
  // one exactly at the base is kBelow.
  if (axis.base < z && z <= axis.hite) return kCut;
  if (z > axis.hite) return kAbove;
  return kBelow;
}

// Samples the wall's class every 100 along its axis and, when it changes, halves the step to find
// the place. A stretch is kept open in s, lead and previous, and turned into an item when its
// class ends. A class that comes and goes between two samples is not seen.
bool CutCurvedWall(TEntityRecord& wall, TFace& face) {
  const double front = wall.Bound.front;
  bool added = false;
  const auto add = [&](const TPlane& plane, double from, double to) {
    // The march probes beyond both ends of the wall, so the stretch is brought back within them
    // before it is added.
    from = std::max(from, double{wall.Bound.back});
    to = std::min(to, front);
    if (from < to)
      added |= AddRoofCut(wall, plane, face.record, static_cast<float>(from), static_cast<float>(to));
  };
  // Starting before the wall lets a cut reach its very start. The first probe is at back + 90; if
  // that is covered all the way, the halving walks x back to about back - 9.2, and add clips this
  // to back.
  double s = wall.Bound.back - kMarchLeadIn;
  double h = kMarchStep;
  double x = s + kMarchStep;
  double lead = h;  // the step with which s was found: a stretch starts that much before it
  TWallClass previous = kAbove;
  for (int guard = 0; guard < kMarchLimit && x <= front + 2 * kMarchStep; ++guard) {
    TWallClass now = ClassAt(wall, face, x);
    if (now != previous) {
      // Seven halvings bring the step from 100 to about 0.78. x moves on while it still sees the
      // old class and back once it sees another, closing in on the change.
      while (h > 1) {
        h /= 2;
        x += ClassAt(wall, face, x) == previous ? h : -h;
      }
      // The change is taken on its far side.
      if (ClassAt(wall, face, x) == previous) x += h;
      now = ClassAt(wall, face, x);
    }
    // Taken after the halving, which can bring x back onto the wall. A wall 50 long is first
    // probed at 90, beyond its end; a change found there is followed back, and the march goes on
    // to close the stretch.
    const bool past = x > front;
    // Nothing is open, so there is nothing to add: s just follows x until a covered section
    // begins.
    if (previous == kAbove) {
      s = x;
      lead = h;
      previous = now;
    } else if (now != previous || past) {
      // A stretch ends where its class does: it is cut to there and no further.
      add(previous == kCut ? face.plane : BasePlane(wall), s - lead, x);
      s = x;
      lead = h;
      previous = now;
    }
    if (past) break;
    h = kMarchStep;
    x += h;
  }
  return added;
}

// ---- The layers ---------------------------------------------------------------------------------

bool LayerKindIs(const TLayerRecord& layer, std::string_view kind) {
  TShortString zone, k, suffix;
  return GetLayerZone(layer, zone, 8, k, 8, suffix, 8) && k.View() == kind;
}

// The current zone's roof layer and the construction layers to work on, in list order.
bool ChooseLayers(TLayerRecord& roof, std::vector<TEntityAddress>& layers) {
  TShortString zone, kind;
  if (!GetCurrentZone(zone, kind)) return false;
  // Without a roof layer neither command does anything, the removal included.
  if (!FindZoneLayer(roof, zone.View(), "ROF", false)) return false;
  if (CommandsOnAllLayers()) {
    ForEachListLayer([&](TEntityAddress at, const TLayerRecord& layer) {
      if (layer.Visible && LayerKindIs(layer, "CON")) layers.push_back(at);
      return true;
    });
  } else {
    // A current layer of another kind leaves the list empty, which isn't a failure: the command
    // then runs over no layers.
    TLayerRecord current;
    if (ReadLayer(DrawingSettings().CurrentLayer(), current) && LayerKindIs(current, "CON"))
      layers.push_back(current.addr);
  }
  return true;
}

// Gathers the addresses before anything is changed, so callers can add and remove items with no
// filter walk under way. A record that can't be read ends the walk, because the next address is
// found from it; the walls found so far are still returned.
std::vector<TEntityAddress> WallsOf(TEntityFilter& filter) {
  FilterAllowType(filter, static_cast<int>(TEntityType::wall));
  std::vector<TEntityAddress> walls;
  for (TEntityAddress at = FirstFilteredEntity(filter); !IsNilAddress(at);) {
    TEntityRecord r;
    if (!ReadEntity(r, at)) break;
    if (r.type == TEntityType::wall) walls.push_back(at);
    at = NextFilteredEntity(r, filter);
  }
  return walls;
}

std::vector<TEntityAddress> LayerWalls(TEntityAddress layer) {
  TEntityFilter f;
  InitEntityFilter(f);
  SetFilterLayer(f, layer);
  return WallsOf(f);
}

bool HasRoofCuts(const TEntityRecord& wall) {
  bool any = false;
  ForEachWallItem(wall, [&](const TEntityRecord& item) {
    // The flag is overwritten by every item visited, so the walk has to stop at the first roof cut
    // for the answer to stay true.
    any = item.type == TEntityType::wallRoof;
    return !any;
  });
  return any;
}

// The walls journalled in the running step: each once, before its items first change.
struct TJournalled {
  // Keyed by address and kept for the whole command, so a wall whose cuts were removed and which
  // then lies under several faces is still journalled once.
  std::set<std::uint32_t> walls;
  void Before(TEntityRecord& wall) {
    if (walls.insert(AddressKey(wall.addr)).second) JournalEntityBeforeChange(wall);
  }
};

bool Broken() { return BreakPort().CheckBreak() != kBreakNone; }

// The walls' cuts removed, each wall journalled first. False when a break stopped it.
bool RemoveLayerCuts(TEntityAddress layer, TJournalled& journal) {
  for (TEntityAddress at : LayerWalls(layer)) {
    TEntityRecord wall;
    if (!ReadEntity(wall, at) || !HasRoofCuts(wall)) continue;
    journal.Before(wall);
    RemoveWallRoofCuts(wall);
  }
  return true;
}

std::vector<TEntityAddress> RoofFaces(const TLayerRecord& roof) {
  TEntityFilter f;
  InitEntityFilter(f);
  SetFilterLayer(f, roof.addr);
  std::vector<TEntityAddress> faces;
  for (TEntityAddress at = FirstFilteredEntity(f); !IsNilAddress(at);) {
    TEntityRecord r;
    if (!ReadEntity(r, at)) break;
    if (r.type == TEntityType::polygon || r.type == TEntityType::slab3d) faces.push_back(at);
    at = NextFilteredEntity(r, f);
  }
  return faces;
}

// False when a break stopped the computation.
bool ComputeLayerCuts(TEntityAddress layer, const std::vector<TEntityAddress>& faces, float offset,
                      TJournalled& journal) {
  for (TEntityAddress faceAt : faces) {
    TEntityRecord face;
    if (!ReadEntity(face, faceAt)) continue;
    // A slab's thickness with its sign, from its first corner to the thickness point: negative
    // when the body hangs below the outline. A polygon has none.
    const float t = face.type == TEntityType::slab3d ? face.thick.z - face.poly[0].z : 0;
    TPlane plane = PolygonPlane(face.poly, std::clamp<int>(face.npnts, 0, kMaxPolygonVertices));
    // Adding offset times c lowers the plane by the offset whichever way its normal points. For
    // (0, 0, 1, -2000) and an offset of 50, d becomes -1950 and the height 1950.
    plane.d = static_cast<float>(double{plane.d} + double{offset} * plane.c);
    // The outline is the slab's top here, so the plane goes down by the thickness to the
    // underside: with t = -200 the height 1950 becomes 1750.
    if (t < 0) plane.d = static_cast<float>(double{plane.d} - double{t} * plane.c);
    TVec3 outline[kMaxPolygonVertices];
    const int n = std::clamp<int>(face.npnts, 0, kMaxPolygonVertices);
    std::copy(face.poly, face.poly + n, outline);
    TEntityFilter f;
    InitEntityFilter(f);
    SetFilterLayer(f, layer);
    SetFilterPolygon(f, outline, static_cast<std::int16_t>(n));
    SetFilterCrossing(f);
    for (TEntityAddress at : WallsOf(f)) {
      TEntityRecord wall;
      // Read again for every face, so that the record includes the items stored for earlier faces.
      // It is journalled before the cutting because items are added there.
      if (!ReadEntity(wall, at)) continue;
      journal.Before(wall);
      if (CutWallUnderFace(wall, face, plane)) StoreWall(wall);
    }
    // Checked between faces, so a break never leaves a face's walls half done.
    if (Broken()) return false;
  }
  return true;
}

// Runs each over the chosen layers until it returns false; work done before that stays in the undo
// step. The view kind is saved here because ComputeRoofCuts changes it. Nothing is switched on
// before the layers are chosen, so the early return has nothing to put back.
template <class Each>
void ForChosenLayers(std::int16_t label, Each each) {
  TLayerRecord roof;
  std::vector<TEntityAddress> layers;
  if (!ChooseLayers(roof, layers)) return;
  SetGaugeHighlight(true);
  const std::int16_t viewKind = ViewState().ViewKind();
  BeginUndoStep();
  TJournalled journal;
  for (TEntityAddress layer : layers)
    if (!each(roof, layer, journal)) break;
  EndUndoStep(label);
  ViewState().SetViewKind(viewKind);
  SetGaugeHighlight(false);
}

}  // namespace roof_cuts
}  // namespace

using namespace roof_cuts;

void RemoveWallRoofCuts(TEntityRecord& wall) {
  for (TEntityRecord cut : WallItemsOf(wall, TEntityType::wallRoof)) {
    // The list holds copies taken before the first removal. Each item is fetched again, so that it
    // is unlinked with its present links and not those of the copy.
    TEntityRecord fresh;
    if (FetchEntity(fresh, cut.addr)) UnlinkWallItem(fresh, wall);
  }
  UpdateEntity(wall);
}

bool AddRoofCut(TEntityRecord& wall, const TPlane& plane, TEntityRecord& face, float from, float to) {
  if (std::fabs(double{to} - from) < Tolerance()) return false;
  // Must come before the face's index is copied into the cut, or the cut could name a face without
  // a number.
  EnsureEntityNumber(face);
  TEntityRecord cut;
  cut.type = TEntityType::wallRoof;
  // The cut takes over the wall's whole axis and narrows only its ends: a stretch given as 700 to
  // 200 is stored as 200 to 700.
  cut.Bound = wall.Bound;
  cut.Bound.back = std::min(from, to);
  cut.Bound.front = std::max(from, to);
  cut.plane1 = plane.a;
  cut.plane2 = plane.b;
  cut.plane3 = plane.c;
  cut.plane4 = plane.d;
  TLayerRecord layer;
  if (ReadLayer(face.layer, layer)) std::copy(layer.name, layer.name + kLayerNameLength, cut.LyrNm);
  cut.Index = face.index;
  cut.color = wall.color;
  return AddWallItem(cut, wall);
}

bool CutWallUnderFace(TEntityRecord& wall, TEntityRecord& face, const TPlane& plane) {
  TFace f = MakeFace(face, plane);
  return wall.Bound.curved == 0 ? CutStraightWall(wall, f) : CutCurvedWall(wall, f);
}

void RemoveRoofCuts() {
  ForChosenLayers(kRemoveRoofCutsLabel, [](const TLayerRecord&, TEntityAddress layer, TJournalled& journal) {
    ShowPromptMessage(kRemovingPrompt);
    RemoveLayerCuts(layer, journal);
    return !Broken();
  });
}

void ComputeRoofCuts(float offset) {
  ForChosenLayers(kComputeRoofCutsLabel, [offset](const TLayerRecord& roof, TEntityAddress layer, TJournalled& journal) {
    ViewState().SetViewKind(0);
    ShowPromptMessage(kRemovingPrompt);
    // The old cuts go first, so computing twice doesn't pile up items.
    RemoveLayerCuts(layer, journal);
    const std::vector<TEntityAddress> faces = RoofFaces(roof);
    // The old cuts are already gone at this point. Returning true lets the remaining layers have
    // theirs removed too.
    if (faces.empty()) {
      ShowInfoMessage(kEmptyRoofLayer);
      return true;
    }
    ShowPromptMessage(kComputingPrompt);
    if (!ComputeLayerCuts(layer, faces, offset, journal)) return false;
    ShowInfoMessage(kDoneMessage);
    return true;
  });
}

// ---- Mode 1118 ----------------------------------------------------------------------------------

namespace {
namespace roof_cuts_mode {

enum TRoofStep : std::int16_t { kLeave = 0, kMenu = 1, kOffset = 2, kGlobal = 3 };

// The mode's memory between requests. The offset lasts from one menu round to the next and is set
// to 0 on entering.
struct TRoofState {
  std::int16_t step;
  std::int16_t savedStep;
  float offset;
  TPointRequest request;
  TLengthRequest lengthBlock;
  std::int16_t pendingKey;
  std::int16_t globalWord;
};
static_assert(std::is_trivially_destructible_v<TRoofState>);

std::int16_t Ask(TRoofState& s) {
  std::int16_t result = kModeLeave;
  switch (s.step) {
    case kMenu:
      ClearKeyMenu();
      SetToggleKeyLabel(6, kAllLayersLabel, CommandsOnAllLayers(), true);
      SetKeyLabel(16, kOffsetLabel, true);
      SetKeyLabel(18, kRemoveRoofCutsLabel, true);
      SetKeyLabel(19, kComputeRoofCutsLabel, true);
      ShowExitKey();
      ShowMenuTitle(Msg(3083));
      ShowPromptMessage(kMenuPrompt);
      // A fresh request, so that the key of the last round can't be taken for a new one.
      s.request = TPointRequest{};
      RequestGetPoint(kKeepDisplayMode, s.request, result);
      return result;
    case kOffset:
      // The length is requested straight into the state, so Step has nothing to copy and just
      // returns to the menu.
      RequestGetLength(&s.offset, kOffsetPrompt, 0, s.lengthBlock, result);
      return result;
    case kGlobal:
      RequestGlobalCommand(s.pendingKey, s.globalWord, result);
      return result;
    default: s.step = kLeave; return kModeLeave;
  }
}

std::int16_t Step(TRoofState& s) {
  if (s.step == kOffset || s.step == kGlobal) {
    s.step = kMenu;
    return Ask(s);
  }
  if (s.request.kind != kPointKeyEnded) return Ask(s);
  // The numbers match the keys labelled in Ask. Key 20 sets kLeave, for which Ask's default case
  // returns kModeLeave.
  switch (FunctionKeyIndex(s.request.key)) {
    case 6: {
      bool on = CommandsOnAllLayers();
      ToggleWithMessage(on, kAllLayersOn, kAllLayersOff);
      SetCommandsOnAllLayers(on);
      LayerStatusPort().UpdateSwitchesBar();
      break;
    }
    case 16: s.step = kOffset; break;
    case 18: RemoveRoofCuts(); break;
    case 19: ComputeRoofCuts(s.offset); break;
    case 20: s.step = kLeave; break;
    // A key the menu doesn't know is passed on as a global command; the next Step brings the menu
    // back.
    default:
      s.savedStep = s.step;
      s.pendingKey = s.request.key;
      s.step = kGlobal;
      break;
  }
  return Ask(s);
}

std::int16_t Enter(TRoofState& s) {
  s.offset = 0;
  s.step = kMenu;
  return Ask(s);
}

void Cancel(TRoofState& s) { s.step = kLeave; }

}  // namespace roof_cuts_mode
}  // namespace

void RegisterRoofCutsMode() {
  using namespace roof_cuts_mode;
  RegisterMode(kRoofCutsMode, DefineMode<TRoofState, void>(Enter, Step, Cancel));
}

}  // namespace kv
