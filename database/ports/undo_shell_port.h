#pragma once
// What the undo journal asks of the application's frame: the undo and redo buttons (and the
// Edit menu's items) with their hints, and the instance number that keeps the spill files of two
// programs running at once apart.
#include <cstdint>
#include <string_view>
#include "foundation/core/port.h"

namespace kv {

class TUndoShellPort {
 public:
  static constexpr std::string_view kImplementer = "shell";
  virtual ~TUndoShellPort() = default;
  // The buttons exist; the four setters below are called only then.
  virtual bool HasUndoState() = 0;
  virtual void SetUndoAvailable(bool available) = 0;
  virtual void SetRedoAvailable(bool available) = 0;
  // OEM texts; an empty one shows no hint.
  virtual void SetUndoHint(std::string_view hint) = 0;
  virtual void SetRedoHint(std::string_view hint) = 0;
  // The number chosen at start-up as the first free swap-file number.
  virtual std::int16_t GetSwapInstanceNumber() = 0;
};

// The default has no buttons; its instance number is the one in the name of the swap store's
// file (0 while there is none), which the swap store chose as the first free one.
template <>
TUndoShellPort& DefaultPort<TUndoShellPort>();
inline TUndoShellPort& UndoShellPort() { return Port<TUndoShellPort>(); }
// nullptr restores the default.
inline void InstallUndoShellPort(TUndoShellPort* port) { InstallPort(port); }

}  // namespace kv
