#pragma once
// The bindings of the two window and door modules: TOvDlg, the dialogs, and TOvAusb, the
// construction. Every entry point is mandatory but the dialog module's KvSetUnattended. One
// instance of each lives from its first use to the end of the program.
#include <string>

#include "drivers/window_modules_abi.h"
#include "foundation/files/dll_case.h"

namespace kv {

inline constexpr const char* kWindowDialogModuleName = "OvDlg.dll";
inline constexpr const char* kWindowConstructionModuleName = "OvAusb.dll";

class TOvDlg final : public TDllCase {
 public:
  explicit TOvDlg(std::string name = kWindowDialogModuleName) { DllName = std::move(name); }
  ~TOvDlg() override { Unload(); }

  winmod::TDialogSetzeMassEinheit* DialogSetzeMassEinheit = nullptr;
  winmod::TOvDlgUnused* FensterGetBitmapIDs = nullptr;
  winmod::TOvDlgUnused* DachFensterGetBitmapIDs = nullptr;
  winmod::TOvDlgUnused* FensterPromptDialog = nullptr;
  winmod::TOvDlgUnused* FensterKavrelPromptDialog = nullptr;
  winmod::TKvFensterDialog* KV_FensterDialog = nullptr;
  winmod::TKvFensterDialog* KV_TuerDialog = nullptr;
  winmod::TKvViewerDialog* KV_ViewerDialog = nullptr;
  winmod::TKvSetUnattended* KvSetUnattended = nullptr;  // optional

 protected:
  void BindEntryPoints() override;
};

class TOvAusb final : public TDllCase {
 public:
  explicit TOvAusb(std::string name = kWindowConstructionModuleName) { DllName = std::move(name); }
  ~TOvAusb() override { Unload(); }

  winmod::TFensterHoleInfos* FensterHoleInfos = nullptr;
  winmod::TFensterErzeuge* FensterErzeuge = nullptr;
  winmod::TFensterKonstHoleWerte* FensterKonstHoleWerte = nullptr;
  winmod::TFensterGetPolyElemente* FensterGetPolyElemente = nullptr;
  winmod::TFreePolyElemente* FreePolyElemente = nullptr;
  // The entries bound and never called, in their slot order.
  static constexpr int kUnusedCount = 26;
  winmod::TOvAusbUnused* Unused[kUnusedCount] = {};

 protected:
  void BindEntryPoints() override;
};

// The program's instances, made and loaded on first use; false (the module reported by the load)
// when either does not load. The names are the modules' unless a test set others.
bool LoadWindowModules();
TOvDlg& WindowDialogModule();
TOvAusb& WindowConstructionModule();
// Unloads and forgets both; the next use makes them anew under these names.
void SetWindowModuleNames(const std::string& dialog, const std::string& construction);
void UnloadWindowModules();
// An unattended run: the dialog module, when it can be told so, answers every dialog with 1.
void SetWindowModulesUnattended(bool on);

}  // namespace kv
