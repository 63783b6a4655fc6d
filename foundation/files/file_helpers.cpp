#include "foundation/files/file_helpers.h"

#include <cstdio>
#include <limits>
#include <vector>

#include "foundation/core/crc32.h"
#include "foundation/core/date_time.h"
#include "foundation/files/file_dos.h"
#include "foundation/files/file_names.h"
#include "foundation/ports/seams.h"
#include "foundation/text/short_string.h"

namespace kv {
namespace {

constexpr std::int64_t kCopyBlock = 32768;

// Where the last component of a name begins: after its last separator or its drive.
std::size_t LastComponentStart(std::string_view name) {
  std::size_t start = name.size() >= 2 && name[1] == ':' ? 2 : 0;
  for (std::size_t i = start; i < name.size(); ++i) {
    if (IsPathSeparator(name[i])) start = i + 1;
  }
  return start;
}

// The folder part of a name in the Windows form, "." for a bare name.
std::string FolderPart(std::string_view name) {
  const std::size_t start = LastComponentStart(name);
  if (start == 0) return ".";
  std::string folder(name.substr(0, start));
  return folder.size() == 2 && folder[1] == ':' ? "." : folder;
}

std::int32_t Error() { return platform::LastFileError(); }

unsigned Bits(int index) { return static_cast<unsigned>(index) & 3u; }

std::int32_t OpenSystem(const std::string& name, int access, int share, platform::TDisposition disposition,
                        TWinHandle& handle) {
  if (access < 0 || access > 3 || share < 0 || share > 3) {
    handle = kInvalidWinHandle;
    platform::SetLastFileError(platform::kErrorInvalidParameter);
    return platform::kErrorInvalidParameter;
  }
  handle = platform::OpenFile(name, Bits(access), Bits(share), disposition);
  return handle == kInvalidWinHandle ? Error() : 0;
}

// Copies source to target; an existing target is replaced only when asked. A replacement goes by
// way of a new file beside the target, written through to the disk and renamed over it while the
// source is still held: whatever fails on the way, the target keeps its old bytes and no copy is
// left behind, and a source copied onto itself is refused by its own hold. A target that did not
// exist and could not be written whole is removed again.
std::int32_t CopyByHandles(const std::string& source, const std::string& target, bool overwrite) {
  TWinHandle in = kInvalidWinHandle;
  TWinHandle out = kInvalidWinHandle;
  if (const std::int32_t code = OpenSystem(source, 1, 1, platform::TDisposition::kOpenExisting, in)) return code;
  std::string written = target;
  if (overwrite) {
    out = platform::CreateUniqueFile(FolderPart(target), "~KV", ".TMP", written);
    if (out == kInvalidWinHandle) {
      const std::int32_t code = Error();
      CloseHandleChecked(in);
      platform::SetLastFileError(code);
      return code;
    }
  } else if (const std::int32_t code = OpenSystem(target, 2, 1, platform::TDisposition::kCreateNew, out)) {
    CloseHandleChecked(in);
    return code;
  }
  std::int32_t code = CopyOpenFiles(in, out);
  if (code == 0 && overwrite && !platform::CopyPermissions(in, out)) code = Error();
  if (const std::int32_t closeOut = CloseHandleChecked(out); code == 0) code = closeOut;
  if (code == 0 && overwrite && !platform::MoveFile(written, target, true)) code = Error();
  // The source was only read: once the copy is whole in its place, a failing close of it changes
  // nothing on the disk, and reporting it would call a finished copy a failed one.
  CloseHandleChecked(in);
  if (code != 0) {
    platform::DeleteFile(written);
    platform::SetLastFileError(code);
    return code;
  }
  return 0;
}

// Free bytes where path would go; false when the file system cannot be asked.
bool FreeBytesAt(const std::string& path, std::uint64_t& bytes) {
  platform::TFreeSpace space;
  if (!platform::GetFreeSpace(path, space)) return false;
  bytes = space.freeBlocks != 0 && space.blockSize > std::numeric_limits<std::uint64_t>::max() / space.freeBlocks
              ? std::numeric_limits<std::uint64_t>::max()
              : space.blockSize * space.freeBlocks;
  return true;
}

bool HasRoomAt(const std::string& path, std::int64_t bytes) {
  std::uint64_t free = 0;
  if (!FreeBytesAt(path, free)) return false;
  // Whole kilobytes, one more than the bytes need, as the free-space rule counts them.
  const std::uint64_t need = static_cast<std::uint64_t>(bytes < 0 ? 0 : bytes) / 1024 + 1;
  return free / 1024 >= need;
}

std::string HomeSystemFolder() {
  std::string home = OemNameToSystem(PathPort().HomeFolder());
  return home.empty() ? "." : home;
}

}  // namespace


// ---- File names ------------------------------------------------------------------------------

std::string CutFileExtension(std::string_view name) {
  const std::size_t dot = name.find('.', LastComponentStart(name));
  return std::string(name.substr(0, dot));
}

std::string IncludeTrailingBackslash(std::string_view path) {
  std::string result(path);
  if (result.empty() || !IsPathSeparator(result.back())) result += '\\';
  return result;
}

std::string TimeTempFileNameFor(std::int32_t milliseconds) {
  std::string name = std::to_string(milliseconds);
  if (name.size() < 8) name.append(8 - name.size(), '_');
  return name + ".TMP";
}

std::string TimeTempFileName() {
  const std::string folder = GetTempFolderText();
  return folder.empty() ? std::string() : folder + TimeTempFileNameFor(MillisecondsOfDay());
}

std::string TempPathFileName(std::string_view name) {
  std::string base(name.substr(LastComponentStart(name)));
  base = base.substr(0, base.find('.'));
  if (base.empty()) base = "$";
  return PathPort().PathSlot(kPathSlotTemporary) + base + ".TMP";
}

std::string GetTempFolderText() {
  std::string oem;
  if (!SystemNameToOem(platform::PrivateFolder(), oem)) return {};
  return oem;
}

std::int32_t MakeTempFileName(std::string& name, std::string_view folder, std::string_view prefix, bool keep) {
  name.clear();
  std::string path;
  const std::string prefixName = OemNameToSystem(prefix.empty() ? std::string_view("KV") : prefix);
  const TWinHandle handle = platform::CreateUniqueFile(OemNameToSystem(folder), prefixName, ".TMP", path);
  if (handle == kInvalidWinHandle) return Error();
  platform::CloseFile(handle);
  if (!SystemNameToOem(path, name)) {
    platform::DeleteFile(path);
    name.clear();
    platform::SetLastFileError(platform::kErrorInvalidName);
    return platform::kErrorInvalidName;
  }
  if (!keep && !platform::DeleteFile(path)) return Error();
  return 0;
}

// ---- Files by name ---------------------------------------------------------------------------

bool FileInUse(std::string_view name) { return platform::FileInUse(OemNameToSystem(name)); }

std::int32_t MoveFileByName(std::string_view source, std::string_view target) {
  const std::string from = OemNameToSystem(source);
  const std::string to = OemNameToSystem(target);
  if (platform::MoveFile(from, to, true)) return 0;
  // A target in use refuses a copy just as well.
  if (Error() == platform::kErrorSharingViolation) return 1;
  // Across file systems: a copy that replaces the target only once it is whole on the disk.
  if (CopyByHandles(from, to, true) != 0) return 1;
  return platform::DeleteFile(from) ? 0 : -1;
}

std::int32_t CopyFileByName(std::string_view source, std::string_view target) {
  return CopyByHandles(OemNameToSystem(source), OemNameToSystem(target), true) == 0 ? 0 : 1;
}

std::int64_t GetFileSizeByName(std::string_view name) {
  const std::string path = OemNameToSystem(name);
  if (!platform::FileExists(path)) return 0;
  const std::int64_t size = platform::FileSizeByName(path);
  return size < 0 ? 0 : size;
}

bool SameFileName(std::string_view a, std::string_view b) {
  return platform::IsSameFile(OemNameToSystem(a), OemNameToSystem(b));
}

// ---- Free space --------------------------------------------------------------------------------

std::int32_t FreeSpaceKBOf(std::uint64_t blockSize, std::uint64_t freeBlocks) {
  constexpr std::uint64_t kMaxBytes = 2147483647;
  if (freeBlocks != 0 && blockSize > kMaxBytes / freeBlocks) return 2097151;
  const std::uint64_t bytes = blockSize * freeBlocks;
  return bytes > kMaxBytes ? 2097151 : static_cast<std::int32_t>(bytes / 1024);
}

std::int32_t GetFreeSpaceKB(std::int32_t /*drive*/) {
  platform::TFreeSpace space;
  if (!platform::GetFreeSpace(HomeSystemFolder(), space)) return -1;
  return FreeSpaceKBOf(space.blockSize, space.freeBlocks);
}

bool HasFreeSpace(std::int32_t /*drive*/, std::int64_t bytes) { return HasRoomAt(HomeSystemFolder(), bytes); }

bool HasRoomForFile(std::string_view source, std::string_view target) {
  return HasRoomAt(OemNameToSystem(target), GetFileSizeByName(source));
}

bool HasRoomOnDrive(std::string_view path, std::int64_t bytes) { return HasRoomAt(OemNameToSystem(path), bytes); }

// ---- Windows-style handles ---------------------------------------------------------------------

std::int32_t OpenFileShared(std::string_view name, int access, int share, TWinHandle& handle) {
  return OpenSystem(OemNameToSystem(name), access, share, platform::TDisposition::kOpenExisting, handle);
}

std::int32_t CreateFileShared(std::string_view name, int access, int share, TWinHandle& handle, bool always) {
  return OpenSystem(OemNameToSystem(name), access, share,
                    always ? platform::TDisposition::kCreateAlways : platform::TDisposition::kCreateNew, handle);
}

std::int32_t CloseHandleChecked(TWinHandle& handle) {
  if (handle == kInvalidWinHandle) return 0;
  const bool closed = platform::CloseFile(handle);
  handle = kInvalidWinHandle;
  return closed ? 0 : Error();
}

std::int32_t CopyFileByHandles(std::string_view source, std::string_view target, bool overwrite) {
  return CopyByHandles(OemNameToSystem(source), OemNameToSystem(target), overwrite);
}

std::int32_t CopyOpenFiles(TWinHandle source, TWinHandle target, const TCopyProgress& progress) {
  platform::TFileInformation info;
  if (!platform::GetFileInformation(source, info)) return Error();
  if (platform::SeekFile(source, 0, SEEK_SET) < 0 || platform::SeekFile(target, 0, SEEK_SET) < 0) return Error();
  std::vector<char> block(kCopyBlock);
  std::int64_t copied = 0;
  for (;;) {
    const std::int64_t n = platform::ReadFile(source, block.data(), kCopyBlock);
    if (n < 0) return Error();
    if (n > 0 && platform::WriteFile(target, block.data(), n) != n) return Error();
    copied += n;
    if (progress && progress(copied)) return 0;
    if (n < kCopyBlock) break;
  }
  // The times go last: on Linux every write would move the last write time again.
  if (!platform::SetFileTimes(target, info.lastAccess, info.lastWrite)) return Error();
  if (!platform::FlushFile(target)) return Error();
  return 0;
}

std::int32_t FileCrc32(TWinHandle handle, std::uint32_t& crc) {
  crc = 0;
  if (platform::SeekFile(handle, 0, SEEK_SET) < 0) return Error();
  std::vector<char> block(kCopyBlock);
  std::uint32_t state = kCrc32Start;
  for (;;) {
    const std::int64_t n = platform::ReadFile(handle, block.data(), kCopyBlock);
    if (n < 0) return Error();
    state = Crc32Update(state, block.data(), static_cast<std::size_t>(n));
    if (n < kCopyBlock) break;
  }
  crc = ~state;
  return 0;
}

bool FilesEqualByCrc(TWinHandle a, TWinHandle b) {
  std::uint32_t crcA = 0;
  std::uint32_t crcB = 0;
  return FileCrc32(a, crcA) == 0 && FileCrc32(b, crcB) == 0 && crcA == crcB;
}

bool FilesEqual(std::string_view nameA, std::string_view nameB, std::int32_t& code) {
  TWinHandle a = kInvalidWinHandle;
  TWinHandle b = kInvalidWinHandle;
  code = OpenFileShared(nameA, 1, 1, a);
  const std::int32_t codeB = OpenFileShared(nameB, 1, 1, b);
  if (code == 0) code = codeB;
  bool equal = false;
  if (code == 0) {
    std::uint32_t crcA = 0;
    std::uint32_t crcB = 0;
    code = FileCrc32(a, crcA);
    if (code == 0) code = FileCrc32(b, crcB);
    equal = code == 0 && crcA == crcB;
  }
  CloseHandleChecked(a);
  CloseHandleChecked(b);
  return equal;
}

std::int32_t DeleteFileGetError(std::string_view name) {
  return platform::DeleteFile(OemNameToSystem(name)) ? 0 : Error();
}

std::int32_t MoveFileGetError(std::string_view oldName, std::string_view newName) {
  return platform::MoveFile(OemNameToSystem(oldName), OemNameToSystem(newName), false) ? 0 : Error();
}

std::int32_t RewindFile(TWinHandle handle) { return platform::SeekFile(handle, 0, SEEK_SET) < 0 ? Error() : 0; }

bool IsFixedOrRamDrive(char letter) { return (letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z'); }

bool RemoveFolderFiles(std::string_view folder) { return platform::RemoveFolderFiles(OemNameToSystem(folder)); }

bool ClearReadOnly(std::string_view name) {
  const std::string path = OemNameToSystem(name);
  std::uint16_t attributes = 0;
  return platform::GetFileAttributes(path, attributes) &&
         platform::SetFileAttributes(path, attributes & ~platform::kAttrReadOnly);
}

std::int64_t GetFileSizeWin(std::string_view name) {
  TWinHandle handle = kInvalidWinHandle;
  if (OpenFileShared(name, 1, 3, handle) != 0) return -1;
  platform::TFileInformation info;
  const bool ok = platform::GetFileInformation(handle, info);
  CloseHandleChecked(handle);
  return ok ? info.size : -1;
}

std::string LoadErrorText(std::int32_t code) {
  // Beyond any id of the string table (and clear of an overflowing sum).
  if (code < 0 || code > 1000000) return {};
  return LoadResourceText(10000 + code);
}

}  // namespace kv
