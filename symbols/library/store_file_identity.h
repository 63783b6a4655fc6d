#pragma once
// The identification piece that opens the files the symbol library keeps as record stores (slot 1
// of block 0): a text of the message file, the version text "06.00", "." and the byte 26, the rest
// of the slot zero. Each kind of file names its own text, and says where its reader finds the
// version's digits.
#include <cstdint>

#include "database/store/entity_address.h"

namespace kv {

inline constexpr std::int32_t kStoreFileVersion = 600;
inline constexpr std::int32_t kOldestStoreFileVersion = 300;

using TStoreFilePiece = std::uint8_t[kSlotSize];

// The piece for the text of the message, cut so that the version still fits the slot.
void BuildStoreFileIdentity(TStoreFilePiece& piece, std::int16_t message);
// The piece begins with the text of the message (as many bytes as the text has).
bool StoreFileIdentityMatches(const TStoreFilePiece& piece, std::int16_t message);
// The version of the four digits at `at`, at + 1, at + 3 and at + 4 ("06.00" there gives 600); -1
// when one of them is no digit or lies outside the slot.
std::int32_t StoreFileVersionAt(const TStoreFilePiece& piece, int at);

}  // namespace kv
