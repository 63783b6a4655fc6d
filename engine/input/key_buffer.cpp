/*
 * Keeps pending key codes in a ring inside the system record: pushes write at tail, takes read at
 * head, and ungets step head back. Equal indices mean an empty ring, so both ways of adding a code
 * first check that a slot can stay free.
 */
#include "engine/input/key_buffer.h"

#include "foundation/core/context.h"
#include "foundation/core/system_variables.h"

namespace kv {
namespace {

// With 128 slots the mask is 127, which works as a modulo only for a power of two.
constexpr std::uint16_t kSlotMask = kKeyBufferSlots - 1;
static_assert((kKeyBufferSlots & kSlotMask) == 0, "the ring arithmetic masks the indices");
static_assert(kKeyBufferCapacity == kKeyBufferSlots - 1);

// Every operation ends here, so that the waiting byte never disagrees with the indices.
void UpdateWaiting(TKeyBuffer& b) { b.keyWaiting = b.tail != b.head ? 1 : 0; }

// The mask also corrects a wrapped difference: head 120 and tail 2 give -118, masked to 10 pending
// codes.
int Pending(const TKeyBuffer& b) { return (b.tail - b.head) & kSlotMask; }

struct TMacroPairState {
  TMacroPair pair;
};

}  // namespace

bool PushKey(std::int16_t code) {
  TKeyBuffer& b = Sys().keyBuffer;
  if (Pending(b) >= kKeyBufferCapacity) return false;
  b.codes[b.tail & kSlotMask] = code;
  b.tail = (b.tail + 1) & kSlotMask;
  UpdateWaiting(b);
  return true;
}

bool UngetKey(std::int16_t code) {
  TKeyBuffer& b = Sys().keyBuffer;
  if (Pending(b) >= kKeyBufferCapacity) return false;
  // Adding 127 under the mask steps back one slot without going negative: 0 becomes 127, and 5
  // becomes 4.
  b.head = (b.head + kSlotMask) & kSlotMask;
  b.codes[b.head] = code;
  UpdateWaiting(b);
  return true;
}

std::int16_t TakeKey() {
  TKeyBuffer& b = Sys().keyBuffer;
  // A stored code 0 would look the same to the caller as an empty ring; KeyWaiting() tells them
  // apart.
  if (Pending(b) == 0) return 0;
  const std::int16_t code = b.codes[b.head & kSlotMask];
  b.head = (b.head + 1) & kSlotMask;
  UpdateWaiting(b);
  return code;
}

void FlushKeys() {
  TKeyBuffer& b = Sys().keyBuffer;
  b.tail = b.head;
  UpdateWaiting(b);
}

bool KeyWaiting() { return Sys().keyBuffer.keyWaiting != 0; }

int KeysPending() { return Pending(Sys().keyBuffer); }

int KeyBufferFree() { return kKeyBufferCapacity - KeysPending(); }

// The pair is engine state, not part of the system record: it lives in the context.
void StoreMacroPair(std::int16_t first, std::int16_t second) {
  Ctx().State<TMacroPairState>().pair = {first, second};
}

TMacroPair MacroPair() { return Ctx().State<TMacroPairState>().pair; }

}  // namespace kv
