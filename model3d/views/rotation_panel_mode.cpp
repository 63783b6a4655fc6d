/*
 * Shows a strip of eight buttons at the top of the view and turns, zooms, resets or recentres the
 * view from clicks and keys. Show files the request that fits s.step, Step takes the answer and
 * passes it to Click or Key, and these change the view or s.step before Show runs again. A turn
 * captures the current view, builds a new matrix and activates the result, so the view itself
 * holds the running orientation and the panel does not. While the panel waits, it holds the
 * overlay and the grid flag of the layer, and both must be given back on leaving and on a cancel.
 */
#include "model3d/views/rotation_panel_mode.h"

#include <cmath>
#include <cstdint>

#include "database/access/extents.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/named_views.h"
#include "database/drawing/view_state.h"
#include "database/layers/layers.h"
#include "database/ports/display.h"
#include "display/pipeline/redraw.h"
#include "display/pipeline/view_window.h"
#include "engine/feedback/echo_strokes.h"
#include "engine/ports/global_commands.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/short_string.h"
#include "foundation/text/text_builders.h"
#include "geometry/constants.h"
#include "geometry/matrices.h"
#include "model3d/views/named_views_mode.h"

namespace kv {
namespace {
namespace rotation_panel {

constexpr int kMenuNumber = -243;
constexpr int kButtons = 8;
constexpr int kArcSegments = 24;
// A new drawing stores no step angle: the panel then turns by 15 degrees.
constexpr float kDefaultStep = static_cast<float>(Pi / 12);
constexpr std::int16_t kFirstProgramKey = 384, kLastProgramKey = 390;

// Each row runs on from its first value, so kF10 is 324 and kShiftF10 is 349. The label numbers in
// Show count 1 to 10 for the plain keys and 11 to 20 for the shifted ones: label 13 belongs to
// kShiftF3.
enum : std::int16_t {
  kF1 = 315, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10,
  kShiftF1 = 340, kShiftF2, kShiftF3, kShiftF4, kShiftF5, kShiftF6, kShiftF7, kShiftF8, kShiftF9, kShiftF10,
};

enum : std::int16_t { kLeave = 0, kPanel = 1, kGlobal = 2, kStepAngle = 3, kCentre = 4, kName = 5 };

// The field saved is the step to return to after a global command, and heldFlag carries the
// layer's grid flag between holding and releasing. The panel is kept as it was drawn, because
// hiding it needs the same geometry.
struct TPanelState {
  std::int16_t step;
  std::int16_t saved;
  std::uint8_t heldFlag;
  std::int16_t centreMode;
  TRotationPanel panel;
  TShortString name;
  std::int16_t key;
  float angle;
  TPointRequest point;
  TAngleRequest angleBlock;
  TStringRequest text;
};

// The codes 325 to 339 between the two rows do not count, so Key passes them on as global
// commands.
bool IsFunctionKey(std::int16_t key) { return (key >= kF1 && key <= kF10) || (key >= kShiftF1 && key <= kShiftF10); }

TMat4 CurrentViewMatrix() {
  TViewMatrices m;
  ViewDisplayPort().GetViewMatrices(m);
  return m.effective;
}

// Offsets a button centre within the plane of the panel, where z is 0.
TVec3 Rel(const TVec3& c, double x, double y) {
  return TVec3{static_cast<float>(c.x + x), static_cast<float>(c.y + y), 0};
}

// The straight arrow of buttons 1 to 4, pointing right before it is turned.
void DrawStraightArrow(std::int16_t colour, const TVec3& c, double d, double turn) {
  const double a = 0.1 * d, b = 0.2 * d;
  // Seven corners around the origin, with the tip at 0.2 d on the right. For a button 50 wide the
  // arrow is 20 long and 20 high.
  const double shape[7][2] = {{a, a}, {a, b}, {b, 0}, {a, -b}, {a, -a}, {-b, -a}, {-b, a}};
  const double cs = std::cos(turn), sn = std::sin(turn);
  TVec3 points[7];
  for (int i = 0; i < 7; ++i) {
    // Ordinary rotation about the button centre: a quarter turn takes the tip from (0.2 d, 0) to
    // (0, 0.2 d), so the arrow points up.
    points[i] = Rel(c, shape[i][0] * cs - shape[i][1] * sn, shape[i][0] * sn + shape[i][1] * cs);
  }
  DrawEchoPolygon(colour, points, 7, true);
}

// Two concentric arcs from 0 to 45 degrees closed by an arrow head at their end; mirrored in x
// about the button centre for the opposite turn.
void DrawCurvedArrow(std::int16_t colour, const TVec3& c, double d, bool mirrored) {
  const double sx = mirrored ? -1 : 1;
  // The arcs are centred to the lower left of the button centre, which brings the band between the
  // radii 0.3 d and 0.5 d into the button.
  const double ox = -0.4 * d, oy = -0.2 * d;
  const auto at = [&](double r, double angle) {
    return Rel(c, sx * (ox + r * std::cos(angle)), oy + r * std::sin(angle));
  };
  const double end = Pi / 4;
  // 24 / 8 gives three strokes for the 45 degrees, 15 degrees each.
  const int segments = kArcSegments / 8;
  for (double r : {0.3 * d, 0.5 * d}) {
    for (int i = 0; i < segments; ++i) {
      DrawEchoStroke(colour, at(r, end * i / segments), at(r, end * (i + 1) / segments));
    }
  }
  DrawEchoStroke(colour, at(0.3 * d, 0), at(0.5 * d, 0));
  // The head: wider than the band, its tip a little further round.
  const TVec3 head[5] = {at(0.3 * d, end), at(0.2 * d, end), at(0.4 * d, end + Pi / 8), at(0.6 * d, end),
                         at(0.5 * d, end)};
  DrawEchoPolygon(colour, head, 5, false);
}

// Draws the circle as a closed ring of chords, so 8 segments give an octagon.
void DrawCircle(std::int16_t colour, const TVec3& c, double r, int segments) {
  for (int i = 0; i < segments; ++i) {
    const double a0 = TwoPi * i / segments, a1 = TwoPi * (i + 1) / segments;
    DrawEchoStroke(colour, Rel(c, r * std::cos(a0), r * std::sin(a0)), Rel(c, r * std::cos(a1), r * std::sin(a1)));
  }
}

void ShowPanel(TPanelState& s, bool on) {
  TViewState& v = ViewState();
  // The overlay flag makes repeated calls harmless: Show asks for the panel on each pass, but it
  // is drawn just once until it is hidden.
  if (on && !v.OverlayShown()) {
    v.SetOverlayShown(true);
    v.SetOverlayColour(CurrentStyleColour());
    s.panel = RotationPanelGeometry();
    DrawViewRotationPanel(s.panel);
  } else if (!on && v.OverlayShown()) {
    v.SetOverlayShown(false);
    // Hiding makes the same drawing call as showing, with the stored geometry and the stored
    // colour. Computing the panel anew here could miss the one on the screen if the window has
    // changed.
    DrawViewRotationPanel(s.panel);
  }
}

void ShowStepInfo(std::int16_t message, float value, bool angle) {
  TShortString text;
  AssignMessageText(text, kShortStringMax, message);
  // Angles are kept in radians and shown in degrees, so Pi / 12 is told as 15.
  AppendReal(text, kShortStringMax, angle ? static_cast<float>(value * 180 / Pi) : value);
  ShowInfoText(text.View());
}

void ResetView() {
  TViewRecord view;
  InitViewRecord(view);
  CaptureCurrentView(view);
  // A view not yet defined has no centre or scale to go by, so the centre of the drawing's extents
  // and the plan view's scale are used.
  if (ViewState().ViewKindUndefined(1)) {
    TVec3 min, max, c;
    GetDrawingExtents(min, max, c, false);
    view.camera1 = c;
    CopyPlanViewScale(view);
  }
  // All four matrices are reset together, so that the inverse still matches the others.
  SetIdentity(view.parallel);
  SetIdentity(view.perspective);
  SetIdentity(view.effective);
  SetIdentity(view.inverse);
  ActivateView(view, true);
  ShowInfoMessage(Msg(5560));
}

void NewViewCentre(const TVec3& point) {
  TViewRecord view;
  InitViewRecord(view);
  CaptureCurrentView(view);
  // Takes the matrix the view is using now. The point's present position q has to be worked out
  // with it before the transform is replaced.
  TMat4 m = view.perspectiveOn ? view.perspective : view.parallel;
  const TVec3 q = TransformPoint(point, m);
  view.camera1 = point;
  // Brings the new centre to the origin, applies the old matrix there and shifts by the point
  // again, so the existing turn is now taken about the new centre.
  TMat4 moved = MakeTranslation(-point.x, -point.y, -point.z);
  PostMulMatrix(moved, m);
  TranslateMatrix(moved, point.x, point.y, point.z);
  // The origin moves by the difference between the point and its present position: a point at x =
  // 10 that the view shows at 7 moves originX by 3.
  view.originX += point.x - q.x;
  view.originY += point.y - q.y;
  // The new centre, and the grid origin put on it, at view depth 0.
  TranslateMatrix(moved, 0, 0, -TransformPoint(point, moved).z);
  TLayerRecord layer;
  // If the current layer cannot be read, the grid stays where it is and the view is still changed.
  if (ReadCurrentLayer(layer)) {
    layer.gridorg = point;
    WriteLayer(layer);
  }
  SetViewTransform(view, moved);
  ActivateView(view, true);
  ShowInfoMessage(Msg(5266));
}

void CentreOnDrawing() {
  TViewRecord view;
  InitViewRecord(view);
  CaptureCurrentView(view);
  TVec3 min, max, c;
  GetDrawingExtents(min, max, c, false);
  // Moves just the centre that later turns use. The matrices are left as captured, so the
  // orientation does not change.
  view.camera1 = c;
  ActivateView(view, false);
  ShowInfoMessage(Msg(5602));
}

std::int16_t Show(TPanelState& s) {
  std::int16_t result = 0;
  switch (s.step) {
    case kPanel:
      ClearKeyMenu();
      SetMenuNumber(kMenuNumber);
      SetToggleKeyLabel(1, Msg(4572), s.centreMode == 1, true);
      SetToggleKeyLabel(2, Msg(4573), s.centreMode == 2, true);
      SetKeyLabel(4, Msg(4347), true);
      SetKeyLabel(5, Msg(4755), true);
      SetKeyLabel(7, Msg(4348), true);
      SetKeyLabel(8, Msg(4756), true);
      SetKeyLabel(10, Msg(4349), true);
      SetKeyLabel(11, Msg(4757), true);
      SetKeyLabel(13, Msg(4488), true);
      SetKeyLabel(14, Msg(4351), true);
      SetKeyLabel(18, Msg(3739), true);
      SetKeyLabel(19, Msg(4363), true);
      ShowExitKey();
      ShowPromptMessage(Msg(5553));
      SetDisplayMode(1);
      // Held for as long as the panel waits for input. Step releases it as soon as the answer
      // arrives, so hold and release must stay paired.
      HoldLayerGridFlag(true, s.heldFlag);
      ShowPanel(s, true);
      RequestCoordinateSystemMode(s.point, result);
      return result;
    case kGlobal:
      // These keys are not passed on as commands. The step stays kGlobal, so the next call of Step
      // returns to the saved step.
      if (s.key >= kFirstProgramKey && s.key <= kLastProgramKey) return kModeStay;
      RequestGlobalCommand(s.key, s.key, result);
      return result;
    case kStepAngle:
      // Loads the present step as the value offered for editing. It is written back by Step only
      // after the answer has been checked.
      s.angle = ViewState().ViewRotationStep();
      RequestGetAngle(&s.angle, Msg(5014), 0, s.angleBlock, result);
      return result;
    case kCentre:
      ClearKeyMenu();
      SetMenuNumber(kMenuNumber);
      SetKeyLabel(1, Msg(4761), true);
      ShowExitKey();
      ShowPromptMessage(Msg(5557));
      RequestCoordinateSystemMode(s.point, result);
      return result;
    case kName:
      ClearKeyMenu();
      ShowExitKey();
      ShowPromptMessage(Msg(5436));
      RequestEditString(&s.name, kViewNameLength, s.text, result);
      return result;
    default:
      // Leaving goes through here, so setting s.step to kLeave is enough for Key to end the mode
      // with overlay and flag given back.
      ShowPanel(s, false);
      HoldLayerGridFlag(false, s.heldFlag);
      return kModeLeave;
  }
}

void Click(TPanelState& s, const TVec3& p) {
  const float step = ViewState().ViewRotationStep();
  // The buttons lie in view coordinates while the clicked point is a drawing point, so it is
  // transformed first. A click outside the strip gives 0 and changes nothing.
  switch (RotationPanelButton(s.panel, TransformPoint(p, CurrentViewMatrix()))) {
    case 1: RotateViewStep(0, s.centreMode, false, step); break;
    case 2: RotateViewStep(0, s.centreMode, true, step); break;
    case 3: RotateViewStep(1, s.centreMode, false, step); break;
    case 4: RotateViewStep(1, s.centreMode, true, step); break;
    case 5: RotateViewStep(2, s.centreMode, false, step); break;
    case 6: RotateViewStep(2, s.centreMode, true, step); break;
    case 7: GlobalViewPort().ZoomStepRedraw(-1); break;
    case 8: GlobalViewPort().ZoomStepRedraw(1); break;
    default: break;
  }
}

std::int16_t Key(TPanelState& s, std::int16_t key) {
  const float step = ViewState().ViewRotationStep();
  switch (key) {
    case kF1:
      s.centreMode = 1;
      ShowInfoMessage(Msg(5329));
      break;
    case kF2:
      s.centreMode = 2;
      ShowInfoMessage(Msg(5330));
      break;
    // The positive turn has the lower key, while on the panel the negative turn comes first: kF4
    // does what button 2 does, and kF5 what button 1 does.
    case kF4: RotateViewStep(0, s.centreMode, true, step); break;
    case kF5: RotateViewStep(0, s.centreMode, false, step); break;
    case kF7: RotateViewStep(1, s.centreMode, true, step); break;
    case kF8: RotateViewStep(1, s.centreMode, false, step); break;
    case kF10: RotateViewStep(2, s.centreMode, true, step); break;
    case kShiftF1: RotateViewStep(2, s.centreMode, false, step); break;
    // Setting the step is enough, since the call of Show at the end asks the matching question.
    case kShiftF3: s.step = kCentre; break;
    case kShiftF4: s.step = kStepAngle; break;
    case kShiftF8: ResetView(); break;
    case kShiftF9:
      s.saved = s.step;
      s.name = TShortString();
      s.step = kName;
      break;
    case kShiftF10: s.step = kLeave; break;
    default:
      // Function keys without a meaning here are ignored. Other keys run as global commands, with
      // the present step saved for the return.
      if (!IsFunctionKey(key)) {
        s.saved = s.step;
        s.key = key;
        s.step = kGlobal;
      }
      break;
  }
  return Show(s);
}

std::int16_t Enter(TPanelState& s) {
  s = TPanelState{};
  s.step = kPanel;
  s.centreMode = 1;
  HoldLayerGridFlag(true, s.heldFlag);
  HoldLayerGridFlag(false, s.heldFlag);
  const float step = ViewState().ViewRotationStep();
  // Written as a negated comparison so that NaN is caught along with zero, while the second test
  // catches infinity. A negative step is accepted and reverses the turns.
  if (!(std::fabs(step) > 0) || !std::isfinite(step)) ViewState().SetViewRotationStep(kDefaultStep);
  SetDisplayMode(1);
  return Show(s);
}

std::int16_t Step(TPanelState& s) {
  switch (s.step) {
    case kPanel: {
      // Released before the answer is handled, so commands started from here and layer writes meet
      // the layer with its own flag.
      HoldLayerGridFlag(false, s.heldFlag);
      if (s.point.kind == kPointKeyEnded) return Key(s, s.point.key);
      Click(s, TVec3{s.point.point[0], s.point.point[1], s.point.point[2]});
      return Show(s);
    }
    case kGlobal: s.step = s.saved; return Show(s);
    case kStepAngle:
      // The new step counts only if the input ended with Enter (13). A zero or non-finite angle is
      // dropped and the old step stays, as a zero step would make the turn keys do nothing.
      if (s.angleBlock.endKey == 13 && std::isfinite(s.angle) && s.angle != 0) {
        ViewState().SetViewRotationStep(s.angle);
        ShowStepInfo(Msg(5014), s.angle, true);
      }
      s.step = kPanel;
      return Show(s);
    case kCentre:
      if (s.point.kind != kPointKeyEnded) {
        NewViewCentre(TVec3{s.point.point[0], s.point.point[1], s.point.point[2]});
        s.step = kPanel;
      } else if (s.point.key == kF1) {
        CentreOnDrawing();
        s.step = kPanel;
      } else if (s.point.key == kShiftF10) {
        // Any other key leaves the step at kCentre, so the question for the centre is asked again.
        s.step = kPanel;
      }
      return Show(s);
    case kName:
      // Shift+F10 gives up the name even when the input counts as done, and nothing is stored.
      if (s.text.resultKind == kInputDone && s.text.endKey != kShiftF10) StoreCurrentViewAs(s.name.View());
      s.step = kPanel;
      return Show(s);
    default: return Show(s);
  }
}

// Ctrl+C or an abort: the panel leaves the screen and the layer gets its grid flag back, which a
// save would otherwise keep cleared.
void Cancel(TPanelState& s) {
  s.step = kLeave;
  // Does nothing if the panel is not on the screen, so a cancel during any step is fine.
  ShowPanel(s, false);
  HoldLayerGridFlag(false, s.heldFlag);
}

}  // namespace rotation_panel
}  // namespace

// The strip covers the top tenth of the window, drawn one pixel inside it. For a window of 400 by
// 300 from (0, 0) and a pixel of 1, it runs from (1, 271) to (399, 299), and the buttons are 50
// wide.
TRotationPanel RotationPanelGeometry() {
  const TViewWindow& w = ViewWindow();
  const double p = EchoPixelSize();
  const double h = double{w.ymax} - w.ymin;
  TRotationPanel panel;
  panel.left = static_cast<float>(w.xmin + p);
  panel.bottom = static_cast<float>(w.ymax - h / 10 + p);
  panel.right = static_cast<float>(w.xmax - p);
  panel.top = static_cast<float>(w.ymax - p);
  const double d = (double{w.xmax} - w.xmin) / rotation_panel::kButtons;
  panel.width = static_cast<float>(d);
  // These are the right edges of the buttons, measured from the window's border and not from the
  // inset box: 50, 100 and so on up to 400.
  for (int i = 0; i < rotation_panel::kButtons; ++i) panel.edges[i] = static_cast<float>(w.xmin + (i + 1) * d);
  return panel;
}

int RotationPanelButton(const TRotationPanel& panel, const TVec3& v) {
  // The strip reaches the window's top and left borders, so the lower edge and the right edges are
  // enough to place a point. A point on the lower edge itself counts as outside.
  if (!(v.y > panel.bottom)) return 0;
  for (int i = 0; i < rotation_panel::kButtons; ++i) {
    // The first edge to the right of the point decides: with buttons 50 wide, x = 120 gives button
    // 3, and x = 50 belongs to button 2.
    if (v.x < panel.edges[i]) return i + 1;
  }
  return 0;
}

void DrawViewRotationPanel(const TRotationPanel& panel) {
  namespace rp = rotation_panel;
  // Read from the view state rather than from the current style, so that hiding uses the colour
  // the panel was shown with.
  const std::int16_t colour = ViewState().OverlayColour();
  const TVec3 box[4] = {{panel.left, panel.bottom, 0}, {panel.right, panel.bottom, 0}, {panel.right, panel.top, 0},
                        {panel.left, panel.top, 0}};
  DrawEchoPolygon(colour, box, 4, true);
  // Seven dividing lines are drawn, since the eighth edge is the side of the box.
  for (int i = 0; i + 1 < rp::kButtons; ++i) {
    DrawEchoStroke(colour, TVec3{panel.edges[i], panel.bottom, 0}, TVec3{panel.edges[i], panel.top, 0});
  }
  const double d = panel.width;
  const float y = static_cast<float>((double{panel.bottom} + panel.top) / 2);
  const float left = panel.edges[0] - panel.width;
  // Counts buttons from 1, as RotationPanelButton does: with a width of 50, button 3 is centred
  // 125 from the left edge.
  const auto centre = [&](int i) { return TVec3{static_cast<float>(left + d / 2 + (i - 1) * d), y, 0}; };
  // The turns make buttons 1 to 4 point up, down, left and right.
  rp::DrawStraightArrow(colour, centre(1), d, HalfPi);
  rp::DrawStraightArrow(colour, centre(2), d, 3 * HalfPi);
  rp::DrawStraightArrow(colour, centre(3), d, Pi);
  rp::DrawStraightArrow(colour, centre(4), d, 0);
  rp::DrawCurvedArrow(colour, centre(5), d, true);
  rp::DrawCurvedArrow(colour, centre(6), d, false);
  rp::DrawCircle(colour, centre(7), 0.2 * d, 8);
  rp::DrawCircle(colour, centre(8), 0.1 * d, 12);
}

void RotateViewStep(int axis, int centreMode, bool positive, float step) {
  TViewRecord view;
  InitViewRecord(view);
  CaptureCurrentView(view);
  TVec3 c = view.camera1;
  if (ViewState().ViewKindUndefined(1)) {
    TVec3 min, max;
    GetDrawingExtents(min, max, c, false);
    // The centre has to be stored in the view as well, so that the next turn starts from the same
    // point.
    view.camera1 = c;
    CopyPlanViewScale(view);
  }
  const float angle = positive ? step : -step;
  TMat4 m;
  // Both modes turn about c but differ in the order of the product. Mode 2 starts with the
  // rotation and multiplies the view matrix onto it, the other starts with the view matrix and
  // composes the rotation onto that. Matrix products depend on their order, so swapping the
  // branches changes which way an already turned view moves.
  if (centreMode == 2) {
    m = MakeRotationAbout(c, axis, angle);
    PostMulMatrix(m, view.effective);
  } else {
    m = view.effective;
    ComposeRotationAbout(m, c, axis, angle);
  }
  SetViewTransform(view, m);
  ActivateView(view, true);
}

void RegisterRotationPanelMode() {
  RegisterMode(kRotationPanelMode, DefineMode<rotation_panel::TPanelState, void>(
                                       rotation_panel::Enter, rotation_panel::Step, rotation_panel::Cancel));
}

}  // namespace kv
