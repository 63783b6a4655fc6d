/*
 * Turns one DXF entity record at a time into stored drawing entities. ConvertDxfEntity prepares
 * the entity by record kind, derives a plane matrix and plane class from the extrusion direction,
 * and passes both to the converter for that kind. The converters here pick the entity type that
 * can hold the geometry, queue extra data as attributes in the shared TDxfConvertState, and finish
 * in StoreImportedEntity. That function takes the whole queue, so attributes must be queued before
 * the store they belong to. Colours stay file colours until that store, which maps them.
 */
#include "dxf/import/entity_convert.h"

#include <cmath>
#include <cstring>
#include <string>

#include "database/access/entity_access.h"
#include "database/drawing/drawing_state.h"
#include "database/layers/layers.h"
#include "database/objects/integrity_check.h"
#include "database/records/entity_init.h"
#include "database/records/entity_transform.h"
#include "database/records/path_chains.h"
#include "database/selection/selection_sets.h"
#include "database/undo/entity_journal.h"
#include "dxf/import/block_import.h"
#include "dxf/import/hatch_import.h"
#include "dxf/import/import_options.h"
#include "dxf/import/mline_import.h"
#include "dxf/import/polyline_import.h"
#include "dxf/import/text_import.h"
#include "dxf/import/plane_symbol.h"
#include "dxf/mapping/mapping_file.h"
#include "foundation/core/context.h"
#include "foundation/modes/prompt_lines.h"
#include "geometry/angles.h"
#include "geometry/constants.h"
#include "geometry/matrices.h"

namespace kv {

namespace {

// List walks stop after this many nodes: a record's lists lie inside the module's one block, and
// no list of a sound record holds more than the 16-bit counts it comes with.
constexpr int kMaxRecordListNodes = 32767;
constexpr std::int16_t kImportArcDivisions = 36;
constexpr std::string_view kTiltedEllipsePrefix = "ellipse\\";

// Reads a field at a byte offset from the start of the record. The bytes are copied rather than
// read through a cast pointer, so the offset need not be aligned for T.
template <typename T>
T RecordField(const dxfin::TDxfEntityRecord& r, std::size_t at) {
  T v;
  std::memcpy(&v, reinterpret_cast<const std::uint8_t*>(&r) + at, sizeof v);
  return v;
}

TVec3 RecordPoint(const dxfin::TDxfEntityRecord& r, std::size_t at) {
  const dxfin::TDxfInPoint p = RecordField<dxfin::TDxfInPoint>(r, at);
  return MakeVec(p.x, p.y, p.z);
}

// The nodes of a list hanging from the record; a link outside the record's block ends the walk.
template <typename Node>
std::vector<Node> RecordList(const dxfin::TDxfEntityRecord& r, std::size_t at) {
  std::vector<Node> out;
  // Links are byte offsets counted from the start of the record, and 0 ends the list.
  std::uint32_t offset = RecordField<std::uint32_t>(r, at);
  const auto* base = reinterpret_cast<const std::uint8_t*>(&r);
  // The node limit also ends a walk whose links lead back to an earlier node.
  while (offset != 0 && static_cast<int>(out.size()) < kMaxRecordListNodes) {
    if (offset < dxfin::kEntityRecordSize) break;  // a list never points back into the record itself
    Node n;
    std::memcpy(&n, base + offset, sizeof n);
    out.push_back(n);
    offset = n.next;
  }
  return out;
}

TVec3 CarryPoint(const TVec3& p, const TMat4& m) { return TransformPoint(p, m); }
// The thickness as a vector along the plane's normal. Subtracting the carried origin removes any
// translation in m, so the result can be added to points in world coordinates.
TVec3 ThicknessVector(float thickness, const TMat4& m) {
  const TVec3 o = TransformPoint(MakeVec(0, 0, 0), m);
  return SubVec(TransformPoint(MakeVec(0, 0, thickness), m), o);
}

float DirectionTo(const TVec3& c, const TVec3& p) { return std::atan2(p.y - c.y, p.x - c.x); }

TVec3 PointOnCircle(const TVec3& c, float radius, float a) {
  return MakeVec(c.x + radius * std::cos(a), c.y + radius * std::sin(a), c.z);
}

// Brings a into the full turn that begins at start, so that one comparison with end decides. With
// start 5.5 and end 7.0 after normalising, an angle of 0.5 becomes 6.78 and counts as inside. The
// parameters are copies, so the caller's angles stay as they are.
bool AngleWithinArc(float start, float end, float a) {
  NormaliseArcAngles(start, end);
  while (a < start) a += static_cast<float>(TwoPi);
  while (a >= start + static_cast<float>(TwoPi)) a -= static_cast<float>(TwoPi);
  return a <= end;
}

// The angles of an arc of the mirrored plane, recomputed from its carried start, middle and end.
void CarryArcAngles(const TVec3& centre, float radius, float& start, float& end, const TMat4& m) {
  // The mean of the two angles must lie on the arc. For 350 to 10 degrees the plain mean would be
  // 180, opposite the arc; with the end taken as 370 it is 360.
  NormaliseArcAngles(start, end);
  const TVec3 c = CarryPoint(centre, m);
  const float s = DirectionTo(c, CarryPoint(PointOnCircle(centre, radius, start), m));
  const float mid = DirectionTo(c, CarryPoint(PointOnCircle(centre, radius, (start + end) / 2), m));
  const float e = DirectionTo(c, CarryPoint(PointOnCircle(centre, radius, end), m));
  start = s;
  end = e;
  // Mirroring reverses the running direction, and the carried middle shows it. An arc from 0 to 90
  // degrees mirrored in x gives start 180, middle 135 and end 90; running from 180 up to 90 misses
  // 135, so the ends are exchanged to 90 and 180.
  if (!AngleWithinArc(start, end, mid)) std::swap(start, end);
  NormaliseArcAngles(start, end);
}

// The drawing's colour of a file colour: by the colour map, or for "by layer" (256) and "by block"
// (0, outside a block), which the drawing has not, its layer's colour.
std::int16_t DxfImportedColour(const TEntityRecord& e) {
  // File colours count from 1 and the map from 0, so colour 1 reads entry 0. A colour outside the
  // map takes the layer's, and a layer that cannot be read gives colour 1.
  if (e.color >= 1 && e.color <= kDxfColourCount) return DxfColourMap()[e.color - 1];
  TLayerRecord layer;
  return ReadLayer(e.layer, layer) ? layer.color : std::int16_t{1};
}

// Changes the entity to another type while keeping its colour, layer, line type and line type
// factor. Everything else is initialised again, so geometry must be filled in after this call, not
// before.
void ReinitImported(TEntityRecord& e, TEntityType type) {
  // The four kept fields alone: a copy of the whole record cost more than the new one.
  const auto color = e.color;
  const TEntityAddress layer = e.layer;
  const auto linetype = e.linetype;
  const auto factor = e.factor;
  InitEntityRecord(e, type);
  e.color = color;
  e.layer = layer;
  e.linetype = linetype;
  e.factor = factor;
}

// A circle or arc in a tilted plane: a 3D arc, or with thickness a cylinder.
bool StoreTiltedArc(TEntityRecord& e, const TVec3& centre, float radius, float start, float end, float thickness,
                    const TMat4& m) {
  ReinitImported(e, thickness != 0 ? TEntityType::cylin3d : TEntityType::arc3d);
  const TVec3 c = CarryPoint(centre, m);
  // Shifts the plane's matrix from its own origin (elements 12 to 14) to the carried centre. The
  // arc then lies around the origin of its own matrix, which is why radius and angles go in as the
  // file has them.
  MulMatrix(m, MakeTranslation(c.x - m.m[12], c.y - m.m[13], c.z - m.m[14]), e.modmat);
  e.division = kImportArcDivisions;
  e.rad = radius;
  e.bang = start;
  e.eang = end;
  e.clos = false;
  if (thickness != 0) {
    e.cylLen = thickness;
    // Queued ahead of the store below. Circles come through here too, so a thick tilted circle
    // carries the same mark as a thick tilted arc.
    AddImportAttribute("VX_ARC", std::int16_t{1});
  }
  return StoreImportedEntity(e);
}

// Picks the simplest type that holds the line. Equal end heights give a flat line whose thickness
// becomes its height range: z 2 with thickness 3 gives base 2 and hite 5. A sloping line becomes a
// 3D line, or with thickness a four-cornered polygon.
bool ConvertLine(const dxfin::TDxfEntityRecord& r, TEntityRecord& e, const TMat4& m) {
  const TVec3 a = RecordPoint(r, dxfin::at::kStart), b = RecordPoint(r, dxfin::at::kEnd);
  if (a.z == b.z) {
    ReinitImported(e, TEntityType::line);
    e.pt1 = a;
    e.pt2 = b;
    e.base = a.z;
    e.hite = a.z + r.thickness;
  } else if (r.thickness == 0) {
    ReinitImported(e, TEntityType::line3);
    e.pt1 = a;
    e.pt2 = b;
  } else {
    ReinitImported(e, TEntityType::polygon);
    const TVec3 t = ThicknessVector(r.thickness, m);
    e.npnts = 4;
    // The corners run round the outline: along the line, up by the thickness, back, and down
    // again. Exchanging the last two would make the sides cross.
    e.poly[0] = a;
    e.poly[1] = b;
    e.poly[2] = AddVec(b, t);
    e.poly[3] = AddVec(a, t);
    AddImportAttribute("VX_LINE", std::int16_t{1});
  }
  return StoreImportedEntity(e);
}

bool ConvertPoint(const dxfin::TDxfEntityRecord& r, TEntityRecord& e, const TMat4& m) {
  const TVec3 p = RecordPoint(r, dxfin::at::kPosition);
  if (r.thickness == 0) {
    ReinitImported(e, TEntityType::pt);
    e.mrkpnt = p;
    e.mrktyp = 4;
  } else {
    ReinitImported(e, TEntityType::line3);
    e.pt1 = p;
    // A point with thickness is drawn as the line it sweeps along the plane's normal, and the
    // attribute records that it was a point.
    e.pt2 = AddVec(p, ThicknessVector(r.thickness, m));
    AddImportAttribute("VX_POINT", std::int16_t{1});
  }
  return StoreImportedEntity(e);
}

bool ConvertCircleOrArc(const dxfin::TDxfEntityRecord& r, TEntityRecord& e, bool arc, int cls, const TMat4& m) {
  TVec3 centre = RecordPoint(r, dxfin::at::kCentre);
  const float radius = RecordField<float>(r, dxfin::at::kRadius);
  float start = arc ? RecordField<float>(r, dxfin::at::kStartAngle) : 0;
  float end = arc ? RecordField<float>(r, dxfin::at::kEndAngle) : static_cast<float>(TwoPi);
  if (!std::isfinite(start) || !std::isfinite(end) || !std::isfinite(radius)) return false;
  if (cls == 2) return StoreTiltedArc(e, centre, radius, start, end, r.thickness, m);
  // The angles must be carried before the centre is replaced below. CarryArcAngles carries the
  // centre itself, so a centre already carried would be transformed twice.
  if (cls == 1 && arc) CarryArcAngles(centre, radius, start, end, m);
  if (cls == 1) {
    const TVec3 c = CarryPoint(centre, m);
    centre.x = c.x;
    centre.y = c.y;
  }
  ReinitImported(e, arc ? TEntityType::arc : TEntityType::circle);
  e.Center = centre;
  e.Radius = radius;
  if (arc) {
    NormaliseArcAngles(start, end);
    e.Startang = start;
    e.Endang = end;
  }
  e.base = centre.z;
  e.hite = centre.z + r.thickness;
  return StoreImportedEntity(e);
}

// An ellipse of a tilted plane: a definition of its own holding it flat at the origin, placed by
// an insert whose matrix is the plane's, moved to the ellipse's centre.
bool StoreTiltedEllipse(TEntityRecord& e, const TVec3& centre, const TVec3& axis, float ratio, float start, float end,
                        const TMat4& m) {
  // The major axis as the plane sees it: its rows are the plane's axes.
  const TVec3 inPlane = MakeVec(axis.x * m.m[0] + axis.y * m.m[1] + axis.z * m.m[2],
                                axis.x * m.m[4] + axis.y * m.m[5] + axis.z * m.m[6], 0);
  const float major = std::hypot(inPlane.x, inPlane.y);
  TEntityRecord member = e;
  ReinitImported(member, TEntityType::ellipse);
  member.cent = MakeVec(0, 0, 0);
  member.rads = MakeVec(major, major * ratio, 0);
  // Half a turn is taken from the axis angle and from both parameters, and the two cancel. At
  // parameter 0 the cosine turns to -1 and the axis points the other way, so the point stays at
  // the same end of the major axis. The three lines must change together.
  member.ang3 = std::atan2(inPlane.y, inPlane.x) - static_cast<float>(Pi);
  member.ang1 = start - static_cast<float>(Pi);
  member.ang2 = end - static_cast<float>(Pi);
  member.base = member.hite = 0;
  member.color = DxfImportedColour(member);
  DxfConvertState().pendingAttributes.clear();
  const std::string name = FreeImportSymbolName(kTiltedEllipsePrefix);
  // Without the definition there is nothing for an insert to refer to, so the ellipse is left out.
  if (!DefineImportPlaneSymbol(name, member, "VX_ELLIPSE")) return false;
  ReinitImported(e, TEntityType::symbol);
  // The insert itself gets line type 1 and factor 1; the file's line type and factor stay with the
  // ellipse inside the definition, copied from e before this.
  e.linetype = 1;
  e.factor = 1.0f;
  e.symname = TShortString(name);
  e.modmat = m;
  // Unlike the centre in StoreTiltedArc, this one is already in world coordinates, so it replaces
  // the matrix's translation directly and is not carried through m.
  e.modmat.m[12] = centre.x;
  e.modmat.m[13] = centre.y;
  e.modmat.m[14] = centre.z;
  AddImportAttribute("VX_ELLIPSE", std::int16_t{1});
  return StoreImportedEntity(e);
}

bool ConvertEllipse(const dxfin::TDxfEntityRecord& r, TEntityRecord& e, int cls, const TMat4& m) {
  const TVec3 centre = RecordPoint(r, dxfin::at::kCentre);
  const TVec3 axis = RecordPoint(r, dxfin::at::kMajorAxis);
  // Measured in x and y only, for the planes handled below. A tilted plane returns earlier, and
  // StoreTiltedEllipse measures the axis within that plane.
  const float major = std::hypot(axis.x, axis.y);
  const float ratio = RecordField<float>(r, dxfin::at::kRatio);
  float start = RecordField<float>(r, dxfin::at::kStartParameter), end = RecordField<float>(r, dxfin::at::kEndParameter);
  if (!std::isfinite(start) || !std::isfinite(end) || !std::isfinite(major) || !std::isfinite(ratio)) return false;
  if (cls == 2) return StoreTiltedEllipse(e, centre, axis, ratio, start, end, m);
  const float direction = std::atan2(axis.y, axis.x);
  if (cls == 1) {
    // An ellipse's centre and major axis are world coordinates whatever its plane, so a mirrored
    // plane leaves them where they are; only its minor axis turns over (the normal times the
    // major axis), and so the parameters run the other way round.
    const float s = -end, t = -start;
    start = s;
    end = t;
  }
  ReinitImported(e, TEntityType::ellipse);
  e.cent = centre;
  e.rads = MakeVec(major, major * ratio, 0);
  e.ang3 = direction - static_cast<float>(Pi);
  e.ang1 = start - static_cast<float>(Pi);
  e.ang2 = end - static_cast<float>(Pi);
  e.base = e.hite = centre.z;
  return StoreImportedEntity(e);
}

// A spline (or a fitted curve taken as one) as a point carrying the curve in its attributes.
bool ConvertSpline(const dxfin::TDxfEntityRecord& r, TEntityRecord& e, std::int16_t count, std::int16_t degree,
                   const std::vector<dxfin::TDxfPointNode>& points, bool withKnots) {
  // The sign of count tells what the points are: negative means control points. Its size is
  // limited to the nodes really read, so count -5 with four nodes gives four control points, and
  // no points at all store nothing.
  const bool control = count < 0;
  const int n = std::min<int>(std::abs(count), static_cast<int>(points.size()));
  if (n == 0) return false;
  ReinitImported(e, TEntityType::pt);
  e.mrkpnt = MakeVec(points[0].point.x, points[0].point.y, points[0].point.z);
  e.mrktyp = 1;
  AddImportAttribute("VX_SPLINE", std::int16_t{1});
  if (control) AddImportAttribute("VX_CONTROL", std::int16_t{1});
  // The cast cannot overflow, as RecordList returns at most 32767 nodes.
  AddImportAttribute("VX_NUMPT", static_cast<std::int16_t>(n));
  AddImportAttribute("VX_DEGREE", degree);
  // The points are numbered from 1 in the attribute names, like the knots and weights below.
  for (int i = 0; i < n; ++i)
    AddImportAttribute("VX_SPNT_" + std::to_string(i + 1),
                       MakeVec(points[i].point.x, points[i].point.y, points[i].point.z));
  AddImportAttribute("VX_FLAG", RecordField<std::int16_t>(r, dxfin::at::kSplineFlags));
  AddImportAttribute("VX_START_TAN", RecordPoint(r, dxfin::at::kStartTangent));
  AddImportAttribute("VX_END_TAN", RecordPoint(r, dxfin::at::kEndTangent));
  AddImportAttribute("VX_FIT_TOL", RecordField<float>(r, dxfin::at::kFitTolerance));
  AddImportAttribute("VX_KNOT_TOL", RecordField<float>(r, dxfin::at::kKnotTolerance));
  AddImportAttribute("VX_CTRL_TOL", RecordField<float>(r, dxfin::at::kControlTolerance));
  // Weights are read only together with knots. A leader passes withKnots as false, so it gets 0
  // for both VX_WEIGHTS and VX_NUMKNOTS and no list of either.
  const bool weighted = withKnots && RecordField<std::int16_t>(r, dxfin::at::kHasWeights) == 1;
  std::vector<dxfin::TDxfValueNode> knots, weights;
  if (withKnots) knots = RecordList<dxfin::TDxfValueNode>(r, dxfin::at::kKnots);
  if (weighted) weights = RecordList<dxfin::TDxfValueNode>(r, dxfin::at::kWeights);
  // A negative count becomes 0 and a count above the list's length is cut to it: 10 announced with
  // 8 nodes read gives 8. This keeps the index into knots within range.
  const int knotCount = withKnots ? std::min<int>(std::max<int>(RecordField<std::int16_t>(r, dxfin::at::kKnotCount), 0),
                                                  static_cast<int>(knots.size()))
                                  : 0;
  const int weightCount = weighted ? std::min<int>(n, static_cast<int>(weights.size())) : 0;
  AddImportAttribute("VX_WEIGHTS", static_cast<std::int16_t>(weighted ? n : 0));
  AddImportAttribute("VX_NUMKNOTS", static_cast<std::int16_t>(knotCount));
  for (int i = 0; i < knotCount; ++i) AddImportAttribute("VX_KNOT_" + std::to_string(i + 1), knots[i].value);
  for (int i = 0; i < weightCount; ++i) AddImportAttribute("VX_WGHT_" + std::to_string(i + 1), weights[i].value);
  return StoreImportedEntity(e);
}

// A fitted curve in its polyline form: its points as the straight vertices of an open polyline.
// Without a point nothing is stored: a polyline without vertices would be an empty entity.
bool StoreStraightPolyline(TEntityRecord& e, std::int16_t count, const std::vector<dxfin::TDxfPointNode>& points) {
  const int n = std::min<int>(std::abs(count), static_cast<int>(points.size()));
  if (n == 0) return false;
  ReinitImported(e, TEntityType::polyline);
  e.pclos = false;
  // The entity has to exist before vertices are chained to it. If the store refuses it, no vertex
  // is created.
  if (!StoreImportedEntity(e)) return false;
  // Stored first and given its vertices after, they take the block's offset here.
  const TVec3 offset = DxfConvertState().blockOffset;
  for (int i = 0; i < n; ++i) {
    TPathCursor vertex;
    InitPathCursor(vertex);
    vertex.pnt = AddVec(MakeVec(points[i].point.x, points[i].point.y, points[i].point.z), offset);
    // A vertex that cannot be added ends the loop, and the polyline keeps those before it. The
    // chain's ends change in e after it was stored, so the update below is needed to record them.
    if (!AppendPathVertex(vertex, e.firstVertex, e.lastVertex)) break;
  }
  return UpdateEntity(e);
}

bool ConvertFace(const dxfin::TDxfEntityRecord& r, TEntityRecord& e) {
  const std::int16_t hidden = RecordField<std::int16_t>(r, dxfin::at::kInvisibleEdges);
  TVec3 c[4];
  // The corners lie 12 bytes apart, three 4-byte coordinates each.
  for (int i = 0; i < 4; ++i) c[i] = RecordPoint(r, dxfin::at::kCorners + 12 * i);
  ReinitImported(e, TEntityType::polygon);
  // A fourth corner exactly equal to the third marks a triangle, which then gets three corners and
  // three edge flags.
  const bool four = c[3].x != c[2].x || c[3].y != c[2].y || c[3].z != c[2].z;
  e.npnts = four ? 4 : 3;
  for (int i = 0; i < e.npnts; ++i) {
    e.poly[i] = c[i];
    // Bit i set in the file means edge i is hidden, while isln is true for a visible one. A value
    // of 5 (bits 0 and 2) hides the first and third edges.
    e.isln[i] = (hidden & (1 << i)) == 0;
  }
  return StoreImportedEntity(e);
}

// Two triangles sharing the hidden diagonal from corner 2 to corner 3; one when the fourth corner
// repeats the third (a second one would have no area).
bool ConvertSolid(const dxfin::TDxfEntityRecord& r, TEntityRecord& e) {
  TVec3 c[4];
  // A solid's corners begin two bytes before the place where a face's do, with the same spacing.
  for (int i = 0; i < 4; ++i) c[i] = RecordPoint(r, dxfin::at::kCorners - 2 + 12 * i);
  const bool triangle = c[3].x == c[2].x && c[3].y == c[2].y && c[3].z == c[2].z;
  // Storing replaces e.color with the mapped colour. The second triangle therefore starts from
  // this copy; taken from e, its colour would go through the map twice.
  const TEntityRecord prepared = e;
  ReinitImported(e, TEntityType::polygon);
  e.npnts = 3;
  e.poly[0] = c[0];
  e.poly[1] = c[1];
  e.poly[2] = c[2];
  e.isln[0] = true;
  e.isln[1] = triangle;
  e.isln[2] = true;
  bool ok = StoreImportedEntity(e);
  if (triangle) return ok;
  e = prepared;
  ReinitImported(e, TEntityType::polygon);
  e.npnts = 3;
  // A solid lists its corners row by row, not round the outline. For (0,0), (1,0), (0,1), (1,1)
  // the first triangle is (0,0), (1,0), (0,1) and the second (1,0), (1,1), (0,1), both the same
  // way round. The second one's last edge is the shared diagonal.
  e.poly[0] = c[1];
  e.poly[1] = c[3];
  e.poly[2] = c[2];
  e.isln[0] = e.isln[1] = true;
  e.isln[2] = false;
  // The store stands first in the condition so that the second triangle is tried even when the
  // first failed; the result is true only if both were stored.
  return StoreImportedEntity(e) && ok;
}

}  // namespace

TDxfConvertState& DxfConvertState() { return Ctx().State<TDxfConvertState>(); }

// Queues an integer attribute for the next StoreImportedEntity, which adds the queue in the order
// it was filled. Names are cut to kAttributeNameMax, so names differing only beyond that length
// become equal.
void AddImportAttribute(std::string_view name, std::int16_t value) {
  TAttributeRecord a;
  InitAttribute(a, kAttrInteger);
  a.name = TShortString(name.substr(0, kAttributeNameMax));
  a.Int = value;
  DxfConvertState().pendingAttributes.push_back(a);
}

void AddImportAttribute(std::string_view name, float value) {
  TAttributeRecord a;
  InitAttribute(a, kAttrReal);
  a.name = TShortString(name.substr(0, kAttributeNameMax));
  a.rl = value;
  DxfConvertState().pendingAttributes.push_back(a);
}

void AddImportAttribute(std::string_view name, const TVec3& value) {
  TAttributeRecord a;
  InitAttribute(a, kAttrPoint);
  a.name = TShortString(name.substr(0, kAttributeNameMax));
  a.Pnt = value;
  DxfConvertState().pendingAttributes.push_back(a);
}

void AddImportStringAttribute(std::string_view name, std::string_view value) {
  TAttributeRecord a;
  InitAttribute(a, kAttrString);
  a.name = TShortString(name.substr(0, kAttributeNameMax));
  // Only the first 80 characters are kept.
  a.str = TShortString(value.substr(0, 80));
  DxfConvertState().pendingAttributes.push_back(a);
}

// Prepares e for the kinds that start as a single entity. The type is a first choice that a
// converter may replace through ReinitImported. For other kinds it returns false and leaves e
// untouched, which ConvertDxfEntity uses to single out inserts, vertices, sequence ends,
// dimensions and hatches.
bool InitEntityForDxfKind(TEntityRecord& e, std::int16_t kind, std::int16_t colour, float lineTypeFactor,
                          std::int16_t lineType, TEntityAddress layer) {
  TEntityType type = TEntityType::none;
  switch (kind) {
    case dxfin::kLine: type = TEntityType::line; break;
    case dxfin::kPoint: type = TEntityType::pt; break;
    case dxfin::kCircle: type = TEntityType::circle; break;
    case dxfin::kEllipse: type = TEntityType::ellipse; break;
    case dxfin::kSpline: type = TEntityType::pt; break;
    case dxfin::kText: type = TEntityType::chars; break;
    case dxfin::kArc: type = TEntityType::arc; break;
    case dxfin::kSolid: type = TEntityType::polygon; break;
    case 15: type = TEntityType::chars; break;
    case dxfin::kAttribute: type = TEntityType::chars; break;
    case dxfin::kPolyline: type = TEntityType::polyline; break;
    case dxfin::kLine3d: type = TEntityType::line3; break;
    case dxfin::kFace: type = TEntityType::polygon; break;
    case dxfin::kMText: type = TEntityType::chars; break;
    case dxfin::kLeader: type = TEntityType::pt; break;
    case dxfin::kMLine: type = TEntityType::line3; break;
    case dxfin::kLwPolyline: type = TEntityType::polyline; break;
    default: return false;
  }
  InitEntityRecord(e, type);
  e.color = colour;
  e.layer = layer;
  e.linetype = lineType;
  e.factor = lineTypeFactor;
  return true;
}

bool StoreImportedEntity(TEntityRecord& e) {
  TDxfConvertState& s = DxfConvertState();
  std::vector<TAttributeRecord> attributes;
  // The queue is emptied before anything can fail, so attributes of a refused entity never reach
  // the next one.
  attributes.swap(s.pendingAttributes);
  // A file can hold what the drawing cannot (a coordinate of 1e39, NaN from a broken writer): the
  // entity is left out by the rule the integrity check judges stored reals by, so an import never
  // leaves a drawing that the check calls damaged.
  if (CheckEntityReals(e) != 0) {
    // Told once: a file of many such entities would otherwise write the info line for each.
    if (++s.refusedReals == 1) ShowInfoMessage(kDxfUnstorableRealMessage);
    return false;
  }
  // From here on e holds the drawing's colour. Storing the same e again would map an already
  // mapped colour.
  e.color = DxfImportedColour(e);
  TEntityStyle style;
  SaveEntityStyle(style, e);
  if (!AddEntity(e, style, e.layer)) return false;
  // AddEntity has already written the record, so the changes made to e below need a second write.
  // It is skipped when there is neither an offset nor an attribute.
  bool rewrite = false;
  if (s.blockOffset.x != 0 || s.blockOffset.y != 0 || s.blockOffset.z != 0) {
    MoveEntity(e, s.blockOffset);
    rewrite = true;
  }
  for (TAttributeRecord& a : attributes) {
    // A failed attribute ends the loop but not the store: the entity stays with the attributes
    // added so far, and the result is still true.
    if (!AddAttribute(a, e.attrHead, e.attrTail)) break;
    rewrite = true;
  }
  if (rewrite) UpdateEntity(e);
  // While scratchDepth is above 0, entities join no selection set and get no journal note, yet
  // they still count in stored and lastStored.
  if (s.joinSet > 0 && s.scratchDepth == 0) AddToSelectionSet(s.joinSet, e);
  if (s.scratchDepth == 0) JournalEntityCreatedNote(e);
  ++s.stored;
  s.lastStored = e.addr;
  return true;
}

// Converts one record and returns whether its converter succeeded. Records must arrive in file
// order, because vertices and sequence ends act on the polyline begun by an earlier record. Kinds
// with no case here return false.
bool ConvertDxfEntity(const dxfin::TDxfEntityRecord& source, TEntityRecord& e, TEntityAddress layer, int nested,
                      float lineTypeFactor, std::int16_t lineType) {
  (void)nested;
  const dxfin::TDxfEntityRecord& r = source;
  // Drops what an earlier conversion queued without reaching a store, so that it does not end up
  // on this entity.
  DxfConvertState().pendingAttributes.clear();
  if (!InitEntityForDxfKind(e, r.kind, r.colour, lineTypeFactor, lineType, layer)) {
    switch (r.kind) {
      case dxfin::kInsert:
        InitEntityRecord(e, TEntityType::symbol);
        e.color = r.colour;
        e.layer = layer;
        e.linetype = lineType;
        return ConvertDxfInsert(r, e, nested);
      case dxfin::kSeqEnd: return FinishPendingPolyline();
      case dxfin::kVertex: return AddPendingVertex(r);
      case dxfin::kDimension:
        // A dimension starts out as a line entity with line type 1, whatever line type the caller
        // passed.
        InitEntityForDxfKind(e, dxfin::kLine, r.colour, lineTypeFactor, 1, layer);
        e.ovrshut = 0;
        e.attr = 0;
        e.width = 1;
        return ConvertDxfDimension(r, e);
      case dxfin::kHatch: return ConvertDxfHatch(r, e, lineTypeFactor, lineType, layer);
      default: return false;
    }
  }
  TVec3 direction = MakeVec(r.extrusion.x, r.extrusion.y, r.extrusion.z);
  TMat4 m;
  // Class 1 is a mirrored plane, where converters rework coordinates or angles, and class 2 a
  // tilted one, where arcs and ellipses need a matrix of their own. Lines and points take no class
  // and use m only for their thickness.
  const int cls = ExtrusionMatrix(direction, m);
  switch (r.kind) {
    case dxfin::kLine:
    case dxfin::kLine3d: return ConvertLine(r, e, m);
    case dxfin::kPoint: return ConvertPoint(r, e, m);
    case dxfin::kCircle: return ConvertCircleOrArc(r, e, false, cls, m);
    case dxfin::kArc: return ConvertCircleOrArc(r, e, true, cls, m);
    case dxfin::kEllipse: return ConvertEllipse(r, e, cls, m);
    case dxfin::kSpline:
      return ConvertSpline(r, e, RecordField<std::int16_t>(r, dxfin::at::kPointCount), RecordField<std::int16_t>(r, dxfin::at::kDegree),
                           RecordList<dxfin::TDxfPointNode>(r, dxfin::at::kSplinePoints), true);
    case dxfin::kLeader:
      // A straight leader becomes an open polyline. Any other is kept as a spline of degree 3
      // without knots, its points read from the leader's list.
      if (RecordField<std::int16_t>(r, dxfin::at::kLeaderStraight) == 1)
        return StoreStraightPolyline(e, RecordField<std::int16_t>(r, dxfin::at::kLeaderCount),
                                     RecordList<dxfin::TDxfPointNode>(r, dxfin::at::kLeaderPoints));
      return ConvertSpline(r, e, RecordField<std::int16_t>(r, dxfin::at::kLeaderCount), 3,
                           RecordList<dxfin::TDxfPointNode>(r, dxfin::at::kLeaderPoints), false);
    case dxfin::kFace: return ConvertFace(r, e);
    case dxfin::kSolid: return ConvertSolid(r, e);
    case dxfin::kPolyline: return StartPendingPolyline(r, e);
    case dxfin::kLwPolyline: return ConvertDxfLwPolyline(r, e, cls, m);
    case dxfin::kMLine: return ConvertDxfMLine(r, e, cls, m);
    case dxfin::kText: return ConvertDxfTextEntity(r, e, m);
    case dxfin::kAttribute: return ConvertDxfAttribute(r, e, m);
    case dxfin::kMText: return ConvertDxfParagraph(r, e, m);
    default: return false;
  }
}

}  // namespace kv
