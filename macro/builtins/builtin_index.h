#pragma once
// The index of the built-in tables: every row in use, the family of built-ins that serves it, the
// mode it yields (0 for a procedure) and its name where the system names it. Data for the families
// that register their rows and for the tests that hold the tables to it.
#include <cstdint>
#include <span>
#include <string_view>

#include "macro/builtins/builtin_tables.h"

namespace kv {

enum class TBuiltinFamily : std::uint8_t {
  yield,        // the machine yields a mode of the program or of the macro's own input
  interactive,  // yields a macro mode that the interactive built-ins serve
  convention,   // the small rows kept with the calling convention (builtin_rows.h)
  core,         // the machine's own units
  textFiles,
  vectors,
  entities,
  views,
  contours,
  walls,
  roofs,
  console,
  config,
  language,
  database,
  dialogs,
  services,
};

struct TBuiltinIndexRow {
  TBuiltinTable table;
  std::int16_t row;
  TBuiltinFamily family;
  std::int16_t yieldMode;
  std::int16_t commandVariant;  // -1, or the variant a command row starts
  std::string_view name;
};

// In table order, then row order.
std::span<const TBuiltinIndexRow> BuiltinIndex();

}  // namespace kv
