#pragma once
// The header that symbol and layer files keep in the first slots of block 0: the identification
// (a message text, the version as two digits, a point and two digits, then "." and the byte 26,
// zeros after it) and the check block that guards the counts against changes made outside the
// program.
#include <cstdint>
#include <string_view>

namespace kv {

inline constexpr int kHeaderPieceSize = 32;
inline constexpr int kCountsLastMember = 4;      // offsets in the counts piece
inline constexpr int kCountsLastAttribute = 12;
inline constexpr int kCountsLastDefinition = 20;

// The text of the message, the version text, "." and the byte 26; the rest of the piece zero. A
// text too long for the piece is cut there (the file messages are kept short enough).
void BuildIdentificationPiece(std::int16_t message, std::string_view version, std::uint8_t* piece);
// Whether the piece begins with the message's text (as many bytes as it has), and the version as
// the four digits at digitsAt, digitsAt + 1, digitsAt + 3 and digitsAt + 4 read as one decimal
// number (the digits 0 and 6, a point, 0 and 0 at 25 give 600); -1 when they are not all digits.
bool ReadIdentificationPiece(const std::uint8_t* piece, std::int16_t message, int digitsAt,
                             std::int16_t& version);

// The check block of a counts piece: for each of the six 16-bit halves h of its last member, last
// attribute and last definition addresses (low half first) the pair h ^ 0x4B56, rotl(h, 5) ^
// 0xA5A5; 24 bytes, then 8 zeros.
void BuildCheckBlock(const std::uint8_t* counts, std::uint8_t* check);
bool CheckBlockMatches(const std::uint8_t* counts, const std::uint8_t* check);

}  // namespace kv
