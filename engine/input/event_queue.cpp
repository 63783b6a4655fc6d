/*
 * Keeps waiting event records in a ring described by a head slot and a count, so the tail is
 * computed and no record moves when another enters or leaves. A post builds its record with
 * MakeEvent and appends it to the queue held in the context; a timer post first looks for a
 * waiting tick to update in place. Readers take records from the head or address slots directly,
 * and a slot number stays good only while its record waits.
 */
#include "engine/input/event_queue.h"

#include <new>

#include "foundation/core/context.h"

namespace kv {
namespace {

// The remainder of a negative number is negative in C++, so callers add kEventQueueSlots before
// subtracting and refuse negative indices beforehand.
constexpr int Wrap(int index) { return index % kEventQueueSlots; }

// The shared queue is engine state: it lives in the context, not in the system record, because
// its records refer to engine types.
struct TSharedQueueState {
  std::unique_ptr<TEventQueue> queue;
};

TSharedQueueState& Shared() { return Ctx().State<TSharedQueueState>(); }

bool Post(const TEventRecord& record) {
  TEventQueue* queue = Shared().queue.get();
  return queue && EnqueueEvent(*queue, record);
}

// True when slot index (0..31) holds a waiting record, counted circularly from the head.
bool IsOccupied(const TEventQueue& queue, int index) {
  // With head 30 and count 4, slot 1 lies (1 - 30 + 32) % 32 = 3 places on and is occupied; slot 2
  // lies 4 on and is not.
  return Wrap(index - queue.head + kEventQueueSlots) < queue.count;
}

}  // namespace

void MakeEvent(TEventRecord& record, std::uint16_t eventClass, std::int16_t code) {
  // Class and code stay 0 until the switch accepts the class; an unknown one returns early with
  // its data untouched.
  record.source = nullptr;
  record.target = nullptr;
  record.code = 0;
  record.eventClass = 0;
  TEventData& d = record.data;
  // Assigning a whole member also makes it the union's active one, so callers may then set single
  // fields of it.
  switch (eventClass) {
    case kEventClassKey: d.key = {}; break;
    case kEventClassKeyMemory: d.keyMemory = {}; break;
    case kEventClassPointer: d.pointer = {}; break;
    case kEventClassButton: d.button = {}; break;
    case kEventClassMove: d.move = {}; break;
    case kEventClassRegion: d.region = {}; break;
    case kEventClassTimer: d.timer = {}; break;
    case kEventClassWindow: d.window = {}; break;
    case kEventClassNotification: d.notification = {}; break;
    case kEventClassAlarm: d.alarm = {}; break;
    default: return;
  }
  record.eventClass = eventClass;
  record.code = code;
}

std::unique_ptr<TEventQueue> CreateEventQueue() {
  return std::unique_ptr<TEventQueue>(new (std::nothrow) TEventQueue{});
}

void ClearEventQueue(TEventQueue& queue) {
  // Old records stay in their slots, but with count 0 no read reaches them.
  queue.count = 0;
  queue.head = 0;
}

bool IsQueueEmpty(const TEventQueue& queue) { return queue.count < 1; }

bool IsQueueFull(const TEventQueue& queue) { return queue.count > kEventQueueSlots - 1; }

bool EnqueueEvent(TEventQueue& queue, const TEventRecord& record) {
  if (IsQueueFull(queue)) return false;
  // Head 30 with 3 waiting puts the new record in slot 33 % 32 = 1.
  queue.slots[Wrap(queue.head + queue.count)] = record;
  ++queue.count;
  return true;
}

bool PushFrontEvent(TEventQueue& queue, const TEventRecord& record) {
  if (IsQueueFull(queue)) return false;
  // Adding 31 steps back one slot without going negative: head 0 becomes 31.
  queue.head = static_cast<std::int16_t>(Wrap(queue.head + kEventQueueSlots - 1));
  queue.slots[queue.head] = record;
  ++queue.count;
  return true;
}

bool DequeueEvent(TEventQueue& queue, TEventRecord& record) {
  if (IsQueueEmpty(queue)) {
    record = TEventRecord{};
    return false;
  }
  record = queue.slots[queue.head];
  --queue.count;
  queue.head = static_cast<std::int16_t>(Wrap(queue.head + 1));
  return true;
}

bool FindEvent(const TEventQueue& queue, std::uint16_t eventClass, std::int16_t code, int& index) {
  for (int i = 0; i < queue.count; ++i) {
    const int slot = Wrap(queue.head + i);
    const TEventRecord& r = queue.slots[slot];
    if (r.eventClass == eventClass && r.code == code) {
      // This is the absolute slot, not the distance from the head, as ReadEventAt and WriteEventAt
      // expect.
      index = slot;
      return true;
    }
  }
  index = -1;
  return false;
}

bool ReadEventAt(const TEventQueue& queue, int index, TEventRecord& record) {
  // The sign is tested before wrapping; index 33 is accepted as slot 1 if that is occupied.
  if (index < 0 || !IsOccupied(queue, Wrap(index))) {
    record = TEventRecord{};
    return false;
  }
  record = queue.slots[Wrap(index)];
  return true;
}

bool WriteEventAt(TEventQueue& queue, int index, const TEventRecord& record) {
  if (index < 0 || !IsOccupied(queue, Wrap(index))) return false;
  queue.slots[Wrap(index)] = record;
  return true;
}

bool CreateSharedEventQueue() {
  // The assignment destroys an earlier queue with its records, so pointers from SharedEventQueue
  // must not be kept across this call.
  Shared().queue = CreateEventQueue();
  return Shared().queue != nullptr;
}

void FreeSharedEventQueue() { Shared().queue.reset(); }

TEventQueue* SharedEventQueue() { return Shared().queue.get(); }

bool PostKeyEvent(std::uint16_t shift, std::int16_t key) {
  TEventRecord r;
  MakeEvent(r, kEventClassKey, 1);
  r.data.key = {shift, key};
  return Post(r);
}

bool PostButtonEvent(std::int16_t x, std::int16_t y, std::int16_t button, std::uint16_t shift, bool released) {
  TEventRecord r;
  MakeEvent(r, kEventClassButton, released ? 1 : 2);
  // byEnter is left out of the list and so becomes 0.
  r.data.button = {shift, button, x, y};
  return Post(r);
}

bool PostMoveEvent(std::int16_t x, std::int16_t y) {
  TEventRecord r;
  MakeEvent(r, kEventClassMove, 1);
  r.data.move = {x, y};
  return Post(r);
}

bool PostWindowEvent(std::uint16_t refreshFlags) {
  TEventRecord r;
  MakeEvent(r, kEventClassWindow, 10);
  r.data.window.refreshFlags = refreshFlags;
  return Post(r);
}

bool PostTimerEvent(std::uint32_t ticks) {
  TEventQueue* queue = SharedEventQueue();
  if (!queue) return false;
  int index = -1;
  TEventRecord r;
  if (FindEvent(*queue, kEventClassTimer, 1, index) && ReadEventAt(*queue, index, r)) {
    // The argument sets the count of a new record only; a waiting one goes from 0 to 1 whatever is
    // passed, and keeps its place in the reading order.
    ++r.data.timer.ticks;
    return WriteEventAt(*queue, index, r);
  }
  MakeEvent(r, kEventClassTimer, 1);
  r.data.timer.ticks = ticks;
  return EnqueueEvent(*queue, r);
}

void FlushEventQueue() {
  if (TEventQueue* queue = SharedEventQueue()) ClearEventQueue(*queue);
}

}  // namespace kv
