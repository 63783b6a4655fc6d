/*
 * Reads and writes dBase tables: the table file, a memo file beside it for long values, and an
 * index file of keys. Open locks the table and loads header, fields and tags; the other methods
 * rely on the offsets and record count set there. Character values leave as CP852 and are
 * converted to the table's code page on the way in. Before a write puts the table ahead of its
 * index, the index file is marked unfinished on disk; SaveTags later replaces it, at the latest
 * from the destructor. Rewrite changes the structure through a second file renamed over the first.
 */
#include "platform/dbase/dbf_table.h"

#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <ctime>
#include <mutex>

#include "platform/text/codepages.h"
#include "platform/files/file_calls.h"

namespace kv::platform::dbase {

namespace {

// The header keeps the record length in two bytes, so Put16 would silently cut a larger sum.
constexpr std::uint32_t kMaxRecordLength = 65535;
// The largest header is then 32 * 255 + 33 = 8193 bytes, and the number of tags fits the single
// byte SaveTags has for it.
constexpr std::size_t kMaxFields = 255;
constexpr std::uint8_t kEndOfDescriptors = 0x0D;
constexpr std::uint8_t kEndOfFile = 0x1A;
constexpr std::uint8_t kVersionPlain = 0x03;
constexpr std::uint8_t kVersionMemo = 0x8B;
constexpr std::uint32_t kMemoBlockSize = 512;

// Numbers are put together byte by byte, lowest first, so neither the processor's byte order nor
// the alignment of p matters: bytes 0x61 0x00 give 97.
std::uint16_t Get16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t Get32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
void Put16(unsigned char* p, std::uint32_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
}
void Put32(unsigned char* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

// Succeeds only with all n bytes: a file that ends earlier is a failure just like a read error.
// pread may return less than asked for, hence the loop, and it leaves the file position alone.
bool ReadAt(int fd, void* buffer, std::size_t n, off_t offset) {
  auto* out = static_cast<char*>(buffer);
  while (n > 0) {
    ssize_t got = pread(fd, out, n, offset);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    out += got;
    n -= static_cast<std::size_t>(got);
    offset += got;
  }
  return true;
}

// Continues a short write where it stopped. After a failure some of the bytes may already be in
// the file.
bool WriteAt(int fd, const void* buffer, std::size_t n, off_t offset) {
  const auto* in = static_cast<const char*>(buffer);
  while (n > 0) {
    ssize_t put = FileCalls().pwrite(fd, in, n, offset);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    in += put;
    n -= static_cast<std::size_t>(put);
    offset += put;
  }
  return true;
}

bool WriteAll(int fd, const void* buffer, std::size_t n) {
  const auto* in = static_cast<const char*>(buffer);
  while (n > 0) {
    ssize_t put = FileCalls().write(fd, in, n);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    in += put;
    n -= static_cast<std::size_t>(put);
  }
  return true;
}

// Load, ReadMemo and LoadTags see the -1 of a failed fstat as a file that is too short.
off_t FileSize(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return -1;
  return st.st_size;
}

// Whole-file advisory lock on the open file description: shared for readers, exclusive for writers.
bool Lock(int fd, bool exclusive) {
  // l_start and l_len stay 0, which covers the file to its end however far it grows. F_OFD_SETLK
  // does not wait: a conflicting lock makes it fail at once. The lock goes away when the open file
  // is closed, so there is no unlock call.
  struct flock lock {};
  lock.l_type = exclusive ? F_WRLCK : F_RDLCK;
  lock.l_whence = SEEK_SET;
  return FileCalls().lock(fd, F_OFD_SETLK, &lock) == 0;
}

// With -1 left behind, a second call cannot close a number the system has meanwhile given to
// another file.
void Close(int& fd) {
  if (fd >= 0) FileCalls().close(fd);
  fd = -1;
}

// The extension is cut only when its dot comes after the last slash: "/data.v2/items" gives
// "/data.v2/items.dbt". Only an exact ".DBF" yields ".DBT"; "Items.Dbf" yields "Items.dbt".
std::string MemoPath(const std::string& path) {
  std::string memo = path;
  std::size_t dot = memo.find_last_of('.');
  std::size_t slash = memo.find_last_of('/');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) memo.resize(dot);
  bool upper = path.size() >= 4 && path.compare(path.size() - 4, 4, ".DBF") == 0;
  return memo + (upper ? ".DBT" : ".dbt");
}

// MemoPath always ends in a four-character extension, so cutting four is within bounds:
// "ITEMS.DBF" becomes "ITEMS.DBT" and then "ITEMS.MDX".
std::string IndexPath(const std::string& path) {
  std::string memo = MemoPath(path);
  bool upper = memo.compare(memo.size() - 4, 4, ".DBT") == 0;
  return memo.substr(0, memo.size() - 4) + (upper ? ".MDX" : ".mdx");
}

// The index file starts with these eight bytes, then has the record count at 8, the unfinished
// mark at 12 and the number of tags at 13. An entry of 16 bytes per tag follows, then the keys,
// then the checksum. SaveTags and LoadTags must change together.
constexpr char kIndexMagic[8] = {'K', 'V', 'M', 'D', 'X', 1, 0, 0};
constexpr std::size_t kIndexHeader = 16;
constexpr std::size_t kIndexTagEntry = 16;
constexpr std::size_t kIndexUnfinishedAt = 12;

// 32-bit FNV-1a; the multiplication is meant to wrap. The cast matters: a negative char would be
// sign-extended and change the upper bits as well.
std::uint32_t Checksum(std::string_view bytes) {
  std::uint32_t h = 2166136261u;
  for (char c : bytes) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
  return h;
}

std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

std::string TrimRight(std::string_view s) {
  std::size_t end = s.size();
  while (end > 0 && (s[end - 1] == ' ' || s[end - 1] == '\0')) --end;
  return std::string(s.substr(0, end));
}

std::string Trim(std::string_view s) {
  std::size_t begin = 0;
  while (begin < s.size() && s[begin] == ' ') ++begin;
  return TrimRight(s.substr(begin));
}

// Such a field holds the number of a block in the memo file, not the value itself.
bool IsMemo(char type) { return type == 'M' || type == 'B'; }

// The iconv name of a table's code page byte; empty for CP852 (and every byte not known).
const char* CodePageName(std::uint8_t codePage) {
  // With nullptr PageTables gives no tables, and the text passes through unchanged.
  switch (codePage) {
    case 0x01: return "CP437";
    case 0x02: return "CP850";
    case 0x03:
    case 0x57: return "CP1252";
    case 0xC8: return "CP1250";
    default: return nullptr;
  }
}

struct TPageTables {
  std::array<char, 256> toOem{};
  std::array<char, 256> fromOem{};
};

// Byte tables between a single-byte page and CP852, built once per page through iconv; a
// character the other page lacks becomes '?'.
const TPageTables* PageTables(std::uint8_t codePage) {
  // The returned pointer outlives the lock: entries of a std::map do not move when others are
  // added, and a finished entry is not changed again.
  const char* name = CodePageName(codePage);
  if (name == nullptr) return nullptr;
  static std::mutex mutex;
  static std::map<std::uint8_t, TPageTables> cache;
  std::lock_guard<std::mutex> guard(mutex);
  auto found = cache.find(codePage);
  if (found != cache.end()) return &found->second;
  TPageTables tables;
  tables.fromOem.fill('?');
  iconv_t cd = iconv_open("UTF-32LE", name);
  for (int b = 0; b < 256; ++b) {
    // ASCII needs no iconv. U+FFFD marks a byte without a character in the page, and stays for the
    // whole upper half if iconv_open failed.
    char32_t u = b < 0x80 ? static_cast<char32_t>(b) : 0xFFFD;
    if (b >= 0x80 && cd != reinterpret_cast<iconv_t>(-1)) {
      char in = static_cast<char>(b);
      unsigned char out[4] = {};
      char* inPtr = &in;
      char* outPtr = reinterpret_cast<char*>(out);
      std::size_t inLeft = 1, outLeft = 4;
      // Resets the converter, so a byte that failed leaves no state behind for the next one.
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
      // UTF-32LE gives four bytes and no byte order mark, so a converted character uses up outLeft
      // exactly.
      if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<std::size_t>(-1) && outLeft == 0)
        u = Get32(out);
    }
    std::uint8_t oem = '?';
    if (!UnicodeToOem(u, oem)) oem = '?';
    tables.toOem[b] = static_cast<char>(oem);
    // The first byte to claim a CP852 code keeps it; as b ascends, ASCII comes before the upper
    // half.
    if (u != 0xFFFD && (tables.fromOem[oem] == '?' || b < 0x80)) tables.fromOem[oem] = static_cast<char>(b);
  }
  if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
  // A character CP852 lacks has oem '?', and since that slot still reads '?', the test above takes
  // it for free. With CP1252 the euro sign, 0x80, would then be stored for every question mark;
  // this restores the slot.
  tables.fromOem['?'] = '?';
  return &cache.emplace(codePage, tables).first->second;
}

// The whole trimmed text must be a number, so "12x" fails. from_chars takes no leading plus, hence
// the skip, but it accepts "inf" and "nan", which isfinite turns away.
bool ParseNumber(std::string_view text, double& value) {
  std::string t = Trim(text);
  if (t.empty()) return false;
  const char* begin = t.data();
  if (*begin == '+') ++begin;
  auto [end, ec] = std::from_chars(begin, t.data() + t.size(), value);
  return ec == std::errc() && end == t.data() + t.size() && std::isfinite(value);
}

// "YYYYMMDD", "YYYY-MM-DD" or "D.M.YYYY" to "YYYYMMDD".
bool ParseDate(std::string_view text, std::string& out) {
  // "7.3.2024" has its dots at 1 and 3, which gives d = 7, m = 3, y = 2024 and so "20240307". out
  // is written only on success.
  std::string t = Trim(text);
  int y = 0, m = 0, d = 0;
  auto digits = [](std::string_view s, int& v) {
    if (s.empty() || s.size() > 4) return false;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    return ec == std::errc() && end == s.data() + s.size();
  };
  // The results of digits need no check in this branch, as all eight characters are known to be
  // digits.
  if (t.size() == 8 && t.find_first_not_of("0123456789") == std::string::npos) {
    digits(std::string_view(t).substr(0, 4), y);
    digits(std::string_view(t).substr(4, 2), m);
    digits(std::string_view(t).substr(6, 2), d);
  } else if (t.size() == 10 && t[4] == '-' && t[7] == '-') {
    if (!digits(std::string_view(t).substr(0, 4), y) || !digits(std::string_view(t).substr(5, 2), m) ||
        !digits(std::string_view(t).substr(8, 2), d))
      return false;
  } else {
    std::size_t p1 = t.find('.'), p2 = p1 == std::string::npos ? p1 : t.find('.', p1 + 1);
    if (p2 == std::string::npos) return false;
    std::string_view v(t);
    if (!digits(v.substr(0, p1), d) || !digits(v.substr(p1 + 1, p2 - p1 - 1), m) || !digits(v.substr(p2 + 1), y))
      return false;
  }
  // Also stops the negative numbers that from_chars lets through in digits.
  if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > 31) return false;
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%04d%02d%02d", y, m, d);
  out = buffer;
  return true;
}

}  // namespace

std::string DbfResultText(TDbfResult result) {
  switch (result) {
    case TDbfResult::kOk: return "";
    case TDbfResult::kNotFound: return "Soubor tabulky nebyl nalezen.";
    case TDbfResult::kLocked: return "Tabulku používá jiný proces.";
    case TDbfResult::kDamaged: return "Soubor tabulky je poškozen.";
    case TDbfResult::kIo: return "Chyba při čtení nebo zápisu souboru tabulky.";
    case TDbfResult::kReadOnly: return "Tabulka je otevřena jen pro čtení.";
    case TDbfResult::kExists: return "Cílový soubor již existuje.";
    case TDbfResult::kBadValue: return "Hodnota neodpovídá poli tabulky.";
    case TDbfResult::kNoRecord: return "Záznam nebyl nalezen.";
    case TDbfResult::kIndexDropped: return "Indexový soubor tabulky byl poškozen a byl smazán.";
    case TDbfResult::kRepeatedField: return "Tabulka má více polí stejného jména.";
  }
  return "";
}

// One byte becomes one byte, so the length never changes and field widths hold.
std::string DbfTextToOem(std::string_view text, std::uint8_t codePage) {
  const TPageTables* tables = PageTables(codePage);
  std::string out(text);
  if (tables != nullptr)
    for (char& c : out) c = tables->toOem[static_cast<unsigned char>(c)];
  return out;
}

// A character the table's page lacks is stored as '?', so a value may read back different from
// what was written.
std::string OemToDbfText(std::string_view text, std::uint8_t codePage) {
  const TPageTables* tables = PageTables(codePage);
  std::string out(text);
  if (tables != nullptr)
    for (char& c : out) c = tables->fromOem[static_cast<unsigned char>(c)];
  return out;
}

// SaveTags also writes into the table's header through fd_, so it has to run before the files are
// closed. Its result is lost here; if it fails before its rename, the old index file keeps the
// unfinished mark and LoadTags drops it at the next opening.
TDbfTable::~TDbfTable() {
  if (indexUnfinished_) SaveTags();
  Close(memoFd_);
  Close(fd_);
}

// table is set only when everything has succeeded. From the moment t holds fd, an early return
// closes the file through the destructor.
TDbfResult TDbfTable::Open(const std::string& path, bool readOnly, std::unique_ptr<TDbfTable>& table) {
  table.reset();
  int fd = FileCalls().open(AT_FDCWD, path.c_str(), (readOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC | O_NOFOLLOW, 0);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return TDbfResult::kNotFound;
    // Without the right to write, the table is opened for reading instead, and its writing methods
    // return kReadOnly. The recursion ends there, because readOnly is then true.
    if (!readOnly && (errno == EACCES || errno == EROFS)) return Open(path, true, table);
    return TDbfResult::kIo;
  }
  std::unique_ptr<TDbfTable> t(new TDbfTable());
  t->fd_ = fd;
  t->path_ = path;
  t->readOnly_ = readOnly;
  // The lock comes before the first read, so a process that honours it cannot change header or
  // index in between. Any failure of the lock call is reported as kLocked.
  if (!Lock(fd, !readOnly)) return TDbfResult::kLocked;
  TDbfResult result = t->Load();
  // A dropped index ends this call with kIndexDropped and no table. Once LoadTags has removed the
  // index file, a second Open finds none and succeeds without tags.
  if (result == TDbfResult::kOk) result = t->LoadTags();
  if (result != TDbfResult::kOk) return result;
  table = std::move(t);
  return TDbfResult::kOk;
}

// Checks header and field descriptors against the file size, since the later methods compute their
// offsets from these numbers.
TDbfResult TDbfTable::Load() {
  unsigned char header[32];
  off_t size = FileSize(fd_);
  if (size < 33 || !ReadAt(fd_, header, 32, 0)) return TDbfResult::kDamaged;
  version_ = header[0];
  count_ = Get32(header + 4);
  headerLength_ = Get16(header + 8);
  recordLength_ = Get16(header + 10);
  codePage_ = header[29];
  if (headerLength_ < 33 || headerLength_ > size || recordLength_ < 1) return TDbfResult::kDamaged;
  // Summed in 64 bits, as count times record length can exceed 32. A longer file is accepted: the
  // end-of-file byte lies there, and so may the rest of an Append that did not finish.
  if (static_cast<std::uint64_t>(headerLength_) + static_cast<std::uint64_t>(count_) * recordLength_ >
      static_cast<std::uint64_t>(size))
    return TDbfResult::kDamaged;
  std::string descriptors(headerLength_ - 32u, '\0');
  if (!ReadAt(fd_, descriptors.data(), descriptors.size(), 32)) return TDbfResult::kDamaged;
  fields_.clear();
  // Byte 0 of a record is its deletion mark. Fields of 10 and 8 bytes therefore get offsets 1 and
  // 11 and need a record of at least 19.
  std::uint32_t offset = 1;
  bool hasMemo = false;
  for (std::size_t at = 0;; at += 32) {
    if (at >= descriptors.size()) return TDbfResult::kDamaged;
    if (static_cast<unsigned char>(descriptors[at]) == kEndOfDescriptors) break;
    if (at + 32 > descriptors.size() || fields_.size() >= kMaxFields) return TDbfResult::kDamaged;
    const auto* d = reinterpret_cast<const unsigned char*>(descriptors.data() + at);
    TDbfField field;
    // A name that fills all 11 bytes has no NUL after it, hence the bounded length.
    field.name.assign(reinterpret_cast<const char*>(d), strnlen(reinterpret_cast<const char*>(d), 11));
    field.name = TrimRight(field.name);
    field.type = static_cast<char>(std::toupper(d[11]));
    field.length = d[16];
    field.decimals = d[17];
    field.offset = offset;
    if (field.name.empty() || field.length == 0) return TDbfResult::kDamaged;
    if (IsMemo(field.type)) hasMemo = true;
    offset += field.length;
    fields_.push_back(std::move(field));
  }
  // The fields may leave part of the record unused but not pass its end, because ReadField and
  // FieldKey cut them out of the record buffer by these offsets.
  if (fields_.empty() || offset > recordLength_) return TDbfResult::kDamaged;
  if (hasMemo) {
    TDbfResult memo = OpenMemo(false);
    // A table whose memo file is missing still opens: its memo fields read empty.
    if (memo != TDbfResult::kOk && memo != TDbfResult::kNotFound) return memo;
  }
  return TDbfResult::kOk;
}

// Does nothing once the memo file is open. memoFd_ is set last, so it belongs to a file whose
// header was read and whose block size is known.
TDbfResult TDbfTable::OpenMemo(bool create) {
  if (memoFd_ >= 0) return TDbfResult::kOk;
  std::string memoPath = MemoPath(path_);
  int flags = (readOnly_ ? O_RDONLY : O_RDWR) | O_CLOEXEC | O_NOFOLLOW;
  int fd = FileCalls().open(AT_FDCWD, memoPath.c_str(), flags, 0);
  if (fd < 0 && errno == ENOENT && create && !readOnly_) {
    fd = FileCalls().open(AT_FDCWD, memoPath.c_str(), flags | O_CREAT | O_EXCL, 0644);
    if (fd < 0) return TDbfResult::kIo;
    unsigned char header[kMemoBlockSize] = {};
    // Block 0 is the header itself, so the first free block is 1.
    Put32(header, 1);
    Put16(header + 20, kMemoBlockSize);
    if (!WriteAt(fd, header, sizeof header, 0) || FileCalls().fsync(fd) != 0) {
      FileCalls().close(fd);
      return TDbfResult::kIo;
    }
  }
  if (fd < 0) return errno == ENOENT ? TDbfResult::kNotFound : TDbfResult::kIo;
  unsigned char header[24];
  if (!ReadAt(fd, header, sizeof header, 0)) {
    FileCalls().close(fd);
    return TDbfResult::kDamaged;
  }
  std::uint16_t blockSize = Get16(header + 20);
  // A block size below 64, such as 0, is taken as 512.
  memoBlockSize_ = blockSize >= 64 ? blockSize : static_cast<std::uint16_t>(kMemoBlockSize);
  memoFd_ = fd;
  return TDbfResult::kOk;
}

// Gives the first match, or -1. Case and trailing spaces do not count.
int TDbfTable::FieldIndex(std::string_view name) const {
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  // Called for every keyed read: compared in place, without copies.
  auto same = [](std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
             return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
           });
  };
  for (std::size_t i = 0; i < fields_.size(); ++i)
    if (same(fields_[i].name, name)) return static_cast<int>(i);
  return -1;
}

// Records count from 1: with a header of 97 bytes and records of 20, record 3 lies at 97 + 2 * 20
// = 137. The cast before the multiplication keeps the product from wrapping at 32 bits.
TDbfResult TDbfTable::ReadRecord(std::uint32_t recNo, std::string& record) {
  if (recNo < 1 || recNo > count_) return TDbfResult::kNoRecord;
  record.resize(recordLength_);
  off_t at = headerLength_ + static_cast<off_t>(recNo - 1) * recordLength_;
  return ReadAt(fd_, record.data(), recordLength_, at) ? TDbfResult::kOk : TDbfResult::kDamaged;
}

// Does not check recNo; WriteField gets here only after ReadRecord has accepted the same number.
TDbfResult TDbfTable::WriteRecord(std::uint32_t recNo, const std::string& record) {
  off_t at = headerLength_ + static_cast<off_t>(recNo - 1) * recordLength_;
  return WriteAt(fd_, record.data(), recordLength_, at) ? TDbfResult::kOk : TDbfResult::kIo;
}

TDbfResult TDbfTable::IsDeleted(std::uint32_t recNo, bool& deleted) {
  std::string record;
  TDbfResult r = ReadRecord(recNo, record);
  if (r != TDbfResult::kOk) return r;
  deleted = record[0] == '*';
  return TDbfResult::kOk;
}

TDbfResult TDbfTable::ReadMemo(std::uint32_t block, std::string& bytes) {
  bytes.clear();
  // Without a memo file each memo reads as empty, which is how Load can accept a table that lost
  // it.
  if (memoFd_ < 0) return TDbfResult::kOk;
  off_t size = FileSize(memoFd_);
  off_t at = static_cast<off_t>(block) * memoBlockSize_;
  if (block == 0 || at + 8 > size) return TDbfResult::kDamaged;
  unsigned char head[8];
  if (!ReadAt(memoFd_, head, 8, at)) return TDbfResult::kDamaged;
  // These four bytes begin a memo that carries its own length, the 8 bytes of this head included:
  // a length of 13 means 5 bytes of content.
  if (head[0] == 0xFF && head[1] == 0xFF && head[2] == 0x08 && head[3] == 0x00) {
    std::uint32_t length = Get32(head + 4);
    if (length < 8 || at + static_cast<off_t>(length) > size) return TDbfResult::kDamaged;
    bytes.resize(length - 8);
    return ReadAt(memoFd_, bytes.data(), bytes.size(), at + 8) ? TDbfResult::kOk : TDbfResult::kDamaged;
  }
  // A dBase III memo: text up to the first end-of-file mark, bounded by the file.
  std::string chunk(memoBlockSize_, '\0');
  for (off_t p = at; p < size; p += memoBlockSize_) {
    std::size_t n = static_cast<std::size_t>(std::min<off_t>(memoBlockSize_, size - p));
    if (!ReadAt(memoFd_, chunk.data(), n, p)) return TDbfResult::kDamaged;
    std::size_t end = std::string_view(chunk.data(), n).find(static_cast<char>(kEndOfFile));
    bytes.append(chunk.data(), end == std::string::npos ? n : end);
    if (end != std::string::npos) break;
  }
  return TDbfResult::kOk;
}

// Writes to new blocks and does not reuse those of an earlier value, so the record's old block
// number stays good until WriteField replaces it.
TDbfResult TDbfTable::WriteMemo(std::string_view bytes, std::uint32_t& block) {
  TDbfResult r = OpenMemo(true);
  if (r != TDbfResult::kOk) return r;
  unsigned char header[4];
  if (!ReadAt(memoFd_, header, 4, 0)) return TDbfResult::kDamaged;
  block = Get32(header);
  off_t size = FileSize(memoFd_);
  std::uint32_t endBlock = static_cast<std::uint32_t>((size + memoBlockSize_ - 1) / memoBlockSize_);
  // The header's free block is used only if it lies past the data. With 512-byte blocks and a file
  // of 1300 bytes, endBlock is (1300 + 511) / 512 = 3; a header saying 2 would overwrite a memo,
  // so 3 is taken.
  if (block == 0 || block < endBlock) block = std::max<std::uint32_t>(endBlock, 1);
  std::uint64_t length = bytes.size() + 8u;
  if (length > 0x7FFFFFFFu) return TDbfResult::kBadValue;
  // 600 bytes and the 8-byte head make 608, which takes 2 blocks of 512; the rest is NULs.
  std::uint32_t blocks = static_cast<std::uint32_t>((length + memoBlockSize_ - 1) / memoBlockSize_);
  std::string data(static_cast<std::size_t>(blocks) * memoBlockSize_, '\0');
  auto* d = reinterpret_cast<unsigned char*>(data.data());
  d[0] = 0xFF;
  d[1] = 0xFF;
  d[2] = 0x08;
  d[3] = 0x00;
  Put32(d + 4, static_cast<std::uint32_t>(length));
  std::memcpy(data.data() + 8, bytes.data(), bytes.size());
  if (!WriteAt(memoFd_, data.data(), data.size(), static_cast<off_t>(block) * memoBlockSize_))
    return TDbfResult::kIo;
  // The next free block is written after the block itself: a failure in between leaves a block
  // that nothing points at.
  Put32(header, block + blocks);
  return WriteAt(memoFd_, header, 4, 0) ? TDbfResult::kOk : TDbfResult::kIo;
}

// Gives CP852 text for 'C' and 'M', raw bytes for 'B', "T", "F" or an empty text for 'L', and the
// trimmed characters for other types. The deletion mark is not looked at, so deleted records can
// be read.
TDbfResult TDbfTable::ReadField(std::uint32_t recNo, int index, std::string& text) {
  text.clear();
  if (index < 0 || static_cast<std::size_t>(index) >= fields_.size()) return TDbfResult::kBadValue;
  std::string record;
  TDbfResult r = ReadRecord(recNo, record);
  if (r != TDbfResult::kOk) return r;
  const TDbfField& field = fields_[static_cast<std::size_t>(index)];
  std::string_view raw(record.data() + field.offset, field.length);
  switch (field.type) {
    case 'M':
    case 'B': {
      std::string number = Trim(raw);
      // Blanks, like the number 0 below, mean that the field has no memo.
      if (number.empty()) return TDbfResult::kOk;
      std::uint32_t block = 0;
      auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), block);
      if (ec != std::errc() || end != number.data() + number.size()) return TDbfResult::kDamaged;
      if (block == 0) return TDbfResult::kOk;
      r = ReadMemo(block, text);
      if (r == TDbfResult::kOk && field.type == 'M') text = DbfTextToOem(text, codePage_);
      return r;
    }
    case 'L': {
      char c = static_cast<char>(std::toupper(static_cast<unsigned char>(raw[0])));
      text = (c == 'T' || c == 'Y') ? "T" : (c == 'F' || c == 'N') ? "F" : "";
      return TDbfResult::kOk;
    }
    case 'C': text = DbfTextToOem(TrimRight(raw), codePage_); return TDbfResult::kOk;
    default: text = Trim(raw); return TDbfResult::kOk;
  }
}

// TagAdd and TagRemove both take their keys from here; an entry is found again only because the
// same bytes give the same key. Numbers lose their leading spaces too: "   42" becomes "42".
std::string TDbfTable::FieldKey(const std::string& record, const TDbfField& field) const {
  std::string_view raw(record.data() + field.offset, field.length);
  return field.type == 'C' ? DbfTextToOem(TrimRight(raw), codePage_) : Trim(raw);
}

// record must hold the bytes from before the change, as the keys to remove are computed from them.
// Equal keys share a range, so the record number decides which entry goes.
void TDbfTable::TagRemove(std::uint32_t recNo, const std::string& record) {
  for (auto& [name, tag] : tags_) {
    int index = FieldIndex(name);
    if (index < 0) continue;
    auto range = tag.equal_range(FieldKey(record, fields_[static_cast<std::size_t>(index)]));
    for (auto it = range.first; it != range.second; ++it)
      if (it->second == recNo) {
        // erase makes the iterator invalid, so the loop must be left at once.
        tag.erase(it);
        break;
      }
  }
}

void TDbfTable::TagAdd(std::uint32_t recNo, const std::string& record) {
  for (auto& [name, tag] : tags_) {
    int index = FieldIndex(name);
    if (index < 0) continue;
    std::string key = FieldKey(record, fields_[static_cast<std::size_t>(index)]);
    // Keeps the record numbers of one key ascending, so a seek finds the first.
    auto range = tag.equal_range(key);
    // With records 2 and 7 under the key, record 5 stops at 7 and goes in before it.
    auto at = range.first;
    while (at != range.second && at->second < recNo) ++at;
    tag.emplace_hint(at, std::move(key), recNo);
  }
}

// The value is built and checked before the record is changed, so kBadValue leaves the table file
// as it was. It starts as spaces, so an empty text clears the field.
TDbfResult TDbfTable::WriteField(std::uint32_t recNo, int index, std::string_view text) {
  if (readOnly_) return TDbfResult::kReadOnly;
  if (index < 0 || static_cast<std::size_t>(index) >= fields_.size()) return TDbfResult::kBadValue;
  std::string record;
  TDbfResult r = ReadRecord(recNo, record);
  if (r != TDbfResult::kOk) return r;
  const TDbfField& field = fields_[static_cast<std::size_t>(index)];
  std::string value(field.length, ' ');
  switch (field.type) {
    case 'C': {
      std::string stored = OemToDbfText(text, codePage_);
      // Text too long is cut: "Novotny" in a field of 5 becomes "Novot".
      value.replace(0, std::min<std::size_t>(stored.size(), field.length), stored.substr(0, field.length));
      break;
    }
    case 'N':
    case 'F': {
      if (Trim(text).empty()) break;
      double number = 0;
      if (!ParseNumber(text, number)) return TDbfResult::kBadValue;
      char buffer[400];
      // Rounds to the field's decimals and aligns right: "3.5" with 2 decimals in a field of 8
      // becomes four spaces and "3.50". A number that is too long is refused, as cutting it would
      // change its value.
      auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::fixed, field.decimals);
      if (ec != std::errc()) return TDbfResult::kBadValue;
      std::size_t n = static_cast<std::size_t>(end - buffer);
      if (n > field.length) return TDbfResult::kBadValue;
      value.replace(field.length - n, n, buffer, n);
      break;
    }
    case 'L': {
      std::string t = Upper(Trim(text));
      if (t == "T" || t == "Y" || t == "1" || t == "TRUE") value[0] = 'T';
      else if (t == "F" || t == "N" || t == "0" || t == "FALSE") value[0] = 'F';
      else if (!t.empty()) return TDbfResult::kBadValue;
      break;
    }
    case 'D': {
      if (Trim(text).empty()) break;
      std::string date;
      if (!ParseDate(text, date) || field.length < 8) return TDbfResult::kBadValue;
      value.replace(0, 8, date);
      break;
    }
    case 'M':
    case 'B': {
      if (text.empty()) break;
      std::uint32_t block = 0;
      // The memo is written first, so the record never points at a block that is not there yet. If
      // a later step fails, the new block is merely unused.
      r = WriteMemo(field.type == 'M' ? OemToDbfText(text, codePage_) : std::string(text), block);
      if (r != TDbfResult::kOk) return r;
      std::string number = std::to_string(block);
      if (number.size() > field.length) return TDbfResult::kBadValue;
      value.replace(field.length - number.size(), number.size(), number);
      break;
    }
    default: return TDbfResult::kBadValue;
  }
  bool tagged = !tags_.empty();
  // The order matters: the mark is on disk before the table changes, the old keys are removed
  // while record still has the old bytes, and the new keys come from the changed record.
  if (tagged && (r = MarkIndexUnfinished()) != TDbfResult::kOk) return r;
  if (tagged) TagRemove(recNo, record);
  record.replace(field.offset, field.length, value);
  r = WriteRecord(recNo, record);
  if (tagged) {
    // After a failed write the file may hold old or new bytes, so the keys are taken from a fresh
    // read.
    if (r != TDbfResult::kOk) ReadRecord(recNo, record);
    TagAdd(recNo, record);
  }
  return r;
}

// Adds a blank record for WriteField to fill. It is in the tags at once, under the empty key.
TDbfResult TDbfTable::Append(std::uint32_t& recNo) {
  if (readOnly_) return TDbfResult::kReadOnly;
  if (count_ == UINT32_MAX) return TDbfResult::kBadValue;
  if (TDbfResult r = MarkIndexUnfinished(); r != TDbfResult::kOk) return r;
  std::string record(recordLength_, ' ');
  // The record overwrites the old end mark and brings a new one. The count is written afterwards:
  // if that step is not reached, the old count still holds and Load accepts the extra bytes.
  record.push_back(static_cast<char>(kEndOfFile));
  off_t at = headerLength_ + static_cast<off_t>(count_) * recordLength_;
  if (!WriteAt(fd_, record.data(), record.size(), at)) return TDbfResult::kIo;
  unsigned char count[4];
  Put32(count, count_ + 1);
  if (!WriteAt(fd_, count, 4, 4)) return TDbfResult::kIo;
  // count_ rises only after both writes succeeded, so it matches the count in the header.
  recNo = ++count_;
  record.pop_back();
  if (!tags_.empty()) TagAdd(recNo, record);
  return TDbfResult::kOk;
}

// Sets only the mark in the record's first byte. Fields, memo and tag entries stay, and Seek
// passes over the record unless showDeleted_ is set; Pack leaves it out for good.
TDbfResult TDbfTable::Delete(std::uint32_t recNo) {
  if (readOnly_) return TDbfResult::kReadOnly;
  if (recNo < 1 || recNo > count_) return TDbfResult::kNoRecord;
  if (TDbfResult r = MarkIndexUnfinished(); r != TDbfResult::kOk) return r;
  off_t at = headerLength_ + static_cast<off_t>(recNo - 1) * recordLength_;
  return WriteAt(fd_, "*", 1, at) ? TDbfResult::kOk : TDbfResult::kIo;
}

// FieldIndex gives the first match, so a later field of the same name gets a number other than its
// own: for A, B, a the third one gives 0, not 2.
bool TDbfTable::FieldNamesRepeat() const {
  for (std::size_t i = 0; i < fields_.size(); ++i)
    if (FieldIndex(fields_[i].name) != static_cast<int>(i)) return true;
  return false;
}

// Until the rename the old table file keeps its content, and a failure after the new file is
// created goes through fail, which removes it. fields may be fields_ itself, as in Pack, so it
// must not be read once fields_ has been assigned.
TDbfResult TDbfTable::Rewrite(const std::vector<TDbfField>& fields, bool dropDeleted) {
  if (readOnly_) return TDbfResult::kReadOnly;
  // The new records are filled by field name, so a repeated name would copy one field's bytes
  // into the other (and a shorter one would shift every field after it).
  if (FieldNamesRepeat()) return TDbfResult::kRepeatedField;
  std::uint32_t recordLength = 1;
  bool hasMemo = false;
  for (const TDbfField& f : fields) {
    recordLength += f.length;
    hasMemo = hasMemo || IsMemo(f.type);
  }
  if (fields.empty() || fields.size() > kMaxFields || recordLength > kMaxRecordLength) return TDbfResult::kBadValue;
  if (hasMemo) {
    // Memo fields are carried over as block numbers, so the memo file stays as it is, including
    // the blocks of records that are dropped.
    TDbfResult memo = OpenMemo(true);
    if (memo != TDbfResult::kOk) return memo;
  }
  std::string temp = path_ + ".kvnew";
  FileCalls().unlink(AT_FDCWD, temp.c_str(), 0);  // a leftover of a crashed rewrite
  int fd = FileCalls().open(AT_FDCWD, temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return TDbfResult::kIo;
  auto fail = [&](TDbfResult r) {
    FileCalls().close(fd);
    FileCalls().unlink(AT_FDCWD, temp.c_str(), 0);
    return r;
  };
  // 32 bytes, 32 for each field and one for the end mark: 3 fields give 129.
  std::uint32_t headerLength = 32u * static_cast<std::uint32_t>(fields.size()) + 33u;
  std::string header(headerLength, '\0');
  unsigned char old[32];
  if (!ReadAt(fd_, old, 32, 0)) return fail(TDbfResult::kDamaged);
  // Keeps the date, the code page and the other bytes that do not depend on the layout; those that
  // do are set below.
  std::memcpy(header.data(), old, 32);
  auto* h = reinterpret_cast<unsigned char*>(header.data());
  h[0] = hasMemo ? kVersionMemo : (version_ == kVersionMemo ? kVersionPlain : version_);
  Put16(h + 8, headerLength);
  Put16(h + 10, recordLength);
  std::uint32_t offset = 1;
  // The offsets passed in may belong to the old layout, or be unset for a new field, so they are
  // computed anew in a copy.
  std::vector<TDbfField> placed = fields;
  for (std::size_t i = 0; i < placed.size(); ++i) {
    unsigned char* d = h + 32 + 32 * i;
    std::memcpy(d, placed[i].name.data(), std::min<std::size_t>(placed[i].name.size(), 10));
    d[11] = static_cast<unsigned char>(placed[i].type);
    d[16] = placed[i].length;
    d[17] = placed[i].decimals;
    placed[i].offset = offset;
    offset += placed[i].length;
  }
  h[headerLength - 1] = kEndOfDescriptors;
  std::string body;
  std::uint32_t kept = 0;
  std::string record;
  for (std::uint32_t n = 1; n <= count_; ++n) {
    TDbfResult r = ReadRecord(n, record);
    if (r != TDbfResult::kOk) return fail(r);
    if (dropDeleted && record[0] == '*') continue;
    std::string out(recordLength, ' ');
    out[0] = record[0];
    for (const TDbfField& f : placed) {
      // A field the old table does not have stays blank; that is how AddField gets its empty
      // column.
      int from = FieldIndex(f.name);
      if (from >= 0) {
        const TDbfField& src = fields_[static_cast<std::size_t>(from)];
        out.replace(f.offset, f.length, record, src.offset, std::min(src.length, f.length));
      }
    }
    body += out;
    ++kept;
    if (body.size() >= (1u << 20)) {
      if (!WriteAll(fd, body.data(), body.size())) return fail(TDbfResult::kIo);
      body.clear();
    }
  }
  body.push_back(static_cast<char>(kEndOfFile));
  Put32(h + 4, kept);
  if (FileCalls().pwrite(fd, header.data(), header.size(), 0) != static_cast<ssize_t>(header.size()) ||
      lseek(fd, headerLength, SEEK_SET) < 0)
    return fail(TDbfResult::kIo);
  if (!WriteAll(fd, body.data(), body.size())) return fail(TDbfResult::kIo);
  // The new file is locked before it takes over the table's name, so a process that opens this
  // name afterwards meets the lock. The fsync precedes the rename so that the name does not lead
  // to data still waiting to be written.
  if (FileCalls().fsync(fd) != 0 || !Lock(fd, true)) return fail(TDbfResult::kIo);
  if (FileCalls().rename(temp.c_str(), path_.c_str()) != 0) return fail(TDbfResult::kIo);
  // From here on the new file is the table. Closing the old descriptor gives up the old lock, and
  // the members below take on the new layout.
  Close(fd_);
  fd_ = fd;
  version_ = h[0];
  count_ = kept;
  headerLength_ = static_cast<std::uint16_t>(headerLength);
  recordLength_ = static_cast<std::uint16_t>(recordLength);
  fields_ = std::move(placed);
  // Tags without a field go first, because SaveTags uses the result of FieldIndex as an index
  // without checking it. The others are rebuilt, since dropped records shift the numbers: with
  // record 2 gone, 3 becomes 2.
  for (auto it = tags_.begin(); it != tags_.end();) it = FieldIndex(it->first) < 0 ? tags_.erase(it) : std::next(it);
  TDbfResult r = RebuildTags();
  return r == TDbfResult::kOk ? SaveTags() : r;
}

TDbfResult TDbfTable::Pack() { return Rewrite(fields_, true); }

// Deleted records are kept, so the record numbers do not change. The name limit of 10 leaves a NUL
// in the 11-byte slot.
TDbfResult TDbfTable::AddField(const TDbfField& field) {
  if (readOnly_) return TDbfResult::kReadOnly;
  if (FieldNamesRepeat()) return TDbfResult::kRepeatedField;
  if (field.name.empty() || field.name.size() > 10 || field.length == 0 || FieldIndex(field.name) >= 0)
    return TDbfResult::kBadValue;
  std::vector<TDbfField> fields = fields_;
  fields.push_back(field);
  return Rewrite(fields, false);
}

// O_EXCL keeps an existing file from being replaced. The record count is 0 through the zero-filled
// header.
TDbfResult TDbfTable::Create(const std::string& path, const std::vector<TDbfField>& fields) {
  std::uint32_t recordLength = 1;
  bool hasMemo = false;
  for (const TDbfField& f : fields) {
    if (f.name.empty() || f.name.size() > 10 || f.length == 0) return TDbfResult::kBadValue;
    recordLength += f.length;
    hasMemo = hasMemo || IsMemo(f.type);
  }
  if (fields.empty() || fields.size() > kMaxFields || recordLength > kMaxRecordLength) return TDbfResult::kBadValue;
  for (std::size_t i = 0; i < fields.size(); ++i)
    for (std::size_t j = 0; j < i; ++j)
      if (Upper(fields[i].name) == Upper(fields[j].name)) return TDbfResult::kRepeatedField;
  int fd = FileCalls().open(AT_FDCWD, path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return errno == EEXIST ? TDbfResult::kExists : TDbfResult::kIo;
  std::uint32_t headerLength = 32u * static_cast<std::uint32_t>(fields.size()) + 33u;
  std::string header(headerLength, '\0');
  auto* h = reinterpret_cast<unsigned char*>(header.data());
  std::time_t now = std::time(nullptr);
  std::tm tm {};
  localtime_r(&now, &tm);
  h[0] = hasMemo ? kVersionMemo : kVersionPlain;
  // tm_year counts from 1900, so 2024 is stored as 124; tm_mon counts from 0.
  h[1] = static_cast<unsigned char>(tm.tm_year);
  h[2] = static_cast<unsigned char>(tm.tm_mon + 1);
  h[3] = static_cast<unsigned char>(tm.tm_mday);
  Put16(h + 8, headerLength);
  Put16(h + 10, recordLength);
  h[29] = kDbfCodePage852;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    unsigned char* d = h + 32 + 32 * i;
    std::memcpy(d, fields[i].name.data(), fields[i].name.size());
    d[11] = static_cast<unsigned char>(fields[i].type);
    d[16] = fields[i].length;
    d[17] = fields[i].decimals;
  }
  h[headerLength - 1] = kEndOfDescriptors;
  header.push_back(static_cast<char>(kEndOfFile));
  bool ok = WriteAll(fd, header.data(), header.size()) && FileCalls().fsync(fd) == 0;
  FileCalls().close(fd);
  if (!ok) {
    FileCalls().unlink(AT_FDCWD, path.c_str(), 0);
    return TDbfResult::kIo;
  }
  if (hasMemo) {
    std::unique_ptr<TDbfTable> table;
    // Opening the new table lets OpenMemo create the memo file under the table's lock; both are
    // closed again on return.
    TDbfResult r = Open(path, false, table);
    if (r == TDbfResult::kOk) r = table->OpenMemo(true);
    return r;
  }
  return TDbfResult::kOk;
}

// Neither target may exist beforehand. The index file is not copied; EnsureTag can build the tags
// again in the copy.
TDbfResult TDbfTable::Copy(const std::string& from, const std::string& to) {
  auto copyFile = [](const std::string& source, const std::string& target) {
    int in = FileCalls().open(AT_FDCWD, source.c_str(), O_RDONLY | O_CLOEXEC, 0);
    if (in < 0) return errno == ENOENT ? TDbfResult::kNotFound : TDbfResult::kIo;
    int out = FileCalls().open(AT_FDCWD, target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (out < 0) {
      FileCalls().close(in);
      return errno == EEXIST ? TDbfResult::kExists : TDbfResult::kIo;
    }
    char buffer[65536];
    bool ok = true;
    for (;;) {
      ssize_t n = FileCalls().read(in, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        ok = n == 0;
        break;
      }
      if (!WriteAll(out, buffer, static_cast<std::size_t>(n))) {
        ok = false;
        break;
      }
    }
    ok = ok && FileCalls().fsync(out) == 0;
    FileCalls().close(in);
    FileCalls().close(out);
    if (!ok) FileCalls().unlink(AT_FDCWD, target.c_str(), 0);
    return ok ? TDbfResult::kOk : TDbfResult::kIo;
  };
  TDbfResult r = copyFile(from, to);
  if (r != TDbfResult::kOk) return r;
  std::string memo = MemoPath(from);
  if (access(memo.c_str(), F_OK) == 0) {
    r = copyFile(memo, MemoPath(to));
    // The copy would lack its memos, so the table file copied just before is removed again.
    if (r != TDbfResult::kOk) FileCalls().unlink(AT_FDCWD, to.c_str(), 0);
  }
  return r;
}

bool TDbfTable::HasTag(std::string_view field) const { return tags_.count(Upper(field)) > 0; }

std::vector<std::string> TDbfTable::TagNames() const {
  std::vector<std::string> names;
  for (const auto& entry : tags_) names.push_back(entry.first);
  return names;
}

// Memo fields are refused, as their bytes are only block numbers. In a table opened for reading
// the tag lives in memory alone.
TDbfResult TDbfTable::EnsureTag(std::string_view field) {
  int index = FieldIndex(field);
  if (index < 0 || IsMemo(fields_[static_cast<std::size_t>(index)].type)) return TDbfResult::kBadValue;
  std::string name = Upper(fields_[static_cast<std::size_t>(index)].name);
  if (tags_.count(name) > 0) return TDbfResult::kOk;
  // Adds an empty tag, which RebuildTags then fills together with the others.
  tags_[name];
  TDbfResult r = RebuildTags();
  if (r == TDbfResult::kOk && !readOnly_) r = SaveTags();
  return r;
}

// Must succeed before the table is changed: after a crash the byte on disk tells LoadTags that the
// index may lag behind. Later calls return at once until SaveTags clears the flag, so a series of
// changes costs one fsync here.
TDbfResult TDbfTable::MarkIndexUnfinished() {
  if (tags_.empty() || indexUnfinished_) return TDbfResult::kOk;
  std::string path = IndexPath(path_);
  int fd = FileCalls().open(AT_FDCWD, path.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW, 0);
  // If the index file cannot be opened, for example because there is none yet, SaveTags writes one
  // and the second try marks it.
  if (fd < 0) return SaveTags() == TDbfResult::kOk ? MarkIndexUnfinished() : TDbfResult::kIo;
  const char one = 1;
  bool ok = WriteAt(fd, &one, 1, kIndexUnfinishedAt) && FileCalls().fsync(fd) == 0;
  FileCalls().close(fd);
  if (!ok) return TDbfResult::kIo;
  indexUnfinished_ = true;
  return TDbfResult::kOk;
}

// Writes a complete new file and renames it over the marked one. One tag on a field of 8 bytes
// with 3 records takes 16 + 16 + 3 * (8 + 4) + 4 = 72 bytes.
TDbfResult TDbfTable::SaveTags() {
  if (readOnly_ || tags_.empty()) return TDbfResult::kOk;
  std::string bytes(kIndexHeader + kIndexTagEntry * tags_.size(), '\0');
  std::memcpy(bytes.data(), kIndexMagic, sizeof kIndexMagic);
  auto* h = reinterpret_cast<unsigned char*>(bytes.data());
  Put32(h + 8, count_);
  // Byte 12 keeps its 0 from the fill, which means finished.
  h[13] = static_cast<unsigned char>(tags_.size());
  std::size_t at = kIndexHeader;
  for (const auto& [name, tag] : tags_) {
    const TDbfField& field = fields_[static_cast<std::size_t>(FieldIndex(name))];
    std::memcpy(bytes.data() + at, name.data(), std::min<std::size_t>(name.size(), 10));
    h = reinterpret_cast<unsigned char*>(bytes.data());
    h[at + 11] = field.length;
    Put32(h + at + 12, static_cast<std::uint32_t>(tag.size()));
    at += kIndexTagEntry;
  }
  for (const auto& [name, tag] : tags_) {
    const TDbfField& field = fields_[static_cast<std::size_t>(FieldIndex(name))];
    for (const auto& [key, recNo] : tag) {
      std::string entry(field.length + 4u, '\0');
      // Short keys are filled up with NULs, so the entries of a tag are equally long and LoadTags
      // finds the key's end.
      entry.replace(0, std::min<std::size_t>(key.size(), field.length), key.substr(0, field.length));
      Put32(reinterpret_cast<unsigned char*>(entry.data()) + field.length, recNo);
      bytes += entry;
    }
  }
  unsigned char sum[4];
  Put32(sum, Checksum(bytes));
  bytes.append(reinterpret_cast<const char*>(sum), 4);
  std::string path = IndexPath(path_);
  std::string temp = path + ".kvnew";
  FileCalls().unlink(AT_FDCWD, temp.c_str(), 0);
  int fd = FileCalls().open(AT_FDCWD, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return TDbfResult::kIo;
  bool ok = WriteAll(fd, bytes.data(), bytes.size()) && FileCalls().fsync(fd) == 0;
  // close can report a write error too, so it is called in either case and its result counts.
  ok = FileCalls().close(fd) == 0 && ok;
  if (!ok || FileCalls().rename(temp.c_str(), path.c_str()) != 0) {
    FileCalls().unlink(AT_FDCWD, temp.c_str(), 0);
    return TDbfResult::kIo;
  }
  indexUnfinished_ = false;
  const char one = 1;
  // The table's header is touched last, when the index is in place. LoadTags does not look at this
  // byte.
  return WriteAt(fd_, &one, 1, 28) ? TDbfResult::kOk : TDbfResult::kIo;
}

// A table without an index file simply has no tags. An index that contradicts itself or the table
// is dropped whole, since a wrong entry would make Seek return a wrong record.
TDbfResult TDbfTable::LoadTags() {
  std::string path = IndexPath(path_);
  int fd = FileCalls().open(AT_FDCWD, path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW, 0);
  if (fd < 0) return TDbfResult::kOk;
  off_t size = FileSize(fd);
  std::string bytes;
  bool read = size >= static_cast<off_t>(kIndexHeader + 4) && size < (off_t(1) << 31);
  if (read) {
    bytes.resize(static_cast<std::size_t>(size));
    read = ReadAt(fd, bytes.data(), bytes.size(), 0);
  }
  FileCalls().close(fd);
  auto drop = [&] {
    tags_.clear();
    FileCalls().unlink(AT_FDCWD, path.c_str(), 0);
    return TDbfResult::kIndexDropped;
  };
  if (!read) return drop();
  const auto* h = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t body = bytes.size() - 4;
  // The record count ties the index to the table: one saved for a different number of records does
  // not fit.
  if (std::memcmp(h, kIndexMagic, sizeof kIndexMagic) != 0 || Get32(h + body) != Checksum({bytes.data(), body}) ||
      Get32(h + 8) != count_ || h[kIndexUnfinishedAt] != 0)
    return drop();
  std::size_t tagCount = h[13];
  std::size_t at = kIndexHeader + kIndexTagEntry * tagCount;
  if (at > body) return drop();
  for (std::size_t i = 0; i < tagCount; ++i) {
    const unsigned char* e = h + kIndexHeader + kIndexTagEntry * i;
    std::string name(reinterpret_cast<const char*>(e), strnlen(reinterpret_cast<const char*>(e), 10));
    int index = FieldIndex(name);
    if (index < 0 || fields_[static_cast<std::size_t>(index)].length != e[11] || tags_.count(name) > 0) return drop();
    std::uint32_t keys = Get32(e + 12);
    std::size_t length = e[11];
    // Dividing avoids an overflow with a wild key count. In the 72-byte example body is 68 and at
    // is 32, so there is room for (68 - 32) / 12 = 3 entries.
    if (keys > count_ || (body - at) / (length + 4) < keys) return drop();
    auto& tag = tags_[name];
    for (std::uint32_t k = 0; k < keys; ++k, at += length + 4) {
      std::uint32_t recNo = Get32(h + at + length);
      if (recNo < 1 || recNo > count_) return drop();
      tag.emplace(std::string(bytes.data() + at, strnlen(bytes.data() + at, length)), recNo);
    }
  }
  // Bytes left over mean that the tag entries do not describe the file, so it is dropped as well.
  return at == body ? TDbfResult::kOk : drop();
}

// Deleted records are indexed like the rest, because Seek decides about them at the time of the
// search.
TDbfResult TDbfTable::RebuildTags() {
  for (auto& entry : tags_) entry.second.clear();
  if (tags_.empty()) return TDbfResult::kOk;
  std::string all;
  std::string record;
  for (std::uint32_t n = 1; n <= count_; ++n) {
    TDbfResult r = ReadRecord(n, record);
    if (r != TDbfResult::kOk) return r;
    TagAdd(n, record);
  }
  return TDbfResult::kOk;
}

// Finds the lowest matching record number that is not deleted, or the lowest of all with
// showDeleted_. kBadValue means the field has no tag, so EnsureTag or a loaded index must come
// first. The key has to be in CP852 and without leading spaces for a number, as FieldKey stores
// it.
TDbfResult TDbfTable::Seek(std::string_view field, std::string_view key, std::uint32_t& recNo) {
  auto tag = tags_.find(Upper(field));
  if (tag == tags_.end()) return TDbfResult::kBadValue;
  auto range = tag->second.equal_range(TrimRight(key));
  for (auto it = range.first; it != range.second; ++it) {
    bool deleted = false;
    // The tag does not know about deletion, so each candidate's mark is read from the table.
    if (!showDeleted_ && (IsDeleted(it->second, deleted) != TDbfResult::kOk || deleted)) continue;
    recNo = it->second;
    return TDbfResult::kOk;
  }
  return TDbfResult::kNoRecord;
}

}  // namespace kv::platform::dbase
