/*
 * Counts window ids up from 1, atomically across threads.
 */
#include "platform/desktop/window_ids.h"

#include <atomic>

namespace kv::platform {

TWindowId NewWindowId() {
  static std::atomic<TWindowId> last{0};
  return ++last;
}

}  // namespace kv::platform
