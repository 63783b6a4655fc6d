// Modes 1018, 1061, 1059 and 1062: a parallel view looking from one point towards another (picked
// in the plan or in the view), a view square onto a plane through three points, and the placing of
// the view globe. Each can store the view it made under a name.
#include <cmath>

#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/layers/layers.h"
#include "display/pipeline/redraw.h"
#include "display/pipeline/view_window.h"
#include "display/ports/shell.h"
#include "engine/feedback/echo_strokes.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/message_numbers.h"
#include "render/views/view_builders.h"
#include "render/views/view_echoes.h"
#include "render/views/view_globe.h"
#include "render/views/view_modes.h"

namespace kv {
namespace {
namespace view_direction {

constexpr std::int16_t kF1 = 315, kF3 = 317, kF4 = 318, kF5 = 319, kF6 = 320, kF10 = 324;
constexpr std::int16_t kShiftF1 = 340, kShiftF8 = 347, kShiftF9 = 348, kShiftF10 = 349;
constexpr std::int16_t kPlanPoints = 0, kViewPoints = 1, kCoordinateOption = 4;
constexpr int kNameLength = 8;

// Codes 315 to 324 and 340 to 349 count as function keys. The point-to-point modes pass other keys
// on as global commands, while a function key with no action here just repeats the prompt.
bool IsFunctionKey(std::int16_t key) { return (key >= kF1 && key <= kF10) || (key >= kShiftF1 && key <= kShiftF10); }

// Reads the kind back from the view state, so it has to follow SetViewKind, not precede it.
void ShowNavigatorKind() {
  DisplayShellPort().ShowNavigationViewKind(ViewState().ViewKind(), Sys().fourPaneLayout != 0);
}

// The echo of the next point: the figure from the anchor (with the echo-figure switch, or always
// for `figure`), else a plain rubber line.
void SetEcho(const TVec3& anchor, std::int16_t kind, bool always) {
  TSystemVariables& s = Sys();
  s.basePoint[0] = anchor.x;
  s.basePoint[1] = anchor.y;
  s.basePoint[2] = 0;
  s.basePointSet = 1;
  if (always || DrawingSettings().Flag(settings_at::kEchoFigures)) {
    // The figure and the rubber line exclude each other: one branch sets a figure and clears the
    // line, the other does the reverse, so nothing is left over from an earlier echo.
    s.echoKind = kind;
    s.lineFromBase = 0;
  } else {
    s.echoKind = 0;
    s.lineFromBase = 1;
  }
}

// Turns off the flags and leaves the coordinates in basePoint; SetEcho fills them in anew before
// the next use.
void ClearDirectionEcho() {
  TSystemVariables& s = Sys();
  s.echoKind = 0;
  s.lineFromBase = 0;
  s.basePointSet = 0;
}

TVec3 Given(const TPointRequest& r) { return TVec3{r.point[0], r.point[1], r.point[2]}; }

// ---- 1018 and 1061 -------------------------------------------------------------------------------

struct TDirectionState {
  // Selects both what Show asks for and how Step reads the answer. The numbers belong to the
  // namespace of the running mode, so 3 is the target in plan but the height in inview.
  std::int16_t state;
  // The state to return to when a height, a global command or, in inview, a name is finished.
  std::int16_t saved;
  // Passed to RequestGlobalCommand as both its first and second argument.
  std::int16_t key;
  TVec3 a, b;
  // Loaded by ReadParallelReference before a height is asked for, since AskHeight edits z in place
  // and Step writes that z back.
  TVec3 reference;
  TShortString name;
  // The requests live in the state because Show returns after posting one, and a later call of
  // Step reads the answer from here.
  TPointRequest point;
  TLengthRequest length;
  TStringRequest text;
};

// A menu number of 0 skips the SetMenuNumber call. The caller empties the name beforehand, as the
// text is edited in place.
std::int16_t AskName(TDirectionState& s, int menuNumber) {
  ClearKeyMenu();
  if (menuNumber != 0) SetMenuNumber(menuNumber);
  ShowExitKey();
  ShowPromptMessage(Msg(5436));
  std::int16_t result = 0;
  RequestEditString(&s.name, kNameLength, s.text, result);
  return result;
}

std::int16_t AskHeight(TDirectionState& s) {
  std::int16_t result = 0;
  RequestGetLength(&s.reference.z, Msg(5431), 0, s.length, result);
  return result;
}

std::int16_t GlobalCommand(TDirectionState& s, std::int16_t returnTo, std::int16_t state) {
  // The return state is recorded before the current one is overwritten. The echo is taken off for
  // the duration of the command, and Show sets it again if the resumed state needs one.
  s.saved = returnTo;
  s.state = state;
  ClearDirectionEcho();
  std::int16_t result = 0;
  RequestGlobalCommand(s.key, s.key, result);
  return result;
}

namespace plan {

constexpr std::int16_t kMenu = 1, kObserver = 2, kTarget = 3, kHeight = 4, kGlobal = 5, kName = 6;

// Puts up the prompt of the current state and posts its request. The global state has no case
// because GlobalCommand posts its own request, and state 0, set on cancel, falls through to
// leaving the mode.
std::int16_t Show(TDirectionState& s) {
  std::int16_t result = 0;
  switch (s.state) {
    case kMenu:
      ClearDirectionEcho();
      ClearKeyMenu();
      SetMenuNumber(-135);
      SetKeyLabel(1, Msg(4586), true);
      SetKeyLabel(3, Msg(4342), true);
      SetKeyLabel(4, Msg(4343), true);
      SetKeyLabel(5, Msg(4344), true);
      SetKeyLabel(6, Msg(4580), true);
      SetKeyLabel(19, Msg(4363), true);
      ShowExitKey();
      ShowPromptMessage(Msg(5595));
      RequestGetPoint(kKeepDisplayMode, s.point, result);
      return result;
    case kObserver:
      ClearDirectionEcho();
      ClearKeyMenu();
      SetKeyLabel(1, Msg(4422), true);
      ShowExitKey();
      ShowPromptMessage(Msg(5246));
      RequestGetPoint(kPlanPoints, s.point, result);
      return result;
    case kTarget:
      ShowPromptMessage(Msg(5248));
      // The observer figure is forced on here whatever the echo-figure switch says, unlike in the
      // in-view mode.
      SetEcho(s.a, kEchoObserver, true);
      RequestGetPoint(kPlanPoints, s.point, result);
      return result;
    case kHeight: return AskHeight(s);
    case kName: return AskName(s, 0);
    default: return kModeLeave;
  }
}

std::int16_t MenuKey(TDirectionState& s, std::int16_t key) {
  constexpr struct {
    std::int16_t key, kind;
  } kElevations[] = {{kF3, 7}, {kF4, 8}, {kF5, 5}, {kF6, 6}};
  // The four elevation keys choose a display mode and stay in this menu: F3, for instance, sets
  // mode 7. The view kind is set before the navigator is told about it.
  for (const auto& e : kElevations) {
    if (key != e.key) continue;
    SetDisplayMode(e.kind);
    ViewState().SetViewKind(1);
    ShowNavigatorKind();
    return Show(s);
  }
  if (key == kF1) {
    s.state = kObserver;
  } else if (key == kShiftF9) {
    s.name = TShortString();
    s.state = kName;
  } else if (key == kShiftF10) {
    return kModeLeave;
  } else if (!IsFunctionKey(key)) {
    s.key = key;
    return GlobalCommand(s, kMenu, kGlobal);
  }
  return Show(s);
}

// Answers to the height, command and name requests are dealt with first, since those did not fill
// s.point. Beyond the switch the state is menu, observer or target, and s.point holds the answer.
std::int16_t Step(TDirectionState& s) {
  switch (s.state) {
    case kHeight:
      WriteParallelReferenceHeight(s.reference.z);
      s.state = s.saved;
      return Show(s);
    case kGlobal:
      s.state = s.saved;
      return Show(s);
    case kName:
      // A name entry that ended in another way than done stores nothing, yet still goes back to
      // the menu.
      if (s.text.resultKind == kInputDone) SaveNamedView(s.name.View());
      s.state = kMenu;
      return Show(s);
    default: break;
  }
  const bool key = s.point.kind == kPointKeyEnded;
  // A point given while the menu is up has no meaning, so the menu is simply shown again.
  if (s.state == kMenu) return key ? MenuKey(s, s.point.key) : Show(s);
  if (key) {
    const std::int16_t k = s.point.key;
    if (k == kF1) {
      // The current reference is fetched so that the height prompt starts from its z. Saving the
      // state lets the observer already picked survive the detour from the target prompt.
      s.reference = ReadParallelReference();
      s.saved = s.state;
      s.state = kHeight;
      ClearDirectionEcho();
    } else if (k == kShiftF10) {
      // Goes back one step at a time: from target to observer, from observer to menu; in the menu
      // the same key leaves the mode.
      s.state = s.state == kTarget ? kObserver : kMenu;
    } else if (!IsFunctionKey(k)) {
      s.key = k;
      return GlobalCommand(s, s.state, kGlobal);
    }
    return Show(s);
  }
  if (s.state == kObserver) {
    s.a = Given(s.point);
    s.state = kTarget;
    return Show(s);
  }
  s.b = Given(s.point);
  ClearDirectionEcho();
  const double pixel = ViewWindow().pixelSizeX;
  const double dx = double{s.b.x} - s.a.x, dy = double{s.b.y} - s.a.y;
  // Points no more than one pixel apart give no usable direction. Squares are compared, so no root
  // is needed: with a pixel of 4 units, an offset of (3, 2) gives 13 against 16 and is refused,
  // while (4, 1) gives 17 and passes. After a refusal both points are asked for again.
  if (dx * dx + dy * dy <= pixel * pixel) {
    ShowInfoMessage(Msg(599));
    s.state = kObserver;
    return Show(s);
  }
  s.reference = ReadParallelReference();
  TLayerRecord layer;
  // The grid moves to the observer. If the current layer cannot be read this is skipped and the
  // view is still built.
  if (ReadCurrentLayer(layer)) {
    layer.gridorg = s.a;
    WriteLayer(layer);
  }
  SetViewFromPlanPoints(s.a, s.b);
  ViewState().SetViewKind(1);
  ShowNavigatorKind();
  s.state = kMenu;
  return Show(s);
}

}  // namespace plan

namespace inview {

constexpr std::int16_t kFirst = 1, kSecond = 2, kHeight = 3, kGlobal = 4, kName = 5;

std::int16_t Show(TDirectionState& s) {
  std::int16_t result = 0;
  switch (s.state) {
    case kFirst:
    case kSecond:
      ClearKeyMenu();
      SetMenuNumber(-241);
      SetKeyLabel(1, Msg(4422), true);
      SetKeyLabel(18, Msg(3739), true);
      SetKeyLabel(19, Msg(4363), true);
      SetKeyLabel(20, Msg(3480), true);
      // Both picks share one key menu. The first clears the echo, the second hangs it on the point
      // just given.
      if (s.state == kFirst) {
        ClearDirectionEcho();
        ShowPromptMessage(Msg(5029));
      } else {
        ShowPromptMessage(Msg(5032));
        // Here the echo-figure switch decides between the observer figure and a plain rubber line.
        SetEcho(s.a, kEchoObserver, false);
      }
      RequestGetPoint(kViewPoints, s.point, result);
      return result;
    case kHeight:
      SetMenuNumber(-135);
      return AskHeight(s);
    case kName: return AskName(s, -241);
    default: return kModeLeave;
  }
}

std::int16_t Step(TDirectionState& s) {
  switch (s.state) {
    case kHeight:
      WriteParallelReferenceHeight(s.reference.z);
      s.state = s.saved;
      return Show(s);
    case kGlobal:
      s.state = s.saved;
      return Show(s);
    case kName:
      if (s.text.resultKind == kInputDone) SaveNamedView(s.name.View());
      // The name can be asked for in the middle of a pick, so this returns to the saved pick,
      // where the plan mode goes to its menu.
      s.state = s.saved;
      return Show(s);
    default: break;
  }
  if (s.point.kind == kPointKeyEnded) {
    const std::int16_t k = s.point.key;
    if (k == kF1) {
      s.reference = ReadParallelReference();
      s.saved = s.state;
      s.state = kHeight;
      ClearDirectionEcho();
    } else if (k == kShiftF8) {
      ResetParallelView();
      ShowInfoMessage(Msg(5560));
    } else if (k == kShiftF9) {
      s.name = TShortString();
      s.saved = s.state;
      s.state = kName;
      ClearDirectionEcho();
    } else if (k == kShiftF10) {
      // At the first point the key leaves the mode; at the second it drops back to asking for the
      // first again.
      if (s.state == kFirst) {
        ClearDirectionEcho();
        return kModeLeave;
      }
      s.state = kFirst;
    } else if (!IsFunctionKey(k)) {
      s.key = k;
      return GlobalCommand(s, s.state, kGlobal);
    }
    return Show(s);
  }
  if (s.state == kFirst) {
    s.a = Given(s.point);
    s.state = kSecond;
    return Show(s);
  }
  s.b = Given(s.point);
  ClearDirectionEcho();
  // Must come before the new view is made: the picked point is taken back through the view it was
  // picked in, and SetViewFromViewPoints replaces that view.
  SetGridOriginFromView(s.a);
  s.reference = ReadParallelReference();
  // Set after the grid origin, which needs the point as picked; the view itself is built with the
  // observer at the stored reference height.
  s.a.z = s.reference.z;
  SetViewFromViewPoints(s.a, s.b);
  s.state = kFirst;
  return Show(s);
}

}  // namespace inview

// ---- 1059 ------------------------------------------------------------------------------------

struct TPlaneState {
  // States 1 to 3 are the number of the point being asked for, so that point is stored at index
  // state - 1; 4 is the name entry.
  std::int16_t state;
  TVec3 points[3];
  TShortString name;
  TPointRequest point;
  TStringRequest text;
};

namespace plane {

constexpr std::int16_t kName = 4;

// Marks the points given so far: none in state 1, the first in state 2, the first two in state 3.
// Drawing a mark a second time takes it away, so calls come in pairs, one in Show and one in Step
// or on cancel, and the state must not change between them.
void MarkGiven(const TPlaneState& s) {
  for (int i = 0; i + 1 < s.state && i < 3; ++i) DrawEchoPointMark(s.points[i]);
}

std::int16_t Show(TPlaneState& s) {
  std::int16_t result = 0;
  if (s.state == kName) {
    ClearKeyMenu();
    ShowExitKey();
    ShowPromptMessage(Msg(5436));
    RequestEditString(&s.name, kNameLength, s.text, result);
    return result;
  }
  ClearKeyMenu();
  SetMenuNumber(-242);
  SetKeyLabel(18, Msg(3739), true);
  SetKeyLabel(19, Msg(4363), true);
  ShowExitKey();
  constexpr std::int16_t kPrompts[] = {Msg(5554), Msg(5555), Msg(5556)};
  ShowPromptMessage(kPrompts[s.state - 1]);
  MarkGiven(s);
  RequestCoordinateSystemModeEx(kCoordinateOption, s.point, result);
  return result;
}

std::int16_t Step(TPlaneState& s) {
  if (s.state == kName) {
    if (s.text.resultKind == kInputDone) SaveNamedView(s.name.View());
    // Asking for a name gives up the points picked so far, and the plane starts again at its first
    // point.
    s.state = 1;
    return Show(s);
  }
  MarkGiven(s);  // the marks go before anything is drawn anew
  if (s.point.kind == kPointKeyEnded) {
    const std::int16_t k = s.point.key;
    if (k == kShiftF8) {
      ResetParallelView();
      ShowInfoMessage(Msg(5560));
    } else if (k == kShiftF9) {
      s.name = TShortString();
      s.state = kName;
    } else if (k == kShiftF10) {
      return kModeLeave;
    }
    return Show(s);
  }
  s.points[s.state - 1] = Given(s.point);
  if (s.state < 3) {
    ++s.state;
    return Show(s);
  }
  // Collinear points bring up a message and leave the view alone. In either case the mode starts
  // over for another plane.
  if (!SetViewToPlane(s.points[0], s.points[1], s.points[2])) ShowInfoMessage(Msg(5017));
  s.state = 1;
  return Show(s);
}

}  // namespace plane

// ---- 1062 ------------------------------------------------------------------------------------

struct TGlobeState {
  // 1 while the globe's centre is asked for, 2 while a point on its rim is.
  std::int16_t state;
  TVec3 first, second;
  float radius;
  // The curve division to put back. Enter fills it before a Step or Cancel can restore it.
  std::int16_t savedResolution;
  TPointRequest point;
};

namespace globe {

void RestoreResolution(const TGlobeState& s) { ViewState().SetCurveDivision(s.savedResolution); }

std::int16_t Show(TGlobeState& s) {
  ShowViewGlobe(true);
  ClearKeyMenu();
  SetKeyLabel(1, Msg(4758), true);
  ShowExitKey();
  SetMenuNumber(-34);
  ShowPromptMessage(s.state == 1 ? Msg(5558) : Msg(5559));
  if (s.state == 2) {
    double cx, cy, r;
    GlobeGeometry(cx, cy, r);
    const TVec3 centre{static_cast<float>(cx), static_cast<float>(cy), 0};
    const bool figure = DrawingSettings().Flag(settings_at::kEchoFigures);
    if (figure) {
      // Saving again is sound because Step restores the old division before it calls Show, so the
      // temporary 16 is not mistaken for the user's value.
      s.savedResolution = ViewState().CurveDivision();
      ViewState().SetCurveDivision(16);
    }
    SetEcho(centre, kEchoGlobeCircle, false);
  } else {
    ClearDirectionEcho();
  }
  std::int16_t result = 0;
  RequestGetPoint(kKeepDisplayMode, s.point, result);
  return result;
}

std::int16_t Enter(TGlobeState& s) {
  s.state = 1;
  s.savedResolution = ViewState().CurveDivision();
  StoreVisibleRightEdge();
  return Show(s);
}

std::int16_t Step(TGlobeState& s) {
  // Undone before the answer is looked at, so every way out of this function, leaving included,
  // has the user's curve division back and the echo off.
  RestoreResolution(s);
  ClearDirectionEcho();
  if (s.point.kind == kPointKeyEnded) {
    const std::int16_t k = s.point.key;
    if (k == kF1) {
      // Returns the globe to its reset placement and drops a centre that was already picked.
      ResetViewGlobe();
      s.state = 1;
    } else if (k == kShiftF10) {
      if (s.state == 1) {
        ShowViewGlobe(false);
        return kModeLeave;
      }
      s.state = 1;
    }
    return Show(s);
  }
  // Both points are normalised before they are stored, so the radius and its lower limit are
  // measured on the drawing area's scale.
  const TVec3 f = NormaliseToDrawingArea(Given(s.point));
  if (s.state == 1) {
    s.first = f;
    s.state = 2;
    return Show(s);
  }
  s.second = f;
  // A centre at (0.5, 0.5) and a rim point at (0.8, 0.9) give hypot(0.3, 0.4) = 0.5.
  s.radius = static_cast<float>(std::hypot(double{s.second.x} - s.first.x, double{s.second.y} - s.first.y));
  // A radius at or below the limit leaves the globe where it was, and the centre is asked for
  // again.
  if (s.radius > kGlobeSmallestRadius) SetViewGlobe(s.first.x, s.first.y, s.radius);
  s.state = 1;
  return Show(s);
}

// Repeats the clean-up of Step and also hides the globe, which Step does for itself when the user
// leaves by key.
void Cancel(TGlobeState& s) {
  RestoreResolution(s);
  ClearDirectionEcho();
  ShowViewGlobe(false);
}

}  // namespace globe

}  // namespace view_direction
}  // namespace

// Each mode is defined by three functions: one that sets the first state and shows it, one that
// takes an answer, and one that clears up on cancel.
void RegisterViewDirectionModes() {
  using namespace view_direction;
  RegisterMode(kViewDirectionPlanMode, DefineMode<TDirectionState, void>(
                                           [](TDirectionState& s) {
                                             s.state = plan::kMenu;
                                             return plan::Show(s);
                                           },
                                           plan::Step, [](TDirectionState& s) {
                                             ClearDirectionEcho();
                                             s.state = 0;
                                           }));
  RegisterMode(kViewDirectionInViewMode, DefineMode<TDirectionState, void>(
                                             [](TDirectionState& s) {
                                               // The display mode is set before the first prompt,
                                               // so the points are picked in that mode.
                                               SetDisplayMode(1);
                                               s.state = inview::kFirst;
                                               return inview::Show(s);
                                             },
                                             inview::Step, [](TDirectionState& s) {
                                               ClearDirectionEcho();
                                               s.state = 0;
                                             }));
  RegisterMode(kViewPlaneMode, DefineMode<TPlaneState, void>(
                                   [](TPlaneState& s) {
                                     s.state = 1;
                                     return plane::Show(s);
                                   },
                                   plane::Step, [](TPlaneState& s) {
                                     // Takes away the marks still on the screen. The state test
                                     // matters: in the name state no marks are showing, and
                                     // MarkGiven with 4 would draw all three.
                                     if (s.state >= 1 && s.state <= 3) plane::MarkGiven(s);
                                     s.state = 0;
                                   }));
  RegisterMode(kViewGlobeMode, DefineMode<TGlobeState, void>(globe::Enter, globe::Step, globe::Cancel));
}

}  // namespace kv
