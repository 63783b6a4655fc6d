#include "macro/vm/vm_memory.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "database/store/record_store.h"
#include "macro/testing/vm_fixture.h"
#include "platform/files/files.h"
#include "platform/testing/file_faults.h"

namespace kv {
namespace {

using testing::TVxxAssembler;
using testing::VmFixture;

class VmMemoryTest : public VmFixture {
 protected:
  // A macro file of `pages` pages whose VM byte a holds a mod 251.
  std::string Pattern(int pages) {
    std::vector<std::uint8_t> image(static_cast<std::size_t>(pages) * kVmPageData);
    for (std::size_t a = 0; a < image.size(); ++a) image[a] = static_cast<std::uint8_t>(a % 251);
    return TVxxAssembler::FileOf(image);
  }
  std::string FileBytes() const { return store.Folder().Read("TEST.VXX"); }
};

TEST_F(VmMemoryTest, AValueAcrossAPageBoundarySkipsTheBlockHeader) {
  store.Folder().Write("TEST.VXX", Pattern(2));
  ASSERT_EQ(VmLoadMemory(MacroFile()), kVmLoadOk);
  std::int32_t v = 0;
  ASSERT_TRUE(VmReadInt32(4062, v));
  EXPECT_EQ(v, (4062 % 251) | (4063 % 251) << 8 | (4064 % 251) << 16 | (4065 % 251) << 24);
  ASSERT_TRUE(VmWriteInt32(4062, 0x44332211));
  ASSERT_TRUE(VmCloseMemory());
  const std::string file = FileBytes();
  ASSERT_EQ(file.size(), 2u * 4096);
  EXPECT_EQ(file.substr(4094, 2), "\x11\x22");
  EXPECT_EQ(file.substr(4128, 2), "\x33\x44");
  EXPECT_EQ(file[4096 + 22], 1);  // the header of block 1 untouched
}

TEST_F(VmMemoryTest, StringsAndCopies) {
  store.Folder().Write("TEST.VXX", Pattern(1));
  ASSERT_EQ(VmLoadMemory(MacroFile()), kVmLoadOk);
  std::string long200(201, 'x');
  long200[0] = static_cast<char>(200);
  ASSERT_TRUE(VmWriteMemory(long200.data(), 100, 201));
  TShortString text;
  ASSERT_TRUE(VmReadString(100, 80, text));
  EXPECT_EQ(text.Length(), 80);
  // 600 bytes copied upward onto themselves in steps of 256: each step reads what the one before wrote.
  std::vector<std::uint8_t> src(600);
  for (int i = 0; i < 600; ++i) src[i] = static_cast<std::uint8_t>(i);
  ASSERT_TRUE(VmWriteMemory(src.data(), 1000, 600));
  ASSERT_TRUE(VmCopyMemory(1000, 1300, 600));
  std::vector<std::uint8_t> out(600);
  ASSERT_TRUE(VmReadMemory(out.data(), 1300, 600));
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[255], 255);
  EXPECT_EQ(out[299], 299 % 256);
  EXPECT_EQ(out[300], 0);  // the first step's bytes again, not a move's 44
  EXPECT_TRUE(VmCopyMemory(0, 10, 0));
  VmDiscardMemory();
}

TEST_F(VmMemoryTest, RangesOutsideTheSpaceAreRefusedWhole) {
  store.Folder().Write("TEST.VXX", Pattern(1));
  ASSERT_EQ(VmLoadMemory(MacroFile()), kVmLoadOk);
  std::uint8_t buffer[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  struct Case {
    std::int32_t address, n;
  } const cases[] = {{-1, 1}, {kVmSpaceSize, 1}, {kVmSpaceSize - 3, 4}, {0, -1}, {INT32_MAX, 8}, {INT32_MIN, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    EXPECT_FALSE(VmWriteMemory(buffer, c.address, c.n));
    EXPECT_FALSE(VmReadMemory(buffer, c.address, c.n));
    if (c.n >= 0) EXPECT_FALSE(VmCopyMemory(0, c.address, c.n));
  }
  EXPECT_EQ(buffer[0], 1);
  EXPECT_TRUE(VmWriteMemory(buffer, kVmSpaceSize - 4, 4));
  VmDiscardMemory();
}

// The close writes what the store's own pages and flush would have written for the same accesses.
TEST_F(VmMemoryTest, TheCloseWritesWhatTheStoresFlushWould) {
  const std::string original = Pattern(2);
  store.Folder().Write("TEST.VXX", original);
  store.Folder().Write("SAME.VXX", original);
  struct Access {
    std::int32_t address, n;
    bool write;
  } const accesses[] = {
      {4062, 4, true},               // across blocks 0 and 1
      {6 * kVmPageData + 10, 2, true},  // appends block 6, blocks 2 to 5 holes
      {3 * kVmPageData, 4, false},   // a read of a hole appends nothing
      {4 * kVmPageData + 5, 1, true},   // a write into a hole
      {8 * kVmPageData - 2, 4, false},  // a read appending blocks 7 and 8
  };
  ASSERT_EQ(VmLoadMemory(MacroFile()), kVmLoadOk);
  const std::uint8_t bytes[4] = {0xA1, 0xB2, 0xC3, 0xD4};
  std::uint8_t sink[4];
  for (const Access& a : accesses) {
    ASSERT_TRUE(a.write ? VmWriteMemory(bytes, a.address, a.n) : VmReadMemory(sink, a.address, a.n));
  }
  ASSERT_TRUE(VmCloseMemory());

  TRecordStore& macro = MacroStore();
  ASSERT_EQ(OpenRecordStore(store.Folder().Path("SAME.VXX"), macro), kOpenStoreOk);
  for (const Access& a : accesses) {
    // The Part's access: page by page through the store, appending where the store ends.
    std::int32_t done = 0;
    while (done < a.n) {
      const std::int32_t at = a.address + done;
      const int p = at / kVmPageData, o = at % kVmPageData + kVmBlockHeader;
      const std::int32_t k = std::min(a.n - done, 4096 - o);
      TStorePage* page = nullptr;
      ASSERT_TRUE(p >= macro.BlockCount ? NewBlock(macro, p, page) : LoadBlock(macro, p, page, a.write));
      if (a.write) std::memcpy(page->bytes + o, bytes + done, static_cast<std::size_t>(k));
      done += k;
    }
  }
  ASSERT_TRUE(FlushRecordStores());
  CloseRecordStore(macro, false);
  const std::string viaStore = store.Folder().Read("SAME.VXX");
  const std::string viaImage = FileBytes();
  ASSERT_EQ(viaImage.size(), 9u * 4096);
  EXPECT_TRUE(viaImage == viaStore);
  for (std::size_t i = 0; i < viaImage.size() && i < viaStore.size(); ++i) {
    if (viaImage[i] != viaStore[i]) {
      ADD_FAILURE() << "first difference at file offset " << i;
      break;
    }
  }
}

TEST_F(VmMemoryTest, ACloseThatCannotWriteKeepsTheOldFile) {
  using platform::TFileCall;
  const std::string original = Pattern(2);
  const auto closeWithFault = [&](TFileCall step, int n, bool& called) {
    store.Folder().Write("TEST.VXX", original);
    EXPECT_EQ(VmLoadMemory(MacroFile()), kVmLoadOk);
    VmWriteInt32(5 * kVmPageData, 7);
    platform::TFileFaults faults;
    if (n > 0) faults.FailNth(step, n, ENOSPC);
    const bool closed = VmCloseMemory();
    called = faults.Calls(step) >= n;
    return closed;
  };
  bool called = false;
  ASSERT_TRUE(closeWithFault(TFileCall::kWrite, 0, called));
  const std::string written = FileBytes();
  ASSERT_EQ(written.size(), 6u * 4096);

  const TFileCall steps[] = {TFileCall::kOpen, TFileCall::kWrite, TFileCall::kFsync, TFileCall::kFdatasync,
                             TFileCall::kRename, TFileCall::kRenameat2};
  int refused = 0;
  for (const TFileCall step : steps) {
    for (int n = 1; n <= 3; ++n) {
      SCOPED_TRACE(static_cast<int>(step) * 10 + n);
      const bool closed = closeWithFault(step, n, called);
      if (!called) continue;
      // A step the file layer gets round (another name, another call) may still close; what is on
      // the disk is then the whole new macro, never a piece of it.
      EXPECT_TRUE(FileBytes() == (closed ? written : original));
      if (!closed) ++refused;
    }
  }
  EXPECT_GE(refused, 4);
}

// A watch holds until something writes into its range (by any path that writes memory), and then
// hands its row the bytes the range held before that write; writes beside it leave it.
TEST_F(VmMemoryTest, AWatchEndsAtTheFirstWriteIntoItsRangeAndKeepsWhatItHeld) {
  constexpr std::int32_t kAt = 5000, kN = 40;
  struct Case {
    const char* name;
    std::function<bool()> write;
    bool ends;
  } const cases[] = {
      {"a byte before it", [] { return VmWriteByte(kAt - 1, 7); }, false},
      {"a byte after it", [] { return VmWriteByte(kAt + kN, 7); }, false},
      {"its first byte", [] { return VmWriteByte(kAt, 7); }, true},
      {"its last byte", [] { return VmWriteByte(kAt + kN - 1, 7); }, true},
      {"a value across its start", [] { return VmWriteInt32(kAt - 2, 0x07070707); }, true},
      {"a string inside it", [] { return VmWriteString(kAt + 10, TShortString("xy")); }, true},
      {"a copy onto it", [] { return VmCopyMemory(100, kAt + 20, 30); }, true},
      {"a copy out of it", [] { return VmCopyMemory(kAt, kAt + 100, kN); }, false},
      {"the same bytes again", [] { return VmRewriteMemoryIn(VmMemory(), kAt + 5, 1); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    store.Folder().Write("TEST.VXX", Pattern(3));
    ASSERT_EQ(VmLoadMemory(MacroFile()), kVmLoadOk);
    TVmMemory& m = VmMemory();
    std::uint8_t before[kN], keep[kN] = {};
    ASSERT_TRUE(VmReadMemory(before, kAt, kN));
    VmWatch(m, kVmWatchRecord, kAt, kN, keep);
    ASSERT_TRUE(c.write());
    EXPECT_EQ(VmWatchHolds(m, kVmWatchRecord, kAt, kN), !c.ends);
    EXPECT_EQ(std::memcmp(keep, before, kN) == 0, c.ends);
    EXPECT_EQ(m.watching, !c.ends);
    VmDiscardMemory();
  }
  // The discard ends a watch as a write does.
  store.Folder().Write("TEST.VXX", Pattern(3));
  ASSERT_EQ(VmLoadMemory(MacroFile()), kVmLoadOk);
  std::uint8_t before[kN], keep[kN] = {};
  ASSERT_TRUE(VmReadMemory(before, kAt, kN));
  VmWatch(VmMemory(), kVmWatchFilter, kAt, kN, keep);
  VmDiscardMemory();
  EXPECT_EQ(std::memcmp(keep, before, kN), 0);
  EXPECT_FALSE(VmMemory().watching);
}

// The run loop's writes end a watch too, also on a page it wrote before the watch began.
TEST_F(VmMemoryTest, TheRunLoopsWritesEndAWatch) {
  const std::string writes[] = {"PUSH2 9\nSTABS 2, 5010\n", "PUSH2 9\nPUSH4 5010\nSTIND 2\n",
                                "PUSH4 5008\nLDABS 4, 5008\nSTABS 4, 5011\n"};
  for (const std::string& w : writes) {
    SCOPED_TRACE(w);
    // The first store keeps the page among the loop's noted ones; the watch begins at the yield.
    Load("PUSH2 1\nSTABS 2, 5100\nYIELD2002\n" + w + "PUSH2 1\nSTABS 2, 5102\nHALT\n.stack 40000\n");
    TVmRun run;
    VmRun(run);
    ASSERT_EQ(Sys().vm.state, kVmRunning);
    std::uint8_t keep[20] = {};
    VmWatch(VmMemory(), kVmWatchRecord, 5000, 20, keep);
    VmRun(run);
    EXPECT_EQ(Sys().vm.state, kVmHalted);
    EXPECT_FALSE(VmWatchHolds(VmMemory(), kVmWatchRecord, 5000, 20));
  }
}

TEST_F(VmMemoryTest, AFileTheStoreRefusesIsRefused) {
  store.Folder().Write("TEST.VXX", std::string(100, 'x'));
  EXPECT_EQ(VmLoadMemory(MacroFile()), kVmLoadRefused);
  EXPECT_EQ(VmLoadMemory(store.Folder().Path("NONE.VXX")), kVmLoadRefused);
  EXPECT_FALSE(VmMemory().open);
}

}  // namespace
}  // namespace kv
