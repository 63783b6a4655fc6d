#pragma once
// Values linked to the drawing's building components: the component kinds of the kind list, the
// current kind, the database-link attribute each kind keeps in a chain, and the named fields of the
// records those links point to (a dBase table in the database folder or a line of a delimited text
// file), read through a cache of 100 resolved values.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "database/store/entity_address.h"

namespace kv {

struct TRecordStore;
struct TEntityRecord;
struct TAttributeRecord;

inline constexpr int kComponentKindsMax = 25;
inline constexpr int kComponentKindCodeLength = 8;

struct TComponentKind {
  std::string code;  // 8 characters, blank-padded as the file holds it
  std::string shortName;
  std::string description;
};

// Kind 1 from message 2274, then the kind list file's lines (the file named by message 899 in
// path slot 6), at most 25 kinds in all. Without the file the list is empty, so that nothing can
// be selected.
std::vector<TComponentKind> LoadComponentKinds();
// One line of the list: code in columns 1-8, short name in 10-17, description from 19.
TComponentKind ParseComponentKindLine(std::string_view line);

// Makes the kind whose 8-character code begins the given code (cut to 8) the current kind: its
// code, short name, current item key and link text in the view state, the wall thickness taken
// from a fixed-size wall record, the component line shown. False when the list holds no such code.
bool SelectComponentKind(std::string_view code);
std::string GetCurrentComponentKind();

// The kind attribute of the code (message 2155 + code) in the chain; nil when the code is empty or
// the chain holds none.
TEntityAddress GetNamedAttributeInt(TEntityAddress chainHead, TRecordStore& store, std::string_view code);
// The named field of the record the kind attribute (found by code in the chain at `place`) or the
// database-link attribute at `place` (an empty code) links to, at most maxLength characters. False
// when there is no such link or the value cannot be had; value is emptied first.
bool GetNamedAttributeText(TEntityAddress place, TRecordStore& store, std::string_view code, std::size_t maxLength,
                           std::string& value, std::string_view field);

// The named field of the record a database link (a record as read, or one still being filled,
// whose key may be longer than the 16 characters a stored link keeps) points to, through the cache.
bool GetLinkedRecordField(const TAttributeRecord& link, std::string_view field, std::size_t maxLength,
                          std::string& value);

// Drawing units per unit of a linked length: message 2397 as a number, else one metre.
float GetDefaultLengthSetting();

// ---- Readers of the fixed fields of a database-link attribute (in the drawing store unless a
// store is passed); false when nothing was found or a number is no number ----
bool ReadLinkedLength(TEntityAddress attribute, int fieldMessage, float& value);
bool ReadLinkedReal(TEntityAddress attribute, TRecordStore& store, int fieldMessage, float& value);
bool ReadLinkedText(TEntityAddress attribute, TRecordStore& store, int fieldMessage, std::string& value);
bool GetLinkedWidth(TEntityAddress attribute, float& value);         // 5910
bool GetLinkedHeight(TEntityAddress attribute, float& value);        // 5911
bool GetComponentThickness(TEntityAddress attribute, float& value);  // 5958
bool GetLinkedWallThickness(TEntityAddress attribute, float& value); // 2398
bool Width(TEntityAddress attribute, float& value);                  // 6033
bool Depth(TEntityAddress attribute, float& value);                  // 6041
bool GetDrawingAttributeText(TEntityAddress attribute, std::string& value);  // 5907

// The kind name of a wall, a wall opening or a building polyline; empty for anything else.
std::string GetElementKindText(const TEntityRecord& element);

// ---- The value cache ----
inline constexpr int kLinkCacheEntries = 100;
struct TLinkCacheEntry {
  std::string table;  // at most 8 characters
  std::string key;    // cut to 16
  std::string field;  // cut to 22
  std::string value;  // cut to 80
};
// Empties every entry (the data module calls it when its table changes).
void EmptyLinkedValueCache();
const TLinkCacheEntry& LinkCacheEntry(int number);  // 1..100
int LinkCacheLastWritten();
struct TLinkCacheCounts {
  std::uint64_t hits = 0, misses = 0;
};
TLinkCacheCounts& LinkCacheCounts();

}  // namespace kv
