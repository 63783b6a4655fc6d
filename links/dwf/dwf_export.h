#pragma once
// The DWF export of the current view: the writer module (KvDwf.dll) gets the file's texts, the
// palette as a 256-entry colour map, the background and then every segment the display pipeline
// produces while it redraws the current view with its output redirected to the writer (the curve
// setting 11 at 0 for the pass); the view is then redrawn on the screen.
#include <string>

#include "drivers/dwf_abi.h"
#include "foundation/files/dll_case.h"

namespace kv {

inline constexpr const char* kDwfModuleName = "KvDwf.dll";
// The path slot of exported files.
inline constexpr int kDwfPathSlot = 13;

class TDwfDll final : public TDllCase {
 public:
  explicit TDwfDll(std::string name = kDwfModuleName);
  dwfabi::TDwfOpen* DwfOpen = nullptr;
  dwfabi::TDwfClose* DwfClose = nullptr;
  dwfabi::TDwfWriteColorMap* DwfWriteColorMap = nullptr;
  dwfabi::TDwfWriteColorIndex* DwfWriteColorIndex = nullptr;
  dwfabi::TDwfLineWriteAttributes* DwfLineWriteAttributes = nullptr;
  dwfabi::TDwfWriteLine* DwfWriteLine = nullptr;
  dwfabi::TDwfOpen1* DwfOpen1 = nullptr;
  dwfabi::TDwfWriteKeywords* DwfWriteKeywords = nullptr;
  dwfabi::TDwfWriteBackground* DwfWriteBackground = nullptr;

 protected:
  void BindEntryPoints() override;
};

// The module file; tests name a stand-in. Empty puts the default back.
void SetDwfModuleName(const std::string& name);

// The colour map of the current palette.
dwfabi::TDwfColorMap MakeDwfColorMap();

// The whole command; false when nothing was written (no module, the dialog left).
bool ExportDwf();

}  // namespace kv
