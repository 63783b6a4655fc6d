#pragma once
// The record store: a file of 4096-byte blocks of 128 slots of 32 bytes, paged through one page
// cache that every open store shares. A drawing file is the byte image of its store.
//
// Block header (slot 0 of every block, little-endian): bytes 0-15 the allocation bitmap (eight
// 16-bit words; slot s is used when bit s mod 16 of word s div 16 is set; bit 0 of word 0, the
// header itself, always is), 22-23 the block's own number, 24-25 the used-slot count including
// the header. Bytes 16-21 and 26-31 carry nothing: the page bookkeeping lives beside the block
// image in TStorePage, and those bytes are written as zero, so that equal work gives equal files.
//
// A pointer into a page (RecordPointer, LoadBlock, AllocRecordSlot) stays valid only until the
// next call that may bring another block into the cache: any RecordPointer, LoadBlock,
// AllocRecordSlot, IsSlotUsed or FreeRecordSlot on any store. Finish with one piece before
// resolving the next.
//
// Failures are reported with ReportStoreError (an internal error number, and the operation code
// of Sys().lastOpCode) and the operation goes on with its failure result.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "database/store/entity_address.h"
#include "foundation/text/short_string.h"

namespace kv {

inline constexpr int kMaxBlockCount = 4096;  // blocks per store
inline constexpr int kMaxLayerCount = 1000;  // layers per drawing
// The cache may hold a whole store, so an open drawing lives in memory; its pages are allocated as
// blocks come in, so a small drawing takes little.
inline constexpr int kDefaultCachePages = kMaxBlockCount;
inline constexpr int kMinCachePages = 4;
inline constexpr int kMaxCachePages = kMaxBlockCount;

// Internal error numbers of the store.
inline constexpr std::int16_t kStoreErrorBlockNotCached = 1;   // SetSlotUsed
inline constexpr std::int16_t kStoreErrorSlotInUse = 2;        // SetSlotUsed: marking a used slot
inline constexpr std::int16_t kStoreErrorSlotFree = 3;         // SetSlotUsed: freeing a free slot
inline constexpr std::int16_t kStoreErrorAllocNotCached = 5;   // AllocSlot
inline constexpr std::int16_t kStoreErrorBlockFull = 6;        // AllocSlot
inline constexpr std::int16_t kStoreErrorBitmapFull = 8;       // AllocSlot: count below 128, no clear bit
inline constexpr std::int16_t kStoreErrorNilAddress = 9;       // RecordPointer: block -1, or 0 for writing
inline constexpr std::int16_t kStoreErrorBadBlock = 10;        // RecordPointer
inline constexpr std::int16_t kStoreErrorNoFile = 17;          // NewBlock
inline constexpr std::int16_t kStoreErrorFreeInvalid = 18;     // FreeRecordSlot
inline constexpr std::int16_t kStoreErrorBadOffset = 19;       // RecordPointer
inline constexpr std::int16_t kStoreErrorFlushSeek = 20;       // FlushRecordStores
inline constexpr std::int16_t kStoreErrorFlushWrite = 21;      // FlushRecordStores
inline constexpr std::int16_t kStoreErrorLoadBlock = 36;       // LoadBlock: no page, or the read failed
inline constexpr std::int16_t kStoreErrorLinkedLast = 37;      // ResizeRecordChain

struct TRecordStore;

// One page of the cache: the exact image of one block while it is cached, and its bookkeeping.
struct TStorePage {
  // The block's kBlockSize bytes: the page's own buffer, or the page of its store's mapped open
  // image that holds the block (TRecordStore::OpenImage) until the page is handed out again.
  std::uint8_t* bytes = nullptr;
  std::uint8_t* own = nullptr;  // the page's own buffer
  TStorePage* RingLink = nullptr;  // the next page of the ring
  // The clock period in which the page was last touched (0: never). It counts as referenced, touched
  // since the last block read or flush, while that is the current period.
  std::uint32_t ReferencedIn = 0;
  bool Dirty = false;              // changed since it was read or written
  TRecordStore* OwnerStore = nullptr;  // the store whose block it holds; none: the page is free
};

// The block's number and used count as the header in the page holds them.
std::int16_t PageBlockNumber(const TStorePage& page);
std::int16_t PageUsedCount(const TStorePage& page);
// A block image as a store file holds it has a record slot marked used in its bitmap (the header
// slot not counted): a block a store appended and never filled has none.
bool BlockImageHoldsRecords(const std::uint8_t* block);

// Block-table state word: the low 8 bits are the block's used-slot count (0..128), bit 8 is set
// when the block exists in the file.
inline constexpr std::uint16_t kBlockExists = 0x100;
inline constexpr std::uint16_t kBlockCountMask = 0xFF;

struct TBlockTableEntry {
  TStorePage* page = nullptr;  // the page holding the block; none when not cached
  std::uint16_t state = 0;
  // The store's open image still holds the block as the file has it (TRecordStore::OpenImage).
  bool inOpenImage = false;
};

// The context of one open store.
struct TRecordStore {
  TBlockTableEntry BlockTable[kMaxBlockCount];
  std::int16_t CachedPageCount = 0;  // pages of the ring holding blocks of this store
  std::int16_t BlockCount = 0;       // blocks in the file; the number the next new block gets
  // Sum of the used counts of the cached blocks: up to 128 for each of 4096 blocks, so no 16 bits.
  std::int32_t CachedUsedCount = 0;
  // No cached block below this number has a free slot: where the search for room starts.
  std::int16_t RoomHint = 0;
  bool FileOpen = false;
  std::int32_t UsedTotal = 0;        // slots in use in the whole store, header slots included
  std::int32_t FileHandle = -1;      // file-layer handle; -1 when none
  TShortString FileName;
  std::int32_t PreviousUsedTotal = 0;
  std::int32_t WarningThreshold = 0;  // 0: not yet set
  bool WarningState = false;
  std::int16_t FillPercent = 0;
  std::int16_t ShownPercent = 0;
  // A new block could not be written and the user has been told; cleared by the next block that
  // reaches the file, so a full disk is reported once, not at every record that finds no room.
  bool WriteFailureShown = false;
  // The file as the open found it, so that each block's first load takes its bytes from here
  // instead of reading the file a second time (a drawing's first whole view loads every block,
  // and the read of each was a seek and a read of its own). A drawing's work file, which the
  // program keeps to itself, is mapped privately: a page then holds a block in the file's own page
  // of the system's cache, with no copy and no fresh memory, until the block first changes (the
  // system then gives the page a copy). Any other store's file, which others may change, is read
  // into memory of its own and given back once no block is left in it. A block leaves the image
  // when it is loaded or written to the file; a mapping goes with the store's pages. Kept only
  // while all images together fit in the page cache.
  std::uint8_t* OpenImage = nullptr;
  std::int64_t OpenImageLength = 0;
  bool OpenImageMapped = false;
  std::int32_t OpenImageBlocks = 0;  // blocks still in the image
};

// ---- Addresses ---------------------------------------------------------------------------------

// Nil: block -1 whatever the offset, or the whole value 0 (block 0, offset 0).
bool IsNilAddress(TEntityAddress address);
// Block -1, offset 0 (stored FF FF 00 00).
void SetNilAddress(TEntityAddress& address);
bool SameAddress(TEntityAddress a, TEntityAddress b);
// Block in 0..BlockLimit-1, offset in 0..4095 and a multiple of 32. Offset 0 (a header slot)
// passes; only block 0 offset 0 is nil.
bool IsValidAddress(TEntityAddress address);
// block x 4096.
std::int32_t BlockOffset(int block);

// ---- Limits ------------------------------------------------------------------------------------

int GetMaxBlockCount();  // 4096
int GetMaxLayerCount();  // 1000
// BlockLimit from GetMaxBlockCount, TotalSlotCount = BlockLimit x 128.
void SetStoreLimits();
int BlockLimit();
std::int32_t TotalSlotCount();
// The most records a walk of a list or chain in the store can meet: its slot count. A walk that
// goes on longer is running round a cycle of a damaged file.
std::int32_t StoreWalkLimit(const TRecordStore& store);
// The global TotalSlotCount := total, the store's WarningThreshold := threshold, then
// ShowStoreFillLevel. A total of 0 or less makes every used slot count as full.
void SetStoreCapacity(TRecordStore& store, std::int32_t total, std::int32_t threshold);

// ---- Store contexts and files ------------------------------------------------------------------

// A fresh context (no file); true.
bool AllocRecordStore(TRecordStore*& store);
// Drops the store's cached pages without writing them, closes a file left open (without deleting
// it) and releases the context; store becomes nullptr.
void FreeRecordStore(TRecordStore*& store);
// Empty block table, all counts 0, no file, ShownPercent -1, the name set; pages still holding
// blocks of the store are dropped.
void InitRecordStore(TRecordStore& store, std::string_view fileName);
// Creates (truncates) the file, others not denied, and its block 0, whose only used slot is its
// header. True on success.
bool CreateRecordStore(std::string_view fileName, TRecordStore& store);
inline constexpr std::int16_t kOpenStoreOk = 0;
inline constexpr std::int16_t kOpenStoreCannotOpen = -1;
inline constexpr std::int16_t kOpenStoreRefused = -2;
// 0 opened; -1 the file cannot be opened; -2 its size is not a positive multiple of 4096 of at
// most BlockLimit blocks, or a block header cannot be read. Only the block headers are read. A
// header's used count is taken from its bitmap (bit 0 forced on), whatever the header says; a
// difference is traced. On -2 after opening, the file stays open: the caller closes the store.
std::int16_t OpenRecordStore(std::string_view fileName, TRecordStore& store);
// The DOS open mode OpenRecordStore opens with (foundation/file_dos.h); 2, read and write, others
// not denied, unless set.
void SetStoreOpenMode(std::int16_t mode);
std::int16_t StoreOpenMode();
// Flushes all stores first when asked and the file is not to be deleted; the store's cached pages
// are dropped; the file is closed (and deleted when asked); the context is cleared. True when the
// file was closed.
bool CloseRecordStoreEx(TRecordStore& store, bool deleteFile, bool flush);
bool CloseRecordStore(TRecordStore& store, bool deleteFile);
// Closes only the file handle of DrawingStore, so that the file can be copied; the cached pages
// and tables stay. 0 or the system error code.
std::int32_t CloseDrawingStoreFile();
// Opens the existing file for reading and writing, others denied, as DrawingStore's file. 0 or the
// system error code.
std::int32_t ReopenDrawingStoreFile(std::string_view fileName);
TShortString GetStoreFileName(const TRecordStore& store);
void SetStoreFileName(TRecordStore& store, std::string_view fileName);
std::string GetStoreFileNameText(const TRecordStore& store);

// ---- Slots and blocks --------------------------------------------------------------------------

// A free slot marked used: its address and a pointer to its 32 bytes, which are not initialised.
// False when none can be had (every block full, or a new block cannot be written).
bool AllocRecordSlot(TRecordStore& store, TEntityAddress& address, std::uint8_t*& pointer);
// Marks the slot free; its bytes stay. Error 18 for an invalid address or a header slot (offset
// 0: a block's header is never free). True when the slot was used and is free now.
bool FreeRecordSlot(TRecordStore& store, TEntityAddress address);
// False for an invalid address, else the slot's bitmap bit (the block is read in when needed).
bool IsSlotUsed(TRecordStore& store, TEntityAddress address);
// The 32 bytes of a used slot, for reading: IsSlotUsed and RecordPointer in one step, for walks
// that follow a chain piece by piece. nullptr, without a report, for a nil or invalid address or a
// free slot; a block that cannot be read in is reported as LoadBlock does.
const std::uint8_t* UsedRecordPointer(TRecordStore& store, TEntityAddress address);
// Sets or clears one bitmap bit of a cached block and keeps every count (errors 1, 2, 3).
void SetSlotUsed(TRecordStore& store, int block, int slot, bool used);
// The first free slot of a cached block, marked used (errors 5, 6, 8).
bool AllocSlot(TRecordStore& store, int block, int& slot);
int BlockUsedCount(const TRecordStore& store, int block);
// UsedCount in the page's header and in the block table (the exists bit kept).
void SetBlockUsedCount(TRecordStore& store, TStorePage& page, int count);
// Appends block n: a zeroed page with only its header slot used, written to the file at once. A
// write that fails or is cut short (a full disk) is reported (21, once until a block reaches the
// file again) and the file is cut back to its whole blocks, so that it still opens.
bool NewBlock(TRecordStore& store, int n, TStorePage*& page);
// The block's page, read in when needed (error 36 when no page can be had or the read fails).
bool LoadBlock(TRecordStore& store, int block, TStorePage*& page, bool markDirty);
// The 32 bytes of the slot; nullptr on error. Reading address 0 gives block 0's header slot;
// writing it is refused (error 9), as for any nil address. Neither the existence of the block nor
// the slot's bitmap bit is tested. For writing, the page is marked dirty.
std::uint8_t* RecordPointer(TRecordStore& store, TEntityAddress address, bool forWriting);
// Asks the processor to bring the slot, and its block's header, into its cache ahead of a read,
// when the block is cached; nothing else happens, nothing is marked or loaded. A walk calls it for
// the entity after the one it is drawing, whose bytes would otherwise be waited for.
inline void PrefetchRecord(const TRecordStore& store, TEntityAddress address) {
  if (address.block < 0 || address.block >= kMaxBlockCount) return;
  if (const TStorePage* page = store.BlockTable[address.block].page) {
    __builtin_prefetch(page->bytes);
    __builtin_prefetch(page->bytes + (address.offset & (kBlockSize - 1)));
  }
}

// ---- Page cache and fill level -----------------------------------------------------------------

// SetStoreLimits, then a cache of "MAXMEMBLOCKS" pages from the device configuration (kept to
// 4..BlockLimit; BlockLimit when the key cannot be read). The pages the cache may hold; a cache
// already there is freed first.
int AllocPageCache();
// A cache of at most count pages (kept to 1..4 x BlockLimit), for AllocPageCache and for tests and
// benchmarks that want a small cache. The first few pages are allocated at once, the others as
// blocks come in; the result is count, or fewer when memory ran out for the first ones. A page
// that cannot be had later makes the cache stop growing: it goes on with the pages it has.
int AllocPageCachePages(int count);
// Drops every page (without writing it) and empties the ring.
void FreePageCache();
// The pages the cache may hold, and the pages allocated so far.
int PageCacheSize();
int PageCacheAllocated();
// Takes a page for the store by a clock sweep over the one ring; a dirty page is written back to
// its owner first. True when a page was had; when the write-back fails nothing changes.
bool EvictPage(TRecordStore& store, TStorePage*& page);
// Writes every dirty page of every store. A page whose seek or write fails (or is short) stays
// dirty and the result is false (the first failure is reported, 20 or 21); the others are still
// written. Pages stay cached.
bool FlushRecordStores();
// True when the shown fill level changed.
bool UpdateStoreFillLevel(TRecordStore& store);
void ShowStoreFillLevel(TRecordStore& store);

// ---- Shared reads -----------------------------------------------------------------------------

// A walk that several threads make at once over a store nothing writes meanwhile (the screen's
// bands): every block of the store must be cached, so that no read brings a block in or evicts
// one, and the clock's marks are set once for all the store's pages at the start instead of at
// every read. False, and nothing changed, when a block of the store is not cached. Until
// EndSharedStoreReads the reads of any thread (RecordPointer, UsedRecordPointer, IsSlotUsed and
// LoadBlock of cached blocks, not for writing) leave the cache as it is, and SetOpCode leaves
// Sys().lastOpCode as the walk found it; nothing may write,
// allocate, free, open or close a store meanwhile.
bool BeginSharedStoreReads(TRecordStore& store);
void EndSharedStoreReads();
bool SharedStoreReads();

// ---- Changes ----------------------------------------------------------------------------------

namespace detail {
// The count below, for the whole process rather than in the context: a macro's walk reads it many
// times at every step, so it is a load, not a look-up; and since it only ever grows, a context
// thrown away never brings back a count that something kept from before.
inline std::uint64_t storeWriteGeneration = 0;
inline std::uint64_t storeShownGeneration = 0;
inline int unshownWriteDepth = 0;
}  // namespace detail

// A count that moves on whenever a record of any store may have changed: a page marked for
// writing, a slot taken or freed, a store set up, opened or closed. Whoever keeps what it read
// from a store (the screen's walk index) compares it to know that nothing changed since.
inline std::uint64_t StoreWriteGeneration() { return detail::storeWriteGeneration; }

// The same count without the writes made inside a TUnshownStoreWrites scope: those of records the
// drawing window never draws from (the stored views, a layer's snap switch). A turn of the view
// writes its view record at every step; the screen's segment cache, which must outlive such steps,
// compares this one.
inline std::uint64_t StoreShownGeneration() { return detail::storeShownGeneration; }

// While one lives, writes to any store leave StoreShownGeneration where it is. Only code that
// writes nothing a drawing walk reads may open one.
class TUnshownStoreWrites {
 public:
  TUnshownStoreWrites() { ++detail::unshownWriteDepth; }
  ~TUnshownStoreWrites() { --detail::unshownWriteDepth; }
  TUnshownStoreWrites(const TUnshownStoreWrites&) = delete;
  TUnshownStoreWrites& operator=(const TUnshownStoreWrites&) = delete;
};

// ---- The global stores -------------------------------------------------------------------------

// The five contexts that live for the whole run. True.
bool AllocRecordStores();
// Releases the five contexts (their cached pages dropped, open files closed, none deleted).
void FreeRecordStores();
bool HasRecordStores();
// Each ends the process with a message when the stores are not allocated.
TRecordStore& DrawingStore();
TRecordStore& SwapStore();
TRecordStore& AuxiliaryStore();
TRecordStore& MacroStore();
TRecordStore& SymbolFileStore();

// Creates DrawingStore's file and reserves slots 1..127 of block 0 (the header block). 0 ok, -1
// when the file cannot be created.
std::int16_t CreateDrawingStore(std::string_view fileName);
// The swap store's file in the temporary folder: the text of message 1273, a number from 1 and
// ".swp". A candidate that another process holds (it denies others while open) is skipped, so two
// running programs never share one swap file. Slots 1..127 of block 0 are reserved. True on
// success.
bool CreateSwapStore();
// The highest number CreateSwapStore tries.
inline constexpr int kMaxSwapFiles = 99;

// ---- Errors ------------------------------------------------------------------------------------

// Message 1175 and n; when Sys().lastOpCode is set, message 1579 and that code. Shown on the info
// line, traced and shown in a modal error box.
void ReportStoreError(std::int16_t n);
// The same for a block that did not reach the file; diskFull adds that the disk is full.
void ReportStoreWriteError(std::int16_t n, bool diskFull);
// Announces the store operation about to run, for ReportStoreError (Sys().lastOpCode).
void SetOpCode(std::int16_t code);
// n and message 6576 on the info line, traced with the menu level; then one key is awaited and
// the info line's standard message comes back.
void ReportChainError(std::int16_t n);


}  // namespace kv
