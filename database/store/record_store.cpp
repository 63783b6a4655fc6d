#include "database/store/record_store.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "foundation/core/context.h"
#include "foundation/core/debug_check.h"
#include "foundation/core/system_variables.h"
#include "foundation/core/trace.h"
#include "foundation/files/config_file.h"
#include "foundation/files/file_dos.h"
#include "foundation/files/file_helpers.h"
#include "foundation/files/paths.h"
#include "foundation/ports/engine.h"
#include "foundation/ports/seams.h"
#include "foundation/ports/shell.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/text_builders.h"
#include "platform/text/codepages.h"
#include "platform/files/files.h"
#include "platform/system/large_memory.h"

namespace kv {
namespace {

void NoteStoreWrite() {
  ++detail::storeWriteGeneration;
  if (detail::unshownWriteDepth == 0) ++detail::storeShownGeneration;
}


// Header slot of a block.
constexpr int kBitmapBytes = 16;
constexpr int kHeaderBlockNumber = 22;
constexpr int kHeaderUsedCount = 24;
constexpr int kFullBlock = kSlotsPerBlock;

// The keyword of the page count in the configuration keyword table.
constexpr int kKeywordMaxMemBlocks = 120;
// The program's caption in the string table, for the error box.
constexpr int kTextCaption = 1000;
// Read and write, others not denied: what a store opens with unless told otherwise.
constexpr std::int16_t kDefaultOpenMode = 2;
// Read and write, others denied: the drawing's work file while the program holds it.
constexpr std::int16_t kExclusiveOpenMode = 0x12;

// A file opened with others denied writing: nobody changes it under the store.
bool OthersKeptFromWriting(std::int16_t mode) {
  const int share = mode & 0x70;
  return share == 0x10 || share == 0x20;
}

enum TGlobalStore { kDrawing, kSwap, kAuxiliary, kMacro, kSymbolFile, kGlobalStoreCount };

struct TStoreState {
  std::int32_t totalSlotCount = kMaxBlockCount * kSlotsPerBlock;
  std::int16_t openMode = kDefaultOpenMode;
  // The ring of pages, linked through RingLink; the clock hand is its head.
  TStorePage* hand = nullptr;
  int pageCount = 0;     // pages in the ring
  int pageCapacity = 0;  // pages the ring may grow to
  // Pages of the ring that hold no block, taken before the ring grows or a block is evicted.
  std::vector<TStorePage*> freePages;
  // The ring's pages are cut from areas of many pages (huge pages where the system gives them),
  // not allocated one by one: a drawing that grows by thousands of blocks would otherwise fault
  // its pages in one at a time. Released together with the ring.
  struct TPageArea {
    void* start = nullptr;
    std::size_t bytes = 0;
  };
  std::vector<TPageArea> pageAreas;
  std::uint8_t* areaNext = nullptr;
  int areaPagesLeft = 0;
  // The pages' own buffers, cut likewise from areas of their own: a buffer that is never written
  // (its page holds blocks of a mapped image) costs no memory.
  std::uint8_t* bufferNext = nullptr;
  int buffersLeft = 0;
  TRecordStore* stores[kGlobalStoreCount] = {};
  // Blocks held in the open images of all stores, kept within the cache's capacity.
  int openImageBlocks = 0;

  void ReleasePages() {
    TStorePage* page = hand;
    for (int i = 0; i < pageCount; ++i) {
      TStorePage* next = page->RingLink;
      page->~TStorePage();
      page = next;
    }
    for (const TPageArea& area : pageAreas) platform::FreeLargeArea(area.start, area.bytes);
    pageAreas.clear();
    areaNext = nullptr;
    areaPagesLeft = 0;
    bufferNext = nullptr;
    buffersLeft = 0;
  }

  static void ReleaseImage(TRecordStore& store) {
    if (store.OpenImageMapped) {
      platform::UnmapFile(store.OpenImage, store.OpenImageLength);
    } else {
      platform::FreeLargeArea(store.OpenImage, static_cast<std::size_t>(store.OpenImageLength));
    }
    store.OpenImage = nullptr;
    store.OpenImageLength = 0;
    store.OpenImageMapped = false;
  }

  TStoreState() = default;
  TStoreState(const TStoreState&) = delete;
  TStoreState& operator=(const TStoreState&) = delete;
  // The context's end: files are closed, pages and stores released. Nothing is written, and no
  // store outside the five is touched (it may be gone already).
  ~TStoreState() {
    for (TRecordStore*& store : stores) {
      if (store && store->FileHandle > 0) CloseFileDos(static_cast<TDosHandle>(store->FileHandle));
      if (store) ReleaseImage(*store);
      delete store;
      store = nullptr;
    }
    ReleasePages();
  }
};

TStoreState& StoreState() { return Ctx().State<TStoreState>(); }

// ---- Block headers -----------------------------------------------------------------------------

bool BitSet(const std::uint8_t* header, int slot) { return (header[slot / 8] >> (slot % 8)) & 1; }

void SetBit(std::uint8_t* header, int slot, bool on) {
  const auto mask = static_cast<std::uint8_t>(1u << (slot % 8));
  if (on) {
    header[slot / 8] |= mask;
  } else {
    header[slot / 8] &= static_cast<std::uint8_t>(~mask);
  }
}

int BitmapCount(const std::uint8_t* header) {
  int count = 0;
  for (int i = 0; i < kBitmapBytes; ++i) count += std::popcount(header[i]);
  return count;
}

// The bytes of a header that hold nothing in the file: zero, whatever was there.
// Like every fix of a header here, written only where it differs: a block in a page of a mapped
// file stays the file's page until the block itself changes.
void ClearBookkeeping(std::uint8_t* header) {
  const auto clear = [](std::uint8_t* from, std::size_t n) {
    if (std::any_of(from, from + n, [](std::uint8_t b) { return b != 0; })) std::memset(from, 0, n);
  };
  clear(header + kBitmapBytes, kHeaderBlockNumber - kBitmapBytes);
  clear(header + kHeaderUsedCount + 2, kSlotSize - kHeaderUsedCount - 2);
}

// A header read from a file is trusted only as far as its bitmap goes: the header slot is always
// used, and the used count is the bitmap's. Answers the count.
int NormaliseHeader(std::uint8_t* header) {
  if (!BitSet(header, 0)) SetBit(header, 0, true);
  const int count = BitmapCount(header);
  if (LoadInt16(header + kHeaderUsedCount) != count) {
    StoreInt16(header + kHeaderUsedCount, static_cast<std::int16_t>(count));
  }
  return count;
}

// The count NormaliseHeader will answer for a header, the header left as it is.
int NormalisedCount(const std::uint8_t* header) { return BitmapCount(header) + (BitSet(header, 0) ? 0 : 1); }

void TraceHeaderFix(const TRecordStore& store, int block, int stated, int count, bool headerMarked) {
  char line[200];
  std::snprintf(line, sizeof line, "Store %.*s block %d: used count %d in the header, %d in the bitmap%s",
                std::min(store.FileName.Length(), 120), store.FileName.ch, block, stated, count,
                headerMarked ? "" : ", header slot not marked");
  Trace(line);
}

int StateCount(std::uint16_t state) { return state & kBlockCountMask; }

void SetStateCount(std::uint16_t& state, int count) {
  state = static_cast<std::uint16_t>((state & ~kBlockCountMask) | (count & kBlockCountMask));
}

// A cached block that may have a free slot: the search for room starts no higher than it.
void NoteBlockRoom(TRecordStore& store, int block) {
  if (block < 0 || block >= kMaxBlockCount || !store.BlockTable[block].page) return;
  if (StateCount(store.BlockTable[block].state) < kFullBlock && block < store.RoomHint)
    store.RoomHint = static_cast<std::int16_t>(block);
}

// ---- The ring ----------------------------------------------------------------------------------

template <class F>
void ForEachPage(F&& f) {
  TStoreState& s = StoreState();
  TStorePage* page = s.hand;
  for (int i = 0; i < s.pageCount; ++i) {
    TStorePage* next = page->RingLink;
    f(*page);
    page = next;
  }
}

// The clock's period: a page is referenced when it was touched in the current one. Ending the period
// (at every block read in, and at a flush) unreferences every page at once, where clearing a flag
// page by page made each block read cost a walk over a cache that may hold 4096 pages. The period
// only ever grows, so it lives outside the context: a mark from before a reset never matches.
std::uint32_t referencePeriod = 1;

bool IsReferenced(const TStorePage& page) { return page.ReferencedIn == referencePeriod; }
// While several threads read at once the marks stay as BeginSharedStoreReads set them.
bool sharedReads = false;

void MarkReferenced(TStorePage& page) {
  if (!sharedReads) page.ReferencedIn = referencePeriod;
}
void Unreference(TStorePage& page) { page.ReferencedIn = 0; }

void ClearReferencedFlags() {
  if (++referencePeriod != 0) return;
  // Once in four thousand million block reads the count comes round: marks are cleared for real.
  ForEachPage([](TStorePage& page) { Unreference(page); });
  referencePeriod = 1;
}

// The page becomes free: out of its owner's table and counts, its bytes dropped unwritten.
void DropPage(TStorePage& page) {
  if (TRecordStore* owner = page.OwnerStore) {
    const int block = PageBlockNumber(page);
    if (block >= 0 && block < kMaxBlockCount && owner->BlockTable[block].page == &page) {
      owner->BlockTable[block].page = nullptr;
      owner->CachedUsedCount -= StateCount(owner->BlockTable[block].state);
    }
    --owner->CachedPageCount;
    KV_DEBUG_CHECK(owner->CachedPageCount >= 0 && owner->CachedUsedCount >= 0, "a store's cache counts went below 0");
  }
  const bool wasOwned = page.OwnerStore != nullptr;
  page.OwnerStore = nullptr;
  page.Dirty = false;
  page.bytes = page.own;
  Unreference(page);
  if (wasOwned) StoreState().freePages.push_back(&page);
}

// A page that EvictPage handed out but that never came to hold its block: free again.
void ReturnUntakenPage(TRecordStore& store, TStorePage& page) {
  --store.CachedPageCount;
  page.OwnerStore = nullptr;
  page.Dirty = false;
  page.bytes = page.own;
  Unreference(page);
  StoreState().freePages.push_back(&page);
}

// A new page linked into the ring after the clock hand; nullptr when memory has run out, and the
// ring then stops growing.
// Pages a new area holds at most: about 4 MB, enough for the system to give it in huge pages.
constexpr int kPagesPerArea = 1024;

TStorePage* NewRingPage() {
  TStoreState& s = StoreState();
  const int wanted = std::clamp(s.pageCapacity - s.pageCount, 1, kPagesPerArea);
  const auto newArea = [&s](std::size_t bytes) {
    void* area = platform::AllocateLargeArea(bytes);
    if (area) s.pageAreas.push_back({area, bytes});
    return static_cast<std::uint8_t*>(area);
  };
  if (s.areaPagesLeft == 0) {
    if (!(s.areaNext = newArea(static_cast<std::size_t>(wanted) * sizeof(TStorePage)))) return nullptr;
    s.areaPagesLeft = wanted;
  }
  if (s.buffersLeft == 0) {
    if (!(s.bufferNext = newArea(static_cast<std::size_t>(wanted) * kBlockSize))) return nullptr;
    s.buffersLeft = wanted;
  }
  void* at = s.areaNext;
  s.areaNext += sizeof(TStorePage);
  --s.areaPagesLeft;
  auto* page = new (at) TStorePage();
  page->own = page->bytes = s.bufferNext;
  s.bufferNext += kBlockSize;
  --s.buffersLeft;
  return page;
}

TStorePage* GrowRing() {
  TStoreState& s = StoreState();
  auto* page = NewRingPage();
  if (!page) {
    s.pageCapacity = s.pageCount;
    return nullptr;
  }
  if (!s.hand) {
    page->RingLink = page;
    s.hand = page;
  } else {
    page->RingLink = s.hand->RingLink;
    s.hand->RingLink = page;
  }
  ++s.pageCount;
  return page;
}

// A free page of the ring, if any.
TStorePage* TakeFreePage() {
  std::vector<TStorePage*>& free = StoreState().freePages;
  while (!free.empty()) {
    TStorePage* page = free.back();
    free.pop_back();
    if (!page->OwnerStore) return page;
  }
  return nullptr;
}

// The ring closes after its page count, and every page that holds a block is its owner's page for
// that block: what each lookup of a cached block relies on.
void CheckPageRing() {
#if KV_DEBUG_CHECKS_ON
  TStoreState& s = StoreState();
  TStorePage* page = s.hand;
  for (int i = 0; i < s.pageCount; ++i) {
    if (page->OwnerStore) {
      const int block = PageBlockNumber(*page);
      KV_DEBUG_CHECK(block >= 0 && block < kMaxBlockCount && page->OwnerStore->BlockTable[block].page == page,
                     "a cached page is not its owner's page for its block");
    }
    page = page->RingLink;
  }
  KV_DEBUG_CHECK(page == s.hand, "the page ring does not close after its page count");
  KV_DEBUG_CHECK(s.pageCount <= s.pageCapacity || s.pageCapacity == 0, "the ring outgrew the cache");
#endif
}

// The blocks leave the open image, which goes too.
void DropOpenImage(TRecordStore& store) {
  if (store.OpenImageBlocks > 0) {
    for (TBlockTableEntry& entry : store.BlockTable) entry.inOpenImage = false;
    StoreState().openImageBlocks -= store.OpenImageBlocks;
  }
  store.OpenImageBlocks = 0;
  TStoreState::ReleaseImage(store);
}

// The block leaves the open image: loaded, or the file's copy of it is about to change. A read
// image goes with its last block; a mapped one may still hold cached blocks, and stays until the
// store's pages go.
void TakeFromOpenImage(TRecordStore& store, int block) {
  TBlockTableEntry& entry = store.BlockTable[block];
  if (!entry.inOpenImage) return;
  entry.inOpenImage = false;
  --StoreState().openImageBlocks;
  if (--store.OpenImageBlocks == 0 && !store.OpenImageMapped) DropOpenImage(store);
}

void DropStorePages(TRecordStore& store) {
  ForEachPage([&store](TStorePage& page) {
    if (page.OwnerStore == &store) DropPage(page);
  });
  // No page holds a block in the image any more.
  DropOpenImage(store);
  // Whatever the ring said, nothing of the store is cached now.
  for (TBlockTableEntry& entry : store.BlockTable) entry.page = nullptr;
  store.CachedPageCount = 0;
  store.CachedUsedCount = 0;
  store.RoomHint = 0;
  CheckPageRing();
}

// Writes the page as block `block` of the store's file: 0, or the error number of the step that
// failed (20 the seek, 21 the write, short writes included).
std::int16_t WriteBlock(TRecordStore& store, int block, TStorePage& page) {
  if (store.FileHandle <= 0) return kStoreErrorFlushSeek;
  // Written or not, the file's copy may no longer be the image's.
  if (block >= 0 && block < kMaxBlockCount) TakeFromOpenImage(store, block);
  ClearBookkeeping(page.bytes);
  const auto handle = static_cast<TDosHandle>(store.FileHandle);
  if (SeekFileDos(handle, BlockOffset(block)) != 0) return kStoreErrorFlushSeek;
  if (WriteFileDos(handle, kBlockSize, page.bytes) != 0) return kStoreErrorFlushWrite;
  return 0;
}

bool ReadBlockInto(TRecordStore& store, int block, std::uint8_t* bytes) {
  if (store.FileHandle <= 0) return false;
  if (store.BlockTable[block].inOpenImage) {
    std::memcpy(bytes, store.OpenImage + static_cast<std::size_t>(block) * kBlockSize, kBlockSize);
    TakeFromOpenImage(store, block);
    return true;
  }
  const auto handle = static_cast<TDosHandle>(store.FileHandle);
  if (SeekFileDos(handle, BlockOffset(block)) != 0) return false;
  std::int32_t error = 0;
  return ReadFileDos(handle, kBlockSize, bytes, error) == kBlockSize && error == 0;
}

// Blocks read at a time while a store opens: their headers are all it looks at, but one long
// read costs less than a seek and a read for each block.
constexpr int kOpenReadBlocks = 64;

bool IsGlobalStore(const TRecordStore& store, TGlobalStore which) { return StoreState().stores[which] == &store; }

TRecordStore& GlobalStore(TGlobalStore which) {
  TRecordStore* store = StoreState().stores[which];
  if (!store) {
    std::fputs("The record stores are used before they are allocated\n", stderr);
    std::abort();
  }
  return *store;
}

void ClearStoreContext(TRecordStore& store) {
  DropOpenImage(store);
  for (TBlockTableEntry& entry : store.BlockTable) entry = {};
  store.CachedPageCount = 0;
  store.BlockCount = 0;
  store.CachedUsedCount = 0;
  store.RoomHint = 0;
  store.FileOpen = false;
  store.UsedTotal = 0;
  store.FileHandle = -1;
  store.PreviousUsedTotal = 0;
  store.WarningThreshold = 0;
  store.WarningState = false;
  store.FillPercent = 0;
}

void ChangeUsedTotal(TRecordStore& store, int delta) {
  store.PreviousUsedTotal = store.UsedTotal;
  store.UsedTotal += delta;
  ShowStoreFillLevel(store);
}

// Creates block 0 on a store whose file has just been made.
bool StartStoreFile(TRecordStore& store, std::int32_t handle) {
  store.FileHandle = handle;
  store.FileOpen = true;
  TStorePage* page = nullptr;
  return NewBlock(store, 0, page);
}

void ReserveHeaderBlock(TRecordStore& store) {
  TStorePage* page = nullptr;
  if (!LoadBlock(store, 0, page, true)) return;
  for (int slot = 1; slot < kSlotsPerBlock; ++slot) SetSlotUsed(store, 0, slot, true);
}


}  // namespace

std::int16_t PageBlockNumber(const TStorePage& page) { return LoadInt16(page.bytes + kHeaderBlockNumber); }
std::int16_t PageUsedCount(const TStorePage& page) { return LoadInt16(page.bytes + kHeaderUsedCount); }

bool BlockImageHoldsRecords(const std::uint8_t* block) {
  for (int i = 0; i < kBitmapBytes; ++i) {
    // Bit 0 of the first byte is the header slot.
    if ((i == 0 ? block[i] & 0xFE : block[i]) != 0) return true;
  }
  return false;
}

// ---- Addresses ---------------------------------------------------------------------------------

bool IsNilAddress(TEntityAddress address) { return address.block == -1 || (address.block == 0 && address.offset == 0); }

void SetNilAddress(TEntityAddress& address) {
  address.block = -1;
  address.offset = 0;
}

bool SameAddress(TEntityAddress a, TEntityAddress b) { return a.block == b.block && a.offset == b.offset; }

bool IsValidAddress(TEntityAddress address) {
  return address.block >= 0 && address.block < BlockLimit() && address.offset >= 0 && address.offset < kBlockSize &&
         address.offset % kSlotSize == 0;
}

std::int32_t BlockOffset(int block) { return static_cast<std::int32_t>(block) * kBlockSize; }

// ---- Limits ------------------------------------------------------------------------------------

int GetMaxBlockCount() { return kMaxBlockCount; }
int GetMaxLayerCount() { return kMaxLayerCount; }

void SetStoreLimits() {
  TStoreState& s = StoreState();
  s.totalSlotCount = BlockLimit() * kSlotsPerBlock;
}

// The same for every store and every run (GetMaxBlockCount), and asked at every address a walk
// resolves: not looked up in the context.
int BlockLimit() { return GetMaxBlockCount(); }
std::int32_t TotalSlotCount() { return StoreState().totalSlotCount; }

std::int32_t StoreWalkLimit(const TRecordStore& store) {
  return static_cast<std::int32_t>(std::max<int>(store.BlockCount, 1)) * kSlotsPerBlock;
}

void SetStoreCapacity(TRecordStore& store, std::int32_t total, std::int32_t threshold) {
  StoreState().totalSlotCount = total;
  store.WarningThreshold = threshold;
  ShowStoreFillLevel(store);
}

// ---- Store contexts and files ------------------------------------------------------------------

bool AllocRecordStore(TRecordStore*& store) {
  store = new TRecordStore();
  return true;
}

void FreeRecordStore(TRecordStore*& store) {
  if (!store) return;
  DropStorePages(*store);
  if (store->FileHandle > 0) CloseFileDos(static_cast<TDosHandle>(store->FileHandle));
  delete store;
  store = nullptr;
}

void InitRecordStore(TRecordStore& store, std::string_view fileName) {
  NoteStoreWrite();
  DropStorePages(store);
  ClearStoreContext(store);
  store.ShownPercent = -1;
  AssignShortString(store.FileName, kShortStringMax, fileName);
  ShowStoreFillLevel(store);
}

bool CreateRecordStore(std::string_view fileName, TRecordStore& store) {
  NoteStoreWrite();
  InitRecordStore(store, fileName);
  if (fileName.size() > kShortStringMax) return false;  // a name is never cut
  TDosHandle handle = 0;
  if (CreateFileHandle(handle, fileName) != 0) return false;
  return StartStoreFile(store, handle);
}

std::int16_t OpenRecordStore(std::string_view fileName, TRecordStore& store) {
  NoteStoreWrite();
  InitRecordStore(store, fileName);
  if (fileName.size() > kShortStringMax) return kOpenStoreCannotOpen;
  const std::int64_t size = GetFileSizeByName(fileName);
  if (size <= 0 || size % kBlockSize != 0 || size > static_cast<std::int64_t>(BlockLimit()) * kBlockSize) {
    return kOpenStoreRefused;
  }
  TDosHandle handle = 0;
  if (OpenFileHandle(handle, fileName, StoreState().openMode) != 0) return kOpenStoreCannotOpen;
  store.FileHandle = handle;
  store.FileOpen = true;
  if (SeekFileDos(handle, 0) != 0) return kOpenStoreRefused;
  TStoreState& s = StoreState();
  const auto blocks = static_cast<int>(size / kBlockSize);
  constexpr std::size_t kRunBytes = static_cast<std::size_t>(kOpenReadBlocks) * kBlockSize;
  // The blocks' used slots go into the total once, as the open ends: the drawing's fill gauge is
  // painted once at its level, not repainted at every percent the count passes on its way there
  // (some eighty synchronous repaints for a large drawing).
  std::int32_t counted = 0;
  const auto counting = [&store, &counted](std::int16_t result) {
    if (counted != 0) ChangeUsedTotal(store, counted);
    return result;
  };
  // Each block's header tells its used slots; a header is only looked at here, the fix of one
  // that does not agree with its bitmap is the load's.
  int n = 0;
  const auto take = [&store, &counted, &n](const std::uint8_t* block) {
    const bool headerMarked = BitSet(block, 0);
    const std::int16_t stated = LoadInt16(block + kHeaderUsedCount);
    const int count = NormalisedCount(block);
    if (!headerMarked || stated != count) TraceHeaderFix(store, n, stated, count, headerMarked);
    store.BlockTable[n].state = static_cast<std::uint16_t>(kBlockExists | count);
    counted += count;
    ++store.BlockCount;
    ++n;
  };
  std::uint8_t* image = nullptr;
  if (s.openImageBlocks + blocks <= s.pageCapacity) {
    if (OthersKeptFromWriting(s.openMode)) {
      image = platform::MapFilePrivately(static_cast<platform::THandle>(handle), size);
      store.OpenImageMapped = image != nullptr;
    }
    if (!image) image = static_cast<std::uint8_t*>(platform::AllocateLargeArea(static_cast<std::size_t>(size)));
    store.OpenImage = image;
    store.OpenImageLength = image ? size : 0;
  }
  if (image && !store.OpenImageMapped) {
    std::int64_t filled = 0;
    while (filled < size) {
      std::int32_t error = 0;
      const std::int32_t got = ReadFileDos(
          handle, static_cast<std::int32_t>(std::min<std::int64_t>(kRunBytes, size - filled)), image + filled, error);
      if (error != 0) return counting(kOpenStoreRefused);
      if (got == 0) break;
      filled += got;
    }
    // The file shrank since its size was taken: read as if there were no image.
    if (filled != size) {
      DropOpenImage(store);
      image = nullptr;
      if (SeekFileDos(handle, 0) != 0) return kOpenStoreRefused;
    }
  }
  if (image) {
    while (n < blocks) {
      store.BlockTable[n].inOpenImage = true;
      ++store.OpenImageBlocks;
      ++s.openImageBlocks;
      take(image + static_cast<std::size_t>(n) * kBlockSize);
    }
    if (SeekFileDos(handle, static_cast<std::int32_t>(size)) != 0) return counting(kOpenStoreRefused);
  }
  // Without an image, and for what the file grew by since its size was taken: read in runs.
  // Left unset: a read that finds the end, as it does after an image, writes none of it.
  const std::unique_ptr<std::uint8_t[]> run(new std::uint8_t[kRunBytes]);
  for (;;) {
    std::int32_t error = 0;
    const std::int32_t got = ReadFileDos(handle, static_cast<std::int32_t>(kRunBytes), run.get(), error);
    if (error != 0) return counting(kOpenStoreRefused);
    if (got == 0) {
      if (store.OpenImageBlocks == 0) DropOpenImage(store);
      return counting(kOpenStoreOk);
    }
    for (std::int32_t at = 0; at < got; at += kBlockSize) {
      // The file may have grown since its size was taken: never past the block limit.
      if (got - at < kSlotSize || n >= BlockLimit()) return counting(kOpenStoreRefused);
      take(run.get() + at);
    }
  }
}

void SetStoreOpenMode(std::int16_t mode) { StoreState().openMode = mode; }
std::int16_t StoreOpenMode() { return StoreState().openMode; }

bool CloseRecordStoreEx(TRecordStore& store, bool deleteFile, bool flush) {
  NoteStoreWrite();
  if (flush && !deleteFile) FlushRecordStores();
  DropStorePages(store);
  if (store.FileHandle <= 0) return false;
  const bool closed = CloseFileDos(static_cast<TDosHandle>(store.FileHandle)) == 0;
  // The descriptor is gone whatever closing reported.
  store.FileHandle = -1;
  store.FileOpen = false;
  if (!closed) return false;
  if (deleteFile) DeleteFileByName(store.FileName.View());
  ClearStoreContext(store);
  store.ShownPercent = 0;
  return true;
}

bool CloseRecordStore(TRecordStore& store, bool deleteFile) { return CloseRecordStoreEx(store, deleteFile, true); }

std::int32_t CloseDrawingStoreFile() {
  NoteStoreWrite();
  TRecordStore& store = DrawingStore();
  if (store.FileHandle <= 0) return platform::kErrorInvalidHandle;
  const bool closed = CloseFileDos(static_cast<TDosHandle>(store.FileHandle)) == 0;
  store.FileHandle = -1;
  if (closed) return 0;
  const std::int32_t code = LastDosError();
  return code != 0 ? code : platform::kErrorGenFailure;
}

std::int32_t ReopenDrawingStoreFile(std::string_view fileName) {
  NoteStoreWrite();
  TDosHandle handle = 0;
  if (OpenFileHandle(handle, fileName, kExclusiveOpenMode) != 0) {
    const std::int32_t code = LastDosError();
    return code != 0 ? code : platform::kErrorGenFailure;
  }
  TRecordStore& store = DrawingStore();
  store.FileHandle = handle;
  store.FileOpen = true;
  return 0;
}

TShortString GetStoreFileName(const TRecordStore& store) { return store.FileName; }

void SetStoreFileName(TRecordStore& store, std::string_view fileName) {
  AssignShortString(store.FileName, kShortStringMax, fileName);
}

std::string GetStoreFileNameText(const TRecordStore& store) { return store.FileName.Str(); }

// ---- Slots and blocks --------------------------------------------------------------------------

bool AllocRecordSlot(TRecordStore& store, TEntityAddress& address, std::uint8_t*& pointer) {
  pointer = nullptr;
  int block = -1;
  if (store.CachedUsedCount < store.CachedPageCount * kFullBlock) {
    // Some cached block has room: the lowest-numbered one, found from the hint up rather than by a
    // walk over the whole page ring, which made every allocation cost the size of the cache.
    for (int n = std::max<int>(store.RoomHint, 0); n < kMaxBlockCount; ++n) {
      const TBlockTableEntry& entry = store.BlockTable[n];
      if (entry.page && StateCount(entry.state) < kFullBlock) {
        block = n;
        break;
      }
    }
    store.RoomHint = static_cast<std::int16_t>(block < 0 ? kMaxBlockCount : block);
  }
  if (block < 0) {
    const int limit = BlockLimit();
    for (int n = 0; n < limit; ++n) {
      const std::uint16_t state = store.BlockTable[n].state;
      if (state & kBlockExists) {
        if (StateCount(state) < kFullBlock) {
          block = n;
          break;
        }
      } else {
        // Blocks exist without gaps: this is the next new one.
        TStorePage* fresh = nullptr;
        if (!NewBlock(store, n, fresh)) return false;
        block = n;
        break;
      }
    }
    if (block < 0) return false;
  }
  TStorePage* page = nullptr;
  if (!LoadBlock(store, block, page, true)) return false;
  int slot = 0;
  if (!AllocSlot(store, block, slot)) return false;
  store.BlockTable[block].state |= kBlockExists;
  address = {static_cast<std::int16_t>(block), static_cast<std::int16_t>(slot * kSlotSize)};
  pointer = page->bytes + slot * kSlotSize;
  return IsValidAddress(address);
}

bool FreeRecordSlot(TRecordStore& store, TEntityAddress address) {
  if (!IsValidAddress(address) || address.offset == 0) {
    ReportStoreError(kStoreErrorFreeInvalid);
    return false;
  }
  TStorePage* page = nullptr;
  if (!LoadBlock(store, address.block, page, true)) return false;
  const int slot = address.offset / kSlotSize;
  const bool used = BitSet(page->bytes, slot);
  SetSlotUsed(store, address.block, slot, false);
  return used;
}

const std::uint8_t* UsedRecordPointer(TRecordStore& store, TEntityAddress address) {
  if (!IsValidAddress(address) || (address.block == 0 && address.offset == 0)) return nullptr;
  TStorePage* page = store.BlockTable[address.block].page;
  if (page) {
    MarkReferenced(*page);
  } else if (!LoadBlock(store, address.block, page, false)) {
    return nullptr;
  }
  const int slot = address.offset / kSlotSize;
  return BitSet(page->bytes, slot) ? page->bytes + address.offset : nullptr;
}

bool IsSlotUsed(TRecordStore& store, TEntityAddress address) {
  if (!IsValidAddress(address)) return false;
  TStorePage* page = nullptr;
  if (!LoadBlock(store, address.block, page, false)) return false;
  return BitSet(page->bytes, address.offset / kSlotSize);
}

void SetSlotUsed(TRecordStore& store, int block, int slot, bool used) {
  if (block < 0 || block >= kMaxBlockCount || slot < 0 || slot >= kSlotsPerBlock) return;
  TStorePage* page = store.BlockTable[block].page;
  if (!page) {
    ReportStoreError(kStoreErrorBlockNotCached);
    return;
  }
  page->Dirty = true;
  NoteStoreWrite();
  int count = StateCount(store.BlockTable[block].state);
  const bool set = BitSet(page->bytes, slot);
  if (used) {
    if (set) {
      ReportStoreError(kStoreErrorSlotInUse);
    } else {
      ChangeUsedTotal(store, 1);
      ++store.CachedUsedCount;
      ++count;
    }
  } else {
    if (set) {
      ChangeUsedTotal(store, -1);
      --store.CachedUsedCount;
      --count;
    } else {
      ReportStoreError(kStoreErrorSlotFree);
    }
  }
  SetBit(page->bytes, slot, used);
  SetBlockUsedCount(store, *page, count);
}

bool AllocSlot(TRecordStore& store, int block, int& slot) {
  TStorePage* page = block >= 0 && block < kMaxBlockCount ? store.BlockTable[block].page : nullptr;
  if (!page) {
    ReportStoreError(kStoreErrorAllocNotCached);
    return false;
  }
  if (StateCount(store.BlockTable[block].state) >= kFullBlock) {
    ReportStoreError(kStoreErrorBlockFull);
    return false;
  }
  for (int word = 0; word < kBitmapBytes / 2; ++word) {
    const std::uint16_t bits = LoadUInt16(page->bytes + 2 * word);
    if (bits == 0xFFFF) continue;
    for (int bit = 0; bit < 16; ++bit) {
      if (!(bits & (1u << bit))) {
        slot = word * 16 + bit;
        SetSlotUsed(store, block, slot, true);
        return true;
      }
    }
  }
  ReportStoreError(kStoreErrorBitmapFull);
  return false;
}

int BlockUsedCount(const TRecordStore& store, int block) {
  if (block < 0 || block >= kMaxBlockCount) return 0;
  return StateCount(store.BlockTable[block].state);
}

void SetBlockUsedCount(TRecordStore& store, TStorePage& page, int count) {
  StoreInt16(page.bytes + kHeaderUsedCount, static_cast<std::int16_t>(count));
  const int block = PageBlockNumber(page);
  if (block >= 0 && block < kMaxBlockCount) SetStateCount(store.BlockTable[block].state, count);
  NoteBlockRoom(store, block);
}

bool NewBlock(TRecordStore& store, int n, TStorePage*& page) {
  page = nullptr;
  if (!store.FileOpen) {
    ReportStoreError(kStoreErrorNoFile);
    return false;
  }
  if (n < 0 || n >= BlockLimit()) return false;
  // Reported once until a block reaches the file again, not at every record that finds no room.
  const auto fail = [&store](std::int16_t error) {
    const bool diskFull = platform::LastFileError() == platform::kErrorDiskFull;
    if (!store.WriteFailureShown) {
      store.WriteFailureShown = true;
      ReportStoreWriteError(error, diskFull);
    }
    return false;
  };
  TStorePage* fresh = nullptr;
  // No page can be had when the write-back of a dirty one fails: the disk is as full for it.
  if (!EvictPage(store, fresh)) return fail(kStoreErrorFlushWrite);
  // Pages pass between stores: a new block starts from zero, or bytes of another drawing would
  // be saved into this one. The file gets the finished header at once.
  std::memset(fresh->bytes, 0, kBlockSize);
  SetBit(fresh->bytes, 0, true);
  StoreInt16(fresh->bytes + kHeaderBlockNumber, static_cast<std::int16_t>(n));
  StoreInt16(fresh->bytes + kHeaderUsedCount, 1);
  if (const std::int16_t error = WriteBlock(store, n, *fresh)) {
    // A block cut short leaves a file whose size is no whole number of blocks, which no open
    // accepts: the file goes back to the blocks it had, and the store goes on as it was.
    const std::int32_t cause = platform::LastFileError();
    if (store.FileHandle > 0 && n >= store.BlockCount) {
      platform::TruncateFile(static_cast<platform::THandle>(store.FileHandle), BlockOffset(n));
    }
    ReturnUntakenPage(store, *fresh);
    platform::SetLastFileError(cause);
    return fail(error);
  }
  store.WriteFailureShown = false;
  for (int b = std::max<int>(store.BlockCount, 0); b <= n; ++b) store.BlockTable[b].state |= kBlockExists;
  fresh->OwnerStore = &store;
  store.BlockTable[n].page = fresh;
  SetStateCount(store.BlockTable[n].state, 0);
  NoteBlockRoom(store, n);
  // Counted as the allocation of the header slot, so that it shows in every total.
  SetBit(fresh->bytes, 0, false);
  StoreInt16(fresh->bytes + kHeaderUsedCount, 0);
  SetSlotUsed(store, n, 0, true);
  if (n >= store.BlockCount) store.BlockCount = static_cast<std::int16_t>(n + 1);
  fresh->Dirty = true;
  NoteStoreWrite();
  MarkReferenced(*fresh);
  page = fresh;
  return true;
}

bool LoadBlock(TRecordStore& store, int block, TStorePage*& page, bool markDirty) {
  page = nullptr;
  if (block < 0 || block >= BlockLimit()) {
    ReportStoreError(kStoreErrorLoadBlock);
    return false;
  }
  TBlockTableEntry& entry = store.BlockTable[block];
  TStorePage* cached = entry.page;
  // Shared readers find every block of the store cached; a block past them (a damaged link) is not
  // brought in under the other readers.
  if (!cached && sharedReads) return false;
  if (!cached) {
    if (!EvictPage(store, cached)) {
      ReportStoreError(kStoreErrorLoadBlock);
      return false;
    }
    if (store.OpenImageMapped && entry.inOpenImage && store.FileHandle > 0) {
      // The file's own page: nothing is copied, and the system copies it only when it changes.
      cached->bytes = store.OpenImage + static_cast<std::size_t>(block) * kBlockSize;
      TakeFromOpenImage(store, block);
    } else if (!ReadBlockInto(store, block, cached->bytes)) {
      // Never handed out as this block: the page goes back to the ring free.
      ReturnUntakenPage(store, *cached);
      ReportStoreError(kStoreErrorLoadBlock);
      return false;
    }
    const int count = NormaliseHeader(cached->bytes);
    const int known = StateCount(entry.state);
    if (count != known) {
      // The file changed under the store since it was opened: its bitmap is what counts.
      TraceHeaderFix(store, block, known, count, true);
      SetStateCount(entry.state, count);
      ChangeUsedTotal(store, count - known);
    }
    ClearBookkeeping(cached->bytes);
    if (LoadInt16(cached->bytes + kHeaderBlockNumber) != block) {
      StoreInt16(cached->bytes + kHeaderBlockNumber, static_cast<std::int16_t>(block));
    }
    cached->OwnerStore = &store;
    cached->Dirty = false;
    entry.page = cached;
    store.CachedUsedCount += count;
    NoteBlockRoom(store, block);
    ClearReferencedFlags();
  }
  MarkReferenced(*cached);
  if (markDirty) {
    cached->Dirty = true;
    NoteStoreWrite();
  }
  page = cached;
  return true;
}

std::uint8_t* RecordPointer(TRecordStore& store, TEntityAddress address, bool forWriting) {
  if (address.block < 0 || address.block >= BlockLimit()) {
    ReportStoreError(address.block == -1 ? kStoreErrorNilAddress : kStoreErrorBadBlock);
    return nullptr;
  }
  if (address.offset < 0 || address.offset >= kBlockSize || address.offset % kSlotSize != 0) {
    ReportStoreError(kStoreErrorBadOffset);
    return nullptr;
  }
  // The value 0 is nil too: reading it gives block 0's header, but nothing is written through it.
  if (forWriting && address.block == 0 && address.offset == 0) {
    ReportStoreError(kStoreErrorNilAddress);
    return nullptr;
  }
  TStorePage* page = store.BlockTable[address.block].page;
  if (page) {
    MarkReferenced(*page);
    if (forWriting) {
      page->Dirty = true;
      NoteStoreWrite();
    }
  } else if (!LoadBlock(store, address.block, page, forWriting)) {
    return nullptr;
  }
  return page->bytes + address.offset;
}

bool BeginSharedStoreReads(TRecordStore& store) {
  if (sharedReads) return false;
  for (const TBlockTableEntry& entry : store.BlockTable) {
    if ((entry.state & kBlockExists) && !entry.page) return false;
  }
  for (const TBlockTableEntry& entry : store.BlockTable) {
    if (entry.page) MarkReferenced(*entry.page);
  }
  sharedReads = true;
  return true;
}

void EndSharedStoreReads() { sharedReads = false; }

bool SharedStoreReads() { return sharedReads; }

// ---- Page cache and fill level -----------------------------------------------------------------

int AllocPageCache() {
  SetStoreLimits();
  std::int16_t value = 0;
  int count = kDefaultCachePages;
  if (ReadConfigInt(ConfigKeyword(kKeywordMaxMemBlocks).View(), value) == 0) {
    count = std::clamp<int>(value, kMinCachePages, std::min(kMaxCachePages, BlockLimit()));
  }
  return AllocPageCachePages(count);
}

int AllocPageCachePages(int count) {
  FreePageCache();
  TStoreState& s = StoreState();
  count = std::clamp(count, 1, 4 * BlockLimit());
  s.pageCapacity = count;
  const int first = std::min(count, kMinCachePages);
  for (int i = 0; i < first; ++i) {
    TStorePage* page = GrowRing();
    if (!page) return s.pageCount;
    s.freePages.push_back(page);
  }
  return count;
}

void FreePageCache() {
  ForEachPage([](TStorePage& page) { DropPage(page); });
  TStoreState& s = StoreState();
  s.ReleasePages();
  s.hand = nullptr;
  s.pageCount = 0;
  s.pageCapacity = 0;
  s.freePages.clear();
}

int PageCacheSize() { return StoreState().pageCapacity; }
int PageCacheAllocated() { return StoreState().pageCount; }

bool EvictPage(TRecordStore& store, TStorePage*& page) {
  page = nullptr;
  TStoreState& s = StoreState();
  TStorePage* taken = TakeFreePage();
  if (!taken && s.pageCount < s.pageCapacity) taken = GrowRing();
  if (taken) {
    ++store.CachedPageCount;
    taken->bytes = taken->own;
    page = taken;
    return true;
  }
  if (!s.hand) return false;
  TStorePage* unreferencedDirty = nullptr;
  TStorePage* referencedClean = nullptr;
  TStorePage* p = s.hand;
  for (int i = 0; i < s.pageCount; ++i, p = p->RingLink) {
    if (!p->OwnerStore || (!IsReferenced(*p) && !p->Dirty)) {
      taken = p;
      break;
    }
    if (!IsReferenced(*p) && p->Dirty && !unreferencedDirty) unreferencedDirty = p;
    if (IsReferenced(*p) && !p->Dirty && !referencedClean) referencedClean = p;
  }
  if (!taken) taken = unreferencedDirty ? unreferencedDirty : referencedClean ? referencedClean : s.hand;
  s.hand = s.hand->RingLink;
  if (TRecordStore* owner = taken->OwnerStore) {
    // A block whose write-back fails stays cached and dirty for its owner: nothing is lost.
    if (taken->Dirty && WriteBlock(*owner, PageBlockNumber(*taken), *taken) != 0) return false;
    DropPage(*taken);
    s.freePages.pop_back();  // it is taken at once, not free
  }
  Unreference(*taken);
  taken->Dirty = false;
  taken->bytes = taken->own;
  ++store.CachedPageCount;
  page = taken;
  return true;
}

bool FlushRecordStores() {
  bool ok = true;
  ForEachPage([&ok](TStorePage& page) {
    if (page.Dirty && page.OwnerStore) {
      // The page is clean only once the file has it: a failed or short write keeps it dirty.
      if (const std::int16_t error = WriteBlock(*page.OwnerStore, PageBlockNumber(page), page)) {
        if (ok) ReportStoreWriteError(error, platform::LastFileError() == platform::kErrorDiskFull);
        ok = false;
      } else {
        page.Dirty = false;
        page.OwnerStore->WriteFailureShown = false;
      }
    }
  });
  ClearReferencedFlags();
  CheckPageRing();
  return ok;
}

bool UpdateStoreFillLevel(TRecordStore& store) {
  const bool drawing = IsGlobalStore(store, kDrawing);
  if (store.WarningThreshold <= 0) {
    if (drawing) {
      store.WarningThreshold = TotalSlotCount() - 1024;
      ProgressShow(GetProgressBar());
      ProgressSetInverted(GetProgressBar(), false);
    }
    return false;
  }
  const std::int32_t threshold = store.WarningThreshold;
  if (store.PreviousUsedTotal <= threshold && threshold < store.UsedTotal) {
    store.WarningState = true;
    store.ShownPercent = 0;
    if (drawing) ProgressSetInverted(GetProgressBar(), true);
  } else if (store.UsedTotal <= threshold && threshold < store.PreviousUsedTotal) {
    store.WarningState = false;
    store.ShownPercent = 0;
    if (drawing) ProgressSetInverted(GetProgressBar(), false);
  }
  const std::int32_t total = TotalSlotCount();
  std::int64_t percent;
  if (total <= 0) {
    // No capacity at all: any use fills it.
    percent = store.UsedTotal > 0 ? 100 : 0;
  } else if (store.WarningState) {
    const double x = static_cast<double>(store.UsedTotal) / total;
    if (x > 0.999) {
      percent = 100;
      EnginePort().ShowInfoMessage(Msg(5041));
    } else {
      percent = static_cast<std::int64_t>(x * 100);
    }
  } else {
    percent = static_cast<std::int64_t>(store.UsedTotal) * 100 / total;
  }
  store.FillPercent = static_cast<std::int16_t>(std::clamp<std::int64_t>(percent, 0, 100));
  if (store.FillPercent == store.ShownPercent) return false;
  store.ShownPercent = store.FillPercent;
  return true;
}

void ShowStoreFillLevel(TRecordStore& store) {
  if (UpdateStoreFillLevel(store) && IsGlobalStore(store, kDrawing)) {
    ProgressSetPercent(GetProgressBar(), store.FillPercent);
  }
}

// ---- The global stores -------------------------------------------------------------------------

bool AllocRecordStores() {
  NoteStoreWrite();
  FreeRecordStores();
  for (TRecordStore*& store : StoreState().stores) AllocRecordStore(store);
  return true;
}

void FreeRecordStores() {
  NoteStoreWrite();
  for (TRecordStore*& store : StoreState().stores) FreeRecordStore(store);
}

bool HasRecordStores() { return StoreState().stores[kDrawing] != nullptr; }

TRecordStore& DrawingStore() { return GlobalStore(kDrawing); }
TRecordStore& SwapStore() { return GlobalStore(kSwap); }
TRecordStore& AuxiliaryStore() { return GlobalStore(kAuxiliary); }
TRecordStore& MacroStore() { return GlobalStore(kMacro); }
TRecordStore& SymbolFileStore() { return GlobalStore(kSymbolFile); }

std::int16_t CreateDrawingStore(std::string_view fileName) {
  TRecordStore& store = DrawingStore();
  if (!CreateRecordStore(fileName, store)) return -1;
  ReserveHeaderBlock(store);
  return 0;
}

bool CreateSwapStore() {
  TRecordStore& store = SwapStore();
  const std::string folder = GetPath(kPathSlotTemp);
  if (folder.empty()) return false;
  TShortString stem;
  AssignMessageText(stem, kShortStringMax, Msg(1273));
  const std::string base = folder + stem.Str();
  for (int n = 1; n <= kMaxSwapFiles; ++n) {
    const std::string name = base + std::to_string(n) + ".swp";
    InitRecordStore(store, name);
    if (name.size() > kShortStringMax) return false;  // a name is never cut
    // The swap file is held with every access denied to others while the program runs, so a
    // second program finds it taken and goes on to the next number rather than truncating it.
    const std::string path = OemNameToSystem(name);
    const unsigned access = platform::kAccessRead | platform::kAccessWrite;
    platform::THandle handle = platform::OpenFile(path, access, 0, platform::TDisposition::kCreateNew);
    if (handle == platform::kInvalidHandle && platform::LastFileError() == platform::kErrorFileExists) {
      handle = platform::OpenFile(path, access, 0, platform::TDisposition::kCreateAlways);
    }
    if (handle == platform::kInvalidHandle) {
      if (platform::LastFileError() == platform::kErrorSharingViolation) continue;
      return false;
    }
    if (!StartStoreFile(store, handle)) {
      CloseRecordStoreEx(store, true, false);
      return false;
    }
    ReserveHeaderBlock(store);
    return true;
  }
  return false;
}

// ---- Errors ------------------------------------------------------------------------------------

// Shared readers leave the code as the walk found it: which of them read last is no one's business.
void SetOpCode(std::int16_t code) {
  if (!sharedReads) Sys().lastOpCode = code;
}

namespace {

void ShowStoreError(std::int16_t n, bool diskFull) {
  TShortString text;
  AssignMessageText(text, kShortStringMax, Msg(1175));
  AppendSmallInt(text, kShortStringMax, n);
  if (HasSystemVariables() && Sys().lastOpCode != 0) {
    AppendMessageText(text, kShortStringMax, Msg(1579));
    AppendSmallInt(text, kShortStringMax, Sys().lastOpCode);
  }
  if (diskFull) {
    AppendMessageText(text, kShortStringMax, Msg(6442));
    AppendMessageText(text, kShortStringMax, Msg(6523));
  }
  ShowInfoText(text.View());
  Trace(text.View());
  MessageBoxPort().ShowMessageBox(platform::OemToAnsi(text.View()), LoadResourceText(kTextCaption),
                                  kMbOk | kMbIconError);
}

}  // namespace

void ReportStoreError(std::int16_t n) { ShowStoreError(n, false); }

void ReportStoreWriteError(std::int16_t n, bool diskFull) { ShowStoreError(n, diskFull); }

void ReportChainError(std::int16_t n) {
  TShortString text;
  AppendSmallInt(text, kShortStringMax, n);
  AppendMessageText(text, kShortStringMax, Msg(6576));
  ShowInfoText(text.View());
  Trace(text.View());
  TraceMenuLevel();
  (void)BreakPort().ReadKey();
  ShowDefaultInfoMessage();
}


}  // namespace kv
