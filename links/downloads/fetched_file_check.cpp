/*
 * Walks a fetched file block by block and holds each header against its place in the file, but
 * only when the target's name, not that of the fetched file, has a record store extension.
 */
#include "links/downloads/fetched_file_check.h"

#include <cctype>
#include <fstream>
#include <string>
#include <vector>

#include "database/store/record_store.h"

namespace kv {

namespace {
namespace fetched_file_check {

bool IsStoreFileName(std::string_view name) {
  const std::size_t slash = name.find_last_of("/\\");
  const std::size_t dot = name.rfind('.');
  // A dot ahead of the last separator belongs to a folder: "lib.vx6/okno" has no extension.
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return false;
  std::string extension(name.substr(dot));
  for (char& c : extension) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return extension == ".VX6" || extension == ".SM6";
}

}  // namespace fetched_file_check
}  // namespace

bool FetchedFileUsable(std::string_view path, std::string_view targetName) {
  if (!fetched_file_check::IsStoreFileName(targetName)) return true;
  std::ifstream in{std::string(path), std::ios::binary};
  if (!in) return false;
  std::vector<std::uint8_t> bytes(kBlockSize);
  TStorePage page;
  page.own = page.bytes = bytes.data();
  int blocks = 0;
  for (;; ++blocks) {
    in.read(reinterpret_cast<char*>(page.bytes), kBlockSize);
    const std::streamsize got = in.gcount();
    if (got == 0) break;
    // A short last block means a cut file. Here blocks counts those already accepted, so reaching
    // the limit refuses one more.
    if (got != kBlockSize || blocks >= GetMaxBlockCount()) return false;
    const std::int16_t used = PageUsedCount(page);
    // Bit 0 of the bitmap is the block's header slot, which every block has.
    if ((page.bytes[0] & 1) == 0 || PageBlockNumber(page) != blocks || used < 1 || used > kSlotsPerBlock) {
      return false;
    }
  }
  // An empty file ends the loop at once with 0 blocks and is refused.
  return blocks > 0;
}

}  // namespace kv
