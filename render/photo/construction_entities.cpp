/*
 * Builds points, lines, polygons, arcs, texts and slabs as entity records and passes them through
 * one common step that stores them in a layer, draws them and can put them into a selection set. A
 * nil layer address stands for the current layer. Functions that take the slot vertex lists repeat
 * a figure on the pictures, using only the vertices known there. An arc reaches a picture through
 * an affine map computed from three point pairs. The adders of a single point, line, polygon or
 * text leave closing the layer's group to their caller, while most composite figures close it once
 * at their end.
 */
#include "render/photo/construction_entities.h"

#include <cmath>
#include <string>
#include <vector>

#include "database/access/entity_access.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/view_state.h"
#include "database/layers/layers.h"
#include "database/ports/display.h"
#include "database/records/child_records.h"
#include "database/records/entity_init.h"
#include "database/records/text_records.h"
#include "database/regions/polygon_triangulation.h"
#include "database/selection/selection_sets.h"
#include "database/store/record_store.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/message_numbers.h"
#include "geometry/arc_frames.h"
#include "geometry/arc_construction.h"
#include "geometry/constants.h"
#include "geometry/matrices.h"
#include "render/photo/photo_settings.h"

namespace kv {
namespace {
namespace construction_entities_unit {

constexpr std::int16_t kPointStyle = 2;
constexpr std::int16_t kPointSize = 5;
constexpr std::int16_t kTextAttributeFlags = 8;
constexpr std::int16_t kFaceEdgesVisible = 4;

TEntityAddress Target(TEntityAddress layer) {
  return IsNilAddress(layer) ? DrawingSettings().CurrentLayer() : layer;
}

// The echo attributes with the caller's colour.
TEntityStyle EchoStyle(std::int16_t colour) {
  TEntityStyle style = CurrentEntityStyle();
  style.color = colour;
  return style;
}

// Stored, drawn and put into the set; a refusal is reported and nothing is drawn.
bool Store(TEntityRecord& record, const TEntityStyle& style, TEntityAddress layer, int set) {
  // Storing comes first because a refused record must not appear on the screen or in a set. Set 0
  // means no set.
  if (!AddEntity(record, style, Target(layer))) {
    ReportEntityNotStored();
    return false;
  }
  EditDisplayPort().DrawEntity(record, kDrawDraw);
  if (set > 0) AddToSelectionSet(set, record);
  return true;
}

void CloseBatch(TEntityAddress layer = NilAddress()) { CloseLayerGroup(Target(layer)); }

// Compares exactly, without a tolerance: a point is found again only by the very coordinates it
// was stored with, not by values recomputed with other rounding.
bool SameVec(const TVec3& a, const TVec3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// The kAnySelectionSet bit lets a record through whatever sets it is in; without it the record
// must belong to a set named by the flags.
bool Counts(const TEntityRecord& record, std::uint16_t setFlags) {
  return (setFlags & kAnySelectionSet) != 0 || IsInSelectionSet(setFlags, record);
}

// Every entity of the layer that the test picks, taken off the screen and deleted.
template <class Pick>
int DeleteWhere(TEntityAddress layer, Pick pick) {
  TLayerRecord l;
  if (!ReadLayer(Target(layer), l)) return 0;
  // The picks are collected before anything is deleted, so that the walk along next does not
  // depend on records that are already gone. An unreadable record ends the walk, but the picks
  // made up to there are still deleted.
  std::vector<TEntityRecord> doomed;
  for (TEntityAddress at = l.first; !IsNilAddress(at);) {
    TEntityRecord r;
    if (!ReadEntity(r, at)) break;
    if (pick(r)) doomed.push_back(r);
    at = r.next;
  }
  int deleted = 0;
  for (const TEntityRecord& r : doomed) {
    EditDisplayPort().DrawEntity(r, kDrawErase);
    // Only deletions that succeed are counted, so the result can be smaller than the number of
    // picks.
    if (DeleteEntity(r)) ++deleted;
  }
  return deleted;
}

// An index out of range counts as unknown, so callers may ask for k - 1 or a computed corner
// without a check of their own. They must ask before reading vertices, which is indexed unchecked.
bool Known(const TSlotVertexList& list, int k) {
  return k >= 0 && k < kPhotoVertexMax && list.known[std::size_t(k)] != 0;
}

TVec3 Sub(const TVec3& a, const TVec3& b) { return MakeVec(a.x - b.x, a.y - b.y, a.z - b.z); }
TVec3 Cross(const TVec3& a, const TVec3& b) {
  return MakeVec(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
// The squares are formed in double, so large float coordinates do not overflow.
double Norm(const TVec3& v) { return std::sqrt(double{v.x} * v.x + double{v.y} * v.y + double{v.z} * v.z); }

// The arc's points from its frame (segments per turn: the view state's circle resolution).
int ArcPoints(int kind, const TMat4& frame, float start, float end, float radius, TVec3 (&points)[kArcPolygonPoints]) {
  std::int16_t count = 0;
  // A curve division below 4 is raised to 4. The end point goes into points[0] and the start point
  // into points[1], the same end-before-start order as in the angle arguments below and in
  // ArcFigure's call.
  const int n = std::max<int>(4, ViewState().CurveDivision());
  points[0] = ArcPoint(frame, radius, end);
  points[1] = ArcPoint(frame, radius, start);
  ArcPolygon(kind, points, count, frame, n, end, start, radius);
  return count;
}

struct TArcFigure {
  TMat4 frame{};
  TVec3 centre{};
  float start = 0, end = 0, radius = 0;
};

// Fails when the three points fix no circle. For kind 5 they serve only to find the circle: its
// frame, radius and centre stay, and the angles become a full turn.
bool ArcFigure(int kind, const TVec3& a, const TVec3& b, const TVec3& c, TArcFigure& arc) {
  if (!ArcThroughThreePoints(a, b, c, arc.frame, arc.end, arc.start, arc.radius, arc.centre)) return false;
  if (kind == 5) {
    arc.start = 0;
    arc.end = static_cast<float>(2 * Pi);
  }
  return true;
}

// Mode 0 stores one arc record, mode 1 a polygon, any other mode separate lines. The colour is
// used only in mode 0; the other two take the current style, which agrees because
// AddArcThroughPoints passes the current colour.
void MakeArc(int kind, int mode, const TArcFigure& arc, std::int16_t colour, bool closed) {
  if (mode == 0) {
    TEntityRecord r;
    InitEntityRecord(r, TEntityType::arc3d);
    r.modmat = arc.frame;
    r.division = ViewState().CurveDivision();
    r.rad = arc.radius;
    r.bang = arc.start;
    r.eang = arc.end;
    r.clos = closed;
    Store(r, EchoStyle(colour), NilAddress(), 0);
    return;
  }
  TVec3 points[kArcPolygonPoints];
  const int count = ArcPoints(kind == 5 ? 5 : 4, arc.frame, arc.start, arc.end, arc.radius, points);
  if (count < 2) return;
  if (mode == 1) {
    std::uint8_t edges[kPhotoVertexMax];
    for (int i = 0; i < count; ++i) edges[i] = 1;
    // Flag i belongs to the edge from point i to the next, so the last one is the edge back to the
    // first point. An open arc of 5 points gets the flags 1 1 1 1 0.
    edges[count - 1] = closed ? 1 : 0;
    AddPolygonEntity(count, points, edges, NilAddress());
  } else {
    for (int i = 0; i + 1 < count; ++i) AddConstructionLineDefault(false, points[i], points[i + 1], NilAddress());
    if (closed) AddConstructionLineDefault(false, points[count - 1], points[0], NilAddress());
  }
}

}  // namespace construction_entities_unit
}  // namespace

using namespace construction_entities_unit;

// Slot numbers start at 1. A slot that is absent or has no station gives false and leaves
// projection as it was.
bool SeenFromStation(const TVec3 (&planePoints)[3], const TSlotVertexList& slotList, int n, TMat4& projection) {
  const TImageSlot* slot = ImageSlots().Slot(n);
  if (!slot || !slot->stationSet) return false;
  return ProjectThroughStation(planePoints, slotList, slot->station, projection);
}

bool AddConstructionPoint(const TVec3& p, TEntityAddress layer, std::int16_t colour, int set) {
  TEntityRecord r;
  InitEntityRecord(r, TEntityType::pt);
  r.mrkpnt = p;
  r.mrktyp = kPointStyle;
  r.mrksiz = kPointSize;
  return Store(r, EchoStyle(colour), layer, set);
}

bool AddConstructionPointDefault(const TVec3& p, TEntityAddress layer, std::int16_t colour) {
  return AddConstructionPoint(p, layer, colour, 0);
}

bool ConstructionPointExistsAt(const TVec3& p, TEntityAddress layer, std::uint16_t setFlags) {
  TLayerRecord l;
  if (!ReadLayer(Target(layer), l)) return false;
  for (TEntityAddress at = l.first; !IsNilAddress(at);) {
    TEntityRecord r;
    if (!ReadEntity(r, at)) break;
    if (r.type == TEntityType::pt && SameVec(r.mrkpnt, p) && Counts(r, setFlags)) return true;
    at = r.next;
  }
  return false;
}

// Takes out every matching point, duplicates at the same place included, and returns how many were
// deleted.
int DeleteConstructionPointsAt(const TVec3& p, TEntityAddress layer, std::uint16_t setFlags) {
  return DeleteWhere(layer, [&](const TEntityRecord& r) {
    return r.type == TEntityType::pt && SameVec(r.mrkpnt, p) && Counts(r, setFlags);
  });
}

// The filled record is handed back through the reference, for callers that go on working with the
// new line. The flag twoD only chooses the entity type; z is copied either way.
bool AddLineEntity(bool twoD, const TVec3& p, const TVec3& q, TEntityRecord& record, int set, TEntityAddress layer) {
  InitEntityRecord(record, twoD ? TEntityType::line : TEntityType::line3);
  record.pt1 = p;
  record.pt2 = q;
  return Store(record, CurrentEntityStyle(), layer, set);
}

bool AddConstructionLine(bool twoD, const TVec3& p, const TVec3& q, int set, TEntityAddress layer) {
  TEntityRecord r;
  return AddLineEntity(twoD, p, q, r, set, layer);
}

bool AddConstructionLineDefault(bool twoD, const TVec3& p, const TVec3& q, TEntityAddress layer) {
  return AddConstructionLine(twoD, p, q, 0, layer);
}

int DeleteConstructionLines(TEntityAddress layer, std::uint16_t setFlags) {
  return DeleteWhere(layer, [&](const TEntityRecord& r) {
    return (r.type == TEntityType::line || r.type == TEntityType::line3) && Counts(r, setFlags);
  });
}

// Fewer than 3 or more than kPhotoVertexMax vertices give false without a message, unlike a
// refusal in Store. Null edgeFlags mark every edge.
bool AddPolygonEntity(int n, const TVec3* vertices, const std::uint8_t* edgeFlags, TEntityAddress layer) {
  if (n < 3 || n > kPhotoVertexMax) return false;
  TEntityRecord r;
  InitEntityRecord(r, TEntityType::polygon);
  r.npnts = static_cast<std::int16_t>(n);
  for (int i = 0; i < n; ++i) {
    r.poly[i] = vertices[i];
    r.isln[i] = edgeFlags ? edgeFlags[i] != 0 : true;
  }
  return Store(r, CurrentEntityStyle(), layer, 0);
}

bool AddConstructionText(std::string_view text, const TVec3& p) {
  TEntityRecord r;
  InitEntityRecord(r, TEntityType::chars);
  r.start = p;
  r.txt = TShortString(text);
  InitTextStyle(r, 0);
  TEntityStyle style = CurrentEntityStyle();
  // Width and attributes are changed in a local copy, so the current style stays as it is for
  // later entities.
  style.width = DrawingSettings().Short(settings_at::kTextWidth);
  style.attr = kTextAttributeFlags;
  return Store(r, style, NilAddress(), 0);
}

void AddVertexPoints(const TVec3& p, int k, const TSlotVertexLists& lists, std::int16_t colour) {
  AddConstructionPointDefault(p, NilAddress(), colour);
  for (const TSlotVertexList& list : lists)
    if (Known(list, k)) AddConstructionPointDefault(list.vertices[std::size_t(k)], NilAddress(), colour);
  CloseBatch();
}

// Joins vertex k to the one before it on each picture where both are known. Vertex 0 has no
// predecessor, so k below 1 adds nothing and closes nothing.
void AddListLines(int k, const TSlotVertexLists& lists, TEntityAddress layer) {
  if (k < 1) return;
  for (const TSlotVertexList& list : lists)
    if (Known(list, k - 1) && Known(list, k))
      AddConstructionLineDefault(true, list.vertices[std::size_t(k - 1)], list.vertices[std::size_t(k)], layer);
  CloseBatch(layer);
}

void AddLoopLines(const TSlotVertexLists& lists, const TVec3* points) {
  AddConstructionLineDefault(false, points[0], points[1], NilAddress());
  for (const TSlotVertexList& list : lists)
    if (Known(list, 0) && Known(list, 1))
      AddConstructionLineDefault(true, list.vertices[0], list.vertices[1], NilAddress());
  CloseBatch();
}

// The last of the n entries is not used: n = 5 gives the corners 0 to 3. A list that knows them
// all gets one polygon, any other the lines between known neighbours; with corner 2 unknown these
// are 0-1 and 3-0.
void AddLoopsOfLists(int n, const TSlotVertexLists& lists) {
  const int m = n - 1;
  if (m < 2) return;
  for (const TSlotVertexList& list : lists) {
    bool all = true;
    for (int k = 0; k < m; ++k) all = all && Known(list, k);
    if (all) {
      AddPolygonEntity(m, list.vertices.data(), nullptr, NilAddress());
      continue;
    }
    for (int k = 1; k < m; ++k)
      if (Known(list, k - 1) && Known(list, k))
        AddConstructionLineDefault(true, list.vertices[std::size_t(k - 1)], list.vertices[std::size_t(k)], NilAddress());
    if (Known(list, m - 1) && Known(list, 0))
      AddConstructionLineDefault(true, list.vertices[std::size_t(m - 1)], list.vertices[0], NilAddress());
  }
}

// The corners are indices from 0 into the lists. If corner 1 is unknown, the edges 0-1 and 1-2
// drop out and only 2-0 can be drawn, provided its flag is set; the whole triangle keeps its flags
// in the polygon instead.
void AddTriangleOfLists(const int (&triangle)[3], const std::uint8_t (&edgeFlags)[3], const TSlotVertexLists& lists) {
  for (const TSlotVertexList& list : lists) {
    if (Known(list, triangle[0]) && Known(list, triangle[1]) && Known(list, triangle[2])) {
      const TVec3 v[3] = {list.vertices[std::size_t(triangle[0])], list.vertices[std::size_t(triangle[1])],
                          list.vertices[std::size_t(triangle[2])]};
      AddPolygonEntity(3, v, edgeFlags, NilAddress());
      continue;
    }
    for (int e = 0; e < 3; ++e) {
      const int a = triangle[e], b = triangle[(e + 1) % 3];
      if (edgeFlags[e] && Known(list, a) && Known(list, b))
        AddConstructionLineDefault(true, list.vertices[std::size_t(a)], list.vertices[std::size_t(b)], NilAddress());
    }
  }
}

// As in AddLoopsOfLists, n is one more than the corners used, and at least 3 corners are needed.
// Kind 0 stores a polygon, kind 2 its sides as lines, and kinds 1, 3 and 4 its triangles; of these
// three, kind 1 leaves the pictures out.
void AddVertexListShape(int kind, int n, const TVec3* vertices, const TSlotVertexLists& lists) {
  if (n <= 3 || n - 1 > kPhotoVertexMax) return;
  const int m = n - 1;
  switch (kind) {
    case 0:
      AddPolygonEntity(m, vertices, nullptr, NilAddress());
      AddLoopsOfLists(n, lists);
      break;
    case 2:
      // The remainder closes the loop: with m = 4 the last line runs from corner 3 to corner 0.
      for (int k = 0; k < m; ++k)
        AddConstructionLineDefault(false, vertices[k], vertices[(k + 1) % m], NilAddress());
      AddLoopsOfLists(n, lists);
      break;
    case 1:
    case 3:
    case 4: {
      TEntityRecord outline;
      InitEntityRecord(outline, TEntityType::polygon);
      outline.npnts = static_cast<std::int16_t>(m);
      for (int k = 0; k < m; ++k) {
        outline.poly[k] = vertices[k];
        outline.isln[k] = true;
      }
      const bool visible = FaceEdgeMode() == kFaceEdgesVisible;
      // Called once per triangle, so the return in the corner test skips just that triangle, in
      // space as well as on the pictures.
      TriangulatePolygon(outline, [&](const TEntityRecord& triangle, const TTriangleSourceMap& map) {
        // Only corners of the outline itself index the vertex list.
        for (int c = 0; c < 3; ++c)
          if (map.contour[c] != 0) return;
        // The source map counts vertices from 1, the lists from 0.
        const int corner[3] = {map.vertex[0] - 1, map.vertex[1] - 1, map.vertex[2] - 1};
        const std::uint8_t edges[3] = {std::uint8_t(visible), std::uint8_t(visible), std::uint8_t(visible)};
        AddPolygonEntity(3, triangle.poly, edges, NilAddress());
        if (kind != 1) AddTriangleOfLists(corner, edges, lists);
      });
      break;
    }
    default: break;
  }
  CloseBatch();
}

// c1 and c2 lie at p, c3 and c4 at q, with c1 and c3 on the right looking from p to q; a loop
// therefore runs c1, c2, c4, c3. For p = (0, 0), q = (10, 0) and width 2, band mode 1 puts the
// band at y 0 to 2, mode 3 at -2 to 0, and any other mode at -1 to 1.
void RectangleCorners(const TVec3& p, const TVec3& q, TVec3& c1, TVec3& c2, TVec3& c3, TVec3& c4, float width,
                      std::int16_t bandMode) {
  const double a = std::atan2(double{q.y} - p.y, double{q.x} - p.x) - Pi / 2;
  const TVec3 r = MakeVec(static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a)), 0);
  const auto scaled = [&](double f) { return MakeVec(static_cast<float>(r.x * f), static_cast<float>(r.y * f), 0); };
  TVec3 o1{}, o2{};
  if (bandMode == 1) {
    o2 = scaled(width);
  } else if (bandMode == 3) {
    o1 = scaled(width);
  } else {
    o1 = o2 = scaled(width / 2.0);
  }
  c1 = MakeVec(p.x + o1.x, p.y + o1.y, p.z);
  c2 = MakeVec(p.x - o2.x, p.y - o2.y, p.z);
  c3 = MakeVec(q.x + o1.x, q.y + o1.y, q.z);
  c4 = MakeVec(q.x - o2.x, q.y - o2.y, q.z);
  // Rounding in the sine and cosine can leave a tiny rest where 0 is meant, as for the cosine of
  // -90 degrees.
  SnapTinyVec(c1);
  SnapTinyVec(c2);
  SnapTinyVec(c3);
  SnapTinyVec(c4);
}

// The last entry of the outline is left out here too, so n = 5 stores 4 corners. The group is
// closed even when the record is refused.
bool AddSlabFromOutline(int n, const TVec3* vertices, const TVec3& thickness) {
  if (n <= 3 || n - 1 > kPhotoVertexMax) return false;
  TEntityRecord r;
  InitEntityRecord(r, TEntityType::slab3d);
  r.npnts = static_cast<std::int16_t>(n - 1);
  for (int k = 0; k < n - 1; ++k) {
    r.poly[k] = vertices[k];
    r.isln[k] = true;
  }
  r.slab = true;
  r.thick = thickness;
  const bool stored = Store(r, CurrentEntityStyle(), NilAddress(), 0);
  CloseBatch();
  return stored;
}

bool IsValidArcRecord(const TEntityRecord& arc, int kind) {
  return static_cast<int>(arc.type) == kind && arc.Radius > 0 && arc.Startang != arc.Endang && arc.num > 3;
}

// Collinear points give a message and false before anything is stored. True means that a circle
// was found; a refused entity is reported by Store and does not change the result.
bool AddArcThroughPoints(int kind, int mode, const TVec3 (&points)[3], const TSlotVertexLists& lists) {
  TArcFigure arc;
  if (!ArcFigure(kind, points[0], points[1], points[2], arc)) {
    ShowInfoMessage(Msg(kCollinearArcMessage));
    return false;
  }
  const bool closed = kind == 5 || PhotoClosingSwitch();
  const std::int16_t colour = CurrentEntityStyle().color;
  MakeArc(kind, mode, arc, colour, closed);
  for (int n = 1; n <= kImageSlots; ++n) {
    TMat4 projection;
    if (!SeenFromStation(points, lists[std::size_t(n - 1)], n, projection)) continue;
    // The circle seen on the picture: its frame carried on by the picture's map, an ellipse
    // through the three picked points. The unused normal row stays a unit row so that the frame
    // keeps an inverse.
    TArcFigure seen = arc;
    MulMatrix(arc.frame, projection, seen.frame);
    // The picture's map has a zero third column, so the product alone would be singular.
    seen.frame.m[8] = 0;
    seen.frame.m[9] = 0;
    seen.frame.m[10] = 1;
    seen.frame.m[11] = 0;
    seen.frame.m[14] = 0;
    seen.centre = TransformPoint(arc.centre, projection);
    // Mode 0 whatever the caller chose: the mapped frame describes the ellipse, so on a picture
    // one arc record is stored.
    MakeArc(kind, 0, seen, colour, closed);
  }
  CloseBatch();
  return true;
}

// The station serves only for the edge-on test; the map itself follows from the three plane points
// and the first three vertices of the list. On failure projection is not touched.
bool ProjectThroughStation(const TVec3 (&planePoints)[3], const TSlotVertexList& slotList, const TVec3& station,
                           TMat4& projection) {
  if (!Known(slotList, 0) || !Known(slotList, 1) || !Known(slotList, 2)) return false;
  const TVec3 e1 = Sub(planePoints[1], planePoints[0]), e2 = Sub(planePoints[2], planePoints[0]);
  const TVec3 n = Cross(e1, e2);
  const double area = Norm(n);
  // The limit grows with the edge lengths, so it bounds the sine of the angle between them; below
  // a product of 1 it stays at 1e-9. Written as a negated comparison, it also rejects NaN.
  if (!(area > 1e-9 * std::max(1.0, Norm(e1) * Norm(e2)))) return false;
  // Seen edge-on from the station the plane shows no figure.
  const TVec3 toStation = Sub(station, planePoints[0]);
  // The station's signed distance from the plane. At 1000 units from the first point it must be
  // more than 0.001 off the plane, on either side.
  const double along = (double{n.x} * toStation.x + double{n.y} * toStation.y + double{n.z} * toStation.z) / area;
  if (!(std::fabs(along) > 1e-6 * std::max(1.0, Norm(toStation)))) return false;
  const TVec3 f1 = Sub(slotList.vertices[1], slotList.vertices[0]), f2 = Sub(slotList.vertices[2], slotList.vertices[0]);
  // Three picture points in a line would flatten the figure: f1 = (1, 0) and f2 = (2, 0) give 0.
  if (!(std::fabs(double{f1.x} * f2.y - double{f1.y} * f2.x) > 1e-12)) return false;
  // The world point p0 + s e1 + t e2 (+ u n) goes to q0 + s f1 + t f2: with the dual basis of
  // (e1, e2, n) the map is linear in p - p0.
  const double det = double{e1.x} * (double{e2.y} * n.z - double{e2.z} * n.y) -
                     double{e1.y} * (double{e2.x} * n.z - double{e2.z} * n.x) +
                     double{e1.z} * (double{e2.x} * n.y - double{e2.y} * n.x);
  if (!(std::fabs(det) > 0)) return false;
  const TVec3 d1 = Cross(e2, n), d2 = Cross(n, e1);  // rows of the inverse, times det
  TMat4 m{};
  // Each row is the image of one world axis. With e1 = (2, 0, 0) and e2 = (0, 4, 0), n is (0, 0,
  // 8) and det 64, so the x row is 0.5 f1 and the y row 0.25 f2; a step of 2 along x thus gives
  // f1.
  for (int row = 0; row < 3; ++row) {
    const double s = (row == 0 ? d1.x : row == 1 ? d1.y : d1.z) / det;
    const double t = (row == 0 ? d2.x : row == 1 ? d2.y : d2.z) / det;
    m.m[4 * row + 0] = static_cast<float>(s * f1.x + t * f2.x);
    m.m[4 * row + 1] = static_cast<float>(s * f1.y + t * f2.y);
    m.m[4 * row + 2] = 0;
    m.m[4 * row + 3] = 0;
  }
  const TVec3 origin = slotList.vertices[0];
  m.m[12] = 0;
  m.m[13] = 0;
  m.m[15] = 1;
  // The first plane point goes through the linear part alone, so the shift must still be 0 here.
  // If it lands at (5, 0) and the list's first vertex is (7, 3), the shift becomes (2, 3).
  const TVec3 moved = TransformPoint(planePoints[0], m);
  m.m[12] = origin.x - moved.x;
  m.m[13] = origin.y - moved.y;
  m.m[14] = 0;
  projection = m;
  return true;
}

// The x axis runs from the first point to the second, z is the plane's normal, and y points to the
// side of the third point. For (0, 0, 0), (2, 0, 0) and (1, 3, 0) they are the world axes, with
// the origin at the first point.
bool PlaceTextOnPlane(const TVec3 (&planePoints)[3], TMat4& frame) {
  const TVec3 x = Sub(planePoints[1], planePoints[0]);
  const TVec3 z = Cross(x, Sub(planePoints[2], planePoints[0]));
  const double lx = Norm(x), lz = Norm(z);
  // Rejects coinciding first points and a third point practically on their line; lz / lx is its
  // distance from that line. The frame is then left unchanged.
  if (!(lx > 0) || !(lz > 1e-9 * lx * lx)) return false;
  const TVec3 ux = MakeVec(float(x.x / lx), float(x.y / lx), float(x.z / lx));
  const TVec3 uz = MakeVec(float(z.x / lz), float(z.y / lz), float(z.z / lz));
  const TVec3 uy = Cross(uz, ux);
  frame = TMat4{{ux.x, ux.y, ux.z, 0, uy.x, uy.y, uy.z, 0, uz.x, uz.y, uz.z, 0, planePoints[0].x, planePoints[0].y,
                 planePoints[0].z, 1}};
  return true;
}

}  // namespace kv
