#pragma once
// The name table: a small hash table of names with one 32-bit value each, its entries kept in
// pieces of the drawing store; the exchange formats keep their name maps in it. The table itself
// (the longest name + 1 and 41 bucket heads) is held by its user.
//
// Entry (a record chain of 1 + ceil((longest + 1) / 28) pieces):
//   piece 1:         4-7 the next entry of the bucket (none at the end), 8-11 none, 12-31 zero
//   pieces 2 ..:     4-31 the name as a length-prefixed string, always longest + 1 bytes long,
//                    28 to a piece
//   last name piece: 0-3 the entry's value, in place of the end-of-chain link
// The value is none or the address of a record chain that belongs to the table: linked behind the
// entry, it is freed with it.
//
// Names are compared byte for byte (case counts). A name longer than the table's longest is
// refused: it is never found and never added. Walks along a bucket are bounded by the store's slot
// count.
#include <cstdint>
#include <string_view>

#include "database/store/entity_address.h"

namespace kv {

inline constexpr int kNameTableBuckets = 41;

struct TNameTable {
  std::int16_t nameSize = 0;  // the longest name + 1
  TEntityAddress buckets[kNameTableBuckets];
};

struct TNameTableCursor {
  std::int16_t bucket = 0;
  TEntityAddress entry;
  std::int32_t steps = 0;  // entries passed so far: a cycle in a damaged bucket ends the iteration
};

// The bucket of a name: the sum of its character codes, unsigned, modulo 41.
int NameHash(std::string_view name);

// The longest name is kept to 0..255.
void InitNameTable(TNameTable& table, int longest);
// Frees every entry of every bucket with the value chains linked behind them; the bucket heads stay
// as they were (InitNameTable before the table is used again).
void FreeNameTable(TNameTable& table);
// The first entry of the name's bucket whose name equals the name: true, its bucket, value and
// address.
bool FindNameEntry(const TNameTable& table, std::string_view name, int& bucket, TEntityAddress& value,
                   TEntityAddress& entry);
bool LookupName(const TNameTable& table, std::string_view name, TEntityAddress& value);
// A name already present: isNew 0, its value unchanged, true. Otherwise isNew 1 and a new entry
// at the head of its bucket holding the value; false when no pieces can be had or the name is too
// long.
bool AddNameEntry(TNameTable& table, std::string_view name, TEntityAddress value, std::uint8_t& isNew);
// Every entry, bucket by bucket (bucket 0 first), each bucket from its head; none at the end.
TEntityAddress FirstNameEntry(const TNameTable& table, TNameTableCursor& cursor);
TEntityAddress NextNameEntry(const TNameTable& table, TNameTableCursor& cursor);
// The entry's value; false at none or for an entry that cannot be read.
bool GetNameEntryValue(const TNameTable& table, TEntityAddress& value, TEntityAddress entry);

}  // namespace kv
