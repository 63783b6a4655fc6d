/*
 * Turns one drawing entity into writer module records. SendEntity builds the common part, then
 * picks by entity type a direct record, a conversion declared elsewhere in the export, or the
 * vectoriser. On the vectorised way SendVectorised hands ExportSegment to VectoriseEntity as a
 * callback, and each segment it receives becomes a line or further vertices of one polyline. Parts
 * that a generator hands back during such a run enter through SendEntityPart and take their layer
 * from the owner state, which is therefore set before the run and put back after it. Lengths pass
 * through the export divisor, while angles and directions do not.
 */
#include "dxf/export/entity_conversion.h"

#include <algorithm>
#include <functional>
#include <cmath>
#include <numbers>
#include <vector>

#include "annotation/fonts/windows_font_attributes.h"
#include "database/drawing/drawing_state.h"
#include "database/records/attributes.h"
#include "database/records/child_records.h"
#include "database/records/path_chains.h"
#include "database/records/sub_contours.h"
#include "display/ports/symbols.h"
#include "database/access/entity_access.h"
#include "display/pipeline/display_context.h"
#include "display/pipeline/vectorise.h"
#include "dxf/export/block_conversion.h"
#include "dxf/export/dimension_conversion.h"
#include "dxf/export/export_font_height.h"
#include "dxf/export/export_layers.h"
#include "dxf/export/export_state.h"
#include "dxf/export/line_type_export.h"
#include "dxf/export/solid_conversion.h"
#include "dxf/export/text_conversion.h"
#include "dxf/export/writer_dll.h"
#include "dxf/mapping/font_files.h"
#include "dxf/mapping/mapping_file.h"
#include "dxf/mapping/mapping_tables.h"
#include "foundation/core/context.h"
#include "geometry/frames.h"
#include "geometry/matrices.h"

namespace kv {
namespace {
namespace entity_conversion {

// Two pi rounded to 32 bits, the value a full turn has when it is stored in a float field. The
// double constant differs from it by about 1.7e-7 and would never compare equal.
constexpr float kTwoPi32 = static_cast<float>(2 * std::numbers::pi);
constexpr double kArcTolerance = 1e-6;

enum : std::int16_t { kLine = 1, kPoint = 2, kCircle = 3, kEllipse = 5, kSpline = 6, kText = 7, kArc = 8, kAttDef = 15,
                      kSeqEnd = 17, kPolyline = 19, kVertex = 20, kLwPolyline = 1500 };

// A divisor of zero or less counts as 1, so no length is divided by zero or mirrored.
double Divisor() {
  const double d = DxfExportState().divisor;
  return d > 0 ? d : 1;
}
// Divides in double and rounds to 32 bits once, at the end: 2500 with a divisor of 1000 gives 2.5.
float Len(double v) { return static_cast<float>(v / Divisor()); }

// Reads a whole number from an integer, real or distance attribute, the last two rounded to the
// nearest with halves away from zero (2.5 gives 3). On false the value is untouched, so callers
// preset their default and may ignore the result.
bool IntAttribute(const TEntityRecord& e, std::string_view name, int& value) {
  TAttributeRecord a;
  if (IsNilAddress(e.attrHead) || !FindAttribute(e.attrHead, name, a)) return false;
  switch (a.typ) {
    case kAttrInteger: value = a.Int; return true;
    case kAttrReal: value = static_cast<int>(std::lround(a.rl)); return true;
    case kAttrDistance: value = static_cast<int>(std::lround(a.Dis)); return true;
    default: return false;
  }
}
// Because IntAttribute rounds, a real attribute of 1.2 counts as marked too. FindWriterMarker is
// stricter and takes integers only.
bool Marked(const TEntityRecord& e, std::string_view name) {
  int v = 0;
  return IntAttribute(e, name, v) && v == 1;
}
// Accepts angles besides the kinds IntAttribute takes, and does not round. As there, a missing
// attribute or one of another kind leaves the caller's default in place.
bool RealAttribute(const TEntityRecord& e, std::string_view name, float& value) {
  TAttributeRecord a;
  if (IsNilAddress(e.attrHead) || !FindAttribute(e.attrHead, name, a)) return false;
  switch (a.typ) {
    case kAttrInteger: value = a.Int; return true;
    case kAttrReal: value = a.rl; return true;
    case kAttrDistance: value = a.Dis; return true;
    case kAttrAngle: value = a.Ang; return true;
    default: return false;
  }
}
bool PointAttribute(const TEntityRecord& e, std::string_view name, TVec3& value) {
  TAttributeRecord a;
  if (IsNilAddress(e.attrHead) || !FindAttribute(e.attrHead, name, a) || a.typ != kAttrPoint) return false;
  value = a.Pnt;
  return true;
}
bool StringAttribute(const TEntityRecord& e, std::string_view name, std::string& value) {
  TAttributeRecord a;
  if (IsNilAddress(e.attrHead) || !FindAttribute(e.attrHead, name, a)) return false;
  if (a.typ != kAttrString && a.typ != kAttrDynamicString) return false;
  value = a.str.Str();
  return true;
}

// The layer of the entity being vectorised, for the parts its generator hands back as entities of
// their own (a dimension's lines, arrows and text): they carry no layer themselves. A dimension's
// block names its layer outright ("0"): then every record of the run goes there.
struct TPartOwnerState {
  // True only while SendVectorised runs or SendEntityVectorised builds its common part. Outside of
  // that the other two fields are not read.
  bool active = false;
  TEntityAddress layer{};
  // Empty means that the parts go on the layer given by address; otherwise this name wins over it.
  std::string layerName;
};
TPartOwnerState& PartOwner() { return Ctx().State<TPartOwnerState>(); }

// The common part of every record of one entity, its strings kept here.
struct TCommon {
  std::string layer;
  std::string lineType;
  // Starts without the fields that depend on the kind. The sending functions set thickness and
  // extrusion just before they build a record, and one TCommon can serve several records, so a
  // value set for one stays for the next unless overwritten.
  TDxfOutCommon c;
  explicit TCommon(const TEntityRecord& e) {
    const TPartOwnerState& owner = PartOwner();
    // Read at construction, so the owner state must already be right when a TCommon is made;
    // changing it later does not move the records of this one.
    layer = owner.active && !owner.layerName.empty() ? owner.layerName : ExportLayerName(e.layer);
    lineType = LineTypeExportName(e.linetype);
    c.layer = layer;
    c.lineType = lineType;
    c.lineTypeScale = Len(e.factor);
    c.colour = MappedExportColour(e.color);
  }
};

void Send(const TDxfOutRecord& record) { DxfAddVxadEntity(record); }

dxfout::TDxfPoint P(const TVec3& p) { return ToExportUnits(p); }

void SendPoint(const TEntityRecord& e, TCommon& k, const TVec3& at) {
  k.c.thickness = 0;
  Send(DxfPoint(k.c, P(at)));
}

// A point that a line carries: its direction the extrusion, its length along it the thickness.
void SendPointFromLine(const TEntityRecord& e, TCommon& k) {
  TVec3 d{e.pt2.x - e.pt1.x, e.pt2.y - e.pt1.y, e.pt2.z - e.pt1.z};
  const float big = std::max({std::fabs(d.x), std::fabs(d.y), std::fabs(d.z)});
  // Scales by the largest component first, so that the squares below stay small for long lines. A
  // line from (0,0,0) to (0,0,50) becomes (0,0,1) here and needs no second scaling.
  if (big > 1) d = TVec3{d.x / big, d.y / big, d.z / big};
  const double length = std::sqrt(double(d.x) * d.x + double(d.y) * d.y + double(d.z) * d.z);
  if (length > 0 && std::fabs(length - 1) > kArcTolerance)
    d = TVec3{float(d.x / length), float(d.y / length), float(d.z / length)};
  // A line without length has no direction; it takes the Z axis and, both ends being equal, a
  // thickness of 0.
  if (length <= 0) d = TVec3{0, 0, 1};
  TMat4 frame = ArbitraryAxisMatrix(d);
  TMat4 inverse;
  if (!InvertMatrix(frame, inverse)) SetIdentity(inverse);
  // In the frame whose Z axis is the line's direction both ends differ in z alone, so that
  // difference is the length. The point itself is still sent at the untransformed first end.
  const TVec3 a = TransformPoint(e.pt1, inverse);
  const TVec3 b = TransformPoint(e.pt2, inverse);
  k.c.hasExtrusion = true;
  k.c.extrusion = {d.x, d.y, d.z};
  k.c.thickness = Len(double(b.z) - a.z);
  Send(DxfPoint(k.c, P(e.pt1)));
}

void SendCircleOrArc(const TEntityRecord& e, TCommon& k) {
  k.c.thickness = Len(double(e.hite) - e.base);
  // The exact difference of the two stored values, not one rounded to 32 bits again.
  const double sweep = double(e.Endang) - double(e.Startang);
  // The test is exact: angles stored as 0 and the 32-bit two pi make a circle, and any other
  // difference makes an arc with its two angles.
  if (sweep == double(kTwoPi32)) {
    Send(DxfCircle(k.c, P(e.Center), Len(e.Radius)));
  } else {
    Send(DxfArc(k.c, P(e.Center), Len(e.Radius), e.Startang, e.Endang));
  }
}

void SendArcInPlane(const TEntityRecord& e, TCommon& k, float thickness) {
  TVec3 normal, position, scales;
  float angle = 0;
  DecomposePlacement(e.modmat, normal, position, angle, scales);
  // The placement's own turn is added to both angles, since the record carries only the plane's
  // normal and no turn within it.
  const float start = e.Startang + angle, end = e.Endang + angle;
  k.c.hasExtrusion = true;
  k.c.extrusion = {normal.x, normal.y, normal.z};
  k.c.thickness = thickness;
  const float radius = e.type == TEntityType::cylin3d ? e.rad : e.Radius;
  // A tolerance is needed here, unlike in SendCircleOrArc, because adding the turn rounds both
  // angles again. A plain 0 to two pi is already off by about 1.7e-7, well under 1e-6.
  if (std::fabs(double(end) - start - 2 * std::numbers::pi) > kArcTolerance) {
    Send(DxfArc(k.c, P(position), Len(radius), start, end));
  } else {
    Send(DxfCircle(k.c, P(position), Len(radius)));
  }
}

// The record wants the longer radius as its axis, given as a vector from the centre, and the
// shorter one as a ratio. Whichever way the axis is turned, the start and end angles are shifted
// to match, so the same piece of the curve is drawn.
void SendEllipse(const TEntityRecord& e, TCommon& k) {
  const double r1 = e.rads.x, r2 = e.rads.y, a = e.ang3;
  const double pi = std::numbers::pi;
  double start, end, ratio;
  dxfout::TDxfPoint axis;
  if (r1 > r2) {
    start = e.ang1 + pi;
    end = e.ang2 + pi;
    // The axis points backwards, half a turn from ang3, and the angles gain the same half turn.
    // Radii 100 and 50 at angle 0 give the axis (-100, 0) and the ratio 0.5.
    axis = {Len(r1 * std::cos(a + pi)), Len(r1 * std::sin(a + pi)), 0};
    ratio = r1 != 0 ? r2 / r1 : 0;
  } else {
    start = e.ang1 + pi / 2;
    end = e.ang2 + pi / 2;
    // With the second radius longer, or both equal, the axis lies a quarter turn before ang3 and
    // the angles gain a quarter turn. Radii 50 and 100 at angle 0 give the axis (0, -100) and the
    // ratio 0.5.
    axis = {Len(r2 * std::cos(a - pi / 2)), Len(r2 * std::sin(a - pi / 2)), 0};
    ratio = r2 != 0 ? r1 / r2 : 0;
  }
  // Radii of opposite sign would give a negative ratio; only its size is sent.
  if (ratio < 0) ratio = -ratio;
  k.c.thickness = Len(double(e.hite) - e.base);
  Send(DxfEllipse(k.c, P(e.cent), axis, float(ratio), float(start), float(end)));
}

// Rebuilds the spline wholly from the entity's attributes, whose numbered names start at 1. With
// fewer than two points nothing is sent.
void SendSpline(const TEntityRecord& e, TCommon& k) {
  int count = 0;
  if (!IntAttribute(e, "VX_NUMPT", count) || count <= 1) return;
  TDxfSplineData s;
  int control = 0;
  s.controlPoints = IntAttribute(e, "VX_CONTROL", control) && control == 1;
  int degree = 3;
  IntAttribute(e, "VX_DEGREE", degree);
  s.degree = static_cast<std::int16_t>(degree);
  for (int n = 1; n <= count; ++n) {
    TVec3 p{};
    // A missing point is still added, at the origin, so the list keeps the length that VX_NUMPT
    // announced. Knots and weights do the same with 0.
    PointAttribute(e, "VX_SPNT_" + std::to_string(n), p);
    s.points.push_back(P(p));
  }
  int flags = 8;
  IntAttribute(e, "VX_FLAG", flags);
  s.flags = static_cast<std::int16_t>(flags);
  TVec3 t{};
  // Tangents are directions, so they skip the divisor that the points go through.
  if (PointAttribute(e, "VX_START_TAN", t)) s.startTangent = {t.x, t.y, t.z};
  t = {};
  if (PointAttribute(e, "VX_END_TAN", t)) s.endTangent = {t.x, t.y, t.z};
  RealAttribute(e, "VX_FIT_TOL", s.fitTolerance);
  RealAttribute(e, "VX_KNOT_TOL", s.knotTolerance);
  RealAttribute(e, "VX_CTRL_TOL", s.controlTolerance);
  int knots = 0;
  if (IntAttribute(e, "VX_NUMKNOTS", knots))
    for (int n = 1; n <= knots; ++n) {
      float v = 0;
      RealAttribute(e, "VX_KNOT_" + std::to_string(n), v);
      s.knots.push_back(v);
    }
  int weights = 0;
  // VX_WEIGHTS holds the number of weights, not a yes or no; 0 or no attribute leaves the list
  // empty.
  if (IntAttribute(e, "VX_WEIGHTS", weights) && weights != 0)
    for (int n = 1; n <= weights; ++n) {
      float v = 0;
      RealAttribute(e, "VX_WGHT_" + std::to_string(n), v);
      s.weights.push_back(v);
    }
  k.c.thickness = 0;
  Send(DxfSpline(k.c, s));
}

void SendText(const TEntityRecord& e, TCommon& k, std::string_view face) {
  // The mere presence of the attribute makes the text an attribute definition; its value only
  // matters further down, for the order of the two strings.
  const bool attDef = !IsNilAddress(e.attrHead) && [&] {
    TAttributeRecord a;
    return FindAttribute(e.attrHead, kVxAttDef, a);
  }();
  TDxfTextPlacement at;
  at.insertion = P(TVec3{e.start.x, e.start.y, e.base});
  at.rotation = e.ang;
  at.slant = e.slant;
  std::string font = e.font.Str();
  if (!attDef && font.empty()) font = "ROMAN";
  std::string windowsFace;
  // The caller's face replaces the entity's own for plain text only. An attribute definition keeps
  // its own face, here and in the style name below.
  if (e.WinFontNum != 0) windowsFace = !attDef && !face.empty() ? std::string(face) : GetWindowsFontFaceName(e).Str();
  float widthFactor = e.aspect;
  at.height = Len(ExportTextHeight(font, e.WinFontNum != 0, windowsFace, widthFactor, e.txtsiz));
  at.widthFactor = widthFactor;
  const std::string style = TextStyleExportName(e, attDef ? std::string_view{} : face);
  at.style = style;
  k.c.thickness = Len(double(e.hite) - e.base);
  const std::string text = ConvertTextForDxf(e.txt.Str());
  if (!attDef) {
    Send(DxfText(k.c, at, text));
    return;
  }
  int which = 0;
  IntAttribute(e, kVxAttDef, which);
  std::string tag;
  // Without a tag attribute the entity's own text stands for the tag as well, and then the swap
  // below makes no difference.
  const std::string tagText = StringAttribute(e, kVxTag, tag) ? ConvertTextForDxf(tag) : text;
  // The value 1 puts the tag first and the entity's text second; any other value, or one that
  // cannot be read as a number, puts them the other way round.
  if (which == 1) {
    Send(DxfAttDef(k.c, at, tagText, text));
  } else {
    Send(DxfAttDef(k.c, at, text, tagText));
  }
}

// Collects the path in export units. The flag comes back true when at least one segment has a
// bulge other than 0.
std::vector<TDxfLwVertex> Vertices(const TEntityRecord& e, bool& bulged) {
  std::vector<TDxfLwVertex> out;
  bulged = false;
  WalkPath(RecordStoreOf(e), e.firstVertex, [&](const TPathCursor& v) {
    TDxfLwVertex x;
    const dxfout::TDxfPoint p = P(v.pnt);
    x.x = p.x;
    x.y = p.y;
    x.z = p.z;
    // The stored bulge counts only for arc segments; a straight one gets 0 whatever its field
    // holds.
    x.bulge = v.kind == kSegmentArc ? v.bulge : 0;
    bulged = bulged || x.bulge != 0;
    out.push_back(x);
    return true;
  });
  return out;
}

// One light-weight polyline of the record (the polyline itself or one of its sub-contours).
void SendLwPolyline(const TEntityRecord& e, TCommon& k) {
  bool bulged = false;
  const std::vector<TDxfLwVertex> vertices = Vertices(e, bulged);
  k.c.thickness = Len(double(e.hite) - e.base);
  int widthKind = 0;
  IntAttribute(e, "VX_Widthtype", widthKind);
  float constant = 0;
  std::vector<TDxfLwVertex> withWidths = vertices;
  if (widthKind == 1) RealAttribute(e, "VX_Cwidth", constant);
  // Kind 2 reads one point per vertex, x the start width and y the end width, numbered from 1
  // while the list counts from 0. A vertex without its point keeps its default widths.
  if (widthKind == 2)
    for (std::size_t n = 0; n < withWidths.size(); ++n) {
      TVec3 w{};
      if (PointAttribute(e, "VX_Vert_" + std::to_string(n + 1), w)) {
        withWidths[n].startWidth = w.x;
        withWidths[n].endWidth = w.y;
      }
    }
  // One number carries both facts: the width kind, plus 10 when there is a bulge. Kind 2 with arcs
  // gives 12, kind 0 without arcs gives 0.
  Send(DxfLwPolyline(k.c, withWidths, e.pclos, static_cast<std::int16_t>(widthKind + (bulged ? 10 : 0)), constant,
                     Len(e.base)));
}

void SendPolyline(const TEntityRecord& e, TCommon& k) {
  bool bulged = false;
  const std::vector<TDxfLwVertex> vertices = Vertices(e, bulged);
  const float elevation = Len(e.base);
  k.c.thickness = Len(double(e.hite) - e.base);
  // Before version 14 the polyline goes as a header, one record per vertex and a closing record,
  // which must stay in this order.
  if (DxfExportState().version < 14) {
    k.c.hasExtrusion = true;
    Send(DxfPolylineHeader(k.c, e.pclos ? 1 : 0, 0, 0, elevation));
    for (const TDxfLwVertex& v : vertices) Send(DxfVertex(k.c, 0, {v.x, v.y, v.z}, v.bulge));
    Send(DxfSeqEnd(k.c));
    return;
  }
  SendLwPolyline(e, k);
  // The sub-contours follow as polylines of their own, on the owner's layer (they have none). The
  // walk is bounded, so a chain damaged into a ring ends.
  TRecordStore& store = RecordStoreOf(e);
  TEntityAddress at = e.firstVoid;
  for (std::int32_t guard = PathWalkLimit(store); !IsNilAddress(at) && guard > 0; --guard) {
    TEntityRecord sub;
    if (!ReadSubContour(sub, at, store) || sub.type != TEntityType::polyline) break;
    // The owner's common part is reused for its layer, line type and colour; SendLwPolyline sets
    // the thickness afresh from the sub-contour's own heights.
    SendLwPolyline(sub, k);
    at = sub.next;
  }
}

// ---- The vectorised way --------------------------------------------------------------------------

struct TSegmentRun {
  // Points at the caller's common part, which must live until the vectoriser has returned.
  TCommon* common = nullptr;
  bool asPolyline = false;
  bool first = true;
};

// Called back by the vectoriser for each segment. It relies on targetData pointing at a
// TSegmentRun, which SendVectorised sets before it starts the run.
void ExportSegment(TDisplayContext& ctx, const TVec3& from, const TVec3& to, std::int16_t,
                   const TDrawAttributes& style, const TMat4& matrix) {
  auto& run = *static_cast<TSegmentRun*>(ctx.targetData);
  const TVec3 a = TransformPoint(from, matrix);
  const TVec3 b = TransformPoint(to, matrix);
  // A copy, so that the line type, colour and thickness of one segment do not carry over into the
  // next.
  TDxfOutCommon c = run.common->c;
  if (run.asPolyline) {
    // Only the first segment sends its start; later ones are taken to begin where the last one
    // ended. Three segments thus give four vertices.
    if (run.first) Send(DxfVertex(c, 32, P(a), 0));
    Send(DxfVertex(c, 32, P(b), 0));
    run.first = false;
    return;
  }
  // Lines take their look from the segment's own style, as parts of one entity may differ; only
  // the layer stays that of the common part.
  const std::string lineType = LineTypeExportName(style.linetype);
  c.lineType = lineType;
  c.lineTypeScale = Len(style.factor);
  c.colour = MappedExportColour(style.color);
  c.hasExtrusion = false;
  c.thickness = 0;
  Send(DxfLine(c, P(a), P(b)));
}

// The vectoriser takes a marker callback as well; markers produce no record.
void ExportMarker(TDisplayContext&, const TVec3&, std::int16_t, std::int16_t, const TDrawAttributes&, const TMat4&) {}


void SendVectorised(const TEntityRecord& e, TCommon& k, bool asPolyline, std::string_view layerName = {},
                    const std::function<void(TDisplayContext&)>& adjust = {}) {
  // Saved rather than cleared at the end, because runs can nest: a part handed back may itself be
  // of a type that is vectorised.
  const TPartOwnerState saved = PartOwner();
  PartOwner() = {true, e.layer, std::string(layerName)};
  TDisplayContext ctx;
  InitDisplayContext(ctx);
  ctx.hatching = 0;
  ctx.attributeTexts = 0;
  // Runs after the defaults above, so a caller can switch back on what they turned off.
  if (adjust) adjust(ctx);
  TSegmentRun run{&k, asPolyline, true};
  ctx.targetData = &run;
  TDrawingSettings& settings = DrawingSettings();
  const std::int16_t savedMode = settings.Short(settings_at::kDimOutputMode);
  settings.SetShort(settings_at::kDimOutputMode, 2);
  if (asPolyline) {
    k.c.thickness = 0;
    // The header must precede the vertices that ExportSegment sends during the run, and the
    // closing record must follow the last of them.
    Send(DxfPolylineHeader(k.c, 8, 0, 0, 0));
  }
  TMat4 identity;
  SetIdentity(identity);
  VectoriseEntity(ctx, e, 0, &ExportMarker, &ExportSegment, identity, false);
  // Put back as it was: the drawing's own setting is no business of the export.
  settings.SetShort(settings_at::kDimOutputMode, savedMode);
  PartOwner() = saved;
  if (asPolyline) Send(DxfSeqEnd(k.c));
}

}  // namespace entity_conversion
}  // namespace

int FindWriterMarker(TEntityAddress attributeHead) {
  if (IsNilAddress(attributeHead)) return 0;
  struct Marker {
    std::string_view name;
    int type;
  } markers[] = {{kVxArc, 4}, {kVxEllipse, 6}, {kVxPolyline, 25}, {kVxSpline, 9}};
  for (const Marker& m : markers) {
    TAttributeRecord a;
    if (FindAttribute(attributeHead, m.name, a) && a.typ == kAttrInteger && a.Int == 1) return m.type;
  }
  return 0;
}

std::string TextStyleExportName(const TEntityRecord& text, std::string_view face) {
  std::string name = text.font.Str();
  for (const char c : name)
    if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 127) {
      name = "ROMAN";
      break;
    }
  if (name.empty()) name = "ROMAN";
  if (text.WinFontNum != 0) {
    std::string wf;
    // The entity's own WFFontName comes before the caller's face, which is used only when that
    // attribute is missing or empty. The first character of the attribute is dropped; the test for
    // an empty string keeps that cut valid.
    if (entity_conversion::StringAttribute(text, "WFFontName", wf) && !wf.empty()) {
      name = FontFileForFace(wf.substr(1));
    } else if (!face.empty()) {
      name = FontFileForFace(face);
    }
  }
  std::string style;
  LookupExportFont(name, style);
  // A font without an entry, or with a style name longer than the limit, falls back to ROMAN.
  if (style.empty() || style.size() > kDxfNameMax) style = "ROMAN";
  // Each listed extension has four characters, which is what the erase counts on. Only the first
  // one found is cut, so "romans.shx" ends as "ROMANS".
  for (const std::string_view ext : {".ttf", ".TTF", ".shx", ".SHX", ".FON", ".fon"}) {
    const std::size_t at = style.find(ext);
    if (at != std::string::npos) {
      style.erase(at, 4);
      break;
    }
  }
  for (char& c : style) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const std::size_t a = style.find_first_not_of(' ');
  const std::size_t b = style.find_last_not_of(' ');
  // A name of nothing but blanks comes back empty.
  return a == std::string::npos ? std::string() : style.substr(a, b - a + 1);
}

dxfout::TDxfPoint ToExportUnits(const TVec3& p) {
  using entity_conversion::Len;
  return {Len(p.x), Len(p.y), Len(p.z)};
}

std::int16_t MappedExportColour(std::int16_t colour) {
  // Colours count from 1 and the map from 0, so colour 7 reads entry 6. Forcing values outside 1
  // to 255 to 1 keeps the index inside that range.
  if (colour <= 0 || colour >= 256) colour = 1;
  return DxfColourMap()[static_cast<std::size_t>(colour - 1)];
}

void SendEntityVectorised(const TEntityRecord& entity, std::string_view layerName,
                          const std::function<void(TDisplayContext&)>& adjust) {
  using namespace entity_conversion;
  const TPartOwnerState saved = PartOwner();
  // Set before the common part is built, since its constructor takes the layer from here.
  // SendVectorised then sets the same owner again for the run itself.
  PartOwner() = {true, entity.layer, std::string(layerName)};
  TCommon k(entity);
  PartOwner() = saved;
  SendVectorised(entity, k, false, layerName, adjust);
}

void SendEntityPart(const TEntityRecord& part, std::string_view face) {
  const entity_conversion::TPartOwnerState& owner = entity_conversion::PartOwner();
  // Outside a run there is no owner to take a layer from, so the part goes as it is.
  if (!owner.active) return SendEntity(part, face);
  TEntityRecord onLayer = part;
  onLayer.layer = owner.layer;
  SendEntity(onLayer, face);
}

void SendEntity(const TEntityRecord& e, std::string_view face) {
  using namespace entity_conversion;
  TCommon k(e);
  const std::int16_t v = DxfExportState().version;
  switch (e.type) {
    case TEntityType::line:
      if (Marked(e, kVxPoint)) return SendPointFromLine(e, k);
      // A plain line is flat: its difference in z becomes the thickness, and both ends are sent at
      // the height of the first. With z 0 and 2700 and a divisor of 1000 it lies at 0 with
      // thickness 2.7. A line3 keeps both heights instead.
      k.c.thickness = Len(double(e.pt2.z) - e.pt1.z);
      return Send(DxfLine(k.c, P(e.pt1), P(TVec3{e.pt2.x, e.pt2.y, e.pt1.z})));
    case TEntityType::line3:
      if (Marked(e, kVxPoint)) return SendPointFromLine(e, k);
      return Send(DxfLine(k.c, P(e.pt1), P(e.pt2)));
    case TEntityType::circle:
    case TEntityType::arc:
      return SendWithHatch(e, [&] { SendCircleOrArc(e, k); });
    case TEntityType::arc3d:
      return SendArcInPlane(e, k, 0);
    case TEntityType::cylin3d:
      // Any marker, whichever of the four it is, makes the cylinder a curve with its length as
      // thickness; without one it is exploded.
      if (FindWriterMarker(e.attrHead) != 0) return SendArcInPlane(e, k, Len(e.cylLen));
      return ExplodeElementForWriter(e);
    case TEntityType::pt:
      if (Marked(e, kVxSpline)) {
        // Below version 14 a spline sends nothing, not even the point that carries its data.
        if (v >= 14) SendSpline(e, k);
        return;
      }
      return SendPoint(e, k, e.mrkpnt);
    case TEntityType::ellipse:
      if (v != 12) return SendEllipse(e, k);
      return SendVectorised(e, k, false);
    case TEntityType::chars:
      return SendText(e, k, face);
    case TEntityType::polyline:
      // A true result means the polyline has been dealt with; on false it goes the same plain way
      // as in older versions.
      if (v >= 14 && SendRoomOrStaticForWriter(e, [&] { SendWithHatch(e, [&] { SendPolyline(e, k); }); })) return;
      return SendWithHatch(e, [&] { SendPolyline(e, k); });
    case TEntityType::symbol:
      return ConvertSymbolInsertForWriter(e);
    case TEntityType::wall:
      return WallBlockInsert(e);
    case TEntityType::wallDim:
      return WallDimensionBlockInsert(e);
    case TEntityType::polygon:
      return SendWithHatch(e, [&] {
        // A polygon for which the conversion returns no record sends none here.
        if (const std::optional<TDxfOutRecord> record = ConvertPolygonForWriter(e)) Send(*record);
      });
    case TEntityType::slab3d:
      return ConvertSlabForWriter(e);
    case TEntityType::cone3d:
    case TEntityType::torus3d:
    case TEntityType::dome3d:
    case TEntityType::bezsurf:
    case TEntityType::skewbox:
    case TEntityType::trunc3d:
    case TEntityType::revsurf:
      return ExplodeElementForWriter(e);
    case TEntityType::disTxt:
      // A dimension whose style or block the module refused goes as its lines.
      if (const std::optional<TDxfOutRecord> record = ConvertDimensionForWriter(e)) return Send(*record);
      return SendVectorised(e, k, false);
    case TEntityType::bezier:
    case TEntityType::bSpline:
    case TEntityType::contour:
      // These curves go as one polyline rather than as loose lines, so their segments must arrive
      // in order along the curve.
      return SendVectorised(e, k, true);
    default:
      return SendVectorised(e, k, false);
  }
}

}  // namespace kv
