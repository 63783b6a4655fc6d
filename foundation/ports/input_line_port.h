#pragma once
// What the foundation asks of the main window's command input line beyond showing a prompt (that
// goes through foundation/status_port.h, which resets the line first): setting its text as it
// stands and reading it back. The shell installs its implementation when the main window exists;
// until then (and in tests) a default without an input line or a fake stands in. Texts are OEM.
#include <string>
#include <string_view>
#include "foundation/core/port.h"

namespace kv {

class TInputLinePort {
 public:
  static constexpr std::string_view kImplementer = "shell";
  virtual ~TInputLinePort() = default;
  virtual bool HasInputLine() = 0;
  // The line's text; its state (edit box, caret) stays as it is.
  virtual void SetInputLineText(std::string_view text) = 0;
  virtual std::string InputLineText() = 0;
};

template <>
TInputLinePort& DefaultPort<TInputLinePort>();
inline TInputLinePort& InputLinePort() { return Port<TInputLinePort>(); }
// nullptr restores the default, which has no input line.
inline void InstallInputLinePort(TInputLinePort* port) { InstallPort(port); }

}  // namespace kv
