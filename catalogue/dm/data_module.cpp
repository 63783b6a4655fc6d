/*
 * Keeps one dBase table open in a module held by the context and reads, writes, appends and
 * deletes its records by number or by key. A table-access call goes through OpenForAccess, which
 * sets the module's folder, then its table, and reports through Status; the call then hands
 * TblMain() to a dblib function. Those functions answer negative codes on failure, which the
 * access calls reduce to small positive ones, 1 meaning that no table could be opened.
 * CreateDataModule must have run first, because without a module every access fails. Writes and
 * appends also empty the linked-value cache, so later lookups see the new data.
 */
#include "catalogue/dm/data_module.h"

#include "platform/text/codepages.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "catalogue/linked_values/linked_values.h"
#include "foundation/core/context.h"
#include "foundation/files/paths.h"
#include "foundation/ports/seams.h"
#include "foundation/ports/shell.h"
#include "platform/files/file_calls.h"
#include "platform/files/files.h"
#include "platform/text/locale.h"
#include "platform/dialogs/message_box.h"
#include "platform/text/string_table.h"

namespace kv {

using platform::dbase::TDbfResult;
using platform::dbase::TDbfTable;

namespace {

constexpr int kDatabaseSlot = 18;
constexpr int kFolderInvalidText = 2027;
constexpr int kStandardFolderText = 2028;
constexpr int kTableInUseText = 3015;
constexpr int kTableNotFoundText = 3016;
constexpr int kBoxCaptionText = 1000;
constexpr std::size_t kMaxText = 255;

struct TDataModuleState {
  std::unique_ptr<TDM> module;
  std::uint64_t linkCacheClears = 0;
};

TDataModuleState& State() { return Ctx().State<TDataModuleState>(); }

// Works byte by byte. The cast to unsigned char is needed because toupper is undefined for
// negative values, which accented CP852 bytes would be where char is signed.
std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// A resource text (ANSI) with its "%s" replaced by a name given in CP852.
std::string Format(int id, std::string_view oemName) {
  std::string text(platform::ResourceString(id));
  // Only the first placeholder is filled; a text without one is returned unchanged.
  std::size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, platform::OemToAnsi(oemName));
  return text;
}

void Show(const std::string& ansiText, unsigned style) {
  MessageBoxPort().ShowMessageBox(ansiText, platform::ResourceString(kBoxCaptionText), style);
}

// An empty folder stays empty, since adding a slash would turn it into the root folder.
std::string WithSlash(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

// The length test comes first because size() - 4 would wrap round for a shorter path.
bool HasDbfExtension(std::string_view path) {
  return path.size() >= 4 && Upper(path.substr(path.size() - 4)) == ".DBF";
}

// A dot counts as the start of an extension only after the last slash: with ".mdx", "a.b/prvky"
// becomes "a.b/prvky.mdx" and "a.b/prvky.dbf" gives the same.
std::string WithExtension(std::string_view path, std::string_view extension) {
  std::string out(path);
  std::size_t dot = out.find_last_of('.');
  std::size_t slash = out.find_last_of("/\\");
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) out.resize(dot);
  return out + std::string(extension);
}

// Falls back to the system form of the name when the lookup fails, so callers get a path either
// way and must find out for themselves whether the file exists.
std::string Resolve(std::string_view name) {
  std::string path;
  return platform::ResolvePath(name, path) == 0 ? path : std::string(platform::SystemForm(name));
}

std::string Cut(std::string text) {
  if (text.size() > kMaxText) text.resize(kMaxText);
  return text;
}

// A record whose mark cannot be read counts as deleted, so a scan passes over it. A marked record
// counts as present while the table shows deleted ones.
bool RecordDeleted(TDbfTable* t, std::uint32_t recNo) {
  bool deleted = false;
  return t->IsDeleted(recNo, deleted) != TDbfResult::kOk || (deleted && !t->ShowsDeleted());
}

}  // namespace

TDM* DataModule() { return State().module.get(); }

// A second call destroys the earlier module together with its open table, so pointers taken from
// DataModule() or TblMain() before it must not be used afterwards.
TDM& CreateDataModule() {
  State().module = std::make_unique<TDM>();
  State().module->DMCreate();
  return *State().module;
}

void ClearDbLinkCache() {
  ++State().linkCacheClears;
  EmptyLinkedValueCache();
}
std::uint64_t DbLinkCacheClears() { return State().linkCacheClears; }

void TDM::DMCreate() {
  platform::SetDecimalSeparator('.');
  TableNames.clear();
  std::string folder = PathPort().PathSlot(kDatabaseSlot);
  if (folder.empty() || !platform::FolderExists(folder)) {
    // Built before the folder is replaced: the first half of the message names the rejected
    // folder, the second half the one used instead.
    std::string first = Format(kFolderInvalidText, folder);
    std::string home = WithSlash(Resolve(PathPort().HomeFolder()));
    // Nothing is written beside the program: the fallbacks are the home's "DBF/" and the home.
    folder = platform::FolderExists(home + "DBF") ? home + "DBF/" : home;
    SetPath(kDatabaseSlot, folder);
    Show(first + "\r\n" + Format(kStandardFolderText, folder), platform::kMbOk | platform::kMbIconWarning);
  }
  // The trailing slash matters, because OpenTable joins folder_ and the file name without adding
  // one.
  folder_ = WithSlash(Resolve(folder));
  FillTableNames();
  Status = 0;
}

// The error code overload makes a folder that cannot be opened give an empty list instead of an
// exception. Directory order is unspecified, hence the sort, which compares bytes and so puts
// capitals before small letters.
void TDM::FillTableNames() {
  TableNames.clear();
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder_, ec)) {
    std::string name = entry.path().filename().string();
    if (entry.is_regular_file(ec) && HasDbfExtension(name)) TableNames.push_back(name);
  }
  std::sort(TableNames.begin(), TableNames.end());
}

// Leaves the folder and Status alone; record number 0 stands for no current record.
void TDM::CloseTable() {
  table_.reset();
  tableName_.clear();
  recNo_ = 0;
}

void TDM::OpenTable(std::string_view name) {
  if (table_ && Upper(tableName_) == Upper(name)) return;
  ClearDbLinkCache();
  std::string full = folder_ + std::string(name);
  // A name without a dot gets the extension, so "prvky" opens "prvky.dbf", while "vadna.dbf" is
  // taken as given.
  std::size_t dot = std::string_view(name).find_last_of('.');
  if (dot == std::string_view::npos) full += ".dbf";
  std::string path = Resolve(full);
  // Both calls settle a mismatch between header flag and index file before the engine reads
  // either: first a flag without its file is cleared, then a file without its flag is deleted.
  dblib::dbRepairMdxFlag(path);
  dblib::dbRemoveStrayMdx(path);
  // The old table must be released before the new one is opened. "prvky" and "prvky.dbf" differ as
  // names, so the same file can be asked for again, and a copy still open here would make it
  // answer kLocked. From this point a failed opening leaves no table open.
  CloseTable();
  if (OnTableOpening) OnTableOpening(*this);
  std::unique_ptr<TDbfTable> table;
  TDbfResult r = TDbfTable::Open(path, false, table);
  switch (r) {
    case TDbfResult::kOk:
      table_ = std::move(table);
      tableName_ = std::string(name);
      // Records are numbered from 1; an empty table has no current record.
      recNo_ = table_->RecordCount() > 0 ? 1 : 0;
      // The index and Status are settled before OnTableOpened runs, so the handler sees a finished
      // module.
      SelectFirstFieldIndex();
      Status = 0;
      if (OnTableOpened) OnTableOpened(*this);
      return;
    // No message here: the caller is expected to open once more, as OpenForAccess does.
    case TDbfResult::kIndexDropped:
      Status = -10;
      return;
    case TDbfResult::kLocked:
      Status = -11;
      Show(Format(kTableInUseText, full), platform::kMbOk | platform::kMbIconInformation);
      return;
    case TDbfResult::kNotFound:
      Status = -12;
      Show(Format(kTableNotFoundText, full), platform::kMbOk | platform::kMbIconInformation);
      return;
    default:
      Status = -1;
      // The path is CP852, so it is converted to UTF-8, joined with the engine's text and
      // converted to ANSI as a whole for the box.
      Show(platform::Utf8ToAnsi(platform::OemToUtf8(full) + "\r\n" + platform::dbase::DbfResultText(r)),
           platform::kMbOk | platform::kMbIconError);
      return;
  }
}

// Treats the first field as the table's key. The result of making the tag is not looked at, so a
// table whose tag cannot be made still opens, and reads by key then fall back to a scan in Locate.
void TDM::SelectFirstFieldIndex() {
  if (!table_ || table_->Fields().empty()) return;
  const std::string& first = table_->Fields().front().name;
  if (!dblib::dbIndexExists(table_.get(), first)) dblib::dbEnsureKeyIndex(table_.get(), first);
}

// A rejected folder leaves the current folder, table list and open table as they were; only Status
// changes.
void TDM::ChangeDirectory(std::string_view folder) {
  if (folder.empty() || !platform::FolderExists(folder)) {
    Status = -9;
    Show(Format(kFolderInvalidText, folder), platform::kMbOk | platform::kMbIconWarning);
    return;
  }
  // dbSetDirectory answers 0 both for a new folder and for the current one, so the old value is
  // kept to tell the two apart.
  const std::string before = folder_;
  if (dblib::dbSetDirectory(folder_, WithSlash(Resolve(folder))) != 0) {
    Status = -9;
    return;
  }
  // Every table access passes here: only a folder that changes makes the cached values stale, or
  // each lookup would empty the cache it is about to fill.
  if (folder_ != before) ClearDbLinkCache();
  Status = 0;
  // Listed again even when the folder is the same, so files added or removed since the last access
  // are noticed.
  FillTableNames();
}

// Only the module's number moves; nothing is read, and a number out of range leaves the old
// position.
bool TDM::GotoRecord(std::int32_t recNo) {
  if (!dblib::dbGotoRecNo(table_.get(), recNo)) return false;
  recNo_ = static_cast<std::uint32_t>(recNo);
  return true;
}

// Packing closes the gap, so later records move down: after record 2 of 4 is deleted, the former
// record 3 is number 2. Record numbers kept from before the call are no longer valid. The answer
// is that of the delete, not of the pack.
std::int32_t TDM::DeleteRecord(std::int32_t recNo) {
  std::int32_t r = dblib::dbDeleteRecord(table_.get(), recNo);
  if (r == 0) dblib::dbPackTable(table_.get());
  return r;
}

namespace dblib {

// Moves nothing in the table; it only tests that the number lies in 1..RecordCount(). The lower
// bound is tested before the cast, so negative numbers never reach the unsigned comparison.
bool dbGotoRecNo(TDbfTable* t, std::int32_t recNo) {
  return t != nullptr && recNo >= 1 && static_cast<std::uint32_t>(recNo) <= t->RecordCount();
}

bool dbFieldExists(TDbfTable* t, std::string_view field) { return t != nullptr && t->FieldIndex(field) >= 0; }

// Negative answers are errors: -1 without a table, -3 without the field.
std::int32_t dbFieldSize(TDbfTable* t, std::string_view field) {
  if (t == nullptr) return -1;
  int index = t->FieldIndex(field);
  return index < 0 ? -3 : t->Fields()[static_cast<std::size_t>(index)].length;
}

bool dbIndexExists(TDbfTable* t, std::string_view field) { return t != nullptr && t->HasTag(field); }

// An existing tag is taken as it is. False means a missing table or field as well as a failed
// build, so callers that must tell these apart look up the field themselves.
bool dbEnsureIndex(TDbfTable* t, std::string_view field) {
  if (t == nullptr || t->FieldIndex(field) < 0) return false;
  if (t->HasTag(field)) return true;
  return t->EnsureTag(field) == TDbfResult::kOk;
}

bool dbEnsureKeyIndex(TDbfTable* t, std::string_view field) { return dbEnsureIndex(t, field); }

// Success is the record number, which is at least 1 and so cannot be mistaken for an error. The
// record is checked before the field: when both are wrong the answer is -2, not -3.
std::int32_t dbReadField(TDbfTable* t, std::int32_t recNo, std::string_view field, std::string& text) {
  if (t == nullptr) return -1;
  if (!dbGotoRecNo(t, recNo)) return -2;
  int index = t->FieldIndex(field);
  if (index < 0) return -3;
  if (t->ReadField(static_cast<std::uint32_t>(recNo), index, text) != TDbfResult::kOk) return -2;
  return recNo;
}

namespace {

// The record holding the key: through the key field's tag, else by comparing without case.
std::int32_t Locate(TDbfTable* t, std::string_view keyField, std::string_view keyValue, bool exactOnly) {
  std::uint32_t recNo = 0;
  // When a tag exists or can be made, the seek decides: a miss is -2 and no scan follows.
  if (dbEnsureIndex(t, keyField))
    return t->Seek(keyField, keyValue, recNo) == TDbfResult::kOk ? static_cast<std::int32_t>(recNo) : -2;
  // Writes and deletes pass exactOnly, so they never change a record that only the scan would have
  // found.
  if (exactOnly) return -4;
  // The scan relies on the caller having checked that the key field exists, as dbReadFieldByKey
  // does; index would otherwise be -1.
  int index = t->FieldIndex(keyField);
  std::string wanted = Upper(keyValue);
  std::string text;
  // With duplicate keys the scan returns the lowest record number. Deleted and unreadable records
  // are passed over.
  for (std::uint32_t n = 1; n <= t->RecordCount(); ++n) {
    if (RecordDeleted(t, n)) continue;
    if (t->ReadField(n, index, text) == TDbfResult::kOk && Upper(text) == wanted) return static_cast<std::int32_t>(n);
  }
  return -2;
}

}  // namespace

std::int32_t dbReadFieldByKey(TDbfTable* t, std::string_view keyField, std::string_view keyValue, std::string& text,
                              std::string_view field) {
  if (t == nullptr) return -1;
  int index = t->FieldIndex(field);
  // Both fields are checked before the search, so a wrong name gives -3 and a missing key -2.
  if (index < 0 || t->FieldIndex(keyField) < 0) return -3;
  std::int32_t recNo = Locate(t, keyField, keyValue, false);
  if (recNo < 0) return recNo;
  if (t->ReadField(static_cast<std::uint32_t>(recNo), index, text) != TDbfResult::kOk) return -2;
  return recNo;
}

std::int32_t dbWriteField(TDbfTable* t, std::int32_t recNo, std::string_view field, std::string_view value) {
  if (t == nullptr) return -1;
  if (t->ReadOnly()) return -5;
  if (!dbGotoRecNo(t, recNo)) return -2;
  int index = t->FieldIndex(field);
  if (index < 0) return -3;
  // -6 means the engine refused the value, for instance letters for a numeric field.
  return t->WriteField(static_cast<std::uint32_t>(recNo), index, value) == TDbfResult::kOk ? recNo : -6;
}

std::int32_t dbWriteFieldByKey(TDbfTable* t, std::string_view keyField, std::string_view keyValue,
                               std::string_view value, std::string_view field) {
  if (t == nullptr) return -1;
  // A failed index has two causes, separated here: -3 for a key field that does not exist, -4 for
  // a tag that could not be made.
  if (!dbEnsureIndex(t, keyField)) return t->FieldIndex(keyField) < 0 ? -3 : -4;
  int index = t->FieldIndex(field);
  if (index < 0) return -3;
  std::int32_t recNo = Locate(t, keyField, keyValue, true);
  if (recNo < 0) return recNo;
  // Tested after the search, so a missing key answers -2 even on a read-only table.
  if (t->ReadOnly()) return -5;
  return t->WriteField(static_cast<std::uint32_t>(recNo), index, value) == TDbfResult::kOk ? recNo : -6;
}

// Only marks the record; the caller packs the table to remove it. Success is 0 here, not the
// record number as for reads and writes.
std::int32_t dbDeleteRecord(TDbfTable* t, std::int32_t recNo) {
  if (t == nullptr) return -1;
  if (t->ReadOnly()) return -5;
  if (!dbGotoRecNo(t, recNo)) return -2;
  return t->Delete(static_cast<std::uint32_t>(recNo)) == TDbfResult::kOk ? 0 : -6;
}

std::int32_t dbDeleteRecordByKey(TDbfTable* t, std::string_view keyField, std::string_view keyValue) {
  if (t == nullptr) return -1;
  // Unlike the write by key, a missing key field is not told apart: it too gives -4.
  if (!dbEnsureIndex(t, keyField)) return -4;
  std::int32_t recNo = Locate(t, keyField, keyValue, true);
  if (recNo < 0) return recNo;
  if (t->ReadOnly()) return -5;
  return t->Delete(static_cast<std::uint32_t>(recNo)) == TDbfResult::kOk ? 0 : -6;
}

bool dbShowDeleted(TDbfTable* t) {
  if (t == nullptr) return false;
  t->ShowDeleted(true);
  return true;
}

std::int32_t dbPackTable(TDbfTable* t) {
  if (t == nullptr) return -1;
  if (t->ReadOnly()) return -5;
  return t->Pack() == TDbfResult::kOk ? 0 : -100;
}

bool dbCopyTable(std::string_view source, std::string_view destination) {
  std::string from = Resolve(source);
  std::string to = platform::SystemForm(destination);
  // A bare destination name is placed beside the source: copying "/d/prvky.dbf" to "kopie.dbf"
  // writes "/d/kopie.dbf".
  if (to.find('/') == std::string::npos) {
    std::size_t slash = from.find_last_of('/');
    to = (slash == std::string::npos ? std::string() : from.substr(0, slash + 1)) + to;
  }
  return TDbfTable::Copy(from, to) == TDbfResult::kOk;
}

std::int32_t dbAddField(TDbfTable* t, std::string_view field, char type, std::int32_t size, std::int32_t decimals) {
  // Macros pass the name: only a plain field name is taken.
  bool plain = !field.empty() && field.size() <= 10 &&
               std::all_of(field.begin(), field.end(), [](char c) {
                 return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
               });
  // The name is judged before the table, so a bad name gives -6 even when t is null.
  if (!plain) return -6;
  if (t == nullptr) return -1;
  if (t->ReadOnly()) return -5;
  platform::dbase::TDbfField def;
  def.name = Upper(field);
  def.type = static_cast<char>(std::toupper(static_cast<unsigned char>(type)));
  switch (def.type) {
    case 'C':
      // A text length outside the range is refused, whereas the numeric sizes below are pulled
      // into range.
      if (size < 1 || size > 254) return -6;
      def.length = static_cast<std::uint8_t>(size);
      break;
    case 'N':
    case 'F':
      def.length = static_cast<std::uint8_t>(std::clamp(size, 1, 20));
      // Two places stay reserved for a leading digit and the decimal point: size 5 with 9 decimals
      // becomes length 5 with 3 decimals. The length must be set first, and max keeps the upper
      // limit at 0 for lengths 1 and 2.
      def.decimals = static_cast<std::uint8_t>(std::clamp(decimals, 0, std::max(0, def.length - 2)));
      break;
    // From here on the type fixes the length and the size passed in is ignored.
    case 'L': def.length = 1; break;
    case 'D': def.length = 8; break;
    case 'M':
    case 'B': def.length = 10; break;
    default: return -6;
  }
  return t->AddField(def) == TDbfResult::kOk ? 0 : -6;
}

// current is replaced only on success. The slash is added before comparing, so "/d" and "/d/" are
// the same folder, and a difference in case alone leaves current untouched.
std::int32_t dbSetDirectory(std::string& current, std::string_view folder) {
  std::string next = WithSlash(std::string(folder));
  if (platform::CompareCaseFree(current, next) == 0) return 0;
  if (!platform::FolderExists(next)) return -9;
  current = next;
  return 0;
}

void dbClearMdxFlag(std::string_view path) {
  if (!HasDbfExtension(path)) return;
  std::string file = Resolve(path);
  // O_NOFOLLOW makes the opening fail when the file itself is a symbolic link. A failed opening is
  // silent and leaves the flag as it was.
  int fd = platform::FileCalls().open(AT_FDCWD, file.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW, 0);
  if (fd < 0) return;
  const char zero = 0;
  // Byte 28 of the dBase header is the index flag; writing at an offset changes that byte and
  // nothing else.
  platform::FileCalls().pwrite(fd, &zero, 1, 28);
  platform::FileCalls().close(fd);
}

bool dbHasMdxFlag(std::string_view path) {
  if (!HasDbfExtension(path)) return false;
  std::string file = Resolve(path);
  int fd = platform::FileCalls().open(AT_FDCWD, file.c_str(), O_RDONLY | O_CLOEXEC, 0);
  if (fd < 0) return false;
  char flag = 0;
  // A file shorter than 29 bytes has no such byte and counts as unflagged; any non-zero value
  // counts as flagged.
  bool read = pread(fd, &flag, 1, 28) == 1;
  platform::FileCalls().close(fd);
  return read && flag != 0;
}

void dbRepairMdxFlag(std::string_view path) {
  if (dbHasMdxFlag(path) && !platform::FileExists(WithExtension(path, ".mdx"))) dbClearMdxFlag(path);
}

void dbRemoveStrayMdx(std::string_view path) {
  if (dbHasMdxFlag(path)) return;
  std::string mdx = WithExtension(path, ".mdx");
  if (platform::FileExists(mdx)) platform::DeleteFile(mdx);
}

bool dbBitmapToBlob(TDbfTable* t, std::int32_t recNo, std::string_view field, std::string_view bmp) {
  return dbWriteField(t, recNo, field, bmp) == recNo;
}

}  // namespace dblib

namespace {

// The opening step of the table-access operations: the table's folder and file become the
// module's; the module, or nullptr when the table is not open.
TDM* OpenForAccess(std::string_view tablePath) {
  TDM* dm = DataModule();
  if (dm == nullptr) return nullptr;
  std::string path(tablePath);
  // A tilde suggests a shortened DOS name, which is exchanged for the real file name; if none is
  // found, the path goes on unchanged.
  if (path.find('~') != std::string::npos) {
    bool found = false;
    path = ResolveShortTableName(path, found);
  }
  std::size_t slash = path.find_last_of("/\\");
  // "/d/prvky" splits into folder "/d/" and file "prvky"; a name without a folder is looked for in
  // ".".
  std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
  std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
  // Must come before OpenTable, which builds its path from the module's folder. Success also sets
  // Status to 0, clearing what an earlier access left there.
  dm->ChangeDirectory(folder);
  if (dm->Status != 0) return nullptr;
  dm->OpenTable(file);
  // -10 means the engine dropped the index file, so a second attempt opens the table without it
  // and makes the tag anew.
  if (dm->Status == -10) dm->OpenTable(file);
  return dm->Status == 0 && dm->TblMain() != nullptr ? dm : nullptr;
}

// Needs a table with at least one field, because front() of an empty vector is undefined.
std::string FirstFieldName(TDM* dm) { return dm->TblMain()->Fields().front().name; }

// Only a missing field keeps a code of its own; a missing record, a read-only table and a refused
// value all become 4.
int MapCode(std::int32_t r) { return r == -3 ? 3 : 4; }

}  // namespace

int ReadDbfFieldValue(std::string_view table, std::string_view keyField, std::int32_t recNo,
                      std::string_view keyValue, std::string_view field, std::string& value) {
  TDM* dm = OpenForAccess(table);
  if (dm == nullptr) return 1;
  std::string key = keyField.empty() ? FirstFieldName(dm) : std::string(keyField);
  std::string name = field.empty() ? key : std::string(field);
  std::string text;
  // An empty key value selects by record number; otherwise recNo is ignored. The text goes into a
  // local first, so value keeps its content when the read fails.
  std::int32_t r = keyValue.empty() ? dblib::dbReadField(dm->TblMain(), recNo, name, text)
                                    : dblib::dbReadFieldByKey(dm->TblMain(), key, keyValue, text, name);
  if (r < 0) return MapCode(r);
  value = Cut(text);
  return 0;
}

int ReadDbfFieldByRecNo(std::string_view table, std::string_view keyField, std::int32_t recNo,
                        std::string_view field, std::string& value) {
  return ReadDbfFieldValue(table, keyField, recNo, {}, field, value);
}

int ReadDbfFieldByKey(std::string_view table, std::string_view keyField, std::int32_t recNo, std::string_view keyValue,
                      std::string& value) {
  TDM* dm = OpenForAccess(table);
  if (dm == nullptr) return 1;
  if (dm->TblMain()->Fields().empty()) return 3;
  // keyField still chooses the record while the first field supplies the answer. The inner call
  // runs OpenForAccess again and finds the table already open.
  return ReadDbfFieldValue(table, keyField, recNo, keyValue, FirstFieldName(dm), value);
}

char DbfTypeLetter(char type) {
  switch (type) {
    case 'C': case 'N': case 'L': case 'F': case 'D': case 'M': return type;
    default: return ' ';
  }
}

int DbfFieldKind(char type) {
  switch (type) {
    case 'C': return 1;
    case 'N': return 2;
    case 'L': return 5;
    case 'F': return 6;
    case 'D': return 9;
    case 'M': return 16;
    default: return 0;
  }
}

int QueryDbfTable(std::string_view table, std::string_view field, std::string& type, int& fieldNo) {
  TDM* dm = OpenForAccess(table);
  if (dm == nullptr) return 1;
  const int index = dm->TblMain()->FieldIndex(platform::OemToAnsi(field));
  // An unknown field leaves type and fieldNo untouched, but a field whose type has no letter fills
  // both and still answers 3.
  if (index < 0) return 3;
  fieldNo = index;
  const char letter = DbfTypeLetter(dm->TblMain()->Fields()[static_cast<std::size_t>(index)].type);
  type = std::string(1, letter);
  return letter == ' ' ? 3 : 0;
}

int WriteDbfFieldValue(std::string_view table, std::string_view keyField, std::int32_t recNo,
                       std::string_view keyValue, std::string_view field, std::string_view value) {
  TDM* dm = OpenForAccess(table);
  if (dm == nullptr) return 1;
  std::string key = keyField.empty() ? FirstFieldName(dm) : std::string(keyField);
  std::string name = field.empty() ? key : std::string(field);
  std::int32_t r = 0;
  if (keyValue.empty()) {
    r = dblib::dbWriteField(dm->TblMain(), recNo, name, value);
  } else {
    r = dblib::dbWriteFieldByKey(dm->TblMain(), key, keyValue, value, name);
    // A key that is not found becomes a new record holding the key and the value. InsertDbfRecord
    // empties the cache itself, so returning here is enough.
    if (r == -2)
      return InsertDbfRecord(dm->TblMain(), {key, name}, {std::string(keyValue), std::string(value)}) ? 0 : 4;
  }
  if (r < 0) return MapCode(r);
  // A changed field must not be read back from the cache as it was.
  ClearDbLinkCache();
  return 0;
}

bool InsertDbfRecord(TDbfTable* t, const std::vector<std::string>& fields, const std::vector<std::string>& values) {
  if (t == nullptr || t->ReadOnly() || fields.size() != values.size()) return false;
  // All fields are looked up before the append, so an unknown name does not leave a blank record
  // behind.
  std::vector<int> indexes;
  for (const std::string& f : fields) {
    indexes.push_back(t->FieldIndex(f));
    if (indexes.back() < 0) return false;
  }
  std::uint32_t recNo = 0;
  if (t->Append(recNo) != TDbfResult::kOk) return false;
  // The write stands to the left of "&& ok", so the remaining fields are still written after one
  // fails. The record then stays in the table although the answer is false.
  bool ok = true;
  for (std::size_t i = 0; i < fields.size(); ++i)
    ok = t->WriteField(recNo, indexes[i], values[i]) == TDbfResult::kOk && ok;
  ClearDbLinkCache();
  return ok;
}

bool GetDbfFieldInfo(std::string_view table, int index, char& type, std::string& name, int& count, int& size,
                     int& decimals) {
  TDM* dm = OpenForAccess(table);
  if (dm == nullptr) return false;
  const auto& fields = dm->TblMain()->Fields();
  // Set before the range check, so a caller learns the number of fields even from an index that is
  // refused.
  count = static_cast<int>(fields.size());
  if (index < 0 || index >= count) return false;
  const auto& f = fields[static_cast<std::size_t>(index)];
  size = f.length;
  type = f.type;
  // A fixed figure for numeric types, not the decimals in the field's definition.
  decimals = (f.type == 'N' || f.type == 'F') ? 6 : 0;
  name = f.name;
  return true;
}

int GetDbfFieldType(std::string_view table, std::string_view field, char& type, int& size) {
  TDM* dm = OpenForAccess(table);
  if (dm == nullptr) return 1;
  std::int32_t s = dblib::dbFieldSize(dm->TblMain(), field);
  // Past this test the field is known to exist, so the index looked up below is not negative.
  if (s < 0) return 3;
  size = s;
  type = dm->TblMain()->Fields()[static_cast<std::size_t>(dm->TblMain()->FieldIndex(field))].type;
  return type == ' ' ? 3 : 0;
}

int DeleteDbfRecord(std::string_view table, std::string& keyField, std::string_view keyValue, std::int32_t recNo) {
  TDM* dm = OpenForAccess(table);
  if (dm == nullptr) return 1;
  // Without a key value the record number decides. DeleteRecord packs the table itself, while the
  // path by key has to pack below.
  if (keyValue.empty()) return recNo > 0 && dm->DeleteRecord(recNo) == 0 ? 0 : 4;
  // keyField is also an output: the caller gets back the name of the first field when it passed
  // none.
  if (keyField.empty()) keyField = FirstFieldName(dm);
  std::int32_t r = dblib::dbDeleteRecordByKey(dm->TblMain(), keyField, keyValue);
  if (r != 0) return 4;
  dblib::dbPackTable(dm->TblMain());
  return 0;
}

std::string ResolveShortTableName(std::string_view table, bool& found) {
  found = false;
  std::string resolved;
  std::string wanted = std::string(table) + ".dbf";
  if (platform::ResolvePath(wanted, resolved) != 0 || !platform::FileExists(resolved)) return std::string(table);
  std::size_t slash = std::string_view(table).find_last_of("/\\");
  std::string folder = slash == std::string::npos ? std::string() : std::string(table.substr(0, slash + 1));
  std::string file = resolved.substr(resolved.find_last_of('/') + 1);
  found = true;
  // The caller's folder is kept and only the file name is exchanged, without its four-character
  // extension: "D/PRVKYD~1" found as "/x/D/prvkydlouhe.dbf" gives "D/prvkydlouhe".
  return folder + file.substr(0, file.size() - 4);
}

}  // namespace kv
