#pragma once
// The main window's own file commands ("Nový", "Otevřít", "Uložit", "Uložit jako...", "Vytvoření
// kopie", a recent-file item), files dropped on it, and the question asked when it is closed. The
// window only forwards them: they act on the drawing files, which the file layer above serves
// through TMainFileCommandsPort. Opening or creating a drawing closes the current one by a file
// command's key sequence; the key sequences and the dropped-file keys reach the command core
// through TFileCommandKeys.
//
// Here also the rules both sides share, as pure functions: which key a dropped file gives, which
// URL is worth downloading, and what stops the window from closing.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/core/port.h"
#include "foundation/files/dropped_file.h"

namespace kv {

class TEventGate;

// ---- Keys ----------------------------------------------------------------------------------------

// The fixed key sequences (TEventGate::PostKeySequence): quit, close after saving, close without.
inline constexpr int kFileCommandQuit = 2;
inline constexpr int kFileCommandCloseSaved = 7;
inline constexpr int kFileCommandCloseUnsaved = 8;

// Where the commands' keys go; the program's is the event gate, tests record.
class TFileCommandKeys {
 public:
  virtual ~TFileCommandKeys() = default;
  // The whole sequence or nothing, and nothing unless the core waits for keys; true when posted.
  virtual bool PostFileCommand(int kind) = 0;
  virtual void PushChar(std::uint8_t ansi) = 0;
  // Shift flags: 1 Shift, 2 Alt, 4 Ctrl.
  virtual bool PushVirtualKey(int virtualKey, unsigned shiftFlags) = 0;
  virtual void PushKeyCode(std::int16_t code) = 0;
};

class TGateFileCommandKeys final : public TFileCommandKeys {
 public:
  explicit TGateFileCommandKeys(TEventGate& gate) : gate_(gate) {}
  bool PostFileCommand(int kind) override;
  void PushChar(std::uint8_t ansi) override;
  bool PushVirtualKey(int virtualKey, unsigned shiftFlags) override;
  void PushKeyCode(std::int16_t code) override;

 private:
  TEventGate& gate_;
};

// ---- Dropped files -------------------------------------------------------------------------------

// The program key codes a dropped file gives after Ctrl+C: a drawing opens, a 3D object is
// imported and placed, a symbol is inserted.
inline constexpr std::int16_t kDropDrawingKey = 8133;
inline constexpr std::int16_t kDropObjectKey = 8134;
inline constexpr std::int16_t kDropSymbolKey = 572;

// By the name's extension (without case): ".VX6" and ".VX$" a drawing, ".O2C" and ".OVO" an object
// file, ".SM6" a symbol; 0 for any other name, one without extension included.
std::int16_t DroppedFileKey(std::string_view name);
// A URL whose file a drop may download: a drawing at rest, a symbol or an object file.
bool IsDownloadableDrop(std::string_view url);

// Ctrl+C and the key of the buffered file's extension; a file that gives none is forgotten. False
// when nothing was posted.
bool DispatchDroppedFile(TFileCommandKeys& keys);

// ---- The close question --------------------------------------------------------------------------

// What stands between the user's close and the save question, in the order they are looked at.
struct TCloseFacts {
  bool moduleActive = false;
  bool printPreview = false;
  bool printing = false;
  bool saveRunning = false;
};
enum class TCloseObstacle : std::uint8_t { none, moduleActive, printPreview, printing, saveRunning };
TCloseObstacle FirstCloseObstacle(const TCloseFacts& facts);

// The string-table texts of the file commands and the close question.
inline constexpr int kOpenModuleActiveText = 64803;   // a module runs: no drawing can be opened
inline constexpr int kCloseModuleActiveText = 64804;  // a module runs: the program cannot end
inline constexpr int kClosePrintingText = 64805;      // printing: end anyway?
inline constexpr int kClosePreviewText = 64806;       // the print preview is still open
inline constexpr int kNewModuleActiveText = 64807;    // a module runs: no drawing can be made
inline constexpr int kOfficeDrawingChangedText = 64831;
inline constexpr int kReadOnlyDrawingText = 1009;     // "%s" is write-protected
inline constexpr int kSaveUnderNewNameText = 1010;
inline constexpr int kRecentFileMissingText = 2010;   // "%s" does not exist

// ---- The port ------------------------------------------------------------------------------------

class TMainFileCommandsPort {
 public:
  static constexpr std::string_view kImplementer = "files";
  virtual ~TMainFileCommandsPort() = default;
  virtual void NewDrawing(TFileCommandKeys& keys) = 0;
  virtual void OpenDrawing(TFileCommandKeys& keys) = 0;
  virtual void SaveDrawing() = 0;
  virtual void SaveDrawingAs() = 0;
  virtual void SaveCopy() = 0;
  // `name`: the item's full file name (OEM).
  virtual void OpenRecentFile(std::string_view name, TFileCommandKeys& keys) = 0;
  // Names OEM; the first counts.
  virtual void FilesDropped(const std::vector<std::string>& names, TFileCommandKeys& keys) = 0;
  virtual void UrlDropped(std::string_view url, TFileCommandKeys& keys) = 0;
  // The user closes the main window while the engine runs: true when the close was allowed and
  // the quit is posted (the window then closes as the engine ends).
  virtual bool CloseQuery(TFileCommandKeys& keys) = 0;
  // "Soubor > Import > Ze souboru fólií..." and "Soubor > Export > Do souboru fólií...": the layer
  // import and export form over the open drawing. Nothing without the drawing files.
  virtual void LayerFiles() {}
};

// The default has no drawing files: the commands do nothing, and a close is allowed with the quit
// posted.
template <>
TMainFileCommandsPort& DefaultPort<TMainFileCommandsPort>();
inline TMainFileCommandsPort& MainFileCommands() { return Port<TMainFileCommandsPort>(); }

// What the main window's submenu "Referenční výkresy" asks of the reference drawings; inserting
// one is a posted program event and needs no port. `owner` is the main window (a QWidget).
class TXrefMenuPort {
 public:
  static constexpr std::string_view kImplementer = "files";
  virtual ~TXrefMenuPort() = default;
  virtual void ShowXrefManager(void* owner) = 0;
  // Every reference drawing loaded again, keeping (refresh) or resetting its shown layers.
  virtual void ReloadAllXrefs(bool keepLayers) = 0;
  virtual void ShowXrefOrphans(void* owner) = 0;
};
// The default has no reference drawings: the items do nothing.
template <>
TXrefMenuPort& DefaultPort<TXrefMenuPort>();
inline TXrefMenuPort& XrefMenu() { return Port<TXrefMenuPort>(); }

// The program event of "Vložit": Ctrl+C and the dropped drawing's key, as a dropped drawing
// file posts them; false when the core does not wait for keys.
bool PostXrefInsertEvent(TFileCommandKeys& keys);

// The shell's ports for the program's listing.
void ListShellFileCommandPorts(TPortList& list);

}  // namespace kv
