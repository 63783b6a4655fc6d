#pragma once
// The fused instructions: fixed shapes of the macro compiler's code, run as one instruction each.
// They are recognised when a macro is loaded and live only in the run loop's private decoded copy
// of the code (TVmMemory::decoded): there the byte at the start of a shape holds its fused opcode,
// and every other byte the original (a byte without an entry, above 230, reads as 229, which has
// none either). So a jump into the middle of a shape runs the plain instructions, and the file and
// VM memory never hold a fused opcode.
//
// A fused instruction does exactly what its plain instructions do, to the byte: the values they
// leave behind on the stack above StackTop, the pages noted for the close, the instruction count.
// Where any of their checks could fail (a stack near its base or limit, a local outside the space,
// a write below the end of the decoded copy, a budget running out within the shape) it runs the
// plain instructions instead.
//
// A write into the code (by an instruction, a built-in or a row) keeps the copy equal to memory and
// drops every shape whose bytes it touched.
#include <cstdint>

#include "macro/vm/vm_memory.h"

namespace kv {

// The shapes; "o" and "j" are locals of the current frame (level 0), "k" a constant, "t" a jump
// target.
enum TVmFusedOpcode : std::uint8_t {
  kOpFusedGtIJf = 232,  // LDLOC 2, 0, o; PUSH2 k; GTI; JF t   (the test of a loop on a counter)
  kOpFusedLtIJf = 233,  // ... LTI; JF t
  kOpFusedGeIJf = 234,  // ... GEI; JF t
  kOpFusedLeIJf = 235,  // ... LEI; JF t
  kOpFusedIncI = 236,   // LDLOC 2, 0, o; PUSH2 k; ADDI; STLOC 2, 0, o   (a counter stepped)
  kOpFusedIncIJmp = 237,  // the same, then JMP t (the step at the end of a for loop)
  kOpFusedLdIR = 238,   // LDLOC 2, 0, o; I2R
  kOpFusedLdLoc4 = 239,  // LDLOC 4, 0, o
  kOpFusedMulRK = 240,  // PUSH4R k; MULR
  kOpFusedAddRK = 241,  // PUSH4R k; ADDR
  kOpFusedAddRSt = 242,  // ADDR; STLOC 4, 0, o   (a real local added to and stored)
  // LDLOC 4, 0, o; LDLOC 2, 0, j; I2R; PUSH4R k; MULR; ADDR; STLOC 4, 0, o   (o := o + j * k)
  kOpFusedAddMulIRK = 243,
  // An entity walk's fixed shapes; "r" and "f" are the record's and the filter's addresses, "a" a
  // variable at a fixed address. The threaded loop runs them in its lean loop, beside the rows.
  kOpFusedEntReadJf = 244,   // PUSH4 r; LDABS 4, a; ENTREAD; JF t   (an entity read and its test)
  kOpFusedIncAbs = 245,      // LDABS 2, a; PUSH2 k; ADDI; STABS 2, a   (a counter stepped)
  kOpFusedFilterNextSt = 246,  // PUSH4 r; PUSH4 f; FILTERNEXT; STABS 4, a   (the walk's next address)
  kOpFusedFilterNextStJmp = 247,  // the same, then JMP t (the step at the end of the walk's loop)
};
inline constexpr std::uint8_t kOpFusedFirst = kOpFusedGtIJf;
inline constexpr std::uint8_t kOpFusedLast = kOpFusedFilterNextStJmp;
// The longest shape, in bytes.
inline constexpr std::int32_t kVmFusedSpanMax = 29;

// The bytes and the plain instructions of a shape.
std::int32_t VmFusedSpan(std::uint8_t fused);
std::int32_t VmFusedInstructions(std::uint8_t fused);

// Whether loading a macro recognises shapes (on; a test or a benchmark turns it off to compare).
bool& VmFusingEnabled();
// The shape whose bytes start at address p of the image, 0 for none; bytes at and past end are not
// looked at.
std::uint8_t VmRecogniseShape(const std::uint8_t* image, std::int32_t p, std::int32_t end);
// Builds the decoded copy of a loaded image: shapes between its start and the first free address.
void VmBuildDecoded(TVmMemory& m);
// Grows the copy to hold the opcode at ip (decodedEnd <= ip < decodeLimit): the bytes from the old
// end on as they stand, no shape among them (the load looked for shapes up to decodeLimit).
void VmExtendDecoded(TVmMemory& m, std::int32_t ip);
// After memory [address, address + n) was written (address below m.decodedEnd): the copy follows
// memory there, and the shapes whose bytes it touched run plain from now on.
void VmDecodedWritten(TVmMemory& m, std::int32_t address, std::int32_t n);

}  // namespace kv
