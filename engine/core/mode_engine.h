#pragma once
// The mode engine: the program's main loop.
//
// The loop calls the mode on top of the mode stack with an act and applies the result it returns:
// leave (pop, the caller continues), read one input event, stay, abort to the root menu, close the
// drawing, or call another mode, which is pushed above its caller. The root menu (mode 0 while a
// drawing is open, -1 without one) lies at the bottom; when it leaves, the quit confirmation
// decides whether the program ends.
//
// An abort unwinds every frame from the top down, giving each mode one cancel call to release its
// echo, highlights and open objects. Whatever a mode throws, in any act, is shown in an error box
// and ends in such an abort; the loop itself goes on. A push that overflows the stack, and an
// abort request from outside (the error dialog, the main window being closed), abort at the next
// step without calling the mode on top.
//
// Everything runs on the main thread. Modes never call the engine; they return a result and use
// the fields of TModeEngineFields.
#include <cstdint>
#include <exception>
#include <string>

#include "foundation/text/message_numbers.h"

namespace kv {

// Shown in the error box when a mode throws something that carries no text.
inline constexpr std::int16_t kModeFailedMessage = Msg(1369);
// InternalModeError: the text, and the context that follows the code when one is set.
inline constexpr std::int16_t kInternalErrorMessage = Msg(1175);
inline constexpr std::int16_t kInternalErrorContextMessage = Msg(1579);
// The stack bookkeeping found broken: a pop without a frame to pop.
inline constexpr std::int16_t kInternalErrorNoFrame = 1002;
// The exit code of the fatal stop.
inline constexpr int kFatalStopExitCode = 9;

// The quit kinds the root menu sets before it leaves.
inline constexpr std::int16_t kQuitSave = 0;
inline constexpr std::int16_t kQuitWithoutSaving = 1;

// The engine's fields that modes of every subsystem read or write.
struct TModeEngineFields {
  // A drawing is open: set by the no-drawing root when it has opened one, cleared when the drawing
  // is closed.
  bool drawingOpen = false;
  // Set by the root menu's end command before it leaves: kQuitSave or kQuitWithoutSaving.
  std::int16_t quitKind = kQuitSave;
  // The root is always mode 0, and leaving it ends the engine without saving or asking.
  bool fixedRoot = false;
  // Appended to an internal error's text when not 0.
  std::int16_t internalErrorContext = 0;
  // Set by the modify menu when it leaves, cleared while it shows and at every event it reads; the
  // switch of the wall working mode tests it.
  std::uint8_t menuLeft = 0;
};

TModeEngineFields& ModeEngine();

// Sets the engine up at start-up: quit kind and drawing open cleared, the stack allocated, the root
// pushed. False when the stack cannot be had.
bool InitModeEngine();
// Frees the stack at shutdown.
void DoneModeEngine();

// Runs the engine until the root leaves and the quit confirmation lets it end, or until the input
// stand-in has no more events (ModeEngineWaiting() then tells so; the next run reads for the
// waiting mode first). `start` is the root entered afresh when the root is fixed.
void ModeEngineLoop(std::int16_t start);
// The loop stopped while a mode waits for an input event.
bool ModeEngineWaiting();

// The text of a thrown value (ANSI): what() of an exception, else the text of message 1369, as a
// value of no exception class has none of its own.
std::string ExceptionText(std::exception_ptr error);

// Makes the next step abort every mode without calling the current one. The one entry point for
// code outside the loop.
void RequestAbortModes();

// ---- The engine's own steps, open for the harness and the tests ---------------------------------

// Pushes mode n with the parameter pointer as its io; its first call gets kModeEnter. An unknown
// number is reported by the dispatcher, pushed with an empty record and aborts at its first call.
// A push that does not fit shows message 1367, disables the function-key menu and aborts at the
// next step.
void EnterMode(std::int16_t mode);
// Calls the current mode, or produces kModeAbort for a pending abort request or overflow.
void StepMode();
// Applies a result other than kModeReadEvent.
void ApplyModeResult(std::int16_t result);
// Reads one event for the waiting mode; Ctrl+C goes back to the root.
void ReadEventForMode();
// Cancels every frame from the top down and pops it; then resets the echo, the filter's group
// switch and the global-commands flag.
void AbortAllModes();
// AbortAllModes, then the root afresh.
void AbortToRoot();
// Empties the stack and enters the root: 0 with a drawing open (or when fixed), -1 without.
void StartRootMode();
// Result kModeCloseDrawing: every mode aborted, the drawing saved and closed, the no-drawing root.
void CloseDrawingPath();
// The quit confirmation after root `root` has left: true when the program ends.
bool ConfirmQuit(std::int16_t root, std::int16_t quitKind);
// Shows message 1175 with the code (and the context), waits for a key and stops the program.
void InternalModeError(std::int16_t code);

// The result of the last mode call and the act of the next.
std::int16_t LastModeResult();
std::uint8_t NextModeAct();

}  // namespace kv
