#pragma once
// What the foundation asks of the main window's command input line beyond showing a prompt (that
// goes through foundation/status_port.h, which resets the line first): setting its text as it
// stands and reading it back. The shell installs its implementation when the main window exists;
// until then (and in tests) a default without an input line or a fake stands in. Texts are OEM.
#include <string>
#include <string_view>

namespace kv {

class TInputLinePort {
 public:
  virtual ~TInputLinePort() = default;
  virtual bool HasInputLine() = 0;
  // The line's text; its state (edit box, caret) stays as it is.
  virtual void SetInputLineText(std::string_view text) = 0;
  virtual std::string InputLineText() = 0;
};

TInputLinePort& InputLinePort();
// nullptr restores the default, which has no input line.
void InstallInputLinePort(TInputLinePort* port);

}  // namespace kv
