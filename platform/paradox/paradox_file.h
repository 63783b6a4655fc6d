#pragma once
// Paradox tables (".DB", table format 3.5 or 4), read and written by our own engine: the header,
// the 2048-byte blocks and their chain, the records, the field cursor over the field list and the
// field values with their text forms.
//
// Layout kept here once:
// - The header fills the first 2048 bytes (header size at 0x02 must be 2048, the block size byte
//   at 0x05 must say 2 KB). Its integers are little-endian. Block n (from 1) starts at n x 2048 and
//   begins with next block, previous block (16-bit each) and the additional-data size (signed 16-bit,
//   (records in the block - 1) x record size).
// - rpb = 2042 div record size records fill a block; record n (from 1) lies in block index
//   k = (n - 1) div rpb at header size + k x 2048 + 6 + ((n - 1) - k x rpb) x record size. Records
//   are packed: no gap before the last one, blocks in file order.
// - The field list: type/size pairs from the end of the fixed header (88 bytes for 3.5, 120 for 4),
//   the zero-terminated names from header length + 6 x fields + 83.
// - Values are big-endian with their sign bit flipped (doubles of 0 or more) or all bits inverted
//   (negative doubles); an all-zero value is blank.
//
// Every read, write and seek is checked; an open refuses a header whose sizes or counts do not fit
// the file, so no later step divides by zero or reads past the file. All I/O goes through the
// file-call table (platform/files/file_calls.h); every seek first calls the seek hook (the
// catalogue turns the busy spinner with it). Numbers never depend on the process locale.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace kv::platform::paradox {

enum class TParadoxResult : std::uint8_t {
  kOk,
  kNotFound,     // the file cannot be opened
  kDamaged,      // a size, count or offset does not fit the file
  kIo,           // a read or write failed
  kTableFull,    // a further record would pass 32,767 records
  kNoRecord,     // a record number outside 1 .. record count
};

// Table format versions, as DetectParadoxVersion answers them (3.5 and 4).
inline constexpr int kParadoxVersion35 = 35;
inline constexpr int kParadoxVersion4 = 40;
inline constexpr std::int32_t kParadoxBlockSize = 2048;
inline constexpr std::int32_t kParadoxBlockHeader = 6;
inline constexpr std::int32_t kParadoxMaxRecords = 32767;
// Field types.
inline constexpr std::uint8_t kParadoxAlpha = 1;
inline constexpr std::uint8_t kParadoxDate = 2;
inline constexpr std::uint8_t kParadoxShort = 3;
inline constexpr std::uint8_t kParadoxMoney = 5;
inline constexpr std::uint8_t kParadoxNumber = 6;
inline constexpr std::uint8_t kParadoxMoney8 = 8;

// One open file: a table (or, for the sort index, only its handle and name are used).
struct TParadoxFile {
  int fd = -1;
  std::int32_t lastSeek = 0;
  std::string name;                    // the file's name as the caller gave it, with extension
  std::int32_t firstRecordOffset = 0;  // header size + 6
  std::int16_t recordSize = 0;
  std::int16_t recordCount = 0;
  std::uint8_t fieldCount = 0;
  // Ours: what the open found, so that each open table keeps its own version.
  int version = kParadoxVersion35;
  std::int32_t headerLength = 88;  // 88 or 120: where the field-information array starts
  std::int32_t headerSize = kParadoxBlockSize;
  std::int32_t recordsPerBlock = 0;
  std::int32_t namesStart = 0;
  // The text a blank date (or one up to 1 January 1900) reads as; the caller hands it in.
  std::string blankDateText;
  // The header block as the open read it: the field cursor walks the field list in it.
  std::string header;
  // The block last read, so that the values of one record (and the records of one block) cost
  // one read; any write through the file drops it.
  std::string block;
  std::int64_t blockAt = -1;
  // Blocks kept besides, by their offset, up to the limit (0 keeps none): for a reader that
  // checks the file is unchanged before each use (the keyed reads' kept table). Any write through
  // the file, and its closing, drop them.
  std::unordered_map<std::int64_t, std::string> keptBlocks;
  std::size_t keptBlockLimit = 0;
};

struct TParadoxRecordPos {
  std::int32_t offset = 0;
  std::int16_t number = 0;
  std::int32_t offset2 = 0;
};

// The field cursor.
struct TParadoxField {
  std::string name;  // as shown: blanks and zero bytes removed, at most 25 characters
  std::uint8_t type = 0;
  std::uint8_t size = 0;
  std::int32_t nameOffset = 0;
  std::int32_t typeOffset = 0;
  std::int32_t valueOffset = 0;
};

// Called before every seek; nullptr for none.
void SetParadoxSeekHook(void (*hook)());

// 35 or 40 for the table N (N + ".db", found without regard to case), -1 when it cannot be opened
// or is shorter than its version byte: the byte at 88 is 1, 2, 3, 5, 6 or 8 for 3.5.
int DetectParadoxVersion(std::string_view tableName);

// Opens file.name for reading and writing (read-only with readOnly) and reads the header: 0
// opened, 1 failed (missing, damaged or unreadable). The version is the table's own.
int OpenParadoxTable(TParadoxFile& file, bool readOnly = false);
// The same with the reason.
TParadoxResult OpenParadoxTableChecked(TParadoxFile& file, bool readOnly = false);
void CloseParadoxTable(TParadoxFile& file);

// Records.
bool ParadoxRecordPosition(const TParadoxFile& file, std::int32_t number, TParadoxRecordPos& pos);
bool FirstParadoxRecord(const TParadoxFile& file, TParadoxRecordPos& pos);
bool NextParadoxRecord(const TParadoxFile& file, TParadoxRecordPos& pos);
// A blank record after the last one, opening and linking a new block where the last is full.
// kTableFull leaves the table unchanged.
TParadoxResult AppendParadoxRecord(TParadoxFile& file, TParadoxRecordPos& pos);
// Takes back the last record (an append the user cancelled).
TParadoxResult WithdrawLastParadoxRecord(TParadoxFile& file);
// The last record moves into the deleted record's slot; the count drops by one.
TParadoxResult DeleteParadoxRecord(TParadoxFile& file, const TParadoxRecordPos& pos);
TParadoxResult CopyParadoxRecord(TParadoxFile& file, const TParadoxRecordPos& from, const TParadoxRecordPos& to);

// The field cursor. The step from the last field answers true once more, with a cursor past the
// list; the next step answers false.
bool FirstParadoxField(TParadoxFile& file, TParadoxField& cursor);
bool NextParadoxField(TParadoxFile& file, TParadoxField& cursor);
bool PreviousParadoxField(TParadoxFile& file, TParadoxField& cursor);
bool FindParadoxField(TParadoxFile& file, TParadoxField& cursor, std::string_view name);
// Finds the field and steps back once: the cursor stands on the field stored before the named one
// (the first field for the first). Stored tables rely on this: a protection rule reads the field
// stored before "Kataster".
bool SelectParadoxField(TParadoxFile& file, TParadoxField& cursor, std::string_view name);

// The value's text, cut to maxLength. For the first field a record whose first byte is 0 is read
// at the first record of the next block, and pos moves there. An unreadable value is empty.
std::string ReadParadoxValue(TParadoxFile& file, TParadoxRecordPos& pos, const TParadoxField& cursor, int maxLength);
// Stores the text in its field's form; a text that does not read as the type stores the blank
// value.
TParadoxResult WriteParadoxValue(TParadoxFile& file, const TParadoxRecordPos& pos, const TParadoxField& cursor,
                                 std::string_view text);

// Raw access for the sort index file beside a table: opened (or, with create, made empty) by its
// name, read and written at offsets through the same checked calls.
TParadoxResult OpenParadoxRawFile(TParadoxFile& file, bool create);
bool ReadParadoxBytes(TParadoxFile& file, std::int64_t offset, void* buffer, std::size_t n);
bool WriteParadoxBytes(TParadoxFile& file, std::int64_t offset, const void* buffer, std::size_t n);
std::int64_t ParadoxFileSize(const TParadoxFile& file);

// What a file's status tells of its contents. Any write sets the change time (which no caller
// can set back) and a file put in its place has another inode, so equal stamps mean unchanged
// contents, unless the two writes fell within the file system's timestamp grain.
struct TParadoxFileStamp {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size = -1;
  std::int64_t modifiedNs = 0;
  std::int64_t changedNs = 0;
  bool operator==(const TParadoxFileStamp&) const = default;
};
// The stamp of the open file, or of the file a name leads to; false when there is none.
bool ParadoxFileStampOf(const TParadoxFile& file, TParadoxFileStamp& stamp);
bool ParadoxFileStampAt(std::string_view name, TParadoxFileStamp& stamp);
// Counts the writes through this engine in this process (any table or index); a reader that keeps
// what it read compares it.
std::uint64_t ParadoxWriteGeneration();
// Opens file.name again for a table whose header fields the caller kept from an earlier open,
// without reading anything: true only when the file is still the one the stamp describes
// (otherwise the file is left closed).
bool ReopenUnchangedParadoxTable(TParadoxFile& file, const TParadoxFileStamp& stamp);

// The text forms, for tests and the fixtures.
std::string FormatParadoxNumber(double x);
std::int32_t ParadoxDayNumber(int year, int month, int day);
void ParadoxDateOfDay(std::int32_t dayNumber, int& year, int& month, int& day);

}  // namespace kv::platform::paradox
