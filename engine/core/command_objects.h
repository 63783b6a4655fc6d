#pragma once
// Commands that run as objects rather than as state records (mode 1098), the project properties
// dialog as a mode (564), and the two register setters through which a compiled macro is started.
//
// A command object is its own mode's parameter block: the command that wants it run creates it,
// asks for mode 1098 with RequestRun and frees it once the mode has left. The object drives its
// own steps through `op`: Start asks for its first input with a request whose block lies in the
// object, HandleEvent reads the answer and advances op, and NextMode answers what the last request
// stored (0 leave, 1 read an event, 506 stay, another number calls that mode).
#include <cstdint>

#include "engine/feedback/cursor.h"
#include "foundation/core/system_variables.h"

namespace kv {

inline constexpr std::int16_t kCommandObjectMode = 1098;
inline constexpr std::int16_t kProjectPropertiesMode = 564;

class TCustomMenu : public TEchoObject {
 public:
  ~TCustomMenu() override = default;

  // The caller's result word := 1098, the parameter pointer := this object.
  void RequestRun(std::int16_t& result);
  TCustomMenu& SetOp(std::int16_t value) {
    op = value;
    return *this;
  }

  // On entry, after op := 0.
  virtual void Start() = 0;
  // Each time the requested event was read or the called mode left.
  virtual void HandleEvent() {}
  // When the mode is cancelled by an abort, after op := 0.
  virtual void Cancel() {}
  // After every call: the mode's result.
  virtual std::int16_t NextMode() { return 0; }
  // The cursor's echo while this object is the echo object (see ShowEchoAtCursor).
  void DrawEcho(const TVec3&, bool) override {}

  // The current step of the command.
  std::int16_t op = 0;

  // Makes this object the cursor's echo object (echo kind 117): DrawEcho is called with the
  // echo point from now on. Mode 1098 takes the registration back when the object leaves, as its
  // owner frees it right after.
  void ShowEchoAtCursor();
  bool IsShowingEcho() const { return showsEcho_; }
  // The echo is hidden through this object while it still lives, then it is no echo object and
  // the echo kind is cleared. Nothing when it is not the echo object.
  void TakeEchoBack();

 private:
  bool showsEcho_ = false;
};

// The macro machine's registers (Sys().vm).
inline TVmRegisters& VmRegisters() { return Sys().vm; }

// The entry point of the macro to run; its source position starts afresh.
void VmSetEntry(std::int32_t address);
// An empty stack at `address`.
void VmSetStack(std::int32_t address);

// Modes 1098 and 564.
void RegisterCommandObjectModes();

}  // namespace kv
