/*
 * Turns a wall dimension record into the measures and points from which its rows, texts and recess
 * pieces are made; nothing is drawn here. WallDimLayout comes first and fills one layout in a
 * fixed order: axis and side, text height, extension lengths, row distances, and last the reading
 * angle and delimiter width. The point, text, opening and recess functions then take that layout
 * by const reference with positions along the wall, and keep no state between calls. Row distances
 * of straight walls are unsigned in the layout and get their side when a point is made, while
 * those of arc walls already carry it. A service at the end offers the same distances and the
 * point records through a port.
 */
#include "display/generators/wall_dimension_layout.h"

#include <algorithm>
#include <cmath>

#include "database/drawing/drawing_lengths.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/zoom_table.h"
#include "database/records/child_records.h"
#include "database/store/record_store.h"
#include "geometry/angles.h"
#include "geometry/constants.h"
#include "geometry/single.h"
#include "geometry/wall_side.h"

namespace kv {

namespace {

// Bit 1 takes effect for row texts only while bit 2 is clear: WallAlign 1 measures along the face,
// 3 between the row points. WallDimOpeningWidth looks at bit 1 alone.
constexpr std::int16_t kWallAlignAlongFace = 1;
constexpr std::int16_t kWallAlignChain = 2;
constexpr std::int16_t kWallAlignSillAtBottom12 = 4;
constexpr std::int16_t kMidTypeCentres = 1;
constexpr std::int16_t kMidTypeInFront = 2;
constexpr std::int16_t kOrientationMinusSide = 1;
constexpr std::int16_t kOrientationFarSide = 2;

// The distance of the reference row by its type word (1 at least e3, 2 scaled, 3 as stored).
float ReferenceDistance(std::int16_t type, float stored, float size, float e3) {
  switch (type) {
    // Keeps the row from lying closer than the extension lines need: with a size of 10 and e3 =
    // 20, a stored 1 gives 20 and a stored 3 gives 30.
    case 1: return std::max(e3, Single(double{stored} * size));
    case 2: return Single(double{stored} * size);
    case 3: return stored;
    default: return 0;
  }
}

}  // namespace

// A text type other than 0, 1 and 2 leaves scale and height at 0. Type 0 is independent of the
// scale, type 1 multiplies TextSize by it and type 2 ignores TextSize.
void WallDimTextScale(const TEntityRecord& dim, bool plot, float& scale, float& height) {
  scale = height = 0;
  if (dim.TextType == 0) {
    scale = 1;
    height = dim.TextSize;
    return;
  }
  if (dim.TextType != 1 && dim.TextType != 2) return;
  if (plot) {
    scale = Single(ZoomTable().InverseScale(DrawingSettings().Short(settings_at::kPlotScaleIndex)) / 32.0);
  } else {
    // The screen's drawing units per pixel.
    const float factor = ZoomTable().CurrentFactor();
    // A zero, negative or non-finite zoom factor counts as 1, so no infinite or negative height
    // gets into the layout. A factor of 0.5 gives 2 units per pixel.
    scale = factor > 0 && std::isfinite(factor) ? Single(1.0 / factor) : 1.0f;
  }
  if (dim.TextType == 1) {
    height = Single(double{dim.TextSize} * scale);
  } else {
    // The factor halves above a scale of 50, so the height drops there: 441 at 50 itself, but
    // about 265 at 60.
    height = Single((scale > 50 ? 4.41 : 8.82) * scale);
  }
}

// The ExtDIN bit goes before ExtType and ExtDist, which are then not read. Otherwise, with e1 = 10
// and ExtDist * size = 20, type 0 gives e2 = e3 = 10, type 1 gives 20 for both, type 2 gives 20
// and 30, and type 3 gives 0 for both.
void WallDimExtensionLengths(const TEntityRecord& dim, float size, float& e1, float& e2, float& e3) {
  e1 = Single(double{dim.ExtExtend} * size);
  if ((dim.ExtDIN & 1) != 0) {
    e2 = e1;
    e3 = Single(2.0 * e1);
    return;
  }
  const float fixed = Single(double{dim.ExtDist} * size);
  switch (dim.ExtType & 3) {
    case 0: e2 = e3 = e1; break;
    case 1: e2 = e3 = fixed; break;
    case 2:
      e2 = fixed;
      e3 = Single(double{e1} + e2);
      break;
    default: e2 = e3 = 0; break;
  }
}

// Needs the size, extension lengths, text height, ratio, axis and nearest row already in the
// layout. v holds the distance of the last row that is switched on; each further row is counted
// from it.
void WallDimLineDistances(const TEntityRecord& dim, TWallDimLayout& layout) {
  const float s = layout.size;
  float& dI = layout.inner;
  float& dP = layout.parts;
  float& dO = layout.outer;
  dI = dP = dO = 0;
  float v = 0;
  switch (layout.nearest) {
    case kWallDimInnerNearest:
      dI = ReferenceDistance(dim.InnerType, dim.InnerDist, s, layout.e3);
      v = dI;
      // A row that is off does not move v, so the next one closes up: inner at 30, parts off and
      // OuterDist 3 at a size of 10 put the outer row at 30 + 30 = 60.
      if (dim.PartsType != 0) v = dP = Single(double{dim.PartsDist} * s + v);
      if (dim.OuterType != 0) dO = Single(double{dim.OuterDist} * s + v);
      break;
    case kWallDimPartsNearest:
      if ((dim.MidType & (kMidTypeCentres | kMidTypeInFront)) == (kMidTypeCentres | kMidTypeInFront)) {
        // Written back to the layout, so later users of e3 see the raised value too. Height 10,
        // ratio 1 and size 10 give at least 100 + 40 = 140. The row itself moves only with type 1,
        // the one type that looks at e3.
        layout.e3 = std::max(layout.e3, Single(10.0 * layout.height / layout.ratio + 4.0 * s));
      }
      dP = ReferenceDistance(dim.PartsType, dim.PartsDist, s, layout.e3);
      v = dP;
      if (dim.InnerType != 0) v = dI = Single(double{dim.InnerDist} * s + v);
      if (dim.OuterType != 0) dO = Single(double{dim.OuterDist} * s + v);
      break;
    case kWallDimOuterOnly: dO = ReferenceDistance(dim.OuterType, dim.OuterDist, s, layout.e3); break;
    default: break;
  }
  // On an arc wall the sign of the distance is the side, so all three are turned together and keep
  // their order. Straight walls get their side from rowSign instead.
  if (!layout.straight && ((dim.Normal.x < 0 && layout.axis.dis > 0) || (dim.Normal.x > 0 && layout.axis.dis < 0))) {
    dI = -dI;
    dP = -dP;
    dO = -dO;
  }
}

TWallDimLayout WallDimLayout(const TEntityRecord& dim, bool plot) {
  TWallDimLayout layout;
  layout.axis = dim.Bound;
  // Changes the layout's copy of the axis, not the record, and keeps the other hinge bits. It has
  // to come before any face point is computed from this axis.
  layout.axis.hinge = static_cast<std::uint16_t>((layout.axis.hinge & ~kHingeAcross) |
                                                 ((dim.Orientation & kOrientationMinusSide) ? kHingeAcross : 0));
  layout.straight = layout.axis.curved == 0;
  // For a straight axis vecx and vecy are a direction; if the dimension's normal points against
  // it, row distances have to be counted the other way.
  if (layout.straight && double{dim.Normal.x} * layout.axis.vecx + double{dim.Normal.y} * layout.axis.vecy < 0) {
    layout.rowSign = -1;
  }
  layout.size = dim.Size;
  layout.laidOut = std::isfinite(dim.Size) && dim.Size > 0;
  // Widths and e3 are computed with the ratio, and e3 divides by it, so a ratio near zero or not
  // finite becomes 1. A negative one beyond the limit is kept.
  layout.ratio = std::isfinite(dim.TextRatio) && std::fabs(dim.TextRatio) > kWallDimLeastTextRatio ? dim.TextRatio : 1.0f;
  layout.nearest = static_cast<std::int16_t>(dim.Typ & 3);
  // Done before the return below, so even a record that is not laid out has its text scale and
  // height. The row distances also need the height.
  WallDimTextScale(dim, plot, layout.scale, layout.height);
  if (!layout.laidOut) return layout;
  // Has to precede the row distances, which read e3 and may raise it.
  WallDimExtensionLengths(dim, layout.size, layout.e1, layout.e2, layout.e3);
  WallDimLineDistances(dim, layout);
  if (layout.straight) {
    layout.readingAngle =
        NormaliseReadingAngle(DirectionAngle(WallDimFacePoint(layout, layout.axis.back),
                                             WallDimFacePoint(layout, layout.axis.front)));
  }
  const double h = layout.height, size = dim.DelimSize;
  switch (dim.DelimType & 3) {
    // The width of both delimiters together: DelimSize 1, height 10 and ArrowFactor 2 give 40 for
    // arrows, while ticks and circles take 10.
    case kWallDimArrows: layout.fitWidth = Single(2.0 * size * h * dim.ArrowFactor); break;
    case kWallDimTicks:
    case kWallDimCircles: layout.fitWidth = Single(size * h); break;
    default: layout.fitWidth = 0; break;
  }
  return layout;
}

bool WallDimRowDrawn(const TEntityRecord& dim, const TWallDimLayout& layout, std::int16_t type, float distance) {
  if (type == 0) return false;
  // With Normal.x not positive, a row of an arc wall has to stay closer than the axis' dis, or it
  // would reach the centre or pass it. For a dis of 500, -490 is drawn and -500 is not.
  return dim.Normal.x > 0 || layout.straight || std::fabs(layout.axis.dis) > std::fabs(distance);
}

TVec3 WallDimFacePoint(const TWallDimLayout& layout, float along) {
  TVec3 p{};
  GetWallSidePoint(layout.axis, p, along);
  p.z = layout.axis.base;
  return p;
}

// Takes the distances as the layout holds them. rowSign is applied here for straight walls only;
// an arc distance is already signed, and a second sign would put it on the wrong side.
TVec3 WallDimRowPoint(const TWallDimLayout& layout, float distance, float along) {
  TVec3 p{};
  GetWallSidePointAcross(layout.axis, p, layout.straight ? distance * layout.rowSign : distance, along);
  p.z = layout.axis.base;
  return p;
}

// On a straight wall this goes from the face along the record's normal, so no rowSign is needed: a
// face at y = -15 with normal (0, -1) and distance 30 gives y = -45.
TVec3 WallDimNormalPoint(const TEntityRecord& dim, const TWallDimLayout& layout, float distance, float along) {
  if (!layout.straight) return WallDimRowPoint(layout, distance, along);
  const TVec3 f = WallDimFacePoint(layout, along);
  return TVec3{Single(f.x + double{distance} * dim.Normal.x), Single(f.y + double{distance} * dim.Normal.y), f.z};
}

TVec3 WallDimAxisPoint(const TWallDimLayout& layout, float along) {
  TVec3 p = AxisLocalToWorld(layout.axis, TVec3{layout.axis.dis, along, layout.axis.base});
  p.z = layout.axis.base;
  return p;
}

float WallDimRowAngle(const TWallDimLayout& layout, float distance, float along) {
  return GetWallSideAngle(layout.axis, distance, along);
}

float WallDimFaceLength(const TWallDimLayout& layout, float a, float b) { return GetWallSideLength(layout.axis, a, b); }

// A negative distance goes backwards along the angle, which the text functions use to step back by
// half a text width. Height z is kept.
TVec3 WallDimPolar(const TVec3& p, double distance, double angle) {
  return TVec3{Single(p.x + distance * std::cos(angle)), Single(p.y + distance * std::sin(angle)), p.z};
}

// The offset is given in the text's own direction, x along it and y across. At a quarter turn (5,
// 2) becomes (-2, 5). Its z is ignored.
TVec3 WallDimRotatedOffset(const TVec3& p, const TVec3& offset, double angle) {
  const double c = std::cos(angle), s = std::sin(angle);
  return TVec3{Single(p.x + offset.x * c - offset.y * s), Single(p.y + offset.x * s + offset.y * c), p.z};
}

double WallDimAngle(const TVec3& from, const TVec3& to) {
  return std::atan2(double{to.y} - from.y, double{to.x} - from.x);
}

double WallDimDistance(const TVec3& a, const TVec3& b) { return std::hypot(double{b.x} - a.x, double{b.y} - a.y); }

TVec3 WallDimMiddle(const TVec3& a, const TVec3& b) {
  return TVec3{Single((double{a.x} + b.x) / 2), Single((double{a.y} + b.y) / 2), a.z};
}

// t is the signed distance from through to the foot, measured along the line. For a line through
// the origin at angle 0, the point (3, 4) has its foot at (3, 0).
TVec3 WallDimFoot(const TVec3& p, const TVec3& through, double angle) {
  const double c = std::cos(angle), s = std::sin(angle);
  const double t = (double{p.x} - through.x) * c + (double{p.y} - through.y) * s;
  return TVec3{Single(through.x + t * c), Single(through.y + t * s), p.z};
}

double NormaliseAngle2Pi(double a) {
  if (!std::isfinite(a)) return 0;
  a = std::fmod(a, 2 * double{Pi});
  // fmod keeps the sign of its argument, so a negative rest needs one more turn: -Pi / 2 becomes 3
  // * Pi / 2.
  if (a < 0) a += 2 * double{Pi};
  return a;
}

// The second test catches pairs on both sides of the zero direction: 350 and 10 degrees differ by
// 340 and still read alike. Exactly 90 degrees apart does not.
bool AnglesReadAlike(double a, double b) {
  const double d = std::fabs(NormaliseAngle2Pi(a) - NormaliseAngle2Pi(b));
  return d < double{Pi} / 2 || d > 3 * double{Pi} / 2;
}

TWallDimTextFont WallDimFont(const TEntityRecord& dim) {
  TWallDimTextFont font;
  font.name = dim.Font;
  if (font.name.Length() > kFontNameMax) SetStringLength(font.name, kFontNameMax);
  // The search gets a copy of the shortened name, so the name kept in the font stays as it is
  // whatever the search does with its argument.
  TShortString lookup = font.name;
  font.number = VectorFontPort().FindVectorFont(lookup);
  font.windows = dim.WinFont == 1 && TextMeasurePort().ReadLogFontAttribute(dim, font.logFont);
  return font;
}

float WallDimTextWidth(const TWallDimTextFont& font, const TWallDimLayout& layout, const TShortString& text) {
  const float w = TextMeasurePort().MeasureTextWidth(text, font.number, font.windows ? &font.logFont : nullptr,
                                                     layout.ratio, layout.height);
  // A width that is not finite would spread into every point of the text, so it counts as 0.
  return std::isfinite(w) ? w : 0.0f;
}

TShortString WallDimLengthText(float value) {
  TShortString text;
  FormatCurrentLengthForText(text, value);
  return text;
}

// The text starts half its width before the middle of the segment and one gap off the row. Whether
// it is hidden, placed by hand or too wide is decided after that, so a hidden text still returns
// its width and place.
TWallDimTextPlace WallDimSegmentText(const TEntityRecord& dim, const TWallDimLayout& layout,
                                     const TWallDimTextFont& font, const TVec3& p, const TVec3& q, float distance,
                                     float t, float t0, std::int16_t flags, const TVec3& offset, float turn) {
  TWallDimTextPlace place;
  const double length = WallDimDistance(p, q);
  const bool alongFace = (dim.WallAlign & kWallAlignAlongFace) != 0 && (dim.WallAlign & kWallAlignChain) == 0;
  const float value = alongFace ? WallDimFaceLength(layout, t, t0) : Single(length);
  place.text = WallDimLengthText(value);
  place.width = WallDimTextWidth(font, layout, place.text);
  place.countedWidth = place.width;
  const double r = NormaliseReadingAngle(Single(WallDimAngle(p, q)));
  const double gap = double{dim.TextOffset} * layout.size;
  // The middle is taken at the mean position on the row itself; on an arc wall it lies on the
  // curve, not on the chord between p and q.
  const TVec3 m = WallDimRowPoint(layout, distance, Single((double{t} + t0) / 2));
  TVec3 centred = WallDimPolar(WallDimPolar(m, -place.width / 2.0, r), gap, r + double{Pi} / 2);
  place.anchor = centred;
  place.baseAngle = Single(r);
  place.start = centred;
  place.angle = Single(r);
  if (place.width > length) {
    // A text wider than its segment goes past the segment's end and two gaps further off. Width
    // 60, length 40 and height 10 move it 30 + 20 + 5 = 55 along, so it starts 25 from the middle,
    // half a text height beyond the end.
    place.start = WallDimPolar(WallDimPolar(centred, 2 * gap, r + double{Pi} / 2),
                               place.width / 2.0 + length / 2 + layout.height / 2.0, r);
    place.anchor = place.start;
    // A text that has left its segment takes no room in it, while width keeps the true value.
    place.countedWidth = 0;
  }
  if ((flags & kSlotSuppressed) != 0) return place;
  place.shown = true;
  if ((flags & kSlotByHand) != 0) {
    // The hand offset counts from the centred place even when the text is too wide, so the anchor
    // is set back to it as well.
    place.start = WallDimRotatedOffset(centred, offset, r);
    place.anchor = centred;
    place.angle = Single(r + turn);
    place.countedWidth = 0;
  }
  return place;
}

TWallDimTextPlace WallDimTextBeside(const TEntityRecord& dim, const TWallDimLayout& layout,
                                    const TWallDimTextFont& font, const TShortString& text, const TVec3& p,
                                    const TVec3& q, bool above, std::int16_t flags, const TVec3& offset,
                                    float turn) {
  TWallDimTextPlace place;
  place.text = text;
  place.width = WallDimTextWidth(font, layout, text);
  place.countedWidth = place.width;
  const double r = NormaliseReadingAngle(Single(WallDimAngle(p, q)));
  const double gap = double{dim.TextOffset} * layout.size;
  // Below the line the text has to clear its own height, taken as 0.8 of the nominal one: height
  // 10 and gap 5 give -13, against 5 above.
  const double f = above ? gap : -0.8 * layout.height - gap;
  place.anchor = WallDimPolar(WallDimPolar(WallDimMiddle(p, q), -place.width / 2.0, r), f, r + double{Pi} / 2);
  place.baseAngle = Single(r);
  place.start = place.anchor;
  place.angle = Single(r);
  if ((flags & kSlotSuppressed) != 0) return place;
  place.shown = true;
  if ((flags & kSlotByHand) != 0) {
    place.start = WallDimRotatedOffset(place.anchor, offset, r);
    place.angle = Single(r + turn);
  }
  return place;
}

float WallDimOpeningWidth(const TEntityRecord& dim, const TWallDimLayout& layout, const TWallDimSub& point,
                          const TVec3& p, const TVec3& q) {
  // Only with both bits clear is the distance between p and q the width. Otherwise it comes from
  // the point's own start and end positions, on an arc wall converted to the chord.
  if ((dim.WallAlign & kWallAlignAlongFace) == 0 && (dim.MidType & kMidTypeCentres) == 0) {
    return Single(WallDimDistance(p, q));
  }
  if (!layout.straight) {
    return ArcLengthToChord(layout.axis, Single(std::fabs(double{point.EndPos()} - point.StartPos())));
  }
  return WallDimFaceLength(layout, point.EndPos(), point.StartPos());
}

float WallDimOpeningHeight(const TEntityRecord& dim, const TWallDimSub& point) {
  const bool standing = point.Kind() == 1 || point.Kind() == 2;
  // For kinds 1 and 2 the height starts at the sill if that is higher than the bottom: top 240,
  // bottom 90 and sill 100 give 140. WallAlign bit 4 switches this off.
  if (standing && (dim.WallAlign & kWallAlignSillAtBottom12) == 0 && point.SillLevel() > point.Bottom()) {
    return Single(double{point.Top()} - point.SillLevel());
  }
  return Single(double{point.Top()} - point.Bottom());
}

void WallDimSillAnchor(const TEntityRecord& dim, const TWallDimLayout& layout, const TWallDimSub& point,
                       TVec3& anchor, float& angle) {
  const double h = layout.height;
  anchor = WallDimFacePoint(layout, Single((double{point.EndPos()} + point.StartPos()) / 2));
  if (!layout.straight) {
    const TVec3 centre{layout.axis.vecx, layout.axis.vecy, anchor.z};
    const double u = (dim.Orientation & kOrientationFarSide) ? WallDimAngle(centre, anchor) : WallDimAngle(anchor, centre);
    const double a = NormaliseAngle2Pi(u + double{Pi} / 2);
    const double r = NormaliseReadingAngle(Single(a));
    // If the reading angle differs from the direction found, the text has been turned round and
    // its upper side faces the other way. It then moves 0.5 h instead of -1.5 h, to stay on the
    // same side of the wall.
    anchor = WallDimPolar(anchor, Single(r) != Single(a) ? 0.5 * h : -1.5 * h, r + double{Pi} / 2);
    angle = Single(r);
    return;
  }
  const double r = NormaliseReadingAngle(layout.readingAngle);
  anchor = WallDimPolar(anchor, h / 2, r - double{Pi} / 2);
  // The hinge bit set from the same orientation bit moves the face to the other side, so the shift
  // along the axis' direction changes its sign with it.
  const double k = (dim.Orientation & kOrientationMinusSide) ? -0.8 * h : 0.8 * h;
  anchor.x = Single(anchor.x + k * layout.axis.vecx);
  anchor.y = Single(anchor.y + k * layout.axis.vecy);
  angle = Single(r);
}

TWallDimRecessFrame WallDimRecessFrame(const TWallDimLayout& layout, const TWallDimSub& point) {
  TWallDimRecessFrame frame;
  const float b = point.StartPos(), a = point.EndPos();
  frame.pb = layout.straight ? WallDimFacePoint(layout, b) : WallDimAxisPoint(layout, b);
  frame.pa = layout.straight ? WallDimFacePoint(layout, a) : WallDimAxisPoint(layout, a);
  frame.a = NormaliseAngle2Pi(WallDimAngle(frame.pb, frame.pa));
  frame.r = NormaliseAngle2Pi(NormaliseReadingAngle(Single(frame.a)));
  // The ends are exchanged when the text direction runs against pb to pa, so that pb comes first
  // in reading order. The flag tells callers that pb is then the end position; a keeps the angle
  // from before the exchange.
  if (!AnglesReadAlike(frame.r, frame.a)) {
    std::swap(frame.pa, frame.pb);
    frame.exchanged = true;
  }
  // Set after the exchange has been decided, so it changes the text angle only. On a straight wall
  // all recesses thus share the layout's reading angle.
  if (layout.straight) frame.r = NormaliseAngle2Pi(NormaliseReadingAngle(layout.readingAngle));
  const float middle = Single((double{a} + b) / 2);
  frame.m = WallDimAxisPoint(layout, middle);
  frame.f = WallDimFacePoint(layout, middle);
  frame.n = WallDimAngle(frame.m, frame.f);
  return frame;
}

TVec3 WallDimRecessLabelAnchor(const TEntityRecord& dim, const TWallDimLayout& layout,
                               const TWallDimRecessFrame& frame) {
  const double h = layout.height;
  const double r2 = NormaliseReadingAngle(Single(frame.n + double{Pi} / 2));
  // Goes against n, so the label lies on the side of the axis away from the dimensioned face: a
  // width of 30 and a height of 10 put it 25 from the axis before the shift below.
  TVec3 k = WallDimPolar(frame.m, -(layout.axis.width / 2.0 + h), frame.n);
  if (!layout.straight) {
    k = WallDimPolar(k, AnglesReadAlike(frame.n + double{Pi} / 2, r2) ? -1.3 * h : -0.5 * h, frame.n);
  } else {
    const double s = (dim.Orientation & kOrientationMinusSide) ? 0.8 * h : -0.8 * h;
    k.x = Single(k.x + s * layout.axis.vecx);
    k.y = Single(k.y + s * layout.axis.vecy);
  }
  return k;
}

namespace {

// The probe's distances and items come from the layout and the point records.
class TWallDimLayoutService final : public TWallDimLayoutPort {
 public:
  TWallDimLineDistances WallDimLineDistances(const TDisplayContext& context, const TEntityRecord& dimension) override {
    const TWallDimLayout layout = WallDimLayout(dimension, context.plotTarget != 0);
    // WallDimRowPoint applies rowSign itself, but users of the port get bare distances, so the
    // side has to be in them already.
    const float k = layout.straight ? layout.rowSign : 1.0f;
    return TWallDimLineDistances{layout.inner * k, layout.parts * k, layout.outer * k};
  }
  bool ReadWallDimItem(TWallDimItem& item, TEntityAddress address, TRecordStore& store) override {
    TWallDimSub point;
    InitWallDimSub(point);
    // Read into a local point first, so a failed read returns false with the caller's item
    // unchanged.
    if (!ReadWallDimSubIn(point, address, store)) return false;
    item = TWallDimItem();
    item.next = point.Next();
    // Edge A is the end position and edge B the start, the same order in which WallDimRecessFrame
    // names its a and b.
    item.edgeA = point.EndPos();
    item.edgeB = point.StartPos();
    item.bottom = point.Bottom();
    item.top = point.Top();
    item.kind = point.Kind();
    item.flags = point.Dimensioned();
    item.markOffset = point.LineInset();
    item.recessTextX = point.SlotOffset(2).x;
    item.recessTextY = point.SlotOffset(2).y;
    item.recessTextAngle = point.SlotTurn(2);
    item.widthFlags = point.SlotFlags(1);
    item.recessFlags = point.SlotFlags(2);
    item.recessKind = point.Recess();
    item.recessDepth = point.Depth();
    return true;
  }
};

}  // namespace

TWallDimLayoutPort& WallDimLayoutService() {
  // Made on the first call and kept until the program ends, so the reference may be stored. It has
  // no fields, so all users can share it.
  static TWallDimLayoutService service;
  return service;
}

}  // namespace kv
