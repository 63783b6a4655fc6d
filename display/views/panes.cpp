/*
 * Splits a column off the drawing window, stacks four panes in it and draws a stored named view in
 * each. LayoutPanes works out the rectangles, button codes and screen areas that drawing and hit
 * testing later read, so it has to run before them. A device point becomes a code in PaneHitTest,
 * and PaneCommand turns that code back into a pane and an action. Drawing a pane borrows the
 * program's current view, screen area and display-list mode, and a scope object puts them back.
 * The link between a pane and its view is the pane's 8-character name, looked up afresh each time.
 */
#include "display/views/panes.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "database/drawing/drawing_state.h"
#include "database/drawing/view_state.h"
#include "database/layers/layers.h"
#include "database/store/record_store.h"
#include "display/devices/gdt_device.h"
#include "display/pipeline/graphics_startup.h"
#include "display/pipeline/palette.h"
#include "display/pipeline/redraw.h"
#include "display/pipeline/screen_areas.h"
#include "display/ports/output.h"
#include "display/ports/render.h"
#include "display/ports/shell.h"
#include "display/ports/views.h"
#include "foundation/core/context.h"
#include "foundation/core/port.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/message_numbers.h"

namespace kv {

namespace {

constexpr std::int16_t kPaneShadingBusyMessage = Msg(2635);
// This and the next two are the first of four consecutive message numbers, so button 3 reads text
// 2119 and pane 4 reads name 2123.
constexpr int kPaneButtonTextFirst = 2116;
constexpr int kPaneNameFirst = 2120;
constexpr int kPaneKeyLabelFirst = 4065;
// The view-state words a pane's drawing reads: the word the plain repaint must see as 0, and the
// three render options of the shaded one.
constexpr int kPaneRepaintWordAt = view_at::kViewDisplayWord;
constexpr int kPaneRenderOptionsAt[3] = {562, 564, 566};
// The system record's display-list words: in use, and switched off.
constexpr std::int16_t kPaneListInUse = 2;
constexpr std::int16_t kPaneListOff = 1;

// Clamps instead of wrapping: 40000 becomes 32767, where a bare cast would give a negative
// coordinate.
std::int16_t PaneShort(long v) { return static_cast<std::int16_t>(std::clamp<long>(v, -32768, 32767)); }

// Panes are counted from 1, while the arrays are indexed by p - 1, so 0 has to be refused here.
bool PaneIndexValid(int p) { return p >= 1 && p <= kPaneCount; }

std::string PaneMessage(int n) { return MessageText(n); }

// A name as the named views store it: its first 8 characters, blank padded.
std::string PaneName8(std::string_view name) {
  std::string out(name.substr(0, kViewNameLength));
  out.resize(kViewNameLength, ' ');
  return out;
}

void SetButtonLabel(TScreenButton& button, int b) {
  SetScreenButtonText(button, PaneMessage(kPaneButtonTextFirst + b), PaneName8(PaneMessage(kPaneKeyLabelFirst + b)));
}

std::int16_t PaneTitleColour() { return ScreenColours()[kScreenPaneFrame]; }

// On a match `view` also carries the record's address, which StorePaneViewFrom needs to delete it;
// without a match `view` is left as the caller set it.
bool PaneHasView(const TPaneLayout& layout, int p, TViewRecord& view) {
  return FindViewByName(std::string_view(layout.panes[p - 1].name, kViewNameLength), view);
}

void TellNavigationViewKind() {
  Sys().navigationViewKind = ViewState().ViewKind();
  DisplayShellPort().ShowNavigationViewKind(Sys().navigationViewKind, Sys().fourPaneLayout != 0);
}

// What a pane's drawing changes, put back however it ends: the screen area, the side panel, the
// display list and, once a pane's view was shown, the view the user had.
class TPaneDrawScope {
 public:
  TPaneDrawScope()
      : area_(Sys().activeArea), sidePanel_(Sys().sidePanelShown), displayList_(Sys().displayListMode) {}
  // Runs on every way out of the block, exceptions included. The view is put back only if SaveView
  // ran, since a pane without a named view leaves the current view alone.
  ~TPaneDrawScope() {
    TSystemVariables& s = Sys();
    s.displayListMode = displayList_;
    s.sidePanelShown = sidePanel_;
    SelectScreenArea(area_);
    // After the area, so that the view window is worked out for the drawing window again.
    if (viewSaved_) ActivateView(savedView_, false);
    if (repaintWordSaved_) ViewState().SetShort(kPaneRepaintWordAt, repaintWord_);
  }
  // A copy would put the saved state back a second time, possibly over later changes.
  TPaneDrawScope(const TPaneDrawScope&) = delete;
  TPaneDrawScope& operator=(const TPaneDrawScope&) = delete;

  // Has to be called before the pane's view is activated; afterwards it would capture the pane's
  // view as the user's.
  void SaveView() {
    InitViewRecord(savedView_);
    CaptureView(savedView_);
    viewSaved_ = true;
  }
  void HoldRepaintWord() {
    repaintWord_ = ViewState().Short(kPaneRepaintWordAt);
    repaintWordSaved_ = true;
    ViewState().SetShort(kPaneRepaintWordAt, 0);
  }

 private:
  std::int16_t area_;
  std::uint8_t sidePanel_;
  std::int16_t displayList_;
  TViewRecord savedView_;
  bool viewSaved_ = false;
  std::int16_t repaintWord_ = 0;
  bool repaintWordSaved_ = false;
};

class TPaneLayoutService final : public TPaneLayoutPort {
 public:
  bool AllocLayout() override { return AllocPaneLayout(); }
  // Of `side` only "off or not" counts; the actual side is worked out again from the key menu's
  // position, so side 1 with the menu at position 2 still gives a column on the left. The kv::
  // below is needed because this method hides the free function of the same name.
  void LayoutPanes(std::int16_t side) override {
    TPaneLayout& layout = PaneLayout();
    const std::int16_t placed = side == kPaneSideOff ? kPaneSideOff : PaneSideForKeyMenu(Sys().keyMenuPosition);
    kv::LayoutPanes(layout, placed, Sys().screenAreas[kAreaDrawingWindow]);
  }
  void DrawLayout() override { kv::DrawLayout(PaneLayout()); }
};

}  // namespace

TPaneLayout& PaneLayout() { return Ctx().State<TPaneLayout>(); }

// Starts from an empty layout that is switched off, then fills in names and texts. The buttons
// have no size until LayoutPanes runs, which is why it sets their texts again.
bool AllocPaneLayout() {
  PaneLayout() = TPaneLayout{};
  InitPaneLabels(PaneLayout());
  return true;
}

std::int16_t PaneSideForKeyMenu(std::int16_t position) {
  switch (position) {
    case 2:
    case 4: return 0;
    case 1:
    case 3:
    case 5: return 2;
    default: return kPaneSideOff;
  }
}

// `on` is cleared first and set only after the split, so each early return leaves the layout off
// and `rect` uncut.
void LayoutPanes(TPaneLayout& layout, std::int16_t side, TRect16& rect) {
  layout.on = 0;
  if (side < 0 || side >= kPaneSideOff) return;
  const long h = KeyMenuGeometryState().keyHeight;
  const long H = long{rect.bottom} - rect.top + 1;
  const long W = long{rect.right} - rect.left + 1;
  // A title band covers h + 3 rows, from frame.top to frame.top + h + 2; with keys 20 high the
  // four take 92.
  const long g = 4 * (h + 3);
  // A window no higher than the four title bands has no room for panes: the formula's width would
  // come out negative or divide by zero.
  if (H <= g) return;
  // Chosen so that a pane's picture has the proportions of the window left beside it: w / ((H - g)
  // / 4) = (W - w) / H, solved for w. For 1000 x 800 and g = 92 this is 708000 / 3908, rounded to
  // 181; the picture is then about 181 x 177 and the window 819 x 800, both near 1.02.
  const long width = std::lround(static_cast<double>(H - g) * static_cast<double>(W) / static_cast<double>(5 * H - g));
  if (width < 1 || width >= W) return;
  // The split takes the offset of the column's last pixel, hence width - 1: 181 on the left gives
  // a column from 0 to 180 and a window starting at 181.
  SplitRect16(rect, PaneShort(width - 1), static_cast<std::uint8_t>(side), layout.column);
  layout.on = 1;
  const TRect16& c = layout.column;
  // With rows 0 to 799 a quarter is 799 / 4 = 199, so the panes cover 796 rows and rows 0 to 3 at
  // the low end belong to no pane.
  const long quarter = (long{c.bottom} - c.top) / 4;
  const long columnWidth = long{c.right} - c.left + 1;
  // Two pixels go to the inset: a column of 181 leaves 179, a button step of 44. The other branch
  // keeps the value positive for a column one pixel wide.
  const long u = columnWidth <= 1 ? columnWidth + 1 : columnWidth - 2;
  const long buttonStep = u / 4;
  for (int p = 1; p <= kPaneCount; ++p) {
    TPane& pane = layout.panes[p - 1];
    // Since y grows upward, pane 1 takes the highest rows, 601 to 799 in that example, and pane 2
    // ends at 600 without sharing a row.
    pane.frame = {c.left, PaneShort(c.bottom - quarter * p + 1), c.right, PaneShort(c.bottom - quarter * (p - 1))};
    pane.title = {c.left, pane.frame.top, c.right, PaneShort(pane.frame.top + h + 2)};
    pane.view = {c.left, PaneShort(pane.frame.top + h + 3), c.right, pane.frame.bottom};
    for (int b = 0; b < kPaneButtons; ++b) {
      TScreenButton& button = pane.buttons[b];
      // Codes run in fours from 6001, so pane 3's button 3 gets 6001 + 8 + 3 = 6012. PaneHitTest
      // and PaneCommand use the same arithmetic, and all three must change together.
      InitScreenButton(button, static_cast<int>(c.left + 2 + b * buttonStep), pane.title.top + 2, {},
                       static_cast<std::int16_t>(kPaneFirstCode + 4 * (p - 1) + b), 1, static_cast<int>(h - 2),
                       static_cast<int>(buttonStep - 3));
      button.flags = 2;  // no mark
      // The texts are cut to the button's width, which only now is known: fitted to the empty
      // buttons of the start-up they would have lost every letter.
      SetButtonLabel(button, b);
    }
    // RedrawPane selects this area by number, so it has to be refreshed whenever the column moves.
    Sys().screenAreas[kAreaFirstPane + p - 1] = PaneViewRect(layout, p);
  }
}

void InitPaneLabels(TPaneLayout& layout) {
  for (int p = 1; p <= kPaneCount; ++p) {
    TPane& pane = layout.panes[p - 1];
    const std::string name = PaneName8(PaneMessage(kPaneNameFirst + p - 1));
    // Copies exactly kViewNameLength characters with no terminator, so readers must pass that
    // length along with the pointer.
    std::copy_n(name.data(), kViewNameLength, pane.name);
    pane.drawMode = 0;
    for (int b = 0; b < kPaneButtons; ++b) SetButtonLabel(pane.buttons[b], b);
  }
}

void DrawPaneFrame(TPaneLayout& layout, int p) {
  if (!layout.on || !PaneIndexValid(p)) return;
  TPane& pane = layout.panes[p - 1];
  const TRect16& t = pane.title;
  DeviceFillRect(t.left, t.top, t.right, t.bottom, PaneTitleColour());
  for (TScreenButton& button : pane.buttons) DrawScreenButton(button);
}

void DrawLayout(TPaneLayout& layout) {
  if (!layout.on) return;
  const TRect16& c = layout.column;
  // The whole column is cleared first, which also covers the rows that the division into quarters
  // leaves over.
  DeviceFillRect(c.left, c.top, c.right, c.bottom, GetBackgroundColour());
  for (int p = 1; p <= kPaneCount; ++p) {
    DrawPaneFrame(layout, p);
    RedrawPane(layout, p, -1);
  }
}

void RedrawPane(TPaneLayout& layout, int p, std::int16_t mode) {
  if (!layout.on || !PaneIndexValid(p)) return;
  TPane& pane = layout.panes[p - 1];
  // The picture's frame: the title band with its buttons stays.
  const TRect16& v = pane.view;
  const TRect16 inside = PaneViewRect(layout, p);
  DeviceFrameRect(v.left, v.top, v.right, v.bottom, PaneTitleColour());
  // In a column two pixels wide the inset rectangle turns inside out, and there is nothing to
  // fill.
  if (inside.left <= inside.right && inside.top <= inside.bottom) {
    DeviceFillRect(inside.left, inside.top, inside.right, inside.bottom, GetBackgroundColour());
  }
  if (!Sys().graphicsOpen) return;
  {
    TPaneDrawScope scope;
    TSystemVariables& s = Sys();
    // The panes are never recorded: the list holds the drawing window's picture.
    if (s.displayListMode == kPaneListInUse) s.displayListMode = kPaneListOff;
    s.sidePanelShown = 0;
    // Selected before the view is activated, so that the view's window is worked out for the pane
    // and not for the drawing window.
    SelectScreenArea(static_cast<std::int16_t>(kAreaFirstPane + p - 1));
    TViewRecord view;
    InitViewRecord(view);
    if (PaneHasView(layout, p, view)) {
      scope.SaveView();
      ActivateView(view, false);
      // Remembered only when the pane has a view to draw; later redraws with -1 then repeat this
      // mode.
      if (mode != -1) pane.drawMode = mode;
      if (pane.drawMode == 0) {
        scope.HoldRepaintWord();
        RepaintDrawing(1);
      } else if (OutputSelectionPort().SelectEntitiesForOutput()) {
        // Reached only when the selection succeeded; otherwise the pane stays an empty frame. The
        // options are read after the pane's view became current.
        const TViewState& vs = ViewState();
        ShadedViewPort().RenderShadedView(vs.Short(kPaneRenderOptionsAt[0]), vs.Short(kPaneRenderOptionsAt[1]),
                                          vs.Short(kPaneRenderOptionsAt[2]));
      }
    }
  }
  // Comes after the scope has closed, so the kind reported is that of the user's view and not of
  // the pane's.
  TellNavigationViewKind();
}

void ActivatePaneView(TPaneLayout& layout, int p) {
  if (!PaneIndexValid(p)) return;
  TViewRecord view;
  InitViewRecord(view);
  if (PaneHasView(layout, p, view)) ActivateView(view, true);
}

// Changes the caller's record too: it receives the pane's name, and a kind above 4 becomes 1.
bool StorePaneViewFrom(TPaneLayout& layout, int p, TViewRecord& view) {
  if (!PaneIndexValid(p)) return false;
  TPane& pane = layout.panes[p - 1];
  if (view.kind > 4) view.kind = 1;
  view.name = TShortString(std::string_view(pane.name, kViewNameLength));
  TViewRecord old;
  InitViewRecord(old);
  // Looked up before the add: afterwards the new view bears the same name, and a pane that had
  // none would find and delete the one just stored.
  const bool replaces = PaneHasView(layout, p, old);
  TViewState& vs = ViewState();
  TEntityAddress head = vs.NamedViewFirst(), tail = vs.NamedViewLast();
  // The new view goes in first: a full drawing must not cost the user the view stored before.
  if (!AddNamedView(view, head, tail)) return false;
  // Read again: the add linked the new view behind it when it was the last one.
  if (replaces && ReadView(old, old.addr)) DeleteView(old, head, tail, true);
  // The list ends are written back only after both changes; a refused add returns earlier and
  // leaves them as they were.
  vs.SetNamedViewFirst(head);
  vs.SetNamedViewLast(tail);
  RedrawPane(layout, p, -1);
  return true;
}

bool StorePaneView(TPaneLayout& layout, int p) {
  TViewRecord view;
  InitViewRecord(view);
  CaptureView(view);
  return StorePaneViewFrom(layout, p, view);
}

bool GetPaneView(const TPaneLayout& layout, int p, TViewRecord& view) {
  InitViewRecord(view);
  if (PaneIndexValid(p) && PaneHasView(layout, p, view)) return true;
  // An invalid pane number ends here as well and gets the current view.
  InitViewRecord(view);
  CaptureView(view);
  return false;
}

bool FindViewByName(std::string_view name, TViewRecord& view) {
  const std::string wanted = PaneName8(name);
  // Bounds the walk, so a chain that links back to itself still ends.
  const std::int32_t limit = StoreWalkLimit(DrawingStore());
  TEntityAddress at = ViewState().NamedViewFirst();
  for (std::int32_t i = 0; i < limit; ++i) {
    TViewRecord candidate;
    InitViewRecord(candidate);
    // Apart from the limit, a failed read is what ends the search when no name matches.
    if (!ReadView(candidate, at)) return false;
    if (PaneName8(candidate.name.View()) == wanted) {
      view = candidate;
      return true;
    }
    at = candidate.next;
  }
  return false;
}

TRect16 PaneViewRect(const TPaneLayout& layout, int p) {
  if (!PaneIndexValid(p)) return {};
  const TPane& pane = layout.panes[p - 1];
  return {PaneShort(pane.frame.left + 1), PaneShort(pane.view.top + 1), PaneShort(pane.frame.right - 1),
          PaneShort(pane.frame.bottom - 1)};
}

bool PointInLayout(const TPaneLayout& layout, int x, int y) {
  // `on` is tested because the column keeps its old rectangle after the layout is switched off.
  return layout.on && PointInRect16(PaneShort(x), PaneShort(y), layout.column);
}

std::int16_t PaneHitTest(const TPaneLayout& layout, int x, int y) {
  if (!layout.on) return 0;
  for (int p = 1; p <= kPaneCount; ++p) {
    const TPane& pane = layout.panes[p - 1];
    if (PointInRect16(PaneShort(x), PaneShort(y), pane.view)) {
      return static_cast<std::int16_t>(kPaneFirstCode + 4 * (p - 1) + kPaneDrawPlain);
    }
    for (const TScreenButton& button : pane.buttons) {
      if (x >= button.x1 && x <= button.x2 && y >= button.y1 && y <= button.y2) return button.code;
    }
  }
  return 0;
}

void PaneCommand(TPaneLayout& layout, std::int16_t code) {
  if (code == kPaneToggleCode) {
    SetLayoutOn(layout, !Sys().fourPaneLayout);
    return;
  }
  if (code < kPaneFirstCode || code > kPaneLastCode) return;
  // Undoes the numbering of LayoutPanes: 6012 - 6001 = 11, so 11 / 4 + 1 is pane 3 and the
  // remainder 3 is its store button.
  const int p = (code - kPaneFirstCode) / 4 + 1;
  switch ((code - kPaneFirstCode) % 4) {
    // Passes 0 and not -1, so a pane last drawn shaded goes back to plain.
    case kPaneDrawPlain: RedrawPane(layout, p, 0); break;
    case kPaneDrawShaded:
      if (Sys().shadingState != 0) {
        ShowInfoMessage(kPaneShadingBusyMessage);
      } else {
        RedrawPane(layout, p, 1);
      }
      break;
    case kPaneMakeCurrent: ActivatePaneView(layout, p); break;
    default: StorePaneView(layout, p); break;
  }
}

void SetLayoutOn(TPaneLayout& layout, bool on) {
  TSystemVariables& s = Sys();
  if ((s.fourPaneLayout != 0) == on) return;
  TRect16& area = s.screenAreas[kAreaDrawingWindow];
  if (on) {
    if (!s.graphicsOpen) return;
    // Saved before LayoutPanes, which cuts the column out of this same rectangle.
    layout.savedLeft = area.left;
    layout.savedRight = area.right;
    LayoutPanes(layout, PaneSideForKeyMenu(s.keyMenuPosition), area);
    // A side that keeps the layout off leaves the state off too, so the next toggle switches on.
    if (!layout.on) return;
    s.fourPaneLayout = 1;
    TellNavigationViewKind();
    RefreshScreen(kRefreshDrawingArea | kRefreshRedraw | kRefreshScreenRequest | kRefreshPanes);
    return;
  }
  // Both flags are cleared before the refresh, so a DrawLayout or RedrawPane called during it
  // draws nothing.
  s.fourPaneLayout = 0;
  layout.on = 0;
  if (s.trackDrawingWindow) {
    area.left = layout.savedLeft;
    area.right = layout.savedRight;
  }
  JoinRect16(area, layout.column);
  RefreshScreen(kRefreshDrawingArea | kRefreshRedraw | kRefreshScreenRequest);
  TellNavigationViewKind();
  if (s.trackDrawingWindow) DeviceGetActiveRect(area.left, area.top, area.right, area.bottom);
}

void InstallPaneServices() {
  static TPaneLayoutService service;
  // Installs only over the default, so a service put in earlier stays. The object is static
  // because the port keeps its address after this function returns.
  if (PortOnDefault<TPaneLayoutPort>()) InstallPort<TPaneLayoutPort>(&service);
}

}  // namespace kv
