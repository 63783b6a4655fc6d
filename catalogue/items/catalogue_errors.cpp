/*
 * Fills a message template from left to right with up to two arguments.
 */
#include "catalogue/items/catalogue_errors.h"

namespace kv {

std::string CatalogueText(std::string_view text, std::string_view a, std::string_view b) {
  std::string out(text);
  std::size_t from = 0;
  for (std::string_view arg : {a, b}) {
    const std::size_t at = out.find("%s", from);
    if (at == std::string::npos) break;
    out.replace(at, 2, arg);
    // Resumes behind the inserted argument, so a "%s" inside a file name is not filled in turn.
    from = at + arg.size();
  }
  return out;
}

}  // namespace kv
