/*
 * Runs linear dimensioning (mode 301) and the dimensioning menu (mode 300) as state machines. Ask
 * puts the question of the current step to the user or starts another mode; Step reads the answer,
 * chooses the next step and asks again. Points pass through Build, which fills the record and its
 * geometry, then through LayoutAndStore, which either stores at once or first lets the user place
 * the text. Chains feed the same path with points derived from the previous dimension, which Store
 * leaves in the chain. Both modes change the shared drawing settings while they run, so leaving
 * and cancelling must go through Leave or MenuRestore.
 */
#include "annotation/dimensions/dimension_commands.h"

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <vector>

#include "annotation/dimensions/angular_dimension.h"
#include "annotation/dimensions/chain_point_edit.h"
#include "annotation/dimensions/chain_points.h"
#include "annotation/dimensions/chain_step.h"
#include "annotation/dimensions/change_dimensions.h"
#include "annotation/dimensions/dimension_explode.h"
#include "annotation/dimensions/dimension_inputs.h"
#include "annotation/dimensions/dimension_leader.h"
#include "annotation/dimensions/dimension_primitives.h"
#include "annotation/dimensions/dimension_parameters.h"
#include "annotation/dimensions/dimension_texts.h"
#include "annotation/dimensions/entity_points.h"
#include "annotation/dimensions/round_dimensions.h"
#include "annotation/fonts/vector_fonts.h"
#include "annotation/fonts/windows_font_attributes.h"
#include "annotation/text/text_settings.h"
#include "database/access/entity_access.h"
#include "database/drawing/drawing_lengths.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/view_state.h"
#include "database/ports/annotation.h"
#include "database/ports/display.h"
#include "database/records/child_records.h"
#include "database/records/entity_init.h"
#include "database/store/entity_address.h"
#include "database/store/record_store.h"
#include "database/undo/entity_journal.h"
#include "database/undo/undo_journal.h"
#include "engine/feedback/object_snap.h"
#include "engine/feedback/rubber_band.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/modes/sub_mode_requests.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/text_builders.h"
#include "geometry/constants.h"
#include "geometry/dimension_text_fit.h"

namespace kv {
namespace {
namespace dimension_commands {

namespace at = settings_at;

constexpr std::int16_t kDimensionsLabel = Msg(3253);  // the undo step of every dimension
constexpr float kLeastLength = 1.0f;                  // a shorter dimension is refused
constexpr float kParallelTolerance = 0.0698132f;      // 4 degrees
// What the text position input answers.
constexpr std::uint8_t kTextPointGiven = 0;
// Another result kind changes nothing in TextByHandStep, so the text position is simply asked
// again.
constexpr std::uint8_t kTextKeyEnded = 2;

TDrawingSettings& Settings() { return DrawingSettings(); }

// ---- Mode 301 -------------------------------------------------------------------------------------

enum TLinearStep : std::int32_t {
  // Zero is the one step that ends the mode: Step hands it to Leave and asks nothing more.
  kStepLeave = 0,
  kStepMain = 1,
  kStepDirectionAngle = 2,
  kStepEntityPoints = 3,
  kStepChainPoints = 4,
  kStepChainPoint = 5,
  kStepChainLinePoint = 6,
  kStepTextParameters = 7,
  kStepLineParameters = 8,
  kStepArrowParameters = 9,
  kStepChainParameters = 10,
  kStepExplode = 11,
  kStepChange = 12,
  kStepSecondPoint = 13,
  kStepLinePoint = 14,
  kStepTextEdit = 15,
  kStepTextByHand = 16,
  kStepHandAngle = 17,
  kStepHandTextParameters = 18,
  kStepLeader = 20,
  // This step has no question of its own. Ask works through it in a loop until another step is
  // reached, so Step does not meet it.
  kStepListNext = 24,
  kStepSteppedLinePoint = 29,
  kStepEntityLinePoint = 31,
  kStepChainEdit = 32,
};

// What the command changes for its run and puts back on every way out.
struct TSavedDimensionSettings {
  // The text angle is taken once, on entry; the two offsets are taken again after a parameter
  // menu.
  float extOffset, extOffsetCurrent, textAngle;
};

// What a chain changes while it runs; put back when it ends and on every way out.
struct TSavedChainSettings {
  float baselineIncrement;
  // The saved flag tells whether the other three fields hold anything. Without it a restore with
  // no chain behind it would write zeros into the drawing settings.
  std::uint8_t suppress1, suppress2, saved;
};

// The state of one run of mode 301. The request blocks must live here and not on the stack: Ask
// passes them on and returns, and the answers are read in the next call of Step.
struct TLinearDimensionState {
  std::int32_t state;
  std::int32_t returnState;  // where a text edit and a hand placement go on
  std::int32_t lastChainKind;
  TSavedDimensionSettings saved;
  TSavedChainSettings chainSaved;
  TDimensionChain chain;
  TVec3 p1, p2, linePoint;
  float direction;
  std::int16_t index;  // the dimension's number in its chain
  TEntityRecord record;
  TLinearDimensionGeometry geometry;
  // The text to be measured and stored: the geometry's own text, or what the user typed while
  // textEdited is set.
  TShortString text;
  // These flags describe the dimension in hand and are reset for the next one; a stale
  // placedByHand or freeAngle would give a later text the wrong angle.
  std::uint8_t textEdited, firstOfChain, freeAngle, placedByHand;
  std::uint8_t stepped;  // the dimension is a baseline step, a chain of its own
  std::uint8_t textOnLine;  // the layout centred the text on the dimension line
  // The layout's text place and angle, and those of a hand placement.
  TVec3 textPoint;
  float textAngle, textWidth, handAngle;
  std::int16_t textPrompt;
  TEntityAddress temporary[3];  // dimension line and extension lines shown while the text is placed
  TPointRequest input;
  TAngleRequest angleBlock;
  TStringRequest stringBlock;
  TRubberBandBoxRequest lineBlock;
  TRubberBandPointRequest textBlock;
  TMode305Request textParameters;
  TMode306Request lineParameters;
  TMode307Request arrowParameters;
  TMode309Request leader;
  TMode312Request entityPoints;
  TMode313Request chainPoints;
  // A chain found along a line: its points, how many, the next to take (from 0).
  TChainPoint listPoints[kMaxChainPoints];
  std::int32_t listCount, listIndex;
  std::uint8_t fromList;
  std::uint8_t leaderText;  // the leader placed the value texts
};
// Members that own memory, such as a std::vector, cannot be kept in the state. The list functions
// therefore build their vectors from listPoints when they need them.
static_assert(std::is_trivially_destructible_v<TLinearDimensionState>);

// Called on entry and after a parameter menu. AskMain and Leave write the pair back, so what a
// dimension does to these settings does not reach the next independent one.
void SaveGaps(TSavedDimensionSettings& saved) {
  const TDrawingSettings& d = Settings();
  saved.extOffset = d.Real(at::kDimExtOffset);
  saved.extOffsetCurrent = d.Real(at::kDimExtOffsetCurrent);
}

void RestoreGaps(const TSavedDimensionSettings& saved) {
  TDrawingSettings& d = Settings();
  d.SetReal(at::kDimExtOffset, saved.extOffset);
  d.SetReal(at::kDimExtOffsetCurrent, saved.extOffsetCurrent);
}

// Must run before the first dimension of a chain and not again while the chain runs, or values set
// by the chain would be taken for the user's.
void SaveChainSettings(TSavedChainSettings& saved) {
  const TDrawingSettings& d = Settings();
  saved.baselineIncrement = d.Real(at::kDimBaselineIncrement);
  saved.suppress1 = d.Byte(at::kDimSuppressExt1);
  saved.suppress2 = d.Byte(at::kDimSuppressExt2);
  saved.saved = 1;
}

// A second call does nothing: when EndChain has already put the values back, the later call in
// Leave cannot overwrite what was changed since.
void RestoreChainSettings(TSavedChainSettings& saved) {
  if (!saved.saved) return;
  TDrawingSettings& d = Settings();
  d.SetReal(at::kDimBaselineIncrement, saved.baselineIncrement);
  d.SetByte(at::kDimSuppressExt1, saved.suppress1);
  d.SetByte(at::kDimSuppressExt2, saved.suppress2);
  saved.saved = 0;
}

TVec3 PointOf(const float (&p)[3]) { return MakeVec(p[0], p[1], p[2]); }

void ShowDirectionInfo() {
  static constexpr std::int16_t kInfos[] = {Msg(694), Msg(695), Msg(696), Msg(697)};
  const std::int16_t direction = Settings().Short(at::kDimDirection);
  // A direction outside 0 to 3 shows nothing, which also keeps the table index in range.
  if (direction >= 0 && direction <= 3) ShowInfoMessage(kInfos[direction]);
}

// The length between the feet of p1 and p2 along the dimension direction.
float MeasuredLength(const TVec3& p1, const TVec3& p2) {
  // The distance between the points is projected on the dimension direction. From (0, 0) to (3, 4)
  // with direction 0 the distance is 5 and the cosine -0.6, so the length is 3. The absolute value
  // makes the order of the points irrelevant, and coinciding points give 0, which the callers
  // refuse.
  const float direction = LinearDimensionDirection(Settings().Short(at::kDimDirection), p1, p2);
  const double back = std::atan2(double{p1.y} - p2.y, double{p1.x} - p2.x);
  return static_cast<float>(std::hypot(double{p1.x} - p2.x, double{p1.y} - p2.y) *
                            std::fabs(std::cos(double{direction} - back)));
}


// Measures s.text with the current dimension font and adds the room its tolerances need. The
// record must have been built already, since size and aspect come from it.
float TextWidth(const TLinearDimensionState& s, const TDimensionTextStyle& style) {
  const TDrawingSettings& d = Settings();
  // Limits are measured at twice the size and aspect. Layout uses the same factor for the height,
  // so the two must be changed together.
  const float k = d.Flag(at::kDimLimits) ? 2.0f : 1.0f;
  TShortString font = d.String(at::kDimFont, kSettingsFontNameMax);
  const std::int16_t number = FindVectorFont(font);
  const TLogFont* windows = style.windowsFont ? &style.logFont : nullptr;
  float width = TextMeasurePort().MeasureTextWidth(s.text, number, windows, s.record.dmaspt * k, s.record.dmtxtsz * k);
  const float tolPlus = d.Real(at::kDimTolPlus), tolMinus = d.Real(at::kDimTolMinus);
  // A tolerance that is switched on but has no positive value adds no width.
  if (d.Flag(at::kDimTolerance) && (tolPlus > 0 || tolMinus > 0)) {
    const float blank = TextMeasurePort().MeasureTextWidth(" ", number, windows, s.record.dmaspt, s.record.dmtxtsz);
    WidenForLengthToleranceText(width, font, windows, blank, tolMinus, tolPlus, s.record.dmaspt, s.record.dmtxtsz);
  }
  return width;
}

// The blank is measured at the plain text size, without the factor that limits put on the value
// text.
float BlankWidth(const TLinearDimensionState& s) {
  TShortString font = Settings().String(at::kDimFont, kSettingsFontNameMax);
  return TextMeasurePort().MeasureTextWidth(" ", FindVectorFont(font), nullptr, s.record.dmaspt, s.record.dmtxtsz);
}

// Both conditions are needed: on entry the kind can be taken from the drawing settings while
// active is still 0, and that is not yet a running chain.
bool ChainRuns(const TLinearDimensionState& s) { return s.chain.kind != kNoChain && s.chain.active; }

// Builds the record of p1, p2 and the line point with the dimension text settings. A chain keeps
// its own direction even where the setting would follow the points.
void Build(TLinearDimensionState& s) {
  TDrawingSettings& d = Settings();
  const std::int16_t direction = d.Short(at::kDimDirection);
  const float directionAngle = d.Real(at::kDimDirectionAngle);
  // Setting 2 follows the points and 3 takes the angle stored in the settings. The switch to 3
  // lasts just for the call of BuildChainDimension; both settings are put back straight after it,
  // so the user's choice survives.
  const bool keepChainDirection = ChainRuns(s) && direction == 2;
  if (keepChainDirection) {
    d.SetShort(at::kDimDirection, 3);
    d.SetReal(at::kDimDirectionAngle, s.chain.direction);
  }
  TDimensionPreview preview;
  BuildChainDimension(s.record, s.p1, s.p2, s.chain, s.direction, preview, s.linePoint);
  if (keepChainDirection) {
    d.SetShort(at::kDimDirection, direction);
    d.SetReal(at::kDimDirectionAngle, directionAngle);
  }
  s.record.dminc = s.index;
  TTextSettings settings;
  ReadTextSettings(1, settings);
  s.record.WinFont = settings.WinFont ? 1 : 0;
  // The feet, directions and extension ends that Layout and Store use come from here, so a later
  // change of p1, p2 or linePoint needs a new Build.
  GetLinearDimensionGeometry(s.record, s.geometry);
  // A typed text survives a rebuild. Callers clear textEdited first when they start a new
  // dimension, so that it gets its measured value.
  if (!s.textEdited) s.text = s.geometry.text;
}

// Where the text goes and whether the user places it: a text that does not fit between the feet
// outside a chain, or any text when automatic placement is off. The fit is asked as the dimension
// drawing asks it, so that the command and the picture agree.
bool Layout(TLinearDimensionState& s) {
  const TDrawingSettings& d = Settings();
  const TDimensionTextStyle style = DimensionValueTextStyle();
  const float k = d.Flag(at::kDimLimits) ? 2.0f : 1.0f;
  const TVec3& foot1 = s.geometry.foot1;
  const TVec3& foot2 = s.geometry.foot2;
  // With dmtih set the text stays horizontal; otherwise it follows the dimension line, turned to
  // the normalised angle.
  s.textAngle = s.record.dmtih ? 0.0f : NormaliseDimensionTextAngle(s.geometry.direction);
  s.textWidth = TextWidth(s, style);
  TDimensionFitStyle fitStyle;
  fitStyle.dmtxtsz = s.record.dmtxtsz;
  fitStyle.dmarrsz = s.record.dmarrsz;
  fitStyle.arratio = s.record.arratio;
  fitStyle.dmslnt = s.record.dmslnt;
  fitStyle.dmtic = s.record.dmtic;
  fitStyle.nolftmk = s.record.nolftmk != 0;
  fitStyle.nortmk = s.record.nortmk != 0;
  const float available = static_cast<float>(std::hypot(double{foot1.x} - foot2.x, double{foot1.y} - foot2.y));
  TDimensionTextFit fit;
  const bool fits = FitDimensionText(fitStyle, available, k, BlankWidth(s), foot2, foot1, s.geometry.direction,
                                     s.textAngle, s.textWidth, fit);
  // A text that does not fit is still centred when no chain runs, as the starting place for the
  // user's own placement. In a running chain it goes beyond the second foot instead, because the
  // chain is not to stop for it.
  s.textOnLine = fits || !ChainRuns(s);
  if (s.textOnLine) {
    const TVec3 middle = MidPoint(foot1, foot2);
    // The text point is the lower left corner of the text. For a middle at (50, 50), angle 0,
    // width 40 and height 10 the first offset gives (30, 50) and the second (30, 45), which puts
    // the middle of the text on the line.
    s.textPoint = OffsetPointAtBaseZ(middle, s.textAngle, -s.textWidth / 2);
    s.textPoint = OffsetPointAtBaseZ(s.textPoint, s.textAngle - HalfPi, s.record.dmtxtsz * k / 2);
  } else {
    // Beyond the farther foot, clear of the line.
    s.textPoint = OffsetPointAtBaseZ(foot2, s.geometry.direction, BlankWidth(s) + s.record.dmtxtsz * s.record.dmarrsz);
    s.textPoint = OffsetPointAtBaseZ(s.textPoint, s.textAngle + HalfPi, s.record.dmtxtsz / 2 + s.record.txtoff);
  }
  // With automatic placement off the user is asked even for a text that fits, and also inside a
  // chain.
  if (!d.Flag(at::kDimAutoTextPlace)) {
    s.textPrompt = Msg(861);
    return true;
  }
  s.textPrompt = Msg(757);
  // With automatic placement on, a running chain is never interrupted here, since its text already
  // has a place beyond the foot.
  return !fits && !ChainRuns(s);
}

// Where a text laid out on the dimension line stands when the dimension is stored as parts. Centred
// on the line it suits a line broken for it; a line drawn whole beneath a text above it would strike
// the text through, so the text is raised as the dimension entity's drawing raises it.
TVec3 TextPointOfParts(const TLinearDimensionState& s, float angle) {
  const TEntityRecord& r = s.record;
  // A place chosen by the user, a text beyond the foot and a text not meant to stand above the
  // line are left alone.
  if (s.placedByHand || !s.textOnLine || !r.dmtad) return s.textPoint;
  // A horizontal text on a line running at another angle stays centred. Within the tolerance of
  // AnglesParallel it counts as lying along the line and is raised.
  if (r.dmtih && !AnglesParallel(angle, s.geometry.direction)) return s.textPoint;
  const float block = r.dmtxtsz * (r.dmlim ? 2.0f : 1.0f);
  // Half the text block and the offset clear the line: height 10 and offset 2 give 7, and with
  // limits the block is 20 and the result 12.
  float up = block / 2 + r.txtoff;
  const bool tolerances = r.dmtol && (r.dmtolp > 1e-6f || r.dmtolm > 1e-6f);
  // Tolerances that differ by 0.001 or more need one block more. With height 10 and offset 2 the
  // text then rises by 17 instead of 7.
  if (tolerances && std::fabs(double{r.dmtolp} - r.dmtolm) >= 0.001) up += block;
  return OffsetPointAtBaseZ(s.textPoint, angle + HalfPi, up);
}

// The dimension stored in one undo step, its text at s.textPoint.
bool Store(TLinearDimensionState& s) {
  TDrawingSettings& d = Settings();
  const TDimensionTextStyle style = DimensionValueTextStyle();
  // The hand angle counts only when the user really placed the text. Ending the placement with the
  // exit key clears both flags, and the layout's angle is used.
  const float angle = s.freeAngle && s.placedByHand ? s.handAngle : s.textAngle;
  BeginUndoStep();
  // The foot on the dimension line is stored, not the point the user gave, which may lie anywhere
  // along that line.
  s.record.dmpt3 = s.geometry.foot1;
  s.record.dmtxtpt = s.textPoint;
  s.record.dmtang = angle;
  s.record.dmangl = s.direction;
  s.record.dminc = s.index;
  s.record.dmman = s.placedByHand;
  d.SetReal(at::kTextAngle, s.saved.textAngle);
  if (d.Flag(at::kDimAsEntity)) {
    // On failure the function returns before the chain fields below are written, so a dimension
    // that does not exist is not recorded as the last valid one. The undo step must still be
    // closed on this way out.
    if (!AddEntity(s.record, CurrentEntityStyle(), d.CurrentLayer())) {
      // Nothing stored: the chain goes on as it was, and the user is told.
      ReportEntityNotStored();
      EndUndoStep(kDimensionsLabel);
      return false;
    }
    if (style.windowsFont)
      WriteTextStyleAttributes(s.record, true, style.styleName.View(), style.faceName.View(), style.logFont);
    else
      WriteTextStyleAttributes(s.record, false, style.styleName.View(), "", style.logFont);
    JournalEntityCreated(s.record);
    EditDisplayPort().DrawEntity(s.record, kDrawDraw);
  } else {
    // The dimension drawing stores the lines and arrows on the current layer; the texts follow,
    // unless a leader placed them, whose segments are stored already.
    if (s.leaderText) {
      // The leader is taken out of the record before it is drawn, or its segments would be stored
      // a second time.
      s.record.dmldr = false;
      s.record.dmlpts = 0;
    }
    // Output mode 3 makes the drawing call store its parts. It must go back to 0 right after, or
    // later drawing would store parts as well; Leave sets 0 again in case the mode is broken off.
    d.SetShort(at::kDimOutputMode, 3);
    EditDisplayPort().DrawEntity(s.record, kDrawDraw);
    d.SetShort(at::kDimOutputMode, 0);
    const float blank =
        TextMeasurePort().MeasureTextWidth(" ", s.record.fontNum, nullptr, s.record.dmaspt, s.record.dmtxtsz);
    TVec3 at = TextPointOfParts(s, angle);
    // With limits the text point moves up once more: by half the text size for unequal tolerances
    // and by the whole size for equal ones, so 5 or 10 for a size of 10.
    if (d.Flag(at::kDimLimits)) {
      const bool unequal = d.Real(at::kDimTolPlus) != d.Real(at::kDimTolMinus);
      at = OffsetPointAtBaseZ(at, angle + HalfPi, unequal ? s.record.dmtxtsz / 2 : s.record.dmtxtsz);
    }
    if (!s.leaderText)
      AddDimensionValueTexts(s.text.View(), at, style, "", s.geometry.lengthFromFirst, false, blank, s.record, angle);
    d.SetReal(at::kTextAngle, s.saved.textAngle);
  }
  d.SetFlag(at::kDimBuilding, false);
  // From here on the dimension can be continued: the main menu offers the chain keys while
  // lastValid is set, even after a dimension that stood alone.
  s.chain.lastValid = 1;
  s.chain.index = s.index;
  s.chain.direction = s.geometry.direction;
  // The direction of the extension lines is the one in which ChainDimension moves the next
  // baseline dimension outwards.
  s.chain.stepAngle = s.geometry.extensionDirection;
  s.chain.first = s.p1;
  s.chain.second = s.p2;
  s.chain.linePoint = s.linePoint;
  for (int i = 0; i < 4; ++i) s.chain.extensionEnds[i] = s.geometry.extensionEnds[i];
  // A dimension outside a chain becomes the base of a possible chain. Inside a chain the base
  // point stays where it was, because IsValidChainPoint measures from it.
  if (s.chain.kind == kNoChain) {
    s.chain.basePoint = s.p1;
    CloseLayerGroup(d.CurrentLayer());
  }
  EndUndoStep(kDimensionsLabel);
  return true;
}

// ---- The lines shown while the text is placed by hand ----

// Stored, so that redraws keep them, but outside any undo step: they go before the dimension is.
void StoreTemporaryLines(TLinearDimensionState& s) {
  // AskTextByHand calls this for each new question. The dimension line is always among the lines
  // and takes slot 0, so a filled slot 0 means they are already there.
  if (!IsNilAddress(s.temporary[0])) return;
  const TDrawingSettings& d = Settings();
  const TLinearDimensionGeometry& g = s.geometry;
  const float over = s.record.dmovr;
  const TVec3 ends[3][2] = {
      {OffsetPointAtBaseZ(g.foot1, g.direction, -over), OffsetPointAtBaseZ(g.foot2, g.direction, over)},
      {g.extensionEnds[0], g.extensionEnds[1]},
      {g.extensionEnds[2], g.extensionEnds[3]}};
  // An extension line that the record suppresses is not shown during the placement either.
  const bool wanted[3] = {true, s.record.dmse1 == 0, s.record.dmse2 == 0};
  TEntityStyle style = CurrentEntityStyle();
  // The lines are drawn plain, whatever line type is current, but keep the rest of the current
  // style.
  style.linetype = 0;
  style.factor = 1.0f;
  style.attr = 0;
  for (int i = 0; i < 3; ++i) {
    if (!wanted[i]) continue;
    TEntityRecord line;
    InitEntityRecord(line, TEntityType::line);
    line.pt1 = PointAtBaseZ(ends[i][0]);
    line.pt2 = PointAtBaseZ(ends[i][1]);
    if (!AddEntity(line, style, d.CurrentLayer())) {
      // The placement goes on without them.
      for (TEntityAddress& a : s.temporary) {
        // The lines stored so far are removed as well, so that no partial set remains. With slot 0
        // empty again, the next question tries afresh.
        TEntityRecord stored;
        if (!IsNilAddress(a) && ReadEntity(stored, a)) DeleteEntity(stored);
        a = NilAddress();
      }
      return;
    }
    EditDisplayPort().DrawEntity(line, kDrawDraw);
    s.temporary[i] = line.addr;
  }
}

// Can be called when there are no lines. The record is read again by its address, and a line that
// can no longer be read is just forgotten.
void DeleteTemporaryLines(TLinearDimensionState& s) {
  for (TEntityAddress& a : s.temporary) {
    TEntityRecord line;
    if (!IsNilAddress(a) && ReadEntity(line, a)) {
      EditDisplayPort().DrawEntity(line, kDrawErase);
      DeleteEntity(line);
    }
    a = NilAddress();
  }
}

// Laid out and stored, or first placed by hand; `next` is the step after.
void LayoutAndStore(TLinearDimensionState& s, std::int32_t next) {
  // The choices made for the previous dimension are cleared before the layout. The quarter turn is
  // the angle first offered if the user asks for a free one.
  s.leaderText = 0;
  s.placedByHand = 0;
  s.freeAngle = 0;
  s.handAngle = HalfPi;
  if (Layout(s)) {
    // The next step is kept for the end of the placement, which may take several questions, a
    // leader or a text parameter menu in between.
    s.returnState = next;
    s.state = kStepTextByHand;
    return;
  }
  // The command goes on to the next step whether or not the dimension could be stored; Store has
  // told the user in the failing case.
  Store(s);
  s.state = next;
}

// The placement ends: the shown lines go before the dimension is stored.
void FinishHandPlacement(TLinearDimensionState& s) {
  DeleteTemporaryLines(s);
  Store(s);
  s.state = s.returnState;
}

// ---- Chains ----

void EndChain(TLinearDimensionState& s) {
  // The kind is remembered before it is cleared, because a baseline step is offered only after a
  // continuous chain. The other chain fields stay, so the last dimension can still be continued.
  s.lastChainKind = s.chain.kind;
  s.chain.kind = kNoChain;
  s.chain.active = 0;
  RestoreChainSettings(s.chainSaved);
}

float ChainPointTolerance() {
  const float tolerance = Settings().Real(at::kDimChainTolerance);
  // A tolerance of zero or less falls back to 1, the least length of a dimension.
  return tolerance > 0 ? tolerance : kLeastLength;
}

// The next dimension of a running chain to the point p2, through the chain step that every chain
// dimension takes: a baseline's from its first point, its line one increment farther; a continuous
// chain's from the previous point on the same line. `next` is the step after it.
void ChainDimension(TLinearDimensionState& s, std::int32_t next = kStepChainPoint) {
  const bool baseline = s.chain.kind == kBaselineChain;
  // The number is read before the chain step, which receives the chain and may change it; a
  // refused dimension puts this number back.
  const std::int16_t index = s.chain.index;
  DimensionChainStep(s.chain, s.p1, s.p2, s.firstOfChain != 0, s.fromList != 0);
  // For picked points a baseline's line moves out by the increment: from y = 50 with an upward
  // step angle and an increment of 10 it goes to y = 60. For a list, and for a continuous chain,
  // the line point is taken from the chain as it is.
  s.linePoint = baseline && !s.fromList ? OffsetPointAtBaseZ(s.chain.linePoint, s.chain.stepAngle,
                                                             Settings().Real(at::kDimBaselineIncrement))
                                        : s.chain.linePoint;
  // A point too close along the direction stores nothing and shows no message. A picked chain asks
  // for another point, and a list goes on to its next one.
  if (MeasuredLength(s.p1, s.p2) <= kLeastLength) {
    s.chain.index = index;
    s.state = next;
    return;
  }
  s.index = static_cast<std::int16_t>(index + 1);
  // Cleared before Build, or the text typed for the previous dimension would be repeated here.
  s.textEdited = 0;
  Build(s);
  // Cleared after the length test, so that a refused point does not use up the chain's first
  // dimension.
  s.firstOfChain = 0;
  // An entity is laid out and stored without asking. Stored as parts, its text is offered for
  // editing first, and Step calls LayoutAndStore when the edit is done.
  if (Settings().Flag(at::kDimAsEntity)) {
    LayoutAndStore(s, next);
  } else {
    s.returnState = next;
    s.state = kStepTextEdit;
  }
}

// ---- A chain found along a line ----

// The list's first dimension stands alone, from the first point to the first one far enough from
// it; the chain of the list's kind follows it.
void StartListChain(TLinearDimensionState& s) {
  std::vector<TVec3> points;
  for (int i = 0; i < s.chainPoints.count; ++i) points.push_back(MakeVec(s.listPoints[i].x, s.listPoints[i].y, 0));
  // The list must hold at least two points, or the bounds of the clamp would be reversed; Step
  // ensures this by testing the count.
  const int m = std::clamp<int>(s.chainPoints.index, 2, static_cast<int>(points.size()));
  // The removal must leave at least m points, since point m - 1 is read below. With m = 2 the
  // first dimension runs from point 0 to point 1, and the chain goes on at index 2.
  RemoveCloseChainPoints(points, m);
  for (std::size_t i = 0; i < points.size(); ++i) {
    s.listPoints[i].x = points[i].x;
    s.listPoints[i].y = points[i].y;
  }
  s.listCount = static_cast<std::int32_t>(points.size());
  s.listIndex = m;
  s.fromList = 1;
  s.p1 = PointAtBaseZ(points[0]);
  s.p2 = PointAtBaseZ(points[m - 1]);
  s.linePoint = s.chain.linePoint;
  s.textEdited = 0;
  // Number 0 marks a dimension that stands alone; those of the chain count on from it.
  s.index = 0;
  Build(s);
  if (Settings().Flag(at::kDimAsEntity)) {
    LayoutAndStore(s, kStepListNext);
  } else {
    s.returnState = kStepListNext;
    s.state = kStepTextEdit;
  }
}

void EndListChain(TLinearDimensionState& s) {
  EndChain(s);
  s.fromList = 0;
  s.state = kStepMain;
}

// Takes one dimension from the list. The first call finds no chain yet, since the list's first
// dimension stood alone, and starts one from it.
void ListNext(TLinearDimensionState& s) {
  if (s.chain.kind == kNoChain) {
    // Without a valid dimension to go on from, for instance after an abandoned text edit, the
    // whole list is given up.
    if (!s.chain.lastValid) {
      EndListChain(s);
      return;
    }
    // A setting other than baseline counts as a continuous chain.
    s.chain.kind = Settings().Short(at::kDimChainKind) == kBaselineChain ? kBaselineChain : kContinuousChain;
    s.chain.active = 1;
    s.firstOfChain = 1;
    SaveChainSettings(s.chainSaved);
  }
  std::vector<TVec3> points;
  for (int i = 0; i < s.listCount; ++i) points.push_back(MakeVec(s.listPoints[i].x, s.listPoints[i].y, 0));
  int index = s.listIndex;
  // No further pair of points ends the chain and leads back to the main menu.
  if (!NextChainDimensionPoints(s.chain, points, index, s.p1, s.p2)) {
    EndListChain(s);
    return;
  }
  // The position is kept before the dimension is made, because its text may have to be placed by
  // hand first; the list then resumes from here.
  s.listIndex = index;
  ChainDimension(s, kStepListNext);
}

bool CanStepBaseline(const TLinearDimensionState& s) {
  // An increment of zero or less would put the stepped line on top of the last one or on its other
  // side, so the step is not offered.
  return s.lastChainKind == kContinuousChain && Settings().Real(at::kDimBaselineIncrement) > 0 &&
         s.chain.kind == kNoChain && s.chain.lastValid;
}

// The stepped dimension's line given: built, and stored or its text asked.
void SteppedDimension(TLinearDimensionState& s) {
  s.textEdited = 0;
  Build(s);
  if (Settings().Flag(at::kDimAsEntity)) {
    LayoutAndStore(s, kStepMain);
  } else {
    s.returnState = kStepMain;
    s.state = kStepTextEdit;
  }
}

void StepBaseline(TLinearDimensionState& s) {
  StepBaselineDimension(s.chain, s.p1, s.p2);
  // The flag tells AskMain to end this chain of one dimension, so that it does not count as a
  // running chain when the next point is given.
  s.stepped = 1;
  s.linePoint = s.chain.linePoint;
  s.index = static_cast<std::int16_t>(s.chain.index + 1);
  // With automatic baselines the line already has its place from the step, and no point is asked.
  if (Settings().Flag(at::kDimBaselineAuto))
    SteppedDimension(s);
  else
    s.state = kStepSteppedLinePoint;
}

// ---- Requests ----

std::int16_t AskPoint(TLinearDimensionState& s, std::uint16_t clickSnapKinds = 0) {
  std::int16_t result = kModeLeave;
  // The block is cleared for each question, so that a key or point from the last answer cannot be
  // taken for the new one.
  s.input = TPointRequest{};
  RequestGetPoint(kKeepDisplayMode, s.input, result);
  s.input.clickSnapKinds = clickSnapKinds;
  return result;
}

// The measured points are asked as snaps to end points and mid points, as their prompts say: a
// click near a line, an arc or a wall's outline takes the nearest such point; one away from every
// entity stands as given.
constexpr std::uint16_t kMeasuredPointSnaps = (1u << kSnapEndPoint) | (1u << kSnapMidPoint);

std::int16_t AskMain(TLinearDimensionState& s) {
  TDrawingSettings& d = Settings();
  // Undoes what the last dimension or chain did to the offsets before a new one begins.
  RestoreGaps(s.saved);
  // A stepped baseline dimension is a one-off: the next Shift+F1 steps again from it.
  if (s.stepped) {
    s.chain.kind = kNoChain;
    s.chain.active = 0;
    s.stepped = 0;
  }
  const std::int16_t direction = d.Short(at::kDimDirection);
  ClearKeyMenu();
  SetToggleKeyLabel(1, Msg(3537), direction == 0, true);
  SetToggleKeyLabel(2, Msg(3538), direction == 1, true);
  SetToggleKeyLabel(3, Msg(3539), direction == 2, true);
  SetToggleKeyLabel(4, Msg(3540), direction == 3, true);
  SetToggleKeyLabel(5, Msg(3686), d.Flag(at::kDimAsEntity), true);
  SetKeyLabel(6, Msg(4276), true);
  SetKeyLabel(7, Msg(3698), true);
  SetKeyLabel(8, Msg(5996), true);
  // The chain keys are labelled only when there is a dimension to continue. MainKey tests this
  // again, because a key can be pressed without a label.
  if (s.chain.lastValid) {
    SetKeyLabel(9, Msg(3541), true);
    SetKeyLabel(10, Msg(3542), true);
  }
  if (CanStepBaseline(s)) SetKeyLabel(11, Msg(3703), true);
  SetKeyLabel(13, Msg(3616), true);
  SetKeyLabel(14, Msg(3617), true);
  SetKeyLabel(15, Msg(3618), true);
  SetKeyLabel(16, Msg(3699), true);
  SetKeyLabel(17, Msg(4280), true);
  SetKeyLabel(18, Msg(3690), true);
  ShowExitKey();
  // The four directions have menus 290 to 293 of their own, so direction 2 shows menu 292; the
  // angle input uses 293 as well.
  SetMenuNumber(290 + direction);
  ShowPromptMessage(Msg(422));
  return AskPoint(s, kMeasuredPointSnaps);
}

std::int16_t AskLinePoint(TLinearDimensionState& s) {
  std::int16_t result = kModeLeave;
  ClearKeyMenu();
  ShowExitKey();
  SetMenuNumber(290 + Settings().Short(at::kDimDirection));
  // The same point serves two purposes: with automatic baselines LinePointGiven passes it on to
  // have the line set at the increment, otherwise the line goes through it.
  ShowPromptMessage(Settings().Flag(at::kDimBaselineAuto) ? Msg(1038) : Msg(424));
  s.lineBlock = TRubberBandBoxRequest{};
  const float p1[3] = {s.p1.x, s.p1.y, s.p1.z}, p2[3] = {s.p2.x, s.p2.y, s.p2.z};
  RequestRubberBandBox(p1, p2, s.lineBlock, result);
  return result;
}

std::int16_t AskTextByHand(TLinearDimensionState& s) {
  StoreTemporaryLines(s);
  // Measured again for each question, because the text parameters can be changed during the
  // placement and the moving box must match the text.
  s.textWidth = TextWidth(s, DimensionValueTextStyle());
  ClearKeyMenu();
  SetToggleKeyLabel(1, Msg(4281), s.freeAngle, true);
  SetKeyLabel(3, Msg(3620), true);
  SetKeyLabel(6, Msg(3616), true);
  ShowExitKey();
  ShowPromptMessage(s.textPrompt);
  std::int16_t result = kModeLeave;
  s.textBlock = TRubberBandPointRequest{};
  RequestRubberBandPoint(s.textWidth, s.freeAngle ? s.handAngle : s.textAngle, s.textBlock, result);
  return result;
}

std::int16_t Ask(TLinearDimensionState& s) {
  std::int16_t result = kModeLeave;
  switch (s.state) {
    case kStepMain: return AskMain(s);
    case kStepDirectionAngle:
      SetMenuNumber(293);
      // The current angle is offered for editing. The input works on s.direction through a
      // pointer, and the setting changes only in Step, after the answer.
      s.direction = Settings().Real(at::kDimDirectionAngle);
      RequestGetAngle(&s.direction, Msg(698), 0, s.angleBlock, result);
      return result;
    case kStepEntityPoints:
      // The other mode writes its result into the chain and the two points of this state, which
      // Step then uses without a point input.
      RequestMode312(&s.chain, &s.p1, &s.p2, s.entityPoints, result);
      return result;
    case kStepChainPoints:
      RequestMode313(&s.chain, s.listPoints, s.chainPoints, result);
      return result;
    // Several dimensions may be made in this one call. The loop ends when the list is used up or
    // when a dimension needs the user, for its text or its place.
    case kStepListNext:
      while (s.state == kStepListNext) ListNext(s);
      return Ask(s);
    case kStepChainPoint:
      ClearKeyMenu();
      if (s.chain.kind == kContinuousChain) SetKeyLabel(1, Msg(3610), true);
      ShowExitKey();
      SetMenuNumber(s.chain.kind == kBaselineChain ? 294 : 295);
      ShowPromptMessage(Msg(725));
      return AskPoint(s);
    case kStepChainLinePoint:
      ClearKeyMenu();
      SetKeyLabel(1, Msg(3610), true);
      ShowExitKey();
      ShowPromptMessage(Msg(850));
      return AskPoint(s);
    case kStepTextParameters:
    case kStepHandTextParameters:
      RequestMode305(kLinearDimensionKind, s.textParameters, result);
      return result;
    case kStepLineParameters:
      RequestMode306(kLinearDimensionKind, s.lineParameters, result);
      return result;
    case kStepArrowParameters:
      RequestMode307(kLinearDimensionKind, s.arrowParameters, result);
      return result;
    // The numbers returned here start other modes. When they end, Step is called with the same
    // state and goes back to the main menu.
    case kStepChainParameters: return kDimensionChainParametersMode;
    case kStepExplode: return 311;
    case kStepChange: return 314;
    case kStepChainEdit: return 318;
    case kStepSecondPoint:
      ClearKeyMenu();
      ShowExitKey();
      SetMenuNumber(290 + Settings().Short(at::kDimDirection));
      ShowPromptMessage(Msg(423));
      // The line follows the cursor from the first point, which is fixed by now.
      SetRubberLineFrom(s.p1);
      Sys().lineFromBase = 1;
      return AskPoint(s, kMeasuredPointSnaps);
    case kStepLinePoint:
    case kStepEntityLinePoint:
    case kStepSteppedLinePoint: return AskLinePoint(s);
    case kStepTextEdit:
      ShowPromptMessage(Msg(420));
      // The value is offered in the current length format. Step formats it again in the same way
      // and compares, and so finds out whether the user changed it.
      FormatCurrentLength(s.text, s.geometry.lengthFromFirst);
      RequestEditString(&s.text, 30, s.stringBlock, result);
      return result;
    case kStepTextByHand: return AskTextByHand(s);
    case kStepHandAngle:
      ShowInfoMessage(Msg(853));
      RequestGetAngle(&s.handAngle, Msg(364), 0, s.angleBlock, result);
      return result;
    case kStepLeader:
      // The lines are taken away before the leader is drawn. If the leader is given up, the next
      // text question stores them again.
      DeleteTemporaryLines(s);
      RequestMode309(&s.record, s.text.View(), 0, s.leader, result);
      return result;
    default: return kModeLeave;
  }
}

// Carries out a key of the main menu. Most keys just choose the next step; the others change a
// setting, and the menu is shown again.
void MainKey(TLinearDimensionState& s, int n) {
  TDrawingSettings& d = Settings();
  switch (n) {
    case 1:
    case 2:
    case 3:
      // Keys 1 to 3 stand for the directions 0 to 2. Direction 3 needs an angle, so key 4 asks for
      // it first and Step sets the direction afterwards.
      d.SetShort(at::kDimDirection, static_cast<std::int16_t>(n - 1));
      ShowDirectionInfo();
      break;
    case 4: s.state = kStepDirectionAngle; break;
    case 5: {
      bool asEntity = d.Flag(at::kDimAsEntity);
      ToggleWithMessage(asEntity, Msg(1022), Msg(1023));
      d.SetFlag(at::kDimAsEntity, asEntity);
      break;
    }
    case 6: s.state = kStepEntityPoints; break;
    case 7: s.state = kStepChainPoints; break;
    case 8: s.state = kStepChainEdit; break;
    case 9:
    case 10:
      if (!s.chain.lastValid) break;
      s.chain.kind = n == 9 ? kBaselineChain : kContinuousChain;
      s.chain.active = 1;
      s.firstOfChain = 1;
      // The settings are saved here, before the first point, so that ending the chain without a
      // dimension also finds them.
      SaveChainSettings(s.chainSaved);
      s.state = kStepChainPoint;
      break;
    case 11:
      if (CanStepBaseline(s)) StepBaseline(s);
      break;
    case 13: s.state = kStepTextParameters; break;
    case 14: s.state = kStepLineParameters; break;
    case 15: s.state = kStepArrowParameters; break;
    case 16: s.state = kStepChainParameters; break;
    case 17: s.state = kStepExplode; break;
    case 18: s.state = kStepChange; break;
    case 20: s.state = kStepLeave; break;
    default: break;
  }
}

// The dimension-line point given: built, and stored (as one entity) or its text asked first.
void LinePointGiven(TLinearDimensionState& s, TVec3 point, std::int32_t next = kStepMain) {
  // With automatic baselines the given point is moved to a multiple of the increment, but not
  // inside a chain, whose step has already placed the line.
  if (Settings().Flag(at::kDimBaselineAuto) && s.chain.kind == kNoChain) PlaceDimensionLineAtIncrement(s.p1, s.p2, point);
  s.linePoint = point;
  s.textEdited = 0;
  s.index = 0;
  Build(s);
  if (Settings().Flag(at::kDimAsEntity)) {
    LayoutAndStore(s, next);
  } else {
    s.returnState = next;
    s.state = kStepTextEdit;
  }
}

// Zero matches no case in the callers, so keys that are not function keys are ignored.
int KeyIndex(std::int16_t key) { return IsFunctionKey(key) ? FunctionKeyIndex(key) : 0; }

void TextByHandStep(TLinearDimensionState& s) {
  const TRubberBandPointRequest& b = s.textBlock;
  if (b.resultKind == kTextPointGiven) {
    s.textPoint = PointAtBaseZ(PointOf(b.point));
    s.placedByHand = 1;
    FinishHandPlacement(s);
  } else if (b.resultKind == kTextKeyEnded) {
    switch (KeyIndex(b.key)) {
      case 1:
        // Switching the free angle on asks for it at once; switching it off brings back the
        // layout's angle.
        s.freeAngle = !s.freeAngle;
        if (s.freeAngle) s.state = kStepHandAngle;
        break;
      case 3: s.state = kStepLeader; break;
      case 6: s.state = kStepHandTextParameters; break;
      case 20:
        // The text stays where the layout put it.
        s.placedByHand = 0;
        s.freeAngle = 0;
        FinishHandPlacement(s);
        break;
      default: break;
    }
  }
}

// The single way out, also used when the mode is cancelled. It can be reached from any step, so it
// must cope with there being no temporary lines and no saved chain.
std::int16_t Leave(TLinearDimensionState& s) {
  DeleteTemporaryLines(s);
  s.fromList = 0;
  RestoreGaps(s.saved);
  RestoreChainSettings(s.chainSaved);
  TDrawingSettings& d = Settings();
  d.SetReal(at::kTextAngle, s.saved.textAngle);
  d.SetShort(at::kDimOutputMode, 0);
  d.SetFlag(at::kDimBuilding, false);
  Sys().echoKind = 0;
  return kModeLeave;
}

std::int16_t Step(TLinearDimensionState& s) {
  const TPointRequest& b = s.input;
  switch (s.state) {
    case kStepMain:
      if (b.kind == kPointKeyEnded) {
        MainKey(s, b.functionKey);
      } else if (b.kind == kPointGiven) {
        s.p1 = PointOf(b.point);
        CloseLayerGroup(Settings().CurrentLayer());
        // A new first point forgets the previous dimension. The chain keys are gone until another
        // one is stored, even if the user turns back at the second point.
        s.chain = TDimensionChain{};
        s.lastChainKind = kNoChain;
        s.state = kStepSecondPoint;
      }
      break;
    case kStepDirectionAngle:
      Settings().SetReal(at::kDimDirectionAngle, s.direction);
      Settings().SetShort(at::kDimDirection, 3);
      ShowDirectionInfo();
      s.state = kStepMain;
      break;
    case kStepChainPoint:
      if (b.kind == kPointKeyEnded) {
        if (b.functionKey == 20) {
          EndChain(s);
          s.state = kStepMain;
        } else if (b.functionKey == 1 && s.chain.kind == kContinuousChain) {
          s.state = kStepChainLinePoint;
        }
      } else if (b.kind == kPointGiven) {
        const TVec3 point = PointOf(b.point);
        // A baseline accepts points on either side and at any distance. For a continuous chain an
        // unsuitable point is dropped without a message, and the question comes again.
        if (s.chain.kind != kContinuousChain || IsValidChainPoint(s.chain, point, ChainPointTolerance())) {
          s.p2 = point;
          ChainDimension(s);
        }
      }
      break;
    case kStepChainLinePoint:
      if (b.kind == kPointKeyEnded) {
        if (b.functionKey == 20) {
          EndChain(s);
          s.state = kStepMain;
        }
      } else if (b.kind == kPointGiven) {
        // From now on the chain's dimensions lie on a line through this point; those already
        // stored stay where they are.
        s.chain.linePoint = PointOf(b.point);
        s.state = kStepChainPoint;
      }
      break;
    case kStepSecondPoint:
      if (b.kind == kPointKeyEnded) {
        if (b.functionKey == 20) s.state = kStepMain;
      } else if (b.kind == kPointGiven) {
        const TVec3 p2 = PointOf(b.point);
        // The second point is kept only if the dimension is long enough; otherwise the user is
        // told and asked for it again.
        if (MeasuredLength(s.p1, p2) > kLeastLength) {
          s.p2 = p2;
          s.state = kStepLinePoint;
        } else {
          ShowInfoMessage(Msg(724));
        }
      }
      break;
    case kStepLinePoint:
      if (s.lineBlock.resultKind == 0)
        LinePointGiven(s, PointOf(s.lineBlock.point));
      else
        s.state = kStepMain;
      break;
    case kStepEntityPoints:
      if (!s.entityPoints.found) {
        s.state = kStepMain;
      } else if (MeasuredLength(s.p1, s.p2) > kLeastLength) {
        s.state = kStepEntityLinePoint;
      } else {
        // The step stays the same, so the user can pick another entity straight away.
        ShowInfoMessage(Msg(724));
      }
      break;
    case kStepEntityLinePoint:
      if (s.lineBlock.resultKind == 0)
        LinePointGiven(s, PointOf(s.lineBlock.point), kStepEntityPoints);
      else
        s.state = kStepMain;
      break;
    case kStepChainPoints:
      if (s.chainPoints.found && s.chainPoints.count >= 2) {
        StartListChain(s);
      } else {
        // The chain is cleared here because its kind may have been set on entry.
        s.chain = TDimensionChain{};
        s.state = kStepMain;
      }
      break;
    case kStepSteppedLinePoint: SteppedDimension(s); break;
    case kStepTextEdit:
      if (s.stringBlock.resultKind == kInputDone) {
        TShortString formatted;
        FormatCurrentLength(formatted, s.geometry.lengthFromFirst);
        s.textEdited = !(s.text == formatted);
        // An untouched text goes back to the geometry's own form, not the one formatted for
        // editing.
        if (!s.textEdited) s.text = s.geometry.text;
        // The text settings may have changed since the record was built, so they are copied again
        // before the layout measures the text.
        CopyDimensionTextDefaults(s.record);
        LayoutAndStore(s, s.returnState);
      } else {
        // An abandoned edit stores no dimension and goes on with the step that would have followed
        // it.
        s.state = s.returnState;
      }
      break;
    case kStepTextByHand: TextByHandStep(s); break;
    case kStepHandAngle: s.state = kStepTextByHand; break;
    case kStepHandTextParameters:
      // The changed settings must reach the record, since the text width and the stored dimension
      // are both taken from it.
      CopyDimensionTextDefaults(s.record);
      s.state = kStepTextByHand;
      break;
    case kStepLeader:
      // A leader needs at least two points; with fewer it counts as not given, and the placement
      // goes on.
      if (s.record.dmlpts < 2) {
        s.state = kStepTextByHand;
      } else {
        // Stored part by part, the leader placed the texts at its end.
        s.leaderText = !Settings().Flag(at::kDimAsEntity);
        if (s.leaderText) {
          s.textPoint = s.record.dmtxtpt;
          s.textAngle = s.record.dmtang;
          // Without a free angle Store takes textAngle, which has just been set to the leader's
          // text angle.
          s.freeAngle = 0;
        }
        DeleteTemporaryLines(s);
        Store(s);
        s.state = s.returnState;
      }
      break;
    case kStepTextParameters:
    case kStepLineParameters:
    case kStepArrowParameters:
    case kStepChainParameters:
    case kStepExplode:
    case kStepChange:
      // What the parameters changed stays.
      SaveGaps(s.saved);
      s.state = kStepMain;
      break;
    case kStepLeave: break;
    default: s.state = kStepMain; break;  // back from a sub-mode
  }
  if (s.state == kStepLeave) return Leave(s);
  return Ask(s);
}

std::int16_t Enter(TLinearDimensionState& s) {
  s = TLinearDimensionState{};
  // The slots are emptied explicitly, so that nothing depends on a zeroed address being the nil
  // one.
  for (TEntityAddress& a : s.temporary) a = NilAddress();
  s.lastChainKind = kNoChain;
  s.textPrompt = Msg(757);
  SaveGaps(s.saved);
  TDrawingSettings& d = Settings();
  s.saved.textAngle = d.TextAngle();
  ShowDirectionInfo();
  const float aspect = d.Real(at::kDimTextAspect);
  // An aspect of nearly zero would leave the text without width. The negated comparison also
  // catches a value that is not a number.
  if (!(std::fabs(aspect) > 1e-6f)) d.SetReal(at::kDimTextAspect, 1.0f);
  s.state = d.Flag(at::kDimStartLinear) ? kStepChainPoints : kStepMain;
  if (s.state == kStepChainPoints) s.chain.kind = d.Short(at::kDimChainKind);
  return Ask(s);
}

void Cancel(TLinearDimensionState& s) { Leave(s); }

// ---- Mode 300 -------------------------------------------------------------------------------------

struct TDimensioningMenuState {
  // The text and unit settings as they were before the menu. MenuEnter must fill these fields
  // before it changes the first setting, since MenuRestore writes them back without a check.
  std::int32_t state;
  float textHeight, textAngle, textSlant, textAspect, currentHeight;
  std::int32_t textWeight, lineType, unitSystem;
  TKeyOrPointRequest menu;
};
static_assert(std::is_trivially_destructible_v<TDimensioningMenuState>);

void MenuRestore(const TDimensioningMenuState& s) {
  TDrawingSettings& d = Settings();
  d.SetFlag(at::kDimBuilding, false);
  d.SetReal(at::kTextHeight, s.textHeight);
  d.SetReal(at::kTextAngle, s.textAngle);
  d.SetShort(at::kTextWidth, static_cast<std::int16_t>(s.textWeight));
  d.SetReal(at::kTextSlant, s.textSlant);
  d.SetReal(at::kTextAspect, s.textAspect);
  d.SetDefaultHeight(s.currentHeight);
  CurrentEntityStyle().linetype = static_cast<std::int16_t>(s.lineType);
  d.SetLengthUnitSystem(static_cast<std::int16_t>(s.unitSystem));
}

std::int16_t MenuAsk(TDimensioningMenuState& s) {
  SetMenuNumber(6);
  switch (s.state) {
    case 1: {
      ClearKeyMenu();
      SetKeyLabel(1, Msg(3302), true);
      SetKeyLabel(2, Msg(3303), true);
      SetKeyLabel(3, Msg(3304), true);
      SetKeyLabel(4, Msg(3535), true);
      SetKeyLabel(6, Msg(3947), true);
      ShowExitKey();
      ShowPromptMessage(Msg(691));
      std::int16_t result = kModeLeave;
      s.menu = TKeyOrPointRequest{};
      RequestKeyOrPoint(1, s.menu, result);
      return result;
    }
    // States 2 to 5 and 7 each start a dimension mode. State 0 and unknown values fall to the
    // default, which restores the settings and leaves.
    case 2: return kLinearDimensionMode;
    case 3: return 302;
    case 4: return 303;
    case 5: return 304;
    case 7: return 317;
    default:
      MenuRestore(s);
      return kModeLeave;
  }
}

std::int16_t MenuEnter(TDimensioningMenuState& s) {
  TDrawingSettings& d = Settings();
  if (!(std::fabs(d.Real(at::kDimTextAspect)) > 1e-6f)) d.SetReal(at::kDimTextAspect, 1.0f);
  s.textHeight = d.Real(at::kTextHeight);
  s.textAngle = d.TextAngle();
  s.textWeight = d.Short(at::kTextWidth);
  s.textSlant = d.Real(at::kTextSlant);
  s.textAspect = d.Real(at::kTextAspect);
  s.currentHeight = d.DefaultHeight();
  s.lineType = CurrentEntityStyle().linetype;
  s.unitSystem = d.LengthUnitSystem();
  // A drawing view can have a unit system of its own for dimensions. It replaces the drawing's
  // while the menu runs, and the old one was saved just above.
  if (ViewState().WallDimUnitSwitch()) {
    d.SetLengthUnitSystem(ViewState().WallDimUnitSystem());
    ShowUnitSystemInfo();
  }
  // Text settings suitable for dimensions replace the user's for as long as the menu and the modes
  // it starts are running.
  d.SetReal(at::kTextHeight, d.Real(at::kDimTextSize));
  d.SetReal(at::kTextAngle, 0);
  d.SetShort(at::kTextWidth, 1);
  d.SetReal(at::kTextSlant, 0);
  d.SetReal(at::kTextAspect, 1);
  d.SetDefaultHeight(d.DefaultBase());
  // The drawing can ask to begin with linear dimensions. The menu is then passed over at first and
  // appears when that mode ends.
  s.state = d.Flag(at::kDimStartLinear) ? 2 : 1;
  return MenuAsk(s);
}

std::int16_t MenuStep(TDimensioningMenuState& s) {
  if (s.state == 1) {
    const int n = IsFunctionKey(s.menu.key) ? FunctionKeyIndex(s.menu.key) : 0;
    switch (n) {
      case 1: s.state = 2; break;
      case 2: s.state = 3; break;
      case 3: s.state = 4; break;
      case 4: s.state = 5; break;
      case 6: s.state = 7; break;
      case 20: s.state = 0; break;
      default: break;
    }
  } else if ((s.state >= 2 && s.state <= 5) || s.state == 7) {
    // Back from a dimension mode, the menu is shown again. For example, key 4 led to state 5 and
    // mode 304, and its end leads here.
    s.state = 1;
  } else {
    s.state = 0;
  }
  return MenuAsk(s);
}

void MenuCancel(TDimensioningMenuState& s) {
  s.state = 0;
  MenuRestore(s);
}

}  // namespace dimension_commands
}  // namespace

void ShowUnitSystemInfo() {
  static constexpr std::int16_t kNames[] = {Msg(190),  Msg(191),  Msg(192),  Msg(193), Msg(1165),
                                            Msg(1166), Msg(1164), Msg(1081), Msg(1238), Msg(1832)};
  // A number outside 0 to 9 is shown with the first name, which keeps the table index in range.
  const std::int16_t system = DrawingSettings().LengthUnitSystem();
  ShowInfoMessage(system >= 0 && system <= 9 ? kNames[system] : kNames[0]);
}

bool AnglesParallel(float a, float b) {
  // Lines that point in opposite directions count as parallel, hence the remainder by Pi and the
  // test at both ends. The angles 3.12 and 0 leave 3.12, which is about 0.02 short of Pi and
  // within the tolerance of 0.07.
  double d = std::fmod(std::fabs(double{a} - b), double{Pi});
  if (!std::isfinite(d)) return false;
  return d < dimension_commands::kParallelTolerance || Pi - d < dimension_commands::kParallelTolerance;
}

// Tells whether a point carries a continuous chain on. The points are compared by their feet on
// the dimension line, so their distance from that line does not matter.
bool IsValidChainPoint(const TDimensionChain& chain, const TVec3& point, float tolerance) {
  const TVec3 first = FootOnLine(chain.basePoint, chain.linePoint, chain.direction);
  const TVec3 previous = FootOnLine(chain.second, chain.linePoint, chain.direction);
  const TVec3 foot = FootOnLine(point, chain.linePoint, chain.direction);
  const auto distance = [](const TVec3& a, const TVec3& b) { return std::hypot(double{a.x} - b.x, double{a.y} - b.y); };
  // With the base at 0, the previous point at 100 and a tolerance of 1, a foot at 100.5 is refused
  // here. One at 50 fails the next test, because it does not lead farther from the base, and one
  // at 150 passes both.
  if (distance(foot, previous) <= tolerance) return false;
  return distance(first, foot) > distance(first, previous);
}

void RegisterDimensionCommandModes() {
  using namespace dimension_commands;
  // The modes that the two commands start by number have to be registered as well, so this one
  // call covers them together with modes 300 and 301.
  RegisterDimensionLeaderMode();
  RegisterDimensionChainStepMode();
  RegisterExplodeDimensionsMode();
  RegisterDimensionPointsFromEntityMode();
  RegisterDimensionChainPointsMode();
  RegisterChangeDimensionsMode();
  RegisterMode(kLinearDimensionMode, DefineMode<TLinearDimensionState, void>(Enter, Step, Cancel));
  RegisterMode(kDimensioningMenuMode, DefineMode<TDimensioningMenuState, void>(MenuEnter, MenuStep, MenuCancel));
  RegisterAngularDimensionMode();
  RegisterRoundDimensionModes();
  RegisterChainPointEditMode();
}

}  // namespace kv
