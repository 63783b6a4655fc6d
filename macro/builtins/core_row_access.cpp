#include "macro/builtins/core_row_access.h"

#include <algorithm>

#include "foundation/core/context.h"
#include "macro/vm/vm_memory.h"

namespace kv::core_rows {

bool PopStr(TStrArg& s) { return VmPopAddress(s.at) && VmPopInteger(s.lower) && VmPopInteger(s.upper); }

int StrRoom(const TStrArg& s) { return std::clamp(s.upper - s.lower, 0, 255); }

bool ReadStr(const TStrArg& s, TShortString& text, int max) {
  if (VmReadString(s.at, max, text)) return true;
  VmError(kVmAddressMessage);
  return false;
}

bool WriteStr(const TStrArg& s, std::string_view text) {
  TShortString out;
  AssignShortString(out, StrRoom(s), text);
  if (VmWriteString(s.at, out)) return true;
  VmError(kVmAddressMessage);
  return false;
}

bool ReadBytes(void* image, std::int32_t at, int size) {
  if (VmReadMemory(image, at, size)) return true;
  VmError(kVmAddressMessage);
  return false;
}

bool WriteBytes(const void* image, std::int32_t at, int size) {
  if (VmWriteMemory(image, at, size)) return true;
  VmError(kVmAddressMessage);
  return false;
}

TCoreRowState& CoreRowState() { return Ctx().State<TCoreRowState>(); }

}  // namespace kv::core_rows
