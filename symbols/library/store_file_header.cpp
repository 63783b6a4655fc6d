/*
 * Builds and reads two 32-byte pieces of a file header: the identification text with its version,
 * and a check block derived from three addresses in the counts piece. Writing and verifying the
 * check share one computation, so a block passes when the counts still give the same 24 bytes. The
 * functions work on buffers the caller supplies and keep no state between calls.
 */
#include "symbols/library/store_file_header.h"

#include <algorithm>
#include <cstring>

#include "database/store/entity_address.h"
#include "foundation/text/text_builders.h"
#include "foundation/text/short_string.h"

namespace kv {

namespace {

constexpr std::uint8_t kEndOfText = 26;
constexpr int kCheckedBytes = 24;

void CountsHalves(const std::uint8_t* counts, std::uint16_t (&halves)[6]) {
  int n = 0;
  for (int at : {kCountsLastMember, kCountsLastAttribute, kCountsLastDefinition}) {
    halves[n++] = LoadUInt16(counts + at);
    halves[n++] = LoadUInt16(counts + at + 2);
  }
}

// For h = 0x8001 the pair is 0xCB57 and 0xA595: the rotation carries the top bits round to give
// 0x0030 before the XOR. A half of 0 gives 0x4B56 and 0xA5A5, so a check block left at zero does
// not match.
void ComputeCheck(const std::uint8_t* counts, std::uint8_t* check) {
  std::uint16_t halves[6];
  CountsHalves(counts, halves);
  for (int i = 0; i < 6; ++i) {
    const std::uint16_t h = halves[i];
    const auto rotated = static_cast<std::uint16_t>((h << 5) | (h >> 11));
    StoreUInt16(check + 4 * i, static_cast<std::uint16_t>(h ^ 0x4B56));
    StoreUInt16(check + 4 * i + 2, static_cast<std::uint16_t>(rotated ^ 0xA5A5));
  }
}

}  // namespace

void BuildIdentificationPiece(std::int16_t message, std::string_view version, std::uint8_t* piece) {
  TShortString text;
  AssignMessageText(text, kShortStringMax, message);
  std::string bytes = text.Str();
  bytes += version;
  bytes += '.';
  bytes += static_cast<char>(kEndOfText);
  std::memset(piece, 0, kHeaderPieceSize);
  std::memcpy(piece, bytes.data(), std::min<std::size_t>(bytes.size(), kHeaderPieceSize));
}

bool ReadIdentificationPiece(const std::uint8_t* piece, std::int16_t message, int digitsAt,
                             std::int16_t& version) {
  TShortString text;
  AssignMessageText(text, kShortStringMax, message);
  const std::string_view expected = text.View();
  const bool matches = expected.size() <= static_cast<std::size_t>(kHeaderPieceSize) &&
                       std::memcmp(piece, expected.data(), expected.size()) == 0;
  // The version is reported apart from the match, so a piece with another text can still yield its
  // digits. The last digit must lie inside the piece, which limits digitsAt to 27.
  version = -1;
  if (digitsAt < 0 || digitsAt + 4 >= kHeaderPieceSize) return matches;
  int value = 0;
  for (int at : {digitsAt, digitsAt + 1, digitsAt + 3, digitsAt + 4}) {
    const std::uint8_t c = piece[at];
    if (c < '0' || c > '9') return matches;
    value = value * 10 + (c - '0');
  }
  version = static_cast<std::int16_t>(value);
  return matches;
}

void BuildCheckBlock(const std::uint8_t* counts, std::uint8_t* check) {
  std::memset(check, 0, kHeaderPieceSize);
  ComputeCheck(counts, check);
}

bool CheckBlockMatches(const std::uint8_t* counts, const std::uint8_t* check) {
  std::uint8_t expected[kHeaderPieceSize] = {};
  ComputeCheck(counts, expected);
  return std::memcmp(expected, check, kCheckedBytes) == 0;
}

}  // namespace kv
