#include "database/records/entity_transform.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>

#include "database/access/entity_access.h"
#include "database/access/extents.h"
#include "database/drawing/drawing_state.h"
#include "database/layers/layers.h"
#include "database/ports/building.h"
#include "database/ports/symbols.h"
#include "database/records/attributes.h"
#include "database/records/child_records.h"
#include "database/records/entity_init.h"
#include "database/records/holes.h"
#include "database/records/path_chains.h"
#include "database/records/path_segments.h"
#include "database/records/sub_contours.h"
#include "database/records/wall_items.h"
#include "geometry/angles.h"
#include "geometry/constants.h"
#include "geometry/matrices.h"
#include "geometry/single.h"
#include "geometry/wall_axis.h"

namespace kv {
namespace {

// The drawing setting that turns mirrored texts to read from left to right (a byte).
constexpr int kReadableMirroredTexts = 79;

// Beyond this sweep short of a full turn an arc's end points lie too close together for its bulge
// to say anything: such an arc is carried like a circle.
constexpr double kFullTurnTolerance = 1e-4;

// A layer that the record names and that can be read protects the record when it may not be
// edited; a nil or unreadable layer protects nothing.
bool MayChange(const TEntityRecord& record) {
  if (IsNilAddress(record.layer)) return true;
  TLayerRecord layer;
  if (!ReadLayerIn(RecordStoreOf(record), record.layer, layer)) return true;
  return IsLayerEditable(layer);
}

// A count as stored, held to its array bound, so that a damaged record cannot send a loop past it.
int StoredCount(int n, int max) { return std::clamp(n, 0, max); }

// ---- Plain arithmetic of the three simple operations ---------------------------------------------

void Move2D(TVec3& p, const TVec3& d) {
  p.x = Single(double{p.x} + d.x);
  p.y = Single(double{p.y} + d.y);
}

void Move3D(TVec3& p, const TVec3& d) {
  Move2D(p, d);
  p.z = Single(double{p.z} + d.z);
}

void MoveHeights(TEntityRecord& r, float dz) {
  r.base = Single(double{r.base} + dz);
  r.hite = Single(double{r.hite} + dz);
}

// A turn about the vertical axis through (cx, cy): x' = x c + y s + tx, y' = -x s + y c + ty with
// c = cos(-angle), s = sin(-angle).
struct TTurn {
  double c = 1, s = 0, tx = 0, ty = 0;

  explicit TTurn(const TEntityRotation& rotation) {
    c = std::cos(-double{rotation.angle});
    s = std::sin(-double{rotation.angle});
    const double cx = rotation.centre.x, cy = rotation.centre.y;
    tx = cx - (cx * c + cy * s);
    ty = cy - (-cx * s + cy * c);
  }
  void Apply(TVec3& p) const {
    const double x = p.x, y = p.y;
    p.x = Single(x * c + y * s + tx);
    p.y = Single(-x * s + y * c + ty);
  }
};

// Adds the angle and brings the result below 2pi; a result below 0 stays as it is.
void TurnAngle(float& a, float by) {
  float v = Single(double{a} + by);
  if (!std::isfinite(v)) v = 0;
  if (std::fabs(v) > 1000.0f) v = Single(std::fmod(double{v}, double{TwoPi}));
  while (v >= TwoPi) v = Single(double{v} - TwoPi);
  a = v;
}

float ScaleValue(float v, float c, float f) { return Single(double{v} * f - (double{c} * f - c)); }

void Scale2D(TVec3& p, const TVec3& c, const TVec3& f) {
  p.x = ScaleValue(p.x, c.x, f.x);
  p.y = ScaleValue(p.y, c.y, f.y);
}

void Scale3D(TVec3& p, const TVec3& c, const TVec3& f) {
  Scale2D(p, c, f);
  p.z = ScaleValue(p.z, c.z, f.z);
}

void ScaleHeights(TEntityRecord& r, const TVec3& c, const TVec3& f) {
  r.base = ScaleValue(r.base, c.z, f.z);
  r.hite = ScaleValue(r.hite, c.z, f.z);
}

void ScaleBy(float& v, float f) { v = Single(double{v} * f); }

// ---- Children and attributes -------------------------------------------------------------------

// Every vertex of the polyline's own outline and of each of its voids, each written back after the
// change. Walks end at a vertex or void that cannot be read.
template <class Change>
void ChangePolylineVertices(const TEntityRecord& record, Change&& change) {
  TRecordStore& store = RecordStoreOf(record);
  const std::int32_t limit = PathWalkLimit(store);
  auto outline = [&](TEntityAddress head) {
    TEntityAddress at = head;
    for (std::int32_t i = 0; i < limit && !IsNilAddress(at); ++i) {
      TPathCursor cursor;
      if (!ReadPathVertexIn(cursor, at, head, store)) return;
      change(cursor);
      WritePathVertex(cursor);
      at = cursor.next;
    }
  };
  outline(record.firstVertex);
  TEntityAddress at = record.firstVoid;
  for (std::int32_t i = 0; i < StoreWalkLimit(store) && !IsNilAddress(at); ++i) {
    TEntityRecord contour;
    if (!ReadSubContour(contour, at, store)) return;
    outline(contour.firstVertex);
    at = contour.next;
  }
}

// Every visible attribute of the record, each written back after the change.
template <class Change>
void ChangeVisibleAttributes(const TEntityRecord& record, Change&& change) {
  TRecordStore& store = RecordStoreOf(record);
  const std::int32_t limit = StoreWalkLimit(store);
  TEntityAddress at = record.attrHead;
  for (std::int32_t i = 0; i < limit && !IsNilAddress(at); ++i) {
    TAttributeRecord attribute;
    if (!ReadAttributeIn(attribute, store, at)) return;
    at = NextAttribute(attribute);
    if (!attribute.visible) continue;
    change(attribute);
    WriteAttribute(attribute);
  }
}

// The openings and junctions of a wall, each written back after the change; dimension links and
// roof links stay.
template <class Change>
void ChangeWallItems(const TEntityRecord& wall, Change&& change) {
  ForEachWallItem(wall, [&](const TEntityRecord& item) {
    if (item.type == TEntityType::wallOpen || item.type == TEntityType::walljunc) {
      TEntityRecord changed = item;
      change(changed);
      WriteEntityPieces(changed);
    }
    return true;
  });
}

void FollowHatch(const TEntityRecord& record, const TMat4& m) {
  if (record.hatched) HatchHeaderPort().TransformHatchHeader(record, m);
}

// ---- The matrix ----------------------------------------------------------------------------------

void TransformXY(TVec3& p, const TMat4& m) { ProjectPointXY(p, m, p); }
void TransformXYZ(TVec3& p, const TMat4& m) { p = TransformPoint(p, m); }

// base and hite carried along z by whatever fields of the type hold them.
void TransformHeights(TEntityRecord& r, const TMat4& m) {
  TEntityHeightsPort& heights = EntityHeightsPort();
  const float base = heights.GetEntityBaseZ(r);
  const float top = heights.GetEntityTopZ(r);
  heights.SetEntityBaseZ(r, TransformZ(base, m));
  heights.SetEntityTopZ(r, TransformZ(top, m));
}

// The scale of lengths in the plan: circles and full arcs take it, as the bulges of arcs do.
float PlanScale(const TMat4& m) { return MatrixScaleFactor(m, false); }

// An arc whose ends meet (or nearly): its centre and radius carried like a circle's, its start
// direction turned with the plan, its sweep kept; a mirror runs it the other way.
void TransformFullArc(TEntityRecord& r, const TMat4& m, bool mirroring, float start, float end) {
  const double sweep = double{end} - start;
  TVec3 onArc = r.Center;
  AddPolar(r.Center, std::fabs(r.Radius) > Epsilon ? r.Radius : 1.0f, start, onArc.x, onArc.y);
  TransformXY(r.Center, m);
  TransformXY(onArc, m);
  ScaleBy(r.Radius, PlanScale(m));
  const float direction = DirectionAngle(r.Center, onArc);
  if (sweep >= double{TwoPi} - 1e-5) {
    // Equal ends make the full turn; a sum of 2pi could round onto the start again.
    r.Startang = r.Endang = direction;
  } else if (mirroring) {
    r.Endang = direction;
    r.Startang = Single(direction - sweep);
  } else {
    r.Startang = direction;
    r.Endang = Single(direction + sweep);
  }
  NormaliseArcAngles(r.Startang, r.Endang);
}

void TransformArc(TEntityRecord& r, const TMat4& m, bool mirroring) {
  float start = r.Startang, end = r.Endang;
  NormaliseArcAngles(start, end);
  if (double{end} - start >= double{TwoPi} - kFullTurnTolerance) {
    TransformFullArc(r, m, mirroring, start, end);
    return;
  }
  TVec3 p0, p1;
  float bulge = 0;
  BulgeFromArc(r.Center, true, start, end, r.Radius, p0, p1, bulge);
  TransformXY(p0, m);
  TransformXY(p1, m);
  if (mirroring) bulge = -bulge;
  TArcOfBulge arc;
  ArcFromBulge(p0, p1, bulge, arc);
  r.Center.x = arc.centre.x;
  r.Center.y = arc.centre.y;
  r.Radius = arc.radius;
  r.Startang = arc.startAngle;
  r.Endang = arc.endAngle;
  if (mirroring) std::swap(r.Startang, r.Endang);
  NormaliseArcAngles(r.Startang, r.Endang);
}

void TransformEllipse(TEntityRecord& r, const TMat4& m, bool mirroring) {
  // The end of the first axis gives its new direction; a degenerate axis is probed at unit length.
  const float reach = std::fabs(r.rads.x) > Epsilon ? r.rads.x : 1.0f;
  TVec3 axisEnd = r.cent;
  AddPolar(r.cent, reach, r.ang3, axisEnd.x, axisEnd.y);
  TransformXY(r.cent, m);
  TransformXY(axisEnd, m);
  r.ang3 = DirectionAngle(r.cent, axisEnd);
  if (mirroring) {
    const float ang1 = r.ang1, ang2 = r.ang2;
    r.ang1 = Single(double{TwoPi} - ang2);
    r.ang2 = Single(double{TwoPi} - ang1);
  }
}

// A text's start and direction carried by the matrix; mirrored, it starts at the image of its
// baseline's end and runs back, unless the readable setting turns a text that would run leftwards
// to read from the image of its start.
void PlaceTransformedText(TEntityRecord& t, const TMat4& m, bool mirroring) {
  const float width = TextWidthOf(t.txt, t.fontNum, t.txtsiz, t.aspect);
  // Without a width (no font, no text) the direction is probed at unit length.
  const float reach = width > Epsilon ? width : 1.0f;
  TVec3 end = t.start, probe = t.start;
  AddPolar(t.start, width, t.ang, end.x, end.y);
  AddPolar(t.start, reach, t.ang, probe.x, probe.y);
  TVec3 start = t.start;
  TransformXY(start, m);
  TransformXY(end, m);
  TransformXY(probe, m);
  if (!mirroring) {
    t.ang = DirectionAngle(start, probe);
    t.start = start;
    return;
  }
  t.ang = DirectionAngle(probe, start);
  t.start = end;
  float wrapped = t.ang;
  WrapAngle(wrapped);
  if (DrawingSettings().Flag(kReadableMirroredTexts) && wrapped > HalfPi && wrapped <= ThreeHalfPi) {
    TurnAngle(wrapped, Pi);
    t.ang = wrapped;
    // Turned, it reads from the image of its start, moved down by its height across the baseline.
    const double drop = double{t.txtsiz} * std::cos(double{t.slant});
    t.start.x = Single(start.x + drop * std::sin(double{t.ang}));
    t.start.y = Single(start.y - drop * std::cos(double{t.ang}));
  }
}

void TransformPolygon(TEntityRecord& r, const TMat4& m) {
  ForEachHole(RecordStoreOf(r), r.firstHole, [&](const TEntityRecord& hole) {
    TEntityRecord changed = hole;
    for (int i = 0; i < StoredCount(changed.npnts, kMaxPolygonVertices); ++i) TransformXYZ(changed.poly[i], m);
    TransformXYZ(changed.thick, m);
    WriteHoleRecord(changed);
    return true;
  });
  for (int i = 0; i < StoredCount(r.npnts, kMaxPolygonVertices); ++i) TransformXYZ(r.poly[i], m);
  TransformXYZ(r.thick, m);
}

void TransformGeometry(TEntityRecord& r, const TMat4& m, bool withAttributes) {
  const bool mirroring = IsMirroring2D(m);
  switch (r.type) {
    case TEntityType::line:
      TransformXY(r.pt1, m);
      TransformXY(r.pt2, m);
      TransformHeights(r, m);
      break;
    case TEntityType::circle:
      TransformXY(r.Center, m);
      ScaleBy(r.Radius, PlanScale(m));
      TransformHeights(r, m);
      break;
    case TEntityType::arc:
      TransformArc(r, m, mirroring);
      TransformHeights(r, m);
      break;
    case TEntityType::ellipse:
      TransformEllipse(r, m, mirroring);
      TransformHeights(r, m);
      break;
    case TEntityType::chars:
      PlaceTransformedText(r, m, mirroring);
      TransformHeights(r, m);
      break;
    case TEntityType::pt: TransformXYZ(r.mrkpnt, m); break;
    case TEntityType::line3:
    case TEntityType::auxline:
      TransformXYZ(r.pt1, m);
      TransformXYZ(r.pt2, m);
      break;
    case TEntityType::symbol:
    case TEntityType::xref:
    case TEntityType::arc3d:
    case TEntityType::cylin3d:
    case TEntityType::cone3d:
    case TEntityType::torus3d:
    case TEntityType::dome3d:
    case TEntityType::trunc3d:
    case TEntityType::revsurf: MulMatrix(r.modmat, m, r.modmat); break;
    case TEntityType::polygon:
    case TEntityType::slab3d: TransformPolygon(r, m); break;
    case TEntityType::contour:
      for (int i = 0; i < StoredCount(r.cnpnt, kMaxContourKnots); ++i) TransformXYZ(r.cknot[i], m);
      if (r.cmode == 2) {
        TransformXYZ(r.ctang1, m);
        TransformXYZ(r.ctang2, m);
      }
      break;
    case TEntityType::bezsurf:
      for (auto& row : r.bez) {
        for (TVec3& p : row) TransformXYZ(p, m);
      }
      break;
    case TEntityType::skewbox:
      for (TVec3* p : {&r.spnt1, &r.spnt2, &r.spnt3, &r.spnt4}) TransformXYZ(*p, m);
      break;
    case TEntityType::polyline:
      ChangePolylineVertices(r, [&](TPathCursor& vertex) {
        TransformXY(vertex.pnt, m);
        if (mirroring && vertex.kind == kSegmentArc) vertex.bulge = -vertex.bulge;
      });
      TransformHeights(r, m);
      break;
    case TEntityType::rohbau:
      for (TVec3* p : {&r.rbFront1, &r.rbFront2, &r.rbBack1, &r.rbBack2}) TransformXYZ(*p, m);
      break;
    case TEntityType::wall:
      r.Bound = TransformAxis(r.Bound, m);
      ChangeWallItems(r, [&](TEntityRecord& item) { TransformEntity(item, m, false, withAttributes); });
      break;
    case TEntityType::wallOpen: r.Bound = TransformAxis(r.Bound, m); break;
    case TEntityType::walljunc:
      r.Bound = TransformAxis(r.Bound, m);
      r.Surf = TransformAxis(r.Surf, m);
      break;
    default: break;  // 3, 9, 10, 15, 35 to 37: taken apart by ApplyTransformDescriptor
  }
}

}  // namespace

bool IsTakenWhole(TEntityType type) {
  switch (type) {
    case TEntityType::line:
    case TEntityType::circle:
    case TEntityType::arc:
    case TEntityType::ellipse:
    case TEntityType::chars:
    case TEntityType::polyline: return true;
    default: return IsSpatialType(type);
  }
}

bool MoveEntity(TEntityRecord& r, const TVec3& d) {
  if (!MayChange(r)) return false;
  switch (r.type) {
    case TEntityType::line:
      Move3D(r.pt1, d);
      Move3D(r.pt2, d);
      break;
    case TEntityType::circle:
    case TEntityType::arc:
      Move2D(r.Center, d);
      MoveHeights(r, d.z);
      break;
    case TEntityType::bezier:
    case TEntityType::bSpline:
      for (int i = 0; i < StoredCount(r.num, kMaxControlPoints); ++i) Move2D(r.control[i], d);
      MoveHeights(r, d.z);
      break;
    case TEntityType::ellipse:
      Move2D(r.cent, d);
      MoveHeights(r, d.z);
      break;
    case TEntityType::chars:
      Move2D(r.start, d);
      MoveHeights(r, d.z);
      break;
    case TEntityType::disTxt:
      for (TVec3* p : {&r.dmpt1, &r.dmpt2, &r.dmpt3, &r.dmtxtpt, &r.frstpt}) Move2D(*p, d);
      MoveHeights(r, d.z);
      if (r.dmldr) {
        for (int i = 0; i < StoredCount(r.dmlpts, kMaxLeaderPoints); ++i) Move2D(r.dmldrpt[i], d);
      }
      break;
    case TEntityType::property: Move3D(r.prop_strt, d); break;
    case TEntityType::polyline:
      MoveHeights(r, d.z);
      ChangePolylineVertices(r, [&](TPathCursor& vertex) { Move3D(vertex.pnt, d); });
      break;
    case TEntityType::wall:
      r.Bound = TranslateAxis(r.Bound, d);
      ChangeWallItems(r, [&](TEntityRecord& item) { MoveEntity(item, d); });
      break;
    case TEntityType::wallOpen: r.Bound = TranslateAxis(r.Bound, d); break;
    case TEntityType::walljunc:
      r.Bound = TranslateAxis(r.Bound, d);
      r.Surf = TranslateAxis(r.Surf, d);
      break;
    case TEntityType::wallDim: break;
    default: TransformEntity(r, MakeTranslation(d.x, d.y, d.z), false, false); break;
  }
  ChangeVisibleAttributes(r, [&](TAttributeRecord& a) { Move3D(a.positn, d); });
  FollowHatch(r, MakeTranslation(d.x, d.y, d.z));
  return true;
}

bool RotateEntity(TEntityRecord& r, TEntityRotation& rotation) {
  rotation.centre.z = 0;
  if (!MayChange(r)) return false;
  const TTurn turn(rotation);
  const float angle = rotation.angle;
  switch (r.type) {
    case TEntityType::line:
      turn.Apply(r.pt1);
      turn.Apply(r.pt2);
      break;
    case TEntityType::circle: turn.Apply(r.Center); break;
    case TEntityType::bezier:
    case TEntityType::bSpline:
      for (int i = 0; i < StoredCount(r.num, kMaxControlPoints); ++i) turn.Apply(r.control[i]);
      break;
    case TEntityType::arc:
      turn.Apply(r.Center);
      TurnAngle(r.Startang, angle);
      TurnAngle(r.Endang, angle);
      break;
    case TEntityType::ellipse:
      turn.Apply(r.cent);
      TurnAngle(r.ang3, angle);
      break;
    case TEntityType::chars:
      turn.Apply(r.start);
      TurnAngle(r.ang, angle);
      break;
    case TEntityType::disTxt:
      // Horizontal and vertical dimensions become dimensions along their turned direction.
      if (r.dmtype == 0) {
        r.dmtype = 3;
        r.dmang = 0;
      } else if (r.dmtype == 1) {
        r.dmtype = 3;
        r.dmang = HalfPi;
      }
      for (TVec3* p : {&r.dmpt1, &r.dmpt2, &r.dmpt3, &r.dmtxtpt, &r.frstpt}) turn.Apply(*p);
      if (r.dmldr) {
        for (int i = 0; i < StoredCount(r.dmlpts, kMaxLeaderPoints); ++i) turn.Apply(r.dmldrpt[i]);
      }
      TurnAngle(r.dmang, angle);
      TurnAngle(r.dmtang, angle);
      if (r.dmtad) r.dmman = true;
      break;
    case TEntityType::property:
      turn.Apply(r.prop_strt);
      TurnAngle(r.prop_ang, angle);
      break;
    case TEntityType::polyline:
      ChangePolylineVertices(r, [&](TPathCursor& vertex) { turn.Apply(vertex.pnt); });
      break;
    case TEntityType::wallDim: break;
    default: TransformEntity(r, MakeRotationAbout(rotation.centre, 2, angle), false, false); break;
  }
  ChangeVisibleAttributes(r, [&](TAttributeRecord& a) {
    turn.Apply(a.positn);
    TurnAngle(a.txtang, angle);
  });
  FollowHatch(r, MakeRotationAbout(rotation.centre, 2, angle));
  return true;
}

bool ScaleEntity(TEntityRecord& r, const TVec3& c, const TVec3& f) {
  if (!MayChange(r)) return false;
  switch (r.type) {
    case TEntityType::line:
      Scale3D(r.pt1, c, f);
      Scale3D(r.pt2, c, f);
      break;
    case TEntityType::circle:
    case TEntityType::arc:
      Scale2D(r.Center, c, f);
      ScaleBy(r.Radius, f.x);
      ScaleHeights(r, c, f);
      break;
    case TEntityType::bezier:
    case TEntityType::bSpline:
      for (int i = 0; i < StoredCount(r.num, kMaxControlPoints); ++i) Scale2D(r.control[i], c, f);
      ScaleHeights(r, c, f);
      break;
    case TEntityType::ellipse:
      Scale2D(r.cent, c, f);
      ScaleBy(r.rads.x, f.x);
      ScaleBy(r.rads.y, f.y);
      ScaleHeights(r, c, f);
      break;
    case TEntityType::chars:
      Scale2D(r.start, c, f);
      ScaleHeights(r, c, f);
      ScaleBy(r.txtsiz, f.x);
      break;
    case TEntityType::disTxt: {
      for (TVec3* p : {&r.dmpt1, &r.dmpt2, &r.dmpt3, &r.frstpt, &r.dmtxtpt}) Scale2D(*p, c, f);
      const float mean = Single((double{f.x} + f.y) / 2);
      for (float* v : {&r.dmtxtsz, &r.dmexo1, &r.dmexo2, &r.dmexe, &r.dmdli, &r.dmovr, &r.txtoff}) ScaleBy(*v, mean);
      if (r.dmldr) {
        for (int i = 0; i < StoredCount(r.dmlpts, kMaxLeaderPoints); ++i) Scale2D(r.dmldrpt[i], c, f);
      }
      r.dmman = false;
      break;
    }
    case TEntityType::property:
      Scale2D(r.prop_strt, c, f);
      ScaleBy(r.prop_size, f.x);
      break;
    case TEntityType::polyline:
      ScaleHeights(r, c, f);
      ChangePolylineVertices(r, [&](TPathCursor& vertex) { Scale3D(vertex.pnt, c, f); });
      break;
    case TEntityType::wallDim: break;
    default: TransformEntity(r, MakeScaleAbout(c, f.x, f.y, f.z), false, false); break;
  }
  ChangeVisibleAttributes(r, [&](TAttributeRecord& a) {
    Scale2D(a.positn, c, f);
    ScaleBy(a.txtsize, f.x);
  });
  FollowHatch(r, MakeScaleAbout(c, f.x, f.y, f.z));
  return true;
}

bool TransformEntity(TEntityRecord& r, const TMat4& m, bool storeAfter, bool withAttributes) {
  if (!MayChange(r)) return false;
  TransformGeometry(r, m, withAttributes);
  bool stored = true;
  if (storeAfter) stored = UpdateEntity(r);
  if (withAttributes) {
    const bool mirroring = IsMirroring2D(m);
    ChangeVisibleAttributes(r, [&](TAttributeRecord& a) {
      if (!mirroring) {
        TransformXYZ(a.positn, m);
        return;
      }
      // Mirrored, an attribute's text is placed as a mirrored text entity would be.
      TEntityRecord text;
      if (!AttributeToText(a, text)) return;
      PlaceTransformedText(text, m, true);
      a.positn = text.start;
      a.txtang = text.ang;
    });
    FollowHatch(r, m);
  }
  return stored;
}

void MakeTransformDescriptor(TTransformDescriptor& d, const TMat4& m, bool storeAfter, bool withAttributes) {
  d.matrix = m;
  // The images of the unit axes without the translation are the matrix's first three rows.
  const TVec3 xAxis{m.m[0], m.m[1], m.m[2]};
  const TVec3 yAxis{m.m[4], m.m[5], m.m[6]};
  const TVec3 zAxis{m.m[8], m.m[9], m.m[10]};
  d.scales = {VecLength(xAxis), VecLength(yAxis), VecLength(zAxis)};
  d.translation = {m.m[12], m.m[13], m.m[14]};
  d.rotation = TEntityRotation();
  // A turn about z only while the z axis stays vertical.
  if (std::fabs(m.m[8]) < 1e-6f && std::fabs(m.m[9]) < 1e-6f) d.rotation.angle = Single(ArcTan2(xAxis.y, xAxis.x));
  d.rotation.cosine = Single(std::cos(double{d.rotation.angle}));
  d.rotation.sine = Single(std::sin(double{d.rotation.angle}));
  d.storeAfter = storeAfter;
  d.withAttributes = withAttributes;
}

bool ApplyTransformDescriptor(TEntityRecord& record, const TTransformDescriptor& d) {
  if (IsTakenWhole(record.type)) return TransformEntity(record, d.matrix, d.storeAfter, d.withAttributes);
  TEntityRotation rotation = d.rotation;
  if (!ScaleEntity(record, ZeroVec, d.scales) || !RotateEntity(record, rotation) ||
      !MoveEntity(record, d.translation)) {
    return false;
  }
  return !d.storeAfter || UpdateEntity(record);
}

}  // namespace kv
