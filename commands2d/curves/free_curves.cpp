#include "commands2d/curves/free_curves.h"

#include <initializer_list>
#include <span>
#include <type_traits>

#include "commands2d/constructions/circle_modes.h"
#include "database/access/entity_access.h"
#include "database/drawing/database_links.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/ports/display.h"
#include "database/records/child_records.h"
#include "database/records/entity_init.h"
#include "database/symbols/style_info.h"
#include "database/undo/entity_journal.h"
#include "database/undo/undo_journal.h"
#include "display/pipeline/display_context.h"
#include "display/pipeline/styled_segments.h"
#include "engine/feedback/rubber_band.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/message_numbers.h"
#include "geometry/vectors.h"

namespace kv {
namespace {
// Inside a namespace of its own: the folder is compiled in unity batches.
namespace free_curve {

constexpr int kPreviewKey = 1;     // F1
constexpr int kTakeBackKey = 17;   // Shift+F7
constexpr int kDiscardKey = 18;    // Shift+F8
constexpr int kBackMenuKey = 20;   // Shift+F10

constexpr std::int16_t kPreviewLabel = Msg(3780);
constexpr std::int16_t kPreviewOnMessage = Msg(159);
constexpr std::int16_t kPreviewOffMessage = Msg(160);
constexpr std::int16_t kBackLabel = Msg(3480);
constexpr std::int16_t kStoreLabel = Msg(3597);
constexpr std::int16_t kTakeBackLabel = Msg(4383);
constexpr std::int16_t kDiscardLabel = Msg(3478);
constexpr std::int16_t kCurveFullMessage = Msg(658);

constexpr int kMaxCurvePoints = 8;
constexpr int kMinCurvePoints = 3;
// The diamond: it stays apart from the cross of the cursor and the squares of the snaps.
constexpr std::int16_t kControlMarker = 3;
constexpr std::int16_t kMarkerErase = 0;
constexpr std::int16_t kMarkerDraw = 1;
constexpr std::int16_t kBSplineOrder = 3;
constexpr std::int16_t kBezierEchoOrder = 4;

enum TCurveStep : std::int32_t {
  kStepLeave = 0,
  kStepPoints = 1,
  kStepGlobalCommand = 2,
};

// What tells the two curves apart.
struct TCurveKind {
  TEntityType type;
  std::int16_t echoOrder;
  std::int16_t menu;  // the titles of messages 3520 and 3522
  std::int16_t prompt;
  std::int16_t undoLabel;
};
constexpr TCurveKind kBezier{TEntityType::bezier, kBezierEchoOrder, 273, Msg(657), Msg(3520)};
constexpr TCurveKind kBSpline{TEntityType::bSpline, kBSplineOrder, 275, Msg(660), Msg(3522)};

// The frame of modes 372 and 373: the kind byte is the block of the mode 374 they call.
struct TCurveEntryState {
  std::int32_t step;
  std::uint8_t kind;
};
static_assert(std::is_trivially_destructible_v<TCurveEntryState>);

// The frame of mode 374: plain data, dropped without a destructor.
struct TFreeCurveState {
  std::int32_t step;
  std::int16_t pendingKey;  // handed to the global command
  std::uint8_t bezier;
  TEntityRecord curve;  // the curve being built, num its point count
  std::uint8_t savedEchoFlag;
  TPointRequest pointBlock;
};
static_assert(std::is_trivially_destructible_v<TFreeCurveState>);

const TCurveKind& KindOf(const TFreeCurveState& s) { return s.bezier ? kBezier : kBSpline; }

bool PreviewOn() { return DrawingSettings().RubberBandOn(); }

int Count(const TFreeCurveState& s) { return s.curve.num; }

// Without the preview the curve itself stands on the screen from its second point on.
bool CurveShown(const TFreeCurveState& s) { return !PreviewOn() && Count(s) >= 2; }

void DrawCurve(const TFreeCurveState& s, int mode) {
  if (Count(s) >= 2) EditDisplayPort().DrawEntity(s.curve, mode);
}

void EraseShownCurve(const TFreeCurveState& s) {
  if (CurveShown(s)) DrawCurve(s, kDrawErase);
}

void DrawControlMarker(const TVec3& point, std::int16_t mode) {
  TDisplayContext context;
  InitScreenDisplayContext(context);
  TViewMatrices view;
  ViewDisplayPort().GetViewMatrices(view);
  DrawViewMarker(context, point, kControlMarker, mode, CurrentEntityStyle(), view.effective);
}

// The curve is drawn while it grows, so it wears the current style and heights from the start.
void NewCurve(TFreeCurveState& s) {
  InitEntityRecord(s.curve, KindOf(s).type);
  ApplyEntityStyle(CurrentEntityStyle(), s.curve);
  if (!s.bezier) s.curve.ordr = kBSplineOrder;
  s.curve.num = 0;
  s.curve.base = DrawingSettings().DefaultBase();
  s.curve.hite = DrawingSettings().DefaultHeight();
}

// One undo step, closed even when the layer refuses the curve: the refusal is told, and what the
// screen showed of the curve goes, so that no curve seems drawn that the drawing lacks.
void StoreCurve(TFreeCurveState& s) {
  TDrawingSettings& d = DrawingSettings();
  const TEntityAddress layer = d.CurrentLayer();
  BeginUndoStep();
  CloseLayerGroup(layer);
  // The heights as they stand now; the curve on the screen keeps those it was drawn with.
  TEntityRecord stored = s.curve;
  stored.base = d.DefaultBase();
  stored.hite = d.DefaultHeight();
  if (AddEntity(stored, CurrentEntityStyle(), layer)) {
    EnsureEntityNumber(stored);
    EditDisplayPort().DrawEntity(stored, kDrawDraw);
    if (ViewState().LinkNewEntities() && CopyDefaultDbLinkToEntity(stored)) ReadEntity(stored, stored.addr);
    JournalEntityCreatedNote(stored);
  } else {
    EraseShownCurve(s);
    ReportEntityNotStored();
  }
  CloseLayerGroup(layer);
  EndUndoStep(KindOf(s).undoLabel);
}

// ---- Asking ------------------------------------------------------------------------------------

void SetFreeCurveKeys(const TFreeCurveState& s) {
  const int count = Count(s);
  ClearKeyMenu();
  SetToggleKeyLabel(kPreviewKey, kPreviewLabel, PreviewOn(), true);
  SetKeyLabel(kTakeBackKey, kTakeBackLabel, count > 1);
  SetKeyLabel(kDiscardKey, kDiscardLabel, count >= kMinCurvePoints);
  SetKeyLabel(kBackMenuKey, count < kMinCurvePoints ? kBackLabel : kStoreLabel, true);
  RefreshKeyMenu();
}

std::int16_t Ask(TFreeCurveState& s) {
  std::int16_t result = kModeLeave;
  switch (s.step) {
    case kStepPoints: {
      const TCurveKind& kind = KindOf(s);
      Sys().echoFlag = 0;
      SetFreeCurveKeys(s);
      SetMenuNumber(kind.menu);
      ShowPromptMessage(kind.prompt);
      if (PreviewOn() && Count(s) > 1) {
        SetEchoEntityPolyline(std::span<const TVec3>(s.curve.control, Count(s)), Count(s),
                              static_cast<std::int16_t>(kind.type), kind.echoOrder);
      } else {
        ResetCursorEcho();
      }
      s.pointBlock = TPointRequest{};
      RequestGetPoint(kKeepDisplayMode, s.pointBlock, result);
      // Every key comes back here: those that are no choice of the mode run as global commands
      // from here, so that the curve is drawn again after a redraw.
      s.pointBlock.globalCommands = 0;
      return result;
    }
    case kStepGlobalCommand:
      RequestGlobalCommand(s.pendingKey, s.pendingKey, result);
      return result;
    default:
      return kModeLeave;
  }
}

// ---- Answers -----------------------------------------------------------------------------------

void PointAnswered(TFreeCurveState& s, const TVec3& p) {
  if (Count(s) >= kMaxCurvePoints) {
    ShowInfoMessage(kCurveFullMessage);
    return;
  }
  EraseShownCurve(s);
  s.curve.control[s.curve.num++] = p;
  if (PreviewOn() || Count(s) == 1) {
    DrawControlMarker(p, kMarkerDraw);
  } else {
    DrawCurve(s, kDrawDraw);
  }
  if (Count(s) < kMaxCurvePoints) return;
  StoreCurve(s);
  NewCurve(s);
}

void TakeBackPoint(TFreeCurveState& s) {
  if (PreviewOn()) {
    DrawControlMarker(s.curve.control[Count(s) - 1], kMarkerErase);
    --s.curve.num;
    return;
  }
  EraseShownCurve(s);
  --s.curve.num;
  DrawCurve(s, kDrawDraw);
}

// Switched on, the markers take the curve's place: the points given without the preview get
// theirs too, so that taking one back has a marker to erase.
void FlipPreview(TFreeCurveState& s) {
  bool on = PreviewOn();
  ToggleWithMessage(on, kPreviewOnMessage, kPreviewOffMessage);
  DrawingSettings().SetRubberBandOn(on);
  DrawCurve(s, on ? kDrawErase : kDrawDraw);
  if (!on) return;
  for (int i = 0; i < Count(s); ++i) DrawControlMarker(s.curve.control[i], kMarkerDraw);
}

void KeyAnswered(TFreeCurveState& s, std::int16_t key, std::int16_t functionKey) {
  const int count = Count(s);
  switch (functionKey) {
    case kPreviewKey:
      FlipPreview(s);
      return;
    // The mode's own keys do nothing while they are not offered.
    case kTakeBackKey:
      if (count > 1) TakeBackPoint(s);
      return;
    case kDiscardKey:
      if (count < kMinCurvePoints) return;
      EraseShownCurve(s);
      NewCurve(s);
      return;
    case kBackMenuKey:
      if (count < kMinCurvePoints) {
        EraseShownCurve(s);
        s.step = kStepLeave;
        return;
      }
      StoreCurve(s);
      NewCurve(s);
      return;
    default:
      s.pendingKey = key;
      s.step = kStepGlobalCommand;
      return;
  }
}

// ---- The modes ---------------------------------------------------------------------------------

void Finish(TFreeCurveState& s) {
  s.step = kStepLeave;
  ResetCursorEcho();
  Sys().echoFlag = s.savedEchoFlag;
}

std::int16_t Enter(TFreeCurveState& s, std::uint8_t* kind) {
  s.bezier = kind == nullptr || *kind != kFreeCurveBSpline ? 1 : 0;
  s.savedEchoFlag = Sys().echoFlag;
  NewCurve(s);
  s.step = kStepPoints;
  return Ask(s);
}

std::int16_t Step(TFreeCurveState& s, std::uint8_t*) {
  switch (s.step) {
    case kStepPoints:
      if (s.pointBlock.kind == kPointKeyEnded) {
        KeyAnswered(s, s.pointBlock.key, s.pointBlock.functionKey);
      } else if (s.pointBlock.kind == kPointGiven) {
        const float (&p)[3] = s.pointBlock.point;
        PointAnswered(s, MakeVec(p[0], p[1], p[2]));
      }
      break;
    case kStepGlobalCommand:
      // A redraw among the global commands has wiped the curve that is not stored yet.
      if (IsTransparentKey(s.pendingKey)) {
        if (!PreviewOn()) DrawCurve(s, kDrawDraw);
      }
      s.step = kStepPoints;
      break;
    default:
      break;
  }
  if (s.step == kStepLeave) {
    Finish(s);
    return kModeLeave;
  }
  return Ask(s);
}

void Cancel(TFreeCurveState& s, std::uint8_t*) {
  if (s.step == kStepLeave) return;
  EraseShownCurve(s);
  Finish(s);
}

std::int16_t EnterEntry(TCurveEntryState& s, std::int16_t mode) {
  s.step = kStepPoints;
  std::int16_t result = kModeLeave;
  SetNextMode374(mode == kBezierCurveMode ? kFreeCurveBezier : kFreeCurveBSpline, s.kind, result);
  return result;
}

std::int16_t LeaveEntry(TCurveEntryState& s) {
  s.step = kStepLeave;
  return kModeLeave;
}

}  // namespace free_curve
}  // namespace

void RegisterFreeCurveModes() {
  using namespace free_curve;
  for (const std::int16_t mode : {kBezierCurveMode, kBSplineCurveMode}) {
    RegisterMode(mode, DefineMode<TCurveEntryState, void>([mode](TCurveEntryState& s) { return EnterEntry(s, mode); },
                                                          LeaveEntry, [](TCurveEntryState& s) { LeaveEntry(s); }));
  }
  RegisterMode(kFreeCurveMode, DefineMode<TFreeCurveState, std::uint8_t*>(Enter, Step, Cancel));
}

}  // namespace kv
