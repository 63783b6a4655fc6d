#pragma once
// The navigation window's state TNavState: a cross of pan arrows, the pane-column toggle, the 3D
// view key, zoom in and out, and the seven view buttons of which one is down. Every button posts
// the program key code that the keyboard key would give, so the window runs no command itself; it
// only shows what the core tells it: the current view kind, whether the pane column is open, and
// the direction in which the view has wandered off.
//
// The state reaches its widgets only through TNavView, so that it runs headless; the Qt window
// (shell/tool_windows/nav_window_qt.h) is one implementation. Texts are OEM (CP852).
#include <cstdint>
#include <string_view>

#include "shell/tool_windows/tool_bar_state.h"

namespace kv {

class TEventGate;

// The window's children in their order, which indexes the layout tables.
enum TNavChild : int {
  kNavLeft = 0,
  kNavCenter = 1,
  kNavRight = 2,
  kNavUp = 3,
  kNavDown = 4,
  kNavWndToggle = 5,
  kNav3DView = 6,
  kNavZoomIn = 7,
  kNavZoomOut = 8,
  kNavOrtho = 9,
  kNavPara = 10,
  kNavPers = 11,
  kNavVorn = 12,
  kNavHint = 13,
  kNavLinks = 14,
  kNavRechts = 15,
  kNavChildCount = 16,
};

// The group the seven view buttons share: one of them is down.
inline constexpr int kNavViewGroup = 1;

// The program key code a click on the child posts; 0 outside the children.
std::int16_t NavKeyCode(int child);
// The message whose text is the child's hint; 0 outside the children.
std::int16_t NavHintMessage(int child);
// The view button that shows a view kind, -1 for kinds no button stands for (2, 4 and others).
int NavViewButton(int kind);
// The arrow a pan direction lights (1 right, 2 left, 3 down, 4 up), -1 for any other direction.
int NavPanButton(int direction);
bool IsNavArrow(int child);
// The child is offered: its key code does not start a command whose whole work is calling a mode
// that is not registered (the 3D view button while the 3D views are not built).
bool NavChildOffered(int child);

// What the layouts are built from: the row height r and column width w of the vertical strip, the
// strip height s of the horizontal one, and the widths of 3 and 5 letters M in the window's font.
struct TNavMetrics {
  int rowHeight = 0;
  int columnWidth = 0;
  int stripHeight = 24;
  int width3 = 0;
  int width5 = 0;
};
TLayoutTable BuildNavVerticalLayout(const TNavMetrics& m);
TLayoutTable BuildNavHorizontalLayout(const TNavMetrics& m);

// The window as the state drives it.
class TNavView : public TToolWindowView {
 public:
  // An empty text takes the hint away.
  virtual void ShowHint(int child, std::string_view oem) = 0;
  // A toggle button goes down or up; a view button going down releases the rest of its group.
  virtual void ShowDown(int child, bool down) = 0;
  virtual bool IsDown(int child) = 0;
  // An arrow red, or back in its face colour.
  virtual void ShowHighlight(int child, bool on) = 0;
  // A child that is not offered is disabled: it takes no clicks and its caption shows dimmed.
  virtual void ShowEnabled(int child, bool enabled) = 0;
};

class TNavState final : public TCustomToolBarState {
 public:
  // While it lives, the state is the one the navigation routines feed.
  explicit TNavState(const TNavMetrics& metrics);
  ~TNavState() override;
  TNavState(const TNavState&) = delete;
  TNavState& operator=(const TNavState&) = delete;

  void SetToolWindow(TToolWindowView* window) override {
    view_ = dynamic_cast<TNavView*>(window);
    TCustomToolBarState::SetToolWindow(window);
  }
  const TNavMetrics& Metrics() const { return metrics_; }
  const TLayoutTable& VerticalTable() const { return vertical_; }
  const TLayoutTable& HorizontalTable() const { return horizontal_; }

  // The hints from the message file, which children are offered (the modes registered by now), the
  // view button of the system variables' view kind, then the layout in force.
  void Refresh() override;
  // Presses the kind's view button; a kind without a button leaves whichever was down.
  void SetViewKind(int kind);
  // The arrow lit before goes back to its face colour; the direction's arrow, if any, turns red.
  void HighlightPanDirection(int direction);
  // The pane-column toggle follows the flag.
  void SetWindowToggle(bool flag);
  // The arrow lit now, -1 for none.
  int Highlighted() const { return highlighted_; }

  // The child's key code into the gate.
  static void Click(int child, TEventGate& gate);
  // A right-button release on an arrow: Shift+F10, the key that leaves a command.
  static void ArrowRightReleased(TEventGate& gate);

 protected:
  void ArrangeVertical() override { ArrangeFromTable(vertical_); }
  void ArrangeHorizontal() override { ArrangeFromTable(horizontal_); }
  TClientSize GetVerticalSize() const override { return {vertical_.client.width, vertical_.client.height}; }
  TClientSize GetHorizontalSize() const override { return {horizontal_.client.width, horizontal_.client.height}; }

 private:
  TNavMetrics metrics_;
  TLayoutTable vertical_;
  TLayoutTable horizontal_;
  TNavView* view_ = nullptr;
  int highlighted_ = -1;
};

// The state the navigation routines feed, nullptr while there is none.
TNavState* NavWindowState();

// ---- Navigation routines (each does nothing while no state exists) -----------------------------

// After the view kind changed: the view state's kind into the system variables, then the view
// button and the pane-column toggle shown from them.
void UpdateNavigator();
// The display's report of the kind it shows and whether the pane column is open.
void ShowNavigationViewKind(std::int16_t kind, bool panesOn);
// The display's report of where the view has wandered off (0 nowhere).
void ShowNavigationHint(std::int16_t direction);

}  // namespace kv
