#pragma once
// The object update module (KVO2cUpdate.dll) bound for one run of mode 1120 on one element: while
// an object symbol (an insert whose definition keeps its source URL) is identified, the module may
// put its own commands on the function keys, show texts on the info line, read and write string
// attributes of the definition and load the object anew from a file.
//
// The module loads only from the program's module folder; without it every operation does nothing
// and mode 1120 works as before. An exception leaving the module is caught at each call.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "database/records/entity_record.h"
#include "drivers/o2c_abi.h"
#include "foundation/files/dll_case.h"

namespace kv {

inline constexpr const char* kO2cUpdateModuleName = "KVO2cUpdate.dll";

class TO2cUpdateDll final : public TDllCase {
 public:
  explicit TO2cUpdateDll(std::string name) { DllName = std::move(name); }
  o2cabi::TUpdInit* Init = nullptr;
  o2cabi::TUpdInitMenu* InitMenu = nullptr;
  o2cabi::TUpdCommand* Command = nullptr;
  o2cabi::TUpdDeInit* DeInit = nullptr;

 protected:
  void BindEntryPoints() override;
};

class TO2cUpdate {
 public:
  // Loads the module and calls its Init with the URL of the insert's definition (empty for any
  // other element).
  explicit TO2cUpdate(const TEntityRecord& element);
  // DeInit, and the module unloaded.
  ~TO2cUpdate();
  TO2cUpdate(const TO2cUpdate&) = delete;
  TO2cUpdate& operator=(const TO2cUpdate&) = delete;

  bool HasUrl() const { return module_.Loaded() && !url_.empty(); }
  void InitMenu();
  // True when the module handled the key.
  bool Command(std::int16_t key);
  // The definition's string attribute; false (and empty) when there is none or the element is no
  // symbol insert.
  bool GetAttribute(std::string_view name, std::string& value) const;
  bool SetAttribute(std::string_view name, std::string_view value);
  const std::string& Url() const { return url_; }
  const TEntityRecord& Element() const { return element_; }

 private:
  TO2cUpdateDll module_;
  TEntityRecord element_;
  std::string url_;  // OEM
};

// The module file the binding loads; tests name stand-ins. Empty puts the default back.
void SetO2cUpdateModuleName(const std::string& name);

// Serves mode 1120 (TObjectUpdatePort).
void InstallObjectUpdate();

}  // namespace kv
