/*
 * Lets an external module serve one identified element: the mode calls the installed port, the
 * port owns a TO2cUpdate, and that object loads the module and forwards menu and key calls to it.
 * The module answers through plain C callbacks, which carry no object pointer and so find their
 * binding through CurrentUpdate. Texts are ANSI on the module's side and OEM on ours, converted at
 * the border. A binding must be registered before Init and stay registered through DeInit, so one
 * run has to end before the next begins.
 */
#include "links/objects/object_update.h"

#include <cstdlib>
#include <cstring>

#include "building/ports/links.h"
#include "database/records/attributes.h"
#include "database/records/child_records.h"
#include "database/symbols/symbol_defs.h"
#include "foundation/files/paths.h"
#include "foundation/modes/key_menu.h"
#include "foundation/ports/shell.h"
#include "foundation/text/text_builders.h"
#include "links/objects/o2c_import.h"
#include "platform/system/dynamic_library.h"
#include "platform/text/codepages.h"

namespace kv {
namespace {
namespace object_update {

// In bytes, counted after the conversion to OEM.
constexpr std::size_t kInfoTextMax = 256;
constexpr int kMenuKeyCount = 20;

std::string& UpdateModuleName() {
  static std::string name = kO2cUpdateModuleName;
  return name;
}

// The one binding that runs, which the module's callbacks act on.
TO2cUpdate*& CurrentUpdate() {
  // Null outside a run; the callbacks that need a binding test for it, since the module may call
  // at any time while loaded.
  static TO2cUpdate* current = nullptr;
  return current;
}

// A null text counts as empty, so the callbacks can pass on optional arguments such as the hint
// unchecked.
std::string FromModuleText(const char* text) { return text != nullptr ? platform::AnsiToOem(text) : std::string(); }

// Calls into the module; whatever it throws stays there.
template <class F>
void GuardedModuleCall(F&& call) {
  // A throw skips the assignment in the caller's lambda, so a result keeps the value it had before
  // the call.
  try {
    call();
  } catch (...) {
  }
}

// The type is tested first because defAddr is read as a definition's address. The record is read
// anew on each call, so a change made through SetAttribute or a reload is seen by the next reader.
bool ReadObjectDefinition(const TEntityRecord& element, TSymbolDefRecord& def) {
  return element.type == TEntityType::symbol && ReadSymbolDefIn(RecordStoreOf(element), def, element.defAddr);
}

// ---- The callbacks ------------------------------------------------------------------------------

void UpdReloadObject(const char* fileName) {
  TO2cUpdate* u = CurrentUpdate();
  // Without a URL there is nothing to file the import under: the new content is stored under the
  // definition's own URL, not under the name of the file it came from.
  if (u == nullptr || fileName == nullptr || !u->HasUrl()) return;
  ImportO2cFileAsSymbol(FromModuleText(fileName), u->Url());
}

void UpdSetKey(std::int32_t key, const char* label, const char* hint) {
  // Keys count from 1 to 20; 0 and 21 are dropped without a word to the module.
  if (key < 1 || key > kMenuKeyCount) return;
  const int n = static_cast<int>(key);
  if (label == nullptr) {
    ClearKey(n);
    return;
  }
  SetKeyLabelText(n, FromModuleText(label));
  SetKeyHint(n, FromModuleText(hint));
}

void UpdShowInfo(const char* text, std::int32_t iconKind) {
  StatusPort().SetInfoIcon(static_cast<int>(iconKind));
  std::string shown = FromModuleText(text);
  if (shown.size() > kInfoTextMax) shown.resize(kInfoTextMax);
  ShowInfoText(shown);
}

const char* UpdGetPath(std::int32_t slot) {
  // Static because the module gets a bare pointer: the text must outlive the return. It holds
  // until the next call overwrites it.
  static std::string path;
  path = platform::OemToAnsi(GetPath(static_cast<int>(slot)));
  return path.c_str();
}

// Answers an empty text, not null, when there is no binding, no name or no such attribute.
const char* UpdGetAttribute(const char* name) {
  static std::string value;
  value.clear();
  if (TO2cUpdate* u = CurrentUpdate(); u != nullptr && name != nullptr) {
    std::string oem;
    if (u->GetAttribute(FromModuleText(name), oem)) value = platform::OemToAnsi(oem);
  }
  return value.c_str();
}

void UpdSetAttribute(const char* name, const char* value) {
  if (TO2cUpdate* u = CurrentUpdate(); u != nullptr && name != nullptr) u->SetAttribute(FromModuleText(name), FromModuleText(value));
}

char* UpdGetProgramKey() {
  const std::string key = GetProgramRegistryKey();
  // The copy is malloc'ed with its closing zero and passes to the caller; no pointer to it is kept
  // here. Null when memory runs out.
  char* copy = static_cast<char*>(std::malloc(key.size() + 1));
  if (copy != nullptr) std::memcpy(copy, key.c_str(), key.size() + 1);
  return copy;
}

// ---- The port -----------------------------------------------------------------------------------

class TObjectUpdateService final : public TObjectUpdatePort {
 public:
  void Begin(const TEntityRecord& element) override {
    // The old binding goes first. Built the other way round, the new one would already be the
    // current binding while the old module's DeInit runs.
    update_.reset();
    update_ = std::make_unique<TO2cUpdate>(element);
  }
  bool HasUrl() override { return update_ != nullptr && update_->HasUrl(); }
  void InitMenu() override {
    if (update_ != nullptr) update_->InitMenu();
  }
  bool Command(std::int16_t key) override { return update_ != nullptr && update_->Command(key); }
  void End() override { update_.reset(); }

 private:
  std::unique_ptr<TO2cUpdate> update_;
};

}  // namespace object_update
}  // namespace

using namespace object_update;

// An entry that stays null is skipped, as its caller tests the pointer first.
void TO2cUpdateDll::BindEntryPoints() {
  Bind(Init, "Init", false);
  Bind(InitMenu, "InitMenu", false);
  Bind(Command, "Command", false);
  Bind(DeInit, "DeInit", false);
}

TO2cUpdate::TO2cUpdate(const TEntityRecord& element) : module_(UpdateModuleName()), element_(element) {
  // A missing module is no fault here: the identify mode simply goes without it.
  if (!platform::ModuleFilePresent(UpdateModuleName()) || !module_.Load()) return;
  TSymbolDefRecord def;
  if (ReadObjectDefinition(element_, def)) url_ = GetSymbolUrl(def);
  // Set before Init, which may already call back for attributes or keys.
  CurrentUpdate() = this;
  if (module_.Init == nullptr) return;
  const std::string url = platform::OemToAnsi(url_);
  GuardedModuleCall([&] {
    module_.Init(UpdReloadObject, UpdSetKey, UpdShowInfo, UpdGetPath, UpdGetAttribute, UpdSetAttribute,
                 UpdGetProgramKey, nullptr, url.c_str(), 0);
  });
}

TO2cUpdate::~TO2cUpdate() {
  // DeInit runs while this object is still the current binding, so callbacks made from it work;
  // the unload comes last, after the final call into the module.
  if (module_.DeInit != nullptr) GuardedModuleCall([&] { module_.DeInit(); });
  if (CurrentUpdate() == this) CurrentUpdate() = nullptr;
  module_.Unload();
}

void TO2cUpdate::InitMenu() {
  if (module_.InitMenu != nullptr) GuardedModuleCall([&] { module_.InitMenu(); });
}

bool TO2cUpdate::Command(std::int16_t key) {
  if (module_.Command == nullptr) return false;
  // Stays 0 when the module throws, so the key counts as not handled and falls to the identify
  // mode.
  std::uint8_t handled = 0;
  GuardedModuleCall([&] { handled = module_.Command(key); });
  return handled != 0;
}

bool TO2cUpdate::GetAttribute(std::string_view name, std::string& value) const {
  value.clear();
  TSymbolDefRecord def;
  if (!ReadObjectDefinition(element_, def)) return false;
  TAttributeRecord a;
  if (!FindAttributeIn(RecordStoreOf(element_), def.attrHead, name, a)) return false;
  value = std::string(a.str.View());
  return true;
}

bool TO2cUpdate::SetAttribute(std::string_view name, std::string_view value) {
  TSymbolDefRecord def;
  return ReadObjectDefinition(element_, def) && SetSymbolDefString(def, name, value);
}

// Counts from the next binding on; a running one keeps the name it was built with.
void SetO2cUpdateModuleName(const std::string& name) { UpdateModuleName() = name.empty() ? kO2cUpdateModuleName : name; }

void InstallObjectUpdate() {
  // Static, since the port keeps being used through this address after the function returns.
  static TObjectUpdateService service;
  InstallPort<TObjectUpdatePort>(&service);
}

}  // namespace kv
