#pragma once
// The lower level of the file layer: DOS-style calls on small file handles that report failure as
// a result (0 success, -1 or a small code) and never raise.
//
// Names are OEM (CP852) texts ending at their first zero character. A "\" is read as a separator
// and a drive letter ("C:") is dropped; an existing file is found without regard to case. A name
// is never cut: one the system cannot hold fails (last error 206).
//
// Handles are 16-bit and never 0 or negative, so the callers' "a handle <= 0 is a failure" holds
// even though a POSIX descriptor 0 is valid.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "foundation/text/short_string.h"

namespace kv {

using TDosHandle = std::int16_t;

// The only exception of the file layer: an open or a search that failed with a code above 2048.
// Its text is "Chyba %d v %s" with the code and the file name.
class EFileError : public std::runtime_error {
 public:
  EFileError(int code, const std::string& fileName);
  int Code() const { return code_; }

 private:
  int code_;
};

// The Windows error code of the last failed call of this level (2 not found, 3 path not found,
// 5 access denied, 32 sharing violation, 206 name too long, ...).
std::int32_t LastDosError();

// 0 / -1; a file that another opener denies reading or writing is not deleted (32).
std::int16_t DeleteFileDos(const char* name);
// 5 when the folder already exists; otherwise the IO code of creating it.
std::int16_t MakeDirDos(const char* name);
std::int16_t ChangeDirDos(const char* name);
// The current folder in OEM without its leading "/" (as DOS drops "C:\"), or "/" for the root,
// zero-terminated into buffer of max bytes; 0, or the code of a failure (206 when the buffer is too
// small: the folder is never cut; 123 when the code page cannot hold it).
std::int16_t GetCurrentDirNoDrive(char* buffer, int max);
// There are no drive letters: always 2 (C).
std::int16_t GetCurrentDriveIndex();

// Opens an existing file with a DOS open mode: its low bits the access (0 read, 1 write, 2 read
// and write), bits 4..6 the sharing (1 deny all, 2 deny write, 3 deny read; 0 and 4 deny none).
// Mode 0 is read-only, others not denied. handle receives the new handle (0 on failure). 0 / -1;
// a mode that another opener's sharing forbids fails with last error 32.
std::int16_t OpenFileDos(TDosHandle& handle, const char* name, std::int16_t mode);
// Creates or truncates a file for reading and writing, others not denied (a file that another
// opener denies writing is left untouched: 32). 0 / -1.
std::int16_t CreateFileDos(TDosHandle& handle, const char* name);
// 0 when all n bytes were read, else -1.
std::int16_t ReadBlockDos(TDosHandle handle, std::int32_t n, void* buffer);
// The bytes read; error becomes non-zero when the read failed.
std::int32_t ReadFileDos(TDosHandle handle, std::int32_t n, void* buffer, std::int32_t& error);
// 0, or 255 when no byte was read.
std::int16_t ReadByteDos(TDosHandle handle, std::uint8_t& byte);
// 0 when all n bytes were written (or n is 0), else -1: a short write (a full disk) is a failure.
std::int16_t WriteFileDos(TDosHandle handle, std::int32_t n, const void* buffer);
// 0, or 1 when the write failed.
std::int16_t WriteByteDos(TDosHandle handle, std::uint8_t byte);
// Absolute seek. 0 / -1.
std::int16_t SeekFileDos(TDosHandle handle, std::int32_t offset);
// 0, or 1 when closing failed.
std::int16_t CloseFileDos(TDosHandle handle);

// ---- Folders, attributes and searches ----------------------------------------------------------

// A folder search: the name is a pattern whose last component may hold the DOS wildcards "*" and
// "?", matched without regard to case; results come in case-free name order. Folders are found
// only when kFaDirectory is asked (with "." and ".." outside the root, as DOS gives them), hidden
// names (beginning with ".") only when kFaHidden is asked. Names that the OEM code page cannot
// hold are left out. One search at a time: FindFirstDos starts the one shared search, which
// belongs to the main thread.
inline constexpr std::uint16_t kFaReadOnly = 0x01;
inline constexpr std::uint16_t kFaHidden = 0x02;
inline constexpr std::uint16_t kFaSysFile = 0x04;
inline constexpr std::uint16_t kFaVolumeId = 0x08;
inline constexpr std::uint16_t kFaDirectory = 0x10;
inline constexpr std::uint16_t kFaArchive = 0x20;
inline constexpr std::uint16_t kFaAnyFile = 0x3F;

// 0 and the first match, or the search error (2 nothing matches, 3 no such folder); the search is
// closed on an error.
std::int16_t FindFirstDos(const char* name, std::uint16_t attributes, std::string& found,
                          std::uint16_t& foundAttributes);
// 0 and the next match, or 18 when there is none (the search is closed).
std::int16_t FindNextDos(std::string& found, std::uint16_t& foundAttributes);
void FindCloseDos();

// Attributes as DOS bits: read-only when the owner cannot write, hidden for names beginning with
// ".", directory, archive for files. Setting maps read-only to the write permission and ignores
// the rest. 0 or the Windows code.
std::int16_t GetFileAttrDos(const char* name, std::uint16_t& attributes);
std::int16_t SetFileAttrDos(const char* name, std::uint16_t attributes);
// 0 when the folder exists, else -1.
std::int16_t DirectoryExistsDos(const char* name);
// Hooks around directory and drive queries; nothing to do here.
void BeginDriveAccess();
void EndDriveAccess();

// ---- Length-prefixed wrappers ------------------------------------------------------------------
// The same calls on names held as length-prefixed strings (or any OEM text), never cut.

std::int16_t OpenFileHandle(TDosHandle& handle, std::string_view name, std::int16_t mode);
std::int16_t CreateFileHandle(TDosHandle& handle, std::string_view name);
std::int16_t SeekFileHandle(TDosHandle handle, std::int32_t offset);
// Closes and sets the handle to 0; 0, or 1 when closing failed.
std::int16_t CloseFileHandle(TDosHandle& handle);
// Nothing (0) for a count <= 0.
std::int16_t ReadFileBlock(TDosHandle handle, std::int32_t n, void* buffer);
std::int16_t WriteFileBlock(TDosHandle handle, std::int32_t n, const void* buffer);
// 0 / -1.
std::int16_t DeleteFileByName(std::string_view name);
// Renames; an existing new name is not replaced. 0 / -1.
std::int16_t RenameFileByName(std::string_view oldName, std::string_view newName);
// A file (not a folder) of that name exists.
bool FileExistsByName(std::string_view name);
std::int16_t GetFileAttrByName(std::string_view name, std::uint16_t& attributes);
std::int16_t SetFileAttrByName(std::string_view name, std::uint16_t attributes);
std::int16_t MakeDirByName(std::string_view name);
std::int16_t ChangeDirByName(std::string_view name);

// A search by name: SetFindName prepares it, each FindFileByName gives the next match.
struct TFindSearch {
  bool first = true;
  std::uint16_t attributes = 0;
  std::string name;  // OEM, never cut
};
void SetFindName(std::string_view name, std::uint16_t attributes, TFindSearch& search);
// true with the next match's name and attributes; false when there is none. A search error above
// 2048 raises EFileError.
bool FindFileByName(TFindSearch& search, TShortString& name, std::uint16_t& attributes);
void CloseFindByName(TFindSearch& search);

// The system (UTF-8) path of an OEM name, without resolving it: the code page converted.
std::string OemNameToSystem(std::string_view name);
// An OEM text of a system (UTF-8) name; false when the code page cannot hold one of its characters.
bool SystemNameToOem(std::string_view name, std::string& oem);

}  // namespace kv
