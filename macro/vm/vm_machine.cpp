/*
 * Gives the instructions checked access to the stack, the operands and the frames, and reports
 * run-time errors. The typed pushes and pops all come down to VmPushBytes and VmPopBytes, which
 * test the stack's bounds, then copy, and move stackTop only after the copy succeeded. On failure
 * VmError ends the macro through its state, and the false returned lets the instruction stop.
 */
#include "macro/vm/vm_machine.h"

#include <string>

#include "foundation/core/system_variables.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/number_text.h"
#include "foundation/text/text_builders.h"
#include "macro/vm/vm_memory.h"

namespace kv {

void VmNotice(std::int16_t n) {
  std::string text = MessageText(n);
  text += ' ';
  text += SmallIntToText(Sys().vm.sourceLine).Str();
  ShowInfoText(text);
}

void VmError(std::int16_t n) {
  TVmRegisters& vm = Sys().vm;
  VmNotice(n);
  vm.state = kVmEnded;
  ShowMessageAndWaitKey(false);
}

bool VmCheckNotEmpty() {
  if (Sys().vm.stackTop != Sys().vm.stackBase) return true;
  VmError(kVmStackUnderflowMessage);
  return false;
}

bool VmCheckRoom() {
  // Only the start of the push is tested: with the limit at 1000 and the top at 999, four bytes
  // still go in and the top becomes 1003.
  if (Sys().vm.stackTop < Sys().vm.stackLimit) return true;
  VmError(kVmStackOverflowMessage);
  return false;
}

bool VmPushBytes(const void* buffer, std::int32_t n) {
  if (!VmCheckRoom()) return false;
  TVmRegisters& vm = Sys().vm;
  if (!VmWriteMemory(buffer, vm.stackTop, n)) {
    VmError(kVmAddressMessage);
    return false;
  }
  vm.stackTop += n;
  return true;
}

bool VmPopBytes(void* buffer, std::int32_t n) {
  if (!VmCheckNotEmpty()) return false;
  TVmRegisters& vm = Sys().vm;
  if (n < 0 || !VmReadMemory(buffer, vm.stackTop - n, n)) {
    VmError(kVmAddressMessage);
    return false;
  }
  vm.stackTop -= n;
  return true;
}

bool VmPushInteger(std::int16_t v) { return VmPushBytes(&v, 2); }
bool VmPopInteger(std::int16_t& v) { return VmPopBytes(&v, 2); }
bool VmPushAddress(std::int32_t v) { return VmPushBytes(&v, 4); }
bool VmPopAddress(std::int32_t& v) { return VmPopBytes(&v, 4); }
bool VmPushReal(float v) { return VmPushBytes(&v, 4); }
bool VmPopReal(float& v) { return VmPopBytes(&v, 4); }
bool VmPushByte(std::uint8_t v) { return VmPushBytes(&v, 1); }
bool VmPopByte(std::uint8_t& v) { return VmPopBytes(&v, 1); }
bool VmPushBoolean(bool v) { return VmPushByte(v ? 1 : 0); }
bool VmPopBoolean(bool& v) {
  std::uint8_t b = 0;
  if (!VmPopByte(b)) return false;
  // Only the lowest bit counts: 2 pops as false, 3 as true.
  v = (b & 1) != 0;
  return true;
}
bool VmPushInputStatus(std::uint8_t status) { return VmPushInteger(status == 2 ? 1 : 0); }

bool VmReadOperand(void* buffer, std::int32_t n) {
  TVmRegisters& vm = Sys().vm;
  if (!VmReadMemory(buffer, vm.ip, n)) {
    VmError(kVmAddressMessage);
    return false;
  }
  // Moved only after a successful read, so a refused operand leaves IP where it was.
  vm.ip += n;
  return true;
}

bool VmFrameOfLevel(std::int32_t level, std::int32_t& frame) {
  std::int32_t f = Sys().vm.fp;
  for (std::int32_t i = 0; i < level; ++i) {
    // Each round replaces f by the static link stored 4 bytes below it; f under 4 would give a
    // negative address. Level 0 reads nothing and answers FP itself.
    if (f < 4 || !VmReadInt32(f - 4, f)) {
      VmError(kVmAddressMessage);
      return false;
    }
  }
  frame = f;
  return true;
}

}  // namespace kv
