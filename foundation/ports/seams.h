#pragma once
// The foundation's seams: services of foundation/ itself behind a port, kept so that tests can
// stand in. Each port names its implementer.
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/core/port.h"

namespace kv {

// What the foundation asks of the command engine: a message on the info line and a key press.
// The default shows them through the prompt lines (foundation/prompt_lines.h); tests may install
// a recording fake instead.
class TEnginePort {
 public:
  static constexpr std::string_view kImplementer = "foundation";  // a seam for tests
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

// The numbered path slots of the path table, for the file layer, which lies below it. The default
// answers from the path table (foundation/paths.h); tests install a fake.
inline constexpr int kPathSlotTemporary = 11;

class TPathPort {
 public:
  static constexpr std::string_view kImplementer = "foundation";  // a seam for tests
  virtual ~TPathPort() = default;
  // The folder of a path slot as the path table expands it (an unset slot is the home directory),
  // ending in a separator ("/" or "\").
  virtual std::string PathSlot(int slot) = 0;
  // The home directory (an OEM text ending in "/").
  virtual std::string HomeFolder();
};

template <>
TPathPort& DefaultPort<TPathPort>();
inline TPathPort& PathPort() { return Port<TPathPort>(); }
inline void InstallPathPort(TPathPort* port) { InstallPort(port); }

}  // namespace kv
