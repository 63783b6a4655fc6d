/*
 * Keeps one dialog module and one construction module for the program, makes them on demand and
 * ties their exported functions to typed pointers. The load and both accessors go through Make,
 * which fills only an empty slot, so a module dropped by an unload comes back as a new object
 * under the stored name. The accessors do not load: the entry pointers stay null until a load
 * binds them.
 */
#include "walls/parametric/window_module_bindings.h"

#include <memory>

namespace kv {
namespace {
namespace window_bindings {

struct TModules {
  std::string dialogName = kWindowDialogModuleName;
  std::string constructionName = kWindowConstructionModuleName;
  std::unique_ptr<TOvDlg> dialog;
  std::unique_ptr<TOvAusb> construction;
  bool unattended = false;
};
TModules& Modules() {
  static TModules modules;
  return modules;
}

void Make() {
  TModules& m = Modules();
  if (!m.dialog) m.dialog = std::make_unique<TOvDlg>(m.dialogName);
  if (!m.construction) m.construction = std::make_unique<TOvAusb>(m.constructionName);
}

}  // namespace window_bindings
}  // namespace

using namespace window_bindings;

void TOvDlg::BindEntryPoints() {
  Bind(DialogSetzeMassEinheit, "DialogSetzeMassEinheit", true);
  Bind(FensterGetBitmapIDs, "FensterGetBitmapIDs", true);
  Bind(DachFensterGetBitmapIDs, "DachFensterGetBitmapIDs", true);
  Bind(FensterPromptDialog, "FensterPromptDialog", true);
  Bind(FensterKavrelPromptDialog, "FensterKavrelPromptDialog", true);
  Bind(KV_FensterDialog, "KV_FensterDialog", true);
  Bind(KV_TuerDialog, "KV_TuerDialog", true);
  Bind(KV_ViewerDialog, "KV_ViewerDialog", true);
  // With false the module may lack this entry, so the pointer must be tested before a call.
  Bind(KvSetUnattended, "KvSetUnattended", false);
}

void TOvAusb::BindEntryPoints() {
  Bind(FensterHoleInfos, "FensterHoleInfos", true);
  Bind(Unused[0], "DachFensterHoleInfos", true);
  Bind(FensterErzeuge, "FensterErzeuge", true);
  static constexpr const char* kUnused[] = {
      "FensterErzeugeV3", "DachFensterErzeuge", "FensterKonstErzeugeEx", "FensterKonstErzeugeV3Ex",
      "FensterFestErzeugeEx", "FensterFestHoleDateiname", "FensterFestHoleWerte"};
  // Slot 0 is taken above; the seven names here fill 1 to 7 and the eighteen below 8 to 25,
  // together kUnusedCount, 26. A further name needs that constant raised, or the index leaves the
  // array.
  int at = 1;
  for (const char* name : kUnused) Bind(Unused[at++], name, true);
  Bind(FensterKonstHoleWerte, "FensterKonstHoleWerte", true);
  static constexpr const char* kUnusedAfter[] = {
      "FensterKopiereHandle", "FensterLoesche", "FensterKopiereHandleMitMassen", "FensterKopiereHandleFuerGaube",
      "FensterLoescheFensterErgebnis", "FensterNeueWandDicke", "FensterHoleSpeichernInfo",
      "FensterHoleBytesZumSpeichern", "FensterRekonstruierenBeimLaden", "FensterKonstErzeugeMitMaximalerBreiteV3",
      "HoleFensterOeffnung", "EndeOeffnung", "HoleFensterBezugspunkte", "FensterGetTextures",
      "DachFensterGetTextures", "DachFensterFestHoleWinkelInfo", "DachFensterFestHoleWerte",
      "FensterTestGeometrischGleich"};
  for (const char* name : kUnusedAfter) Bind(Unused[at++], name, true);
  Bind(FensterGetPolyElemente, "FensterGetPolyElemente", true);
  Bind(FreePolyElemente, "FreePolyElemente", true);
}

bool LoadWindowModules() {
  Make();
  TModules& m = Modules();
  const bool loaded = m.dialog->Load() && m.construction->Load();
  // The flag may have been set before the module was loaded, so it is handed over here.
  if (loaded && m.dialog->KvSetUnattended) m.dialog->KvSetUnattended(m.unattended ? 1 : 0);
  return loaded;
}

TOvDlg& WindowDialogModule() {
  Make();
  return *Modules().dialog;
}

TOvAusb& WindowConstructionModule() {
  Make();
  return *Modules().construction;
}

void SetWindowModuleNames(const std::string& dialog, const std::string& construction) {
  // Must come first: Make keeps an existing object, which would still carry its old name.
  UnloadWindowModules();
  Modules().dialogName = dialog;
  Modules().constructionName = construction;
}

// References got from the accessors dangle after this; the names and the unattended flag stay.
void UnloadWindowModules() {
  Modules().dialog.reset();
  Modules().construction.reset();
}

void SetWindowModulesUnattended(bool on) {
  // Stored even with no module loaded; LoadWindowModules passes it on later.
  Modules().unattended = on;
  TModules& m = Modules();
  if (m.dialog && m.dialog->Loaded() && m.dialog->KvSetUnattended) m.dialog->KvSetUnattended(on ? 1 : 0);
}

}  // namespace kv
