/*
 * Turns clicks in the navigation window into program key codes, and the display's reports into
 * pressed and lit buttons. A constant table gives each child its key code and hint, and two
 * builders compute the rectangles of both strips once, when a TNavState is constructed. The
 * constructor also puts the state into a slot of the current context, where the free routines at
 * the end look it up. Widgets are reached through view_, which is null until SetToolWindow
 * supplies one, so the setters test it first.
 */
#include "shell/tool_windows/nav_window_state.h"

#include <array>

#include "database/drawing/drawing_state.h"
#include "database/drawing/view_state.h"
#include "engine/input/event_gate.h"
#include "engine/commands/global_commands.h"
#include "engine/core/mode_dispatcher.h"
#include "foundation/core/context.h"
#include "foundation/core/system_variables.h"
#include "foundation/text/message_numbers.h"
#include "platform/desktop/event_source.h"

namespace kv {

namespace {

// A row carries no child number: its position is the index, so rows must keep the order of
// TNavChild.
struct TNavChildEntry {
  std::int16_t keyCode;
  std::int16_t hint;
};

// The key codes are the keyboard's: the arrows pan, 31 centres, 337 (PgDn) zooms in, 329 (PgUp)
// out, 384 to 390 choose the view, 6000 toggles the pane column, 6052 the 3D view.
constexpr std::array<TNavChildEntry, kNavChildCount> kNavChildren = {{
    {331, Msg(2039)},   // left
    {31, Msg(2040)},    // centre
    {333, Msg(2041)},   // right
    {328, Msg(2038)},   // up
    {336, Msg(2042)},   // down
    {6000, Msg(2109)},  // pane column
    {6052, Msg(2133)},  // 3D view
    {337, Msg(2050)},   // zoom in
    {329, Msg(2051)},   // zoom out
    {385, Msg(2043)},   // ortho
    {384, Msg(2044)},   // parallel
    {386, Msg(2045)},   // perspective
    {387, Msg(2046)},   // front
    {388, Msg(2047)},   // back
    {389, Msg(2048)},   // left side
    {390, Msg(2049)},   // right side
}};

// Guards the table lookups: a negative child cast to size_t would become a huge index.
bool NavIsChild(int child) { return child >= 0 && child < kNavChildCount; }

// The pointer does not own the state; the state's constructor sets it and its destructor clears
// it.
struct TNavWindowSlot {
  TNavState* state = nullptr;
};

TNavWindowSlot& NavSlot() { return Ctx().State<TNavWindowSlot>(); }

// The two settings are independent: a kind without a button leaves the view buttons alone, but the
// toggle still follows panesOn.
void NavShowKindAndToggle(std::int16_t kind, bool panesOn) {
  TNavState* state = NavWindowState();
  if (!state) return;
  state->SetViewKind(kind);
  state->SetWindowToggle(panesOn);
}

}  // namespace

std::int16_t NavKeyCode(int child) { return NavIsChild(child) ? kNavChildren[static_cast<std::size_t>(child)].keyCode : 0; }

std::int16_t NavHintMessage(int child) { return NavIsChild(child) ? kNavChildren[static_cast<std::size_t>(child)].hint : 0; }

int NavViewButton(int kind) {
  switch (kind) {
    case 0: return kNavOrtho;
    case 1: return kNavPara;
    case 3: return kNavPers;
    case 5: return kNavRechts;
    case 6: return kNavLinks;
    case 7: return kNavVorn;
    case 8: return kNavHint;
    default: return -1;
  }
}

// Directions do not run in child order: 1 is right, which is child 2, and 2 is left, which is
// child 0. Direction 0 gives -1, which HighlightPanDirection uses to leave every arrow unlit.
int NavPanButton(int direction) {
  switch (direction) {
    case 1: return kNavRight;
    case 2: return kNavLeft;
    case 3: return kNavDown;
    case 4: return kNavUp;
    default: return -1;
  }
}

// Relies on the five cross children being numbered without a gap; the centre counts as an arrow
// too.
bool IsNavArrow(int child) { return child >= kNavLeft && child <= kNavDown; }

bool NavChildOffered(int child) {
  // Mode 0 means the key code depends on no mode, so such a child is offered whatever is
  // registered.
  const std::int16_t mode = GlobalCommandMode(NavKeyCode(child));
  return mode == 0 || IsModeAvailable(mode);
}

// For w = 120 and r = 22, u is 24, h is 60 and views is 73. The up arrow sits at (48, 0), the 3D
// key spans x from 97 to 120, and the client is 120 by 183.
TLayoutTable BuildNavVerticalLayout(const TNavMetrics& m) {
  const int r = m.rowHeight;
  const int w = m.columnWidth;
  const int u = w / 5;
  const int h = w / 2;
  const int views = 3 * u + 1;
  TLayoutTable t;
  t.client = {0, 0, w, views + 5 * r};
  t.controls.resize(kNavChildCount);
  t.controls[kNavLeft] = {u, u, u, u};
  t.controls[kNavCenter] = {2 * u, u, u, u};
  t.controls[kNavRight] = {3 * u, u, u, u};
  t.controls[kNavUp] = {2 * u, 0, u, u};
  t.controls[kNavDown] = {2 * u, 2 * u, u, u};
  t.controls[kNavWndToggle] = {0, 0, u - 1, 3 * u};
  t.controls[kNav3DView] = {4 * u + 1, 0, u - 1, 3 * u};
  t.controls[kNavOrtho] = {0, views, w, r};
  // The other six views in pairs below ortho, then the zoom pair: left half and right half.
  const auto pair = [&](int left, int right, int row) {
    t.controls[static_cast<std::size_t>(left)] = {0, views + row * r, h, r};
    // The right half takes w - h rather than h, so an odd width is still filled: 121 splits into
    // 60 and 61.
    t.controls[static_cast<std::size_t>(right)] = {h, views + row * r, w - h, r};
  };
  pair(kNavPara, kNavPers, 1);
  pair(kNavVorn, kNavHint, 2);
  pair(kNavLinks, kNavRechts, 3);
  pair(kNavZoomIn, kNavZoomOut, 4);
  return t;
}

// With s = 24 the toggle starts at 125, the 3D key at 149, zoom in at 178 and the first view
// button at 183 + 2 * width3.
TLayoutTable BuildNavHorizontalLayout(const TNavMetrics& m) {
  const int s = m.stripHeight;
  TLayoutTable t;
  t.controls.resize(kNavChildCount);
  // Child order, with a gap of 5 after the down arrow, the 3D view and zoom out.
  for (int i = kNavLeft; i <= kNavDown; ++i) t.controls[static_cast<std::size_t>(i)] = {i * s, 0, s, s};
  t.controls[kNavWndToggle] = {5 * s + 5, 0, s, s};
  t.controls[kNav3DView] = {6 * s + 5, 0, s, s};
  t.controls[kNavZoomIn] = {7 * s + 10, 0, m.width3, s};
  t.controls[kNavZoomOut] = {7 * s + 10 + m.width3, 0, m.width3, s};
  int x = 7 * s + 15 + 2 * m.width3;
  // Needs the seven view buttons to be numbered consecutively. After the loop x is the right edge
  // of the last one, and it becomes the client width.
  for (int i = kNavOrtho; i <= kNavRechts; ++i, x += m.width5) t.controls[static_cast<std::size_t>(i)] = {x, 0, m.width5, s};
  t.client = {0, 0, x, s};
  return t;
}

// ---- TNavState ---------------------------------------------------------------------------------

TNavState::TNavState(const TNavMetrics& metrics)
    : metrics_(metrics), vertical_(BuildNavVerticalLayout(metrics)), horizontal_(BuildNavHorizontalLayout(metrics)) {
  NavSlot().state = this;
}

TNavState::~TNavState() {
  // Clears the slot only if it still holds this state, so destroying an older state does not
  // unhook a newer one that replaced it.
  if (NavSlot().state == this) NavSlot().state = nullptr;
}

TNavState* NavWindowState() { return NavSlot().state; }

void TNavState::Refresh() {
  if (view_) {
    for (int i = 0; i < kNavChildCount; ++i) {
      view_->ShowHint(i, MessageText(NavHintMessage(i)));
      view_->ShowEnabled(i, NavChildOffered(i));
    }
  }
  // The kind is pressed only when system variables exist; the layout below is arranged in either
  // case.
  if (HasSystemVariables()) SetViewKind(Sys().navigationViewKind);
  ArrangeControls();
}

void TNavState::SetViewKind(int kind) {
  const int button = NavViewButton(kind);
  if (button >= 0 && view_) view_->ShowDown(button, true);
}

// The old arrow is switched off before the new one is lit, so repeating a direction ends with its
// arrow red. Going from 1 to 3 clears kNavRight and lights kNavDown. The index is kept even
// without a view.
void TNavState::HighlightPanDirection(int direction) {
  if (view_ && highlighted_ >= 0) view_->ShowHighlight(highlighted_, false);
  highlighted_ = NavPanButton(direction);
  if (view_ && highlighted_ >= 0) view_->ShowHighlight(highlighted_, true);
}

void TNavState::SetWindowToggle(bool flag) {
  // A toggle already in the wanted position is left untouched.
  if (view_ && view_->IsDown(kNavWndToggle) != flag) view_->ShowDown(kNavWndToggle, flag);
}

void TNavState::Click(int child, TEventGate& gate) {
  // Code 0 marks a child outside the table, and nothing is posted for it.
  if (const std::int16_t code = NavKeyCode(child); code != 0) gate.PushKeyCode(code);
}

void TNavState::ArrowRightReleased(TEventGate& gate) {
  // Function keys have consecutive virtual key codes, so F1 + 9 is F10.
  gate.PushVirtualKey(platform::kVkF1 + 9, platform::kShiftSetShift);
}

// ---- Navigation routines -----------------------------------------------------------------------

void UpdateNavigator() {
  if (!HasSystemVariables()) return;
  // The kind is stored even when no window state exists, so a later Refresh can press the right
  // button.
  Sys().navigationViewKind = ViewState().ViewKind();
  NavShowKindAndToggle(Sys().navigationViewKind, Sys().fourPaneLayout != 0);
}

// Changes only what is shown: the stored kind stays as it was, and the next Refresh presses that
// one.
void ShowNavigationViewKind(std::int16_t kind, bool panesOn) { NavShowKindAndToggle(kind, panesOn); }

void ShowNavigationHint(std::int16_t direction) {
  if (TNavState* state = NavWindowState()) state->HighlightPanDirection(direction);
}

}  // namespace kv
