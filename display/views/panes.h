#pragma once
// The four-pane layout: a column beside the drawing window holding four small panes, each showing
// one named view under a title band with four buttons (draw plain, draw shaded, make the view
// current, store the current view under the pane's name). The panes' view areas are screen areas
// 4 to 7. Device pixels, y upward: a rectangle's `top` holds its lower y.
#include <cstdint>
#include <string_view>

#include "database/drawing/named_views.h"
#include "engine/input/screen_button.h"
#include "foundation/core/rectangles.h"

namespace kv {

inline constexpr int kPaneCount = 4;
inline constexpr int kPaneButtons = 4;
inline constexpr std::int16_t kPaneToggleCode = 6000;
inline constexpr std::int16_t kPaneFirstCode = 6001;
inline constexpr std::int16_t kPaneLastCode = 6016;
// The buttons of a pane, by their place in its title band.
inline constexpr int kPaneDrawPlain = 0;
inline constexpr int kPaneDrawShaded = 1;
inline constexpr int kPaneMakeCurrent = 2;
inline constexpr int kPaneStoreView = 3;
// The side that keeps the layout off.
inline constexpr std::int16_t kPaneSideOff = 4;

struct TPane {
  TRect16 frame{}, title{}, view{};
  char name[kViewNameLength] = {};  // blank padded
  std::int16_t drawMode = 0;        // 0 plain, else shaded
  TScreenButton buttons[kPaneButtons];
};

struct TPaneLayout {
  std::uint8_t on = 0;
  TRect16 column{};
  TPane panes[kPaneCount];  // pane p (1 to 4) at index p - 1
  // Area 1's left and right edges when the layout was switched on.
  std::int16_t savedLeft = 0, savedRight = 0;
};

// The program's one layout.
TPaneLayout& PaneLayout();
bool AllocPaneLayout();

// The column is split off `rect` on `side` (0 left, 1 top, 2 right, 3 bottom) and the panes laid
// out in it, their view areas becoming screen areas 4 to 7; side 4, or a window too low to give
// the column a width, leaves the layout off and `rect` as it was.
void LayoutPanes(TPaneLayout& layout, std::int16_t side, TRect16& rect);
// The side the column takes for the function-key menu's position word.
std::int16_t PaneSideForKeyMenu(std::int16_t position);
void InitPaneLabels(TPaneLayout& layout);

void DrawLayout(TPaneLayout& layout);
void DrawPaneFrame(TPaneLayout& layout, int p);
// Draws pane p in `mode` (-1 keeps the pane's own); the view, the display list, the side panel and
// the screen area are as before when it returns, also when the drawing was broken off.
void RedrawPane(TPaneLayout& layout, int p, std::int16_t mode);
void ActivatePaneView(TPaneLayout& layout, int p);
// The current view stored under the pane's name, replacing a view of that name only once the new
// one is in the drawing; false when the drawing refused it.
bool StorePaneView(TPaneLayout& layout, int p);
bool StorePaneViewFrom(TPaneLayout& layout, int p, TViewRecord& view);
// The pane's named view, or the current view when it has none (false then).
bool GetPaneView(const TPaneLayout& layout, int p, TViewRecord& view);
// The first named view whose name equals the first 8 characters of `name`, blank padded.
bool FindViewByName(std::string_view name, TViewRecord& view);

// The command code under a device point: a pane's picture draws it plainly, else a button's code; 0
// for nothing or while the layout is off.
std::int16_t PaneHitTest(const TPaneLayout& layout, int x, int y);
bool PointInLayout(const TPaneLayout& layout, int x, int y);
TRect16 PaneViewRect(const TPaneLayout& layout, int p);
// Codes 6000 (toggle the layout) to 6016; others do nothing.
void PaneCommand(TPaneLayout& layout, std::int16_t code);
void SetLayoutOn(TPaneLayout& layout, bool on);

// The display's side of the redraw's and start-up's pane port.
void InstallPaneServices();

}  // namespace kv
