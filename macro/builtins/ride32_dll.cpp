/*
 * Keeps one shared binding of the record library in the context's state and loads it on first
 * request.
 */
#include "macro/builtins/ride32_dll.h"

#include "foundation/core/context.h"

namespace kv {
namespace {

struct TRide32State {
  TRide32Dll dll;
  bool tried = false;
};

}  // namespace

TRide32Dll::TRide32Dll() { DllName = kRide32ModuleName; }

void TRide32Dll::BindEntryPoints() {
  Bind(Kvxbase_Create, "Kvxbase_Create", true);
  Bind(Kvxbase_Open, "Kvxbase_Open", true);
  Bind(Kvxbase_AppendRecord, "Kvxbase_AppendRecord", true);
  Bind(Kvxbase_Close, "Kvxbase_Close", true);
}

TRide32Dll& Ride32() {
  TRide32State& s = Ctx().State<TRide32State>();
  if (!s.tried) {
    // Set whatever Load comes to, so later calls never repeat a failed load.
    s.tried = true;
    s.dll.Load();
  }
  // Returned even when the load failed.
  return s.dll;
}

}  // namespace kv
