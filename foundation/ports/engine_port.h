#pragma once
// What the foundation asks of the command engine: a message on the info line and a key press.
// The default shows them through the prompt lines (foundation/prompt_lines.h); tests may install
// a recording fake instead.
#include <cstdint>

namespace kv {

class TEnginePort {
 public:
  virtual ~TEnginePort() = default;
  // Shows a message's text on the info line of the main window.
  virtual void ShowInfoMessage(std::int16_t message) = 0;
  // Flushes pending keys, shows message 281 on the info line and waits for one key.
  virtual void ShowMessageAndWaitKey(bool flag) = 0;
};

TEnginePort& EnginePort();
// nullptr restores the default.
void InstallEnginePort(TEnginePort* port);

}  // namespace kv
