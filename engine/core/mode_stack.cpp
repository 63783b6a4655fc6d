#include "engine/core/mode_stack.h"

#include <cstdlib>
#include <memory>
#include <type_traits>

#include "foundation/core/context.h"
#include "foundation/core/debug_check.h"
#include "foundation/modes/mode_registry.h"

namespace kv {
namespace {

// State records start on this boundary. A record of s bytes then takes at most its reckoned
// round-up-to-4(s) + 12 bytes of real memory as long as the boundary is at most 16, which keeps
// the real top of the state area at or below the reckoned top.
constexpr std::size_t kStateAlign = alignof(std::max_align_t);
static_assert(kStateAlign <= 16, "a state record must fit in its reckoned share of the stack");
// Every frame takes at least its header's reckoned bytes.
constexpr int kMaxFrames = kModeStackSize / kModeFrameHeaderSize;
constexpr std::size_t kAreaUnits = (kModeStackSize + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t);

constexpr std::size_t RoundUp(std::size_t n, std::size_t to) { return (n + to - 1) / to * to; }

// The stack is most of a megabyte, of which a session touches a few kilobytes: it comes zeroed from
// the system, page by page as it is used, instead of being written whole at every start. A frame
// of all zero bytes is the empty frame.
static_assert(std::is_aggregate_v<TModeFrame> && std::is_trivially_copyable_v<TModeFrame> &&
                  std::is_trivially_destructible_v<TModeFrame>,
              "a zeroed allocation must hold frames");
struct TFreeMemory {
  void operator()(void* p) const { std::free(p); }
};
template <class T>
T* ZeroedArray(std::size_t count) {
  return static_cast<T*>(std::calloc(count, sizeof(T)));
}

struct TModeStackState {
  std::unique_ptr<std::max_align_t[], TFreeMemory> area;  // the state records
  std::unique_ptr<TModeFrame[], TFreeMemory> frames;      // kMaxFrames headers
  int depth = 0;
  int top = 0;                 // reckoned bytes in use
  std::size_t stateTop = 0;    // real bytes of the area in use
  std::int16_t emptyMode = kRootMode;
  bool overflow = false;

  std::byte* Base() { return reinterpret_cast<std::byte*>(area.get()); }
};

TModeStackState& Stack() { return Ctx().State<TModeStackState>(); }

}  // namespace

bool AllocModeStack() {
  TModeStackState& s = Stack();
  if (!s.area) s.area.reset(ZeroedArray<std::max_align_t>(kAreaUnits));
  if (!s.frames) s.frames.reset(ZeroedArray<TModeFrame>(kMaxFrames));
  ResetModeStack();
  return s.area && s.frames;
}

void FreeModeStack() {
  TModeStackState& s = Stack();
  ResetModeStack();
  s.area.reset();
  s.frames.reset();
}

bool PushMode(std::int16_t mode, std::size_t stateSize, void* io) {
  TModeStackState& s = Stack();
  const std::size_t reckoned = RoundUp(stateSize, 4);
  if (!s.area || !s.frames || stateSize > static_cast<std::size_t>(kModeStackSize) ||
      static_cast<std::size_t>(s.top) + kModeFrameHeaderSize + reckoned > static_cast<std::size_t>(kModeStackSize)) {
    s.overflow = true;
    return false;
  }
  TModeFrame& f = s.frames[s.depth];
  f.mode = mode;
  f.io = io;
  f.state = s.Base() + s.stateTop;
  f.offset = s.top;
  f.stateSize = static_cast<int>(reckoned);
  f.entered = false;
  s.top += kModeFrameHeaderSize + static_cast<int>(reckoned);
  s.stateTop += RoundUp(stateSize, kStateAlign);
  KV_DEBUG_CHECK(s.stateTop <= static_cast<std::size_t>(s.top), "the state area outgrew the reckoned bytes");
  ++s.depth;
  return true;
}

bool PopMode() {
  TModeStackState& s = Stack();
  if (s.depth == 0) return false;
  const TModeFrame& f = s.frames[--s.depth];
  KV_DEBUG_CHECK(s.top == f.offset + kModeFrameHeaderSize + f.stateSize, "the top frame does not end at the stack's top");
  KV_DEBUG_CHECK(s.depth == 0 ? f.offset == 0
                              : f.offset == s.frames[s.depth - 1].offset + kModeFrameHeaderSize +
                                                s.frames[s.depth - 1].stateSize,
                 "a frame does not start where the one below it ends");
  s.top = f.offset;
  s.stateTop = static_cast<std::size_t>(static_cast<std::byte*>(f.state) - s.Base());
  if (s.depth == 0) s.emptyMode = f.mode;
  return true;
}

void ResetModeStack() {
  TModeStackState& s = Stack();
  s.depth = 0;
  s.top = 0;
  s.stateTop = 0;
  s.overflow = false;
}

std::int16_t CurrentMode() {
  TModeStackState& s = Stack();
  return s.depth == 0 ? s.emptyMode : s.frames[s.depth - 1].mode;
}

void* CurrentState() {
  TModeStackState& s = Stack();
  return s.depth == 0 ? nullptr : s.frames[s.depth - 1].state;
}

void* CurrentIo() {
  TModeStackState& s = Stack();
  return s.depth == 0 ? nullptr : s.frames[s.depth - 1].io;
}

void MarkCurrentModeEntered() {
  TModeStackState& s = Stack();
  if (s.depth > 0) s.frames[s.depth - 1].entered = true;
}

bool CurrentModeEntered() {
  TModeStackState& s = Stack();
  return s.depth > 0 && s.frames[s.depth - 1].entered;
}

int ModeDepth() { return Stack().depth; }

int ModeStackTop() { return Stack().top; }

std::span<const TModeFrame> ModeFrames() {
  TModeStackState& s = Stack();
  if (s.depth == 0) return {};
  return {s.frames.get(), static_cast<std::size_t>(s.depth)};
}

bool ModeStackOverflowed() { return Stack().overflow; }

}  // namespace kv
