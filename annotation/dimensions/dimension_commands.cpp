#include "annotation/dimensions/dimension_commands.h"

#include <cmath>
#include <type_traits>

#include "annotation/dimensions/dimension_inputs.h"
#include "annotation/dimensions/dimension_parameters.h"
#include "annotation/dimensions/dimension_texts.h"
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
#include "database/undo/entity_journal.h"
#include "database/undo/undo_journal.h"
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

namespace kv {
namespace {
namespace dimension_commands {

namespace at = settings_at;

constexpr std::int16_t kDimensionsLabel = Msg(3253);  // the undo step of every dimension
constexpr float kLeastLength = 1.0f;                  // a shorter dimension is refused
constexpr float kParallelTolerance = 0.0698132f;      // 4 degrees

TDrawingSettings& Settings() { return DrawingSettings(); }

// ---- Mode 301 -------------------------------------------------------------------------------------

enum TLinearStep : std::int32_t {
  kStepLeave = 0,
  kStepMain = 1,
  kStepDirectionAngle = 2,
  kStepEntityPoints = 3,
  kStepChainPoints = 4,
  kStepTextParameters = 7,
  kStepLineParameters = 8,
  kStepArrowParameters = 9,
  kStepChainParameters = 10,
  kStepExplode = 11,
  kStepChange = 12,
  kStepSecondPoint = 13,
  kStepLinePoint = 14,
  kStepTextEdit = 15,
  kStepChainEdit = 32,
};

// What the command changes for its run and puts back on every way out.
struct TSavedDimensionSettings {
  float extOffset, extOffsetCurrent, baselineIncrement, textAngle;
  std::uint8_t suppress1, suppress2;
};

struct TLinearDimensionState {
  std::int32_t state;
  TSavedDimensionSettings saved;
  TDimensionChain chain;
  TVec3 p1, p2, linePoint;
  float direction;
  TEntityRecord record;
  TLinearDimensionGeometry geometry;
  TShortString text;
  std::uint8_t textEdited;
  TPointRequest input;
  TAngleRequest angleBlock;
  TStringRequest stringBlock;
  TRubberBandBoxRequest lineBlock;
  TMode305Request textParameters;
  TMode306Request lineParameters;
  TMode307Request arrowParameters;
  TMode312Request entityPoints;
  TMode313Request chainPoints;
  std::int16_t word;
};
static_assert(std::is_trivially_destructible_v<TLinearDimensionState>);

void SaveSettings(TSavedDimensionSettings& saved) {
  const TDrawingSettings& d = Settings();
  saved.extOffset = d.Real(at::kDimExtOffset);
  saved.extOffsetCurrent = d.Real(at::kDimExtOffsetCurrent);
  saved.baselineIncrement = d.Real(at::kDimBaselineIncrement);
  saved.textAngle = d.TextAngle();
  saved.suppress1 = d.Byte(at::kDimSuppressExt1);
  saved.suppress2 = d.Byte(at::kDimSuppressExt2);
}

void RestoreSettings(const TSavedDimensionSettings& saved) {
  TDrawingSettings& d = Settings();
  d.SetReal(at::kDimExtOffset, saved.extOffset);
  d.SetReal(at::kDimExtOffsetCurrent, saved.extOffsetCurrent);
  d.SetReal(at::kDimBaselineIncrement, saved.baselineIncrement);
  d.SetReal(at::kTextAngle, saved.textAngle);
  d.SetByte(at::kDimSuppressExt1, saved.suppress1);
  d.SetByte(at::kDimSuppressExt2, saved.suppress2);
  d.SetShort(at::kDimOutputMode, 0);
}

TVec3 PointOf(const float (&p)[3]) { return MakeVec(p[0], p[1], p[2]); }

void ShowDirectionInfo() {
  static constexpr std::int16_t kInfos[] = {Msg(694), Msg(695), Msg(696), Msg(697)};
  const std::int16_t direction = Settings().Short(at::kDimDirection);
  if (direction >= 0 && direction <= 3) ShowInfoMessage(kInfos[direction]);
}

// The length between the feet of p1 and p2 along the dimension direction.
float MeasuredLength(const TVec3& p1, const TVec3& p2) {
  const float direction = LinearDimensionDirection(Settings().Short(at::kDimDirection), p1, p2);
  const double back = std::atan2(double{p1.y} - p2.y, double{p1.x} - p2.x);
  return static_cast<float>(std::hypot(double{p1.x} - p2.x, double{p1.y} - p2.y) *
                            std::fabs(std::cos(double{direction} - back)));
}

// The kind-1 text settings: the dimension text's font and style.
TDimensionTextStyle DimensionTextStyle() {
  TTextSettings settings;
  ReadTextSettings(1, settings);
  TDimensionTextStyle style;
  style.entity = CurrentEntityStyle();
  style.windowsFont = settings.WinFont;
  style.styleName = settings.StyleName;
  style.faceName = settings.FontName;
  style.logFont = settings.LogFont;
  return style;
}

float TextWidth(const TLinearDimensionState& s, const TDimensionTextStyle& style) {
  const TDrawingSettings& d = Settings();
  const float k = d.Flag(at::kDimLimits) ? 2.0f : 1.0f;
  TShortString font = d.String(at::kDimFont, kSettingsFontNameMax);
  const std::int16_t number = FindVectorFont(font);
  const TLogFont* windows = style.windowsFont ? &style.logFont : nullptr;
  float width = TextMeasurePort().MeasureTextWidth(s.text, number, windows, s.record.dmaspt * k, s.record.dmtxtsz * k);
  const float tolPlus = d.Real(at::kDimTolPlus), tolMinus = d.Real(at::kDimTolMinus);
  if (d.Flag(at::kDimTolerance) && (tolPlus > 0 || tolMinus > 0)) {
    const float blank = TextMeasurePort().MeasureTextWidth(" ", number, windows, s.record.dmaspt, s.record.dmtxtsz);
    WidenForLengthToleranceText(width, font, windows, blank, tolMinus, tolPlus, s.record.dmaspt, s.record.dmtxtsz);
  }
  return width;
}

// Builds the record of p1, p2 and the line point with the dimension text settings.
void Build(TLinearDimensionState& s) {
  TDimensionPreview preview;
  BuildChainDimension(s.record, s.p1, s.p2, s.chain, s.direction, preview, s.linePoint);
  TTextSettings settings;
  ReadTextSettings(1, settings);
  s.record.WinFont = settings.WinFont ? 1 : 0;
  GetLinearDimensionGeometry(s.record, s.geometry);
  if (!s.textEdited) s.text = s.geometry.text;
}

// The text centred over the middle of the feet, straddling the line, as the layout puts it; the
// dimension stored in one undo step.
void LayoutAndStore(TLinearDimensionState& s) {
  TDrawingSettings& d = Settings();
  const TDimensionTextStyle style = DimensionTextStyle();
  const float k = d.Flag(at::kDimLimits) ? 2.0f : 1.0f;
  const float angle = s.record.dmtih ? 0.0f : NormaliseDimensionTextAngle(s.geometry.direction);
  const float width = TextWidth(s, style);
  const TVec3 middle = MidPoint(s.geometry.foot1, s.geometry.foot2);
  TVec3 textPoint = OffsetPointAtBaseZ(middle, angle, -width / 2);
  textPoint = OffsetPointAtBaseZ(textPoint, angle - HalfPi, s.record.dmtxtsz * k / 2);

  BeginUndoStep();
  s.record.dmpt3 = s.geometry.foot1;
  s.record.dmtxtpt = textPoint;
  s.record.dmtang = angle;
  s.record.dmangl = s.direction;
  s.record.dminc = s.chain.index;
  d.SetReal(at::kTextAngle, s.saved.textAngle);
  if (d.Flag(at::kDimAsEntity)) {
    if (!AddEntity(s.record, CurrentEntityStyle(), d.CurrentLayer())) {
      // Nothing stored: the chain goes on as it was, and the user is told.
      ReportEntityNotStored();
      EndUndoStep(kDimensionsLabel);
      return;
    }
    if (style.windowsFont)
      WriteTextStyleAttributes(s.record, true, style.styleName.View(), style.faceName.View(), style.logFont);
    else
      WriteTextStyleAttributes(s.record, false, style.styleName.View(), "", style.logFont);
    JournalEntityCreated(s.record);
    EditDisplayPort().DrawEntity(s.record, kDrawDraw);
  } else {
    // The dimension drawing stores the lines and arrows on the current layer; the texts follow.
    d.SetShort(at::kDimOutputMode, 3);
    EditDisplayPort().DrawEntity(s.record, kDrawDraw);
    d.SetShort(at::kDimOutputMode, 0);
    const float blank =
        TextMeasurePort().MeasureTextWidth(" ", s.record.fontNum, nullptr, s.record.dmaspt, s.record.dmtxtsz);
    TVec3 at = textPoint;
    if (d.Flag(at::kDimLimits)) {
      const bool unequal = d.Real(at::kDimTolPlus) != d.Real(at::kDimTolMinus);
      at = OffsetPointAtBaseZ(at, angle + HalfPi, unequal ? s.record.dmtxtsz / 2 : s.record.dmtxtsz);
    }
    AddDimensionValueTexts(s.text.View(), at, style, "", s.geometry.lengthFromFirst, false, blank, s.record, angle);
    d.SetReal(at::kTextAngle, s.saved.textAngle);
  }
  d.SetFlag(at::kDimBuilding, false);
  s.chain.lastValid = 1;
  s.chain.direction = s.geometry.direction;
  s.chain.first = s.p1;
  s.chain.second = s.p2;
  s.chain.linePoint = s.linePoint;
  for (int i = 0; i < 4; ++i) s.chain.extensionEnds[i] = s.geometry.extensionEnds[i];
  if (s.chain.kind == kNoChain) {
    s.chain.basePoint = s.p1;
    CloseLayerGroup(d.CurrentLayer());
  }
  EndUndoStep(kDimensionsLabel);
}

std::int16_t AskPoint(TLinearDimensionState& s) {
  std::int16_t result = kModeLeave;
  s.input = TPointRequest{};
  RequestGetPoint(kKeepDisplayMode, s.input, result);
  return result;
}

std::int16_t AskMain(TLinearDimensionState& s) {
  TDrawingSettings& d = Settings();
  d.SetReal(at::kDimExtOffset, s.saved.extOffset);
  d.SetReal(at::kDimExtOffsetCurrent, s.saved.extOffsetCurrent);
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
  SetKeyLabel(13, Msg(3616), true);
  SetKeyLabel(14, Msg(3617), true);
  SetKeyLabel(15, Msg(3618), true);
  SetKeyLabel(16, Msg(3699), true);
  SetKeyLabel(17, Msg(4280), true);
  SetKeyLabel(18, Msg(3690), true);
  ShowExitKey();
  SetMenuNumber(290 + direction);
  ShowPromptMessage(Msg(422));
  return AskPoint(s);
}

std::int16_t Ask(TLinearDimensionState& s) {
  std::int16_t result = kModeLeave;
  switch (s.state) {
    case kStepMain: return AskMain(s);
    case kStepDirectionAngle:
      SetMenuNumber(293);
      s.direction = Settings().Real(at::kDimDirectionAngle);
      RequestGetAngle(&s.direction, Msg(698), 0, s.angleBlock, result);
      return result;
    case kStepEntityPoints:
      RequestMode312(&s.chain, &s.p1, &s.p2, s.entityPoints, result);
      return result;
    case kStepChainPoints:
      RequestMode313(&s.chain, nullptr, s.chainPoints, result);
      return result;
    case kStepTextParameters:
      RequestMode305(kLinearDimensionKind, s.textParameters, result);
      return result;
    case kStepLineParameters:
      RequestMode306(kLinearDimensionKind, s.lineParameters, result);
      return result;
    case kStepArrowParameters:
      RequestMode307(kLinearDimensionKind, s.arrowParameters, result);
      return result;
    case kStepChainParameters: return kDimensionChainParametersMode;
    case kStepExplode: return 311;
    case kStepChange: return 314;
    case kStepChainEdit: return 318;
    case kStepSecondPoint:
      ClearKeyMenu();
      ShowExitKey();
      SetMenuNumber(290 + Settings().Short(at::kDimDirection));
      ShowPromptMessage(Msg(423));
      SetRubberLineFrom(s.p1);
      Sys().lineFromBase = 1;
      return AskPoint(s);
    case kStepLinePoint: {
      ClearKeyMenu();
      ShowExitKey();
      ShowPromptMessage(Settings().Flag(at::kDimBaselineAuto) ? Msg(1038) : Msg(424));
      s.lineBlock = TRubberBandBoxRequest{};
      const float p1[3] = {s.p1.x, s.p1.y, s.p1.z}, p2[3] = {s.p2.x, s.p2.y, s.p2.z};
      RequestRubberBandBox(p1, p2, s.lineBlock, result);
      return result;
    }
    case kStepTextEdit:
      ShowPromptMessage(Msg(420));
      FormatCurrentLength(s.text, s.geometry.lengthFromFirst);
      RequestEditString(&s.text, 30, s.stringBlock, result);
      return result;
    default: return kModeLeave;
  }
}

void MainKey(TLinearDimensionState& s, int n) {
  TDrawingSettings& d = Settings();
  switch (n) {
    case 1:
    case 2:
    case 3:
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
void LinePointGiven(TLinearDimensionState& s, TVec3 point) {
  if (Settings().Flag(at::kDimBaselineAuto) && s.chain.kind == kNoChain) PlaceDimensionLineAtIncrement(s.p1, s.p2, point);
  s.linePoint = point;
  s.textEdited = 0;
  Build(s);
  if (Settings().Flag(at::kDimAsEntity)) {
    LayoutAndStore(s);
    s.state = kStepMain;
  } else {
    s.state = kStepTextEdit;
  }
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
        s.chain = TDimensionChain{};
        s.state = kStepSecondPoint;
      }
      break;
    case kStepDirectionAngle:
      Settings().SetReal(at::kDimDirectionAngle, s.direction);
      Settings().SetShort(at::kDimDirection, 3);
      ShowDirectionInfo();
      s.state = kStepMain;
      break;
    case kStepSecondPoint:
      if (b.kind == kPointKeyEnded) {
        if (b.functionKey == 20) s.state = kStepMain;
      } else if (b.kind == kPointGiven) {
        const TVec3 p2 = PointOf(b.point);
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
    case kStepTextEdit:
      if (s.stringBlock.resultKind == kInputDone) {
        TShortString formatted;
        FormatCurrentLength(formatted, s.geometry.lengthFromFirst);
        s.textEdited = !(s.text == formatted);
        if (!s.textEdited) s.text = s.geometry.text;
        CopyDimensionTextDefaults(s.record);
        LayoutAndStore(s);
      }
      s.state = kStepMain;
      break;
    case kStepLeave: break;
    default: s.state = kStepMain; break;  // back from a sub-mode
  }
  if (s.state == kStepLeave) {
    RestoreSettings(s.saved);
    Sys().echoKind = 0;
    return kModeLeave;
  }
  return Ask(s);
}

std::int16_t Enter(TLinearDimensionState& s) {
  s = TLinearDimensionState{};
  SaveSettings(s.saved);
  TDrawingSettings& d = Settings();
  ShowDirectionInfo();
  const float aspect = d.Real(at::kDimTextAspect);
  if (!(std::fabs(aspect) > 1e-6f)) d.SetReal(at::kDimTextAspect, 1.0f);
  s.state = d.Flag(at::kDimStartLinear) ? kStepChainPoints : kStepMain;
  if (s.state == kStepChainPoints) s.chain.kind = d.Short(at::kDimChainKind);
  return Ask(s);
}

void Cancel(TLinearDimensionState& s) {
  RestoreSettings(s.saved);
  Sys().echoKind = 0;
}

// ---- Mode 300 -------------------------------------------------------------------------------------

struct TDimensioningMenuState {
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
  if (ViewState().WallDimUnitSwitch()) {
    d.SetLengthUnitSystem(ViewState().WallDimUnitSystem());
    ShowUnitSystemInfo();
  }
  d.SetReal(at::kTextHeight, d.Real(at::kDimTextSize));
  d.SetReal(at::kTextAngle, 0);
  d.SetShort(at::kTextWidth, 1);
  d.SetReal(at::kTextSlant, 0);
  d.SetReal(at::kTextAspect, 1);
  d.SetDefaultHeight(d.DefaultBase());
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
  const std::int16_t system = DrawingSettings().LengthUnitSystem();
  ShowInfoMessage(system >= 0 && system <= 9 ? kNames[system] : kNames[0]);
}

bool AnglesParallel(float a, float b) {
  double d = std::fmod(std::fabs(double{a} - b), double{Pi});
  if (!std::isfinite(d)) return false;
  return d < dimension_commands::kParallelTolerance || Pi - d < dimension_commands::kParallelTolerance;
}

bool IsValidChainPoint(const TDimensionChain& chain, const TVec3& point, float tolerance) {
  const TVec3 first = FootOnLine(chain.basePoint, chain.linePoint, chain.direction);
  const TVec3 previous = FootOnLine(chain.second, chain.linePoint, chain.direction);
  const TVec3 foot = FootOnLine(point, chain.linePoint, chain.direction);
  const auto distance = [](const TVec3& a, const TVec3& b) { return std::hypot(double{a.x} - b.x, double{a.y} - b.y); };
  if (distance(foot, previous) <= tolerance) return false;
  return distance(first, foot) > distance(first, previous);
}

void RegisterDimensionCommandModes() {
  using namespace dimension_commands;
  RegisterMode(kLinearDimensionMode, DefineMode<TLinearDimensionState, void>(Enter, Step, Cancel));
  RegisterMode(kDimensioningMenuMode, DefineMode<TDimensioningMenuState, void>(MenuEnter, MenuStep, MenuCancel));
}

}  // namespace kv
