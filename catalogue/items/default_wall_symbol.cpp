/*
 * Holds the symbol as bytes built into the program and writes them out on demand.
 */
#include "catalogue/items/default_wall_symbol.h"

#include <filesystem>

#include "platform/files/ini_file.h"

namespace kv {

namespace {
const unsigned char kDefaultWallSymbol[] = {
#include "catalogue/items/default_wall_symbol.inc"
};
// Stops the build when the included data is not exactly 4096 bytes.
static_assert(sizeof kDefaultWallSymbol == 4096);
}  // namespace

std::string_view DefaultWallSymbolBytes() {
  return {reinterpret_cast<const char*>(kDefaultWallSymbol), sizeof kDefaultWallSymbol};
}

bool WriteDefaultWallSymbol(const std::string& path) {
  std::error_code error;
  // The error is not examined: a folder that could not be made shows as a failed write.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
  return platform::WriteWholeFile(path, DefaultWallSymbolBytes());
}

}  // namespace kv
