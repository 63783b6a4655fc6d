/*
 * Searches for substrings, so "x..y" is refused just as ".." is.
 */
#include "foundation/files/file_names.h"

namespace kv {

bool IsPlainFileName(std::string_view name) {
  return !name.empty() && name.find_first_of("/\\") == std::string_view::npos &&
         name.find("..") == std::string_view::npos;
}

}  // namespace kv
