#pragma once
// The screen-element event layer: the region tree, the pointer tracker (hover and focus), the
// router that takes events from the shared queue one at a time through the class handlers and the
// element filters, the alarms, and the input wait that runs the router until an input-complete
// notification comes through. The wait is the one path by which the mode engine receives input.
//
// Main thread only. The layer lives from StartEventLayer to StopEventLayer (or the context's reset);
// its nodes never move, so events in the queue may refer to them meanwhile.
#include <cstdint>
#include <memory>
#include <string_view>

#include "engine/input/event_queue.h"
#include "engine/input/region_tree.h"

namespace kv {

class TEventGate;

// Result kinds of the wait; kWaitNoEvent when no event can come any more.
inline constexpr std::int16_t kWaitNoEvent = 0;
inline constexpr std::int16_t kWaitPoint = 1;
inline constexpr std::int16_t kWaitKey = 2;

// The key that makes a hard copy of the screen, and what a right click types (Shift+F10).
inline constexpr std::int16_t kHardCopyKey = 422;
inline constexpr std::int16_t kRightClickKey = 349;

// The input contexts of a wait: without and with the crosshair shown.
inline constexpr std::int16_t kWaitContext = 577;
inline constexpr std::int16_t kWaitContextCursor = 601;

inline constexpr int kAlarmSlots = 9;

// How the last point came: Enter at the cursor (whether or not it stood for a click on an
// element), or a button of the pointer.
inline constexpr std::int16_t kPointTyped = 1;
inline constexpr std::int16_t kPointByPointer = 2;

struct TWaitState {
  std::uint16_t keyShift = 0;
  std::int16_t keyCode = 0;
  std::uint16_t rememberedShift = 0;
  std::int16_t rememberedKey = 0;
  std::uint16_t pointerShift = 0;
  std::int16_t pointerButton = 0;
  std::int16_t pointerX = 0;  // window pixels, y upward
  std::int16_t pointerY = 0;
  std::uint16_t pressShift = 0;
  std::int16_t pressButton = 0;
  std::int16_t pressX = 0;
  std::int16_t pressY = 0;
  std::int16_t resultKind = 0;
  std::uint8_t enterGivesPoint = 0;
  std::uint8_t cursorOn = 0;
  std::uint8_t keysWereWaiting = 0;
  std::uint8_t hints = 0;
  // The kind of the point the last wait gave (kPointTyped, kPointByPointer).
  std::int16_t pointKind = 0;
  TEventRegion* pressedNode = nullptr;
  std::int16_t context = kWaitContext;
};

struct TAlarmFlags {
  std::uint8_t timerAlarm = 0;
  std::uint8_t autosaveCheck = 1;
  std::uint8_t armed[kAlarmSlots + 1] = {};  // numbered from 1
};

struct TPointerTracker {
  TEventRegion* focus = nullptr;
  TEventRegion* hover = nullptr;
  TEventRegion* roots = nullptr;
};

struct TEventLayer {
  TRegionTree tree;
  TPointerTracker tracker;
  TWaitState wait;
  TAlarmFlags alarms;
  // Alarm events held back until the input wait goes idle.
  std::unique_ptr<TEventQueue> deferred;
  TEventGate* gate = nullptr;
};

// Creates the shared queue and the layer's records and builds the tree; false when memory is short
// (nothing is left half made). The gate is what the idle wait turns; nullptr: no window, so an idle
// wait answers no event. From then on the engine reads its input through the layer
// (LayerInputPort); the stop gives the input port back to its stand-in.
bool StartEventLayer(TEventGate* gate);
void StopEventLayer();
// nullptr before the start.
TEventLayer* EventLayer();

// Waits until a routed event completes the input. `wanted` is TInputEvent's byte (0: Enter gives a
// point at the cursor). Returns kWaitPoint or kWaitKey, or kWaitNoEvent when the layer is not
// started or the event source is closed (a headless script used up). Timer ticks wait in the queue
// for the next input, except a tick at which an autosave is due: it is routed at once (the check
// runs) and the wait goes on as it was.
std::int16_t WaitForInputEvent(std::uint8_t wanted, std::int16_t& key, std::int16_t& x, std::int16_t& y,
                               std::int16_t& button);

void RouteEvent(const TEventRecord& event);

// The kind of the point the last input wait gave (kPointTyped or kPointByPointer); kPointTyped
// before the layer starts and after a wait that gave a key. A command that treats a click and Enter
// alike reads the button word of the system variables instead.
std::int16_t LastPointKind();

void SetHover(TEventRegion* node);
void SetFocus(TEventRegion* node);
void TrackPointer(int x, int y);
// A copy with its target for every node of the tree that accepts the class.
void BroadcastEvent(const TEventRecord& event);
// A copy for the hover (focus) node, when there is one that accepts the class.
void SendToHover(const TEventRecord& event);
void SendToFocus(const TEventRecord& event);

// The help topic of the screen element under the pointer: the topic of the hovered region or of
// the nearest region containing it that carries one; empty before the layer starts and while none
// sets one.
std::string_view ElementHelpTopic();

void ArmAlarm(int slot);
void DisarmAlarm(int slot);
void SetTimerAlarm(bool on);
bool TimerAlarm();

}  // namespace kv
