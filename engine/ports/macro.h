#pragma once
// What the command engine asks of the macro language: its ports, each naming its implementer.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/core/port.h"
#include "foundation/core/rectangles.h"
#include "foundation/modes/mode_registry.h"

namespace kv {

// What the engine asks of the macro subsystem: the macro run modes and interactive built-ins have
// numbers of their own (2000 to 2999 and from 4000 up), which the macro machine answers with its own
// dispatcher. The macro subsystem installs its implementation at start-up; until then (and in tests)
// a default that knows none of them, or a fake, stands in.
class TMacroModePort {
 public:
  static constexpr std::string_view kImplementer = "macro";
  virtual ~TMacroModePort() = default;
  // Calls macro mode `mode` with the act and the engine's current state record and io block and
  // returns its result. For a number it does not run it sets `unknown` (and its result is not
  // used). On kModeSizeQuery it stores the size of the mode's state record in `sizeAnswer`.
  virtual std::int16_t MacroModeDispatcher(std::int16_t mode, TModeAct act, void* state, void* io, bool& unknown,
                                           std::size_t& sizeAnswer) = 0;
};

template <>
TMacroModePort& DefaultPort<TMacroModePort>();
inline TMacroModePort& MacroModePort() { return Port<TMacroModePort>(); }
// nullptr restores the default, which knows no macro mode.
inline void InstallMacroModePort(TMacroModePort* port) { InstallPort(port); }

// What the screen elements ask of the macro dialog box: while it is open, its items answer the hit
// test, are drawn pressed or normal and give their hints. The macro subsystem installs it; the
// default has no box open.
class TMacroDialogPort {
 public:
  static constexpr std::string_view kImplementer = "macro";
  virtual ~TMacroDialogPort() = default;
  virtual bool MacroDialogOpen() = 0;
  // The item code under the point, 0 for none; mode 0 the normal test, 2 for middle-button clicks.
  virtual std::int16_t MacroDialogItemAt(int x, int y, int mode) = 0;
  virtual void DrawMacroDialogItem(std::int16_t code, bool pressed) = 0;
  // The item's hint text (OEM), empty for none.
  virtual std::string MacroDialogItemHint(std::int16_t code) = 0;
  virtual void EraseMacroDialog() = 0;
  // Moves every item of the box by the offset from its old origin to (x, y), marks the box moved
  // and draws it.
  virtual void MoveMacroDialog(int x, int y) = 0;
};
template <>
TMacroDialogPort& DefaultPort<TMacroDialogPort>();
inline TMacroDialogPort& MacroDialogPort() { return Port<TMacroDialogPort>(); }
inline void InstallMacroDialogPort(TMacroDialogPort* port) { InstallPort(port); }

// What the line editor of the text inputs asks of the macro dialog box while it is open: the
// width in characters of its current item (0 when no item is current), and the edited text drawn
// into that item with the caret's column (from 1) and whether typing inserts. The macro subsystem
// installs it; the default has no current item.
class TMacroDialogItemPort {
 public:
  static constexpr std::string_view kImplementer = "macro";
  virtual ~TMacroDialogItemPort() = default;
  virtual int MacroDialogItemWidth() = 0;
  virtual void DrawMacroDialogItemText(std::string_view text, int caretColumn, bool insert) = 0;
};
template <>
TMacroDialogItemPort& DefaultPort<TMacroDialogItemPort>();
inline TMacroDialogItemPort& MacroDialogItemPort() { return Port<TMacroDialogItemPort>(); }

// What the screen-element layer asks of the macro dialog box beyond its items: its rectangle while
// it is open (window pixels, y upward), and the item-hit flag that every input wait clears. The
// macro subsystem installs it; the default has no box open.
class TMacroDialogAreaPort {
 public:
  static constexpr std::string_view kImplementer = "macro";
  virtual ~TMacroDialogAreaPort() = default;
  virtual bool MacroDialogArea(TIntRect& rect) = 0;
  virtual void ClearMacroDialogItemHit() = 0;
};
template <>
TMacroDialogAreaPort& DefaultPort<TMacroDialogAreaPort>();
inline TMacroDialogAreaPort& MacroDialogAreaPort() { return Port<TMacroDialogAreaPort>(); }
inline void InstallMacroDialogAreaPort(TMacroDialogAreaPort* port) { InstallPort(port); }

}  // namespace kv
