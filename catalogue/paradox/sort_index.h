#pragma once
// The sort index beside a Paradox table (".PIF"): the table's record numbers in the order of two
// key fields, in one file:
//   0   key 0's name (length byte and up to 25 characters)
//   26  key 1's name
//   52  entry count (16-bit little-endian); 54..55 never written
//   56 + 4 (p - 1)      entry p of key 0: the record number at sorted position p
//   58 + 4 (p - 1)      entry p of key 1
// Each list is the record numbers sorted by the text of its key field (as the table reads it,
// compared as bytes); an equal key goes before those already in the list, so that a rebuild and the
// one-at-a-time insertion give the same bytes. A key field is reached by name one field back
// (SelectParadoxField), as the stored tables expect.
//
// The lists are held in memory while the table is open and written through on every change.
// An entry is valid when its record number lies within 1 .. record count.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/paradox/paradox_file.h"

namespace kv {

using platform::paradox::TParadoxField;
using platform::paradox::TParadoxFile;
using platform::paradox::TParadoxRecordPos;

inline constexpr int kParadoxBlankDateMessage = 1984;
inline constexpr int kParadoxIndexQuestionTitle = 2971;
inline constexpr int kParadoxIndexQuestionText = 2972;
inline constexpr int kParadoxIndexQuestionKeys = 2973;
inline constexpr int kParadoxIndexBuilding = 2802;
inline constexpr int kParadoxYesMessage = 2137;
inline constexpr int kParadoxNoMessage = 2138;
inline constexpr std::size_t kParadoxKeyNameLimit = 25;
inline constexpr std::int32_t kParadoxIndexHeader = 56;

struct TParadoxTable {
  TParadoxFile table;
  TParadoxFile index;
  std::string key1Name;
  std::string key0Name;
  std::int16_t count = 0;
  bool suspend = false;
  // Ours: the two lists as the file holds them.
  std::vector<std::uint16_t> entries[2];
};

struct TParadoxIndexPos {
  std::int16_t entry = 0;
  std::int16_t key = 0;
};

// Status values of the keyed operations and the opening.
inline constexpr int kParadoxDone = 0;
inline constexpr int kParadoxCannotOpen = 1;
inline constexpr int kParadoxIndexFailed = 2;
inline constexpr int kParadoxNoField = 3;
inline constexpr int kParadoxNoRecord = 4;

// 1 switches the index folder (PATHPIFPDOX of vxad.cfg) on, anything else off; kept afterwards.
void SetParadoxIndexFolderUse(int flag);
// The file names of table N: N + ".DB", and N + ".PIF" or, with the index folder on and set,
// the folder + N's bare name + ".PIF".
void SetParadoxFileNames(TParadoxTable& t, std::string_view name);

// Checks the index against the table (asking the user when the counts differ), opens both and
// builds the index where it cannot be opened; K names key 0 when not empty. built tells whether
// the index was built. Status 0, 1, 2 or 3.
int OpenParadoxWithIndex(TParadoxTable& t, std::string_view keyName, int maxLength, bool& built);
void CloseParadoxWithIndex(TParadoxTable& t);

std::uint16_t ReadIndexEntry(const TParadoxTable& t, int entry, int key);
void WriteIndexEntry(TParadoxTable& t, int entry, int key, std::uint16_t record);
bool IndexEntryValid(const TParadoxTable& t, const TParadoxIndexPos& pos);
bool FirstIndexEntry(const TParadoxTable& t, TParadoxIndexPos& pos);
bool NextIndexEntry(const TParadoxTable& t, TParadoxIndexPos& pos);
bool PreviousIndexEntry(const TParadoxTable& t, TParadoxIndexPos& pos);
bool GotoIndexEntry(const TParadoxTable& t, TParadoxIndexPos& pos, int entry);
// The record an entry names; false for an entry outside the table.
bool IndexEntryRecord(const TParadoxTable& t, const TParadoxIndexPos& pos, TParadoxRecordPos& record);

// 0 equal, 1 the entry's key text is smaller, 2 larger.
int CompareIndexEntry(TParadoxTable& t, const TParadoxIndexPos& pos, TParadoxRecordPos record);
int CompareIndexEntryText(TParadoxTable& t, const TParadoxIndexPos& pos, std::string_view text);
// Binary searches: an entry whose key equals the record's (or the text's, on 16 characters).
bool FindIndexEntryByRecord(TParadoxTable& t, const TParadoxRecordPos& record, int key, TParadoxIndexPos& found);
bool FindIndexEntryByText(TParadoxTable& t, std::string_view text, int key, TParadoxIndexPos& found);
// The entry that names this very record, found by its key first.
bool FindIndexEntryOfRecord(TParadoxTable& t, const TParadoxRecordPos& record, int key, TParadoxIndexPos& found);

int InsertIndexEntry(TParadoxTable& t, int key, TParadoxRecordPos record);
bool AddRecordToIndex(TParadoxTable& t, const TParadoxRecordPos& record);
// Takes the record's entries out of both lists; movedFrom (when not 0) is the number of the record
// that the deletion moved into this slot: its entries are renumbered to it.
bool RemoveRecordFromIndex(TParadoxTable& t, std::int16_t recordNumber, std::int16_t movedFrom = 0);
// Writes the header and both lists as they stand in memory.
bool SaveParadoxIndex(TParadoxTable& t);
bool RebuildIndexKey(TParadoxTable& t, int key);
bool RebuildIndex(TParadoxTable& t);
bool SetIndexKey0(TParadoxTable& t, const TParadoxField& cursor);
bool SetIndexKey1(TParadoxTable& t, const TParadoxField& cursor);
bool GetIndexSuspend(const TParadoxTable& t);
void SetIndexSuspend(TParadoxTable& t, bool suspend);

// The record with that number (when not 0) or key text (cut to 16 characters), and the cursor on
// the named field: 0, 3 or 4.
int LocateParadoxRecord(TParadoxTable& t, std::string_view keyText, std::int16_t& recordNumber,
                        std::string_view fieldName, TParadoxRecordPos& pos, TParadoxField& cursor);

// SelectParadoxField on a key's name, the cursor keeping that name.
bool SelectKeyField(TParadoxTable& t, std::string_view name, TParadoxField& cursor);

}  // namespace kv
