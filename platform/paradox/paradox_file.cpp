/*
 * Reads and writes Paradox tables directly in their files: a header block, then data blocks linked
 * into a chain, each holding records of one fixed size. Opening checks the header and fills a
 * TParadoxFile; a record position and a field cursor then together name the bytes of a value,
 * which is converted between its stored form and text. Reads pass through blocks cached in the
 * TParadoxFile, and a write drops them. Appending and deleting change records and links first,
 * write the header after them, and adjust file.recordCount only when that has succeeded.
 */
#include "platform/paradox/paradox_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>

#include "platform/files/file_calls.h"
#include "platform/files/files.h"

namespace kv::platform::paradox {

namespace {

// Header offsets.
constexpr std::int32_t kRecordSizeAt = 0x00;
constexpr std::int32_t kHeaderSizeAt = 0x02;
constexpr std::int32_t kBlockSizeAt = 0x05;  // the block size in KB
constexpr std::int32_t kRecordCountAt = 0x06;
constexpr std::int32_t kBlocksInUseAt = 0x0A;
constexpr std::int32_t kBlocksInFileAt = 0x0C;
constexpr std::int32_t kFirstBlockAt = 0x0E;
constexpr std::int32_t kLastBlockAt = 0x10;
constexpr std::int32_t kFieldCountAt = 0x21;
constexpr std::int32_t kGrowCountAt = 0x3A;
constexpr std::int32_t kVersionProbeAt = 88;
constexpr std::int32_t kHeaderLength35 = 88;
constexpr std::int32_t kHeaderLength4 = 120;
constexpr std::int32_t kNamesAfterFields = 83;
constexpr std::int32_t kStoredNameLimit = 24;
constexpr std::size_t kShownNameLimit = 25;
// Day number of 1 January 1900; a date up to it reads as blank.
constexpr std::int32_t kDay19000101 = 693596;

void (*seekHook)() = nullptr;
// One counter for all files of the process. WriteAt raises it before it tries anything, so a
// failed write counts too, and a creating raw open raises it as well.
std::atomic<std::uint64_t> writeGeneration{0};

// Header and link words are little-endian: the bytes 34 12 give 0x1234. Field values are stored
// the other way round, through StoreBigEndian.
std::uint16_t PdxGet16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
void PdxPut16(unsigned char* p, std::uint32_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
}
const unsigned char* Bytes(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }
unsigned char* Bytes(std::string& s) { return reinterpret_cast<unsigned char*>(s.data()); }

// The hook runs before every attempt, also one that is then refused; lastSeek changes only on
// success. The reads below depend on the file position set here.
bool SeekTo(TParadoxFile& file, std::int64_t offset) {
  if (seekHook != nullptr) seekHook();
  if (offset < 0 || lseek(file.fd, offset, SEEK_SET) != offset) return false;
  file.lastSeek = static_cast<std::int32_t>(offset);
  return true;
}

// Reads past the cache. A short read is continued, and reaching the end of the file before n bytes
// gives false, with the buffer possibly partly filled.
bool ReadThrough(TParadoxFile& file, std::int64_t offset, void* buffer, std::size_t n) {
  if (file.fd < 0 || !SeekTo(file, offset)) return false;
  auto* out = static_cast<char*>(buffer);
  while (n > 0) {
    ssize_t got = FileCalls().read(file.fd, out, n);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    out += got;
    n -= static_cast<std::size_t>(got);
  }
  return true;
}

// A blockAt of -1 means that no block is held. The whole range must fit, so a read that crosses a
// block's end does not match.
bool InBlock(const TParadoxFile& file, std::int64_t offset, std::size_t n) {
  return file.blockAt >= 0 && offset >= file.blockAt &&
         offset + static_cast<std::int64_t>(n) <= file.blockAt + static_cast<std::int64_t>(file.block.size());
}

// A read within one block is served from that block, read whole (or up to the file's end) once.
bool ReadAt(TParadoxFile& file, std::int64_t offset, void* buffer, std::size_t n) {
  if (file.fd >= 0 && offset >= 0 && !InBlock(file, offset, n) && n <= static_cast<std::size_t>(kParadoxBlockSize)) {
    const std::int64_t start = offset - offset % kParadoxBlockSize;
    // The held block is given up before another is looked for. A hit in keptBlocks is copied from
    // there and leaves it given up; a kept block too short for the range falls through to
    // ReadThrough.
    file.blockAt = -1;
    const auto kept = file.keptBlocks.find(start);
    if (kept != file.keptBlocks.end()) {
      const std::int64_t within = offset - start;
      if (within + static_cast<std::int64_t>(n) <= static_cast<std::int64_t>(kept->second.size())) {
        std::memcpy(buffer, kept->second.data() + within, n);
        return true;
      }
    } else if (SeekTo(file, start)) {
      file.block.resize(kParadoxBlockSize);
      std::size_t have = 0;
      while (have < file.block.size()) {
        const ssize_t got = FileCalls().read(file.fd, file.block.data() + have, file.block.size() - have);
        if (got < 0 && errno == EINTR) continue;
        // The end of the file and a read error both leave a short block. If the range is not
        // covered by it, ReadThrough below tries again and decides the result.
        if (got <= 0) break;
        have += static_cast<std::size_t>(got);
      }
      file.block.resize(have);
      file.blockAt = start;
      if (file.keptBlocks.size() < file.keptBlockLimit) file.keptBlocks.emplace(start, file.block);
    }
  }
  if (file.fd >= 0 && InBlock(file, offset, n)) {
    std::memcpy(buffer, file.block.data() + (offset - file.blockAt), n);
    return true;
  }
  return ReadThrough(file, offset, buffer, n);
}

// Both the held block and the kept ones go before the write, even if it then fails, because part
// of the bytes may already have reached the file and the cache would show the old ones.
bool WriteAt(TParadoxFile& file, std::int64_t offset, const void* buffer, std::size_t n) {
  file.blockAt = -1;
  file.keptBlocks.clear();
  ++writeGeneration;
  if (file.fd < 0 || !SeekTo(file, offset)) return false;
  const auto* in = static_cast<const char*>(buffer);
  while (n > 0) {
    // pwrite takes its own offset, so after a partial write the buffer, the count and the offset
    // must all move on together.
    ssize_t put = FileCalls().pwrite(file.fd, in, n, offset);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    in += put;
    n -= static_cast<std::size_t>(put);
    offset += put;
  }
  return true;
}

bool ReadWord(TParadoxFile& file, std::int64_t offset, std::int16_t& value) {
  unsigned char b[2];
  if (!ReadAt(file, offset, b, 2)) return false;
  value = static_cast<std::int16_t>(PdxGet16(b));
  return true;
}

bool WriteWord(TParadoxFile& file, std::int64_t offset, std::int32_t value) {
  unsigned char b[2];
  PdxPut16(b, static_cast<std::uint32_t>(value));
  return WriteAt(file, offset, b, 2);
}

// The -1 of a failed fstat is below any size the callers compare with, so they treat it as a file
// that is too short.
std::int64_t FileSize(const TParadoxFile& file) {
  struct stat st {};
  if (fstat(file.fd, &st) != 0) return -1;
  return st.st_size;
}

int OpenFd(std::string_view name, bool readOnly) {
  std::string path;
  if (ResolvePath(name, path) != 0) return -1;
  return FileCalls().open(AT_FDCWD, path.c_str(), (readOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC, 0);
}

// The fixed part of the header, read whole and written whole.
struct THeader {
  std::string bytes;
  std::int16_t Word(std::int32_t at) const { return static_cast<std::int16_t>(PdxGet16(Bytes(bytes) + at)); }
  void SetWord(std::int32_t at, std::int32_t v) { PdxPut16(Bytes(bytes) + at, static_cast<std::uint32_t>(v)); }
};

// Read anew for each change to the table. file.header is a copy from the time of opening and
// serves the field names and types; its counts are not kept up to date.
bool ReadHeader(TParadoxFile& file, THeader& h) {
  h.bytes.assign(static_cast<std::size_t>(file.headerLength), '\0');
  return ReadAt(file, 0, h.bytes.data(), h.bytes.size());
}

bool WriteHeader(TParadoxFile& file, const THeader& h) { return WriteAt(file, 0, h.bytes.data(), h.bytes.size()); }

std::int64_t BlockStart(std::int32_t block) { return static_cast<std::int64_t>(block) * kParadoxBlockSize; }

// Records are numbered from 1 and do not span blocks. With 10 records to a block, record 25 has k
// = 2 and slot 4: it lies past the header, two whole blocks, one block header and four records.
// Needs recordsPerBlock above 0.
std::int64_t RecordOffset(const TParadoxFile& file, std::int32_t n) {
  const std::int32_t k = (n - 1) / file.recordsPerBlock;
  return file.headerSize + BlockStart(k) + kParadoxBlockHeader +
         static_cast<std::int64_t>((n - 1) - k * file.recordsPerBlock) * file.recordSize;
}

// An offset outside the header reads as 0, which ends a name, so a cursor that has run too far
// yields empty data instead of reading beyond the buffer.
std::uint8_t HeaderByte(const TParadoxFile& file, std::int32_t at) {
  return at >= 0 && static_cast<std::size_t>(at) < file.header.size() ? static_cast<std::uint8_t>(file.header[at]) : 0;
}

// The stored name at offset: up to its zero byte, bounded by the header.
std::int32_t StoredNameEnd(const TParadoxFile& file, std::int32_t at) {
  const auto size = static_cast<std::int32_t>(file.header.size());
  while (at < size && file.header[at] != '\0') ++at;
  return at;
}

// At most 24 stored characters are looked at and spaces are dropped, so a stored "Post Code"
// becomes "PostCode". Names passed to FindParadoxField have to be in that shortened form.
void ReadFieldAtCursor(const TParadoxFile& file, TParadoxField& c) {
  c.type = HeaderByte(file, c.typeOffset);
  c.size = HeaderByte(file, c.typeOffset + 1);
  c.name.clear();
  for (std::int32_t i = 0; i < kStoredNameLimit; ++i) {
    const std::uint8_t ch = HeaderByte(file, c.nameOffset + i);
    if (ch == 0) break;
    if (ch != ' ' && c.name.size() < kShownNameLimit) c.name.push_back(static_cast<char>(ch));
  }
}

// Zero bytes are stripped along with spaces because ReadParadoxValue pads numbers with them in
// front; its padded text can thus be parsed again.
std::string Trimmed(std::string_view text) {
  std::size_t a = 0, b = text.size();
  while (a < b && (text[a] == ' ' || text[a] == '\0')) ++a;
  while (b > a && (text[b - 1] == ' ' || text[b - 1] == '\0')) --b;
  return std::string(text.substr(a, b - a));
}

// The whole trimmed text must be a number: "12x" gives false, though value may already hold 12, so
// callers may use value only after true. from_chars takes no leading plus sign, hence the skip.
bool ParseInt(std::string_view text, std::int32_t& value) {
  const std::string t = Trimmed(text);
  if (t.empty()) return false;
  const char* first = t.data();
  if (*first == '+') ++first;
  auto [end, ec] = std::from_chars(first, t.data() + t.size(), value);
  return ec == std::errc() && end == t.data() + t.size();
}

// The fixed format accepts no exponent: in "1e5" the parse stops at the "e" and the result is
// false. The check for a finite value also turns away "inf" and "nan".
bool ParseReal(std::string_view text, double& value) {
  std::string t = Trimmed(text);
  if (t.empty()) return false;
  const char* first = t.data();
  if (*first == '+') ++first;
  auto [end, ec] = std::from_chars(first, t.data() + t.size(), value, std::chars_format::fixed);
  return ec == std::errc() && end == t.data() + t.size() && std::isfinite(value);
}

// The highest byte goes first, so that stored values compare byte by byte in the order of their
// numbers once the sign bit has been dealt with by the caller.
void StoreBigEndian(unsigned char* out, std::uint64_t v, int n) {
  for (int i = n - 1; i >= 0; --i) {
    out[i] = static_cast<unsigned char>(v);
    v >>= 8;
  }
}

std::uint64_t LoadBigEndian(const unsigned char* in, int n) {
  std::uint64_t v = 0;
  for (int i = 0; i < n; ++i) v = (v << 8) | in[i];
  return v;
}

std::string TwoDigits(int v) { return (v < 10 ? "0" : "") + std::to_string(v); }

// Cuts a number text after the second character that follows its first ".".
std::string CutAfterTwoDecimals(std::string text) {
  // "12.345" has its point at 2 and is cut to five characters, "12.34"; the digits are dropped,
  // not rounded.
  const std::size_t dot = text.find('.');
  if (dot != std::string::npos && text.size() > dot + 3) text.resize(dot + 3);
  return text;
}

}  // namespace

void SetParadoxSeekHook(void (*hook)()) { seekHook = hook; }

// ---- Opening -----------------------------------------------------------------------------------

int DetectParadoxVersion(std::string_view tableName) {
  // The name comes without its extension here, while the open functions take file.name as it is. A
  // file that cannot be opened and one too short to hold the probed byte both give -1.
  TParadoxFile probe;
  probe.fd = OpenFd(std::string(tableName) + ".db", true);
  if (probe.fd < 0) return -1;
  unsigned char b = 0;
  const bool read = ReadAt(probe, kVersionProbeAt, &b, 1);
  FileCalls().close(probe.fd);
  if (!read) return -1;
  switch (b) {
    case 1: case 2: case 3: case 5: case 6: case 8:
      return kParadoxVersion35;
    default:
      return kParadoxVersion4;
  }
}

// Any table already open in file is closed first. On failure the descriptor is closed again, but
// members filled up to then keep their values, so they may be relied on only after kOk.
TParadoxResult OpenParadoxTableChecked(TParadoxFile& file, bool readOnly) {
  CloseParadoxTable(file);
  file.blockAt = -1;
  file.fd = OpenFd(file.name, readOnly);
  if (file.fd < 0) return TParadoxResult::kNotFound;
  auto fail = [&](TParadoxResult r) {
    CloseParadoxTable(file);
    return r;
  };
  const std::int64_t size = FileSize(file);
  if (size < kParadoxBlockSize) return fail(TParadoxResult::kDamaged);
  file.header.assign(kParadoxBlockSize, '\0');
  if (!ReadAt(file, 0, file.header.data(), file.header.size())) return fail(TParadoxResult::kIo);
  const unsigned char* h = Bytes(file.header);
  const std::uint8_t probe = h[kVersionProbeAt];
  const bool v35 = probe == 1 || probe == 2 || probe == 3 || probe == 5 || probe == 6 || probe == 8;
  file.version = v35 ? kParadoxVersion35 : kParadoxVersion4;
  file.headerLength = v35 ? kHeaderLength35 : kHeaderLength4;
  file.recordSize = static_cast<std::int16_t>(PdxGet16(h + kRecordSizeAt));
  file.headerSize = PdxGet16(h + kHeaderSizeAt);
  // The count is a signed word: a stored value above 32767 turns negative here and is refused as
  // damaged below.
  file.recordCount = static_cast<std::int16_t>(PdxGet16(h + kRecordCountAt));
  file.fieldCount = h[kFieldCountAt];
  // A record size of 0 or beyond a block, another header or block size, or a field list that
  // leaves the header would divide by zero or read past the file later.
  if (file.recordSize <= 0 || file.recordSize > kParadoxBlockSize - kParadoxBlockHeader ||
      file.headerSize != kParadoxBlockSize || h[kBlockSizeAt] != kParadoxBlockSize / 1024 || file.fieldCount == 0) {
    return fail(TParadoxResult::kDamaged);
  }
  file.recordsPerBlock = (kParadoxBlockSize - kParadoxBlockHeader) / file.recordSize;
  file.firstRecordOffset = file.headerSize + kParadoxBlockHeader;
  // With 3 fields and the 120-byte header the names start at 120 + 18 + 83 = 221; with the 88-byte
  // header, at 189.
  file.namesStart = file.headerLength + 6 * file.fieldCount + kNamesAfterFields;
  if (file.namesStart >= kParadoxBlockSize) return fail(TParadoxResult::kDamaged);
  std::int32_t at = file.namesStart, sizes = 0;
  for (int i = 0; i < file.fieldCount; ++i) {
    // Walks the names as the field cursor will later do, so that each one is known to end inside
    // the header, and adds up the size byte of each field's two-byte entry.
    at = StoredNameEnd(file, at);
    if (at >= kParadoxBlockSize) return fail(TParadoxResult::kDamaged);
    ++at;
    sizes += h[file.headerLength + 2 * i + 1];
  }
  // Fields beyond the record would be written over the next record.
  if (sizes > file.recordSize) return fail(TParadoxResult::kDamaged);
  // Counts beyond the file: every record and the last block in use lie inside it.
  const std::int16_t inUse = static_cast<std::int16_t>(PdxGet16(h + kBlocksInUseAt));
  if (file.recordCount < 0 || inUse < 0 || BlockStart(inUse) + kParadoxBlockSize > size) {
    return fail(TParadoxResult::kDamaged);
  }
  if (file.recordCount > 0 && RecordOffset(file, file.recordCount) + file.recordSize > size) {
    return fail(TParadoxResult::kDamaged);
  }
  return TParadoxResult::kOk;
}

int OpenParadoxTable(TParadoxFile& file, bool readOnly) {
  return OpenParadoxTableChecked(file, readOnly) == TParadoxResult::kOk ? 0 : 1;
}

// May be called on a file that is already closed. Cached blocks must go too, or a later open could
// serve bytes of another file; the header and the counts are left as they were.
void CloseParadoxTable(TParadoxFile& file) {
  if (file.fd >= 0) FileCalls().close(file.fd);
  file.fd = -1;
  file.blockAt = -1;
  file.keptBlocks.clear();
}

// Opens without looking at a header, so recordSize, recordCount and the field data are not set;
// only the byte functions and the size are meant for such a file. With create, existing contents
// are cut to nothing.
TParadoxResult OpenParadoxRawFile(TParadoxFile& file, bool create) {
  CloseParadoxTable(file);
  std::string path;
  if (ResolvePath(file.name, path) != 0) return TParadoxResult::kNotFound;
  const int flags = O_RDWR | O_CLOEXEC | (create ? O_CREAT | O_TRUNC : 0);
  if (create) ++writeGeneration;
  file.fd = FileCalls().open(AT_FDCWD, path.c_str(), flags, 0644);
  return file.fd >= 0 ? TParadoxResult::kOk : TParadoxResult::kNotFound;
}

bool ReadParadoxBytes(TParadoxFile& file, std::int64_t offset, void* buffer, std::size_t n) {
  return ReadAt(file, offset, buffer, n);
}

bool WriteParadoxBytes(TParadoxFile& file, std::int64_t offset, const void* buffer, std::size_t n) {
  return WriteAt(file, offset, buffer, n);
}

std::int64_t ParadoxFileSize(const TParadoxFile& file) { return file.fd >= 0 ? FileSize(file) : -1; }

namespace {

// Device and inode tell a file replaced under the same name from the old one, and the two times
// catch a rewrite that keeps the size. Seconds and nanoseconds are joined in one number: 5 s and
// 20 ns give 5000000020.
TParadoxFileStamp ParadoxStampFromStat(const struct stat& st) {
  TParadoxFileStamp s;
  s.device = st.st_dev;
  s.inode = st.st_ino;
  s.size = st.st_size;
  s.modifiedNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  s.changedNs = static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
  return s;
}

}  // namespace

bool ParadoxFileStampOf(const TParadoxFile& file, TParadoxFileStamp& stamp) {
  struct stat st {};
  if (file.fd < 0 || fstat(file.fd, &st) != 0) return false;
  stamp = ParadoxStampFromStat(st);
  return true;
}

// The name as given is tried first: the case-free lookup costs a further call, which the
// kept table's check on every keyed read would pay.
bool ParadoxFileStampAt(std::string_view name, TParadoxFileStamp& stamp) {
  std::string path = SystemForm(name);
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 && (ResolvePath(name, path) != 0 || stat(path.c_str(), &st) != 0)) return false;
  stamp = ParadoxStampFromStat(st);
  return true;
}

std::uint64_t ParadoxWriteGeneration() { return writeGeneration.load(std::memory_order_relaxed); }

// Takes a new descriptor but keeps the parsed header and the cached blocks, which is right only
// while the stamp matches. The stamp is taken from the opened descriptor, so it describes the very
// file that will be read. On false everything cached is dropped and the table needs a full open.
bool ReopenUnchangedParadoxTable(TParadoxFile& file, const TParadoxFileStamp& stamp) {
  if (file.fd >= 0) FileCalls().close(file.fd);
  file.fd = FileCalls().open(AT_FDCWD, SystemForm(file.name).c_str(), O_RDWR | O_CLOEXEC, 0);
  if (file.fd < 0) file.fd = OpenFd(file.name, false);
  TParadoxFileStamp now;
  if (file.fd >= 0 && ParadoxFileStampOf(file, now) && now == stamp) return true;
  CloseParadoxTable(file);
  return false;
}

// ---- Records -----------------------------------------------------------------------------------

bool ParadoxRecordPosition(const TParadoxFile& file, std::int32_t number, TParadoxRecordPos& pos) {
  // A number out of range leaves pos untouched, so a loop that ends at the last record still has
  // that record's position.
  if (number < 1 || number > file.recordCount || file.recordsPerBlock <= 0) return false;
  pos.offset = static_cast<std::int32_t>(RecordOffset(file, number));
  pos.offset2 = pos.offset;
  pos.number = static_cast<std::int16_t>(number);
  return true;
}

bool FirstParadoxRecord(const TParadoxFile& file, TParadoxRecordPos& pos) { return ParadoxRecordPosition(file, 1, pos); }

bool NextParadoxRecord(const TParadoxFile& file, TParadoxRecordPos& pos) {
  // The step goes by number, not by offset, so an offset that ReadParadoxValue has moved does not
  // affect the next position.
  return ParadoxRecordPosition(file, pos.number + 1, pos);
}

// Adds a record of zero bytes after the last one and returns its position; the values are written
// afterwards. The header is written last, so the new count appears in the file only once the
// record and its links are in place.
TParadoxResult AppendParadoxRecord(TParadoxFile& file, TParadoxRecordPos& pos) {
  if (file.fd < 0 || file.recordsPerBlock <= 0) return TParadoxResult::kIo;
  if (file.recordCount >= kParadoxMaxRecords) return TParadoxResult::kTableFull;
  const std::int32_t n = file.recordCount + 1;
  const std::int32_t block = (n - 1) / file.recordsPerBlock + 1;
  const std::int64_t p = RecordOffset(file, n);
  THeader h;
  if (!ReadHeader(file, h)) return TParadoxResult::kIo;
  const std::int32_t inUse = h.Word(kBlocksInUseAt);
  const std::int32_t inFile = h.Word(kBlocksInFileAt);
  // The record lies in the last block in use or opens the one after it; anything else is a chain
  // that does not match the count.
  if (block != inUse && block != inUse + 1) return TParadoxResult::kDamaged;
  const bool newBlock = block == inUse + 1;
  const std::string blank(static_cast<std::size_t>(file.recordSize), '\0');
  if (newBlock) {
    // A block that left the chain in an earlier deletion is still in the file and is used again.
    // New space is written only if the header counts no spare block or the file is too short to
    // hold it.
    const bool grows = inUse >= inFile || FileSize(file) < BlockStart(block) + kParadoxBlockSize;
    if (grows) {
      const std::string zeros(kParadoxBlockSize, '\0');
      if (!WriteAt(file, BlockStart(block), zeros.data(), zeros.size())) return TParadoxResult::kIo;
      if (inUse >= inFile) {
        h.SetWord(kBlocksInFileAt, inFile + 1);
        h.SetWord(kGrowCountAt, h.Word(kGrowCountAt) + 1);
      }
    }
    // The link words are the next block, the previous block and the offset of the last record
    // within the block's data. One record gives 0 there, each further one adds recordSize, and an
    // empty block has -recordSize.
    unsigned char link[6];
    PdxPut16(link, 0);
    PdxPut16(link + 2, static_cast<std::uint32_t>(inUse));
    PdxPut16(link + 4, 0);
    if (!WriteAt(file, BlockStart(block), link, sizeof link)) return TParadoxResult::kIo;
    // A block used again still holds old records, so the slot is cleared before it counts as a
    // record.
    if (!WriteAt(file, p, blank.data(), blank.size())) return TParadoxResult::kIo;
    // The former last block now points to the new one. In an empty table inUse is 0 and there is
    // no block before it to link.
    if (inUse >= 1 && !WriteWord(file, BlockStart(inUse), block)) return TParadoxResult::kIo;
    h.SetWord(kBlocksInUseAt, block);
    h.SetWord(kLastBlockAt, block);
    // The chain of an empty table starts with its first block; other readers walk it from there.
    if (block == 1 && h.Word(kFirstBlockAt) == 0) h.SetWord(kFirstBlockAt, 1);
  } else {
    std::int16_t extra = 0;
    if (!WriteAt(file, p, blank.data(), blank.size())) return TParadoxResult::kIo;
    if (!ReadWord(file, BlockStart(inUse) + 4, extra) ||
        !WriteWord(file, BlockStart(inUse) + 4, extra + file.recordSize)) {
      return TParadoxResult::kIo;
    }
  }
  h.SetWord(kRecordCountAt, n);
  if (!WriteHeader(file, h)) return TParadoxResult::kIo;
  file.recordCount = static_cast<std::int16_t>(n);
  ParadoxRecordPosition(file, n, pos);
  return TParadoxResult::kOk;
}

// Takes back an append by lowering the count and the last block's word. It does not step to the
// block before, as DeleteParadoxRecord does, so the last block must still hold the last record, as
// it does right after AppendParadoxRecord.
TParadoxResult WithdrawLastParadoxRecord(TParadoxFile& file) {
  if (file.fd < 0 || file.recordCount <= 0) return TParadoxResult::kNoRecord;
  THeader h;
  if (!ReadHeader(file, h)) return TParadoxResult::kIo;
  const std::int32_t inUse = h.Word(kBlocksInUseAt);
  std::int16_t extra = 0;
  if (inUse >= 1 && (!ReadWord(file, BlockStart(inUse) + 4, extra) ||
                     !WriteWord(file, BlockStart(inUse) + 4, extra - file.recordSize))) {
    return TParadoxResult::kIo;
  }
  h.SetWord(kRecordCountAt, file.recordCount - 1);
  if (!WriteHeader(file, h)) return TParadoxResult::kIo;
  --file.recordCount;
  return TParadoxResult::kOk;
}

TParadoxResult CopyParadoxRecord(TParadoxFile& file, const TParadoxRecordPos& from, const TParadoxRecordPos& to) {
  std::string bytes(static_cast<std::size_t>(file.recordSize), '\0');
  if (!ReadAt(file, from.offset, bytes.data(), bytes.size())) return TParadoxResult::kIo;
  if (!WriteAt(file, to.offset, bytes.data(), bytes.size())) return TParadoxResult::kIo;
  return TParadoxResult::kOk;
}

TParadoxResult DeleteParadoxRecord(TParadoxFile& file, const TParadoxRecordPos& pos) {
  if (file.fd < 0 || pos.number < 1 || pos.number > file.recordCount) return TParadoxResult::kNoRecord;
  THeader h;
  if (!ReadHeader(file, h)) return TParadoxResult::kIo;
  TParadoxRecordPos last;
  ParadoxRecordPosition(file, file.recordCount, last);
  if (last.number != pos.number) {
    // Copied before any count falls: a failure after this leaves the last record in the table
    // twice instead of losing it.
    const TParadoxResult copied = CopyParadoxRecord(file, last, pos);
    if (copied != TParadoxResult::kOk) return copied;
  }
  const std::int32_t inUse = h.Word(kBlocksInUseAt);
  std::int16_t extra = 0;
  if (inUse >= 1) {
    if (!ReadWord(file, BlockStart(inUse) + 4, extra)) return TParadoxResult::kIo;
    // An emptied block stays in the chain until the next deletion. With 10 records to a block and
    // 11 in the table, the first deletion sets block 2 to -recordSize; the second finds that
    // value, takes block 2 out and lowers block 1.
    if (extra != -file.recordSize) {
      // The last block still holds a record: one fewer, and it stays the end of the chain.
      if (!WriteWord(file, BlockStart(inUse), 0) || !WriteWord(file, BlockStart(inUse) + 4, extra - file.recordSize)) {
        return TParadoxResult::kIo;
      }
    } else if (inUse > 1) {
      // The last block was already empty: it leaves the chain (it stays in the file) and the
      // block before it gives up the record.
      std::int16_t before = 0;
      if (!WriteWord(file, BlockStart(inUse - 1), 0) || !ReadWord(file, BlockStart(inUse - 1) + 4, before) ||
          !WriteWord(file, BlockStart(inUse - 1) + 4, before - file.recordSize)) {
        return TParadoxResult::kIo;
      }
      h.SetWord(kBlocksInUseAt, inUse - 1);
      h.SetWord(kLastBlockAt, inUse - 1);
    }
  }
  h.SetWord(kRecordCountAt, file.recordCount - 1);
  if (!WriteHeader(file, h)) return TParadoxResult::kIo;
  --file.recordCount;
  return TParadoxResult::kOk;
}

// ---- The field cursor --------------------------------------------------------------------------

bool FirstParadoxField(TParadoxFile& file, TParadoxField& cursor) {
  cursor.typeOffset = file.headerLength;
  cursor.nameOffset = file.namesStart;
  cursor.valueOffset = 0;
  ReadFieldAtCursor(file, cursor);
  return file.fieldCount > 0;
}

bool NextParadoxField(TParadoxFile& file, TParadoxField& cursor) {
  if (cursor.typeOffset >= file.headerLength + 2 * file.fieldCount) return false;
  cursor.nameOffset = StoredNameEnd(file, cursor.nameOffset) + 1;
  cursor.typeOffset += 2;
  // The size still belongs to the field being left, so it must be added before ReadFieldAtCursor
  // replaces it. Field sizes of 10, 4 and 8 give the value offsets 0, 10 and 14.
  cursor.valueOffset += cursor.size;
  ReadFieldAtCursor(file, cursor);
  return true;
}

bool PreviousParadoxField(TParadoxFile& file, TParadoxField& cursor) {
  // Just before nameOffset lies the zero that ends the previous name, so the search starts one
  // byte further back. With "Id" at 221 and "Name" at 224, going back from 229 starts at 227,
  // stops at the zero at 223 and gives 224.
  std::int32_t at = cursor.nameOffset - 2;
  while (at >= file.namesStart && HeaderByte(file, at) != 0) --at;
  cursor.nameOffset = std::max(at + 1, file.namesStart);
  if (cursor.typeOffset <= file.headerLength) {
    cursor.nameOffset = file.namesStart;
    return false;
  }
  cursor.typeOffset -= 2;
  ReadFieldAtCursor(file, cursor);
  // Here the size is that of the field just reached, so it is subtracted after the read: from
  // offset 14 back over a field of 4 to 10.
  cursor.valueOffset -= cursor.size;
  return true;
}

// Compares exactly, including case, with the name as ReadFieldAtCursor shortens it. When nothing
// matches, the cursor is left where the search ended.
bool FindParadoxField(TParadoxFile& file, TParadoxField& cursor, std::string_view name) {
  if (!FirstParadoxField(file, cursor)) return false;
  for (;;) {
    if (cursor.name == name) return true;
    if (!NextParadoxField(file, cursor)) return false;
  }
}

// Leaves the cursor on the field before the named one. If the named field is the first, there is
// none before it and the cursor stays there.
bool SelectParadoxField(TParadoxFile& file, TParadoxField& cursor, std::string_view name) {
  if (!FindParadoxField(file, cursor, name)) return false;
  PreviousParadoxField(file, cursor);
  return true;
}

// ---- Values ------------------------------------------------------------------------------------

std::int32_t ParadoxDayNumber(int year, int month, int day) {
  // Days from civil (proleptic Gregorian), shifted so that 1 January of year 1 is day 1.
  const int y = year - (month <= 2 ? 1 : 0);
  // Years are counted from March, so the leap day comes last and month lengths follow one formula.
  // For 1 January 1900 y is 1899, era 4, yoe 299, doy 306 and doe 109513; 4 * 146097 + 109513 -
  // 305 gives 693596.
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yoe = y - era * 400;
  const int doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468 + 719163;
}

// The inverse of ParadoxDayNumber, through the same March-based years. Day 693596 gives z =
// 693901, era 4, doe 109513, yoe 299 and doy 306; mp is then 10, which is January, and the year
// goes up by one to 1900.
void ParadoxDateOfDay(std::int32_t dayNumber, int& year, int& month, int& day) {
  const std::int64_t z = static_cast<std::int64_t>(dayNumber) - 719163 + 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

// Works with a power of ten e and a mantissa of eight significant digits. Values below 1e-30 in
// size, and NaN through the negated test, give "0.0".
std::string FormatParadoxNumber(double x) {
  const double a = std::fabs(x);
  if (!(a >= 1e-30)) return "0.0";
  int e = static_cast<int>(std::log10(a));
  if (a < 1) {
    const double m = a / std::pow(10.0, e);
    // The cast cuts toward zero, which is one power too high below 1 unless the value is itself a
    // power of ten. For 0.05 e starts at -1, the mantissa would be 0.5, and e becomes -2; 0.1
    // keeps its -1.
    if (std::round(m * 1e7) / 1e7 != 1.0) --e;
  }
  double m = a / std::pow(10.0, e);
  long long scaled = std::llround(m * 1e7);
  // A mantissa that rounds up to 10 belongs to the next power: 9.99999999 is 10, not 1.
  if (scaled >= 100000000LL) {
    ++e;
    m = a / std::pow(10.0, e);
    scaled = std::llround(m * 1e7);
  }
  std::string digits = std::to_string(scaled);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  std::string text;
  if (e >= -3 && e <= -1) {
    text = "0." + std::string(static_cast<std::size_t>(-e - 1), '0') + digits;
  } else if (e == 0 || e < -3 || e > 13) {
    text = digits.substr(0, 1) + "." + digits.substr(1) + (e == 0 ? std::string("0") : "e" + std::to_string(e));
  } else {
    // Digits are filled up so that at least one follows the point: 1234 has e = 3 and digits
    // "1234", which become "12340" and then "1234.0".
    if (digits.size() < static_cast<std::size_t>(e + 2)) digits.resize(static_cast<std::size_t>(e + 2), '0');
    text = digits.substr(0, static_cast<std::size_t>(e + 1)) + "." + digits.substr(static_cast<std::size_t>(e + 1));
  }
  if (x < 0) text.insert(0, "-");
  // A whole number has one zero after its point so far and gets the second here: 5 goes from "5.0"
  // to "5.00".
  if (x == std::trunc(x)) text += "0";
  // The comma places are chosen by text length and counted for two decimals: "1234.00" has seven
  // characters and becomes "1,234.00", "1234567.00" has ten and becomes "1,234,567.00". Negative
  // numbers are left without commas.
  if (x >= 1000) {
    switch (text.size()) {
      case 7: text.insert(1, ","); break;
      case 8: text.insert(2, ","); break;
      case 9: text.insert(3, ","); break;
      // The second comma counts the first one in.
      case 10: text.insert(1, ","); text.insert(5, ","); break;
      case 11: text.insert(2, ","); text.insert(6, ","); break;
      default: break;
    }
  }
  return text;
}

// Gives an empty text when the read fails or the type is not handled, so a caller cannot tell
// these from an empty value. A negative maxLength means no limit.
std::string ReadParadoxValue(TParadoxFile& file, TParadoxRecordPos& pos, const TParadoxField& cursor, int maxLength) {
  if (cursor.valueOffset == 0) {
    unsigned char first = 0;
    // Tested only at the first field. A zero first byte moves pos to the first record slot of the
    // next block, and since the caller's pos itself is changed, later fields are read from there
    // too; pos.number stays the same.
    if (ReadAt(file, pos.offset, &first, 1) && first == 0) {
      pos.offset = pos.offset / kParadoxBlockSize * kParadoxBlockSize + kParadoxBlockSize + kParadoxBlockHeader;
      pos.offset2 = pos.offset;
    }
  }
  const std::int64_t at = static_cast<std::int64_t>(pos.offset) + cursor.valueOffset;
  std::string text;
  unsigned char b[8] = {};
  switch (cursor.type) {
    case kParadoxAlpha: {
      std::string bytes(cursor.size, '\0');
      if (!ReadAt(file, at, bytes.data(), bytes.size())) return {};
      while (!bytes.empty() && bytes.back() == '\0') bytes.pop_back();
      text = std::move(bytes);
      break;
    }
    case kParadoxDate: {
      if (!ReadAt(file, at, b, 4)) return {};
      // The stored form has the sign bit flipped. The bytes 80 0B 46 65 give 738917, which is
      // 01.02.2024; four zero bytes give the lowest number there is and so read as blank.
      const auto v = static_cast<std::int32_t>(static_cast<std::uint32_t>(LoadBigEndian(b, 4)) ^ 0x80000000u);
      if (v <= kDay19000101) {
        text = file.blankDateText;
      } else {
        int y = 0, mo = 0, d = 0;
        ParadoxDateOfDay(v, y, mo, d);
        text = TwoDigits(d) + "." + TwoDigits(mo) + "." + std::to_string(y);
      }
      break;
    }
    case kParadoxShort: {
      if (!ReadAt(file, at, b, 2)) return {};
      const auto v = static_cast<std::int16_t>(static_cast<std::uint16_t>(LoadBigEndian(b, 2)) ^ 0x8000u);
      text = std::to_string(v);
      // Numbers are right-aligned with zero bytes, not spaces, in a width of 8 here and of 16 for
      // the types below. A consumer has to skip them, as Trimmed does.
      if (text.size() < 8) text.insert(0, 8 - text.size(), '\0');
      break;
    }
    case kParadoxMoney:
    case kParadoxNumber:
    case kParadoxMoney8: {
      if (!ReadAt(file, at, b, 8)) return {};
      std::uint64_t raw = LoadBigEndian(b, 8);
      // All zero bytes is the blank value; it has no number to show.
      if (raw == 0) return {};
      // Undoes the sorted form of a double: a set top bit marks a positive number with only that
      // bit flipped, a clear one a negative number with all its bits inverted.
      raw = (raw >> 63) != 0 ? raw ^ (1ULL << 63) : ~raw;
      const double x = std::bit_cast<double>(raw);
      if (!std::isfinite(x)) return {};
      text = FormatParadoxNumber(x);
      if (cursor.type != kParadoxNumber) text = CutAfterTwoDecimals(std::move(text));
      if (text.size() < 16) text.insert(0, 16 - text.size(), '\0');
      break;
    }
    default:
      return {};
  }
  // The padding in front counts toward the limit, and the cut is made at the end.
  if (maxLength >= 0 && text.size() > static_cast<std::size_t>(maxLength)) text.resize(static_cast<std::size_t>(maxLength));
  return text;
}

// A date or number text that cannot be read leaves b at zero, so the field is overwritten with
// zero bytes instead of keeping its old value. The result tells only whether the write worked; for
// a type not handled here nothing is written and it is kOk.
TParadoxResult WriteParadoxValue(TParadoxFile& file, const TParadoxRecordPos& pos, const TParadoxField& cursor,
                                 std::string_view text) {
  const std::int64_t at = static_cast<std::int64_t>(pos.offset) + cursor.valueOffset;
  unsigned char b[8] = {};
  switch (cursor.type) {
    case kParadoxAlpha: {
      // Text longer than the field is cut, and shorter text is filled with zero bytes so that
      // nothing of a longer old value remains.
      std::string bytes(text.substr(0, cursor.size));
      bytes.resize(cursor.size, '\0');
      return WriteAt(file, at, bytes.data(), bytes.size()) ? TParadoxResult::kOk : TParadoxResult::kIo;
    }
    case kParadoxDate: {
      if (!text.empty()) {
        const std::size_t dot1 = text.find('.');
        const std::size_t dot2 = dot1 == std::string_view::npos ? dot1 : text.find('.', dot1 + 1);
        std::int32_t d = 0, mo = 0, y = 0;
        if (dot2 != std::string_view::npos && ParseInt(text.substr(0, dot1), d) &&
            ParseInt(text.substr(dot1 + 1, dot2 - dot1 - 1), mo) && ParseInt(text.substr(dot2 + 1), y) && d >= 1 &&
            d <= 31 && mo >= 1 && mo <= 12) {
          // An earlier year is raised to 1900, so "5.3.1850" is stored as 5 March 1900; a year
          // above 9999 leaves the field blank.
          if (y < 1900) y = 1900;
          if (y <= 9999) StoreBigEndian(b, static_cast<std::uint32_t>(ParadoxDayNumber(y, mo, d)) ^ 0x80000000u, 4);
        }
      }
      return WriteAt(file, at, b, 4) ? TParadoxResult::kOk : TParadoxResult::kIo;
    }
    case kParadoxShort: {
      std::int32_t v = 0;
      if (ParseInt(text, v) && v >= -32768 && v <= 32767) {
        StoreBigEndian(b, static_cast<std::uint16_t>(static_cast<std::uint16_t>(v) ^ 0x8000u), 2);
      }
      return WriteAt(file, at, b, 2) ? TParadoxResult::kOk : TParadoxResult::kIo;
    }
    case kParadoxMoney:
    case kParadoxNumber:
    case kParadoxMoney8: {
      std::string t(text);
      std::size_t sep = t.find('.');
      if (sep == std::string::npos) {
        sep = t.find(',');
        if (sep != std::string::npos) t[sep] = '.';
      }
      // A comma counts as the decimal point only if the text has no point. Further decimals are
      // cut off, not rounded: "12,345" becomes "12.345" and then "12.34". This applies to all
      // three number types.
      if (sep != std::string::npos && t.size() > sep + 3) t.resize(sep + 3);
      double x = 0;
      if (ParseReal(t, x)) {
        if (x == 0) x = 0;  // no negative zero: its stored form would be the blank value
        std::uint64_t raw = std::bit_cast<std::uint64_t>(x);
        // Makes the stored bytes sort like the numbers: 1.0 is stored as BF F0 and zeros, -1.0 as
        // 40 0F and FF bytes. Zero is 80 and seven zero bytes, which keeps it apart from the blank
        // value.
        raw = (raw >> 63) == 0 ? raw ^ (1ULL << 63) : ~raw;
        StoreBigEndian(b, raw, 8);
      }
      return WriteAt(file, at, b, 8) ? TParadoxResult::kOk : TParadoxResult::kIo;
    }
    default:
      return TParadoxResult::kOk;
  }
}

}  // namespace kv::platform::paradox
