/*
 * Carries a macro's file variable between VM memory and a local channel through a 144-byte image
 * with fixed field offsets. Reading and writing use the same offset table, so both directions must
 * change together. Reading does not judge the contents; the soundness check is a separate call on
 * the channel once it has been filled.
 */
#include "macro/files/macro_file_variable.h"

#include <cstddef>
#include <cstring>

#include "macro/run_macro/macro_file_set.h"
#include "macro/vm/vm_memory.h"

namespace kv {
namespace {

// Offsets of the fields in the variable, as the compiled code addresses them.
constexpr int kVarHandleAt = 0;
constexpr int kVarStatusAt = 2;
constexpr int kVarPushedCharAt = 4;
constexpr int kVarReservedAt = 5;
constexpr int kVarPushedBackAt = 6;
constexpr int kVarTextModeAt = 7;
constexpr int kVarRecordSizeAt = 8;
constexpr int kVarBufferAt = 10;
// The assertion below holds only for a 128-byte buffer, which puts position at 138, count at 140
// and open mode at 142.
constexpr int kVarPositionAt = kVarBufferAt + kChannelBufferSize;
constexpr int kVarCountAt = kVarPositionAt + 2;
constexpr int kVarOpenModeAt = kVarCountAt + 2;
static_assert(kVarOpenModeAt + 2 == kMacroFileRecordSize);

// The number of bytes copied follows the channel field's type, so widening a field there would run
// into its neighbour's offset here. memcpy also spares the offsets any alignment rule.
template <class T>
void GetVariableField(const std::uint8_t* bytes, int at, T& field) {
  std::memcpy(&field, bytes + at, sizeof field);
}
template <class T>
void PutVariableField(std::uint8_t* bytes, int at, const T& field) {
  std::memcpy(bytes + at, &field, sizeof field);
}

}  // namespace

bool ReadMacroFileVariable(std::int32_t address, TFileChannel& channel) {
  std::uint8_t bytes[kMacroFileRecordSize];
  // Nothing has been copied yet, so on failure the caller's channel keeps its old contents.
  if (!VmReadMemory(bytes, address, kMacroFileRecordSize)) return false;
  GetVariableField(bytes, kVarHandleAt, channel.handle);
  GetVariableField(bytes, kVarStatusAt, channel.status);
  GetVariableField(bytes, kVarPushedCharAt, channel.pushedChar);
  GetVariableField(bytes, kVarReservedAt, channel.reserved);
  GetVariableField(bytes, kVarPushedBackAt, channel.pushedBack);
  GetVariableField(bytes, kVarTextModeAt, channel.textMode);
  GetVariableField(bytes, kVarRecordSizeAt, channel.recordSize);
  std::memcpy(channel.buffer, bytes + kVarBufferAt, kChannelBufferSize);
  GetVariableField(bytes, kVarPositionAt, channel.position);
  GetVariableField(bytes, kVarCountAt, channel.count);
  GetVariableField(bytes, kVarOpenModeAt, channel.openMode);
  return true;
}

bool WriteMacroFileVariable(std::int32_t address, const TFileChannel& channel) {
  // The array starts uninitialised, so every field, reserved included, must be put before the
  // write, or stray stack bytes would reach the macro's memory.
  std::uint8_t bytes[kMacroFileRecordSize];
  PutVariableField(bytes, kVarHandleAt, channel.handle);
  PutVariableField(bytes, kVarStatusAt, channel.status);
  PutVariableField(bytes, kVarPushedCharAt, channel.pushedChar);
  PutVariableField(bytes, kVarReservedAt, channel.reserved);
  PutVariableField(bytes, kVarPushedBackAt, channel.pushedBack);
  PutVariableField(bytes, kVarTextModeAt, channel.textMode);
  PutVariableField(bytes, kVarRecordSizeAt, channel.recordSize);
  std::memcpy(bytes + kVarBufferAt, channel.buffer, kChannelBufferSize);
  PutVariableField(bytes, kVarPositionAt, channel.position);
  PutVariableField(bytes, kVarCountAt, channel.count);
  PutVariableField(bytes, kVarOpenModeAt, channel.openMode);
  return VmWriteMemory(bytes, address, kMacroFileRecordSize);
}

bool MacroFileVariableSound(const TFileChannel& channel) {
  // The sign test comes first, so the set is asked only about positive handles.
  if (channel.handle <= 0 || !IsMacroFileOpen(channel.handle)) return false;
  // Position counts from 1: at position 100 a count of 29 passes, as 99 + 29 is 128, and 30 is
  // refused.
  return channel.position >= 1 && channel.count <= kChannelBufferSize &&
         channel.position - 1 + channel.count <= kChannelBufferSize;
}

}  // namespace kv
