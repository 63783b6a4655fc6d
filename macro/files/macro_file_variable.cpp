#include "macro/files/macro_file_variable.h"

#include <cstddef>
#include <cstring>

#include "macro/run_macro/macro_file_set.h"
#include "macro/vm/vm_memory.h"

namespace kv {
namespace {

// Offsets of the fields in the variable, as the compiled code addresses them.
constexpr int kHandleAt = 0;
constexpr int kStatusAt = 2;
constexpr int kPushedCharAt = 4;
constexpr int kReservedAt = 5;
constexpr int kPushedBackAt = 6;
constexpr int kTextModeAt = 7;
constexpr int kRecordSizeAt = 8;
constexpr int kBufferAt = 10;
constexpr int kPositionAt = kBufferAt + kChannelBufferSize;
constexpr int kCountAt = kPositionAt + 2;
constexpr int kOpenModeAt = kCountAt + 2;
static_assert(kOpenModeAt + 2 == kMacroFileRecordSize);

template <class T>
void Get(const std::uint8_t* bytes, int at, T& field) {
  std::memcpy(&field, bytes + at, sizeof field);
}
template <class T>
void Put(std::uint8_t* bytes, int at, const T& field) {
  std::memcpy(bytes + at, &field, sizeof field);
}

}  // namespace

bool ReadMacroFileVariable(std::int32_t address, TFileChannel& channel) {
  std::uint8_t bytes[kMacroFileRecordSize];
  if (!VmReadMemory(bytes, address, kMacroFileRecordSize)) return false;
  Get(bytes, kHandleAt, channel.handle);
  Get(bytes, kStatusAt, channel.status);
  Get(bytes, kPushedCharAt, channel.pushedChar);
  Get(bytes, kReservedAt, channel.reserved);
  Get(bytes, kPushedBackAt, channel.pushedBack);
  Get(bytes, kTextModeAt, channel.textMode);
  Get(bytes, kRecordSizeAt, channel.recordSize);
  std::memcpy(channel.buffer, bytes + kBufferAt, kChannelBufferSize);
  Get(bytes, kPositionAt, channel.position);
  Get(bytes, kCountAt, channel.count);
  Get(bytes, kOpenModeAt, channel.openMode);
  return true;
}

bool WriteMacroFileVariable(std::int32_t address, const TFileChannel& channel) {
  std::uint8_t bytes[kMacroFileRecordSize];
  Put(bytes, kHandleAt, channel.handle);
  Put(bytes, kStatusAt, channel.status);
  Put(bytes, kPushedCharAt, channel.pushedChar);
  Put(bytes, kReservedAt, channel.reserved);
  Put(bytes, kPushedBackAt, channel.pushedBack);
  Put(bytes, kTextModeAt, channel.textMode);
  Put(bytes, kRecordSizeAt, channel.recordSize);
  std::memcpy(bytes + kBufferAt, channel.buffer, kChannelBufferSize);
  Put(bytes, kPositionAt, channel.position);
  Put(bytes, kCountAt, channel.count);
  Put(bytes, kOpenModeAt, channel.openMode);
  return VmWriteMemory(bytes, address, kMacroFileRecordSize);
}

bool MacroFileVariableSound(const TFileChannel& channel) {
  if (channel.handle <= 0 || !IsMacroFileOpen(channel.handle)) return false;
  return channel.position >= 1 && channel.count <= kChannelBufferSize &&
         channel.position - 1 + channel.count <= kChannelBufferSize;
}

}  // namespace kv
