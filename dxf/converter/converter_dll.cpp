/*
 * Binds the DXF to DWG converter's entry points by name, wraps the two that are called, and finds
 * the module's folder.
 */
#include "dxf/converter/converter_dll.h"

#include <cstdlib>

#include "platform/files/registry.h"
#include "platform/text/codepages.h"

namespace kv {

// The order ties names to slots: entries_[i] holds the entry named at index i, and Bound relies on
// it.
const std::array<std::string_view, kConverterEntryCount> kConverterEntryNames = {
    "MyBeep",          "dxf_lesen",         "dxf_close",         "layer_anz_read",      "layer_read",
    "ltype_anz_read",  "ltype_read",        "block_anz_read",    "block_head_read",     "block_ModelSpace_read",
    "entity_read",     "header_read",       "header_var_read",   "pol_punkt_read",      "pol_3punkt_read",
    "pol_2punkt_read", "view_entity_read",  "minmax_lesen",      "textlesen",           "linienlesen",
    "kreislesen",      "hatch_anz_pol_read", "hatch_anz_seg_read", "hatch_seg_read",     "hatch_end_seg",
    "end_blob_read",   "dxf_dwg_konv"};

TConverterDll::TConverterDll() { DllName = std::string(kConverterDllName); }

void TConverterDll::BindEntryPoints() {
  for (std::size_t i = 0; i < kConverterEntryNames.size(); ++i) Bind(entries_[i], kConverterEntryNames[i], true);
  // Bound again into pointers with the real signatures, since the slots in entries_ are all typed
  // as taking no arguments.
  Bind(konv_, "dxf_dwg_konv", true);
  Bind(close_, "dxf_close", true);
}

std::int32_t TConverterDll::Convert(std::string_view file, std::string_view folder) {
  // A string_view need not end in a null character, so the C entry gets copies that do.
  const std::string f(file), d(folder);
  return CallEntry(konv_, -1, f.c_str(), d.c_str());
}

bool TConverterDll::Close() {
  if (!close_) return false;
  close_();
  return true;
}

bool TConverterDll::Bound(std::string_view name) const {
  for (std::size_t i = 0; i < kConverterEntryNames.size(); ++i)
    if (kConverterEntryNames[i] == name) return entries_[i] != nullptr;
  // A name that is not in the table also counts as not bound.
  return false;
}

std::string GetConverterFolder() {
  platform::TRegistry registry(platform::TRootKey::kLocalMachine);
  std::string value;
  if (registry.OpenKeyReadOnly(std::string(kConverterRegistryKey))) {
    registry.ReadString("Path", value);
    // Once the key opens, its value is the answer even if empty; KAVREL is asked only when the key
    // cannot be opened.
    return platform::Utf8ToOem(value);
  }
  const char* env = std::getenv("KAVREL");
  return env != nullptr ? platform::Utf8ToOem(env) : std::string();
}

}  // namespace kv
