// The defaults of the engine's ports and their installation.
#include "engine/icon_bar_port.h"
#include "engine/macro_mode_port.h"

namespace kv {
namespace {

class TNoIconBar final : public TIconBarPort {
 public:
  bool SwitchIconMenu(std::string_view, std::int16_t, int) override { return false; }
};

// Without the macro machine no macro mode exists: every number is reported as unknown.
class TNoMacroModes final : public TMacroModePort {
 public:
  std::int16_t MacroModeDispatcher(std::int16_t, TModeAct, void*, void*, bool& unknown,
                                   std::size_t& sizeAnswer) override {
    unknown = true;
    sizeAnswer = 0;
    return kModeStay;
  }
};

TNoIconBar noIconBar;
TNoMacroModes noMacroModes;
TIconBarPort* iconBarPort = &noIconBar;
TMacroModePort* macroModePort = &noMacroModes;

}  // namespace

TIconBarPort& IconBarPort() { return *iconBarPort; }
void InstallIconBarPort(TIconBarPort* port) { iconBarPort = port ? port : &noIconBar; }

TMacroModePort& MacroModePort() { return *macroModePort; }
void InstallMacroModePort(TMacroModePort* port) { macroModePort = port ? port : &noMacroModes; }

}  // namespace kv
