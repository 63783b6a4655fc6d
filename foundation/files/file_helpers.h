#pragma once
// File-name and file helpers, helpers on Windows-style handles (copying with progress, CRC
// comparison), temporary names and free disk space.
//
// Names are OEM (CP852) texts, translated as the DOS-style calls translate them
// (foundation/file_dos.h); names and paths are never cut. Results named "Windows code" are 0 or
// the Windows error code of the first failure.
//
// There are no drives: every drive letter and drive number means the one local file system.
// Free space is asked of the file system that holds the folder concerned.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/files/files.h"

namespace kv {

// A Windows-style handle: 32 bits, -1 (kInvalidHandle) when not open, never 0.
using TWinHandle = platform::THandle;
inline constexpr TWinHandle kInvalidWinHandle = platform::kInvalidHandle;

// ---- File names ------------------------------------------------------------------------------

// The name cut before the first "." of its last component (folders may hold dots).
std::string CutFileExtension(std::string_view name);
// Appends "\" unless the path already ends with a separator ("\" or "/").
std::string IncludeTrailingBackslash(std::string_view path);

// A name made of the milliseconds since midnight, padded with "_" to 8 characters, and ".TMP",
// in the private folder. The name is only built: whoever creates it opens it again (and nothing
// there is opened through a link).
std::string TimeTempFileName();
// The bare name for a given count of milliseconds since midnight: 1234 gives "1234____.TMP".
std::string TimeTempFileNameFor(std::int32_t milliseconds);
// The base name of a file name (without folders, cut at its first "."; "$" when nothing is left)
// with ".TMP", in the temporary folder (path slot 11). The name is only built.
std::string TempPathFileName(std::string_view name);
// The temporary folder: the private folder, ending in "/". Empty when it cannot be had.
std::string GetTempFolderText();
// Creates a new file with a unique name in folder (default the private folder) beginning with
// prefix (default "KV") and ending in ".TMP", exclusively; name receives it. The file is deleted
// again unless keep is set. Windows code.
std::int32_t MakeTempFileName(std::string& name, std::string_view folder = {}, std::string_view prefix = "KV",
                              bool keep = false);

// ---- Files by name ---------------------------------------------------------------------------

// True when the file exists and cannot be opened for reading and writing: another open file (of
// any process) denies reading or writing it, or the permissions refuse it.
bool FileInUse(std::string_view name);

// Moves source to target without ever deleting target first. Within one file system a rename
// (refused when target is in use); otherwise a copy to a new name in target's folder, written
// through to the disk, renamed over target, then the source deleted. 0 success, 1 the move or copy
// failed (target as it was, no copy left behind), -1 the final deletion of source failed.
std::int32_t MoveFileByName(std::string_view source, std::string_view target);
// Copies, replacing target by way of a new file renamed over it: a failure leaves target as it
// was. 0 / 1.
std::int32_t CopyFileByName(std::string_view source, std::string_view target);
// Size in bytes; 0 when the file does not exist.
std::int64_t GetFileSizeByName(std::string_view name);
// True when the two names reach one file (platform::IsSameFile): drive letters are dropped and names
// are found without regard to case here, so "C:\\A.POF" and "a.pof" of one folder are one file.
bool SameFileName(std::string_view a, std::string_view b);

// ---- Free space --------------------------------------------------------------------------------

// Free kilobytes of the file system of the home directory, whatever the drive number (0 or less
// named the home directory's drive, 1 = A, ...): block size x free blocks / 1024, or 2,097,151
// when the byte count exceeds 2,147,483,647. -1 when it cannot be asked.
std::int32_t GetFreeSpaceKB(std::int32_t drive);
// The rule above on given numbers.
std::int32_t FreeSpaceKBOf(std::uint64_t blockSize, std::uint64_t freeBlocks);
// Free kilobytes >= bytes / 1024 + 1.
bool HasFreeSpace(std::int32_t drive, std::int64_t bytes);
// The same for the size of source on the file system where target would go (target's folder or
// its nearest existing ancestor).
bool HasRoomForFile(std::string_view source, std::string_view target);
bool HasRoomOnDrive(std::string_view path, std::int64_t bytes);

// ---- Windows-style handles ---------------------------------------------------------------------

// access and share are indices 0..3: none, read, write, read and write.
std::int32_t OpenFileShared(std::string_view name, int access, int share, TWinHandle& handle);
// Creates: always (replacing an existing file) or only when the name is new.
std::int32_t CreateFileShared(std::string_view name, int access, int share, TWinHandle& handle, bool always);
// Closes unless -1, then sets the handle to -1.
std::int32_t CloseHandleChecked(TWinHandle& handle);

// Called after each copied block with the bytes copied so far; true stops the copy.
using TCopyProgress = std::function<bool(std::int64_t copied)>;

// Opens source (read, others may read), creates target (write, others may read; replacing it
// when overwrite is set, by way of a new file renamed over it so that a failure leaves it as it
// was, else only when new, and then removed again when it cannot be written whole), copies without
// progress, closes both.
std::int32_t CopyFileByHandles(std::string_view source, std::string_view target, bool overwrite);
// Copies from the start in blocks of 32,768 bytes while the last block was full, calling progress
// after each block; unless stopped the target is written through to the disk and gets the
// source's last access and last write times.
std::int32_t CopyOpenFiles(TWinHandle source, TWinHandle target, const TCopyProgress& progress = {});
// The CRC-32 of the whole file, read from its start in 32,768-byte blocks.
std::int32_t FileCrc32(TWinHandle handle, std::uint32_t& crc);
// Both CRCs computed without error and equal.
bool FilesEqualByCrc(TWinHandle a, TWinHandle b);
// Opens both (read, others may read) and compares them by CRC; code gets the first Windows error.
bool FilesEqual(std::string_view nameA, std::string_view nameB, std::int32_t& code);

std::int32_t DeleteFileGetError(std::string_view name);
// Renames; an existing new name is not replaced (183); another file system gives 17.
std::int32_t MoveFileGetError(std::string_view oldName, std::string_view newName);
std::int32_t RewindFile(TWinHandle handle);

// Every drive letter is the local file system: true for a letter, false for anything else.
bool IsFixedOrRamDrive(char letter);
// Deletes the folder's files (not its sub-folders) until a deletion fails, then removes the
// folder; true when it is gone or never was. Links are deleted as links, never followed.
bool RemoveFolderFiles(std::string_view folder);
// Gives the owner write permission back.
bool ClearReadOnly(std::string_view name);
// The size through a read handle; -1 on failure.
std::int64_t GetFileSizeWin(std::string_view name);
// The program's text (ANSI) for a Windows error code; empty for a code without one.
std::string LoadErrorText(std::int32_t code);

}  // namespace kv
