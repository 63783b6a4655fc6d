#pragma once
// The macro machine: its stack, its run-time errors and its run loop. The registers are Sys().vm
// (foundation/core/system_variables.h), the memory the image of macro/vm/vm_memory.h.
//
// The stack grows upward from StackBase; values keep their widths on it. A push is refused (76)
// only when StackTop has reached StackLimit, a pop (77) only when StackTop equals StackBase: the
// checks are as coarse as the compiled code expects. Whatever an instruction takes from or puts into
// memory is bounded by the address space besides (81).
//
// A frame (CALL): FP - 8 the caller's FP, FP - 4 the static link, FP the return address; locals
// follow, parameters lie below FP - 8.
#include <cstdint>
#include <stdexcept>

#include "foundation/text/message_numbers.h"

namespace kv {

inline constexpr std::int16_t kVmStackOverflowMessage = Msg(76);
inline constexpr std::int16_t kVmStackUnderflowMessage = Msg(77);
inline constexpr std::int16_t kVmIndexMessage = Msg(80);
inline constexpr std::int16_t kVmAddressMessage = Msg(81);
inline constexpr std::int16_t kVmNoEntryMessage = Msg(82);
inline constexpr std::int16_t kVmAbortMessage = Msg(1228);
inline constexpr std::int16_t kVmSqrtMessage = Msg(1274);
inline constexpr std::int16_t kVmLogMessage = Msg(1275);
inline constexpr std::int16_t kVmStringCopyMessage = Msg(1446);
inline constexpr std::int16_t kVmStringDeleteMessage = Msg(1447);
inline constexpr std::int16_t kVmStringInsertMessage = Msg(1449);
inline constexpr std::int16_t kVmStringAssignMessage = Msg(1450);
inline constexpr std::int16_t kVmTextFileMessage = Msg(1455);
inline constexpr std::int16_t kVmRealDivisionMessage = Msg(1540);
inline constexpr std::int16_t kVmSystemVariableMessage = Msg(1322);
inline constexpr std::int16_t kVmEntityTypeMessage = Msg(1276);
inline constexpr std::int16_t kVmSetAddMessage = Msg(1323);
// The text of the arithmetic exception's box: the engine's own for a command it had to abandon.
inline constexpr std::int16_t kVmArithmeticMessage = Msg(1369);

// Integer division or remainder by 0, a real remainder by 0, a power of a base not above 0, a real
// that no 64-bit integer holds: the program's arithmetic exception. The engine loop answers it
// with its abort, back to the root menu.
class EVmArithmetic : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A record whose reals the drawing cannot store (NaN, an infinity, a magnitude past its range),
// refused by a row that writes the drawing.
inline constexpr std::int16_t kVmUnstorableRealMessage = Msg(7045);

// Message n, a blank and SourceLine on the info line, State 3, then the wait for a key.
void VmError(std::int16_t n);
// Message n, a blank and SourceLine on the info line; the macro runs on.
void VmNotice(std::int16_t n);

bool VmCheckNotEmpty();
bool VmCheckRoom();
// A refused push or pop changes nothing (its error is reported).
bool VmPushBytes(const void* buffer, std::int32_t n);
bool VmPopBytes(void* buffer, std::int32_t n);
bool VmPushInteger(std::int16_t v);
bool VmPopInteger(std::int16_t& v);
bool VmPushAddress(std::int32_t v);
bool VmPopAddress(std::int32_t& v);
bool VmPushReal(float v);
bool VmPopReal(float& v);
bool VmPushByte(std::uint8_t v);
bool VmPopByte(std::uint8_t& v);
bool VmPushBoolean(bool v);
bool VmPopBoolean(bool& v);
// The int16 1 when the input status is 2 (ended by a key), else 0.
bool VmPushInputStatus(std::uint8_t status);
// n bytes of the code at IP; IP moves past them.
bool VmReadOperand(void* buffer, std::int32_t n);
// The frame `level` static links out from FP; false (81) when a link lies outside the space.
bool VmFrameOfLevel(std::int32_t level, std::int32_t& frame);

struct TVmRun {
  std::int16_t result = 0;  // a mode number the machine yields to; 0 none
};

// One instruction.
void VmExecuteInstruction(TVmRun& run);
// Instructions until State leaves 0 or one yields a mode number in run.result. budget > 0 bounds
// the instructions (a fuzzer's guard); the machine then stays running where it stopped. Every
// kVmBreakPollStretch instructions the loop polls the user's break (the break check, and Esc or
// Ctrl+C typed meanwhile): a break ends the macro between two instructions with the abort's error
// (1228), as the abort instruction would.
void VmRun(TVmRun& run, std::int64_t budget = 0);
// Instructions between two polls of the user's break: a few tens of microseconds of a tight loop.
inline constexpr std::int64_t kVmBreakPollStretch = 1 << 14;
// How the run loop dispatches: by direct threading (each handler ends in its own jump through a
// table of handlers, where the compiler has computed goto; the default then) or through one switch.
// Both run every macro alike; a test or a benchmark switches to compare. Fused instructions are
// switched with VmFusingEnabled (macro/vm/vm_fused.h), for the macros loaded from then on.
bool& VmThreadedDispatch();

}  // namespace kv
