#pragma once
// The command core's file menu (mode 568: save in the background, end the drawing, the file
// manager, DXF exchange and the further exchange and output modes) and the end of the drawing (mode 575: end with or
// without saving). Both registered by RegisterFileMenuModes.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "foundation/text/short_string.h"

namespace kv {

inline constexpr std::int16_t kFileMenuMode = 568;
inline constexpr std::int16_t kEndDrawingMode = 575;
// The modes the file menu leads to, each built with its own subsystem.
// The screen picture output; its parameter is passed along and not read.
inline constexpr std::int16_t kScreenPictureMode = 395;
inline constexpr std::int16_t kFileMenuWindowDoorParameter = 21;
inline constexpr std::int16_t kRasterImageMenuMode = 1082;
inline constexpr std::int16_t kFileMenuCatalogueMode = 591;
inline constexpr std::int16_t kHliImportMode = 3011;
inline constexpr std::int16_t kHliExportMode = 3012;
inline constexpr std::int16_t kDxfExportMode = 3020;

// The string-table text of the write-protection box ("%s" the file name).
inline constexpr int kWriteProtectedText = 1009;

// The block mode 395 receives: a parameter its callers pass (the mode does without it).
struct TMode395Request {
  std::int16_t parameter = 0;
};
void RequestMode395(std::int16_t parameter, TMode395Request& block, std::int16_t& result);

// The block mode 3020 receives: the DXF file to write and the format the export dialog chose.
struct TDxfExportRequest {
  TShortString fileName;  // OEM
  std::int32_t format = 0;
};

// What the file menu needs of the DXF exchange, not built yet. Empty ones do nothing: the dialogs
// count as cancelled.
struct TDxfDialogHooks {
  // The import dialog; true with the chosen file (OEM).
  std::function<bool(std::string& fileName)> openDxfInDialog;
  // Imports the chosen file (kind 1: from the file menu).
  std::function<void(std::string_view fileName, int kind)> importDxfFile;
  // The DXF colour map ("COLOR" section, "A_Color_" + number), loaded before the export dialog.
  std::function<void()> loadDxfColourMap;
  // The export dialog; true with the chosen file (OEM) and format.
  std::function<bool(std::string& fileName, std::int32_t& format)> openDxfOutDialog;
};
TDxfDialogHooks& DxfDialogHooks();

// Registers modes 568 and 575 and the file manager (590) that the menu's F3 starts. False when any
// is registered already.
bool RegisterFileMenuModes();

}  // namespace kv
