/*
 * Owns the program's global records and hands out access to them. They live in the context's
 * state, so they go when the context is reset; currentSys and currentDev are plain pointers to
 * them that must never outlive them. AllocSystemVariables has to run first, because the pen table
 * and the drawing parameters store their addresses in the record it makes. The rest of the file
 * reads through these records or works on slot arrays the caller passes in.
 */
#include "foundation/core/system_variables.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "foundation/core/context.h"
#include "foundation/text/message_numbers.h"

namespace kv {
namespace {

struct TDrawParamsBlock {
  std::uint8_t bytes[kDrawParamsSize];
};

// The records and the blocks that hang off them. The records point into the blocks, so the
// blocks are owned here, beside them, and go with the context.
struct TGlobalRecords {
  std::unique_ptr<TSystemVariables> sys;
  std::unique_ptr<TDeviceSettings> dev;
  std::unique_ptr<std::int16_t[]> penTable;
  std::unique_ptr<TDrawParamsBlock> drawParams;
  std::unique_ptr<TDrawParamsBlock> workRecordA;
  std::unique_ptr<TDrawParamsBlock> workRecordB;
  THooks hooks;

  // Runs before the members are freed, so the addresses can still be compared. A pointer that
  // already names another record is left alone.
  ~TGlobalRecords() {
    if (detail::currentSys == sys.get()) detail::currentSys = nullptr;
    if (detail::currentDev == dev.get()) detail::currentDev = nullptr;
  }
};

TGlobalRecords& Records() { return Ctx().State<TGlobalRecords>(); }

// The argument brings its own verb, as in "the system variables are", to fit the sentence printed.
[[noreturn]] void Missing(const char* what) {
  std::fprintf(stderr, "kavrel: %s used before the start-up step \"Alloc\" (AllocSystemVariables)\n", what);
  std::abort();
}

// A zeroed block, or nullptr when memory runs out.
std::unique_ptr<TDrawParamsBlock> NewBlock() {
  return std::unique_ptr<TDrawParamsBlock>(new (std::nothrow) TDrawParamsBlock{});
}

}  // namespace

namespace detail {

TSystemVariables* currentSys = nullptr;
TDeviceSettings* currentDev = nullptr;

TSystemVariables& SysRecord() {
  TGlobalRecords& r = Records();
  if (!r.sys) Missing("the system variables are");
  // Noted on every call, so the pointer follows the record of the context now in force.
  currentSys = r.sys.get();
  return *r.sys;
}

TDeviceSettings& DevRecord() {
  TGlobalRecords& r = Records();
  if (!r.dev) Missing("the device settings are");
  currentDev = r.dev.get();
  return *r.dev;
}

}  // namespace detail

// Answers without stopping the program, unlike SysRecord and DevRecord, so it can be asked before
// the allocation step.
bool HasSystemVariables() {
  const TGlobalRecords& r = Records();
  return r.sys && r.dev;
}

THooks& Hooks() { return Records().hooks; }

// With no hook installed the text is empty, so callers must cope with an empty message.
std::string MessageText(int number) {
  const THooks& hooks = Records().hooks;
  return hooks.messageText ? hooks.messageText(number) : std::string();
}

void Trace(std::string_view line) {
  const THooks& hooks = Records().hooks;
  if (hooks.trace) hooks.trace(line);
}

bool AllocSystemVariables() {
  TGlobalRecords& r = Records();
  // The plain pointers are cleared before the records they name are freed. From here until the end
  // a failure leaves neither record in place.
  detail::currentSys = nullptr;
  detail::currentDev = nullptr;
  r.sys.reset();
  r.dev.reset();
  std::unique_ptr<TSystemVariables> sys(new (std::nothrow) TSystemVariables());
  if (!sys) return false;
  sys->iconMenuA = -1;
  sys->iconMenuB = -1;
  sys->configRead = false;
  sys->repaintFlag = false;
  sys->deviceWord = 0;
  sys->plotWord = 0;
  std::unique_ptr<TDeviceSettings> dev(new (std::nothrow) TDeviceSettings());
  if (!dev) return false;
  sys->referenceVector[0] = 25.0f;
  sys->referenceVector[1] = 0.0f;
  sys->droppedFile.clear();
  sys->downloadedFile.clear();
  sys->plottersInConfig = false;
  // Stored only once both allocations have succeeded, so HasSystemVariables never finds one
  // without the other.
  r.sys = std::move(sys);
  r.dev = std::move(dev);
  return true;
}

bool AllocPenTable() {
  TGlobalRecords& r = Records();
  if (!r.sys) return false;
  std::unique_ptr<std::int16_t[]> table(new (std::nothrow) std::int16_t[kPenTableEntries]());
  if (!table) return false;
  // The record is pointed at the new table before the move below frees the old one, so it never
  // holds a freed address. AllocDrawParams keeps the same order.
  r.sys->penTable = table.get();
  r.penTable = std::move(table);
  return true;
}

bool AllocDrawParams() {
  TGlobalRecords& r = Records();
  if (!r.sys) return false;
  auto block = NewBlock();
  if (!block) return false;
  r.sys->drawParams = block.get();
  r.drawParams = std::move(block);
  return true;
}

bool AllocWorkRecordA() {
  // Needs no system variables, since no record points to this block. A repeated call frees the
  // previous block, and pointers obtained from WorkRecordA before it become invalid.
  Records().workRecordA = NewBlock();
  return Records().workRecordA != nullptr;
}

bool AllocWorkRecordB() {
  Records().workRecordB = NewBlock();
  return Records().workRecordB != nullptr;
}

// Null until the matching allocation has succeeded; the context keeps ownership, so the caller
// must not free it.
void* WorkRecordA() { return Records().workRecordA.get(); }
void* WorkRecordB() { return Records().workRecordB.get(); }

bool NoStartupWork() { return true; }

// ---- Per-view slot arrays ----------------------------------------------------------------------

namespace {

bool OwnSlot(int kind) { return kind >= 0 && kind < kViewSlots; }
bool SharedSlot(int kind) { return kind >= 5 && kind <= 8; }

}  // namespace

// A kind with its own slot uses it; otherwise kinds 5 to 8 write to slot 1, and the value for any
// remaining kind is dropped.
void SetViewSlotByte(std::span<std::uint8_t, kViewSlots> slots, int kind, std::uint8_t value) {
  if (OwnSlot(kind)) {
    slots[static_cast<std::size_t>(kind)] = value;
  } else if (SharedSlot(kind)) {
    slots[1] = value;
  }
}

std::uint8_t GetViewSlotByte(std::span<const std::uint8_t, kViewSlots> slots, int kind) {
  if (OwnSlot(kind)) return slots[static_cast<std::size_t>(kind)];
  if (SharedSlot(kind)) return 0;
  return 1;
}

void SetViewSlotInt(std::span<std::int32_t, kViewSlots> slots, int kind, std::int32_t value) {
  if (OwnSlot(kind)) {
    slots[static_cast<std::size_t>(kind)] = value;
  } else if (SharedSlot(kind)) {
    slots[1] = value;
  }
}

std::int32_t GetViewSlotInt(std::span<const std::int32_t, kViewSlots> slots, int kind) {
  if (OwnSlot(kind)) return slots[static_cast<std::size_t>(kind)];
  // Kinds 5 to 8 without a slot of their own read what kind 1 holds; any other kind falls back to
  // slot 0, which SetViewSlotInt does not write for it.
  if (SharedSlot(kind)) return slots[1];
  return slots[0];
}

bool IsProjectedView(int kind) { return kind == 1 || SharedSlot(kind); }

// ---- Function-key labels -----------------------------------------------------------------------

void GetKeyLabelText(int n, char (&label)[kKeyLabelLength]) {
  // Positive keys count up from message 3248 (n = 1); zero and below also count up, from 4328 (n =
  // 0) to 4329 (n = -1).
  const std::string text = MessageText(n >= 1 ? Msg(3247 + n) : Msg(4328 - n));
  const std::size_t count = std::min<std::size_t>(text.size(), kKeyLabelLength);
  // Filled with spaces first, so a short text is padded. A longer one is cut to the label's
  // length, and no terminating zero is added.
  std::memset(label, ' ', kKeyLabelLength);
  std::memcpy(label, text.data(), count);
}

void SetGlobalCommandsFlag(bool on) { Sys().globalCommands = on ? 1 : 0; }
bool GetGlobalCommandsFlag() { return Sys().globalCommands != 0; }

}  // namespace kv
