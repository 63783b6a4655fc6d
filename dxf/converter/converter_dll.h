#pragma once
// The binding of the converter module (dxfdwg.dll, here libdxfdwg.so in the program's module
// folder): it turns a DXF file just written into a DWG file. Its 27 entry points are bound by name,
// all of them mandatory; the program calls two: "dxf_dwg_konv" and "dxf_close".
//
// "dxf_dwg_konv" answers 0 when the DWG file was written; -2 when its "adinit.dat" was not found;
// anything else is a failure. The module built here writes no DWG and answers -3.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/files/dll_case.h"

namespace kv {

inline constexpr std::string_view kConverterDllName = "dxfdwg.dll";
inline constexpr int kConverterEntryCount = 27;
inline constexpr std::int32_t kConverterDone = 0;
inline constexpr std::int32_t kConverterNoAdinit = -2;
inline constexpr std::int32_t kConverterNoWriter = -3;
// The registry key whose value "Path" names the module's folder.
inline constexpr std::string_view kConverterRegistryKey = "SOFTWARE\\Morvalin\\KAVREL\\9";

extern const std::array<std::string_view, kConverterEntryCount> kConverterEntryNames;

class TConverterDll : public TDllCase {
 public:
  using TKonv = std::int32_t(const char* file, const char* folder);
  using TClose = std::int32_t();
  using TOther = std::int32_t();

  TConverterDll();
  // Another module of the same entry points in the program's folder.
  void SetModuleName(std::string name) { DllName = std::move(name); }
  // "dxf_dwg_konv" through its bound entry; -1 when it is not bound.
  std::int32_t Convert(std::string_view file, std::string_view folder);
  // "dxf_close"; false when it is not bound.
  bool Close();
  // Whether the named entry is bound (after Load).
  bool Bound(std::string_view name) const;

 protected:
  void BindEntryPoints() override;

 private:
  TKonv* konv_ = nullptr;
  TClose* close_ = nullptr;
  std::array<TOther*, kConverterEntryCount> entries_{};
};

// The module's folder: the registry value "Path", else $KAVREL, else "".
std::string GetConverterFolder();

}  // namespace kv
