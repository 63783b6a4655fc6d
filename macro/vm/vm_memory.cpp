/*
 * Holds the macro machine's address space as one flat image and keeps account of what was touched
 * in it. VmLoadMemory lays the data of the macro file's blocks end to end, without their headers,
 * which are kept aside. Reads and writes then work on the image alone, and a write also notes its
 * pages and tells the decoded code of the change. VmCloseMemory puts the noted pages back into the
 * file under their headers. The mapping outlives a macro and is used again by the next load.
 */
#include "macro/vm/vm_memory.h"

#include <sys/mman.h>

#include <algorithm>
#include <vector>

#include "database/store/record_store.h"
#include "foundation/core/context.h"
#include "macro/vm/vm_fused.h"
#include "platform/files/ini_file.h"

namespace kv {

namespace {

// One stretch before and one after the space stay without access, so a stray access just outside
// faults. mprotect wants a page-aligned start, so this must be a multiple of the system's page
// size.
constexpr std::size_t kVmGuardBytes = 4096;

// The image lives as long as the context; its memory is reserved once and handed back zeroed.
struct TVmImage {
  // The start of the whole reservation, the leading guard included; the image begins kVmGuardBytes
  // later. Owned here and unmapped by the destructor.
  std::uint8_t* mapping = nullptr;
  std::vector<std::uint8_t> headers;  // the 32 header bytes of each block the file had
  TVmImage() = default;
  // A copy would unmap the same memory a second time.
  TVmImage(const TVmImage&) = delete;
  TVmImage& operator=(const TVmImage&) = delete;
  ~TVmImage() {
    if (mapping) munmap(mapping, kVmSpaceSize + 2 * kVmGuardBytes);
  }
};

TVmImage& VmImageState() { return Ctx().State<TVmImage>(); }

// The space reserved with its guard pages, or zeroed again when it is there already.
std::uint8_t* FreshVmImage() {
  TVmImage& image = VmImageState();
  if (!image.mapping) {
    void* p = mmap(nullptr, kVmSpaceSize + 2 * kVmGuardBytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    // mmap reports failure by MAP_FAILED, which is not null.
    if (p == MAP_FAILED) return nullptr;
    auto* bytes = static_cast<std::uint8_t*>(p);
    // Everything was reserved without access; only the middle is opened, which leaves the guards
    // on both sides.
    if (mprotect(bytes + kVmGuardBytes, kVmSpaceSize, PROT_READ | PROT_WRITE) != 0) {
      munmap(p, kVmSpaceSize + 2 * kVmGuardBytes);
      return nullptr;
    }
    image.mapping = bytes;
  } else {
    // Private anonymous pages come back as zeros and give their memory back.
    madvise(image.mapping + kVmGuardBytes, kVmSpaceSize, MADV_DONTNEED);
  }
  return image.mapping + kVmGuardBytes;
}

void PutVmInt16(std::uint8_t* at, std::int16_t v) {
  at[0] = static_cast<std::uint8_t>(v & 0xFF);
  at[1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
}

// A block as NewBlock appends it: only its header slot used.
void NewVmBlockHeader(std::uint8_t* header, int block) {
  std::memset(header, 0, kVmBlockHeader);
  header[0] = 1;
  // Low byte first: block 300 is stored as 2C 01.
  PutVmInt16(header + 22, static_cast<std::int16_t>(block));
  PutVmInt16(header + 24, 1);
}

}  // namespace

TVmMemory& VmMemory() { return Ctx().State<TVmMemory>(); }

void VmNoteRange(TVmMemory& m, std::int32_t address, std::int32_t n, bool write) {
  if (n <= 0) return;
  const std::int32_t first = address / kVmPageData;
  // The last byte decides, so a range that ends exactly at a page's end does not count the next
  // page.
  const std::int32_t last = (address + n - 1) / kVmPageData;
  // A write notes each page it covers, a read only those the store does not have yet. With
  // storePages 5, a read over pages 4 to 6 notes 5 and 6 and makes storePages 7.
  for (std::int32_t p = write ? first : std::max(first, m.storePages); p <= last; ++p) m.noted[p] = 1;
  if (last >= m.storePages) m.storePages = last + 1;
  // Raised by reads as well, so a value of 0 or more means touched, not changed.
  m.highestPage = std::max(m.highestPage, last);
}

void VmEndWatches(TVmMemory& m, std::int32_t address, std::int32_t n) {
  bool any = false;
  for (TVmMemory::TWatch& w : m.watches) {
    // Both ranges leave out their end: a watch on 100 to 120 is ended by a write at 119, not by
    // one at 120. An empty watch, with at equal to end, is a free slot.
    if (w.at < w.end && address < w.end && address + n > w.at) {
      // Hands the watcher the bytes as the image holds them now, so this has to run before they
      // are overwritten or the image is let go.
      if (w.keep && m.image) std::memcpy(w.keep, m.image + w.at, static_cast<std::size_t>(w.end - w.at));
      w = TVmMemory::TWatch();
    }
    // A watch just ended was reset to an empty one and no longer counts; the flag stays set while
    // another one lives.
    any = any || w.at < w.end;
  }
  m.watching = any;
}

bool VmReadMemory(void* buffer, std::int32_t address, std::int32_t n) {
  TVmMemory& m = VmMemory();
  if (!m.image || !VmRangeValid(address, n)) return false;
  // An empty range succeeds without touching the buffer, and no page is noted for it.
  if (n == 0) return true;
  VmNoteRead(m, address, n);
  std::memcpy(buffer, m.image + address, static_cast<std::size_t>(n));
  return true;
}

bool VmWriteMemory(const void* buffer, std::int32_t address, std::int32_t n) {
  return VmWriteMemoryIn(VmMemory(), buffer, address, n);
}

bool VmWriteMemoryIn(TVmMemory& m, const void* buffer, std::int32_t address, std::int32_t n) {
  if (!m.image || !VmRangeValid(address, n)) return false;
  if (n == 0) return true;
  VmNoteWrite(m, address, n);
  // memmove, as the buffer may itself lie in the image and overlap the target.
  std::memmove(m.image + address, buffer, static_cast<std::size_t>(n));
  // Told after the copy, so the new bytes are already in place; beyond decodedEnd there is nothing
  // decoded to correct.
  if (address < m.decodedEnd) VmDecodedWritten(m, address, n);
  return true;
}

// The bookkeeping of VmWriteMemoryIn without its copy: pages are noted and the decoded code is
// told, while the image's bytes stay as they are.
bool VmRewriteMemoryIn(TVmMemory& m, std::int32_t address, std::int32_t n) {
  if (!m.image || !VmRangeValid(address, n)) return false;
  if (n == 0) return true;
  VmNoteWrite(m, address, n);
  if (address < m.decodedEnd) VmDecodedWritten(m, address, n);
  return true;
}

namespace {
template <class T>
bool ReadValue(std::int32_t address, T& value) {
  // Through a byte array, so the address needs no alignment; a refused read leaves value
  // unchanged.
  std::uint8_t bytes[sizeof(T)];
  if (!VmReadMemory(bytes, address, sizeof(T))) return false;
  std::memcpy(&value, bytes, sizeof(T));  // the host is little-endian, as the file
  return true;
}
template <class T>
bool WriteValue(std::int32_t address, T value) {
  std::uint8_t bytes[sizeof(T)];
  std::memcpy(bytes, &value, sizeof(T));
  return VmWriteMemory(bytes, address, sizeof(T));
}
}  // namespace

bool VmReadReal(std::int32_t address, float& value) { return ReadValue(address, value); }
bool VmWriteReal(std::int32_t address, float value) { return WriteValue(address, value); }
bool VmReadInt32(std::int32_t address, std::int32_t& value) { return ReadValue(address, value); }
bool VmWriteInt32(std::int32_t address, std::int32_t value) { return WriteValue(address, value); }
bool VmReadInt16(std::int32_t address, std::int16_t& value) { return ReadValue(address, value); }
bool VmWriteInt16(std::int32_t address, std::int16_t value) { return WriteValue(address, value); }
bool VmReadByte(std::int32_t address, std::uint8_t& value) { return ReadValue(address, value); }
bool VmWriteByte(std::int32_t address, std::uint8_t value) { return WriteValue(address, value); }

bool VmReadString(std::int32_t address, int maxLength, TShortString& text) {
  std::uint8_t length = 0;
  if (!VmReadByte(address, length)) return false;
  // The stored length is cut to the caller's limit, itself held to 0 to 255: length 12 with limit
  // 8 reads 8 characters.
  const int n = std::clamp<int>(length, 0, std::clamp(maxLength, 0, 255));
  char chars[256];
  if (!VmReadMemory(chars, address + 1, n)) return false;
  text = std::string_view(chars, static_cast<std::size_t>(n));
  return true;
}

bool VmWriteString(std::int32_t address, const TShortString& text) {
  // Room for the length byte and 255 characters. They go out in a single write, so a string that
  // does not fit the space is refused whole.
  std::uint8_t bytes[256];
  const std::string_view view = text.View();
  bytes[0] = static_cast<std::uint8_t>(view.size());
  std::memcpy(bytes + 1, view.data(), view.size());
  return VmWriteMemory(bytes, address, static_cast<std::int32_t>(view.size()) + 1);
}

bool VmCopyMemory(std::int32_t source, std::int32_t destination, std::int32_t count) {
  if (count <= 0) return true;
  // Both ranges are checked before the first chunk, so a copy is refused as a whole and never
  // stops halfway; the calls in the loop need no test of their own.
  if (!VmRangeValid(source, count) || !VmRangeValid(destination, count)) return false;
  std::uint8_t chunk[256];
  for (std::int32_t done = 0; done < count; done += 256) {
    // A count of 600 goes in chunks of 256, 256 and 88.
    const std::int32_t n = std::min<std::int32_t>(256, count - done);
    VmReadMemory(chunk, source + done, n);
    VmWriteMemory(chunk, destination + done, n);
  }
  return true;
}

std::int16_t VmLoadMemory(std::string_view fileName) {
  // Comes first because it ends the watches, which copy from the old image, before FreshVmImage
  // zeroes that memory. It also means that after a failed load m.image is null and reads and
  // writes are refused.
  VmDiscardMemory();
  TVmMemory& m = VmMemory();
  TRecordStore& store = MacroStore();
  const std::int16_t opened = OpenRecordStore(fileName, store);
  if (opened != kOpenStoreOk) {
    CloseRecordStoreEx(store, false, false);
    return opened == kOpenStoreRefused ? kVmLoadRefused : kVmLoadCannotOpen;
  }
  std::uint8_t* image = FreshVmImage();
  if (!image) {
    CloseRecordStoreEx(store, false, false);
    return kVmLoadNoMemory;
  }
  std::vector<std::uint8_t>& headers = VmImageState().headers;
  headers.assign(static_cast<std::size_t>(store.BlockCount) * kVmBlockHeader, 0);
  const std::int32_t blocks = store.BlockCount;
  for (std::int32_t b = 0; b < blocks; ++b) {
    TStorePage* page = nullptr;
    if (!LoadBlock(store, b, page, false)) {
      CloseRecordStoreEx(store, false, false);
      return kVmLoadRefused;
    }
    // The header as the cache holds it is the one a flush of the block would write.
    std::memcpy(headers.data() + static_cast<std::size_t>(b) * kVmBlockHeader, page->bytes, kVmBlockHeader);
    std::memcpy(image + static_cast<std::size_t>(b) * kVmPageData, page->bytes + kVmBlockHeader, kVmPageData);
  }
  CloseRecordStoreEx(store, false, false);
  m.image = image;
  // filePages keeps the file's own count, while storePages grows as later pages are touched;
  // VmCloseMemory compares the two.
  m.filePages = blocks;
  m.storePages = blocks;
  // -1 says that no page has been touched, since 0 is already a page.
  m.highestPage = -1;
  std::memset(m.noted, 0, sizeof m.noted);
  m.fileName = std::string(fileName);
  m.open = true;
  // Last, once the image and the page counts it may need are in place.
  VmBuildDecoded(m);
  return kVmLoadOk;
}

bool VmCloseMemory() {
  TVmMemory& m = VmMemory();
  if (!m.open) return true;
  bool ok = true;
  // An untouched macro leaves its file alone.
  if (m.highestPage >= 0 || m.storePages > m.filePages) {
    std::string bytes;
    // The file is read again whole, so that the pages not noted go back with the bytes they have
    // there.
    ok = platform::ReadWholeFile(m.fileName, bytes);
    if (ok) {
      const std::int32_t blocks = m.storePages;
      // Pages the file lacks and nobody touched stay zero, as the store's appending left them.
      bytes.resize(static_cast<std::size_t>(blocks) * 4096, '\0');
      const std::vector<std::uint8_t>& headers = VmImageState().headers;
      for (std::int32_t p = 0; p < blocks; ++p) {
        if (!m.noted[p]) continue;
        auto* block = reinterpret_cast<std::uint8_t*>(bytes.data()) + static_cast<std::size_t>(p) * 4096;
        // A page of the file gets back the header saved at loading; a page added since has none
        // and gets a new one.
        if (p < m.filePages && static_cast<std::size_t>(p + 1) * kVmBlockHeader <= headers.size()) {
          std::memcpy(block, headers.data() + static_cast<std::size_t>(p) * kVmBlockHeader, kVmBlockHeader);
        } else {
          NewVmBlockHeader(block, p);
        }
        std::memcpy(block + kVmBlockHeader, m.image + static_cast<std::size_t>(p) * kVmPageData, kVmPageData);
      }
      ok = platform::WriteWholeFile(m.fileName, bytes);
    }
  }
  // The image is dropped even when the file could not be read or written; only the result tells
  // the caller.
  VmDiscardMemory();
  return ok;
}

void VmDiscardMemory() {
  TVmMemory& m = VmMemory();
  // The rows that watch learn what their images held, as from a write.
  VmEndWatches(m, 0, kVmSpaceSize);
  m.open = false;
  // Only the pointer is cleared. The mapping stays with TVmImage, and the next load zeroes it for
  // its own use.
  m.image = nullptr;
  m.filePages = 0;
  m.storePages = 0;
  m.highestPage = -1;
  m.fileName.clear();
  m.decoded.clear();
  m.decodedEnd = 0;
  m.decodeLimit = 0;
}

}  // namespace kv
