// Mode 1001, the 3D view menu: switches between the view kinds, sets the isometric view, calls the
// commands that define a view and, in the parallel and perspective views, shows the view globe, in
// which a click chooses the viewing direction.
#include "database/drawing/drawing_state.h"
#include "database/drawing/named_views.h"
#include "database/layers/layers.h"
#include "display/pipeline/redraw.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/modes/sub_mode_requests.h"
#include "foundation/text/message_numbers.h"
#include "geometry/constants.h"
#include "render/views/view_builders.h"
#include "render/views/view_globe.h"
#include "render/views/view_modes.h"

namespace kv {
namespace {
namespace view_menu {

// Values of TViewMenuState::state. Step reads them to tell an answer to the menu's own point
// request from the return of a mode it called.
constexpr std::int16_t kMenu = 8;
constexpr std::int16_t kGlobalCommand = 10;
constexpr std::int16_t kCalled = 12;
constexpr int kMenuNumber = -49;
constexpr std::int16_t kZoomMode = 512;

enum : std::int16_t {
  kF1 = 315, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10,
  kShiftF1 = 340, kShiftF2, kShiftF3, kShiftF4, kShiftF5, kShiftF6, kShiftF7, kShiftF8, kShiftF9, kShiftF10,
};

// Lives across steps: a request made in one step is answered in the next, so the point, the key
// and the 1007 request are members and not locals.
struct TViewMenuState {
  std::int16_t state;
  std::int16_t saved;
  std::int16_t key;
  std::uint8_t heldFlag;
  TPointRequest point;
  TMode1007Request mode1007;
};

// Must list the same kinds as the test in view_globe.cpp, which picks the marker to draw;
// otherwise the globe would show without one.
bool IsParallelKind(int kind) { return kind == 1 || (kind >= 5 && kind <= 8); }
bool ShowsGlobe(int kind) { return IsParallelKind(kind) || kind == 3; }

// Common end of the menu's paths: labels the keys for the current kind, brings the layer flag and
// the globe in line with it, and asks for the next point. The returned value is the request's
// result, which the caller passes on.
std::int16_t ShowMenu(TViewMenuState& s) {
  const int kind = ViewState().ViewKind();
  ClearKeyMenu();
  SetMenuNumber(kMenuNumber);
  SetToggleKeyLabel(1, Msg(4414), kind == 0, true);
  SetToggleKeyLabel(2, Msg(4754), IsParallelKind(kind), true);
  SetToggleKeyLabel(3, Msg(4415), kind == 3, true);
  SetToggleKeyLabel(4, Msg(4380), kind == 2, true);
  // Numbers 5 and 14 get no label here, as F5 and Shift+F4 do nothing in Key.
  constexpr struct {
    int key;
    std::int16_t label;
  } kLabels[] = {
      {6, Msg(3695)},  {7, Msg(4463)},  {8, Msg(4571)},  {9, Msg(4569)},  {10, Msg(4570)}, {11, Msg(4462)},
      {12, Msg(4585)}, {13, Msg(4609)}, {15, Msg(3283)}, {16, Msg(4493)}, {17, Msg(4468)}, {18, Msg(4362)},
      {19, Msg(3282)}, {20, Msg(3480)},
  };
  for (const auto& l : kLabels) SetKeyLabel(l.key, l.label, true);
  if (ShowsGlobe(kind)) {
    // The layer holds its own flag here (every event gave it back): held anew, so that a global
    // command that switched it is not undone.
    HoldLayerGridFlag(true, s.heldFlag);
    // Before showing, because drawing moves the markers by their offsets; taken from the current
    // globe, the offsets leave the markers where they are.
    TakeMarkerOffsets();
    ShowViewGlobe(true);
  } else {
    HoldLayerGridFlag(false, s.heldFlag);
    ShowViewGlobe(false);
  }
  ShowPromptMessage(Msg(5750));
  std::int16_t result = 0;
  RequestGetPoint(kKeepDisplayMode, s.point, result);
  return result;
}

// Gives the zoom mode the same shape as the SetNextMode functions, so that Call can take it.
void SetNextZoomMode(std::int16_t& result) { result = kZoomMode; }

std::int16_t Call(TViewMenuState& s, std::int16_t state, void (*set)(std::int16_t&)) {
  // Set before leaving, so that Step knows on return that a command has ended and does not read
  // the old point answer as a new one.
  s.state = state;
  std::int16_t result = 0;
  set(result);
  return result;
}

std::int16_t GlobeClick(TViewMenuState& s) {
  const int kind = ViewState().ViewKind();
  if (!ShowsGlobe(kind)) return ShowMenu(s);
  // Step has already erased the globe with the old edge, so the edge may change now. The hit test
  // and the marker's fractions below both use the new one.
  StoreVisibleRightEdge();
  const TVec3 p{s.point.point[0], s.point.point[1], 0};
  float azimuth = 0, tilt = kind == 3 ? ViewState().PerspectiveTilt() : 0.0f;
  if (!ViewGlobeHit(p, azimuth, tilt)) {
    ShowInfoMessage(Msg(599));
    return ShowMenu(s);
  }
  TViewGlobeState& g = ViewGlobe();
  if (kind == 3) {
    SetGlobeMarker(g.perspective, NormaliseToDrawingArea(p));
    TViewRecord view;
    InitViewRecord(view);
    ReadViewOfKind(view, 3);
    // Turns the globe's azimuth into 3/2 pi minus it: 0 becomes 3/2 pi and pi/2 becomes pi.
    SetGlobePerspectiveView(view.camera1, view.camera2, static_cast<float>(TwoPi - azimuth - HalfPi), tilt);
    ViewState().SetPerspectiveTilt(tilt);
  } else {
    SetGlobeMarker(g.parallel, NormaliseToDrawingArea(p));
    SetGlobeParallelView(azimuth, tilt);
  }
  return ShowMenu(s);
}

std::int16_t Key(TViewMenuState& s) {
  const std::int16_t key = s.point.key;
  const int kind = ViewState().ViewKind();
  switch (key) {
    case kF1: SetDisplayMode(0); break;
    case kF2: SetDisplayMode(1); break;
    case kF3:
      // A kind that has no view yet cannot be switched to, so its defining command runs first; F4
      // does the same for kind 2.
      if (ViewState().ViewKindUndefined(3)) return Call(s, kCalled, SetNextMode1073);
      SetDisplayMode(3);
      break;
    case kF4:
      if (ViewState().ViewKindUndefined(2)) return Call(s, kCalled, SetNextMode1005);
      SetDisplayMode(2);
      break;
    case kF5:
    case kShiftF4: break;
    case kF6:
      SetIsometricView();
      ShowInfoMessage(Msg(5271));
      break;
    // States 4 to 7 differ by command, but Step treats them alike and returns to the menu.
    case kF7: return Call(s, 4, SetNextMode1018);
    case kF8: return Call(s, 5, SetNextMode1060);
    case kF9: return Call(s, 6, SetNextMode1061);
    case kF10: return Call(s, 7, SetNextMode1059);
    case kShiftF1: return Call(s, kCalled, SetNextMode1073);
    case kShiftF2: return Call(s, kCalled, SetNextMode1065);
    case kShiftF3: return Call(s, kCalled, SetNextMode1005);
    case kShiftF5: return Call(s, kCalled, SetNextMode1006);
    case kShiftF6: {
      // Mode 1007 takes arguments through its own request, so the steps of Call are written out
      // here.
      s.state = kCalled;
      std::int16_t result = 0;
      RequestMode1007(1, 0, s.mode1007, result);
      return result;
    }
    case kShiftF7:
      if (kind == 3) {
        ShowInfoMessage(Msg(5752));
        break;
      }
      return Call(s, kCalled, SetNextMode1042);
    case kShiftF8: return Call(s, kCalled, SetNextMode1062);
    case kShiftF9: return Call(s, kCalled, SetNextZoomMode);
    // Nothing is left to undo: Step gave the flag back and erased the globe before calling Key.
    case kShiftF10: return kModeLeave;
    default: {
      // The key is copied into the state because the request takes it from there, and saved tells
      // Step which state to resume.
      s.key = key;
      s.saved = kMenu;
      s.state = kGlobalCommand;
      std::int16_t result = 0;
      RequestGlobalCommand(key, s.key, result);
      return result;
    }
  }
  return ShowMenu(s);
}

std::int16_t Enter(TViewMenuState& s) {
  // Holding and releasing once fills heldFlag from the layer. ShowMenu releases without a hold
  // before it when the view has no globe, and must then find a valid value.
  HoldLayerGridFlag(true, s.heldFlag);
  HoldLayerGridFlag(false, s.heldFlag);
  s.state = kMenu;
  return ShowMenu(s);
}

std::int16_t Step(TViewMenuState& s) {
  // A called command has ended. The globe was erased before the call, so the menu is simply shown
  // again for whatever kind is now current.
  if ((s.state >= 4 && s.state <= 7) || (s.state >= kCalled && s.state <= 20)) {
    s.state = kMenu;
    return ShowMenu(s);
  }
  if (s.state == kGlobalCommand) {
    s.state = s.saved;
    return ShowMenu(s);
  }
  // Whatever comes, the layer gets its flag back and the globe leaves the screen first: every answer
  // either redraws the window or shows the menu (and the globe) afresh.
  HoldLayerGridFlag(false, s.heldFlag);
  ShowViewGlobe(false);
  // Any answer other than a key is taken as a click, and GlobeClick reads its coordinates.
  if (s.point.kind == kPointKeyEnded) return Key(s);
  return GlobeClick(s);
}

// Ctrl+C or an abort: the layer must not keep the cleared flag (it would be saved with the drawing).
void Cancel(TViewMenuState& s) {
  HoldLayerGridFlag(false, s.heldFlag);
  // This also clears the visible flag. Left set, it would make the next ShowViewGlobe(true) draw
  // nothing.
  ShowViewGlobe(false);
  s.state = 0;
}

}  // namespace view_menu
}  // namespace

void RegisterViewMenuMode() {
  RegisterMode(kViewMenuMode,
               DefineMode<view_menu::TViewMenuState, void>(view_menu::Enter, view_menu::Step, view_menu::Cancel));
}

}  // namespace kv
