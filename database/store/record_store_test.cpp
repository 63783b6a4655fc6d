#include "database/store/record_store.h"

#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "database/store/record_chains.h"
#include "database/testing/store_fixture.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/paths.h"
#include "platform/files/files.h"
#include "platform/testing/file_faults.h"
#include "platform/testing/temp_folder.h"

namespace kv {
namespace {

using testing::TStoreFixture;

// Makes every write of the file layer fail (limit 0) or come out short while it lives.
class TWriteLimit {
 public:
  explicit TWriteLimit(std::int64_t limit) { platform::SetWriteLimitForTests(limit); }
  ~TWriteLimit() { platform::SetWriteLimitForTests(-1); }
  TWriteLimit(const TWriteLimit&) = delete;
  TWriteLimit& operator=(const TWriteLimit&) = delete;
};

// One piece allocated and filled with a pattern of its own.
TEntityAddress AllocFilled(TRecordStore& store, std::uint8_t seed) {
  TEntityAddress address;
  std::uint8_t* p = nullptr;
  const bool allocated = AllocRecordSlot(store, address, p);
  EXPECT_TRUE(allocated);
  if (!allocated) return {-1, 0};
  for (int i = 0; i < kSlotSize; ++i) p[i] = static_cast<std::uint8_t>(seed + i);
  return address;
}

bool HoldsPattern(TRecordStore& store, TEntityAddress address, std::uint8_t seed) {
  const std::uint8_t* p = RecordPointer(store, address, false);
  if (!p) return false;
  for (int i = 0; i < kSlotSize; ++i) {
    if (p[i] != static_cast<std::uint8_t>(seed + i)) return false;
  }
  return true;
}

std::string Header(const std::string& file, int block) { return file.substr(static_cast<std::size_t>(block) * kBlockSize, kSlotSize); }

TEST(StoreAddress, NilValidAndSame) {
  TStoreFixture f;
  struct Case {
    TEntityAddress a;
    bool nil, valid;
  };
  const Case cases[] = {
      {{0, 0}, true, true},     {{-1, 0}, true, false},   {{-1, 64}, true, false}, {{5, 0}, false, true},
      {{0, 32}, false, true},   {{4095, 4064}, false, true}, {{4096, 0}, false, false}, {{1, 16}, false, false},
      {{1, 4096}, false, false}, {{1, -32}, false, false},  {{-2, 32}, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsNilAddress(c.a), c.nil) << c.a.block << " " << c.a.offset;
    EXPECT_EQ(IsValidAddress(c.a), c.valid) << c.a.block << " " << c.a.offset;
  }
  TEntityAddress a{7, 96};
  SetNilAddress(a);
  std::uint8_t bytes[4];
  StoreAddress(bytes, a);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), 4), std::string("\xFF\xFF\x00\x00", 4));
  EXPECT_TRUE(SameAddress(LoadAddress(bytes), a));
  EXPECT_FALSE(SameAddress({1, 32}, {1, 64}));
  EXPECT_EQ(BlockOffset(3), 3 * 4096);
  EXPECT_EQ(GetMaxBlockCount(), 4096);
  EXPECT_EQ(GetMaxLayerCount(), 1000);
}

TEST(RecordStore, ResolvingReportsBadAddresses) {
  TStoreFixture f;
  struct Case {
    TEntityAddress a;
    bool forWriting;
    int error;  // 0: a pointer comes back
  };
  const Case cases[] = {
      {{-1, 0}, false, 9},    {{-1, 64}, false, 9},  {{-2, 0}, false, 10},    {{4096, 0}, false, 10},
      {{0, 16}, false, 19},   {{0, 4096}, false, 19}, {{0, -32}, false, 19},   {{0, 4064}, false, 0},
      {{0, 0}, false, 0},     {{0, 0}, true, 9},      {{0, 32}, true, 0},
      {{7, 32}, false, 36},  // beyond the file: never handed out
  };
  for (const Case& c : cases) {
    f.ClearErrors();
    const std::uint8_t* p = RecordPointer(f.Store(), c.a, c.forWriting);
    EXPECT_EQ(p != nullptr, c.error == 0) << c.a.block << " " << c.a.offset;
    EXPECT_EQ(f.Errors(), c.error ? std::vector<int>{c.error} : std::vector<int>{}) << c.a.block << " " << c.a.offset;
  }
  // The value 0 reads as block 0's header slot.
  const std::uint8_t* header = RecordPointer(f.Store(), {0, 0}, false);
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(LoadInt16(header + 24), 128);
}

TEST(RecordStore, ErrorTextCarriesTheOperationCode) {
  TStoreFixture f;
  std::vector<std::string> traced;
  Hooks().trace = [&traced](std::string_view line) { traced.emplace_back(line); };
  ReportStoreError(9);
  Sys().lastOpCode = 71;
  ReportStoreError(18);
  EXPECT_EQ(traced, (std::vector<std::string>{"{1175}9", "{1175}18{1579}71"}));
  EXPECT_EQ(f.Errors(), (std::vector<int>{9, 18}));

  // A chain error is held on the info line until a key comes, then the standard text is back.
  testing::FakeBreak keys;
  keys.keys = {13, 27};
  testing::FakeStatus status;
  testing::FakeInfoLine infoLine;
  ReportChainError(201);
  EXPECT_EQ(traced.back(), "201{6576}");
  EXPECT_EQ(keys.keys.size(), 1u) << "one key read";
  EXPECT_EQ(status.calls, (std::vector<std::string>{"info 201{6576}", "info {1008}"}));
  EXPECT_EQ(f.Errors().size(), 2u);  // no box for a chain error
}

TEST(RecordStore, NewDrawingStoreFileIsItsHeaderBlock) {
  TStoreFixture f;
  EXPECT_EQ(f.Store().BlockCount, 1);
  EXPECT_EQ(f.Store().UsedTotal, 128);
  ASSERT_TRUE(FlushRecordStores());
  const std::string file = f.FileBytes();
  ASSERT_EQ(file.size(), 4096u);
  std::string expected(16, '\xFF');
  expected += std::string(6, '\0') + std::string("\x00\x00\x80\x00", 4) + std::string(6, '\0');
  EXPECT_EQ(Header(file, 0), expected);
  EXPECT_EQ(file.substr(32), std::string(4096 - 32, '\0'));
}

TEST(RecordStore, AllocationFillsBlocksInOrderAndReusesFreedSlots) {
  TStoreFixture f;
  TRecordStore& s = f.Store();
  std::vector<TEntityAddress> got;
  for (int i = 0; i < 128; ++i) got.push_back(AllocFilled(s, static_cast<std::uint8_t>(i)));
  EXPECT_TRUE(SameAddress(got[0], {1, 32}));
  EXPECT_TRUE(SameAddress(got[126], {1, 4064}));
  EXPECT_TRUE(SameAddress(got[127], {2, 32}));  // block 1 full: a new block
  EXPECT_EQ(s.BlockCount, 3);
  EXPECT_EQ(s.UsedTotal, 128 + 128 + 2);
  EXPECT_EQ(BlockUsedCount(s, 1), 128);

  EXPECT_TRUE(FreeRecordSlot(s, got[40]));
  EXPECT_FALSE(IsSlotUsed(s, got[40]));
  EXPECT_EQ(BlockUsedCount(s, 1), 127);
  // The lowest cached block with room is taken first.
  TEntityAddress again;
  std::uint8_t* p = nullptr;
  ASSERT_TRUE(AllocRecordSlot(s, again, p));
  EXPECT_TRUE(SameAddress(again, got[40]));
  EXPECT_TRUE(f.Errors().empty());
}

// More than 32,767 records in cached blocks: the count of used slots in the cache must not wrap, or
// the search for room and the counts' checks go wrong once a drawing grows past it.
TEST(RecordStore, ALargeCachedStoreKeepsItsUsedCount) {
  TStoreFixture f(kMaxBlockCount);
  TRecordStore& s = f.Store();
  std::vector<TEntityAddress> got;
  for (int i = 0; i < 300 * 128; ++i) got.push_back(AllocFilled(s, static_cast<std::uint8_t>(i)));
  EXPECT_GT(s.CachedUsedCount, 300 * 127);
  ASSERT_TRUE(FreeRecordSlot(s, got[5000]));
  TEntityAddress again;
  std::uint8_t* p = nullptr;
  ASSERT_TRUE(AllocRecordSlot(s, again, p));
  EXPECT_TRUE(SameAddress(again, got[5000]));
  EXPECT_TRUE(f.Errors().empty());
}

TEST(RecordStore, MisuseOfSlotsIsReportedAndKeepsTheCounts) {
  TStoreFixture f;
  TRecordStore& s = f.Store();
  const TEntityAddress a = AllocFilled(s, 1);
  ASSERT_TRUE(FreeRecordSlot(s, a));
  const std::int32_t total = s.UsedTotal;
  const int count = BlockUsedCount(s, 1);

  EXPECT_FALSE(FreeRecordSlot(s, a));                 // free already: 3
  SetSlotUsed(s, 0, 5, true);                          // used already: 2
  EXPECT_FALSE(FreeRecordSlot(s, {1, 0}));            // a header is never free: 18
  EXPECT_FALSE(FreeRecordSlot(s, {1, 48}));           // not a slot: 18
  EXPECT_EQ(f.Errors(), (std::vector<int>{3, 2, 18, 18}));
  EXPECT_EQ(s.UsedTotal, total);
  EXPECT_EQ(BlockUsedCount(s, 1), count);
  EXPECT_TRUE(IsSlotUsed(s, {1, 0}));
}

TEST(RecordStore, WrongFilesAreRefused) {
  TStoreFixture f(kDefaultCachePages, false);
  const auto& dir = f.Folder();
  struct Case {
    const char* name;
    std::int64_t size;  // -1: no file
    int result;
  };
  const Case cases[] = {
      {"missing", -1, -2},        {"empty", 0, -2},           {"short", 4095, -2},
      {"long", 4097, -2},         {"tooMany", 4097LL * 4096, -2}, {"largest", 4096LL * 4096, 0},
  };
  for (const Case& c : cases) {
    const std::string name = dir.Path(c.name);
    if (c.size >= 0) {
      testing::WriteFileBytes(name, "");
      ASSERT_EQ(truncate(name.c_str(), c.size), 0);
    }
    TRecordStore& s = AuxiliaryStore();
    EXPECT_EQ(OpenRecordStore(name, s), c.result) << c.name;
    if (c.result == 0) {
      EXPECT_EQ(s.BlockCount, 4096);
    }
    CloseRecordStoreEx(s, false, false);
  }
}

// Read into memory of its own, or mapped as a file that nobody else may write is: the fixes are
// the same, and the file gets them with the next write of each block.
TEST(RecordStore, HeadersReadFromAFileAreCheckedAgainstTheirBitmap) {
  for (const std::int16_t mode : {std::int16_t{2}, std::int16_t{0x12}}) {
    SCOPED_TRACE(mode);
    TStoreFixture f(kDefaultCachePages, false);
    // Block 0: slots 0..3 marked but a count of 100 stated; block 1: header bit clear, count 0.
    std::string file(2 * 4096, '\0');
    file[0] = 0x0F;
    file[24] = 100;
    file[4096 + 0] = 0x06;
    file[4096 + 16] = 'x';  // bookkeeping bytes of whatever a writer left there
    f.Folder().Write("old.vx6", file);
    std::vector<std::string> traced;
    Hooks().trace = [&traced](std::string_view line) { traced.emplace_back(line); };

    TRecordStore& s = AuxiliaryStore();
    const std::int16_t before = StoreOpenMode();
    SetStoreOpenMode(mode);
    ASSERT_EQ(OpenRecordStore(f.Folder().Path("old.vx6"), s), 0);
    SetStoreOpenMode(before);
    EXPECT_EQ(s.OpenImageMapped, mode == 0x12);
    // Nothing of the fixes reaches the file by itself.
    EXPECT_EQ(f.Folder().Read("old.vx6"), file);
    EXPECT_EQ(BlockUsedCount(s, 0), 4);
    EXPECT_EQ(BlockUsedCount(s, 1), 3);
    EXPECT_EQ(s.UsedTotal, 7);
    EXPECT_EQ(traced.size(), 2u);
    EXPECT_TRUE(IsSlotUsed(s, {1, 0}));
    const std::uint8_t* h = RecordPointer(s, {1, 0}, false);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(LoadInt16(h + 22), 1);
    EXPECT_EQ(LoadInt16(h + 24), 3);
    // The slots it has free are handed out; the bookkeeping bytes go out as zero.
    TEntityAddress a;
    std::uint8_t* p = nullptr;
    ASSERT_TRUE(AllocRecordSlot(s, a, p));
    EXPECT_TRUE(SameAddress(a, {1, 96}));
    ASSERT_NE(RecordPointer(s, {0, 32}, true), nullptr);
    ASSERT_TRUE(CloseRecordStore(s, false));
    EXPECT_EQ(traced.size(), 2u);
    const std::string written = f.Folder().Read("old.vx6");
    EXPECT_EQ(Header(written, 0),
              std::string("\x0F\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\x04\0\0\0\0\0\0\0", 32));
    EXPECT_EQ(Header(written, 1),
              std::string("\x0F\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\x01\0\x04\0\0\0\0\0\0\0", 32));
  }
}

// A file that nobody else may write (a drawing's work file) is mapped: a loaded block's page is
// the file's own page, read without a copy, until the block changes; a change stays in memory
// until it is written back, and only then reaches the file. Pages handed out again, and new
// blocks, have buffers of their own.
TEST(RecordStore, AFileKeptToItselfIsMappedAndItsBlocksAreTheFilesPagesUntilWritten) {
  TStoreFixture f;
  TRecordStore& s = f.Store();
  std::vector<TEntityAddress> got;
  for (int i = 0; i < 127 * 3; ++i) got.push_back(AllocFilled(s, static_cast<std::uint8_t>(i)));
  ASSERT_TRUE(CloseRecordStore(s, false));
  const std::string before = f.FileBytes();
  const std::int16_t mode = StoreOpenMode();
  SetStoreOpenMode(0x12);
  ASSERT_EQ(OpenRecordStore(f.FileName(), s), 0);
  SetStoreOpenMode(mode);
  ASSERT_TRUE(s.OpenImageMapped);
  const auto inImage = [&s](const std::uint8_t* p) {
    return p != nullptr && p >= s.OpenImage && p < s.OpenImage + s.OpenImageLength;
  };
  for (std::size_t i = 0; i < got.size(); ++i) {
    ASSERT_TRUE(HoldsPattern(s, got[i], static_cast<std::uint8_t>(i))) << i;
    ASSERT_TRUE(inImage(RecordPointer(s, got[i], false))) << i;
  }
  EXPECT_TRUE(inImage(RecordPointer(s, {0, 32}, false)));  // the header block, reserved whole
  // Every block has left the image, which stays while pages hold blocks in it.
  EXPECT_EQ(s.OpenImageBlocks, 0);
  ASSERT_NE(s.OpenImage, nullptr);

  std::uint8_t* changed = RecordPointer(s, got[200], true);
  ASSERT_NE(changed, nullptr);
  changed[5] = 0xEE;
  EXPECT_TRUE(HoldsPattern(s, got[201], 201));
  EXPECT_EQ(f.FileBytes(), before);
  ASSERT_TRUE(FlushRecordStores());
  const std::size_t at =
      static_cast<std::size_t>(got[200].block) * kBlockSize + static_cast<std::size_t>(got[200].offset) + 5;
  std::string expected = before;
  expected[at] = static_cast<char>(0xEE);
  EXPECT_EQ(f.FileBytes(), expected);

  // A block past the file's end gets a buffer of its own.
  TEntityAddress fresh{};
  for (int i = 0; i < 128 && fresh.block < 4; ++i) fresh = AllocFilled(s, 77);
  ASSERT_EQ(fresh.block, 4);
  EXPECT_FALSE(inImage(RecordPointer(s, fresh, false)));
  ASSERT_TRUE(CloseRecordStore(s, false));
  EXPECT_EQ(s.OpenImage, nullptr);
  EXPECT_TRUE(f.Errors().empty());

  ASSERT_EQ(OpenRecordStore(f.FileName(), s), 0);
  EXPECT_FALSE(s.OpenImageMapped);
  EXPECT_TRUE(HoldsPattern(s, fresh, 77));
  for (std::size_t i = 0; i < got.size(); ++i) {
    if (i != 200) {
      EXPECT_TRUE(HoldsPattern(s, got[i], static_cast<std::uint8_t>(i))) << i;
    }
  }
  const std::uint8_t* again = RecordPointer(s, got[200], false);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again[5], 0xEE);
}

// The work of one "run": two chains and a freed piece, through a cache of `pages`.
std::string OneRun(int pages, bool dirtyCacheFirst) {
  TStoreFixture f(pages);
  if (dirtyCacheFirst) {
    // Another store fills the shared pages with its own bytes first.
    TRecordStore& other = AuxiliaryStore();
    EXPECT_TRUE(CreateRecordStore(f.Folder().Path("other.vx6"), other));
    for (int i = 0; i < 600; ++i) AllocFilled(other, 0xA5);
    EXPECT_TRUE(CloseRecordStore(other, false));
  }
  TRecordStore& s = f.Store();
  const std::string text(300, 'k');
  for (int round = 0; round < 3; ++round) {
    TEntityAddress head, last, next;
    EXPECT_TRUE(AllocRecordChain(s, head, PiecesForBytes(300), true));
    EXPECT_TRUE(WriteBytesChain(s, head, text.data(), last, next, 300));
    TEntityAddress spare;
    EXPECT_TRUE(AllocRecordChain(s, spare, 2, true));
    FreeRecordChain(s, spare);
  }
  EXPECT_TRUE(CloseRecordStore(s, false));
  return f.Folder().Read("drawing.vx6");
}

TEST(RecordStore, EqualWorkGivesEqualFiles) {
  const std::string first = OneRun(kDefaultCachePages, false);
  EXPECT_EQ(first.size(), 4096u * 2);
  EXPECT_EQ(OneRun(kDefaultCachePages, false), first);
  EXPECT_EQ(OneRun(kDefaultCachePages, true), first);
  EXPECT_EQ(OneRun(4, true), first);
}

TEST(RecordStore, SmallCacheEvictsWritesBackAndReadsAgain) {
  TStoreFixture f(4);
  TRecordStore& s = f.Store();
  std::vector<TEntityAddress> got;
  for (int i = 0; i < 127 * 12; ++i) got.push_back(AllocFilled(s, static_cast<std::uint8_t>(i * 7)));
  EXPECT_EQ(s.BlockCount, 13);
  EXPECT_LE(s.CachedPageCount, 4);
  // Every block has been through the four pages more than once by now.
  for (std::size_t i = 0; i < got.size(); i += 5) EXPECT_TRUE(HoldsPattern(s, got[i], static_cast<std::uint8_t>(i * 7)));
  for (std::size_t i = 0; i < got.size(); i += 3) ASSERT_TRUE(FreeRecordSlot(s, got[i]));
  ASSERT_EQ(f.Reopen(), 0);
  EXPECT_EQ(s.UsedTotal, 128 + 12 + 127 * 12 - 508);
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(IsSlotUsed(s, got[i]), i % 3 != 0);
    if (i % 3 != 0) {
      EXPECT_TRUE(HoldsPattern(s, got[i], static_cast<std::uint8_t>(i * 7)));
    }
  }
  EXPECT_TRUE(f.Errors().empty());
}

// A store's open reads the whole file for its headers: each block's first load takes its bytes
// from that reading, with no read of its own, as long as the images of all open stores fit in the
// cache; a store opened beyond that, and every later load, reads the file as before. The blocks
// come out the same either way, and so does the file the store writes.
TEST(RecordStore, EachBlocksFirstLoadTakesWhatTheOpenRead) {
  using platform::TFileCall;
  TStoreFixture f(20);
  TRecordStore& s = f.Store();
  std::vector<TEntityAddress> got;
  for (int i = 0; i < 127 * 12; ++i) got.push_back(AllocFilled(s, static_cast<std::uint8_t>(i * 7)));
  TRecordStore& other = AuxiliaryStore();
  ASSERT_TRUE(CreateRecordStore(f.Folder().Path("other.vx6"), other));
  for (int i = 0; i < 127 * 12; ++i) AllocFilled(other, static_cast<std::uint8_t>(i * 3));
  ASSERT_TRUE(CloseRecordStore(other, false));
  ASSERT_EQ(f.Reopen(), 0);
  ASSERT_EQ(s.BlockCount, 13);
  EXPECT_EQ(s.OpenImageBlocks, 13);
  // Twelve blocks more would not fit in a cache of twenty: this one keeps no image.
  ASSERT_EQ(OpenRecordStore(f.Folder().Path("other.vx6"), other), 0);
  EXPECT_EQ(other.OpenImageBlocks, 0);
  {
    platform::TFileFaults counting;
    EXPECT_TRUE(IsSlotUsed(s, {0, 32}));  // the header block, reserved whole
    for (std::size_t i = 0; i < got.size(); ++i) {
      ASSERT_TRUE(HoldsPattern(s, got[i], static_cast<std::uint8_t>(i * 7))) << i;
    }
    EXPECT_EQ(counting.Calls(TFileCall::kRead), 0);
    EXPECT_EQ(s.OpenImageBlocks, 0);
    EXPECT_EQ(s.OpenImage, nullptr);
    // The other store's blocks, and those the first one gave up for them, come from the file.
    for (int i = 0; i < 127 * 12; ++i) {
      const TEntityAddress at{static_cast<std::int16_t>(i / 127), static_cast<std::int16_t>((i % 127 + 1) * kSlotSize)};
      ASSERT_TRUE(HoldsPattern(other, at, static_cast<std::uint8_t>(i * 3))) << i;
    }
    const int reads = counting.Calls(TFileCall::kRead);
    EXPECT_GE(reads, 12);
    for (std::size_t i = 0; i < got.size(); ++i) ASSERT_TRUE(HoldsPattern(s, got[i], static_cast<std::uint8_t>(i * 7)));
    EXPECT_GT(counting.Calls(TFileCall::kRead), reads);
  }
  ASSERT_TRUE(CloseRecordStore(other, false));
  EXPECT_TRUE(f.Errors().empty());
  // A store closed before its blocks were loaded gives its image back.
  ASSERT_EQ(f.Reopen(), 0);
  EXPECT_EQ(s.OpenImageBlocks, 13);
  const std::string before = f.FileBytes();
  ASSERT_TRUE(CloseRecordStore(s, false));
  EXPECT_EQ(s.OpenImageBlocks, 0);
  EXPECT_EQ(s.OpenImage, nullptr);
  EXPECT_EQ(f.FileBytes(), before);
  ASSERT_EQ(OpenRecordStore(f.FileName(), s), 0);
  EXPECT_EQ(s.OpenImageBlocks, 13);
}

// Several threads reading at once: refused while a block of the store is out of the cache; while
// they read, every page keeps the mark the start gave it and a block past the cached ones is not
// brought in; afterwards reads mark pages again.
TEST(RecordStore, SharedReadsNeedTheWholeStoreCachedAndLeaveThePagesAsTheyAre) {
  for (const int pages : {4, 64}) {
    TStoreFixture f(pages);
    TRecordStore& s = f.Store();
    std::vector<TEntityAddress> got;
    for (int i = 0; i < 127 * 6; ++i) got.push_back(AllocFilled(s, static_cast<std::uint8_t>(i * 3)));
    const bool whole = s.CachedPageCount == s.BlockCount;
    EXPECT_EQ(whole, pages == 64);
    ASSERT_EQ(BeginSharedStoreReads(s), whole) << pages;
    if (!whole) {
      EXPECT_FALSE(SharedStoreReads());
      continue;
    }
    EXPECT_TRUE(SharedStoreReads());
    EXPECT_FALSE(BeginSharedStoreReads(s));
    for (int b = 0; b < s.BlockCount; ++b) {
      EXPECT_NE(s.BlockTable[b].page->ReferencedIn, 0u) << b;
      s.BlockTable[b].page->ReferencedIn = 0;  // so that a mark a read set would show
    }
    for (std::size_t i = 0; i < got.size(); i += 7) {
      EXPECT_TRUE(HoldsPattern(s, got[i], static_cast<std::uint8_t>(i * 3)));
      EXPECT_NE(UsedRecordPointer(s, got[i]), nullptr);
      EXPECT_TRUE(IsSlotUsed(s, got[i]));
    }
    EXPECT_FALSE(IsSlotUsed(s, TEntityAddress{static_cast<std::int16_t>(s.BlockCount + 1), 32}));
    for (int b = 0; b < s.BlockCount; ++b) EXPECT_EQ(s.BlockTable[b].page->ReferencedIn, 0u) << b;
    EXPECT_EQ(s.CachedPageCount, s.BlockCount);
    EndSharedStoreReads();
    EXPECT_FALSE(SharedStoreReads());
    EXPECT_TRUE(HoldsPattern(s, got[0], 0));
    EXPECT_NE(s.BlockTable[got[0].block].page->ReferencedIn, 0u);
    EXPECT_TRUE(f.Errors().empty());
  }
}

TEST(RecordStore, FailedFlushKeepsPagesDirtyAndReportsIt) {
  for (const std::int64_t limit : {0, 100}) {
    TStoreFixture f;
    TRecordStore& s = f.Store();
    const TEntityAddress a = AllocFilled(s, 3);
    ASSERT_TRUE(FlushRecordStores());
    std::uint8_t* p = RecordPointer(s, a, true);
    ASSERT_NE(p, nullptr);
    p[10] = 0xEE;
    {
      TWriteLimit full(limit);
      EXPECT_FALSE(FlushRecordStores());
    }
    EXPECT_EQ(f.Errors(), std::vector<int>{21}) << limit;
    ASSERT_NE(s.BlockTable[1].page, nullptr);
    EXPECT_TRUE(s.BlockTable[1].page->Dirty);
    // Once the disk has room again the change reaches the file.
    EXPECT_TRUE(FlushRecordStores());
    EXPECT_FALSE(s.BlockTable[1].page->Dirty);
    EXPECT_EQ(static_cast<std::uint8_t>(f.FileBytes()[4096 + a.offset + 10]), 0xEE);
  }
}

TEST(RecordStore, NewBlockCutShortLeavesWholeBlocksAndIsReportedOnce) {
  // 0: nothing written; 1, 100, 4095: a partial block at the end of the file.
  for (const std::int64_t limit : {0, 1, 100, 4095}) {
    TStoreFixture f;
    TRecordStore& s = f.Store();
    std::vector<TEntityAddress> got;
    for (int i = 0; i < 127; ++i) got.push_back(AllocFilled(s, static_cast<std::uint8_t>(i)));
    ASSERT_EQ(s.BlockCount, 2);
    TEntityAddress a;
    std::uint8_t* p = nullptr;
    {
      TWriteLimit full(limit);
      EXPECT_FALSE(AllocRecordSlot(s, a, p)) << limit;
      EXPECT_FALSE(AllocRecordSlot(s, a, p)) << limit;
    }
    // One report for both failed adds, naming the full disk.
    EXPECT_EQ(f.Errors(), std::vector<int>{21}) << limit;
    ASSERT_EQ(f.MessageBoxes().boxes.size(), 1u);
    EXPECT_NE(f.MessageBoxes().boxes[0].text.find("{6442}{6523}"), std::string::npos);
    EXPECT_EQ(f.FileBytes().size() % kBlockSize, 0u) << limit;
    EXPECT_EQ(s.BlockCount, 2);
    // The store goes on: the next add makes the block, and the file opens with all it held.
    const TEntityAddress after = AllocFilled(s, 200);
    EXPECT_EQ(after.block, 2);
    ASSERT_TRUE(FlushRecordStores());
    ASSERT_EQ(f.Reopen(), 0) << limit;
    EXPECT_EQ(f.FileBytes().size(), 3u * kBlockSize);
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_TRUE(HoldsPattern(s, got[i], static_cast<std::uint8_t>(i)));
    EXPECT_TRUE(HoldsPattern(s, after, 200));
    EXPECT_EQ(f.Errors().size(), 1u);
  }
}

// Three blocks of patterned slots, flushed, then every slot changed: three dirty pages to flush.
std::vector<TEntityAddress> ThreeDirtyBlocks(TRecordStore& s) {
  std::vector<TEntityAddress> got;
  for (int i = 0; i < 127 * 3; ++i) got.push_back(AllocFilled(s, static_cast<std::uint8_t>(i)));
  EXPECT_TRUE(FlushRecordStores());
  for (std::size_t i = 0; i < got.size(); ++i) {
    std::uint8_t* p = RecordPointer(s, got[i], true);
    for (int b = 0; b < kSlotSize; ++b) p[b] = static_cast<std::uint8_t>(i + 100 + b);
  }
  return got;
}

TEST(RecordStore, EveryCallOfAFlushFailingOnceIsReportedAndLosesNothing) {
  using platform::TFileCall;
  std::vector<int> made(static_cast<std::size_t>(TFileCall::kCount));
  {
    TStoreFixture f;
    ThreeDirtyBlocks(f.Store());
    platform::TFileFaults counting;
    ASSERT_TRUE(FlushRecordStores());
    for (std::size_t k = 0; k < made.size(); ++k) made[k] = counting.Calls(static_cast<TFileCall>(k));
  }
  ASSERT_EQ(made[static_cast<std::size_t>(TFileCall::kWrite)], 3);
  for (std::size_t k = 0; k < made.size(); ++k) {
    for (int n = 1; n <= made[k]; ++n) {
      TStoreFixture f;
      TRecordStore& s = f.Store();
      const std::vector<TEntityAddress> got = ThreeDirtyBlocks(s);
      {
        platform::TFileFaults faults;
        faults.FailNth(static_cast<TFileCall>(k), n, EIO);
        EXPECT_FALSE(FlushRecordStores()) << k << " " << n;
      }
      EXPECT_EQ(f.Errors(), std::vector<int>{21}) << k << " " << n;
      // The page that did not reach the file is still dirty: the next flush writes it.
      ASSERT_TRUE(FlushRecordStores());
      ASSERT_EQ(f.Reopen(), 0);
      for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_TRUE(HoldsPattern(s, got[i], static_cast<std::uint8_t>(i + 100))) << k << " " << n << " " << i;
      }
    }
  }
}

// A program that ends (a crash, a power cut) at any write of a flush leaves a file of whole blocks
// that opens, each block as it was or as it was to be.
TEST(RecordStore, AFlushEndedAtAnyWriteLeavesAFileThatOpens) {
  for (int n = 1; n <= 3; ++n) {
    TStoreFixture f;
    TRecordStore& s = f.Store();
    const std::vector<TEntityAddress> got = ThreeDirtyBlocks(s);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      platform::TFileFaults faults;
      faults.ExitAtNth(platform::TFileCall::kWrite, n, 7);
      FlushRecordStores();
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 7) << n;
    ASSERT_TRUE(CloseRecordStoreEx(s, false, false));
    EXPECT_EQ(f.FileBytes().size() % kBlockSize, 0u);
    ASSERT_EQ(OpenRecordStore(f.FileName(), s), 0) << n;
    // Blocks 1.. n-1 were written before the end, the others hold what the last flush wrote.
    int changed = 0;
    for (std::size_t i = 0; i < got.size(); ++i) {
      const bool isNew = HoldsPattern(s, got[i], static_cast<std::uint8_t>(i + 100));
      EXPECT_TRUE(isNew || HoldsPattern(s, got[i], static_cast<std::uint8_t>(i))) << n << " " << i;
      changed += isNew ? 1 : 0;
    }
    EXPECT_EQ(changed, (n - 1) * 127) << n;
  }
}

TEST(RecordStore, FailedWriteBackNeverHandsOutThePage) {
  TStoreFixture f(4);
  TRecordStore& s = f.Store();
  std::vector<TEntityAddress> got;
  for (int i = 0; i < 127 * 6; ++i) got.push_back(AllocFilled(s, static_cast<std::uint8_t>(i)));
  ASSERT_TRUE(FlushRecordStores());
  // Four dirty blocks fill the cache; none can be written while the disk is full.
  for (int b = 3; b <= 6; ++b) ASSERT_NE(RecordPointer(s, {static_cast<std::int16_t>(b), 32}, true), nullptr);
  {
    TWriteLimit full(0);
    EXPECT_EQ(RecordPointer(s, {1, 32}, false), nullptr);
    EXPECT_EQ(f.Errors(), std::vector<int>{36});
  }
  for (std::size_t i = 0; i < got.size(); ++i) EXPECT_TRUE(HoldsPattern(s, got[i], static_cast<std::uint8_t>(i)));
}

TEST(RecordStore, CloseWithoutFlushKeepsTheLastFlushedState) {
  TStoreFixture f;
  TRecordStore& s = f.Store();
  const TEntityAddress a = AllocFilled(s, 1);
  ASSERT_TRUE(FlushRecordStores());
  const TEntityAddress b = AllocFilled(s, 2);
  ASSERT_TRUE(CloseRecordStoreEx(s, false, false));
  ASSERT_EQ(OpenRecordStore(f.FileName(), s), 0);
  EXPECT_TRUE(HoldsPattern(s, a, 1));
  EXPECT_FALSE(IsSlotUsed(s, b));
}

TEST(RecordStore, DrawingFileCanBeClosedForCopyingAndReopened) {
  TStoreFixture f;
  TRecordStore& s = f.Store();
  const TEntityAddress a = AllocFilled(s, 9);
  ASSERT_TRUE(FlushRecordStores());
  ASSERT_EQ(CloseDrawingStoreFile(), 0);
  EXPECT_EQ(s.FileHandle, -1);
  ASSERT_EQ(platform::MoveFile(f.FileName(), f.Folder().Path("copy.vx6"), false), true);
  ASSERT_EQ(ReopenDrawingStoreFile(f.Folder().Path("copy.vx6")), 0);
  EXPECT_TRUE(HoldsPattern(s, a, 9));
  // Held without sharing: nobody else may open it for writing.
  EXPECT_TRUE(platform::FileInUse(f.Folder().Path("copy.vx6")));
  EXPECT_NE(ReopenDrawingStoreFile(f.Folder().Path("absent.vx6")), 0);
}

TEST(RecordStore, FullStoreRefusesAllocation) {
  TStoreFixture f(kDefaultCachePages, false);
  // 4096 blocks whose bitmaps are all set.
  std::string file(4096u * 4096u, '\0');
  for (int b = 0; b < 4096; ++b) {
    std::memset(file.data() + static_cast<std::size_t>(b) * 4096, 0xFF, 16);
    file[static_cast<std::size_t>(b) * 4096 + 25] = 0;
    file[static_cast<std::size_t>(b) * 4096 + 24] = static_cast<char>(128);
  }
  f.Folder().Write("full.vx6", file);
  TRecordStore& s = AuxiliaryStore();
  ASSERT_EQ(OpenRecordStore(f.Folder().Path("full.vx6"), s), 0);
  EXPECT_EQ(s.UsedTotal, 4096 * 128);
  TEntityAddress a;
  std::uint8_t* p = nullptr;
  EXPECT_FALSE(AllocRecordSlot(s, a, p));
  EXPECT_TRUE(f.Errors().empty());
}

TEST(RecordStore, PageCountComesFromTheConfiguration) {
  struct Case {
    const char* line;  // nullptr: no key
    int pages;
  };
  // Without a key the cache may hold a whole store; a larger value is kept to that too.
  const Case cases[] = {{"MAXMEMBLOCKS=1", 4},      {"MAXMEMBLOCKS=50", 50}, {"MAXMEMBLOCKS=1000", 1000},
                        {"MAXMEMBLOCKS=9000", 4096}, {nullptr, 4096},         {"MAXMEMBLOCKS=many", 4096}};
  for (const Case& c : cases) {
    TStoreFixture f(kMinCachePages, false);
    const testing::TScopedEnv config{"XDG_CONFIG_HOME", f.Folder().Path("config")};
    const testing::TScopedEnv data{"XDG_DATA_HOME", f.Folder().Path("data")};
    InitConfigFileNames();
    std::filesystem::create_directories(HomeDirectory());
    testing::WriteFileBytes(ConfigFileName(), std::string("[ROOT]\r\n") + (c.line ? c.line : "") + "\r\n");
    EXPECT_EQ(AllocPageCache(), c.pages) << (c.line ? c.line : "none");
    EXPECT_EQ(PageCacheSize(), c.pages);
    // Pages come as blocks do: a fresh cache holds only the first few.
    EXPECT_EQ(PageCacheAllocated(), kMinCachePages);
  }
}

TEST(RecordStore, FillLevelOfTheDrawingStore) {
  TStoreFixture f;
  testing::FakeEngine engine;
  TRecordStore& s = f.Store();
  EXPECT_EQ(s.WarningThreshold, 523264);
  struct Case {
    std::int32_t used;
    bool warning;
    int percent;
    bool full;  // message 5041 shown
  };
  const Case cases[] = {
      {262144, false, 50, false}, {523264, false, 99, false}, {523265, true, 99, false},
      {523763, true, 99, false},  {523764, true, 100, true},  {524288, true, 100, true},
      {523264, false, 99, false},
  };
  for (const Case& c : cases) {
    engine.calls.clear();
    s.PreviousUsedTotal = s.UsedTotal;
    s.UsedTotal = c.used;
    UpdateStoreFillLevel(s);
    EXPECT_EQ(s.WarningState, c.warning) << c.used;
    EXPECT_EQ(s.FillPercent, c.percent) << c.used;
    EXPECT_EQ(engine.calls, c.full ? std::vector<std::string>{"info 5041"} : std::vector<std::string>{}) << c.used;
  }
  // No capacity at all is full, not a division by zero.
  SetStoreCapacity(s, 0, 10);
  EXPECT_EQ(s.FillPercent, 100);
  SetStoreCapacity(s, 1000, 900);
  EXPECT_EQ(s.FillPercent, 100);  // more used than the capacity: still 100
}

// A drawing opened shows its store's fill level once, at the level its blocks give, not at every
// percent on the way there.
TEST(RecordStore, OpeningADrawingShowsItsFillLevelOnce) {
  TStoreFixture f;
  // 420 full blocks: 53,760 of 524,288 slots, 10 %.
  std::string file(420 * std::size_t{kBlockSize}, '\0');
  for (std::size_t b = 0; b < 420; ++b) {
    for (std::size_t i = 0; i < 16; ++i) file[b * kBlockSize + i] = '\xFF';
    file[b * kBlockSize + 22] = static_cast<char>(b & 0xFF);
    file[b * kBlockSize + 23] = static_cast<char>(b >> 8);
    file[b * kBlockSize + 24] = static_cast<char>(128);
  }
  f.Folder().Write("full.vx6", file);
  ASSERT_TRUE(CloseRecordStore(f.Store(), true));
  testing::FakeStatus status;
  ASSERT_EQ(OpenRecordStore(f.Folder().Path("full.vx6"), f.Store()), 0);
  EXPECT_EQ(f.Store().UsedTotal, 420 * 128);
  EXPECT_EQ(f.Store().FillPercent, 10);
  std::vector<std::string> gauge;
  for (const std::string& call : status.calls) {
    if (call.rfind("gauge ", 0) == 0) gauge.push_back(call);
  }
  EXPECT_EQ(gauge, (std::vector<std::string>{"gauge 0", "gauge 10"}));
}

// The swap file of a second program: a child process takes the next number while this one holds
// the first.
TEST(RecordStore, SecondProgramTakesTheNextSwapFile) {
  TStoreFixture f;
  ASSERT_TRUE(CreateSwapStore());
  const std::string first = GetStoreFileNameText(SwapStore());
  EXPECT_EQ(first.substr(first.size() - 12), "/{1273}1.swp");
  EXPECT_EQ(SwapStore().UsedTotal, 128);

  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(pipeFds[0]);
    // A program of its own: fresh state, its own stores.
    ResetContext();
    std::string name = "failed";
    if (AllocSystemVariables() && AllocRecordStores() && AllocPageCachePages(8) == 8) {
      Hooks().messageText = [](int n) { return "{" + std::to_string(n) + "}"; };
      if (CreateSwapStore()) name = GetStoreFileNameText(SwapStore());
    }
    const ssize_t written = write(pipeFds[1], name.data(), name.size());
    _exit(written == static_cast<ssize_t>(name.size()) ? 0 : 1);
  }
  close(pipeFds[1]);
  std::string second;
  char buffer[512];
  for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;) second.append(buffer, static_cast<std::size_t>(n));
  close(pipeFds[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(second, first.substr(0, first.size() - 5) + "2.swp");
  // Ours was left as it was.
  EXPECT_EQ(platform::FileSizeByName(first), 4096);
}

}  // namespace
}  // namespace kv
