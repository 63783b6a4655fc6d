#pragma once
// The macro machine's memory: the address space of a compiled macro (".VXX") as one private image.
//
// The file is a record store of 4096-byte blocks; bytes 32-4095 of block p hold VM addresses
// p x 4064 to p x 4064 + 4063. Loading fills the image from the store's blocks, and from then on
// VM address a is byte a of the image: an access costs a bound check, not a page look-up. The image
// has an inaccessible guard page on either side, so that a check that was ever missed faults rather
// than reading the program's own memory.
//
// Every access checks a + n against the space (kVmSpaceSize); one outside it copies nothing and
// answers false, and the machine reports VM error 81. The pages written, and the pages beyond the
// file's end that were touched at all, are noted: at close they go back as the store's flush would
// write them (a page beyond the end as NewBlock makes it), into a new file beside the old one that
// is then renamed over it, so that a crash or a full disk never leaves a torn macro.
//
// Numbers are little-endian, as the file stores them.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/text/short_string.h"

namespace kv {

inline constexpr std::int32_t kVmPageData = 4064;    // VM bytes per block
inline constexpr std::int32_t kVmBlockHeader = 32;   // bytes of the store's header per block
inline constexpr std::int32_t kVmPageCount = 4096;   // blocks per store
inline constexpr std::int32_t kVmSpaceSize = kVmPageData * kVmPageCount;  // 16,646,144

// The first 12 bytes of VM memory.
inline constexpr std::int32_t kVmEntryAddressAt = 4;
inline constexpr std::int32_t kVmFirstFreeAt = 8;

struct TVmMemory {
  std::uint8_t* image = nullptr;       // kVmSpaceSize bytes between the guard pages
  std::int32_t filePages = 0;          // blocks the file had when it was loaded
  // The blocks the store would hold by now: touching a page at or past it appends that page (and
  // leaves the pages between as holes of zeros, which a read alone never writes).
  std::int32_t storePages = 0;
  std::int32_t highestPage = -1;       // the highest page noted for the close; -1 none
  std::uint8_t noted[kVmPageCount] = {};  // 1: the page goes back at close
  std::string fileName;
  bool open = false;
  // The run loop's private decoded copy of the code below decodedEnd (macro/vm/vm_fused.h): empty
  // when the macro has no fused shape.
  std::vector<std::uint8_t> decoded;
  std::int32_t decodedEnd = 0;
  // While fusing is on, the copy also grows over the code the loop fetches below this bound (the
  // end of the code the shapes are looked for in): an opcode fetched from the copy takes no bound
  // check. 0: it does not grow.
  std::int32_t decodeLimit = 0;
  // The entity rows' state (vm_entity_rows.cpp), which lives in the same context: a walk's rows
  // reach it from the memory the loop holds rather than looking it up at every step.
  void* entityRows = nullptr;
  // Ranges a row wrote and watches: while a watch holds, no byte of its range has been written
  // since, so the row knows the image it left there without comparing it. The first write into the
  // range (or the memory's discard) ends the watch, and copies the bytes the range held until then
  // into keep when the row asked for that (it keeps no copy of its own). A watch is empty when
  // at == end. The run loop never keeps a page that holds one among its noted pages, so its writes
  // there take the path that ends the watch.
  struct TWatch {
    std::int32_t at = 0;
    std::int32_t end = 0;
    std::uint8_t* keep = nullptr;
  };
  TWatch watches[2];
  bool watching = false;  // some watch holds
};
TVmMemory& VmMemory();

// True when [address, address + n) lies in the space; n below 0 never does. One comparison for a
// constant n: an address below 0 is far above the space as unsigned.
[[gnu::always_inline]] inline bool VmRangeValid(std::int32_t address, std::int32_t n) {
  return n >= 0 && n <= kVmSpaceSize &&
         static_cast<std::uint32_t>(address) <= static_cast<std::uint32_t>(kVmSpaceSize - n);
}

// The watches a write of [address, address + n) ends (n above 0), before a byte of it moves.
void VmEndWatches(TVmMemory& m, std::int32_t address, std::int32_t n);
// Which watches there are: 0 the entity record the rows wrote last, 1 their filter.
inline constexpr int kVmWatchRecord = 0;
inline constexpr int kVmWatchFilter = 1;
// Watches [at, at + n) for the row that has just written it (keep as TVmMemory::TWatch says).
inline void VmWatch(TVmMemory& m, int watch, std::int32_t at, std::int32_t n, std::uint8_t* keep) {
  m.watches[watch] = TVmMemory::TWatch{at, at + n, keep};
  m.watching = m.watching || n > 0;
}
// Ends the watch without copying anything: its row is about to write the range again.
inline void VmUnwatch(TVmMemory& m, int watch) {
  m.watches[watch] = TVmMemory::TWatch();
  m.watching = m.watches[0].at < m.watches[0].end || m.watches[1].at < m.watches[1].end;
}
// True when the watch holds over exactly [at, at + n): nothing was written there since.
inline bool VmWatchHolds(const TVmMemory& m, int watch, std::int32_t at, std::int32_t n) {
  const TVmMemory::TWatch& w = m.watches[watch];
  return w.at == at && w.end == at + n && n > 0;
}
// True when [address, address + n) holds some byte a watch covers (an empty watch covers none).
[[gnu::always_inline]] inline bool VmRangeWatched(const TVmMemory& m, std::int32_t address, std::int32_t n) {
  const TVmMemory::TWatch* w = m.watches;
  return (address < w[0].end && address + n > w[0].at) | (address < w[1].end && address + n > w[1].at);
}
// True when the page from pageStart holds some byte a watch covers.
[[gnu::always_inline]] inline bool VmPageWatched(const TVmMemory& m, std::int32_t pageStart) {
  return m.watching && VmRangeWatched(m, pageStart, kVmPageData);
}

// The pages of a valid range noted for the close: every page written, and of a read the pages it
// appends.
void VmNoteRange(TVmMemory& m, std::int32_t address, std::int32_t n, bool write);
// Every write into VM memory is noted here before its bytes move, which also ends the watches it
// touches.
[[gnu::always_inline]] inline void VmNoteWrite(TVmMemory& m, std::int32_t address, std::int32_t n) {
  if (n <= 0) return;
  if (VmRangeWatched(m, address, n)) [[unlikely]] VmEndWatches(m, address, n);
  // A valid range lies at or above 0: the pages by a multiplication and a shift, which give the
  // quotient exactly for every address below 2^31 (GCC kept the division itself, tens of cycles,
  // where it judged the row's code cold).
  const auto page = [](std::int32_t a) {
    constexpr std::uint64_t kInversePage = 4'328'785'937;  // 2^44 / kVmPageData, rounded up
    static_assert(kVmPageData == 4064);
    return static_cast<std::int32_t>((static_cast<std::uint64_t>(static_cast<std::uint32_t>(a)) * kInversePage) >> 44);
  };
  const std::int32_t first = page(address);
  if (first == page(address + n - 1) && first < m.storePages) {
    m.noted[first] = 1;
    if (first > m.highestPage) m.highestPage = first;
  } else {
    VmNoteRange(m, address, n, true);
  }
}
inline void VmNoteRead(TVmMemory& m, std::int32_t address, std::int32_t n) {
  if (address + n > m.storePages * kVmPageData) [[unlikely]] VmNoteRange(m, address, n, false);
}

// ---- Access (false, nothing copied, for a range outside the space) ----------------------------
bool VmReadMemory(void* buffer, std::int32_t address, std::int32_t n);
bool VmWriteMemory(const void* buffer, std::int32_t address, std::int32_t n);
// The same on the memory VmMemory() gives, for a row that has looked it up already.
bool VmWriteMemoryIn(TVmMemory& m, const void* buffer, std::int32_t address, std::int32_t n);
// VmWriteMemory of the n bytes memory holds at the address already: the write noted as that one
// notes it, nothing moved. For a row that writes back an image it found unchanged.
bool VmRewriteMemoryIn(TVmMemory& m, std::int32_t address, std::int32_t n);
bool VmReadReal(std::int32_t address, float& value);
bool VmWriteReal(std::int32_t address, float value);
bool VmReadInt32(std::int32_t address, std::int32_t& value);
bool VmWriteInt32(std::int32_t address, std::int32_t value);
bool VmReadInt16(std::int32_t address, std::int16_t& value);
bool VmWriteInt16(std::int32_t address, std::int16_t value);
bool VmReadByte(std::int32_t address, std::uint8_t& value);
bool VmWriteByte(std::int32_t address, std::uint8_t value);
// The length byte, cut to maxLength, then that many characters.
bool VmReadString(std::int32_t address, int maxLength, TShortString& text);
// The length byte and the characters.
bool VmWriteString(std::int32_t address, const TShortString& text);
// count bytes from address to address, lowest first in steps of 256 (an overlapping copy upward
// repeats the first bytes, as the machine always did); a count of 0 or less copies nothing.
bool VmCopyMemory(std::int32_t source, std::int32_t destination, std::int32_t count);

// ---- Lifecycle -----------------------------------------------------------------------------------
inline constexpr std::int16_t kVmLoadOk = 0;
inline constexpr std::int16_t kVmLoadCannotOpen = -1;  // as OpenRecordStore
inline constexpr std::int16_t kVmLoadRefused = -2;
inline constexpr std::int16_t kVmLoadNoMemory = -3;
// Opens the file as MacroStore() and fills the image with its blocks; the store is closed again,
// as the image holds all of it. A macro still open is dropped unwritten first.
std::int16_t VmLoadMemory(std::string_view fileName);
// Writes the noted pages back (nothing to write: the file stays as it is) and closes. False when
// the new file could not be written or renamed: the old file is kept whole, and the failure is left
// in the platform's last file error for the caller's report.
bool VmCloseMemory();
// Drops the macro without writing it.
void VmDiscardMemory();

}  // namespace kv
