#pragma once
// Whether the next file-name input (modes 504 and 505) shows a dialog to open a file or to save
// one. The requesting command sets it just before its request, and every file-name input puts it
// back to 0, so a request that forgets to set it gets a save dialog, which never shows a file as
// chosen that the command cannot write.
#include <cstdint>

#include "foundation/core/context.h"

namespace kv {

inline constexpr std::int16_t kFileDialogKindNone = 0;
inline constexpr std::int16_t kFileDialogKindOpen = 1;
inline constexpr std::int16_t kFileDialogKindSave = 2;

struct TFileDialogKindState {
  std::int16_t kind = kFileDialogKindNone;
};

// The global itself: 1 open, any other value save.
inline std::int16_t& FileDialogKind() { return Ctx().State<TFileDialogKindState>().kind; }

}  // namespace kv
