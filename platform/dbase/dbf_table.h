#pragma once
// dBase tables (".dbf" with dBase IV memo blocks in ".dbt"), read and written by our own engine.
// Records are numbered physically from 1. Texts reach the caller in the OEM code page (CP852)
// whatever page the table declares; numbers are written and read without the process locale.
//
// Writes that touch one record go in place. An append writes the record before the count, so a
// failed append leaves the count (and so the table) as it was. Pack and add-field build a new
// file beside the table, sync it and rename it over the table: a crash leaves the old or the new
// table. Memo block numbers are kept by both, so the ".dbt" is never rewritten by them.
//
// A writable table holds an advisory open-file-description write lock for as long as it is open;
// a read-only one a read lock. A table another open holds the other way opens as kLocked.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kv::platform::dbase {

enum class TDbfResult : std::uint8_t {
  kOk,
  kNotFound,   // no such file
  kLocked,     // another open holds the table
  kDamaged,    // a length or offset does not fit the file
  kIo,         // a read, write, sync or rename failed
  kReadOnly,   // the table was opened read-only
  kExists,     // the target of a copy exists
  kBadValue,   // a value does not fit its field (a number that does not parse, a bad field)
  kNoRecord,   // a record number outside 1..count
  kIndexDropped,  // the ".mdx" failed its checks and was deleted: open again
  kRepeatedField,  // two fields share a name (without regard to case): a rewrite could not tell them apart
};

struct TDbfField {
  std::string name;  // as stored, up to 10 characters
  char type = 'C';   // C N F L D M B
  std::uint8_t length = 0;
  std::uint8_t decimals = 0;
  std::uint32_t offset = 0;  // within the record, after the deleted mark
};

// The code page byte written into new tables (CP852) and the one for tables whose byte is unknown.
inline constexpr std::uint8_t kDbfCodePage852 = 0x64;

class TDbfTable {
 public:
  ~TDbfTable();
  TDbfTable(const TDbfTable&) = delete;
  TDbfTable& operator=(const TDbfTable&) = delete;

  // Opens a table by its system path (with extension).
  static TDbfResult Open(const std::string& path, bool readOnly, std::unique_ptr<TDbfTable>& table);
  // Creates a table without records; refuses an existing file and repeated field names. A memo
  // field makes the ".dbt" too.
  static TDbfResult Create(const std::string& path, const std::vector<TDbfField>& fields);
  // Copies a table (and its ".dbt") to a new path; refuses an existing target.
  static TDbfResult Copy(const std::string& from, const std::string& to);

  const std::string& Path() const { return path_; }
  bool ReadOnly() const { return readOnly_; }
  const std::vector<TDbfField>& Fields() const { return fields_; }
  // The field of that name without regard to case, else -1.
  int FieldIndex(std::string_view name) const;
  std::uint32_t RecordCount() const { return count_; }
  std::uint8_t CodePage() const { return codePage_; }

  // Deleted records are skipped by the navigation below unless shown.
  void ShowDeleted(bool show) { showDeleted_ = show; }
  bool ShowsDeleted() const { return showDeleted_; }
  TDbfResult IsDeleted(std::uint32_t recNo, bool& deleted);

  // A field's text in CP852: C without trailing blanks, N/F as stored without blanks, L "T"/"F" or
  // empty, D "YYYYMMDD" or empty, M/B the memo's bytes (a text memo converted like C).
  TDbfResult ReadField(std::uint32_t recNo, int field, std::string& text);
  // Sets a field from its text in CP852 (numbers with "." parsed without locale).
  TDbfResult WriteField(std::uint32_t recNo, int field, std::string_view text);
  // Appends a blank record; its number in recNo.
  TDbfResult Append(std::uint32_t& recNo);
  TDbfResult Delete(std::uint32_t recNo);
  // Drops the deleted records and renumbers the others. Pack and AddField refuse a table whose
  // field names repeat (kRepeatedField) before they make any file.
  TDbfResult Pack();
  // Adds a field at the end, blank in every record.
  TDbfResult AddField(const TDbfField& field);

  // Tags kept over single fields: an exact key (trailing blanks ignored, case kept) to the lowest
  // live record number holding it. They are kept in the production index file (".mdx") beside the
  // table, written whole when a tag is made, at a pack or add-field and when the table closes
  // after writes; the first write marks the file unfinished, so that an index a crash left behind
  // fails its checks at the next open, is deleted and the open answers kIndexDropped. Byte 28 of
  // the table is set while the file exists.
  bool HasTag(std::string_view field) const;
  TDbfResult EnsureTag(std::string_view field);
  std::vector<std::string> TagNames() const;
  TDbfResult Seek(std::string_view field, std::string_view key, std::uint32_t& recNo);
  // Writes the index file now (nothing without tags).
  TDbfResult SaveTags();

 private:
  TDbfTable() = default;
  TDbfResult Load();
  TDbfResult ReadRecord(std::uint32_t recNo, std::string& record);
  TDbfResult WriteRecord(std::uint32_t recNo, const std::string& record);
  TDbfResult ReadMemo(std::uint32_t block, std::string& bytes);
  TDbfResult WriteMemo(std::string_view bytes, std::uint32_t& block);
  TDbfResult OpenMemo(bool create);
  TDbfResult RebuildTags();
  TDbfResult LoadTags();
  TDbfResult MarkIndexUnfinished();
  void TagRemove(std::uint32_t recNo, const std::string& record);
  void TagAdd(std::uint32_t recNo, const std::string& record);
  TDbfResult Rewrite(const std::vector<TDbfField>& fields, bool dropDeleted);
  bool FieldNamesRepeat() const;
  std::string FieldKey(const std::string& record, const TDbfField& field) const;

  std::string path_;
  int fd_ = -1;
  int memoFd_ = -1;
  bool readOnly_ = false;
  bool showDeleted_ = false;
  bool indexUnfinished_ = false;
  std::uint8_t version_ = 0x03;
  std::uint8_t codePage_ = kDbfCodePage852;
  std::uint32_t count_ = 0;
  std::uint16_t headerLength_ = 0;
  std::uint16_t recordLength_ = 0;
  std::uint16_t memoBlockSize_ = 512;
  std::vector<TDbfField> fields_;
  // tag field (upper-case name) -> key -> record numbers holding it
  std::map<std::string, std::multimap<std::string, std::uint32_t>> tags_;
};

// The engine's own message for a result, as the data module shows an engine error (UTF-8).
std::string DbfResultText(TDbfResult result);

// Text conversion between a table's code page and CP852.
std::string DbfTextToOem(std::string_view text, std::uint8_t codePage);
std::string OemToDbfText(std::string_view text, std::uint8_t codePage);

}  // namespace kv::platform::dbase
