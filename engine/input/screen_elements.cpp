/*
 * Turns the events routed to a screen region into item keys, input-complete notifications, pointer
 * commands and pixel-zoom updates. DispatchElement records the pointer and the held button in the
 * shared state, then runs the region's callback and the filter chosen by its id. Filters mostly
 * answer by appending records to the shared queue: those with a target are meant for one region,
 * the others for the router. Since posted records are handled later, the order of posting is the
 * order in which their effects appear.
 */
#include "engine/input/screen_elements.h"

#include <string>

#include "engine/ports/display.h"
#include "engine/ports/macro.h"
#include "engine/ports/render.h"
#include "engine/ports/shell.h"
#include "foundation/core/context.h"
#include "foundation/text/short_string.h"
#include "foundation/text/text_builders.h"

namespace kv {
namespace {

void PostElementRecord(const TEventRecord& record) {
  // Without a shared queue the record is dropped silently.
  if (TEventQueue* queue = SharedEventQueue()) EnqueueEvent(*queue, record);
}

// Leaves the target unset, which makes this a message for the router and not for a region.
void PostComplete() {
  TEventRecord r;
  MakeEvent(r, kEventClassNotification, kNotifyInputComplete);
  PostElementRecord(r);
}

// Entered, left and hint go straight back to the region, whose class mask does not take keys; a
// clicked item's key goes to the router as a typed key.
void PostItemKey(TEventRegion& region, std::int16_t code, std::int16_t item) {
  TEventRecord r;
  MakeEvent(r, kEventClassKey, code);
  r.target = &region;
  r.data.key.key = item;
  PostElementRecord(r);
}

void PostPointerCommand(std::int16_t code) {
  const TScreenElementState& s = ScreenElementState();
  TEventRecord r;
  MakeEvent(r, kEventClassPointer, code);
  // The position comes from the shared state, because not every event that leads here carries one.
  r.data.pointer.x = s.pointerX;
  r.data.pointer.y = s.pointerY;
  PostElementRecord(r);
}

// An event about `from` for `to` alone, as an image slot sends it to the pixel-zoom window.
void PostForwarded(TEventRegion& from, TEventRegion* to, TEventRecord r) {
  // The record is a copy, so the caller's event keeps its own source and target. A missing
  // receiver, such as a tree without a pixel-zoom window, simply means nothing is sent. The source
  // set here is what lets DispatchElement and FilterPixelZoom tell a forwarded event from a direct
  // one.
  if (to == nullptr) return;
  r.source = &from;
  r.target = to;
  PostElementRecord(r);
}

// Builds a move for events that are not moves themselves, such as entering a slot, from the last
// recorded pointer position.
void ForwardPointerMove(TEventRegion& from, TEventRegion* to) {
  TEventRecord r;
  MakeEvent(r, kEventClassMove, 1);
  r.data.move.x = ScreenElementState().pointerX;
  r.data.move.y = ScreenElementState().pointerY;
  PostForwarded(from, to, r);
}

void ForwardNotification(TEventRegion& from, TEventRegion* to, std::int16_t code) {
  TEventRecord r;
  MakeEvent(r, kEventClassNotification, code);
  r.data.notification.node = to;
  PostForwarded(from, to, r);
}

void PostWindowFor(TEventRegion* node, std::int16_t code) {
  if (node == nullptr) return;
  TEventRecord r;
  MakeEvent(r, kEventClassWindow, code);
  r.data.window.node = node;
  PostElementRecord(r);
}

// The pixel-zoom window is a top-level region; the slot finds it from its own root.
TEventRegion* PixelZoomRegionFrom(TEventRegion& region) {
  // Climbs to the top level, then goes back to its first region, so that the search starts at the
  // head of the list and not at the caller's own branch.
  TEventRegion* node = &region;
  while (node->parent != nullptr) node = node->parent;
  while (node->previous != nullptr) node = node->previous;
  return FindRegion(node, kRegionPixelZoom);
}

void RefreshCoordinates() {
  if (!ScreenStatusPort().CoordinateDisplayOn()) return;
  TScreenElementState& s = ScreenElementState();
  // The flag is used up only while the coordinate display is on. ShowItemHint uses up the same
  // flag, so whichever runs first takes it.
  if (s.skipOnce) {
    s.skipOnce = false;
    return;
  }
  ScreenStatusPort().RefreshStatusPanels();
}

void UpdateHotItem(TEventRegion& region, int x, int y) {
  // The caller must have checked region.items.
  TItemElementData& items = *region.items;
  const std::int16_t hot = ItemAt(x, y, 0);
  if (hot == items.hot) return;
  const std::int16_t old = items.hot;
  // Stored before posting, because the two records are handled later and the hint is then read
  // from items.hot. Left goes before entered, so the old item is restored first. Item 0 is posted
  // as well: moving from item 1 to the background gives left 1, entered 0.
  items.hot = hot;
  PostItemKey(region, kItemLeft, old);
  PostItemKey(region, kItemEntered, hot);
}

// Regions 1 and 12; `background` is what a button-1 click on no item does in the dialog box.
void FilterItems(TEventRegion& region, const TEventRecord& event, bool dialogBox) {
  if (region.items == nullptr) return;
  TItemElementData& items = *region.items;
  switch (event.eventClass) {
    case kEventClassKey:
      if (event.code == 1) {
        PostComplete();
      } else if (event.code == kItemEntered) {
        // While the button is held, only the item it was pressed on follows the pointer; passing
        // over others leaves them unpressed and keeps the hint of the held one.
        if (region.pressed && event.data.key.key == items.pressed) DrawItem(event.data.key.key, true);
        ShowItemHint(region.pressed ? items.pressed : items.hot);
      } else if (event.code == kItemLeft) {
        if (region.pressed && event.data.key.key == items.pressed) DrawItem(event.data.key.key, false);
      } else if (event.code == kItemHint) {
        ShowItemHint(items.hot);
      }
      break;
    case kEventClassPointer: {
      if (event.code != 1) break;
      const TPointerEventData& p = event.data.pointer;
      // A click on no item is no key: key 0 would reach the mode as a typed key.
      if (p.button == 2) {
        // Looked up at the click's own position and with mode 2, so it does not depend on
        // items.hot or on an earlier press.
        if (const std::int16_t item = ItemAt(p.x, p.y, 2)) PostKeyEvent(0, item);
      } else if (p.button == 1) {
        if (items.hot == 0) {
          if (dialogBox) PostComplete();
        } else if (items.pressed == items.hot) {
          PostKeyEvent(0, items.hot);
        }
      }
      break;
    }
    case kEventClassButton:
      if (event.data.button.button != 1) break;
      if (event.code == 2) {
        region.pressed = 1;
        // This is 0 when the press is on the background; DrawItem ignores that item.
        items.pressed = items.hot;
        DrawItem(items.pressed, true);
      } else if (event.code == 1) {
        // items.pressed keeps its value after the release, so region.pressed is what tells whether
        // an item is being held.
        region.pressed = 0;
        DrawItem(items.pressed, false);
      }
      break;
    case kEventClassMove:
      if (event.code == 1) UpdateHotItem(region, event.data.move.x, event.data.move.y);
      break;
    case kEventClassRegion: {
      const TRegionEventData& r = event.data.region;
      if (event.code == 1) {
        PostPointerCommand(22);
        UpdateHotItem(region, r.x1, r.y1);
        // Takes over the button state on entry, so a button held while the pointer was elsewhere
        // still counts as held here, and one released elsewhere no longer does.
        region.pressed = ScreenElementState().buttonHeld;
      } else if (event.code == 2) {
        // The hot item is drawn normal because no further move will reach this region to do it.
        if (region.pressed) DrawItem(items.hot, false);
      } else if (dialogBox && event.code == 10) {
        MacroDialogPort().EraseMacroDialog();
      } else if (dialogBox && event.code == 11) {
        MacroDialogPort().MoveMacroDialog(r.x1, r.y1);
      }
      break;
    }
    default:
      break;
  }
}

// The two wrappers give FilterItems the signature of TElementFilter. Only the dialog box completes
// the input on a background click and answers the erase and move events.
void FilterItemArea(TEventRegion& region, const TEventRecord& event) { FilterItems(region, event, false); }
void FilterMacroDialog(TEventRegion& region, const TEventRecord& event) { FilterItems(region, event, true); }

void FilterDrawingArea(TEventRegion&, const TEventRecord& event) {
  if (event.eventClass == kEventClassPointer && event.code == 1) {
    switch (event.data.pointer.button) {
      // Other buttons, such as 3 or 4, post nothing.
      case 1: case 2: case 5: case 6: case 9:
        PostComplete();
        break;
      default:
        break;
    }
  } else if (event.eventClass == kEventClassMove && event.code == 1) {
    RefreshCoordinates();
  } else if (event.eventClass == kEventClassRegion && event.code == 1) {
    PostPointerCommand(12);
  }
}

void FilterSideArea(TEventRegion&, const TEventRecord& event) {
  TScreenElementState& s = ScreenElementState();
  if (event.eventClass == kEventClassPointer && event.code == 1) {
    if (event.data.pointer.button != 1 && event.data.pointer.button != 2) return;
    // Set before completion is posted, so the flag is already there when the notification is read.
    s.sideArea = true;
    PostPointerCommand(12);
    PostComplete();
    // Holds back one coordinate refresh, so the next move over the area leaves the status panels
    // as they are.
    s.skipOnce = true;
  } else if (event.eventClass == kEventClassMove && event.code == 1) {
    RefreshCoordinates();
  } else if (event.eventClass == kEventClassRegion && event.code == 1) {
    PostPointerCommand(12);
    s.beyond = true;
  } else if (event.eventClass == kEventClassRegion && event.code == 2) {
    s.beyond = false;
  }
}

void FilterBirdsEye(TEventRegion&, const TEventRecord& event) {
  if (event.eventClass == kEventClassPointer && event.code == 1) {
    // A click counts only while the bird's-eye view is shown.
    if (event.data.pointer.button != 1 || !ScreenStatusPort().BirdsEyeShown()) return;
    if (ImageSlotPort().RasterEditingOn()) {
      PostComplete();
    } else {
      PostKeyEvent(0, kBirdsEyeClickKey);
    }
  } else if (event.eventClass == kEventClassRegion && event.code == 1) {
    PostPointerCommand(12);
  }
}

void FilterPixelZoom(TEventRegion& region, const TEventRecord& event) {
  // An event is forwarded when another region is its source; one with no source, or with this
  // region as source, is direct.
  const bool forwarded = event.source != nullptr && event.source != &region;
  switch (event.eventClass) {
    case kEventClassPointer:
      if (event.code == 1) PostComplete();
      break;
    case kEventClassMove: {
      const int x = event.data.move.x, y = event.data.move.y;
      // Only positions outside the window are used. With a window at x 100 and width 50, a
      // forwarded move to x 30 is passed on and one to x 120 inside it is dropped.
      if (event.code != 1 || !forwarded || RegionContains(region, x, y)) break;
      if (!PixelZoomPort().PixelZoomExists()) break;
      if (PixelZoomPort().PixelZoomShown()) {
        PixelZoomPort().MagnifyPixelZoom(x, y);
      } else {
        PixelZoomPort().FollowPixelZoom(x, y);
      }
      break;
    }
    case kEventClassRegion:
      if (event.code == 1 && !forwarded) PostPointerCommand(12);
      break;
    case kEventClassNotification:
      if (event.code == kNotifyFront) {
        region.state |= kRegionVisible;
        // The port takes inclusive corners, hence the - 1: x 100 and width 50 end at 149.
        PixelZoomPort().OpenPixelZoom(region.x, region.y, region.x + region.width - 1, region.y + region.height - 1);
      } else if (event.code == kNotifyBack) {
        // The complement is computed as int, so the cast brings the mask back to the 16 bits of
        // the state.
        region.state &= static_cast<std::uint16_t>(~kRegionVisible);
        PixelZoomPort().ClosePixelZoom();
      }
      break;
    default:
      break;
  }
}

void FilterImageSlot(TEventRegion& region, const TEventRecord& event) {
  // Only view kind 0 takes the zoom window along on enter, leave, move and redraw. A click sends
  // it back in any view kind.
  const bool zoomFollows = ImageSlotPort().CurrentViewKind() == 0;
  TEventRegion* zoom = PixelZoomRegionFrom(region);
  switch (event.eventClass) {
    case kEventClassKey:
    case kEventClassPointer:
      if (event.code != 1) break;
      // Posted ahead of completion, so the zoom window is already closed when the input is taken
      // up.
      ForwardNotification(region, zoom, kNotifyBack);
      PostComplete();
      break;
    case kEventClassMove:
      if (event.code != 1) break;
      RefreshCoordinates();
      if (zoomFollows) PostForwarded(region, zoom, event);
      break;
    case kEventClassRegion:
      if (!zoomFollows) break;
      if (event.code == 1) {
        // The window request goes first and the move last, so that the zoom window gets the
        // current position without waiting for the pointer to move.
        PostWindowFor(zoom, 8);
        PostPointerCommand(12);
        ForwardPointerMove(region, zoom);
      } else if (event.code == 2) {
        PostWindowFor(zoom, 9);
      }
      break;
    case kEventClassNotification:
      if (event.code == kNotifyRedraw && zoomFollows) {
        // Front opens the zoom window again over the redrawn slot, and the move after it gives it
        // the position to magnify.
        ForwardNotification(region, zoom, kNotifyFront);
        ForwardPointerMove(region, zoom);
      }
      break;
    default:
      break;
  }
}

}  // namespace

TScreenElementState& ScreenElementState() { return Ctx().State<TScreenElementState>(); }

TElementFilter ElementFilterFor(std::int16_t id) {
  switch (id) {
    case kRegionItemArea: return FilterItemArea;
    case kRegionDrawingArea: return FilterDrawingArea;
    case kRegionSideArea: return FilterSideArea;
    case kRegionBirdsEye: return FilterBirdsEye;
    case kRegionPixelZoom: return FilterPixelZoom;
    case kRegionMacroDialog: return FilterMacroDialog;
    default:
      // The image slots form one run of ids sharing a filter; any other id has none.
      return id >= kRegionFirstImageSlot && id <= kRegionLastImageSlot ? FilterImageSlot : nullptr;
  }
}

void DispatchElement(const TEventRecord& event) {
  TEventRegion* region = event.target;
  if (region == nullptr) return;
  // The shared state is updated before the callback and the filter run, because the filters read
  // the pointer and the held button from it.
  TScreenElementState& s = ScreenElementState();
  // Only the pointer's own events say where it is: a forwarded move already carries it.
  if (event.eventClass == kEventClassMove && event.source == nullptr) {
    s.pointerX = event.data.move.x;
    s.pointerY = event.data.move.y;
  } else if (event.eventClass == kEventClassPointer || event.eventClass == kEventClassButton) {
    // Button events are read through the pointer payload too, so x and y must lie at the same
    // place in both.
    s.pointerX = event.data.pointer.x;
    s.pointerY = event.data.pointer.y;
    if (event.eventClass == kEventClassButton) s.buttonHeld = event.code == 2 ? 1 : 0;
  }
  if ((region->options & kRegionRunsCallback) && region->callback != nullptr) region->callback();
  if (region->options & kRegionRunsFilter) {
    // An id without a filter is accepted even with the option set; the event then ends here.
    if (TElementFilter filter = ElementFilterFor(region->id)) filter(*region, event);
  }
}

std::int16_t ItemAt(int x, int y, int mode) {
  // An open dialog box answers alone: where it has no item the result is 0 and the pane layout is
  // not asked.
  if (MacroDialogPort().MacroDialogOpen()) return MacroDialogPort().MacroDialogItemAt(x, y, mode);
  return ScreenDrawPort().PaneLayoutItemAt(x, y, mode);
}

void DrawItem(std::int16_t code, bool pressed) {
  if (code == 0 || !MacroDialogPort().MacroDialogOpen()) return;
  MacroDialogPort().DrawMacroDialogItem(code, pressed);
}

void ShowItemHint(std::int16_t code) {
  TScreenElementState& s = ScreenElementState();
  // Returns before skipOnce is touched, so the notice waits while hints are off.
  if (!s.hints) return;
  std::string text;
  if (s.skipOnce) {
    text = LoadResourceText(kItemNoticeResource);
    // Used up even if the dialog box's hint replaces the notice below. An empty hint leaves the
    // notice standing.
    s.skipOnce = false;
  }
  if (MacroDialogPort().MacroDialogOpen()) {
    std::string hint = MacroDialogPort().MacroDialogItemHint(code);
    if (!hint.empty()) text = std::move(hint);
  }
  // Called with an empty text as well, when there is neither a notice nor a hint.
  ShowInfoText(text);
}

}  // namespace kv
