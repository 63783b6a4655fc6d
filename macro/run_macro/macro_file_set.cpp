/*
 * Keeps one bit per file handle in the context's state. Callers mark handles as they open and
 * close files; CloseMacroFiles then walks the bits and closes what is still marked.
 */
#include "macro/run_macro/macro_file_set.h"

#include <bitset>

#include "foundation/core/context.h"
#include "macro/files/macro_file_context.h"
#include "platform/files/files.h"

namespace kv {
namespace {

// One more than the highest handle, so that a handle is its own bit index.
constexpr std::size_t kHandles = static_cast<std::size_t>(platform::kMaxHandle) + 1;

struct TMacroFileSet {
  std::bitset<kHandles> open;
};
TMacroFileSet& FileSet() { return Ctx().State<TMacroFileSet>(); }

// Guards each bit access: a bitset throws on a position out of range, and a negative handle would
// become a huge one in the cast.
bool Tracked(std::int32_t handle) { return handle >= 0 && handle <= platform::kMaxHandle; }

}  // namespace

// Forgets the handles without closing their files, unlike CloseMacroFiles.
void ResetMacroFileSet() {
  FileSet().open.reset();
  ResetMacroFileContext();
}

void MarkMacroFileOpen(std::int32_t handle) {
  if (Tracked(handle)) FileSet().open.set(static_cast<std::size_t>(handle));
}

void MarkMacroFileClosed(std::int32_t handle) {
  if (Tracked(handle)) FileSet().open.reset(static_cast<std::size_t>(handle));
}

bool IsMacroFileOpen(std::int32_t handle) { return Tracked(handle) && FileSet().open.test(static_cast<std::size_t>(handle)); }

void CloseMacroFiles() {
  // The macro's listing and folder end with it, as its files do.
  ResetMacroFileContext();
  std::bitset<kHandles>& open = FileSet().open;
  if (open.none()) return;
  for (std::size_t n = 0; n < kHandles; ++n) {
    if (!open.test(n)) continue;
    open.reset(n);
    (void)platform::CloseFile(static_cast<platform::THandle>(n));
  }
}

}  // namespace kv
