#pragma once
// The binding of the dBase record library (ride32.dll, found as libride32.so in the module folder):
// its four entry points, loaded on first use and kept for the run. A library that cannot be loaded
// is reported once by the module layer; its calls then answer kRide32Failed.
#include <cstdint>
#include <string_view>

#include "drivers/ride32_abi.h"
#include "foundation/files/dll_case.h"

namespace kv {

inline constexpr const char* kRide32ModuleName = "ride32.dll";

class TRide32Dll final : public TDllCase {
 public:
  TRide32Dll();
  ride32::TKvxbaseCreate* Kvxbase_Create = nullptr;
  ride32::TKvxbaseOpen* Kvxbase_Open = nullptr;
  ride32::TKvxbaseAppendRecord* Kvxbase_AppendRecord = nullptr;
  ride32::TKvxbaseClose* Kvxbase_Close = nullptr;

 protected:
  void BindEntryPoints() override;
};

// The run's binding, loaded when first asked for (one load attempt a run).
TRide32Dll& Ride32();

}  // namespace kv
