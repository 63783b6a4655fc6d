/*
 * Turns two measured points and a point of the dimension line into a dimension record, reads such
 * a record back into drawable geometry, and advances the points and gaps of dimension chains. Both
 * directions rest on one projection: FootOnLine drops the measured points onto the dimension line,
 * and the extension lines run towards those feet. Parameters come from the shared drawing settings
 * at the moment of the call. BuildChainDimension and StepBaselineDimension also write to these
 * settings, so the order of calls matters: the gaps grown by a baseline step are what the next
 * build reads.
 */
#include "annotation/dimensions/linear_dimensions.h"

#include <algorithm>
#include <cmath>

#include "database/access/entity_access.h"
#include "database/drawing/drawing_lengths.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/ports/display.h"
#include "database/records/entity_init.h"
#include "engine/ports/display.h"
#include "foundation/core/system_variables.h"
#include "geometry/angles.h"
#include "geometry/constants.h"

namespace kv {
namespace {
namespace linear_dimensions {

TDrawingSettings& Settings() { return DrawingSettings(); }
float Setting(int at) { return Settings().Real(at); }

// Only 1..15 are colours of their own; anything else is the current one.
std::int16_t OwnColourOr(std::int16_t colour) {
  return colour >= 1 && colour <= 15 ? colour : CurrentEntityStyle().color;
}

double Distance2D(const TVec3& a, const TVec3& b) { return std::hypot(double{a.x} - b.x, double{a.y} - b.y); }

// The result lies in -pi..pi and is not brought into 0..2pi. Coincident points give 0, because
// atan2(0, 0) is 0, so a zero-length dimension still has a defined angle.
float Direction(const TVec3& from, const TVec3& to) {
  return static_cast<float>(std::atan2(double{to.y} - from.y, double{to.x} - from.x));
}

// A negative distance steps the opposite way, which the DIN extension lines use. The z of p is
// kept.
TVec3 Along(const TVec3& p, float angle, double distance) {
  return MakeVec(static_cast<float>(p.x + distance * std::cos(double{angle})),
                 static_cast<float>(p.y + distance * std::sin(double{angle})), p.z);
}

// The extension lines of a preview or a read-back: in DIN style about each foot, else from the gap
// at the measured point to beyond the foot. The line at p1 takes gap1, the one at p2 gap2.
void ExtensionLines(const TVec3& p1, const TVec3& p2, const TVec3& f1, const TVec3& f2, float e, float gap1,
                    float gap2, float beyond, TVec3 (&ends)[4]) {
  // Just the starts depend on the style. With the foot at y 500, 96 beyond it, p1 at y 0 and a gap
  // of 192, DIN gives a short line from 404 to 596 and the other style one from 192 to 596.
  if (Settings().Flag(settings_at::kDimDinStyle)) {
    ends[0] = Along(f1, e, -beyond);
    ends[2] = Along(f2, e, -beyond);
  } else {
    ends[0] = Along(p1, e, gap1);
    ends[2] = Along(p2, e, gap2);
  }
  ends[1] = Along(f1, e, beyond);
  ends[3] = Along(f2, e, beyond);
}

}  // namespace linear_dimensions
}  // namespace


// In the aligned case the angle points from p2 back to p1, so it can be pi away from the record's
// dmang. That does no harm here: a foot is the same for both senses of a line, and the lengths use
// the absolute cosine.
float LinearDimensionDirection(std::int16_t direction, const TVec3& p1, const TVec3& p2) {
  switch (direction) {
    case 1: return HalfPi;
    case 2: return linear_dimensions::Direction(p2, p1);
    case 3: return linear_dimensions::Setting(settings_at::kDimDirectionAngle);
    default: return 0;
  }
}

TVec3 FootOnLine(const TVec3& p, const TVec3& through, float direction) {
  const double c = std::cos(double{direction}), s = std::sin(double{direction});
  // t is the signed distance from `through` to the foot along the unit vector (c, s). For p (300,
  // 400), through (-100, 1000) and direction 0, t is 400 and the foot is (300, 1000).
  const double t = (double{p.x} - through.x) * c + (double{p.y} - through.y) * s;
  return MakeVec(static_cast<float>(through.x + t * c), static_cast<float>(through.y + t * s), p.z);
}

std::int16_t InitLinearDimension(TEntityRecord& r, const TVec3& p1, const TVec3& p2, const TVec3& linePoint) {
  const TDrawingSettings& s = DrawingSettings();
  namespace at = settings_at;
  const std::int16_t kind = s.Short(at::kDimDirection);
  const float d = LinearDimensionDirection(kind, p1, p2);
  const TVec3 f1 = FootOnLine(p1, linePoint, d), f2 = FootOnLine(p2, linePoint, d);
  InitEntityRecord(r, TEntityType::disTxt);
  // Taken from foot to foot rather than from d, so it has the sense from p1 to p2. When both feet
  // fall on one spot it is 0.
  r.dmang = linear_dimensions::Direction(f1, f2);
  r.dmpt1 = p1;
  r.dmpt2 = p2;
  r.dmpt3 = linePoint;
  r.frstpt = p1;
  r.dmtype = kind;
  r.dmexo1 = r.dmexo2 = s.Real(at::kDimExtOffset);
  r.dmexe = s.Real(at::kDimExtBeyond);
  r.dmtih = s.Flag(at::kDimTextInsideHorizontal);
  r.dmtoh = s.Flag(at::kDimTextOutsideHorizontal);
  r.dmse1 = s.Flag(at::kDimSuppressExt1);
  r.dmse2 = s.Flag(at::kDimSuppressExt2);
  r.dmangl = s.Real(at::kDimDirectionAngle);
  r.dmman = false;
  r.dmdli = s.Real(at::kDimBaselineIncrement);
  r.dmassoc = s.Flag(at::kDimAssociative);
  // The distance is projected onto the dimension line. Points 500 apart at (0, 0) and (300, 400)
  // with a horizontal line give a cosine of -0.6 and a length of 300; fabs is needed because the
  // second angle runs backwards, from p2 to p1. Without the flag dmdis is not written here.
  if (s.Flag(at::kDimAsEntity))
    r.dmdis = static_cast<float>(linear_dimensions::Distance2D(p1, p2) * std::fabs(std::cos(double{r.dmang} - linear_dimensions::Direction(p2, p1))));
  r.dmfudge = 0;
  r.dmovr = s.Real(at::kDimOvershoot);
  CopyDimensionTextDefaults(r);
  r.txtoff = s.Real(at::kDimTextOffset);
  r.dmtic = s.Short(at::kDimTickKind);
  r.dmarrsz = s.Real(at::kDimArrowSize);
  r.arratio = s.Real(at::kDimArrowRatio);
  // The weight setting counts for tick kind 1 alone; other kinds get weight 1.
  r.ticwgt = r.dmtic == 1 ? s.Short(at::kDimTickWeight) : std::int16_t{1};
  r.dmldr = false;
  r.dmlpts = 0;
  r.base = s.DefaultBase();
  r.hite = s.DefaultHeight();
  r.dinstd = s.Flag(at::kDimDinStyle);
  r.dmtolp = s.Real(at::kDimTolPlus);
  r.dmtolm = s.Real(at::kDimTolMinus);
  r.dmtol = s.Flag(at::kDimTolerance);
  r.dmlim = s.Flag(at::kDimLimits);
  // The colours are resolved now, so the record holds a definite number and a later change of the
  // current style does not alter it. With current colour 7, settings of 0 or 16 both store 7.
  r.txtclr = linear_dimensions::OwnColourOr(s.Short(at::kDimTextColour));
  r.ticclr = linear_dimensions::OwnColourOr(s.Short(at::kDimTickColour));
  r.nolftmk = s.Real(at::kDimBaselineIncrement) == 0;
  r.nortmk = false;
  return r.ticclr;
}

void BuildChainDimension(TEntityRecord& record, const TVec3& p1, const TVec3& p2, const TDimensionChain& chain,
                         float& direction, TDimensionPreview& preview, const TVec3& linePoint) {
  TSystemVariables& sys = Sys();
  sys.basePoint[0] = p2.x;
  sys.basePoint[1] = p2.y;
  sys.basePoint[2] = p2.z;
  TDrawingSettings& s = DrawingSettings();
  // The same direction and feet that InitLinearDimension works out below from the same settings,
  // so the preview and the record's line agree.
  const float d = LinearDimensionDirection(s.Short(settings_at::kDimDirection), p1, p2);
  preview.foot1 = FootOnLine(p1, linePoint, d);
  preview.foot2 = FootOnLine(p2, linePoint, d);
  direction = linear_dimensions::Direction(preview.foot1, preview.foot2);
  preview.extensionDirection = linear_dimensions::Direction(p2, preview.foot2);
  const float offset = s.Real(settings_at::kDimExtOffset);
  linear_dimensions::ExtensionLines(p1, p2, preview.foot1, preview.foot2, preview.extensionDirection, offset, offset,
                 s.Real(settings_at::kDimExtBeyond), preview.extensionEnds);
  // Must come before the chain's own fields are set: it writes frstpt and dmexo2 itself and would
  // overwrite them.
  InitLinearDimension(record, p1, p2, linePoint);
  // A continuous chain with no increment measures each dimension from the chain's base point. With
  // the base at x -500, p1 at 0 and p2 at 1000, reading the aligned record back gives a length of
  // 1000 but a lengthFromFirst of 1500.
  const bool fromFirst = chain.kind == kContinuousChain && s.Real(settings_at::kDimBaselineIncrement) == 0;
  record.frstpt = fromFirst ? chain.basePoint : p1;
  record.dmexo2 = s.Real(chain.kind == kNoChain ? settings_at::kDimExtOffset : settings_at::kDimExtOffsetCurrent);
  record.dminc = chain.index;
  s.SetFlag(settings_at::kDimBuilding, true);
}

void GetLinearDimensionGeometry(TEntityRecord& r, TLinearDimensionGeometry& g) {
  const TDrawingSettings& s = DrawingSettings();
  g.savedTextAngle = s.TextAngle();
  g.handTextAngle = HalfPi;
  g.freeAngle = false;
  g.p1 = r.dmpt1;
  g.p2 = r.dmpt2;
  g.linePoint = r.dmpt3;
  g.first = r.frstpt;
  const float back = linear_dimensions::Direction(r.dmpt2, r.dmpt1);
  float direction = 0;
  // Type 3 uses the angle kept in the record, not the current setting, so a later change of the
  // setting does not turn an existing dimension.
  switch (r.dmtype) {
    case 1: direction = HalfPi; break;
    case 2: direction = back; break;
    case 3: direction = r.dmang; break;
    default: break;
  }
  // One factor serves both lengths: the cosine between the dimension line and the direction of the
  // measured points. For (100, 50) and (1359.84, 80) on a horizontal line, it reduces the distance
  // of about 1260.2 to 1259.84.
  const double k = std::fabs(std::cos(double{direction} - back));
  g.length = static_cast<float>(linear_dimensions::Distance2D(r.dmpt1, r.dmpt2) * k);
  g.lengthFromFirst = static_cast<float>(linear_dimensions::Distance2D(r.frstpt, r.dmpt2) * k);
  r.dmdis = g.lengthFromFirst;
  g.foot1 = FootOnLine(r.dmpt1, r.dmpt3, direction);
  g.foot2 = FootOnLine(r.dmpt2, r.dmpt3, direction);
  g.direction = linear_dimensions::Direction(g.foot1, g.foot2);
  g.extensionDirection = linear_dimensions::Direction(r.dmpt2, g.foot2);
  linear_dimensions::ExtensionLines(r.dmpt1, r.dmpt2, g.foot1, g.foot2, g.extensionDirection, r.dmexo2, r.dmexo1, r.dmexe,
                 g.extensionEnds);
  // With limits on, the text shows the length less the minus tolerance, for example 995 for 1000
  // and 5. The record's dmdis keeps the full 1000.
  float shown = g.lengthFromFirst;
  if (s.Flag(settings_at::kDimLimits)) shown -= s.Real(settings_at::kDimTolMinus);
  FormatCurrentLengthForText(g.text, shown);
}

void CopyDimensionTextDefaults(TEntityRecord& r) {
  const TDrawingSettings& s = DrawingSettings();
  r.dmtxtsz = s.Real(settings_at::kDimTextSize);
  r.dmtxtwt = s.Short(settings_at::kDimTextWeight);
  r.dmslnt = s.Real(settings_at::kDimTextSlant);
  r.dmaspt = s.Real(settings_at::kDimTextAspect);
  r.dmtad = s.Flag(settings_at::kDimTextAbove);
  r.dmtih = s.Flag(settings_at::kDimTextInsideHorizontal);
  r.dmtoh = s.Flag(settings_at::kDimTextOutsideHorizontal);
  r.dmfont = s.String(settings_at::kDimFont, kSettingsFontNameMax);
}

float NormaliseDimensionTextAngle(float angle) {
  // Bounded: an angle from a damaged record (1e30, not a number) must not loop for ever.
  WrapAngle(angle);
  // 271 degrees in single precision still counts as up to 3pi/2 + 1 degree.
  constexpr double kLast = double{ThreeHalfPi} + 0.017453292 + 1e-6;
  // 91 degrees becomes 271 and 271 becomes 451, while 90 and 350 stay as they are.
  if (angle > HalfPi && angle <= kLast) angle += Pi;
  return angle;
}

// `line` is filled in before it is known whether it will be stored, so the return value alone
// tells a caller whether the record is an entity of the drawing.
bool AddDimensionLine(const TVec3& p1, const TVec3& p2, std::int16_t drawMode, TEntityRecord& line) {
  const TDrawingSettings& s = DrawingSettings();
  InitEntityRecord(line, TEntityType::line);
  line.pt1 = PointAtBaseZ(p1);
  line.pt2 = PointAtBaseZ(p2);
  // A copy, so the overrides below leave the drawing's current style alone.
  TEntityStyle style = CurrentEntityStyle();
  style.linetype = 0;
  style.factor = 1.0f;
  style.attr = 0;
  if (s.Flag(settings_at::kDimAsEntity) || s.Short(settings_at::kDimOutputMode) == 3) {
    EchoDrawPort().DrawEchoLine(line.pt1, line.pt2, drawMode);
    return false;
  }
  if (!AddEntity(line, style, s.CurrentLayer())) return false;
  EditDisplayPort().DrawEntity(line, drawMode);
  return true;
}

TVec3 PointAtBaseZ(const TVec3& p) { return MakeVec(p.x, p.y, DrawingSettings().DefaultBase()); }

TVec3 OffsetPointAtBaseZ(const TVec3& p, float angle, float distance) {
  return PointAtBaseZ(linear_dimensions::Along(p, angle, distance));
}

bool NextChainDimensionPoints(const TDimensionChain& chain, const std::vector<TVec3>& points, int& index, TVec3& p1,
                              TVec3& p2) {
  // Index 0 is refused as well, since the continuous case reads the point before it; an empty list
  // also ends here. Points at x 0, 10, 25, 40 give 0-10, 10-25, 25-40 in a continuous chain and
  // 0-10, 0-25, 0-40 in a baseline.
  if (index < 1 || index >= static_cast<int>(points.size())) return false;
  if (chain.kind == kContinuousChain) {
    p1 = PointAtBaseZ(points[index - 1]);
    p2 = PointAtBaseZ(points[index]);
  } else if (chain.kind == kBaselineChain) {
    p1 = PointAtBaseZ(points[0]);
    p2 = PointAtBaseZ(points[index]);
  }
  ++index;
  return true;
}

void RemoveCloseChainPoints(std::vector<TVec3>& points, int start) {
  float least = linear_dimensions::Setting(settings_at::kDimChainMinDistance);
  // Written as a negated test so that a value that is not a number also falls back to the default.
  if (!(least > 0)) least = 0.001f;
  // Starts at 1 at the earliest because point 0 has no predecessor; the first point is therefore
  // kept.
  for (int i = std::max(start, 1); i < static_cast<int>(points.size());) {
    // After an erase i stays, so the following point is measured against the last one kept. With a
    // minimum of 0.001, the values 0, 0.0005, 0.002 leave 0 and 0.002.
    if (linear_dimensions::Distance2D(points[i - 1], points[i]) < least)
      points.erase(points.begin() + i);
    else
      ++i;
  }
}

void StepBaselineDimension(TDimensionChain& chain, TVec3& p1, TVec3& p2) {
  TDrawingSettings& s = DrawingSettings();
  p1 = chain.first;
  p2 = chain.second;
  chain.active = 1;
  // The chain's own point is moved, so repeated calls stack the lines one increment further each
  // time.
  chain.linePoint = linear_dimensions::Along(chain.linePoint, chain.stepAngle, s.Real(settings_at::kDimBaselineIncrement));
  const auto farther = [](const TVec3& p, const TVec3& a, const TVec3& b) {
    return std::max(linear_dimensions::Distance2D(p, a), linear_dimensions::Distance2D(p, b));
  };
  // The larger distance covers whichever end of the extension line lies farther from p1. With a
  // gap of 192 and ends 192 and 596 away, the gap grows to 788, and the current gap, grown again
  // at p2 by 596, to 1384. The chain's extensionEnds must still be those of the last dimension.
  const double grown = s.Real(settings_at::kDimExtOffset) + farther(p1, chain.extensionEnds[0], chain.extensionEnds[1]);
  s.SetReal(settings_at::kDimExtOffset, static_cast<float>(grown));
  s.SetReal(settings_at::kDimExtOffsetCurrent,
            static_cast<float>(grown + farther(p2, chain.extensionEnds[2], chain.extensionEnds[3])));
  chain.kind = kBaselineChain;
  chain.basePoint = p1;
}

}  // namespace kv
