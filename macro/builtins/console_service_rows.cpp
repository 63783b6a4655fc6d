#include "macro/builtins/console_service_rows.h"

#include <cstdint>

#include "foundation/text/short_string.h"
#include "macro/builtins/builtin_tables.h"
#include "macro/vm/vm_machine.h"
#include "macro/vm/vm_memory.h"
#include "shell/console/text_browser.h"

namespace kv {
namespace {

// A var string parameter: its address and the bounds the compiler passed with it.
struct TConsoleStringVar {
  std::int32_t at = 0;
  std::int16_t lower = 0;
  std::int16_t upper = 0;
};

bool PopConsoleStringVar(TConsoleStringVar& v) {
  return VmPopAddress(v.at) && VmPopInteger(v.lower) && VmPopInteger(v.upper);
}

// A string written back never runs past the variable's declared room.
bool WriteConsoleStringVar(const TConsoleStringVar& v, TShortString text) {
  if (v.upper > 0 && text.len > v.upper) text.len = static_cast<std::uint8_t>(v.upper);
  return VmWriteString(v.at, text);
}

// B92 (file, picked line): the browser's result, 0 or -1 for a missing file; both strings back.
void TextFileEdit() {
  TConsoleStringVar file, picked;
  if (!PopConsoleStringVar(picked) || !PopConsoleStringVar(file)) return;
  TShortString name, line;
  if (!VmReadString(file.at, kShortStringMax, name) || !VmReadString(picked.at, kShortStringMax, line)) {
    VmError(kVmAddressMessage);
    return;
  }
  const int result = BrowseTextFile(name.View(), line);
  if (!WriteConsoleStringVar(file, name) || !WriteConsoleStringVar(picked, line)) {
    VmError(kVmAddressMessage);
    return;
  }
  VmPushInteger(static_cast<std::int16_t>(result));
}

}  // namespace

void RegisterConsoleServiceRows() { RegisterBuiltin(TBuiltinTable::b, 92, TextFileEdit, "ss>i"); }

}  // namespace kv
