#pragma once
// The macro's file variable: a file channel kept in VM memory between the instructions that work
// on it. It is read into a local channel field by field and written back the same way, so the
// layout the compiled code sees does not depend on how the compiler lays out the channel.
//
// The variable is the macro's to write: its handle, buffer position and count are checked before
// the channel touches a file. Only a handle this macro opened and has not closed (its bit in the
// macro file set) passes, with a position and count inside the buffer.
#include <cstdint>

#include "foundation/files/file_channel.h"

namespace kv {

inline constexpr std::int32_t kMacroFileRecordSize = 144;
static_assert(sizeof(TFileChannel) == kMacroFileRecordSize, "the macro file variable is 144 bytes in VM memory");

// The status a refused variable answers.
inline constexpr std::int16_t kMacroFileInvalidHandle = 6;

// False (VM error 81 left to the caller) when the record lies outside the space.
bool ReadMacroFileVariable(std::int32_t address, TFileChannel& channel);
bool WriteMacroFileVariable(std::int32_t address, const TFileChannel& channel);
// The handle is one of this macro's open files and the buffer's position and count lie inside it.
bool MacroFileVariableSound(const TFileChannel& channel);

}  // namespace kv
