/*
 * Turns dropped files into key input and supplies fallback ports that do nothing except let the
 * window close. The extension of a drop picks a key code, DispatchDroppedFile pushes Ctrl+C and
 * then that code through TFileCommandKeys, and TGateFileCommandKeys hands such calls on to the
 * event gate. FirstCloseObstacle stands apart: it only ranks the reasons against closing.
 */
#include "shell/window/main_file_commands.h"

#include <algorithm>

#include "engine/input/event_gate.h"
#include "foundation/core/context.h"

namespace kv {

namespace {
namespace main_file_commands {

constexpr int kFileCommandsCtrl = 4;

// The folder part is cut off first, so that a dot in a folder name does not count: "a.b/plan"
// gives an empty text, "a.b/plan.vx6" gives ".VX6". Only a to z are raised, whatever the locale.
std::string FileCommandsUpperExtension(std::string_view name) {
  const std::size_t cut = name.find_last_of("/\\");
  const std::string_view base = cut == std::string_view::npos ? name : name.substr(cut + 1);
  const std::size_t dot = base.rfind('.');
  if (dot == std::string_view::npos) return {};
  std::string extension(base.substr(dot));
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
  return extension;
}

// Without drawing files there is nothing to save: the window may close.
class TNoMainFileCommands final : public TMainFileCommandsPort {
 public:
  void NewDrawing(TFileCommandKeys&) override {}
  void OpenDrawing(TFileCommandKeys&) override {}
  void SaveDrawing() override {}
  void SaveDrawingAs() override {}
  void SaveCopy() override {}
  void OpenRecentFile(std::string_view, TFileCommandKeys&) override {}
  void FilesDropped(const std::vector<std::string>&, TFileCommandKeys&) override {}
  void UrlDropped(std::string_view, TFileCommandKeys&) override {}
  bool CloseQuery(TFileCommandKeys& keys) override {
    // Agreeing to close also posts the quit command, so the core is told as well as the window.
    keys.PostFileCommand(kFileCommandQuit);
    return true;
  }
};

TNoMainFileCommands noMainFileCommands;

}  // namespace main_file_commands
}  // namespace

bool TGateFileCommandKeys::PostFileCommand(int kind) { return gate_.PostKeySequence(kind); }
void TGateFileCommandKeys::PushChar(std::uint8_t ansi) { gate_.PushChar(ansi); }
bool TGateFileCommandKeys::PushVirtualKey(int virtualKey, unsigned shiftFlags) {
  return gate_.PushVirtualKey(virtualKey, shiftFlags);
}
void TGateFileCommandKeys::PushKeyCode(std::int16_t code) { gate_.PushKeyCode(code); }

// A bare extension such as ".sm6" works as well as a full name; 0 means that no key fits.
std::int16_t DroppedFileKey(std::string_view name) {
  const std::string extension = main_file_commands::FileCommandsUpperExtension(name);
  if (extension == ".VX6" || extension == ".VX$") return kDropDrawingKey;
  if (extension == ".O2C" || extension == ".OVO") return kDropObjectKey;
  if (extension == ".SM6") return kDropSymbolKey;
  return 0;
}

// Narrower than DroppedFileKey: ".VX$" has a key there but is refused here.
bool IsDownloadableDrop(std::string_view url) {
  const std::string extension = main_file_commands::FileCommandsUpperExtension(url);
  return extension == ".VX6" || extension == ".SM6" || extension == ".O2C" || extension == ".OVO";
}

bool DispatchDroppedFile(TFileCommandKeys& keys) {
  const std::int16_t key = DroppedFileKey(DroppedFile().extension);
  if (key == 0) {
    // An unknown kind is forgotten at once; for a known one the record is left in place when the
    // keys go out.
    ClearDroppedFile();
    return false;
  }
  keys.PushVirtualKey('C', main_file_commands::kFileCommandsCtrl);
  keys.PushKeyCode(key);
  return true;
}

// The order decides which obstacle is reported: with printing and saveRunning both set, the answer
// is printing.
TCloseObstacle FirstCloseObstacle(const TCloseFacts& facts) {
  if (facts.moduleActive) return TCloseObstacle::moduleActive;
  if (facts.printPreview) return TCloseObstacle::printPreview;
  if (facts.printing) return TCloseObstacle::printing;
  if (facts.saveRunning) return TCloseObstacle::saveRunning;
  return TCloseObstacle::none;
}

template <>
TMainFileCommandsPort& DefaultPort<TMainFileCommandsPort>() {
  return main_file_commands::noMainFileCommands;
}

namespace {
class TNoXrefMenu final : public TXrefMenuPort {
 public:
  void ShowXrefManager(void*) override {}
  void ReloadAllXrefs(bool) override {}
  void ShowXrefOrphans(void*) override {}
};
}  // namespace

template <>
TXrefMenuPort& DefaultPort<TXrefMenuPort>() {
  static TNoXrefMenu none;
  return none;
}

bool PostXrefInsertEvent(TFileCommandKeys& keys) {
  // The drawing key follows only when Ctrl+C was taken; otherwise it is not pushed and the caller
  // gets false.
  if (!keys.PushVirtualKey('C', main_file_commands::kFileCommandsCtrl)) return false;
  keys.PushKeyCode(kDropDrawingKey);
  return true;
}

void ListShellFileCommandPorts(TPortList& list) {
  ListPort<TMainFileCommandsPort>(list, "TMainFileCommandsPort", "shell");
  ListPort<TXrefMenuPort>(list, "TXrefMenuPort", "shell");
}

}  // namespace kv
