#pragma once
// The mode stack: one frame per active mode, the root at the bottom, the running mode on top.
//
// Nesting is limited by bytes, not by depth: a frame costs a 12-byte header plus its state record
// rounded up to a multiple of 4, and all frames together get kModeStackSize bytes. That is the
// reckoning of the 32-bit layout the limit was made for; it is kept whatever the real pointer size,
// so that a nesting that fits, fits everywhere. The headers themselves live in a side table, and
// each state record starts on a boundary fit for any type: such a record never takes more real
// bytes than its reckoned share, so the state area never outgrows kModeStackSize.
//
// The state area is raw memory, zeroed once when it is allocated and never cleared afterwards: a
// mode sets up its record when it is entered. Records hold nothing that needs a destructor, so
// frames are dropped (popped, reset) without any call to their modes; cancelling them is the
// loop's business.
//
// A push that does not fit changes no frame: the mode that asked for it stays on top as the
// current mode, and the overflow flag is raised. The loop then aborts at its next step instead of
// calling that mode, so every frame, the asking mode's included, is cancelled as in any abort.
#include <cstddef>
#include <cstdint>
#include <span>

#include "foundation/text/message_numbers.h"

namespace kv {

inline constexpr int kModeStackSize = 200000;
inline constexpr int kModeFrameHeaderSize = 12;
// Shown on the info line when a push does not fit.
inline constexpr std::int16_t kModeStackFullMessage = Msg(1367);

struct TModeFrame {
  std::int16_t mode = 0;
  void* io = nullptr;       // the block the caller prepared for this mode
  void* state = nullptr;    // the state record
  int offset = 0;           // where the frame starts, in reckoned bytes from the bottom
  int stateSize = 0;        // the reckoned size of the state record (a multiple of 4)
  bool entered = false;     // the mode has had its enter call, so its record is set up
};

// Allocates and zeroes the stack (once; a second call keeps what is there) and empties it. False
// if the memory cannot be had; every push then fails.
bool AllocModeStack();
// Frees the stack at shutdown.
void FreeModeStack();

// Pushes a frame for `mode` with a state record of `stateSize` bytes and the block `io`; the mode
// becomes the current mode. False when the frame would end beyond kModeStackSize (reckoned): then
// no frame changes and the overflow flag is raised.
bool PushMode(std::int16_t mode, std::size_t stateSize, void* io);
// Drops the top frame: the frame below becomes current. False on an empty stack, which stays so.
bool PopMode();
// Drops every frame and clears the overflow flag; the memory is left as it is.
void ResetModeStack();

// The mode of the top frame. On an empty stack: the mode of the last bottom frame popped (the root
// that has just left, which the quit confirmation asks about), or kRootMode.
std::int16_t CurrentMode();
// Notes that the top frame's mode has been called to enter; an abort cancels only such frames.
void MarkCurrentModeEntered();
bool CurrentModeEntered();
// The top frame's state record and io block; nullptr on an empty stack.
void* CurrentState();
void* CurrentIo();
// The number of frames, and the first free byte in reckoned bytes.
int ModeDepth();
int ModeStackTop();
// Every frame, the bottom (the root) first; a walk from the top goes backwards. Valid until the
// next push, pop or reset.
std::span<const TModeFrame> ModeFrames();

// True from a refused push until the stack is reset.
bool ModeStackOverflowed();

}  // namespace kv
