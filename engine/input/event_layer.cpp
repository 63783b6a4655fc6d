/*
 * Runs the input wait of the program and the routing behind it. WaitForInputEvent takes records
 * one at a time from the shared queue and hands them to RouteEvent: a record with a target goes
 * straight to that element, one without goes to the handler of its class, whose answer decides
 * which regions get a copy. Handlers record the outcome in the layer's wait state and queue
 * further events, until an input-complete notification without a target ends the wait. Everything
 * works on the one TEventLayer kept in the context, so StartEventLayer must come first; without it
 * the public calls do nothing or answer a neutral value.
 */
#include "engine/input/event_layer.h"

#include <new>

#include "database/ports/engine.h"
#include "engine/feedback/cursor.h"
#include "engine/feedback/cursor_snap.h"
#include "engine/input/event_gate.h"
#include "engine/commands/global_commands.h"
#include "engine/feedback/hit_tests.h"
#include "engine/input/input_read.h"
#include "engine/input/key_buffer.h"
#include "engine/ports/output.h"
#include "engine/ports/display.h"
#include "engine/ports/macro.h"
#include "engine/ports/render.h"
#include "engine/ports/seams.h"
#include "engine/ports/shell.h"
#include "engine/feedback/rubber_band.h"
#include "engine/input/screen_elements.h"
#include "foundation/core/context.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/key_menu.h"

namespace kv {
namespace {

struct TEventLayerHolder {
  std::unique_ptr<TEventLayer> layer;
};
TEventLayerHolder& EventLayerHolder() { return Ctx().State<TEventLayerHolder>(); }

// Delivery bits of a class handler's answer.
constexpr unsigned kLayerDeliverAll = 1;
// The hover and focus bits may be combined. RouteEvent tests kLayerDeliverAll first and ignores
// these two when it is set.
constexpr unsigned kLayerDeliverHover = 2;
constexpr unsigned kLayerDeliverFocus = 4;

// Window event codes.
constexpr std::int16_t kLayerWindowHover = 1;
constexpr std::int16_t kLayerWindowFocus = 2;
constexpr std::int16_t kLayerWindowRebuild = 5;
constexpr std::int16_t kLayerWindowMove = 6;
constexpr std::int16_t kLayerWindowSize = 7;
constexpr std::int16_t kLayerWindowFront = 8;
constexpr std::int16_t kLayerWindowBack = 9;
constexpr std::int16_t kLayerWindowResized = 10;
// Region event codes.
constexpr std::int16_t kLayerRegionEntered = 1;
constexpr std::int16_t kLayerRegionLeft = 2;
constexpr std::int16_t kLayerRegionBeforeChange = 10;
constexpr std::int16_t kLayerRegionAfterChange = 11;
// Notification codes of the focus.
constexpr std::int16_t kLayerFocusGained = 12;
constexpr std::int16_t kLayerFocusLost = 13;

// Dereferences without a test, so it may be used only after EventLayer() was found non-null, as
// RouteEvent does.
TEventLayer& LayerRef() { return *EventLayerHolder().layer; }

// Without a shared queue the record is dropped silently, so handlers need not test for one before
// posting.
void AppendShared(const TEventRecord& record) {
  if (TEventQueue* queue = SharedEventQueue()) EnqueueEvent(*queue, record);
}

// Overtakes everything already queued. Several pushes in a row come out in reverse order, which
// PrepareInputWait relies on.
void PushFrontShared(const TEventRecord& record) {
  if (TEventQueue* queue = SharedEventQueue()) PushFrontEvent(*queue, record);
}

TEventRecord LayerInputComplete() {
  TEventRecord r;
  MakeEvent(r, kEventClassNotification, kNotifyInputComplete);
  return r;
}

// Carries no target, so it passes through HandlePointerCommand before any element sees it. byEnter
// marks a click that stands for the Enter key and later decides the point kind.
TEventRecord LayerPointerCommand(std::int16_t code, std::uint16_t shift, std::int16_t button, std::int16_t x,
                                 std::int16_t y, bool byEnter = false) {
  TEventRecord r;
  MakeEvent(r, kEventClassPointer, code);
  r.data.pointer = {shift, button, x, y, static_cast<std::uint8_t>(byEnter ? 1 : 0)};
  return r;
}

// The node is what the event is about, not its target: the record still goes to HandleWindow,
// which acts on the node.
TEventRecord LayerWindowEvent(std::int16_t code, TEventRegion* node) {
  TEventRecord r;
  MakeEvent(r, kEventClassWindow, code);
  r.data.window.node = node;
  return r;
}

// Code 1 arms the slot, 2 is the alarm firing and 3 disarms it; see HandleAlarm.
void PostLayerAlarm(std::int16_t code, std::int16_t slot) {
  TEventRecord r;
  MakeEvent(r, kEventClassAlarm, code);
  r.data.alarm.slot = slot;
  AppendShared(r);
}

// A region event carrying the node's rectangle, for the node alone.
void SendRegionEvent(TEventRegion* node, std::int16_t code) {
  if (node == nullptr) return;
  TEventRecord r;
  MakeEvent(r, kEventClassRegion, code);
  r.target = node;
  // Two corners, not a corner and a size: a node at (10, 20) that is 30 wide and 40 high gives 10,
  // 20, 40, 60. The values are copied now, so later changes to the node do not alter the queued
  // event.
  r.data.region = {node->x, node->y, node->x + node->width, node->y + node->height};
  AppendShared(r);
}

void SendNotification(TEventRegion* node, std::int16_t code) {
  if (node == nullptr) return;
  TEventRecord r;
  MakeEvent(r, kEventClassNotification, code);
  r.target = node;
  r.data.notification.node = node;
  AppendShared(r);
}

void SendCopyTo(TEventRegion* node, const TEventRecord& event) {
  // A region gets only the classes its mask accepts, so callers may send blindly.
  if (node == nullptr || (node->classMask & event.eventClass) == 0) return;
  TEventRecord copy = event;
  copy.target = node;
  AppendShared(copy);
}

// Visits a region, then its children, then its next sibling. A region that refuses the class does
// not shut off its children, as the mask is tested for each node by itself.
void BroadcastThrough(TEventRegion* list, const TEventRecord& event) {
  for (TEventRegion* node = list; node != nullptr; node = node->next) {
    SendCopyTo(node, event);
    BroadcastThrough(node->firstChild, event);
  }
}

bool DigitizerTakesClicks() {
  return Sys().calibrationRunning != 0 || (Sys().tabletMode != 0 && DigitizerStatePort().DigitizerActive());
}

bool RegionTakesKeys(const TEventRegion* node) { return node != nullptr && (node->classMask & kEventClassKey) != 0; }

void PointerFromEvent(TWaitState& w, const TPointerEventData& p) {
  w.pointerShift = p.shift;
  w.pointerButton = p.button;
  w.pointerX = p.x;
  w.pointerY = p.y;
}

// Goes to the layer's own queue, not the shared one. A firing alarm defers itself again, so in the
// shared queue it would keep the wait busy and the gate would never be reached.
void DeferAlarm(TEventLayer& layer, int slot) {
  TEventRecord r;
  MakeEvent(r, kEventClassAlarm, 2);
  r.data.alarm.slot = static_cast<std::int16_t>(slot);
  EnqueueEvent(*layer.deferred, r);
}

// ---- Class handlers: each answers its delivery bits ------------------------------------------------

unsigned HandleKey(TEventLayer& layer, const TEventRecord& event) {
  if (event.code != 1) return kLayerDeliverHover | kLayerDeliverFocus;
  TWaitState& w = layer.wait;
  const TPointerTracker& t = layer.tracker;
  w.keyShift = event.data.key.shift;
  w.keyCode = event.data.key.key;
  w.resultKind = kWaitKey;
  bool complete = true;
  if (w.keyCode == 13 && w.enterGivesPoint) {
    if (t.hover != nullptr) {
      // Enter over a region is replayed as a button 1 click at the last pointer position, so
      // elements treat it like a real one. The input is not completed here, because the click has
      // yet to be routed.
      AppendShared(LayerPointerCommand(1, w.pointerShift, 1, w.pointerX, w.pointerY, true));
      complete = false;
    } else {
      // With no region under the pointer there is nothing to click, so Enter itself becomes the
      // point; the key code is cleared so that the caller sees no key 13 beside it.
      w.keyCode = 0;
      w.resultKind = kWaitPoint;
      w.pointKind = kPointTyped;
    }
  } else if (w.keyCode == kHardCopyKey) {
    HardCopyPort().ScreenHardCopy();
    return 0;
  }
  // When the hovered or focused region accepts keys it receives a copy of this one, and completing
  // the input is left to what follows from that.
  if (RegionTakesKeys(t.hover) || RegionTakesKeys(t.focus)) complete = false;
  // Placed at the front so that the wait ends with this key; events queued behind it stay for the
  // next wait and cannot overwrite the answer.
  if (complete) PushFrontShared(LayerInputComplete());
  return kLayerDeliverHover | kLayerDeliverFocus;
}

// Code 2 stores a key for later and also makes it the current one; code 1 posts the stored key
// again as a key event.
unsigned HandleKeyMemory(TEventLayer& layer, const TEventRecord& event) {
  TWaitState& w = layer.wait;
  if (event.code == 1) {
    PostKeyEvent(w.rememberedShift, w.rememberedKey);
  } else if (event.code == 2) {
    w.keyShift = w.rememberedShift = event.data.keyMemory.shift;
    w.keyCode = w.rememberedKey = event.data.keyMemory.key;
  }
  return kLayerDeliverHover | kLayerDeliverFocus;
}

// Code 1 is a complete click and sets a point as the provisional answer. The other codes only
// steer the cursor and reach no element.
unsigned HandlePointerCommand(TEventLayer& layer, const TEventRecord& event) {
  TWaitState& w = layer.wait;
  const TPointerEventData& p = event.data.pointer;
  TScreenCursorPort& cursor = ScreenCursorPort();
  switch (event.code) {
    case 1: {
      cursor.MoveCursor(p.x, p.y);
      w.keyCode = 0;
      PointerFromEvent(w, p);
      w.resultKind = kWaitPoint;
      w.pointKind = p.byEnter ? kPointTyped : kPointByPointer;
      if (p.button == 1) {
        // While the digitizer takes the clicks, a button 1 click ends the input at once and is
        // neither delivered to a region nor allowed to move the focus.
        if (DigitizerTakesClicks()) {
          AppendShared(LayerInputComplete());
          return 0;
        }
        if (TEventRegion* under = RegionAt(layer.tracker.roots, p.x, p.y)) {
          // A click on a region that cannot hold the focus takes it away from the present holder.
          // A click outside all regions leaves the focus alone.
          AppendShared(LayerWindowEvent(kLayerWindowFocus, (under->state & kRegionFocusable) ? under : nullptr));
        }
      } else if (p.button == 3) {
        // A right click goes on as a key. When that key is routed, HandleKey replaces the point
        // result set above with kWaitKey.
        PostKeyEvent(0, kRightClickKey);
        return 0;
      }
      return kLayerDeliverHover;
    }
    case 10: cursor.HideCursor(); break;
    case 11: cursor.ShowCursor(); break;
    case 12: {
      const std::int16_t shape = cursor.CursorShapeAt(p.x, p.y);
      cursor.SetCursorShape(shape, shape == 0 || (shape >= 7 && shape <= 10));
      break;
    }
    case 20: cursor.SetCursorShape(6, false); break;
    case 21: cursor.SetCursorShape(1, false); break;
    case 22: cursor.SetCursorShape(0, true); break;
    default: break;
  }
  return 0;
}

// Code 2 is a press and code 1 a release. The press is remembered with the hovered region, and a
// click is made only if the release finds the same region hovered.
unsigned HandleButton(TEventLayer& layer, const TEventRecord& event) {
  TWaitState& w = layer.wait;
  const TPointerEventData& p = event.data.button;
  ScreenCursorPort().MoveCursor(p.x, p.y);
  PointerFromEvent(w, p);
  std::int16_t button = p.button;
  if (event.code == 2) {
    w.pressShift = p.shift;
    w.pressButton = p.button;
    w.pressX = p.x;
    w.pressY = p.y;
    w.pressedNode = layer.tracker.hover;
    if (TEventRegion* pressed = w.pressedNode) {
      if (p.button == 3 && pressed->items != nullptr) DrawItem(kRightClickKey, true);
      if (pressed->extraOptions & 1) {
        Sys().echoKind = 3;
        ScreenCursorPort().SetRectangleEcho(pressed->sizeX, pressed->sizeY);
      }
    }
  } else if (event.code == 1) {
    // From here on the button of the press counts, both for the click and for the digitizer test
    // below.
    button = w.pressButton;
    if (p.button == 3 && w.pressedNode != nullptr && w.pressedNode->items != nullptr) DrawItem(kRightClickKey, false);
    // Two null pointers also match, so pressing and releasing outside all regions still makes a
    // click. The click takes shift and button from the press but its position from the release.
    if (w.pressedNode == layer.tracker.hover) {
      AppendShared(LayerPointerCommand(1, w.pressShift, w.pressButton, p.x, p.y));
    }
    // Ends a capture too: the hover test in HandleWindow looks at the state of the pressed region.
    w.pressedNode = nullptr;
  }
  // Only the raw button event is withheld from the region; a click posted above stays in the queue
  // and meets the same digitizer test there.
  if (button == 1 && DigitizerTakesClicks()) return 0;
  return kLayerDeliverHover;
}

unsigned HandleMove(TEventLayer& layer, const TEventRecord& event) {
  if (event.code != 1) return kLayerDeliverHover;
  const TMoveEventData& m = event.data.move;
  ScreenCursorPort().MoveCursor(m.x, m.y);
  layer.wait.pointerX = m.x;
  layer.wait.pointerY = m.y;
  // Only queues a hover change, so this move is still delivered to the region that was hovered
  // before it.
  TrackPointer(m.x, m.y);
  // Asks for slot 2 to be armed on every move. ArmAlarm ignores the request while the slot is
  // armed, so a run of moves leaves one alarm.
  PostLayerAlarm(1, 2);
  return kLayerDeliverHover;
}

unsigned HandleTimer(TEventLayer& layer, const TEventRecord& event) {
  if (event.code == 1) {
    if (layer.alarms.autosaveCheck) AutosavePort().CheckAutosave();
    if (layer.alarms.timerAlarm) PostLayerAlarm(1, 1);
  }
  return kLayerDeliverAll;
}

// The front node of the list the node is in gets a notification as well as the node.
void MoveInSiblingList(TEventLayer& layer, TEventRegion& node, bool front) {
  TEventRegion*& list = SiblingListOf(layer.tracker.roots, node);
  if (front) {
    // Must be read before the reordering, since list is a reference to the head and names the new
    // front afterwards.
    TEventRegion* oldFront = list;
    BringRegionToFront(list, node);
    SendNotification(oldFront, kNotifyBack);
    SendNotification(&node, kNotifyFront);
  } else {
    SendRegionToBack(list, node);
    SendNotification(&node, kNotifyBack);
    SendNotification(list, kNotifyFront);
  }
}

unsigned HandleWindow(TEventLayer& layer, const TEventRecord& event) {
  TEventRegion* node = event.data.window.node;
  TWaitState& w = layer.wait;
  switch (event.code) {
    case kLayerWindowHover: {
      // Capture lasts from press to release. Meanwhile the hover cannot pass to another region,
      // but a null node still clears it.
      const bool captured = w.pressedNode != nullptr && (w.pressedNode->state & kRegionCaptures);
      if (node == nullptr || ((node->state & kRegionHoverable) && !captured)) SetHover(node);
      break;
    }
    case kLayerWindowFocus: SetFocus(node); break;
    case kLayerWindowRebuild:
      // The rectangles must be current before TrackPointer, whose hit test finds the region under
      // a pointer that may not have moved at all.
      UpdateRegionRects(layer.tree);
      layer.tracker.roots = layer.tree.roots;
      TrackPointer(w.pointerX, w.pointerY);
      SendNotification(layer.tracker.hover, kNotifyRedraw);
      SendNotification(layer.tracker.focus, kNotifyRedraw);
      break;
    case kLayerWindowMove:
    case kLayerWindowSize:
      if (node == nullptr) break;
      // Both events are queued with their own copy of the rectangle. Moving a node at x 10, width
      // 30, by dx 5 sends 10 to 40 as the state before and 15 to 45 as the state after.
      SendRegionEvent(node, kLayerRegionBeforeChange);
      if (event.code == kLayerWindowMove) {
        node->x += event.data.window.dx;
        node->y += event.data.window.dy;
      } else {
        node->width = event.data.window.width;
        node->height = event.data.window.height;
      }
      SendRegionEvent(node, kLayerRegionAfterChange);
      break;
    case kLayerWindowFront:
    case kLayerWindowBack:
      if (node != nullptr) MoveInSiblingList(layer, *node, event.code == kLayerWindowFront);
      break;
    case kLayerWindowResized:
      // Routed directly instead of queued, so that the regions are laid out anew before the screen
      // is refreshed.
      RouteEvent(LayerWindowEvent(kLayerWindowRebuild, nullptr));
      ScreenLayoutPort().RefreshScreen(event.data.window.refreshFlags);
      break;
    default: break;
  }
  return 0;
}

// Serves slots 1 and 2 only. A firing alarm renews itself for as long as its condition holds, and
// otherwise disarms its slot so that it can be armed again.
unsigned HandleAlarm(TEventLayer& layer, const TEventRecord& event) {
  const int slot = event.data.alarm.slot;
  if (slot != 1 && slot != 2) return 0;
  switch (event.code) {
    case 1: ArmAlarm(slot); break;
    case 2:
      if (slot == 1 && layer.alarms.timerAlarm) {
        DeferAlarm(layer, slot);
      } else if (slot == 2 && ImageSlotPort().RasterEditingOn()) {
        BirdsEyeWindowPort().BirdsEyePointer(layer.wait.pointerX, layer.wait.pointerY);
        // The slot stays armed while it renews itself, which keeps ArmAlarm from adding a second
        // record for it.
        DeferAlarm(layer, slot);
      } else {
        DisarmAlarm(slot);
      }
      break;
    case 3: DisarmAlarm(slot); break;
    default: break;
  }
  return 0;
}

unsigned HandleClass(TEventLayer& layer, const TEventRecord& event) {
  switch (event.eventClass) {
    case kEventClassKey: return HandleKey(layer, event);
    case kEventClassKeyMemory: return HandleKeyMemory(layer, event);
    case kEventClassPointer: return HandlePointerCommand(layer, event);
    case kEventClassButton: return HandleButton(layer, event);
    case kEventClassMove: return HandleMove(layer, event);
    case kEventClassTimer: return HandleTimer(layer, event);
    case kEventClassWindow: return HandleWindow(layer, event);
    case kEventClassNotification: return kLayerDeliverHover | kLayerDeliverFocus;
    case kEventClassAlarm: return HandleAlarm(layer, event);
    default: return 0;  // region events and cleared records
  }
}

// The idle wait's tick test. An edit made before a pause must reach an autosave though no input
// comes: a tick ends the gate's wait when an autosave is due, the loop routes the timer event (which
// runs the check) and waits again, its wait state untouched. Every other tick waits in the queue.
bool TickEndsInputWait() {
  const TEventLayer* layer = EventLayer();
  return layer != nullptr && layer->alarms.autosaveCheck && AutosavePort().AutosaveDue();
}

// Returns true when the event was the input-complete notification.
bool RouteAndCheck(const TEventRecord& event) {
  // Routing comes before the test, so elements that accept notifications are sent their copies
  // even of the event that ends the wait. Such copies have a target and so never count as
  // completion themselves.
  RouteEvent(event);
  return event.target == nullptr && event.eventClass == kEventClassNotification && event.code == kNotifyInputComplete;
}

// Clears what the last wait left behind and queues the opening events. The remembered pointer
// position is kept, because Enter may need it before the pointer moves.
void PrepareInputWait(TEventLayer& layer, std::uint8_t wanted) {
  TWaitState& w = layer.wait;
  w.keyCode = 0;
  w.pointerButton = 0;
  w.pointKind = kPointTyped;
  MacroDialogAreaPort().ClearMacroDialogItemHit();
  w.enterGivesPoint = wanted == 0 ? 1 : 0;
  w.hints = 1;
  ScreenElementState().hints = true;
  // Remembered for the whole wait: FinishInputWait must hide the cursor exactly when it was shown
  // here, whatever the key buffer holds by then.
  w.keysWereWaiting = KeyWaiting() ? 1 : 0;
  const bool showCursor = w.cursorOn && !w.keysWereWaiting;
  if (showCursor) {
    // Front pushes come out last first: the rebuild is routed, then code 11 shows the cursor, then
    // code 12 sets its shape. With keys already waiting none of the three is queued, so
    // typed-ahead keys are answered without the cursor appearing.
    PushFrontShared(LayerPointerCommand(12, w.pointerShift, w.pointerButton, w.pointerX, w.pointerY));
    PushFrontShared(LayerPointerCommand(11, w.pointerShift, w.pointerButton, w.pointerX, w.pointerY));
  }
  if (!w.keysWereWaiting) PushFrontShared(LayerWindowEvent(kLayerWindowRebuild, nullptr));
  w.context = w.cursorOn ? kWaitContextCursor : kWaitContext;
}

void FinishInputWait(TEventLayer& layer) {
  TWaitState& w = layer.wait;
  if (w.cursorOn && !w.keysWereWaiting) {
    // Routed directly because the loop has ended and a queued event would wait until the next
    // input.
    RouteEvent(LayerPointerCommand(10, w.pointerShift, w.pointerButton, w.pointerX, w.pointerY));
  }
  TSystemVariables& sys = Sys();
  ScreenLayoutPort().PointerToWorld(w.pointerX, w.pointerY, sys.rawPoint);
  SnapCursorPoint();
  // Copied from rawPoint only after SnapCursorPoint has run, so the order of these steps matters
  // for commands that read either point.
  for (int i = 0; i < 3; ++i) sys.cursorPoint[i] = sys.rawPoint[i];
  sys.lastButton = w.pointerButton;
}

// An unwound command leaves no rubber band behind and the command level back at 0.
class TLayerAbortResets final : public TAbortResetsPort {
 public:
  // The kv:: qualifier is needed: without it the name would find this method and call itself
  // without end.
  void ResetCursorEcho() override { kv::ResetCursorEcho(); }
  void ResetCommandLevel() override { kv::ResetCommandLevel(); }
};
TLayerAbortResets layerAbortResets;

// The engine's own answers to the lower folders, installed with the layer unless a test put its
// fake there first, and given back only when they are still ours.
void InstallLayerServices() {
  // Installed unconditionally, unlike the two ports below, which are replaced only while they are
  // on their default.
  InstallInputEventPort(&LayerInputPort());
  StartCursor();
  if (PortOnDefault<TEntityWindowPort>()) InstallEntityWindowPort(&ViewEntityWindow());
  if (PortOnDefault<TAbortResetsPort>()) InstallAbortResetsPort(&layerAbortResets);
}

void RemoveLayerServices() {
  if (&InputEventPort() == &LayerInputPort()) InstallInputEventPort(nullptr);
  StopCursor();
  if (&EntityWindowPort() == &ViewEntityWindow()) InstallEntityWindowPort(nullptr);
  if (&AbortResetsPort() == &layerAbortResets) InstallAbortResetsPort(nullptr);
}

}  // namespace

bool StartEventLayer(TEventGate* gate) {
  // A second start discards the running layer and its queued events, so pointers taken from
  // EventLayer() before it are no longer valid.
  StopEventLayer();
  if (!CreateSharedEventQueue()) return false;
  // The non-throwing form lets a failed allocation reach the test below, which frees the shared
  // queue again before answering false.
  std::unique_ptr<TEventLayer> layer(new (std::nothrow) TEventLayer);
  if (layer) layer->deferred = CreateEventQueue();
  if (!layer || !layer->deferred) {
    FreeSharedEventQueue();
    return false;
  }
  // Held as a plain pointer and not owned, so the gate must outlive the layer.
  layer->gate = gate;
  BuildRegionTree(layer->tree);
  layer->tracker.roots = layer->tree.roots;
  EventLayerHolder().layer = std::move(layer);
  InstallLayerServices();
  return true;
}

void StopEventLayer() {
  if (!EventLayerHolder().layer) return;
  // The ports are given back while the layer still exists, then the layer and the shared queue go.
  // With no layer the call does nothing, so it may be repeated.
  RemoveLayerServices();
  EventLayerHolder().layer.reset();
  FreeSharedEventQueue();
}

TEventLayer* EventLayer() { return EventLayerHolder().layer.get(); }

std::int16_t LastPointKind() {
  const TEventLayer* layer = EventLayer();
  return layer != nullptr && layer->wait.resultKind == kWaitPoint ? layer->wait.pointKind : kPointTyped;
}

void RouteEvent(const TEventRecord& event) {
  // The copies made by the send functions come back here on a later turn of the loop. Having a
  // target, they skip the class handlers, so an event changes the wait state once however many
  // regions receive it.
  if (event.target != nullptr) {
    DispatchElement(event);
    return;
  }
  if (!EventLayer()) return;
  TEventLayer& layer = LayerRef();
  const unsigned delivery = HandleClass(layer, event);
  if (delivery & kLayerDeliverAll) {
    BroadcastEvent(event);
    return;
  }
  if (delivery & kLayerDeliverHover) SendToHover(event);
  if (delivery & kLayerDeliverFocus) SendToFocus(event);
}

void BroadcastEvent(const TEventRecord& event) {
  if (TEventLayer* layer = EventLayer()) BroadcastThrough(layer->tracker.roots, event);
}

void SendToHover(const TEventRecord& event) {
  if (TEventLayer* layer = EventLayer()) SendCopyTo(layer->tracker.hover, event);
}

void SendToFocus(const TEventRecord& event) {
  if (TEventLayer* layer = EventLayer()) SendCopyTo(layer->tracker.focus, event);
}

std::string_view ElementHelpTopic() {
  const TEventLayer* layer = EventLayer();
  if (layer == nullptr) return {};
  for (const TEventRegion* node = layer->tracker.hover; node != nullptr; node = node->parent) {
    // The test is for null only, so an inner region can hide the topic of its container by setting
    // an empty one.
    if (node->helpTopic != nullptr) return node->helpTopic;
  }
  return {};
}

// Calling it with the region already hovered sends nothing. SendRegionEvent ignores null, so
// coming from or going to no region sends just one of the two events.
void SetHover(TEventRegion* node) {
  TEventLayer* layer = EventLayer();
  if (layer == nullptr || node == layer->tracker.hover) return;
  SendRegionEvent(layer->tracker.hover, kLayerRegionLeft);
  layer->tracker.hover = node;
  SendRegionEvent(node, kLayerRegionEntered);
}

void SetFocus(TEventRegion* node) {
  TEventLayer* layer = EventLayer();
  if (layer == nullptr || node == layer->tracker.focus) return;
  SendNotification(layer->tracker.focus, kLayerFocusLost);
  // Changed between the two notifications, which are only queued: by the time an element handles
  // the loss, the focus already names the new region.
  layer->tracker.focus = node;
  if (node != nullptr && (node->state & kRegionFocusable)) SendNotification(node, kLayerFocusGained);
}

void TrackPointer(int x, int y) {
  TEventLayer* layer = EventLayer();
  if (layer == nullptr) return;
  TEventRegion* under = RegionAt(layer->tracker.roots, x, y);
  // Queues the change instead of calling SetHover, so that HandleWindow can apply the hoverable
  // and capture rules first.
  if (under != layer->tracker.hover) AppendShared(LayerWindowEvent(kLayerWindowHover, under));
}

void ArmAlarm(int slot) {
  TEventLayer* layer = EventLayer();
  // Slots run from 1 to kAlarmSlots, which is why the flag array has one entry more; slot 10 is
  // ignored. The armed flag keeps repeated calls from deferring a second record.
  if (layer == nullptr || slot < 1 || slot > kAlarmSlots || layer->alarms.armed[slot]) return;
  layer->alarms.armed[slot] = 1;
  DeferAlarm(*layer, slot);
}

void DisarmAlarm(int slot) {
  TEventLayer* layer = EventLayer();
  if (layer == nullptr || slot < 1 || slot > kAlarmSlots) return;
  // Only the flag is cleared; a record already deferred stays queued. Arming slot 3, disarming it
  // and arming it again therefore leaves two records.
  layer->alarms.armed[slot] = 0;
}

void SetTimerAlarm(bool on) {
  if (TEventLayer* layer = EventLayer()) layer->alarms.timerAlarm = on ? 1 : 0;
}

bool TimerAlarm() {
  const TEventLayer* layer = EventLayer();
  return layer != nullptr && layer->alarms.timerAlarm != 0;
}

// Each turn serves the first source that has something: the shared queue, then one key from the
// buffer, and only then the deferred alarms and the gate, which may block.
std::int16_t WaitForInputEvent(std::uint8_t wanted, std::int16_t& key, std::int16_t& x, std::int16_t& y,
                               std::int16_t& button) {
  key = x = y = button = 0;
  TEventLayer* layer = EventLayer();
  if (layer == nullptr || SharedEventQueue() == nullptr) return kWaitNoEvent;
  // The loop keeps this reference and the layer pointer throughout, so nothing routed inside the
  // wait may stop or restart the layer.
  TEventQueue& queue = *SharedEventQueue();
  PrepareInputWait(*layer, wanted);
  bool complete = false;
  while (!complete) {
    TEventRecord event;
    if (DequeueEvent(queue, event)) {
      complete = RouteAndCheck(event);
      continue;
    }
    // Keys are taken one at a time and only when the queue is empty. With 65 and 66 in the buffer,
    // this wait answers 65 and the next one 66.
    if (KeyWaiting()) {
      TEventRecord keyEvent;
      MakeEvent(keyEvent, kEventClassKey, 1);
      keyEvent.data.key.key = TakeKey();
      PushFrontEvent(queue, keyEvent);
      continue;
    }
    // Alarms join the shared queue only on an idle turn. The queue was empty just before, so each
    // deferred record fires at most once per pass, even if it defers itself again.
    TEventRecord deferred;
    while (DequeueEvent(*layer->deferred, deferred)) EnqueueEvent(queue, deferred);
    // The menu a mode set up without showing it (a question's answers) is shown before the user
    // is asked: nothing else would paint it while the program waits.
    RefreshKeyMenuIfPending();
    // A blocking wait that posted nothing means no message can come any more: waiting again
    // would spin, so the wait gives up with whatever the queue still holds kept for the next one.
    if (layer->gate == nullptr || layer->gate->WaitForQueuedEvents(true, TickEndsInputWait) == 0) return kWaitNoEvent;
  }
  // Reached only by a completed input; when the gate gives up, the return above leaves the system
  // variables as they were and the output arguments at zero.
  FinishInputWait(*layer);
  const TWaitState& w = layer->wait;
  key = w.keyCode;
  x = w.pointerX;
  y = w.pointerY;
  button = w.pointerButton;
  return w.resultKind;
}

}  // namespace kv
