#include "files/leftover_content.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "database/store/record_store.h"
#include "foundation/files/file_dos.h"
#include "platform/files/files.h"

namespace kv {

namespace {
namespace leftover_content {

// A file open for reading, others not hindered; closed with the object.
class TReadFile {
 public:
  explicit TReadFile(std::string_view oemName)
      : handle_(platform::OpenFile(OemNameToSystem(oemName), platform::kAccessRead,
                                   platform::kShareRead | platform::kShareWrite, platform::TDisposition::kOpenExisting)) {}
  ~TReadFile() {
    if (handle_ != platform::kInvalidHandle) platform::CloseFile(handle_);
  }
  TReadFile(const TReadFile&) = delete;
  TReadFile& operator=(const TReadFile&) = delete;

  bool Open() const { return handle_ != platform::kInvalidHandle; }
  platform::THandle Handle() const { return handle_; }
  // The next whole block; 0 at the end, -1 on a failure or a piece shorter than a block.
  int NextBlock(std::uint8_t* block) {
    const std::int64_t got = platform::ReadFile(handle_, block, kBlockSize);
    if (got == 0) return 0;
    return got == kBlockSize ? 1 : -1;
  }

 private:
  platform::THandle handle_;
};

// Every byte the same, length included.
bool SameBytes(TReadFile& a, TReadFile& b) {
  std::vector<std::uint8_t> x(kBlockSize), y(kBlockSize);
  for (;;) {
    const std::int64_t gotA = platform::ReadFile(a.Handle(), x.data(), kBlockSize);
    const std::int64_t gotB = platform::ReadFile(b.Handle(), y.data(), kBlockSize);
    if (gotA < 0 || gotB < 0 || gotA != gotB) return false;
    if (gotA == 0) return true;
    if (std::memcmp(x.data(), y.data(), static_cast<std::size_t>(gotA)) != 0) return false;
  }
}

// The drawing's blocks unchanged at the work file's start, and no record in the work file's rest.
bool SameStoredBlocks(TReadFile& work, TReadFile& drawing) {
  std::vector<std::uint8_t> w(kBlockSize), d(kBlockSize);
  for (;;) {
    const int gotD = drawing.NextBlock(d.data());
    const int gotW = work.NextBlock(w.data());
    if (gotD < 0 || gotW < 0) return false;
    if (gotD == 0) {
      if (gotW == 0) return true;
      break;
    }
    if (gotW == 0 || std::memcmp(w.data(), d.data(), kBlockSize) != 0) return false;
  }
  // w holds the first block beyond the drawing's.
  for (int got = 1; got != 0; got = work.NextBlock(w.data())) {
    if (got < 0 || BlockImageHoldsRecords(w.data())) return false;
  }
  return true;
}

}  // namespace leftover_content
}  // namespace

bool LeftoverHoldsOnlyTheDrawing(TDrawingFileKind kind, std::string_view leftover, std::string_view drawing) {
  using namespace leftover_content;
  TReadFile left(leftover);
  TReadFile own(drawing);
  if (!left.Open() || !own.Open()) return false;
  return kind == kFileWork ? SameStoredBlocks(left, own) : SameBytes(left, own);
}

}  // namespace kv
