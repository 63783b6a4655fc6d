/*
 * Finds fixed instruction shapes in a loaded image and keeps the decoded copy in which they are
 * marked. VmBuildDecoded runs VmRecogniseShape at each address below a limit, copies the image up
 * to the end of the furthest shape and then marks the shapes' first bytes. VmExtendDecoded
 * lengthens the copy as needed, and VmDecodedWritten refreshes it after a write to memory. All
 * three share decoded, decodedEnd and decodeLimit in TVmMemory, and only bytes below decodedEnd
 * mirror the image.
 */
#include "macro/vm/vm_fused.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "foundation/core/system_variables.h"
#include "macro/vm/vm_opcodes.h"

namespace kv {

namespace {

// A byte of the decoded copy where no shape starts.
std::uint8_t Plain(std::uint8_t b) { return b < kVmOpcodeCount ? b : static_cast<std::uint8_t>(kOpNoEntry); }

// Operands follow a one-byte opcode and may lie at odd addresses, so the word is copied out rather
// than read through a cast pointer.
std::int16_t Word(const std::uint8_t* at) {
  std::int16_t v;
  std::memcpy(&v, at, 2);
  return v;
}

}  // namespace

// The sum of the plain instructions' lengths: a compare shape is LDLOC 7 + PUSH2 3 + GTI 1 + JF 5
// = 16. A byte that is no fused opcode gives 0.
std::int32_t VmFusedSpan(std::uint8_t fused) {
  switch (fused) {
    case kOpFusedGtIJf:
    case kOpFusedLtIJf:
    case kOpFusedGeIJf:
    case kOpFusedLeIJf: return 16;
    case kOpFusedIncI: return 18;
    case kOpFusedIncIJmp: return 23;
    case kOpFusedLdIR: return 8;
    case kOpFusedLdLoc4: return 7;
    case kOpFusedMulRK:
    case kOpFusedAddRK: return 6;
    case kOpFusedAddRSt: return 8;
    case kOpFusedAddMulIRK: return 29;
    case kOpFusedEntReadJf:
    case kOpFusedIncAbs:
    case kOpFusedFilterNextSt: return 18;
    case kOpFusedFilterNextStJmp: return 23;
    default: return 0;
  }
}

std::int32_t VmFusedInstructions(std::uint8_t fused) {
  switch (fused) {
    case kOpFusedGtIJf:
    case kOpFusedLtIJf:
    case kOpFusedGeIJf:
    case kOpFusedLeIJf:
    case kOpFusedIncI: return 4;
    case kOpFusedIncIJmp: return 5;
    case kOpFusedLdIR:
    case kOpFusedMulRK:
    case kOpFusedAddRK:
    case kOpFusedAddRSt: return 2;
    case kOpFusedLdLoc4: return 1;
    case kOpFusedAddMulIRK: return 7;
    case kOpFusedEntReadJf:
    case kOpFusedIncAbs:
    case kOpFusedFilterNextSt: return 4;
    case kOpFusedFilterNextStJmp: return 5;
    default: return 0;
  }
}

// Read only when a copy is built, so a change takes effect at the next VmBuildDecoded and leaves
// an existing copy as it is.
bool& VmFusingEnabled() {
  static bool enabled = true;
  return enabled;
}

// Needs p < end, as the first opcode is read before room is tested in the later branches. Longer
// shapes are tried before the shorter ones they begin with.
std::uint8_t VmRecogniseShape(const std::uint8_t* M, std::int32_t p, std::int32_t end) {
  const std::int32_t room = end - p;
  const std::uint8_t* at = M + p;
  // LDLOC or STLOC n, level, offset at byte i: the width, the level and the offset follow the opcode.
  auto local = [&](std::int32_t i, std::uint8_t opcode, std::int16_t width) {
    return room >= i + 7 && at[i] == opcode && Word(at + i + 1) == width && Word(at + i + 3) == 0;
  };
  if (local(0, kOpLdLoc, 2)) {
    const std::int16_t o = Word(at + 5);
    // Relies on the four compares being consecutive opcodes in the same order as their fused
    // forms: a difference of 2 gives 232 + 2 = 234.
    if (room >= 16 && at[7] == kOpPush2 && at[10] >= kOpGtI && at[10] <= kOpLeI && at[11] == kOpJf) {
      return static_cast<std::uint8_t>(kOpFusedGtIJf + (at[10] - kOpGtI));
    }
    if (room >= 18 && at[7] == kOpPush2 && at[10] == kOpAddI && at[11] == kOpStLoc && Word(at + 12) == 2 &&
        Word(at + 14) == 0 && Word(at + 16) == o) {
      return room >= 23 && at[18] == kOpJmp ? kOpFusedIncIJmp : kOpFusedIncI;
    }
    if (room >= 8 && at[7] == kOpI2R) return kOpFusedLdIR;
    return 0;
  }
  if (local(0, kOpLdLoc, 4)) {
    if (room >= 29 && local(7, kOpLdLoc, 2) && at[14] == kOpI2R && at[15] == kOpPush4R && at[20] == kOpMulR &&
        at[21] == kOpAddR && local(22, kOpStLoc, 4) && Word(at + 27) == Word(at + 5)) {
      return kOpFusedAddMulIRK;
    }
    return kOpFusedLdLoc4;
  }
  // PUSH4 or PUSH4A (the same instruction) of an address.
  auto push4 = [&](std::int32_t i) { return at[i] == kOpPush4 || at[i] == kOpPush4A; };
  // Does not test room itself; callers must have established it first.
  auto absolute = [&](std::int32_t i, std::uint8_t opcode, std::int16_t width) {
    return at[i] == opcode && Word(at + i + 1) == width;
  };
  if (room >= 18 && push4(0)) {
    if (absolute(5, kOpLdAbs, 4) && at[12] == kOpEntRead && at[13] == kOpJf) return kOpFusedEntReadJf;
    if (push4(5) && at[10] == kOpFilterNext && absolute(11, kOpStAbs, 4)) {
      return room >= 23 && at[18] == kOpJmp ? kOpFusedFilterNextStJmp : kOpFusedFilterNextSt;
    }
    return 0;
  }
  if (room >= 18 && absolute(0, kOpLdAbs, 2) && at[7] == kOpPush2 && at[10] == kOpAddI && absolute(11, kOpStAbs, 2) &&
      std::memcmp(at + 3, at + 14, 4) == 0) {
    return kOpFusedIncAbs;
  }
  if (at[0] == kOpPush4R && room >= 6) {
    if (at[5] == kOpMulR) return kOpFusedMulRK;
    if (at[5] == kOpAddR) return kOpFusedAddRK;
    return 0;
  }
  if (at[0] == kOpAddR && room >= 8 && at[1] == kOpStLoc && Word(at + 2) == 4 && Word(at + 4) == 0) {
    return kOpFusedAddRSt;
  }
  return 0;
}

void VmBuildDecoded(TVmMemory& m) {
  m.decoded.clear();
  m.decodedEnd = 0;
  m.decodeLimit = 0;
  if (!VmFusingEnabled() || !m.image) return;
  // Code lies below the first free address, where the stack begins; a fetch is allowed up to the
  // stack limit, and the whole of a shape must lie within both and within the file.
  std::int32_t firstFree = 0;
  std::memcpy(&firstFree, m.image + kVmFirstFreeAt, 4);
  // The stack limit is itself a valid address, hence the + 1 for an exclusive end. A negative
  // first free address gives an empty range.
  const std::int32_t end = std::max(0, std::min({firstFree, m.filePages * kVmPageData, kVmStackLimit + 1}));
  m.decodeLimit = end;
  std::vector<std::pair<std::int32_t, std::uint8_t>> shapes;
  std::int32_t decodedEnd = 0;
  // Every byte is tried, not just instruction starts, so shapes may overlap: a kOpFusedAddMulIRK
  // at 3000 also yields kOpFusedLdIR at 3007, kOpFusedMulRK at 3015 and kOpFusedAddRSt at 3021.
  for (std::int32_t p = 0; p < end; ++p) {
    const std::uint8_t f = VmRecogniseShape(m.image, p, end);
    if (f == 0) continue;
    shapes.emplace_back(p, f);
    decodedEnd = std::max(decodedEnd, p + VmFusedSpan(f));
  }
  // decodeLimit stays set here, so VmExtendDecoded can still grow the copy from nothing.
  if (shapes.empty()) return;
  m.decoded.resize(static_cast<std::size_t>(decodedEnd));
  for (std::int32_t x = 0; x < decodedEnd; ++x) m.decoded[static_cast<std::size_t>(x)] = Plain(m.image[x]);
  for (const auto& [p, f] : shapes) m.decoded[static_cast<std::size_t>(p)] = f;
  m.decodedEnd = decodedEnd;
}

void VmExtendDecoded(TVmMemory& m, std::int32_t ip) {
  if (ip < m.decodedEnd || ip >= m.decodeLimit) return;
  const auto need = static_cast<std::size_t>(ip) + 1;
  if (m.decoded.size() < need) {
    // Room for the code that follows too: the copy grows an instruction at a time.
    const std::size_t room = std::max<std::size_t>({need, 2 * m.decoded.size(), 1024});
    // The cap never falls below need, because ip < decodeLimit. Bytes past decodedEnd are spare
    // room, not yet copied.
    m.decoded.resize(std::min(room, static_cast<std::size_t>(m.decodeLimit)));
  }
  for (std::int32_t x = m.decodedEnd; x <= ip; ++x) m.decoded[static_cast<std::size_t>(x)] = Plain(m.image[x]);
  m.decodedEnd = ip + 1;
}

void VmDecodedWritten(TVmMemory& m, std::int32_t address, std::int32_t n) {
  if (n <= 0 || address >= m.decodedEnd) return;
  const std::int32_t high = std::min(address + n, m.decodedEnd);
  // Starts 28 bytes early, since a 29-byte shape there still reaches address. For a write at 3008,
  // a 16-byte shape at 3000 ends at 3016 and is dropped, while an 8-byte one ends at 3008 and
  // stays. The image must already hold the new bytes.
  for (std::int32_t x = std::max(0, address - kVmFusedSpanMax + 1); x < high; ++x) {
    std::uint8_t& d = m.decoded[static_cast<std::size_t>(x)];
    if (x >= address || (d >= kOpFusedFirst && x + VmFusedSpan(d) > address)) d = Plain(m.image[x]);
  }
}

}  // namespace kv
