#pragma once
// A fresh process state with a drawing store for the tests of the database: the context is
// thrown away, the global records and the five stores are allocated, a page cache of the asked
// size is built, and DrawingStore is created as a new drawing's store (block 0 reserved) in a
// temporary folder of its own. The private folder (swap files) points into the same folder.
//
// Reported store errors are collected: every message text reads "{n}" for message n, so an error
// box says "{1175}9" or "{1175}9{1579}71", and Errors() gives the internal numbers.
//
//   kv::testing::TStoreFixture f;          // or f(4) for a cache of four pages
//   TEntityAddress a; std::uint8_t* p;
//   AllocRecordSlot(f.Store(), a, p);
//   f.Reopen();                            // flush, close, open again
#include <cstdlib>
#include <string>
#include <vector>

#include "database/store/record_store.h"
#include "foundation/core/system_variables.h"
#include "foundation/testing/fake_ports.h"
#include "foundation/testing/fresh_context.h"
#include "platform/files/files.h"
#include "platform/testing/file_faults.h"
#include "platform/testing/temp_folder.h"

namespace kv::testing {

class TStoreFixture {
 public:
  explicit TStoreFixture(int pages = kDefaultCachePages, bool create = true)
      : state_("XDG_STATE_HOME", temp_.Path("state")) {
    Hooks().messageText = [](int n) { return "{" + std::to_string(n) + "}"; };
    if (!AllocRecordStores() || AllocPageCachePages(pages) != pages) Fail("the stores or the page cache");
    if (create && CreateDrawingStore(FileName()) != 0) Fail("the drawing store's file");
  }
  ~TStoreFixture() {
    FreeRecordStores();
    FreePageCache();
  }
  TStoreFixture(const TStoreFixture&) = delete;
  TStoreFixture& operator=(const TStoreFixture&) = delete;

  TRecordStore& Store() { return DrawingStore(); }
  // The drawing store's file (an ASCII path, the same in OEM and UTF-8).
  std::string FileName() const { return temp_.Path("drawing.vx6"); }
  const TTempFolder& Folder() const { return temp_; }
  // The file's bytes as they are on disk now.
  std::string FileBytes() const { return temp_.Read("drawing.vx6"); }

  // Flushes every store, closes the drawing store and opens its file again; the open's result.
  int Reopen() {
    CloseRecordStore(Store(), false);
    return OpenRecordStore(FileName(), Store());
  }

  // The internal error numbers reported so far, in order.
  std::vector<int> Errors() const {
    std::vector<int> numbers;
    const std::string tag = "{1175}";
    for (const auto& box : boxes_.boxes) {
      if (box.text.rfind(tag, 0) == 0) numbers.push_back(std::atoi(box.text.c_str() + tag.size()));
    }
    return numbers;
  }
  void ClearErrors() { boxes_.boxes.clear(); }
  // Every message box shown so far; set `answer` to choose the button the next ones return.
  FakeMessageBoxes& MessageBoxes() { return boxes_; }

 private:
  [[noreturn]] static void Fail(const char* what) {
    std::fprintf(stderr, "TStoreFixture: %s cannot be made\n", what);
    std::abort();
  }

  FreshContext context_;
  TTempFolder temp_{"kv_store"};
  TScopedEnv state_;
  FakeMessageBoxes boxes_;
};

// Allocates slots until every block of the store is full; the next allocation needs a new block.
// False when an allocation failed on the way.
[[nodiscard]] inline bool FillStore(TRecordStore& store) {
  TEntityAddress address;
  std::uint8_t* pointer = nullptr;
  while (store.UsedTotal < store.BlockCount * kSlotsPerBlock)
    if (!AllocRecordSlot(store, address, pointer)) return false;
  return true;
}

// The store filled but for `room` free slots while the object lives; what it took is freed when it
// goes. With a TDiskFull, the room-th allocation after it is the last that succeeds.
class TStoreFilledBut {
 public:
  TStoreFilledBut(TRecordStore& store, int room) : store_(store) {
    TEntityAddress address;
    std::uint8_t* pointer = nullptr;
    while (store.UsedTotal < store.BlockCount * kSlotsPerBlock && AllocRecordSlot(store, address, pointer))
      taken_.push_back(address);
    for (int i = 0; i < room && !taken_.empty(); ++i) {
      FreeRecordSlot(store, taken_.back());
      taken_.pop_back();
    }
  }
  ~TStoreFilledBut() {
    for (const TEntityAddress& address : taken_) FreeRecordSlot(store_, address);
  }
  TStoreFilledBut(const TStoreFilledBut&) = delete;
  TStoreFilledBut& operator=(const TStoreFilledBut&) = delete;

 private:
  TRecordStore& store_;
  std::vector<TEntityAddress> taken_;
};

// A disk that takes no more bytes while the object lives: with a full store, no allocation succeeds.
class TDiskFull {
 public:
  TDiskFull() { platform::SetWriteLimitForTests(0); }
  ~TDiskFull() { platform::SetWriteLimitForTests(-1); }
  TDiskFull(const TDiskFull&) = delete;
  TDiskFull& operator=(const TDiskFull&) = delete;
};

}  // namespace kv::testing
