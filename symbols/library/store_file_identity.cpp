/*
 * Builds and recognises the one-slot identification of a record store file, a message text
 * followed by a fixed version. The reader's two questions are separate: whether the text matches,
 * and which version stands at an offset the caller knows for its kind of file.
 */
#include "symbols/library/store_file_identity.h"

#include <cstring>

#include "foundation/text/short_string.h"
#include "foundation/text/text_builders.h"

namespace kv {

namespace {

constexpr char kVersionText[] = "06.00.";
constexpr int kVersionBytes = 6;  // the version text and its "."
constexpr std::uint8_t kEndOfText = 26;
constexpr int kMaxIdentityText = kSlotSize - kVersionBytes - 1;

TShortString IdentityText(std::int16_t message) {
  TShortString text;
  AssignMessageText(text, kShortStringMax, message);
  return text;
}

}  // namespace

void BuildStoreFileIdentity(TStoreFilePiece& piece, std::int16_t message) {
  // The slot is cleared first because the text, version and end byte need not fill it.
  std::memset(piece, 0, kSlotSize);
  const TShortString text = IdentityText(message);
  const std::size_t length = std::min<std::size_t>(text.View().size(), kMaxIdentityText);
  std::memcpy(piece, text.View().data(), length);
  std::memcpy(piece + length, kVersionText, kVersionBytes);
  piece[length + kVersionBytes] = kEndOfText;
}

bool StoreFileIdentityMatches(const TStoreFilePiece& piece, std::int16_t message) {
  const TShortString text = IdentityText(message);
  // The length is tested first, so the comparison cannot run past the slot.
  return text.View().size() <= kSlotSize && std::memcmp(piece, text.View().data(), text.View().size()) == 0;
}

std::int32_t StoreFileVersionAt(const TStoreFilePiece& piece, int at) {
  if (at < 0 || at + 4 >= kSlotSize) return -1;
  std::int32_t version = 0;
  for (int offset : {0, 1, 3, 4}) {
    const std::uint8_t c = piece[at + offset];
    if (c < '0' || c > '9') return -1;
    // "06.00" builds up as 0, 6, 60, 600; the character at offset 2 is skipped unchecked.
    version = version * 10 + (c - '0');
  }
  return version;
}

}  // namespace kv
