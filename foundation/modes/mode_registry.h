#pragma once
// The mode protocol and the table of mode entries.
//
// Every command, prompt and sub-step of a command is a mode: a numbered state machine reached
// through one entry operation. The engine calls the mode on top of its stack with an act code and
// applies the result the mode returns. The protocol sits in the foundation so that every
// subsystem, however low, can register its modes here without knowing the engine; the engine
// looks the numbers up when it calls them.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <new>
#include <span>
#include <type_traits>
#include <utility>

namespace kv {

// Why the engine calls a mode.
enum TModeAct : std::uint8_t {
  // First call after the push. The state record is not cleared by the engine: the mode sets it up.
  kModeEnter = 0,
  // The stack is being unwound by an abort, top frame first: release the echo, highlights and
  // open objects. The result is ignored and the frame is popped without a further call.
  kModeCancel = 1,
  // The requested event was read, a called mode has left, or the mode asked to stay.
  kModeEvent = 2,
  // How large the state record is. The engine answers it from the registration
  // (TModeEntry::stateSize), so a registered entry is never called with it.
  kModeSizeQuery = 3,
};

// What a mode returns: one of these, or the number of the mode to call on top of itself.
inline constexpr std::int16_t kModeLeave = 0;          // pop; the caller gets kModeEvent next
inline constexpr std::int16_t kModeReadEvent = 1;      // read one input event, then kModeEvent
inline constexpr std::int16_t kModeStay = 506;         // call again at once with kModeEvent
inline constexpr std::int16_t kModeAbort = -2;         // unwind every frame, back to the root
inline constexpr std::int16_t kModeCloseDrawing = -5;  // unwind, close the drawing, no-drawing root

// Modes with a fixed role in the engine.
inline constexpr std::int16_t kRootMode = 0;        // the root menu while a drawing is open
inline constexpr std::int16_t kNoDrawingRoot = -1;  // the root while no drawing is open

// The entry operation of a mode. `state` is the mode's state record in its frame on the mode
// stack, valid until the frame is popped; `io` is the parameter and result block that the caller
// prepared (it lies in the caller's state record, so it outlives the called mode).
using TModeProc = std::function<std::int16_t(TModeAct act, void* state, void* io)>;

// Where the keys of a menu mode lead, told without running it: given the menu keys (1 to 20)
// pressed since the menu was entered, the mode it calls and how many of the keys that took. A
// sequence that stays in the menu answers the menu's own number with every key used.
struct TMenuKeyStep {
  std::int16_t mode = 0;
  std::size_t used = 0;
};
using TMenuKeyWalk = TMenuKeyStep (*)(std::int16_t menu, std::span<const int> keys);

struct TModeEntry {
  TModeProc proc;
  std::size_t stateSize = 0;  // bytes of the state record; the stack rounds it up
  // Set for a menu whose keys others name (the main window's items): see ModeOfMenuKeys.
  TMenuKeyWalk keyWalk = nullptr;
};

// True when `number` can never be a mode: the engine reads it as a result code, not as a call.
bool IsModeResultCode(std::int16_t number);

// A mode defined by the type of its state record and of its io block, and three operations: enter
// (the state has just been made, every field value-initialised), step (the requested event was read,
// a called mode left, or the mode stays) and cancel (an abort unwinds the stack: release what the
// state holds; the frame goes without another call). Each gets the state and the io block, typed;
// for TIo = void only the state, and for a pointer type the block as a pointer that may be null.
// The placement of the state in its frame, the casts and the state size that the engine asks for are
// done here once. A state record is dropped with its frame and never destroyed, so it must be
// trivially destructible.
//
//   RegisterMode(520, DefineMode<TLayerSelectState, TLayerSelectRequest>(Enter, Step, Cancel));
template <class TState, class TIo, class Enter, class Step, class Cancel>
TModeEntry DefineMode(Enter enter, Step step, Cancel cancel) {
  static_assert(std::is_trivially_destructible_v<TState>, "a mode's state is dropped with its frame, never destroyed");
  static_assert(std::is_default_constructible_v<TState>);
  TModeEntry entry;
  entry.stateSize = sizeof(TState);
  entry.proc = [enter = std::move(enter), step = std::move(step), cancel = std::move(cancel)](
                   TModeAct act, void* state, void* io) -> std::int16_t {
    const auto call = [io](auto& operation, TState& s) {
      if constexpr (std::is_void_v<TIo>) {
        (void)io;
        return operation(s);
      } else if constexpr (std::is_pointer_v<TIo>) {
        return operation(s, static_cast<TIo>(io));  // a block that may be absent: the mode looks
      } else {
        return operation(s, *static_cast<TIo*>(io));
      }
    };
    if (act == kModeEnter) return static_cast<std::int16_t>(call(enter, *new (state) TState{}));
    TState& s = *std::launder(static_cast<TState*>(state));
    if (act == kModeCancel) {
      call(cancel, s);
      return kModeLeave;
    }
    return static_cast<std::int16_t>(call(step, s));
  };
  return entry;
}

// The same for a mode that has nothing to release when it is cancelled.
template <class TState, class TIo, class Enter, class Step>
TModeEntry DefineMode(Enter enter, Step step) {
  return DefineMode<TState, TIo>(std::move(enter), std::move(step), [](TState&, auto&&...) {});
}

// Enters a mode's entry operation and the size of its state record. Each subsystem registers its
// own modes at start-up. Refused (false, nothing changes) for an empty operation, a number that is
// a result code (it could never be called), or a number already registered: two subsystems
// claiming one number is a mistake to find, not to settle silently.
bool RegisterMode(std::int16_t number, TModeProc proc, std::size_t stateSize);
// A mode made with DefineMode.
bool RegisterMode(std::int16_t number, TModeEntry entry);
// The mode that the menu keys end in when pressed from `mode` on: each menu on the way takes its
// own keys through its walk, and a mode without one (a command) takes the rest as its own.
std::int16_t ModeOfMenuKeys(std::int16_t mode, std::span<const int> keys);
// Takes a registration away (a test replaces a mode by a stand-in this way). False if none.
bool UnregisterMode(std::int16_t number);
// The registered entry, or nullptr. Valid until that number is unregistered or the context reset.
const TModeEntry* FindMode(std::int16_t number);

// The block that the next pushed mode receives as its io; for kModeReadEvent the TInputEvent to
// fill. Written by the mode requests (foundation/mode_requests.h) and read by the engine when it
// pushes; it keeps its value until the next request, so a mode reached through a plain setter
// gets whatever block was named last.
void*& ModeParameterPointer();

// The record a mode names with the parameter pointer before it returns kModeReadEvent; the engine
// has it filled and calls the mode again with kModeEvent.
inline constexpr std::uint8_t kInputEventKey = 0;
inline constexpr std::uint8_t kInputEventPoint = 1;

struct TInputEvent {
  std::uint8_t kind = kInputEventKey;  // kInputEventKey or kInputEventPoint
  std::int16_t key = 0;                // the program key code of a key; 0 for a point
  float point[3] = {};                 // the snapped cursor point in drawing units, filled for keys too
  std::uint16_t button = 0;            // button word of the last pointer event
  // Set by the mode before it waits: 1 keys are wanted (Enter is key 13), 0 points are wanted
  // (Enter gives a point at the cursor). Keys and points are delivered either way.
  std::uint8_t wanted = 0;
};

}  // namespace kv
