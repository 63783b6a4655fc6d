#pragma once
// What the foundation asks of the user-interface frame: a modal message box without an owner
// window, as the Windows MessageBox shows it. The texts are ANSI (CP1250), as the string table
// gives them. Until the frame installs its own, the default writes the box to standard error
// and answers kIdOk, so that a failure shown before the window exists is not lost.
#include <string_view>
#include "foundation/core/port.h"

namespace kv {

// The style bits of a box, with the Windows values.
inline constexpr unsigned kMbOk = 0x00;
inline constexpr unsigned kMbIconError = 0x10;

// The button that closed the box.
inline constexpr int kIdOk = 1;

class TMessageBoxPort {
 public:
  static constexpr std::string_view kImplementer = "shell";
  virtual ~TMessageBoxPort() = default;
  virtual int ShowMessageBox(std::string_view text, std::string_view caption, unsigned style) = 0;
};

template <>
TMessageBoxPort& DefaultPort<TMessageBoxPort>();
// Writes what the trace holds first.
TMessageBoxPort& MessageBoxPort();
// nullptr restores the default.
inline void InstallMessageBoxPort(TMessageBoxPort* port) { InstallPort(port); }

}  // namespace kv
