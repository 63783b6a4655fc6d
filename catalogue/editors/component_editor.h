#pragma once
// The edit cycle of a catalogue item's working copies: the 2D component editor (the outside module
// "kvvideda", entry "editDlg") edits the component's 2D symbols and parameters, then the record
// page shows the item's values for completion, going back to the editor on request. The editor is
// the maker's own program and exists on no Linux system: without its module the load reports it
// (as "kvvideda.dll") and the cycle ends with 0.
#include <cstdint>
#include <string>

#include "drivers/kvvideda_abi.h"
#include "foundation/files/dll_case.h"

namespace kv {

class TBauteilEdit2D final : public TDllCase {
 public:
  explicit TBauteilEdit2D(std::string name) { DllName = std::move(name); }
  ~TBauteilEdit2D() override { Unload(); }

  kvvideda::TEditDlg* editDlg = nullptr;

 protected:
  void BindEntryPoints() override;
};

// The module the cycle loads: "kvvideda" unless a test names its stand-in.
void SetComponentEditorModuleName(std::string name);

// Writes the [ROOT] section of "VIDeda.cfg" in the folder for the 2D editor, keeping the file's
// other sections; false when the file cannot be written.
bool WriteEditorRootConfig(const std::string& workingFolder);

// The cycle for kind 0 window, 1 door, 2 jamb, 3 wall: 1 finished, 2 when the editor ended it
// with 2, 0 cancelled or without the editor. A kind outside 0..3, or a home folder that cannot be
// made current, ends it with 0 at once.
int RunComponentEditor(int kind);

}  // namespace kv
