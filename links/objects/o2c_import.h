#pragma once
// 3D objects from O2C and OVO files as symbols of the drawing: the import module reads the file and
// pushes its polygons and colours through the geometry pipe, the collected entities become a
// symbol definition named after the object's URL, the URL is kept in the definition's attributes,
// and TO2cImportAndInsertMenu lets the user place the symbol (numbered command 134, a dropped
// object file, "Soubor > Import > Z O2C souboru...").
#include <cstdint>
#include <string>
#include <string_view>

#include "database/symbols/symbol_defs.h"
#include "drivers/o2c_abi.h"
#include "engine/core/command_objects.h"
#include "foundation/files/dll_case.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/sub_mode_requests.h"
#include "foundation/text/message_numbers.h"
#include "symbols/commands/symbol_menu_modes.h"

namespace kv {

inline constexpr const char* kO2cImportModuleName = "KvO2cImport.dll";
// A file the import module could not read.
inline constexpr std::int16_t kO2cNotReadMessage = Msg(7215);
// The attributes that keep the URL, 80 characters each: "SYMBOL_URL0", "SYMBOL_URL1", ...
inline constexpr std::string_view kSymbolUrlAttribute = "SYMBOL_URL";
inline constexpr int kSymbolUrlPiece = 80;

class TO2cImportDll final : public TDllCase {
 public:
  explicit TO2cImportDll(std::string name) { DllName = std::move(name); }
  o2cabi::TO2cImportPipeFile* O2cImportPipeFile = nullptr;

 protected:
  void BindEntryPoints() override { Bind(O2cImportPipeFile, "O2cImportPipeFile", true); }
};

// The module file the import loads; tests name stand-ins. Empty puts the default back.
void SetO2cImportModuleName(const std::string& name);
// The import module lies in the program's module folder.
bool O2cImportDllPresent();
// Numbered command 134 through the event gate, as the menu item sends it.
void PostO2cImportCommand();

// CRC-32 of the URL as 8 hexadecimal digits, "...", and what follows the last "/", "\" or ":" of
// the URL's last 50 characters; at most 63 characters.
std::string O2cSymbolName(std::string_view url);

// A string attribute of the definition set (cut to 80 characters; a new one named with 12), or
// read (empty when there is none).
bool SetSymbolDefString(TSymbolDefRecord& def, std::string_view name, std::string_view value);
std::string GetSymbolDefString(const TSymbolDefRecord& def, std::string_view name);
bool SetSymbolUrl(TSymbolDefRecord& def, std::string_view url);
std::string GetSymbolUrl(const TSymbolDefRecord& def);

// A pending dropped object file (its URL, or "file:" + the name), else the open dialog; the file
// name is OEM. False when nothing was chosen or the chosen file does not exist.
bool ChooseO2cFile(std::string& file, std::string& url);
// The object read into the symbol `name`, its URL kept with it; true when the symbol was defined.
// Without the module (named in the module box) or when the file gives nothing, false.
bool ImportO2cObject(const std::string& file, std::string_view name, std::string_view url);
// The symbol of the URL's name defined anew from the file, and the drawing redrawn.
bool ImportO2cFileAsSymbol(const std::string& file, std::string_view url);

// The command object of numbered command 134: chooses and imports the object, then places its
// symbol (mode 416) with the scale, angle and explode keys of the symbol insertion.
class TO2cImportAndInsertMenu final : public TCustomMenu {
 public:
  void Start() override;
  void HandleEvent() override;
  std::int16_t NextMode() override { return op == 0 ? kModeLeave : next_; }

 private:
  void Place();
  void AskScale(int key);

  std::int16_t next_ = kModeLeave;
  int scaleKey_ = 0;
  float value_ = 0;
  TSymbolDefRecord def_;
  TInsertSymbolRequest insert_;
  TRealRequest real_;
  TAngleRequest angle_;
};

}  // namespace kv
