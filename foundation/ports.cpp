// The silent defaults of the foundation's ports and their installation.
#include "foundation/display_port.h"
#include "foundation/engine_port.h"
#include "foundation/path_port.h"
#include "foundation/shell_port.h"
#include "platform/files.h"

#include <cstring>

namespace kv {
namespace {

class TSilentEngine final : public TEnginePort {
 public:
  void ShowInfoMessage(std::int16_t) override {}
  void ShowMessageAndWaitKey(bool) override {}
};

class TNoDisplay final : public TDisplayPort {
 public:
  void DevicePutBits(int, int, int, const std::uint8_t*, int) override {}
  void DeviceGetBits(int, int, int, std::uint8_t* buffer, int count) override {
    // Zeroed pixels replace whatever the buffer held; a negative count would become a huge size_t
    // without the test.
    if (count > 0) std::memset(buffer, 0, static_cast<std::size_t>(count));
  }
};

class TNoConsole final : public TShellPort {
 public:
  void ShowCrtWindow(bool) override {}
  void HideCrtWindow() override {}
  void PushCrtScreen() override {}
  void PopCrtScreen() override {}
  void SaveCrtState() override {}
  void RestoreCrtState() override {}
};

// HomeFolder is not overridden, so the base class answers it.
class TDefaultPaths final : public TPathPort {
 public:
  std::string PathSlot(int slot) override {
    return slot == kPathSlotTemporary ? platform::PrivateFolder() : std::string();
  }
};

TSilentEngine silentEngine;
TNoDisplay noDisplay;
TNoConsole noConsole;
TDefaultPaths defaultPaths;
TEnginePort* enginePort = &silentEngine;
TDisplayPort* displayPort = &noDisplay;
TShellPort* shellPort = &noConsole;
TPathPort* pathPort = &defaultPaths;

}  // namespace

TEnginePort& EnginePort() { return *enginePort; }
// Null selects the default, which keeps the pointer non-null for the unchecked dereference in
// EnginePort().
void InstallEnginePort(TEnginePort* port) { enginePort = port ? port : &silentEngine; }
TDisplayPort& DisplayPort() { return *displayPort; }
void InstallDisplayPort(TDisplayPort* port) { displayPort = port ? port : &noDisplay; }
TShellPort& ShellPort() { return *shellPort; }
void InstallShellPort(TShellPort* port) { shellPort = port ? port : &noConsole; }
TPathPort& PathPort() { return *pathPort; }
void InstallPathPort(TPathPort* port) { pathPort = port ? port : &defaultPaths; }

}  // namespace kv
