#pragma once
// The program's own string table: dialog and message texts of the user-interface frame
// (ids 1000..4096) and the texts of Windows error codes (10000 + code).
// Authored as UTF-8 in platform/text/string_table.txt and compiled in, in the ANSI code page.
#include <string_view>

namespace kv::platform {

// The text of an id in the ANSI code page; empty for an id without a text (any int is accepted).
std::string_view ResourceString(int id);

}  // namespace kv::platform
