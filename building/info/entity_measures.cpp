/*
 * Turns an entity's geometry into a line of message phrases, and also makes the hole text and the
 * key labels of entity types. AppendElementMeasures branches on the type: phrases peculiar to a
 * type are written at once through TPhrases, while lengths, areas and volumes shared by many types
 * are gathered in TCommonMeasures and written after the branch. This split keeps the shared
 * phrases in one fixed order whatever order a branch computes them in. A wall's radius or
 * direction comes last, after the shared phrases.
 */
#include "building/info/entity_measures.h"

#include <cmath>
#include <optional>

#include "database/access/element_values.h"
#include "database/access/measure.h"
#include "database/access/primitive_queries.h"
#include "database/drawing/drawing_angles.h"
#include "database/drawing/length_text_builders.h"
#include "database/records/holes.h"
#include "foundation/text/text_builders.h"
#include "geometry/tolerance.h"
#include "walls/core/wall_queries.h"

namespace kv {
namespace {

constexpr double kPi = 3.14159265;
constexpr double kFullTurn = 2 * kPi;

// Record angles are floats, so a full turn is met only approximately. The span is signed: minus
// one turn does not count as full.
bool IsFullTurn(double span) { return std::fabs(span - kFullTurn) < 0.0001; }

// The three differences add up to twice the spread between the largest and smallest value, so the
// values pass when they spread less than 1.5 tolerances. With a tolerance of 0.01 that is 0.015.
// Leaving out z repeats x, which gives the same limit for two values. The tolerance itself is
// capped at 1.
bool NearlyEqual(double x, double y, double z = NAN) {
  if (std::isnan(z)) z = x;
  const double tolerance = std::sqrt(std::fmin(1.0, PointToleranceSq()));
  return std::fabs(x - y) + std::fabs(x - z) + std::fabs(y - z) < 3 * tolerance;
}

// The phrases every type may have, appended after the type's own in this order.
struct TCommonMeasures {
  // An empty value means no phrase at all, whereas a measured zero is still shown.
  std::optional<double> length, holeLength, netArea, netVolume, perimeter, area, volume;
};

// Writes into the caller's text through a reference, so that text must outlive this object.
// Lengths, areas and volumes lose their sign before they are formatted.
class TPhrases {
 public:
  TPhrases(TShortString& text, int max) : text_(text), max_(max) {}
  void Length(std::int16_t message, double x) {
    Lead(message);
    Gap();
    AppendLength(text_, max_, static_cast<float>(std::fabs(x)));
  }
  void Area(std::int16_t message, double x) {
    Lead(message);
    Gap();
    AppendArea(text_, max_, static_cast<float>(std::fabs(x)));
  }
  void Volume(std::int16_t message, double x) {
    Lead(message);
    Gap();
    AppendVolume(text_, max_, static_cast<float>(std::fabs(x)));
  }
  void Angle(std::int16_t message, double x, bool relative) {
    Lead(message);
    Gap();
    AppendAngle(text_, max_, relative, x);
  }
  void Message(std::int16_t message) { Lead(message); }
  // The order of these lines is the order on screen.
  void Common(const TCommonMeasures& m) {
    if (m.length) Length(763, *m.length);
    if (m.holeLength) Length(6202, *m.holeLength);
    if (m.netArea) Area(6203, *m.netArea);
    if (m.netVolume) Volume(6204, *m.netVolume);
    if (m.perimeter) Length(483, *m.perimeter);
    if (m.area) Area(6153, *m.area);
    if (m.volume) Volume(6154, *m.volume);
  }

 private:
  // Phrases are separated by a blank.
  void Lead(std::int16_t message) {
    if (text_.len > 0) AppendChar(text_, max_, ' ');
    AppendMessageText(text_, max_, message);
  }
  // A value follows its message after a blank.
  void Gap() {
    // A message text may already end in a blank, in which case no second one is added.
    if (text_.len > 0 && text_.ch[text_.len - 1] != ' ') AppendChar(text_, max_, ' ');
  }
  TShortString& text_;
  int max_;
};

// A cylinder's or cone's radius or axes and height; false when the query cannot measure it.
bool Dimensions(TPhrases& p, std::uint8_t irregular, double x, double y, double h) {
  if (irregular != 0) return false;
  // Axes equal within the tolerance are shown as one radius, others as two axes.
  if (NearlyEqual(x, y)) {
    p.Length(764, x);
  } else {
    p.Length(2921, x);
    p.Length(2922, y);
  }
  p.Length(2953, h);
  return true;
}

// Works from the angular span, so part turns are covered too. With radius 2, height 5 and half a
// turn, the two end sectors give 4π, the mantle 10π and the volume 10π.
void Cylinder(const TEntityRecord& r, TPhrases& p, TCommonMeasures& m) {
  std::uint8_t irregular = 0;
  float x = 0, y = 0, h = 0;
  CylinderDimensions(r, irregular, x, y, h);
  if (!Dimensions(p, irregular, x, y, h)) return;
  const double span = double{r.eang} - r.bang;
  double caps = 0, mantle = 0;
  if (IsFullTurn(span)) {
    // Both ends together, which is why the volume below takes half of it.
    caps = kFullTurn * x * y;
    mantle = kFullTurn * x * h;
  } else if (NearlyEqual(x, y)) {
    caps = span * x * x;
    mantle = x * span * h;
  } else {
    // A part turn of an elliptic cylinder has no area formula here.
    p.Message(r.clos ? 2927 : 2928);
    return;
  }
  if (r.clos) {
    p.Message(2927);
    m.area = caps + mantle;
    m.volume = caps / 2 * h;
  } else {
    p.Message(2928);
    m.area = mantle;
  }
}

void Cone(const TEntityRecord& r, TPhrases& p, TCommonMeasures& m) {
  std::uint8_t irregular = 0;
  float x = 0, y = 0, h = 0;
  ConeDimensions(r, irregular, x, y, h);
  if (!Dimensions(p, irregular, x, y, h)) return;
  // Written before the exits below, so a cone whose area cannot be worked out still says whether
  // it is closed.
  p.Message(r.clos ? 2927 : 2928);
  // An oblique cone's mantle has no closed formula.
  if (r.cent.x != 0 || r.cent.y != 0) return;
  const double slant = std::sqrt(double{x} * x + double{h} * h);
  const double span = double{r.eang} - r.bang;
  double cap = 0, mantle = 0;
  if (IsFullTurn(span)) {
    cap = kPi * x * y;
    mantle = kPi * slant * x;
  } else if (NearlyEqual(x, y)) {
    cap = double{x} * x * span / 2;
    mantle = x * span * slant / 2;
  } else {
    return;
  }
  if (r.clos) {
    m.area = cap + mantle;
    m.volume = cap * h / 3;
  } else {
    m.area = mantle;
  }
}

void TruncatedCone(const TEntityRecord& r, TPhrases& p, TCommonMeasures& m) {
  std::uint8_t irregular = 0;
  float r1 = 0, r2 = 0, h = 0;
  TruncConeDimensions(r, irregular, r1, r2, h);
  p.Message(r.clos ? 2927 : 2928);
  if (irregular != 0) return;
  p.Length(2955, r1);
  p.Length(2956, r2);
  p.Length(2953, h);
  // The slant is the hypotenuse of the height and the difference of the radii: radii 5 and 2 with
  // height 4 give 5. Over a full turn the mantle is then 7 · 5 · π = 35π.
  const double slant = std::sqrt(double{h} * h + (double{r2} - r1) * (double{r2} - r1));
  const double span = double{r.eang} - r.bang;
  const double mantle = (double{r1} + r2) * slant * span / 2;
  const double caps = span * (double{r1} * r1 + double{r2} * r2) / 2;
  m.area = mantle + caps;
  // For radii 5 and 2 and height 4 this is 4π · (25 + 4 + 10) / 3 = 52π. A part turn gets no
  // volume.
  if (IsFullTurn(span)) m.volume = kPi * h * (double{r1} * r1 + double{r2} * r2 + double{r1} * r2) / 3;
}

// Polygons, slabs and polylines: the net area is left out when it comes out larger than the
// outline's, which only a broken hole can make it.
void WithHoles(bool hasHoles, double outlineArea, std::optional<double> holeLength, std::optional<double> netArea,
               std::optional<double> netVolume, TCommonMeasures& m) {
  if (!hasHoles) return;
  m.holeLength = holeLength;
  // The allowance of 1 is in area units and absorbs rounding: against an outline of 100, a net
  // area of 100.5 is kept and 300 is dropped. The length with holes and the net volume are not
  // checked this way.
  if (netArea && *netArea <= outlineArea + 1) m.netArea = netArea;
  m.netVolume = netVolume;
}

// Adapts the queries that return success and fill a float: a failed query becomes an empty value,
// so its phrase disappears instead of showing a zero.
template <typename F>
std::optional<double> Measured(F f) {
  float x = 0;
  if (!f(x)) return std::nullopt;
  return x;
}

}  // namespace

// Appends to whatever text already holds, and the first phrase is then set off by a blank. Types
// without a branch add nothing.
void AppendElementMeasures(const TEntityRecord& r, TShortString& text, int max) {
  TPhrases p(text, max);
  TCommonMeasures m;
  bool wallExtra = false;
  switch (r.type) {
    case TEntityType::circle:
      // A radius can be stored negative, so the perimeter takes its size; squaring does the same
      // for the area.
      m.perimeter = kFullTurn * std::fabs(r.Radius);
      m.area = kPi * double{r.Radius} * r.Radius;
      break;
    case TEntityType::pt:
      p.Length(2207, r.mrkpnt.x);
      p.Length(2208, r.mrkpnt.y);
      p.Length(2209, r.mrkpnt.z);
      break;
    case TEntityType::ellipse: {
      const double a = std::fabs(r.rads.x), b = std::fabs(r.rads.y);
      p.Length(2921, a);
      p.Length(2922, b);
      p.Angle(2923, r.ang3, false);
      // An approximation, since an ellipse's perimeter has no elementary formula. It is exact for
      // a circle: a = b = 2 gives π · (6 - 2) = 4π.
      m.perimeter = kPi * (1.5 * (a + b) - std::sqrt(std::fabs(a * b)));
      m.area = kPi * a * b;
      break;
    }
    case TEntityType::line3: m.length = PointDistance3D(r.pt1, r.pt2); break;
    case TEntityType::polygon:
    case TEntityType::slab3d: {
      const bool slab = r.type == TEntityType::slab3d;
      // The last argument selects the outline alone (false) or the outline with its holes (true).
      m.perimeter = Measured([&](float& x) { return PolygonLength(r, x, false); });
      m.area = Measured([&](float& x) { return PolygonArea(r, x, false); });
      if (slab) m.volume = Measured([&](float& x) { return SlabVolume(r, x, false); });
      // An outline area that could not be measured counts as 0 here, so practically no net area
      // passes the check.
      WithHoles(CountHoles(r) > 0, m.area.value_or(0), Measured([&](float& x) { return PolygonLength(r, x, true); }),
                Measured([&](float& x) { return PolygonArea(r, x, true); }),
                slab ? Measured([&](float& x) { return SlabVolume(r, x, true); }) : std::nullopt, m);
      break;
    }
    case TEntityType::polyline:
      m.perimeter = Measured([&](float& x) { return PolylineLength(r, x, false); });
      m.area = Measured([&](float& x) { return PolylineArea(r, x, false); });
      m.volume = Measured([&](float& x) { return PolylineVolume(r, x, false); });
      WithHoles(CountHoles(r) > 0, m.area.value_or(0), Measured([&](float& x) { return PolylineLength(r, x, true); }),
                Measured([&](float& x) { return PolylineArea(r, x, true); }),
                Measured([&](float& x) { return PolylineVolume(r, x, true); }), m);
      break;
    case TEntityType::cylin3d: Cylinder(r, p, m); break;
    case TEntityType::cone3d: Cone(r, p, m); break;
    case TEntityType::trunc3d: TruncatedCone(r, p, m); break;
    case TEntityType::torus3d: {
      std::uint8_t irregular = 0;
      float big = 0, small = 0;
      TorusRadii(r, irregular, big, small);
      if (irregular != 0) break;
      p.Length(2957, big);
      p.Length(2958, small);
      // The second pair of angles must make a full turn, while the first may be partial. Radii 5
      // and 1 over half a turn give an area of 10π² and a volume of 5π².
      if (IsFullTurn(double{r.eang2} - r.bang2)) {
        const double span = double{r.eang1} - r.bang1;
        m.area = kFullTurn * big * small * span;
        m.volume = kPi * big * small * small * span;
      }
      break;
    }
    case TEntityType::dome3d: {
      std::uint8_t irregular = 0;
      float x = 0, y = 0, z = 0;
      DomeRadii(r, irregular, x, y, z);
      if (irregular != 0) break;
      // The area is given only when all three radii agree, the volume in either case.
      if (NearlyEqual(x, y, z)) {
        p.Length(764, x);
        m.area = 4 * kPi * x * x;
      } else {
        p.Length(2921, x);
        p.Length(2922, y);
        p.Length(6170, z);
      }
      m.volume = 4.0 / 3.0 * kPi * x * y * z;
      break;
    }
    case TEntityType::skewbox: {
      float surface = 0, volume = 0;
      if (SkewBoxMeasures(r, surface, volume)) {
        m.area = surface;
        m.volume = volume;
      }
      break;
    }
    case TEntityType::wall: {
      double thickness = 0, height = 0, length = 0, volume = 0;
      // The results of these two queries are not checked, so both phrases are always written;
      // length and volume appear only when their query succeeds.
      GetElementValue(kValueWidth, r, thickness);
      GetElementValue(kValueHeight, r, height);
      p.Length(2926, thickness);
      p.Length(2953, height);
      if (GetElementValue(kValueLength, r, length)) m.length = length;
      m.area = Measured([&](float& x) { return ComputeWallArea(r, x); });
      if (GetElementValue(kValueVolume, r, volume)) m.volume = volume;
      // Radius and direction must follow the shared phrases, so they wait until those are written.
      wallExtra = true;
      break;
    }
    default: break;
  }
  p.Common(m);
  if (!wallExtra) return;
  float x = 0;
  // The direction is asked for only when the wall yields no radius.
  if (GetWallRadius(r, x)) {
    p.Length(4648, x);
  } else if (GetWallDirectionAngle(r, x)) {
    p.Angle(1104, x, false);
  }
}

TShortString HoleText(int holes, bool slab) {
  TShortString text;
  // Zero holes take the same text as one, without a number.
  if (holes < 2) {
    AssignMessageText(text, 255, 1487);
  } else {
    AssignMessageText(text, 255, 1485);
    AppendInteger(text, 255, holes);
    AppendMessageText(text, 255, 1486);
  }
  AppendMessageText(text, 255, slab ? 1068 : 1069);
  AppendMessageText(text, 255, 924);
  return text;
}

namespace {

// Cuts or fills to exactly 8 characters. The label is passed by value, so the caller's text stays
// as it was.
TShortString Padded(TShortString label) {
  if (label.len > 8) label.len = 8;
  while (label.len < 8) AppendChar(label, 8, ' ');
  return label;
}

}  // namespace

TShortString EntityTypeKeyLabel(int type) {
  TShortString name;
  AssignEntityTypeName(name, 8, type, 1);
  return Padded(name);
}

TShortString EntityTypeShortLabel(int type) {
  // Indexed directly by type. Entry 0 is a filler that the range check below keeps from being
  // used.
  static constexpr std::int16_t kKeyLabels[] = {0, 92, 94, 93, 95};
  TShortString name;
  if (type >= 1 && type <= 4) {
    AssignMessageText(name, 8, kKeyLabels[type]);
  } else {
    AssignEntityTypeName(name, 8, type, 0);
  }
  return Padded(name);
}

}  // namespace kv
