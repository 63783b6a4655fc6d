#pragma once
// What the foundation asks of the command engine: a message on the info line and a key press.
// The default shows them through the prompt lines (foundation/prompt_lines.h); tests may install
// a recording fake instead.
#include <cstdint>
#include <string_view>
#include "foundation/core/port.h"

namespace kv {

class TEnginePort {
 public:
  static constexpr std::string_view kImplementer = "foundation";  // a seam kept for tests: the service is its own folder's
  virtual ~TEnginePort() = default;
  // Shows a message's text on the info line of the main window.
  virtual void ShowInfoMessage(std::int16_t message) = 0;
  // Flushes pending keys, shows message 281 on the info line and waits for one key.
  virtual void ShowMessageAndWaitKey(bool flag) = 0;
};

template <>
TEnginePort& DefaultPort<TEnginePort>();
inline TEnginePort& EnginePort() { return Port<TEnginePort>(); }
// nullptr restores the default.
inline void InstallEnginePort(TEnginePort* port) { InstallPort(port); }

}  // namespace kv
