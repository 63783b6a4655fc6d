#include "commands2d/constructions/tangent_arcs.h"

#include <cmath>
#include <type_traits>
#include <utility>

#include "commands2d/constructions/circle_modes.h"
#include "commands2d/constructions/circle_store.h"
#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/access/picking.h"
#include "database/access/screen_world.h"
#include "database/drawing/database_links.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/ports/display.h"
#include "database/ports/walls.h"
#include "database/records/child_records.h"
#include "database/records/entity_init.h"
#include "database/undo/entity_journal.h"
#include "database/undo/undo_journal.h"
#include "engine/feedback/cursor.h"
#include "engine/feedback/echo_strokes.h"
#include "engine/feedback/rubber_band.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/message_numbers.h"
#include "geometry/angles.h"
#include "geometry/constants.h"
#include "geometry/construction.h"
#include "geometry/distances.h"
#include "geometry/wall_axis.h"

namespace kv {
namespace {
// Inside a namespace of its own: the folder is compiled in unity batches.
namespace tangent_chain {

constexpr std::int16_t kTangentMenu = 318;
constexpr std::int16_t kPickPrompt = Msg(741);
constexpr std::int16_t kNotTangentElement = Msg(742);
constexpr std::int16_t kNextPointPrompt = Msg(734);
constexpr std::int16_t kNoArcMessage = Msg(739);
constexpr std::int16_t kNewElementLabel = Msg(3404);
constexpr std::int16_t kEmphasisSidePrompt = Msg(506);
constexpr std::int16_t kSecondLineSidePrompt = Msg(520);
constexpr std::int16_t kTangentUndoLabel = Msg(3836);

constexpr std::int16_t kNewElementKey = kKeyF1 + 1;  // F2

enum TTangentStep : std::int16_t {
  kTangentLeave = 0,
  kTangentPick = 1,
  kTangentPoint = 2,
  kTangentEmphasisSide = 3,  // a centred pair with emphasis: the side of the emphasised line
  kTangentSecondSide = 4,    // a one-sided pair: the side of the second line
  kTangentGlobal = 5,
};

// The frame of the mode: plain data, dropped without a destructor.
struct TTangentChainState {
  std::uint8_t First;  // no arc stored yet: the chain starts at P0
  float r0;            // the radius of the arc just built
  TVec3 P0;            // the pick point, then the picked element's near end
  TVec3 S;             // where the next arc starts (the end of the last one)
  TVec3 B;             // a point behind the start, on the tangent
  float N;             // the left normal of the arriving direction at the start
  TEntityRecord E;     // the picked element
  TEntityRecord R;     // the arc being built; after a store, the last line stored
  TEntityAddress firstLine;  // the first line of a centred pair, whose style a side may change
  std::int16_t step;
  std::int16_t savedStep;  // where a global command returns to
  std::int16_t commandKey;
  TArcEcho echo;
  TCurveWallState wall;
  TPointRequest pointBlock;
};
static_assert(std::is_trivially_destructible_v<TTangentChainState>);

TEntityAddress CurrentLayer() { return DrawingSettings().CurrentLayer(); }
float Spacing() { return DrawingSettings().DoubleLineSpacing(); }
bool DoubleLines() { return DrawingSettings().DoubleLineMode() == 1; }

TVec3 PointOf(const float (&p)[3]) { return MakeVec(p[0], p[1], p[2]); }

TVec3 OnCircle(const TVec3& centre, float radius, float angle) {
  return MakeVec(static_cast<float>(centre.x + double(radius) * std::cos(double(angle))),
                 static_cast<float>(centre.y + double(radius) * std::sin(double(angle))), 0);
}

void SetHeights(TEntityRecord& r) {
  r.base = DrawingSettings().DefaultBase();
  r.hite = DrawingSettings().DefaultHeight();
}

// The entity as it stands in the store, with the default link when new entities are linked.
void LinkNew(TEntityRecord& r) {
  if (ViewState().LinkNewEntities() && CopyDefaultDbLinkToEntity(r)) ReadEntity(r, r.addr);
}

// The style of the emphasised line of a pair: colour and width only, the attribute flags stay
// those of the current style.
TEntityStyle EmphasisStyle() {
  TEntityStyle style = CurrentEntityStyle();
  const TDrawingSettings& settings = DrawingSettings();
  if (settings.DoubleLineEmphasis()) {
    style.color = settings.EmphasisColour();
    style.width = settings.EmphasisWidth();
  }
  return style;
}

// The record as a new entity at its present radius in the style; the same record serves both
// lines of a pair, so its number is cleared for a fresh one. False (nothing stored) when refused.
bool StoreTangentLine(TEntityRecord& r, const TEntityStyle& style) {
  SetHeights(r);
  if (!AddEntity(r, style, CurrentLayer())) return false;
  EditDisplayPort().DrawEntity(r, kDrawDraw);
  LinkNew(r);
  r.index = 0;
  EnsureEntityNumber(r);
  UpdateEntity(r);
  JournalEntityCreatedNote(r);
  return true;
}

// The second line of a pair: its refusal is reported, and the chain goes on all the same.
void StoreSecondTangentLine(TEntityRecord& r, const TEntityStyle& style) {
  if (!StoreTangentLine(r, style)) ReportEntityNotStored();
}

// The arc as a curved wall whose axis lies WallAxisFactor widths from the constructed arc.
bool StoreTangentWall(const TEntityRecord& r, float r0) {
  const TDrawingSettings& settings = DrawingSettings();
  TEntityRecord wall;
  InitEntityRecord(wall, TEntityType::wall);
  float start = r.Startang, end = r.Endang;
  NormaliseArcAngles(start, end);
  wall.Bound = InitAxis();
  MakeArcAxis(wall.Bound, r.Center, ViewState().WallAxisFactor() * settings.DoubleLineSpacing() + r0, start, end);
  SetAxisWidth(wall.Bound, settings.DoubleLineSpacing());
  SetAxisBottom(wall.Bound, settings.DefaultBase());
  SetAxisTop(wall.Bound, settings.DefaultHeight());
  if (!AddEntity(wall, CurrentEntityStyle(), CurrentLayer())) return false;
  EditDisplayPort().DrawEntity(wall, kDrawDraw);
  LinkNew(wall);
  WallServicesPort().NumberNewWall(wall);
  UpdateEntity(wall);
  JournalEntityCreatedNote(wall);
  return true;
}

// The first line of a centred pair takes the emphasis when the side point lies outside it: the
// change is journalled, so that the undo of the side brings the plain line back.
void EmphasiseFirstLine(const TTangentChainState& s) {
  TEntityRecord first;
  if (!ReadEntity(first, s.firstLine)) return;
  const TEntityStyle style = EmphasisStyle();
  EditDisplayPort().DrawEntity(first, kDrawErase);
  JournalEntityChanged(first);
  first.color = style.color;
  first.width = style.width;
  UpdateEntity(first);
  EditDisplayPort().DrawEntity(first, kDrawDraw);
}

double PlanDistance(const TVec3& a, const TVec3& b) { return std::sqrt(double(DistSq2D(a, b))); }

// The construction is complete: closed as a group of its own (so that nothing stored after the
// chain joins it), and the chain goes on from the constructed arc's end.
void ContinueChain(TTangentChainState& s) {
  CloseLayerGroup(CurrentLayer());
  s.R.Radius = s.r0;
  TangentAtNearEnd(s.R, s.S, s.B, s.N);
  s.step = kTangentPoint;
}

// ---- Asking ------------------------------------------------------------------------------------

// The rubber line from the start, and with the rubber band the arc echo instead of nothing.
void ShowChainEcho(TTangentChainState& s) {
  s.echo.EchoP1 = s.First ? s.P0 : s.S;
  s.echo.EchoP2 = s.B;
  s.echo.EchoAngle = s.N;
  if (DrawingSettings().RubberBandOn()) {
    MakeArcEchoCurrent(s.echo, kEchoTangentArcChain, false);
  } else {
    ResetCursorEcho();
  }
  TSystemVariables& sys = Sys();
  for (int i = 0; i < 3; ++i) {
    const float v = i == 0 ? s.echo.EchoP1.x : i == 1 ? s.echo.EchoP1.y : s.echo.EchoP1.z;
    sys.basePoint[i] = sys.referencePoint[i] = v;
  }
  sys.basePointSet = 1;
  sys.lineFromBase = 1;
}

std::int16_t AskPoint(TTangentChainState& s, std::int16_t prompt, bool keysToMode) {
  ShowPromptMessage(prompt);
  std::int16_t result = kModeLeave;
  s.pointBlock = TPointRequest{};
  RequestGetPoint(kKeepDisplayMode, s.pointBlock, result);
  // Keys come back here: the mode runs them as global commands itself, or ignores them.
  if (keysToMode) s.pointBlock.globalCommands = 0;
  return result;
}

std::int16_t Ask(TTangentChainState& s) {
  if (s.step != kTangentLeave) SetMenuNumber(kTangentMenu);
  std::int16_t result = kModeLeave;
  switch (s.step) {
    case kTangentPick:
      s.First = 1;
      ResetCursorEcho();
      SetCurveKeys(true);
      return AskPoint(s, kPickPrompt, false);
    case kTangentPoint:
      SetCurveKeys(true);
      SetKeyLabel(2, kNewElementLabel, true);
      ShowChainEcho(s);
      return AskPoint(s, kNextPointPrompt, true);
    case kTangentEmphasisSide:
    case kTangentSecondSide:
      ResetCursorEcho();
      ClearMenuShowExitKey();
      return AskPoint(s, s.step == kTangentEmphasisSide ? kEmphasisSidePrompt : kSecondLineSidePrompt, true);
    case kTangentGlobal:
      RequestGlobalCommand(s.commandKey, s.commandKey, result);
      return result;
    default:
      ResetCursorEcho();
      RestoreCurveWallState(s.wall);
      return kModeLeave;
  }
}

// ---- Answers -----------------------------------------------------------------------------------

void PickAnswered(TTangentChainState& s, const TVec3& p) {
  TEntityFilter filter;
  InitEntityFilterAllLayers(filter);
  if (!PickNearestEntity(s.E, p, filter, false)) return;
  if (s.E.type != TEntityType::line && s.E.type != TEntityType::line3 && s.E.type != TEntityType::arc) {
    ShowInfoMessage(kNotTangentElement);
    return;
  }
  EditDisplayPort().DrawEntity(s.E, kDrawErase);
  EditDisplayPort().DrawEntity(s.E, kDrawDraw);
  s.P0 = p;
  TangentAtNearEnd(s.E, s.P0, s.B, s.N);
  s.step = kTangentPoint;
}

// A refused arc or wall leaves the chain where it stood: start, tangent, normal and First.
void ChainPointAnswered(TTangentChainState& s, const TVec3& q) {
  TEntityRecord arc;
  if (!TangentArcThrough(s.echo, q, arc)) {
    ShowInfoMessage(kNoArcMessage);
    return;
  }
  NormaliseArcAngles(arc.Startang, arc.Endang);
  const float r0 = arc.Radius;
  const float w = Spacing();
  const TDrawingSettings& settings = DrawingSettings();
  CloseLayerGroup(CurrentLayer());
  const bool walls = CurvesAreWalls();
  if (walls) {
    if (!StoreTangentWall(arc, r0)) {
      ReportEntityNotStored();
      return;
    }
  } else {
    if (DoubleLines() && settings.DoubleLineCentred()) arc.Radius = r0 + w / 2;
    if (!StoreTangentLine(arc, CurrentEntityStyle())) {
      ReportEntityNotStored();
      return;
    }
  }
  s.R = arc;
  s.First = 0;
  s.S = q;
  s.r0 = r0;
  s.firstLine = arc.addr;
  if (walls || !DoubleLines()) {
    ContinueChain(s);
  } else if (!settings.DoubleLineCentred()) {
    s.step = kTangentSecondSide;
  } else if (settings.DoubleLineEmphasis()) {
    s.step = kTangentEmphasisSide;
  } else {
    s.R.Radius = r0 - w / 2;
    StoreSecondTangentLine(s.R, EmphasisStyle());
    ContinueChain(s);
  }
}

void SideAnswered(TTangentChainState& s, const TVec3& p) {
  const float w = Spacing();
  const double d = PlanDistance(p, s.R.Center);
  if (s.step == kTangentSecondSide) {
    s.R.Radius = d > s.r0 ? s.r0 + w : s.r0 - w;
    StoreSecondTangentLine(s.R, EmphasisStyle());
  } else {
    // Outside the first line the emphasis goes to it, and the second line keeps the current
    // style inside: the pair stays centred on the constructed arc either way.
    const bool outside = d > double(s.r0) + w / 2;
    if (outside) EmphasiseFirstLine(s);
    s.R.Radius = s.r0 - w / 2;
    StoreSecondTangentLine(s.R, outside ? CurrentEntityStyle() : EmphasisStyle());
  }
  ContinueChain(s);
}

void KeyAnswered(TTangentChainState& s, std::int16_t key) {
  switch (s.step) {
    case kTangentPick:
      HandleCurveKey(key, s.step, kTangentLeave, s.savedStep, s.commandKey, kTangentGlobal, false);
      return;
    case kTangentPoint:
      if (key == kNewElementKey) {
        s.step = kTangentPick;
        return;
      }
      HandleCurveKey(key, s.step, kTangentPick, s.savedStep, s.commandKey, kTangentGlobal, true);
      return;
    default:
      // No key chooses a side: only the back key leaves the side prompt, without a second line.
      if (key == kBackKey) ContinueChain(s);
      return;
  }
}

// ---- The mode ----------------------------------------------------------------------------------

std::int16_t Enter(TTangentChainState& s) {
  SaveCurveWallState(s.wall);
  s.step = kTangentPick;
  return Ask(s);
}

std::int16_t Step(TTangentChainState& s) {
  BeginUndoStep();
  if (s.step == kTangentGlobal) {
    s.step = s.savedStep;
  } else if (s.step != kTangentLeave) {
    if (s.pointBlock.kind == kPointKeyEnded) {
      KeyAnswered(s, s.pointBlock.key);
    } else {
      const TVec3 p = PointOf(s.pointBlock.point);
      switch (s.step) {
        case kTangentPick:
          PickAnswered(s, p);
          break;
        case kTangentPoint:
          ChainPointAnswered(s, p);
          break;
        default:
          SideAnswered(s, p);
          break;
      }
    }
  }
  EndUndoStep(kTangentUndoLabel);
  return Ask(s);
}

void Cancel(TTangentChainState& s) {
  s.step = kTangentLeave;
  ResetCursorEcho();
  RestoreCurveWallState(s.wall);
}

}  // namespace tangent_chain
}  // namespace

void TangentAtNearEnd(const TEntityRecord& element, TVec3& point, TVec3& behind, float& normal) {
  // Scoped here: a using-directive at file level reaches the next file of a unity batch.
  using namespace tangent_chain;
  const bool arc = element.type == TEntityType::arc;
  TVec3 a = element.pt1, z = element.pt2;
  if (arc) {
    a = OnCircle(element.Center, element.Radius, element.Startang);
    z = OnCircle(element.Center, element.Radius, element.Endang);
  }
  const bool nearEndIsEnd = DistSq2D(point, a) > DistSq2D(point, z);
  if (nearEndIsEnd) std::swap(a, z);
  point = a;
  behind = z;
  if (arc) {
    const float g = nearEndIsEnd ? element.Endang - HalfPi : element.Startang + HalfPi;
    behind = OnCircle(point, element.Radius, g);
  }
  normal = AngleOfVector(point.x - behind.x, point.y - behind.y) + HalfPi;
}

bool TangentArcThrough(const TArcEcho& echo, const TVec3& q, TEntityRecord& record) {
  using namespace tangent_chain;
  const TVec3& s = echo.EchoP1;
  if (s.x == q.x && s.y == q.y) return false;
  const TVec3 m = MakeVec(static_cast<float>((double(s.x) + q.x) / 2), static_cast<float>((double(s.y) + q.y) / 2), 0);
  const float e = DirectionAngle(q, s);
  TVec3 centre = ZeroVec;
  if (!IntersectRays(s, echo.EchoAngle, m, e + HalfPi, centre)) return false;
  const float radius = static_cast<float>(PlanDistance(centre, s));
  if (!(radius > 0) || !std::isfinite(radius)) return false;
  InitEntityRecord(record, TEntityType::arc);
  record.Center = centre;
  record.Radius = radius;
  record.Startang = DirectionAngle(centre, s);
  record.Endang = DirectionAngle(centre, q);
  float turn = DirectionAngle(s, q) - DirectionAngle(echo.EchoP2, s);
  WrapAngle(turn);
  if (turn > Pi) std::swap(record.Startang, record.Endang);
  return true;
}

void DrawTangentArcEcho(const TVec3& cursor) {
  using namespace tangent_chain;
  const TArcEcho& echo = CurrentArcEcho();
  TEntityRecord arc;
  if (!TangentArcThrough(echo, cursor, arc)) return;
  NormaliseArcAngles(arc.Startang, arc.Endang);
  FixFullCircle(arc.Startang, arc.Endang);
  ApplyEntityStyle(CurrentEntityStyle(), arc);
  arc.base = arc.hite = DrawingSettings().DefaultBase();
  DrawEchoEntity(echo.context, arc, arc.color);
}

void RegisterTangentArcModes() {
  using namespace tangent_chain;
  RegisterMode(kTangentArcChainMode, DefineMode<TTangentChainState, void>(Enter, Step, Cancel));
  RegisterEchoDrawer(kEchoTangentArcChain, DrawTangentArcEcho);
}

}  // namespace kv
