/*
 * Breaks a dimension record down into lines, circles and texts. Run leads through it: it picks the
 * style and target, finds the feet of the measured points and the text's width, has the text
 * fitted, then draws marks, line, text and extension lines, each step relying on fields that
 * earlier ones filled. The parts all pass through Emit, which adds them to the drawing, exports
 * them or vectorises them, as the target setting says. Finally the computed places and angles go
 * back into the record, which is why DrawDimensionEntity works on a copy.
 */
#include "display/generators/dimension_generators.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

#include "database/access/entity_access.h"
#include "database/access/extents.h"
#include "database/drawing/drawing_lengths.h"
#include "database/drawing/drawing_state.h"
#include "database/ports/annotation.h"
#include "database/records/text_records.h"
#include "database/undo/entity_journal.h"
#include "display/generators/emitters.h"
#include "display/pipeline/redraw.h"
#include "display/pipeline/vectorise.h"
#include "display/ports/annotation.h"
#include "display/ports/exchange.h"
#include "foundation/core/system_variables.h"
#include "foundation/text/message_numbers.h"
#include "geometry/angles.h"
#include "geometry/constants.h"
#include "geometry/dimension_text_fit.h"
#include "geometry/lines.h"
#include "geometry/single.h"

namespace kv {

namespace {

constexpr float kOneDegree = 0.017453292f;
constexpr float kParallelWithin = 4 * kOneDegree;
constexpr float kShoulderFreeWithin = 0.261799387f;  // 15 degrees
constexpr float kLineConstructionLength = 100;
constexpr float kToleranceShown = 1e-6f;
// Tolerances closer together than this are written once behind a plus-minus sign; 0.5 and 0.3 are
// written as two texts.
constexpr float kTolerancesEqualBelow = 0.001f;
constexpr float kFullTurn = TwoPi;

constexpr std::int16_t kArrowMarks = 0;
constexpr std::int16_t kTickMarks = 1;
constexpr std::int16_t kDotMarks = 2;

// Works in double and rounds once at the end. A negative d goes the opposite way, which callers
// use to step back by a text's width, and z is kept from p.
TVec3 PolarFrom(const TVec3& p, double d, double angle) {
  return TVec3{Single(p.x + d * std::cos(angle)), Single(p.y + d * std::sin(angle)), p.z};
}

TVec3 OffsetBy(const TVec3& p, const TVec3& v, double k) {
  return TVec3{Single(p.x + k * v.x), Single(p.y + k * v.y), p.z};
}

double PlanDistance(const TVec3& p, const TVec3& q) { return std::hypot(double{q.x} - p.x, double{q.y} - p.y); }

// Any other index, 0 included, makes Run fall back to the dimension's own colour for its texts or
// marks.
bool IsBaseColourIndex(std::int16_t colour) { return colour >= 1 && colour <= 15; }

// -1 when the direction from p2 to d2 differs from a by 4 degrees or more (as directions, so a
// full turn makes no difference), else +1: the text then runs away from the measured points.
double TextSideSign(const TVec3& p2, const TVec3& d2, double a) {
  // The remainder lies between minus and plus half a turn, so directions of 359 and 1 degrees
  // differ by 2 degrees, not 358, and count as the same.
  const double difference = std::remainder(double{DirectionAngle(p2, d2)} - a, double{kFullTurn});
  return std::fabs(difference) < kParallelWithin ? 1.0 : -1.0;
}

// The text-angle field of the drawing settings, put back when the dimension is done.
class TSavedTextAngle {
 public:
  // DrawDimensionText overwrites this setting for each text it draws. Restoring it in the
  // destructor covers every way out of Run, and copying is barred because a second object would
  // restore the value a second time.
  TSavedTextAngle() : saved_(DrawingSettings().Real(kTextPartAngleAt)) {}
  ~TSavedTextAngle() { DrawingSettings().SetReal(kTextPartAngleAt, saved_); }
  TSavedTextAngle(const TSavedTextAngle&) = delete;
  TSavedTextAngle& operator=(const TSavedTextAngle&) = delete;

 private:
  float saved_;
};

// Where an end mark goes and what it is made of.
struct TMarkSet {
  std::int16_t kind = kArrowMarks;  // dmtic
  // Length of an arrow measured in mark sizes. With size 1 and ratio 3 the barbs start 3 units
  // along the line and 1 unit to either side; with ratio 0 they fold into one straight stroke
  // across it.
  float ratio = 0;
  bool skipFirst = false, skipSecond = false;
  std::int16_t colour = 0;
};

// Serves one dimension for one Run: placed_ starts false and is never set back. The context,
// record and matrix are held by reference and must outlive the drawer.
class TDimensionDrawer {
 public:
  TDimensionDrawer(TDisplayContext& ctx, TEntityRecord& dim, std::int16_t mode, TMarkerCallback marker,
                   TSegmentCallback segment, const TMat4& matrix)
      : ctx_(ctx), dim_(dim), mode_(mode), marker_(marker), segment_(segment), matrix_(matrix) {}

  void Run() {
    entityColour_ = dim_.color;
    textColour_ = IsBaseColourIndex(dim_.txtclr) ? dim_.txtclr : entityColour_;
    markColour_ = IsBaseColourIndex(dim_.ticclr) ? dim_.ticclr : entityColour_;
    ReportMeasuringPoints();
    // Leaves before anything is written to the record, so its stored text place and measurements
    // stay as they were. The measuring points have been reported by then, as they do not depend on
    // the contents being drawn.
    if (!ctx_.drawContents) return;
    const TSavedTextAngle savedAngle;
    PrepareParts();
    Measure();
    FitText();
    // Must follow FitText, which decides whether the marks stand inside. The mark size is counted
    // in half text heights: dmarrsz 2 with a text 5 high gives a size of 5.
    if (dim_.dmarrsz != 0 && marksInside_) {
      DrawMarks(Marks(), MarkVector(double{dim_.dmarrsz} * dim_.dmtxtsz / 2));
    }
    if (dim_.dmtad) {
      DrawLineWithTextAbove();
    } else {
      DrawBrokenLine();
    }
    if (dim_.dmldr) {
      DrawLeaderDimension();
    } else {
      // placed_ is still false here just when dmman is set, that is, for a text placed by hand.
      // Its stored point and angle then replace the ones from the fit.
      if (!placed_) {
        textAt_ = dim_.dmtxtpt;
        textAngle_ = dim_.dmtang;
      }
      DrawTextWithLimit(textAt_, textAngle_);
    }
    if (dim_.dinstd) {
      // Arrows without length: a stroke across the line at each end that is not suppressed.
      TMarkSet strokes = Marks();
      strokes.kind = kArrowMarks;
      // With no length both barbs start beside the foot itself, and together they form a stroke
      // reaching dmexe to each side of the line.
      strokes.ratio = 0;
      strokes.colour = entityColour_;
      strokes.skipFirst = dim_.dmse1;
      strokes.skipSecond = dim_.dmse2;
      DrawMarks(strokes, MarkVector(dim_.dmexe));
    } else {
      if (!dim_.dmse1) Line(extension1_[0], extension1_[1], entityColour_);
      if (!dim_.dmse2) Line(extension2_[0], extension2_[1], entityColour_);
    }
    // The foot lies on the dimension line, so storing it as dmpt3 leaves the line where it is the
    // next time the dimension is measured.
    dim_.dmpt3 = d1_;
    dim_.dmtxtpt = textAt_;
    dim_.dmtang = textAngle_;
    dim_.dmangl = lineAngle_;
  }

 private:
  void ReportMeasuringPoints() {
    // A measured point whose extension line is suppressed is not reported, and without a marker
    // callback none are.
    if (!ctx_.drawingFlagG || !marker_) return;
    TDrawAttributes attributes;
    GetDrawAttributes(ctx_, dim_, attributes);
    if (!dim_.dmse1) {
      marker_(ctx_, TVec3{dim_.dmpt1.x, dim_.dmpt1.y, dim_.base}, kCharacteristicMark, mode_, attributes, matrix_);
    }
    if (!dim_.dmse2) {
      marker_(ctx_, TVec3{dim_.dmpt2.x, dim_.dmpt2.y, dim_.base}, kCharacteristicMark, mode_, attributes, matrix_);
    }
  }

  void PrepareParts() {
    target_ = DrawingSettings().Short(kDimensionTargetAt);
    // Zero gives the parts the dimension's own style. Otherwise they take the current style with
    // line type, width, attr and ovrshut set to fixed values. The colour matters in neither case,
    // as NewPart sets it afterwards.
    if (DrawingSettings().Byte(kDimensionPartsCurrentStyleAt) == 0) {
      SaveEntityStyle(style_, dim_);
    } else {
      style_ = CurrentEntityStyle();
      style_.linetype = 1;
      style_.width = 1;
      style_.attr = 0;
      style_.ovrshut = 0;
    }
    TShortString name = dim_.dmfont;
    font_ = VectorFontPort().FindVectorFont(name);
    // logFont_ is to be read only while windowsFont_ is true, which takes both the record's flag
    // and a successful read; if the read fails, the text falls back to the vector font.
    windowsFont_ = dim_.WinFont != 0 && TextMeasurePort().ReadLogFontAttribute(dim_, logFont_);
    space_ = TextWidthOf(" ", font_, dim_.dmtxtsz, dim_.dmaspt);
  }

  // The feet of the measured points on the dimension line, the extension lines, and the text with
  // its width.
  void Measure() {
    const TVec3& p1 = dim_.dmpt1;
    const TVec3& p2 = dim_.dmpt2;
    // The line is laid through dmpt3 at the angle for the type, and the measured points are
    // projected on it. With angle 0, points (0, 0) and (10, 4) and dmpt3 at (0, 8), the feet are
    // (0, 8) and (10, 8), the length is 10 and the extension angle is 90 degrees.
    lineAngle_ = DimensionAngle(dim_.dmtype, p1, p2, dim_.dmang);
    const TVec3 through = dim_.dmpt3;
    TVec3 second = through;
    AddPolar(through, kLineConstructionLength, lineAngle_, second.x, second.y);
    d1_ = ProjectPointOnSegmentCopy(through, second, p1);
    d2_ = ProjectPointOnSegmentCopy(through, second, p2);
    length_ = Single(PlanDistance(d1_, d2_));
    extensionAngle_ = DirectionAngle(p2, d2_);
    // From here on the angle is the real direction from the first foot to the second. With the
    // second point left of the first, a horizontal dimension changes from 0 to 180 degrees. The
    // fit, the marks and the overshoot all count on this direction.
    lineAngle_ = DirectionAngle(d1_, d2_);
    extension1_[0] = AtBase(PolarFrom(p1, dim_.dmexo2, extensionAngle_));
    extension1_[1] = AtBase(PolarFrom(d1_, dim_.dmexe, extensionAngle_));
    extension2_[0] = AtBase(PolarFrom(p2, dim_.dmexo1, extensionAngle_));
    extension2_[1] = AtBase(PolarFrom(d2_, dim_.dmexe, extensionAngle_));
    dim_.dmdis = length_;

    // With limits the text becomes two lines, and text_ holds the lower one. A length of 10 with
    // dmtolm 0.1 and dmtolp 0.2 gives 9.9 here and 10.2 in DrawTextWithLimit.
    lines_ = dim_.dmlim ? 2 : 1;
    blockHeight_ = dim_.dmtxtsz * lines_;
    FormatCurrentLengthForText(text_, dim_.dmlim ? Single(double{length_} - dim_.dmtolm) : length_);
    textWidth_ = TextMeasurePort().MeasureTextWidth(text_, font_, windowsFont_ ? &logFont_ : nullptr,
                                                     dim_.dmaspt * lines_, blockHeight_);
    // Reserves room for the wider of the two tolerances plus half a space, the same gap
    // DrawDimensionText leaves before them. The two must change together.
    if (ShowsTolerances()) {
      const float plus = WidthOf(ConcatStrings("+", ToleranceText(dim_.dmtolp)));
      const float minus = WidthOf(ConcatStrings("-", ToleranceText(dim_.dmtolm)));
      textWidth_ = Single(double{textWidth_} + std::max(plus, minus) + space_ / 2.0);
    }
    // A hand-placed text keeps its stored angle and dmtih forces a level text; otherwise the text
    // follows the line, turned if need be so that it does not stand on its head.
    textAngle_ = dim_.dmman ? dim_.dmtang : dim_.dmtih ? 0.0f : NormaliseTextAngle(lineAngle_);
    d1_.z = d2_.z = 0;
  }

  void FitText() {
    TDimensionFitStyle style;
    style.dmtxtsz = dim_.dmtxtsz;
    style.dmarrsz = dim_.dmarrsz;
    style.arratio = dim_.arratio;
    style.dmslnt = dim_.dmslnt;
    style.dmtic = dim_.dmtic;
    style.nolftmk = dim_.nolftmk;
    style.nortmk = dim_.nortmk;
    TDimensionTextFit fit;
    // The fit is called before dmman is looked at, because the middle and the place of the marks
    // are needed for a hand-placed text as well. Such a text then never counts as fitting.
    fits_ = FitDimensionText(style, length_, static_cast<float>(lines_), space_, d2_, d1_, lineAngle_, textAngle_,
                             textWidth_, fit) &&
            !dim_.dmman;
    middle_ = fit.middle;
    textAt_ = fit.insertion;
    break1_ = fit.nearFoot;
    break2_ = fit.farFoot;
    marksInside_ = fit.marksInside;
  }

  // The whole line, the text above it; a text placed by hand stays where it was put.
  void DrawLineWithTextAbove() {
    const float overshoot = dim_.dmovr;
    Line(PolarFrom(d1_, -overshoot, lineAngle_), PolarFrom(d2_, overshoot, lineAngle_), entityColour_);
    if (dim_.dmman) return;
    if (!fits_) {
      PlaceTextOutside();
      return;
    }
    placed_ = true;
    // A text running along the line is lifted above it. A level text on a steep line would cut
    // through it, so it goes beside the middle instead.
    if (!dim_.dmtih || AnglesNearParallel(textAngle_, lineAngle_)) {
      RaiseAboveLine();
    } else {
      SetBesideMiddle(2.0 * dim_.txtoff);
    }
  }

  // The line broken by the text, or whole when the text stands elsewhere.
  void DrawBrokenLine() {
    const TVec3 e1 = PolarFrom(d1_, -dim_.dmovr, lineAngle_), e2 = PolarFrom(d2_, dim_.dmovr, lineAngle_);
    if (fits_) {
      placed_ = true;
      // Leaves a space free between the text and each piece of line. Each piece is dropped
      // together with the mark at its end.
      const TVec3 b1 = PolarFrom(break1_, -space_, lineAngle_), b2 = PolarFrom(break2_, space_, lineAngle_);
      if (!dim_.nolftmk) Line(e1, b1, entityColour_);
      if (!dim_.nortmk) Line(e2, b2, entityColour_);
      return;
    }
    // A hand-placed text leaves the line whole, whatever the two mark flags say.
    if (dim_.dmman) {
      Line(e1, e2, entityColour_);
      return;
    }
    // For a text that does not fit, one suppressed mark also removes the half of the line on its
    // side, and two remove the whole line.
    if (!dim_.nolftmk && !dim_.nortmk) {
      Line(e1, e2, entityColour_);
    } else if (!dim_.nortmk) {
      Line(e2, middle_, entityColour_);
    } else if (!dim_.nolftmk) {
      Line(e1, middle_, entityColour_);
    }
    PlaceTextOutside();
  }

  void PlaceTextOutside() {
    placed_ = true;
    if (dim_.dmassoc) {
      textAngle_ = NormaliseTextAngle(extensionAngle_);
      // True for extension directions above 90 and up to 270 degrees, where the text's reading
      // direction points back towards the line. The text is then set so that it ends at the gap:
      // with direction 180, middle at x 20, offset 1 and width 6 it runs from x 13 to 19.
      const double s = double{extensionAngle_} - HalfPi;
      if (s > 0 && s <= Pi) {
        textAt_ = PolarFrom(PolarFrom(middle_, -dim_.txtoff, textAngle_), -textWidth_, textAngle_);
      } else {
        textAt_ = PolarFrom(middle_, dim_.txtoff, textAngle_);
      }
      const double down = dim_.dmlim ? dim_.dmtxtsz : dim_.dmtxtsz / 2.0;
      textAt_ = PolarFrom(textAt_, down, double{textAngle_} - HalfPi);
      PutOnFarSide();
      return;
    }
    if (!dim_.dmtih || AnglesNearParallel(textAngle_, lineAngle_)) {
      RaiseAboveLine();
    } else {
      SetBesideMiddle(2.0 * dim_.txtoff);
    }
    // Pushing the text by its distance to the farther foot takes it past both. On a line from 0 to
    // 10 with the text at 4, and leaving the rise aside, it moves 6 and a space, to just beyond
    // 10.
    const double beyond = std::max(PlanDistance(textAt_, d1_), PlanDistance(textAt_, d2_));
    textAt_ = PolarFrom(textAt_, beyond + space_, textAngle_);
  }

  // Half the text block and the gap above the line, a block more for two different tolerances.
  void RaiseAboveLine() {
    // With a text 3 high and an offset of 1 the rise is 2.5; two tolerances, stacked half a height
    // above and below the text, make it 5.5.
    double up = blockHeight_ / 2.0 + dim_.txtoff;
    if (TwoTolerances()) up += blockHeight_;
    textAt_ = PolarFrom(textAt_, up, double{textAngle_} + HalfPi);
  }

  // A text across the line stands beside its middle, on the side away from the measured points.
  void SetBesideMiddle(double gap) {
    const double s = double{extensionAngle_} - HalfPi;
    if (s > 0 && s <= Pi) {
      textAt_ = PolarFrom(PolarFrom(middle_, -gap, textAngle_), -textWidth_, textAngle_);
    } else {
      textAt_ = PolarFrom(middle_, gap, textAngle_);
    }
    PutOnFarSide();
  }

  void PutOnFarSide() {
    // A text already on the far side, or exactly on the line, stays put. Otherwise its place is
    // worked out afresh from middle_, and the gap and shifts applied before are discarded.
    if (!SideOfDimensionLine(textAt_, dim_.dmpt2, d1_, d2_)) return;
    const double k = TextSideSign(dim_.dmpt2, d2_, textAngle_);
    textAt_ = PolarFrom(PolarFrom(middle_, k * dim_.txtoff, textAngle_), k * textWidth_, textAngle_);
  }

  void DrawLeaderDimension() {
    const float angle = NormaliseTextAngle(DimensionAngle(dim_.dmtype, dim_.dmpt1, dim_.dmpt2, dim_.dmang));
    // Fewer than two points leave no segment to run the text and the arrow from: the text keeps
    // its stored place.
    const int count = std::clamp<int>(dim_.dmlpts, 0, kMaxLeaderPoints);
    if (count < 2) {
      DrawTextWithLimit(dim_.dmtxtpt, dim_.dmtang);
      textAt_ = dim_.dmtxtpt;
      textAngle_ = dim_.dmtang;
      return;
    }
    const TVec3* points = dim_.dmldrpt;
    for (int i = 1; i < count; ++i) Line(AtBase(points[i - 1]), AtBase(points[i]), entityColour_);
    const TVec3& last = points[count - 1];
    const TVec3& before = points[count - 2];
    // The direction is wrapped because the flatness test below compares it with both ends of one
    // full turn: 10, 175 and 350 degrees count as flat, 20 does not.
    float direction = DirectionAngle(before, last);
    WrapAngle(direction);
    const double textAngle = dim_.dmtoh ? 0.0 : double{angle};
    const bool flat = direction < kShoulderFreeWithin || direction > kFullTurn - kShoulderFreeWithin ||
                      std::fabs(double{direction} - Pi) < kShoulderFreeWithin;
    TVec3 end = last;
    bool right = last.x > before.x;
    // A level text after a nearly flat leader needs no shoulder. Elsewhere one is drawn, as long
    // as the arrow: dmarrsz 2, text height 3 and ratio 3 give 9. A vertical last segment picks its
    // side by whether it goes up or down.
    if (!(dim_.dmtoh && flat)) {
      const double side = last.x > before.x ? 1 : last.x < before.x ? -1 : last.y > before.y ? 1 : -1;
      const double shoulder = side * dim_.dmarrsz * dim_.dmtxtsz * dim_.arratio / 2;
      end = PolarFrom(last, shoulder, textAngle);
      Line(AtBase(last), AtBase(end), entityColour_);
      right = side > 0;
    }
    // On the right the text starts a space after the leader's end; on the left it starts a text
    // width back, so that it finishes there.
    textAt_ = right ? PolarFrom(end, space_, textAngle) : PolarFrom(end, -textWidth_, textAngle);
    textAngle_ = Single(textAngle);
    DrawTextWithLimit(textAt_, textAngle_);
    const double first = DirectionAngle(points[0], points[1]);
    const double size = double{dim_.dmarrsz} * dim_.dmtxtsz / 2;
    const TVec3 v{Single(size * std::cos(first)), Single(size * std::sin(first)), 0};
    DrawArrowAt(AtBase(points[0]), v, markColour_);
  }

  // The measurement and, with limits, the upper one above it.
  void DrawTextWithLimit(const TVec3& at, float angle) {
    DrawDimensionText(text_, at, angle);
    if (!dim_.dmlim) return;
    TShortString upper;
    FormatCurrentLengthForText(upper, Single(double{length_} + dim_.dmtolp));
    DrawDimensionText(upper, PolarFrom(at, double{dim_.txtoff} + dim_.dmtxtsz, double{angle} + HalfPi), angle);
  }

  void DrawDimensionText(const TShortString& text, const TVec3& at, float angle) {
    if (target_ == kDimensionPartsAddedWithoutTexts) return;
    // Set before each text is emitted, as the texts of one dimension can differ in angle from the
    // setting; TSavedTextAngle puts the old value back.
    DrawingSettings().SetReal(kTextPartAngleAt, angle);
    EmitText(text, at, angle);
    if (!ShowsTolerances()) return;
    // The tolerances begin half a space after the measurement, the gap Measure has counted into
    // the text width.
    const TVec3 end = PolarFrom(at, double{WidthOf(text)} + space_ / 2.0, angle);
    if (TwoTolerances()) {
      EmitText(ConcatStrings("-", ToleranceText(dim_.dmtolm)), PolarFrom(end, dim_.dmtxtsz / 2.0, angle - HalfPi), angle);
      EmitText(ConcatStrings("+", ToleranceText(dim_.dmtolp)), PolarFrom(end, dim_.dmtxtsz / 2.0, angle + HalfPi), angle);
    } else {
      EmitText(ConcatStrings(std::string_view(&kPlusMinusCharacter, 1), ToleranceText(dim_.dmtolp)), end, angle);
    }
  }

  // A tolerance above 0 as a length; any other as the drawing's zero with its unit.
  TShortString ToleranceText(float value) const {
    TShortString text;
    if (value > 0) {
      FormatCurrentLengthForText(text, value);
      return text;
    }
    const TDrawingSettings& settings = DrawingSettings();
    // Without fixed decimals the zero is ".0"; with them, 2 places give ".00" and 0 places "0".
    // The fraction systems then lose the point, so ".0" becomes "0".
    std::string zero = ".0";
    if (settings.Byte(unit_settings_at::kFixedDecimals) != 0) {
      const int places = std::clamp<int>(settings.Short(unit_settings_at::kDecimals), 0, 3);
      zero = places == 0 ? "0" : "." + std::string(static_cast<std::size_t>(places), '0');
    }
    const TLengthUnitSystem system = CurrentLengthUnitSystem();
    if (system == kUnitsFeetInchFraction || system == kUnitsInchFraction) std::erase(zero, '.');
    if (settings.Byte(unit_settings_at::kUnitSymbolsOff) == 0) zero += UnitSuffix(system);
    AssignShortString(text, kShortStringMax, zero);
    return text;
  }

  static std::string UnitSuffix(TLengthUnitSystem system) {
    switch (system) {
      case kUnitsFeetInchFraction:
      case kUnitsFeetInchDecimal:
      case kUnitsDecimalFeet:
      case kUnitsInchFraction:
      case kUnitsDecimalInches: return std::string(1, kInchMark);
      case kUnitsMetres: return " " + MessageText(Msg(91));
      case kUnitsCentimetres: return " " + MessageText(Msg(92));
      case kUnitsMillimetres:
      case kUnitsAutoMetric:
      case kUnitsMillimetresGrouped: return " " + MessageText(Msg(93));
      default: return {};
    }
  }

  bool ShowsTolerances() const {
    return dim_.dmtol && (dim_.dmtolp > kToleranceShown || dim_.dmtolm > kToleranceShown);
  }
  // Implies ShowsTolerances, so a caller that has tested this need not test that one as well.
  bool TwoTolerances() const {
    return ShowsTolerances() && std::fabs(double{dim_.dmtolp} - dim_.dmtolm) >= kTolerancesEqualBelow;
  }

  float WidthOf(const TShortString& text) const {
    return TextMeasurePort().MeasureTextWidth(text, font_, windowsFont_ ? &logFont_ : nullptr, dim_.dmaspt,
                                              dim_.dmtxtsz);
  }

  TVec3 MarkVector(double size) const {
    return TVec3{Single(size * std::cos(double{lineAngle_})), Single(size * std::sin(double{lineAngle_})), 0};
  }

  TMarkSet Marks() const {
    TMarkSet marks;
    marks.kind = dim_.dmtic;
    marks.ratio = dim_.arratio;
    marks.skipFirst = dim_.nolftmk;
    marks.skipSecond = dim_.nortmk;
    marks.colour = markColour_;
    return marks;
  }

  // The marks at both feet; v points along the line with the mark's size, the second end's arrow
  // mirrors the first's.
  void DrawMarks(const TMarkSet& marks, const TVec3& v) {
    // v turned a quarter turn to the left. Arrows use it for the spread of their barbs, and ticks
    // add it to v to get a stroke at 45 degrees to the line.
    const TVec3 p{-v.y, v.x, 0};
    const TVec3 ends[2] = {AtBase(d1_), AtBase(d2_)};
    const bool skip[2] = {marks.skipFirst, marks.skipSecond};
    for (int end = 0; end < 2; ++end) {
      if (skip[end]) continue;
      const double sense = end == 0 ? 1 : -1;
      const TVec3& at = ends[end];
      switch (marks.kind) {
        case kArrowMarks: {
          // For a foot at (0, 0), v (1, 0) and ratio 3 the barbs run from (3, 1) and (3, -1) to
          // the foot. At a second foot (10, 0) the reversed sense starts them at (7, 1) and (7,
          // -1).
          const TVec3 back = OffsetBy(at, v, sense * marks.ratio);
          Line(OffsetBy(back, p, 1), at, marks.colour);
          Line(OffsetBy(back, p, -1), at, marks.colour);
          break;
        }
        case kTickMarks: {
          const TVec3 across{Single(double{v.x} + p.x), Single(double{v.y} + p.y), 0};
          Line(OffsetBy(at, across, 1), OffsetBy(at, across, -1), marks.colour, dim_.ticwgt);
          break;
        }
        case kDotMarks: Dot(at, Single(std::hypot(double{v.x}, v.y)), marks.colour); break;
        default: break;
      }
    }
  }

  // An arrow with its tip at `at`, its barbs back along v.
  void DrawArrowAt(const TVec3& at, const TVec3& v, std::int16_t colour) {
    const TVec3 p{-v.y, v.x, 0};
    const TVec3 back = OffsetBy(at, v, dim_.arratio);
    Line(OffsetBy(back, p, 1), at, colour);
    Line(OffsetBy(back, p, -1), at, colour);
  }

  // The feet carry z 0 after Measure, so points pass through here to be put at the dimension's own
  // height.
  TVec3 AtBase(const TVec3& p) const { return TVec3{p.x, p.y, dim_.base}; }

  // A fresh record of the type (no links, nothing of the dimension's own) in the part style; it
  // belongs where the dimension does.
  TEntityRecord NewPart(TEntityType type, std::int16_t colour) const {
    TEntityRecord part;
    part.type = type;
    part.store = dim_.store;
    ApplyEntityStyle(style_, part);
    part.color = colour;
    return part;
  }

  void Line(const TVec3& from, const TVec3& to, std::int16_t colour, std::int16_t width = 0) {
    TEntityRecord part = NewPart(TEntityType::line, colour);
    part.pt1 = AtBase(from);
    part.pt2 = AtBase(to);
    // A width of 0 means none was asked for, and the width from the part style stays.
    if (width != 0) part.width = width;
    Emit(part);
  }

  void Dot(const TVec3& centre, float radius, std::int16_t colour) {
    TEntityRecord part = NewPart(TEntityType::circle, colour);
    part.Center = AtBase(centre);
    part.Radius = radius;
    part.Startang = 0;
    part.Endang = kFullTurn;
    part.CCW = true;
    part.base = part.hite = dim_.base;
    Emit(part);
  }

  void EmitText(const TShortString& text, const TVec3& at, float angle) {
    TEntityRecord part = NewPart(TEntityType::chars, textColour_);
    part.txt = text;
    part.start = AtBase(at);
    part.base = part.hite = dim_.base;
    part.txtsiz = dim_.dmtxtsz;
    part.width = dim_.dmtxtwt;
    part.slant = dim_.dmslnt;
    part.aspect = dim_.dmaspt;
    part.font = dim_.dmfont;
    part.fontNum = font_;
    part.ang = angle;
    part.WinFontNum = windowsFont_ ? 1 : 0;
    if (windowsFont_) {
      // The text reads its Windows font where the dimension keeps it.
      part.attrHead = dim_.attrHead;
      part.attrTail = dim_.attrTail;
    }
    // Comes last, once the text, font, size and aspect are in the part, and before Emit stores or
    // draws it.
    UpdateTextWidth(part);
    Emit(part);
  }

  void Emit(TEntityRecord& part) {
    const bool windowsText = part.type == TEntityType::chars && part.WinFontNum != 0;
    switch (target_) {
      case kDimensionPartsAdded:
      case kDimensionPartsAddedWithoutTexts: {
        TEntityStyle style;
        SaveEntityStyle(style, part);
        // A part that could not be added is neither journalled nor drawn. After a successful add
        // the Windows font is copied before DrawEntity, so that the first drawing already has it.
        if (!AddEntity(part, style, DrawingSettings().CurrentLayer())) return;
        JournalEntityCreated(part);
        if (windowsText) TextFontPort().CopyWindowsFont(dim_, part);
        DrawEntity(part, mode_, true);
        return;
      }
      case kDimensionPartsExported:
        if (windowsText) {
          // The face name may fill its array without a closing zero, so its length is bounded by
          // the array's size.
          ExportWriterPort().ExportTextWithFace(part, std::string_view(logFont_.faceName,
                                                                       strnlen(logFont_.faceName, sizeof logFont_.faceName)));
        } else {
          ExportWriterPort().ExportEntityRecord(part);
        }
        return;
      default: {
        if (!ctx_.drawingFlagD) return;
        // A text part carries the dimension's attribute chain for its font; the dimension's own
        // walk shows the attributes once.
        const TContextByteOverride noAttributeTexts(ctx_.attributeTexts, 0);
        VectoriseEntity(ctx_, part, mode_, marker_, segment_, matrix_, false);
        return;
      }
    }
  }

  TDisplayContext& ctx_;
  TEntityRecord& dim_;
  std::int16_t mode_;
  TMarkerCallback marker_;
  TSegmentCallback segment_;
  const TMat4& matrix_;

  std::int16_t target_ = kDimensionPartsDrawn;
  TEntityStyle style_;
  // Settled at the start of Run; NewPart puts one of them over the style's colour in every part.
  std::int16_t entityColour_ = 0, textColour_ = 0, markColour_ = 0;
  std::int16_t font_ = 0;
  bool windowsFont_ = false;
  TLogFont logFont_;
  // Width of a blank in the dimension's vector font and text size, the unit for the gaps round the
  // text.
  float space_ = 0;

  float lineAngle_ = 0, extensionAngle_ = 0, length_ = 0;
  TVec3 d1_{}, d2_{};
  TVec3 extension1_[2]{}, extension2_[2]{};
  int lines_ = 1;
  float blockHeight_ = 0;
  TShortString text_;
  float textWidth_ = 0;

  // placed_ tells Run that textAt_ and textAngle_ are final and must not be replaced by the stored
  // ones.
  bool fits_ = false, marksInside_ = true, placed_ = false;
  TVec3 middle_{}, textAt_{}, break1_{}, break2_{};
  float textAngle_ = 0;
};

}  // namespace

// Unknown types are treated as horizontal. For type 2 the angle runs from the second point to the
// first, yet Measure uses it just to lay the line and then takes the direction between the feet.
float DimensionAngle(std::int16_t type, const TVec3& p1, const TVec3& p2, float angle) {
  switch (type) {
    case 1: return HalfPi;
    case 2: return DirectionAngle(p2, p1);
    case 3: return angle;
    default: return 0;
  }
}

float NormaliseTextAngle(float a) {
  WrapAngle(a);
  if (a >= TwoPi) a -= TwoPi;
  // Angles above 91 and up to 271 degrees are turned by half a turn: 92 becomes 272, while 91
  // stays. The sum is not wrapped again, so 270 comes out as 450, which is the same direction for
  // sine and cosine.
  if (a > HalfPi + kOneDegree && a <= ThreeHalfPi + kOneDegree) a += Pi;
  return a;
}

bool AnglesNearParallel(float a, float b) {
  // Opposite directions count as parallel too: 2 and 181 degrees differ by 179, within 4 degrees
  // of half a turn.
  const double d = std::fabs(double{a} - b);
  return d < kParallelWithin || std::fabs(d - Pi) < kParallelWithin;
}

bool SideOfDimensionLine(const TVec3& t, const TVec3& p2, const TVec3& d1, const TVec3& d2) {
  const double lx = double{d2.x} - d1.x, ly = double{d2.y} - d1.y;
  const double ct = lx * (double{t.y} - d1.y) - ly * (double{t.x} - d1.x);
  const double cp = lx * (double{p2.y} - d1.y) - ly * (double{p2.x} - d1.x);
  // Cross products of the same sign mean the same side. With feet (0, 0) and (10, 0), p2 (10, -5)
  // gives -50 and t (4, 2) gives 20, so the answer is false. It is also false for a point on the
  // line or for feet that coincide.
  return ct * cp > 0;
}

// Changes the record it is given: length, line point, text place and angles are stored in it
// whenever the contents are drawn.
void VectoriseDimension(TDisplayContext& ctx, TEntityRecord& entity, std::int16_t mode, TMarkerCallback marker,
                        TSegmentCallback segment, const TMat4& matrix) {
  TDimensionDrawer(ctx, entity, mode, marker, segment, matrix).Run();
}

void DrawDimensionEntity(TDisplayContext& ctx, const TEntityRecord& entity, std::int16_t mode,
                         TMarkerCallback marker, TSegmentCallback segment, const TMat4& matrix) {
  // The caller's record is const, so the results of measuring go into this copy and are dropped
  // with it.
  TEntityRecord copy = entity;
  VectoriseDimension(ctx, copy, mode, marker, segment, matrix);
}

}  // namespace kv
