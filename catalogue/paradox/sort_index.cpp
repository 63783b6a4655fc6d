/*
 * Keeps a two-key sort index beside a Paradox table: two parallel lists of record numbers, each
 * ordered by the text of its own key field. Opening reads the lists from the index file, or sorts
 * the table's records into new ones and writes them. Moves, searches and edits then work on the
 * lists in memory, using 1-based entry numbers, and fetch key text from the table whenever a
 * comparison needs it. The changing operations write the result back to the index file. Both files
 * must therefore be open, and the lists in key order, before a search or an insertion.
 */
#include "catalogue/paradox/sort_index.h"

#include "catalogue/paradox/kept_table.h"

#include <algorithm>
#include <bit>
#include <memory>
#include <cctype>
#include <utility>

#include "foundation/core/context.h"
#include "foundation/files/config_file.h"
#include "engine/ports/seams.h"
#include "foundation/core/system_variables.h"
#include "platform/files/files.h"
#include "shell/console/crt_text.h"

namespace kv {

namespace {

using platform::paradox::CloseParadoxTable;
using platform::paradox::FirstParadoxField;
using platform::paradox::OpenParadoxRawFile;
using platform::paradox::OpenParadoxTable;
using platform::paradox::ParadoxFileSize;
using platform::paradox::ParadoxRecordPosition;
using platform::paradox::ReadParadoxBytes;
using platform::paradox::ReadParadoxValue;
using platform::paradox::SelectParadoxField;
using platform::paradox::TParadoxResult;
using platform::paradox::WriteParadoxBytes;

constexpr int kKeyTextLimit = 16;
constexpr int kValueLimit = 255;
// The header holds two 26-byte name slots, at 0 and 26, each a length byte followed by the text.
// That puts the count at 52, and its two bytes end the header at 54.
constexpr std::int32_t kIndexCountAt = 52;
constexpr std::int32_t kIndexHeaderWritten = 54;
constexpr std::size_t kBareNameLimit = 86;

// Held in the shared context, so one setting governs every later call of SetParadoxFileNames.
struct TIndexFolderUse {
  bool on = false;
};

// The cut comes before the strip, so a space left at the end by the cut goes too: fifteen letters,
// a space and another word come out as the fifteen letters alone.
std::string IndexTrimmed(std::string text) {
  if (text.size() > kKeyTextLimit) text.resize(kKeyTextLimit);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.pop_back();
  return text;
}

// Answers 0 for equal, 1 when a is smaller and 2 when a is larger, so "Abel" against "Baker" gives
// 1. The binary searches turn 1 into a move up the list and 2 into a move down.
int CompareTexts(const std::string& a, const std::string& b) {
  const int c = a.compare(b);
  return c == 0 ? 0 : (c < 0 ? 1 : 2);
}

// The key text of a record, read at the key field's cursor.
std::string RecordKey(TParadoxTable& t, TParadoxRecordPos record, const TParadoxField& cursor) {
  return ReadParadoxValue(t.table, record, cursor, kValueLimit);
}

// An entry whose record can't be positioned counts as empty text, which compares smaller than any
// key that has text.
std::string EntryKey(TParadoxTable& t, const TParadoxIndexPos& pos, const TParadoxField& cursor) {
  TParadoxRecordPos record;
  if (!IndexEntryRecord(t, pos, record)) return {};
  return RecordKey(t, record, cursor);
}

const std::string& KeyName(const TParadoxTable& t, int key) { return key == 0 ? t.key0Name : t.key1Name; }

bool WriteIndexHeader(TParadoxTable& t) {
  std::string h(kIndexHeaderWritten, '\0');
  for (int key = 0; key < 2; ++key) {
    const std::string& name = KeyName(t, key);
    // A longer name is cut to the limit, because ReadIndexFile refuses a header whose length byte
    // exceeds it.
    const std::size_t n = std::min(name.size(), kParadoxKeyNameLimit);
    h[static_cast<std::size_t>(26 * key)] = static_cast<char>(n);
    h.replace(static_cast<std::size_t>(26 * key + 1), n, name.substr(0, n));
  }
  // The count goes low byte first: 300 is stored as 44 and then 1.
  h[kIndexCountAt] = static_cast<char>(t.count & 0xFF);
  h[kIndexCountAt + 1] = static_cast<char>((t.count >> 8) & 0xFF);
  return WriteParadoxBytes(t.index, 0, h.data(), h.size());
}

// Entry p+1 takes four bytes: the record number under key 0, then the one under key 1, each low
// byte first. A list shorter than the count is filled up with 0, which IndexEntryValid rejects.
bool WriteIndexEntries(TParadoxTable& t) {
  std::string bytes(static_cast<std::size_t>(4 * t.count), '\0');
  for (int p = 0; p < t.count; ++p) {
    for (int key = 0; key < 2; ++key) {
      const std::uint16_t r = static_cast<std::size_t>(p) < t.entries[key].size() ? t.entries[key][p] : 0;
      bytes[static_cast<std::size_t>(4 * p + 2 * key)] = static_cast<char>(r & 0xFF);
      bytes[static_cast<std::size_t>(4 * p + 2 * key + 1)] = static_cast<char>(r >> 8);
    }
  }
  return bytes.empty() || WriteParadoxBytes(t.index, kParadoxIndexHeader, bytes.data(), bytes.size());
}

// The header goes last and only after the entries succeeded, so a failed write of the entries does
// not change the count in the file. The file is not shortened when entries go; pairs past the
// count are simply not read.
bool WriteIndexFile(TParadoxTable& t) { return WriteIndexEntries(t) && WriteIndexHeader(t); }

// The file's numbers are low byte first, so only a big-endian machine has to swap: there 0x0102
// becomes 0x0201.
std::uint16_t FromLittleEndian(std::uint16_t v) {
  if constexpr (std::endian::native == std::endian::big) return static_cast<std::uint16_t>((v >> 8) | (v << 8));
  return v;
}

// The header and lists of an open index file; false when they do not fit the file.
bool ReadIndexFile(TParadoxTable& t) {
  const std::int64_t size = ParadoxFileSize(t.index);
  unsigned char h[kIndexHeaderWritten];
  if (size < kIndexHeaderWritten || !ReadParadoxBytes(t.index, 0, h, sizeof h)) return false;
  // These checks come before the names are copied, since a length byte can be as high as 255 and
  // would carry the copy past the 54 bytes read.
  if (h[0] > kParadoxKeyNameLimit || h[26] > kParadoxKeyNameLimit) return false;
  t.key0Name.assign(reinterpret_cast<const char*>(h + 1), h[0]);
  t.key1Name.assign(reinterpret_cast<const char*>(h + 27), h[26]);
  // The two bytes are taken as a signed number, so a stored value above 32767 comes out negative
  // and is refused below.
  t.count = static_cast<std::int16_t>(h[kIndexCountAt] | (h[kIndexCountAt + 1] << 8));
  // The file may be longer than the count needs, as it is after a removal, but not shorter. By
  // this point the names and count in t are already replaced, so a caller that gets false must not
  // go on using them.
  if (t.count < 0 || (t.count > 0 && size < kParadoxIndexHeader + 4 * static_cast<std::int64_t>(t.count))) return false;
  const auto n = static_cast<std::size_t>(t.count);
  // The pairs as the file holds them, unpacked in one pass: a keyed read opens the index each time.
  std::unique_ptr<std::uint16_t[]> pairs(new std::uint16_t[2 * n]);
  if (n > 0 && !ReadParadoxBytes(t.index, kParadoxIndexHeader, pairs.get(), 4 * n)) return false;
  t.entries[0].resize(n);
  t.entries[1].resize(n);
  // The two lists and the buffer are separate allocations, so they never overlap; __restrict tells
  // the compiler so and lets it unpack several pairs at a time.
  std::uint16_t* __restrict key0 = t.entries[0].data();
  std::uint16_t* __restrict key1 = t.entries[1].data();
  const std::uint16_t* __restrict in = pairs.get();
  for (std::size_t p = 0; p < n; ++p) {
    key0[p] = FromLittleEndian(in[2 * p]);
    key1[p] = FromLittleEndian(in[2 * p + 1]);
  }
  return true;
}

// The count question: yes rebuilds, no keeps an index that is shorter than the table, Esc fails.
bool AskIndexRebuild(std::int16_t indexCount, std::int16_t tableCount, bool& rebuild) {
  TTextWindow w;
  InitTextWindow(w, 19, 10, 61, 14, MessageText(kParadoxIndexQuestionTitle), 0, true, 0);
  OpenTextWindow(w, true);
  WriteInTextWindow(w, 2, 2, MessageText(kParadoxIndexQuestionText));
  WriteCrtStatusLine(MessageText(kParadoxIndexQuestionKeys));
  const std::string yes = MessageText(kParadoxYesMessage);
  const std::string no = MessageText(kParadoxNoMessage);
  // The mask keeps the argument within 0 to 255, as tolower requires; a plain char from the
  // message text may be negative.
  auto lower = [](int c) { return std::tolower(c & 0xFF); };
  bool passes = false;
  for (;;) {
    const std::int16_t key = InputEventPort().ReadKey();
    if (key == 27 || key == 0) break;  // no input left counts as Esc
    if (key > 0 && key < 256 && !yes.empty() && lower(key) == lower(yes[0])) {
      rebuild = true;
      passes = true;
      break;
    }
    if (key > 0 && key < 256 && !no.empty() && lower(key) == lower(no[0])) {
      // With 10 index entries and 12 records, no lets the opening go on with the short index; with
      // 12 entries and 10 records it fails like Esc.
      passes = indexCount < tableCount;
      break;
    }
  }
  CloseTextWindow(w);
  return passes;
}

// Step 3 of the opening: a new index on K (or the first field) and the first field.
int BuildIndex(TParadoxTable& t, std::string_view keyName, bool& built) {
  TTextWindow w;
  InitTextWindow(w, 19, 10, 61, 14, "", 0, true, 0);
  OpenTextWindow(w, true);
  WriteInTextWindow(w, 2, 2, MessageText(kParadoxIndexBuilding));
  // Each exit goes through here so that the message window is closed whatever the status.
  auto done = [&](int status) {
    CloseTextWindow(w);
    return status;
  };
  // The opening normally arrives with the table still open, and it is opened here only when it is
  // not.
  if (t.table.fd < 0 && OpenParadoxTable(t.table) != 0) return done(kParadoxCannotOpen);
  TParadoxField cursor;
  FirstParadoxField(t.table, cursor);
  // The name has to be taken now, while the cursor is on the first field; SelectKeyField may move
  // it below.
  t.key1Name = cursor.name;
  if (!keyName.empty()) {
    if (!SelectKeyField(t, keyName, cursor)) return done(kParadoxNoField);
    t.key0Name = std::string(keyName.substr(0, kParadoxKeyNameLimit));
  } else {
    // Without a key name both lists are sorted on the first field.
    t.key0Name = t.key1Name;
  }
  if (OpenParadoxRawFile(t.index, true) != TParadoxResult::kOk) return done(kParadoxIndexFailed);
  // Set as soon as the index file is open, so the caller sees it as true even when the rebuild
  // after it fails.
  built = true;
  return done(RebuildIndex(t) ? kParadoxDone : kParadoxIndexFailed);
}

}  // namespace

// Only 1 turns the separate folder on, any other value turns it off. It affects names set
// afterwards, not tables already named.
void SetParadoxIndexFolderUse(int flag) { Ctx().State<TIndexFolderUse>().on = flag == 1; }

void SetParadoxFileNames(TParadoxTable& t, std::string_view name) {
  t.table.name = std::string(name) + ".DB";
  t.index.name = std::string(name) + ".PIF";
  // From here on the index moves to the configured folder; if that is off, unreadable or empty, it
  // stays beside the table.
  if (!Ctx().State<TIndexFolderUse>().on) return;
  TShortString folder;
  if (ReadConfigString("PATHPIFPDOX", folder) != 0 || folder.View().empty()) return;
  // The cut counts the folder part as well, since it is made before the folder is taken off.
  std::string bare(name.substr(0, kBareNameLimit));
  const std::size_t cut = bare.find_last_of('\\');
  if (cut != std::string::npos) bare.erase(0, cut + 1);
  // Nothing is put between folder and name, so the setting must end in its own separator. With
  // C:\DATA\CLIENTS as the name, the index becomes the folder text followed by CLIENTS.PIF.
  t.index.name = folder.Str() + bare + ".PIF";
}

bool SelectKeyField(TParadoxTable& t, std::string_view name, TParadoxField& cursor) {
  if (!SelectParadoxField(t.table, cursor, name)) return false;
  // Keeps the name as the caller spelled it. SetIndexKey0 and SetIndexKey1 copy it into the
  // header, and the next opening compares it with the wanted key exactly.
  cursor.name = std::string(name);
  return true;
}

// Returns kParadoxDone with both files open, or an error status with both closed. A negative
// maxLength leaves the key name uncut.
int OpenParadoxWithIndex(TParadoxTable& t, std::string_view keyName, int maxLength, bool& built) {
  built = false;
  if (maxLength >= 0 && keyName.size() > static_cast<std::size_t>(maxLength)) keyName = keyName.substr(0, maxLength);
  t.table.blankDateText = MessageText(kParadoxBlankDateMessage);
  t.entries[0].clear();
  t.entries[1].clear();
  t.count = 0;
  // 1. The check of the index against the table. The table stays open for step 2, and so does
  // the index when it is kept: a keyed read opens both each time.
  if (OpenParadoxTable(t.table) != 0) return kParadoxCannotOpen;
  const int tableCount = t.table.recordCount;
  // For failures after the table has opened, so neither file is left open.
  auto refuse = [&](int status) {
    CloseParadoxWithIndex(t);
    return status;
  };
  bool indexThere = OpenParadoxRawFile(t.index, false) == TParadoxResult::kOk;
  bool listsRead = false;
  if (indexThere) {
    listsRead = ReadIndexFile(t);
    if (!listsRead) return refuse(kParadoxIndexFailed);  // a damaged index is left as it is
    if (t.count != tableCount) {
      bool rebuild = false;
      if (!AskIndexRebuild(t.count, static_cast<std::int16_t>(tableCount), rebuild)) return refuse(kParadoxIndexFailed);
      if (rebuild) {
        // Closed before the deletion, and indexThere cleared, so that step 2 is passed over and
        // step 3 makes a new file.
        CloseParadoxTable(t.index);
        platform::DeleteFile(t.index.name);
        indexThere = false;
      }
    }
  }
  // 2. The stored key fields found (key 0 moved to K when it names another).
  bool opened = indexThere && listsRead;
  if (opened) {
    TParadoxField cursor;
    if (!keyName.empty() && keyName != t.key0Name) {
      // Re-sorts the key 0 list on the wanted field and writes the file, while key 1 keeps its
      // order. If the field is missing or the write fails, the opening falls through to step 3.
      opened = SelectKeyField(t, keyName, cursor) && SetIndexKey0(t, cursor);
    } else {
      opened = SelectKeyField(t, t.key0Name, cursor);
    }
    opened = opened && SelectKeyField(t, t.key1Name, cursor);
  }
  if (opened) return kParadoxDone;
  // 3. A new index.
  CloseParadoxTable(t.index);
  const int status = BuildIndex(t, keyName, built);
  if (status != kParadoxDone) CloseParadoxWithIndex(t);
  return status;
}

void CloseParadoxWithIndex(TParadoxTable& t) {
  CloseParadoxTable(t.index);
  CloseParadoxTable(t.table);
  // A table closed after other use (the browser, a keyed write) lets go of the keyed reads' copy.
  DropKeptParadoxTable();
}

// Entries count from 1, and 0 means no record, which is also the answer for a key or entry out of
// range.
std::uint16_t ReadIndexEntry(const TParadoxTable& t, int entry, int key) {
  if (key < 0 || key > 1 || entry < 1 || static_cast<std::size_t>(entry) > t.entries[key].size()) return 0;
  return t.entries[key][static_cast<std::size_t>(entry - 1)];
}

// Changes one number in memory and its two bytes in the file, leaving the count and the other key
// alone. Entry 3 under key 1 lies 4 * 2 + 2 = 10 bytes past the header. The caller must keep the
// list in key order, or the binary searches miss entries.
void WriteIndexEntry(TParadoxTable& t, int entry, int key, std::uint16_t record) {
  if (key < 0 || key > 1 || entry < 1 || static_cast<std::size_t>(entry) > t.entries[key].size()) return;
  t.entries[key][static_cast<std::size_t>(entry - 1)] = record;
  unsigned char b[2] = {static_cast<unsigned char>(record & 0xFF), static_cast<unsigned char>(record >> 8)};
  WriteParadoxBytes(t.index, kParadoxIndexHeader + 4 * (entry - 1) + 2 * key, b, 2);
}

bool IndexEntryRecord(const TParadoxTable& t, const TParadoxIndexPos& pos, TParadoxRecordPos& record) {
  return ParadoxRecordPosition(t.table, ReadIndexEntry(t, pos.entry, pos.key), record);
}

bool IndexEntryValid(const TParadoxTable& t, const TParadoxIndexPos& pos) {
  const std::uint16_t r = ReadIndexEntry(t, pos.entry, pos.key);
  // A negative record count is raised to 0 first; cast directly, -1 would become 65535 and let
  // every nonzero number pass.
  return r >= 1 && r <= static_cast<std::uint16_t>(std::max<std::int16_t>(t.table.recordCount, 0));
}

namespace {

// Steps over entries without a valid record: with 0, 0, 7 in the list and a start at entry 1 it
// stops at 3. If none follows, pos is left on the last entry and the answer is false. While
// suspended, the entry is taken as it stands.
bool SkipForward(const TParadoxTable& t, TParadoxIndexPos& pos) {
  if (t.suspend) return true;
  while (!IndexEntryValid(t, pos) && pos.entry < t.count) ++pos.entry;
  return IndexEntryValid(t, pos);
}

}  // namespace

// Only pos.entry is set, so the caller must have chosen pos.key beforehand.
bool FirstIndexEntry(const TParadoxTable& t, TParadoxIndexPos& pos) {
  if (t.count <= 0) return false;
  pos.entry = 1;
  return SkipForward(t, pos);
}

// At the last entry pos stays where it was. An entry of 0 moves to the first one.
bool NextIndexEntry(const TParadoxTable& t, TParadoxIndexPos& pos) {
  if (pos.entry >= t.count) return false;
  ++pos.entry;
  return SkipForward(t, pos);
}

bool PreviousIndexEntry(const TParadoxTable& t, TParadoxIndexPos& pos) {
  if (pos.entry < 2) return false;
  --pos.entry;
  if (t.suspend) return true;
  while (!IndexEntryValid(t, pos) && pos.entry > 1) --pos.entry;
  return IndexEntryValid(t, pos);
}

// Unlike the other moves it does not look for a valid neighbour: pos is on the requested entry
// even when the answer is false because its record is not valid.
bool GotoIndexEntry(const TParadoxTable& t, TParadoxIndexPos& pos, int entry) {
  if (entry < 1 || entry > t.count) return false;
  pos.entry = static_cast<std::int16_t>(entry);
  return t.suspend || IndexEntryValid(t, pos);
}

// Compares key texts up to kValueLimit, untrimmed, whereas CompareIndexEntryText looks only at the
// first 16 characters with trailing blanks removed.
int CompareIndexEntry(TParadoxTable& t, const TParadoxIndexPos& pos, TParadoxRecordPos record) {
  TParadoxField cursor;
  if (!SelectKeyField(t, KeyName(t, pos.key), cursor)) return 0;
  return CompareTexts(EntryKey(t, pos, cursor), RecordKey(t, record, cursor));
}

int CompareIndexEntryText(TParadoxTable& t, const TParadoxIndexPos& pos, std::string_view text) {
  TParadoxField cursor;
  if (!SelectKeyField(t, KeyName(t, pos.key), cursor)) return 0;
  return CompareTexts(IndexTrimmed(EntryKey(t, pos, cursor)), IndexTrimmed(std::string(text)));
}

namespace {

// The binary search of both finds; compare answers 0, 1 (entry smaller) or 2.
template <typename Compare>
bool SearchIndex(TParadoxTable& t, int key, TParadoxIndexPos& found, Compare compare) {
  // The caller's setting is put back after the loop, and it also decides whether an equal entry
  // must have a valid record to count as found.
  const bool wasSuspended = t.suspend;
  t.suspend = true;
  int low = 1, high = t.count;
  bool equal = false;
  TParadoxIndexPos pos{0, static_cast<std::int16_t>(key)};
  while (low <= high && !equal) {
    // With five entries the first probe is 3, followed by 1 or 4. Among equal keys the search
    // stops at whichever it probes first, not necessarily the first in the list.
    pos.entry = static_cast<std::int16_t>((low + high) / 2);
    const int c = compare(pos);
    if (c == 0) {
      equal = true;
    } else if (c == 1) {
      low = pos.entry + 1;
    } else {
      high = pos.entry - 1;
    }
  }
  t.suspend = wasSuspended;
  // Filled in on a miss too, with the last entry probed, or 0 when the index is empty.
  found = pos;
  return equal && (wasSuspended || IndexEntryValid(t, pos));
}

}  // namespace

// Matches by key text, not by record number, so where several records share a key it may land on
// another of them. FindIndexEntryOfRecord finds the exact one.
bool FindIndexEntryByRecord(TParadoxTable& t, const TParadoxRecordPos& record, int key, TParadoxIndexPos& found) {
  return SearchIndex(t, key, found, [&](const TParadoxIndexPos& p) { return CompareIndexEntry(t, p, record); });
}

bool FindIndexEntryByText(TParadoxTable& t, std::string_view text, int key, TParadoxIndexPos& found) {
  // CompareIndexEntryText at every step, with the key field and the trimmed text found once.
  TParadoxField cursor;
  const bool selected = SelectKeyField(t, KeyName(t, key), cursor);
  const std::string wanted = IndexTrimmed(std::string(text));
  return SearchIndex(t, key, found, [&](const TParadoxIndexPos& p) {
    return selected ? CompareTexts(IndexTrimmed(EntryKey(t, p, cursor)), wanted) : 0;
  });
}

// Scans the list from the start for the record number, so it needs no key order and reads nothing
// from the table. The key must be 0 or 1, and found is left alone on a miss.
bool FindIndexEntryOfRecord(TParadoxTable& t, const TParadoxRecordPos& record, int key, TParadoxIndexPos& found) {
  const std::vector<std::uint16_t>& list = t.entries[key];
  const auto it = std::find(list.begin(), list.end(), static_cast<std::uint16_t>(record.number));
  if (it == list.end()) return false;
  found = {static_cast<std::int16_t>(it - list.begin() + 1), static_cast<std::int16_t>(key)};
  return true;
}

// Changes only the list in memory and returns the entry number given to the record; t.count and
// the file are left to the caller.
int InsertIndexEntry(TParadoxTable& t, int key, TParadoxRecordPos record) {
  TParadoxField cursor;
  SelectKeyField(t, KeyName(t, key), cursor);
  const std::string value = RecordKey(t, record, cursor);
  std::vector<std::uint16_t>& list = t.entries[key];
  int low = 1, high = static_cast<int>(list.size());
  TParadoxIndexPos pos{0, static_cast<std::int16_t>(key)};
  while (low <= high) {
    pos.entry = static_cast<std::int16_t>((low + high) / 2);
    const int c = CompareTexts(EntryKey(t, pos, cursor), value);
    if (c == 0) {
      // An equal key goes before those already in the list.
      while (pos.entry > 1) {
        TParadoxIndexPos before{static_cast<std::int16_t>(pos.entry - 1), pos.key};
        if (CompareTexts(EntryKey(t, before, cursor), value) != 0) break;
        pos = before;
      }
      low = pos.entry;
      break;
    }
    if (c == 1) {
      // When the loop runs out, low is the first entry with a larger key. Inserting D into A, C, E
      // probes 2 and then 3, and ends with low at 3, so D goes in before E.
      low = pos.entry + 1;
    } else {
      high = pos.entry - 1;
    }
  }
  list.insert(list.begin() + (low - 1), static_cast<std::uint16_t>(record.number));
  return low;
}

bool AddRecordToIndex(TParadoxTable& t, const TParadoxRecordPos& record) {
  InsertIndexEntry(t, 0, record);
  InsertIndexEntry(t, 1, record);
  // The insertions go by list size and leave the count alone, so it rises once for the pair of
  // them.
  ++t.count;
  return WriteIndexFile(t);
}

// movedFrom is the old number of a record that has taken over recordNumber, or 0 if none did.
// After record 3 goes and record 9 takes its number, the entries for 9 become 3 and keep their
// places, as their key text is the same.
bool RemoveRecordFromIndex(TParadoxTable& t, std::int16_t recordNumber, std::int16_t movedFrom) {
  bool found = false;
  for (std::vector<std::uint16_t>& list : t.entries) {
    // Removal must come before the renumbering below; the other way round, the moved record would
    // already carry the removed number and be dropped as well.
    const auto gone = std::remove(list.begin(), list.end(), static_cast<std::uint16_t>(recordNumber));
    found = found || gone != list.end();
    list.erase(gone, list.end());
    if (movedFrom != 0) std::replace(list.begin(), list.end(), static_cast<std::uint16_t>(movedFrom),
                                     static_cast<std::uint16_t>(recordNumber));
  }
  if (!found) return false;
  // The smaller size is used so that the count covers only entries present in both lists.
  t.count = static_cast<std::int16_t>(std::min(t.entries[0].size(), t.entries[1].size()));
  return WriteIndexFile(t);
}

namespace {

// The list of one key sorted in memory: by key text, an equal key before those inserted earlier
// (so by falling record number), as the one-at-a-time insertion leaves it.
std::vector<std::uint16_t> SortedKey(TParadoxTable& t, int key) {
  TParadoxField cursor;
  SelectKeyField(t, KeyName(t, key), cursor);
  std::vector<std::pair<std::string, std::uint16_t>> keys;
  keys.reserve(static_cast<std::size_t>(std::max<std::int16_t>(t.table.recordCount, 0)));
  TParadoxRecordPos record;
  for (bool more = platform::paradox::FirstParadoxRecord(t.table, record); more;
       more = platform::paradox::NextParadoxRecord(t.table, record)) {
    TParadoxRecordPos at = record;
    keys.emplace_back(RecordKey(t, at, cursor), static_cast<std::uint16_t>(record.number));
  }
  // Record numbers differ, so no two pairs compare equal and the order is fully determined:
  // records 4 and 9 with the same key always come out as 9, 4.
  std::sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) {
    const int c = a.first.compare(b.first);
    return c != 0 ? c < 0 : a.second > b.second;
  });
  std::vector<std::uint16_t> list;
  list.reserve(keys.size());
  for (const auto& k : keys) list.push_back(k.second);
  return list;
}

}  // namespace

bool RebuildIndexKey(TParadoxTable& t, int key) {
  BusySection busy;
  t.entries[key] = SortedKey(t, key);
  // Both lists must have one length, as the file stores them in pairs. If the other list grows
  // from 10 to 12, its entries 11 and 12 are 0 and the moves skip them until that key is rebuilt
  // too.
  if (t.entries[1 - key].size() != t.entries[key].size()) t.entries[1 - key].resize(t.entries[key].size(), 0);
  t.count = static_cast<std::int16_t>(t.entries[key].size());
  return WriteIndexFile(t);
}

bool RebuildIndex(TParadoxTable& t) {
  BusySection busy;
  t.entries[0] = SortedKey(t, 0);
  t.entries[1] = SortedKey(t, 1);
  t.count = static_cast<std::int16_t>(t.entries[0].size());
  return WriteIndexFile(t);
}

bool SetIndexKey0(TParadoxTable& t, const TParadoxField& cursor) {
  // The name must change before the rebuild, because SortedKey looks up its field through KeyName.
  t.key0Name = cursor.name.substr(0, kParadoxKeyNameLimit);
  return RebuildIndexKey(t, 0);
}

bool SetIndexKey1(TParadoxTable& t, const TParadoxField& cursor) {
  t.key1Name = cursor.name.substr(0, kParadoxKeyNameLimit);
  return RebuildIndexKey(t, 1);
}

bool SaveParadoxIndex(TParadoxTable& t) { return WriteIndexFile(t); }

bool GetIndexSuspend(const TParadoxTable& t) { return t.suspend; }
// While suspended, the moves and finds accept entries without a valid record, which lets a caller
// reach every slot of the list.
void SetIndexSuspend(TParadoxTable& t, bool suspend) { t.suspend = suspend; }

// A nonzero recordNumber is used directly and the key text is ignored. With 0, the text is looked
// up under key 0 and recordNumber receives the number found. The cursor is then set on fieldName,
// so kParadoxNoField can come back with pos and recordNumber already filled in.
int LocateParadoxRecord(TParadoxTable& t, std::string_view keyText, std::int16_t& recordNumber,
                        std::string_view fieldName, TParadoxRecordPos& pos, TParadoxField& cursor) {
  keyText = keyText.substr(0, kKeyTextLimit);
  if (recordNumber != 0) {
    if (!ParadoxRecordPosition(t.table, recordNumber, pos)) return kParadoxNoRecord;
  } else {
    TParadoxIndexPos entry;
    if (!FindIndexEntryByText(t, keyText, 0, entry) || !IndexEntryRecord(t, entry, pos)) return kParadoxNoRecord;
    recordNumber = pos.number;
  }
  if (!SelectParadoxField(t.table, cursor, fieldName)) return kParadoxNoField;
  return kParadoxDone;
}

}  // namespace kv
