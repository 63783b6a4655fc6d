#pragma once
// The event queue: a ring of fixed-size event records into which the event gate posts keys,
// pointer events, timer ticks and window events, and into which the screen-element layer posts
// the events it derives from them. The mode engine never reads it directly; it reads through the
// input wait.
//
// One queue is shared by the gate and the screen-element layer; the layer's start-up creates it
// (CreateSharedEventQueue) and the Post* functions below feed it. Other owners (the cursor state's
// deferred events) make their own with CreateEventQueue.
#include <cstdint>
#include <memory>
#include <type_traits>

namespace kv {

// A node of the screen-element layer's region tree.
struct TEventRegion;

// The event classes, one bit each.
inline constexpr std::uint16_t kEventClassKey = 1;
inline constexpr std::uint16_t kEventClassKeyMemory = 2;
inline constexpr std::uint16_t kEventClassPointer = 4;
inline constexpr std::uint16_t kEventClassButton = 8;
inline constexpr std::uint16_t kEventClassMove = 16;
inline constexpr std::uint16_t kEventClassRegion = 32;
inline constexpr std::uint16_t kEventClassTimer = 64;
inline constexpr std::uint16_t kEventClassWindow = 128;
inline constexpr std::uint16_t kEventClassNotification = 256;
inline constexpr std::uint16_t kEventClassAlarm = 512;

// Key (code 1; the item elements also use 10 entered, 11 left, 12 show the hint, with the item
// code as key) and key memory (code 1 replay the remembered key, 2 remember this one).
struct TKeyEventData {
  std::uint16_t shift;
  std::int16_t key;
};
// Pointer command (code 1 click, 10 hide, 11 show, 12 choose the shape, 20..22 shapes 6, 1, 0) and
// button (code 2 press, 1 release). `byEnter` marks the click that Enter at the cursor stands for:
// the elements take it as a click, while the point's kind stays typed.
struct TPointerEventData {
  std::uint16_t shift;
  std::int16_t button;
  std::int16_t x;
  std::int16_t y;
  std::uint8_t byEnter;
};
struct TMoveEventData {
  std::int16_t x;
  std::int16_t y;
};
// The node's rectangle: code 1 pointer entered, 2 left, 10 before and 11 after a move or resize.
struct TRegionEventData {
  std::int32_t x1;
  std::int32_t y1;
  std::int32_t x2;
  std::int32_t y2;
};
struct TTimerEventData {
  std::uint32_t ticks;
};
struct TWindowEventData {
  TEventRegion* node;
  std::int32_t dx;
  std::int32_t dy;
  std::int32_t width;
  std::int32_t height;
  std::uint16_t refreshFlags;
};
struct TNotificationEventData {
  TEventRegion* node;
};
struct TAlarmEventData {
  std::int16_t slot;
};

// The class-specific part of a record; the class says which member holds it. The members are plain
// aggregates (default initialisers in them would delete the union's constructor): `= {}` clears one.
union TEventData {
  TKeyEventData key = {};
  TKeyEventData keyMemory;
  TPointerEventData pointer;
  TPointerEventData button;
  TMoveEventData move;
  TRegionEventData region;
  TTimerEventData timer;
  TWindowEventData window;
  TNotificationEventData notification;
  TAlarmEventData alarm;
};

struct TEventRecord {
  TEventRegion* source = nullptr;  // the node an event is about, when one node sends about another
  TEventRegion* target = nullptr;  // none until the event is routed
  std::int16_t code = 0;
  std::uint16_t eventClass = 0;    // one kEventClass* bit; 0 a cleared record
  TEventData data;
};
static_assert(std::is_trivially_copyable_v<TEventRecord>, "records are copied by value");

// Clears the references, sets class and code and clears exactly the data of that class. A class
// that is not one of the ten leaves the record at class 0, code 0.
void MakeEvent(TEventRecord& record, std::uint16_t eventClass, std::int16_t code);

inline constexpr int kEventQueueSlots = 32;

struct TEventQueue {
  TEventRecord slots[kEventQueueSlots];
  std::int16_t count = 0;
  std::int16_t head = 0;  // the slot read next; slot indices wrap modulo kEventQueueSlots
};

// A new empty queue, or nullptr when memory is short.
std::unique_ptr<TEventQueue> CreateEventQueue();
void ClearEventQueue(TEventQueue& queue);
bool IsQueueEmpty(const TEventQueue& queue);
bool IsQueueFull(const TEventQueue& queue);
// Appends a copy; false when the queue is full.
bool EnqueueEvent(TEventQueue& queue, const TEventRecord& record);
// Puts a copy before the head, so that it is read next; false when the queue is full.
bool PushFrontEvent(TEventQueue& queue, const TEventRecord& record);
// Takes the head record; false with a cleared record when the queue is empty.
bool DequeueEvent(TEventQueue& queue, TEventRecord& record);
// The slot of the first waiting record of that class and code, in reading order; false and -1
// when there is none.
bool FindEvent(const TEventQueue& queue, std::uint16_t eventClass, std::int16_t code, int& index);
// Slot access: the index is taken modulo kEventQueueSlots and must name a waiting record; a
// negative index never does. Otherwise false (and the read record is cleared).
bool ReadEventAt(const TEventQueue& queue, int index, TEventRecord& record);
bool WriteEventAt(TEventQueue& queue, int index, const TEventRecord& record);

// ---- The shared queue ------------------------------------------------------------------------
// Made empty by CreateSharedEventQueue (false when memory is short; the layer's start-up then
// fails), gone after FreeSharedEventQueue. Without it every post is dropped.
bool CreateSharedEventQueue();
void FreeSharedEventQueue();
TEventQueue* SharedEventQueue();

// Each makes its record and enqueues it into the shared queue; a full queue drops it, silently
// to the poster (the result says whether it went in).
bool PostKeyEvent(std::uint16_t shift, std::int16_t key);
bool PostButtonEvent(std::int16_t x, std::int16_t y, std::int16_t button, std::uint16_t shift, bool released);
bool PostMoveEvent(std::int16_t x, std::int16_t y);
bool PostWindowEvent(std::uint16_t refreshFlags);
// A waiting timer event counts one more tick rather than taking a second slot.
bool PostTimerEvent(std::uint32_t ticks);
// Empties the shared queue (End and Del do this).
void FlushEventQueue();

}  // namespace kv
