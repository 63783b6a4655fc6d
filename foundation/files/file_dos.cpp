/*
 * Offers DOS-style file calls on top of the platform layer. Names come in as OEM text, are cut at
 * a zero byte and become UTF-8; names going out are turned back into OEM. Most results are 16-bit
 * codes with 0 for success, while a failure is -1, 1, 255 or an error code, depending on the call.
 * The functions ending in Dos do the work, and the wrappers near the end take string views and
 * mostly pass them on. Searches share one result list in the context, so one runs at a time.
 */
#include "foundation/files/file_dos.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "foundation/core/context.h"
#include "platform/text/codepages.h"
#include "platform/files/files.h"

namespace kv {
namespace {

// Code 5 and A.TXT give "Chyba 5 v A.TXT". Sixteen characters hold any 32-bit number with its sign
// and terminator.
std::string FormatFileError(int code, const std::string& fileName) {
  char number[16];
  std::snprintf(number, sizeof number, "%d", code);
  return "Chyba " + std::string(number) + " v " + fileName;
}

// A null name becomes an empty one, because a string_view must not be built from a null pointer.
std::string SystemName(const char* name) { return OemNameToSystem(name ? std::string_view(name) : std::string_view()); }

std::int16_t Code(std::int32_t code) { return static_cast<std::int16_t>(code); }

// The one shared search of FindFirstDos and FindNextDos, in the context like the rest of the
// process's state.
struct TDosSearch {
  std::vector<platform::TFolderEntry> entries;  // names already in OEM
  // Index of the entry TakeNext hands out next; it has to be 0 whenever the list is filled anew.
  std::size_t next = 0;
};
TDosSearch& DosSearch() { return Ctx().State<TDosSearch>(); }

std::int16_t TakeNext(std::string& found, std::uint16_t& foundAttributes) {
  // At the end the list is dropped, so further calls give the same answer until a new search
  // starts. The output arguments keep their old values.
  if (DosSearch().next >= DosSearch().entries.size()) {
    FindCloseDos();
    platform::SetLastFileError(platform::kErrorNoMoreFiles);
    return Code(platform::kErrorNoMoreFiles);
  }
  const platform::TFolderEntry& entry = DosSearch().entries[DosSearch().next++];
  found = entry.name;
  foundAttributes = entry.attributes;
  return 0;
}

// DOS sharing bits 4..6 as the share mode left to others.
unsigned ShareOfMode(std::int16_t mode) {
  // Mode 0x22 has 2 in these bits, so others may read but not write. 1 shuts everyone out; 0 and
  // values above 3 let others do both.
  switch ((mode >> 4) & 7) {
    case 1: return 0;
    case 2: return platform::kShareRead;
    case 3: return platform::kShareWrite;
    default: return platform::kShareRead | platform::kShareWrite;
  }
}

unsigned AccessOfMode(std::int16_t mode) {
  // The low three bits choose the access: 0x22 ends in 2, which gives reading and writing, as does
  // every value above 1.
  switch (mode & 7) {
    case 0: return platform::kAccessRead;
    case 1: return platform::kAccessWrite;
    default: return platform::kAccessRead | platform::kAccessWrite;
  }
}

std::int16_t OpenDos(TDosHandle& handle, const char* name, unsigned access, unsigned share,
                     platform::TDisposition disposition) {
  const platform::THandle h = platform::OpenFile(SystemName(name), access, share, disposition);
  // To the callers 0 means not open, so a handle outside 1 to kMaxHandle counts as a failed open.
  if (h <= 0 || h > platform::kMaxHandle) {
    handle = 0;
    return -1;
  }
  handle = static_cast<TDosHandle>(h);
  return 0;
}

}  // namespace

// The code is kept beside the text, so a handler need not parse the message to get it.
EFileError::EFileError(int code, const std::string& fileName)
    : std::runtime_error(FormatFileError(code, fileName)), code_(code) {}

std::int32_t LastDosError() { return platform::LastFileError(); }

std::string OemNameToSystem(std::string_view name) {
  // ABC, a zero byte and XYZ give ABC: what lies behind the terminator does not reach the
  // platform.
  const std::size_t zero = name.find('\0');
  if (zero != std::string_view::npos) name = name.substr(0, zero);
  return platform::OemToUtf8(name);
}

bool SystemNameToOem(std::string_view name, std::string& oem) {
  oem.clear();
  oem.reserve(name.size());
  // The loop head has no step because DecodeUtf8 moves pos past the character it reads, which may
  // take several bytes.
  for (std::size_t pos = 0; pos < name.size();) {
    std::uint8_t c = 0;
    // One character without an OEM code fails the whole name, since a replacement would name
    // another file. On failure oem holds only the part before it, so callers must not use it.
    if (!platform::UnicodeToOem(platform::DecodeUtf8(name, pos), c)) return false;
    oem.push_back(static_cast<char>(c));
  }
  return true;
}

std::int16_t DeleteFileDos(const char* name) { return platform::DeleteFile(SystemName(name)) ? 0 : -1; }

std::int16_t MakeDirDos(const char* name) {
  const std::string path = SystemName(name);
  // An existing folder is an error here, not a success, and the last error is set to match.
  if (platform::FolderExists(path)) {
    platform::SetLastFileError(platform::kErrorAccessDenied);
    return 5;
  }
  return platform::MakeFolder(path) ? 0 : Code(platform::LastFileError());
}

std::int16_t ChangeDirDos(const char* name) {
  return platform::ChangeFolder(SystemName(name)) ? 0 : Code(platform::LastFileError());
}

std::int16_t GetCurrentDirNoDrive(char* buffer, int max) {
  // Emptied first, so the buffer holds a valid string after each failure below.
  if (buffer && max > 0) buffer[0] = '\0';
  std::string folder;
  if (!platform::CurrentFolder(folder)) return Code(platform::LastFileError());
  // The root keeps its whole name, as a DOS root "C:\" does; below it the leading "/" goes, as
  // DOS drops "C:\".
  if (folder.size() > 1) folder.erase(0, 1);
  std::string oem;
  if (!SystemNameToOem(folder, oem)) {
    platform::SetLastFileError(platform::kErrorInvalidName);
    return Code(platform::kErrorInvalidName);
  }
  if (oem.empty()) return 15;
  // Never cut: a buffer too small for the whole folder is a failure.
  if (!buffer || static_cast<std::size_t>(max) < oem.size() + 1) {
    platform::SetLastFileError(platform::kErrorFilenameTooLong);
    return Code(platform::kErrorFilenameTooLong);
  }
  std::memcpy(buffer, oem.c_str(), oem.size() + 1);
  return 0;
}

// There are no drive letters: every folder counts as drive C.
std::int16_t GetCurrentDriveIndex() { return 2; }

std::int16_t OpenFileDos(TDosHandle& handle, const char* name, std::int16_t mode) {
  return OpenDos(handle, name, AccessOfMode(mode), ShareOfMode(mode), platform::TDisposition::kOpenExisting);
}

std::int16_t CreateFileDos(TDosHandle& handle, const char* name) {
  // Opened for both directions, so a new file can be read back through the same handle.
  return OpenDos(handle, name, platform::kAccessRead | platform::kAccessWrite,
                 platform::kShareRead | platform::kShareWrite, platform::TDisposition::kCreateAlways);
}

std::int16_t ReadBlockDos(TDosHandle handle, std::int32_t n, void* buffer) {
  if (n < 0) {
    platform::SetLastFileError(platform::kErrorInvalidParameter);
    return -1;
  }
  const std::int64_t read = platform::ReadFile(handle, buffer, n);
  // All or nothing: with 40 bytes left and 128 asked for, this fails, while ReadFileDos returns
  // 40.
  if (read == n) return 0;
  // A negative result skips this and keeps the error the platform set.
  if (read >= 0) platform::SetLastFileError(38);  // the end of the file came first
  return -1;
}

std::int32_t ReadFileDos(TDosHandle handle, std::int32_t n, void* buffer, std::int32_t& error) {
  if (n < 0) {
    platform::SetLastFileError(platform::kErrorInvalidParameter);
    error = platform::kErrorInvalidParameter;
    return 0;
  }
  const std::int64_t read = platform::ReadFile(handle, buffer, n);
  // The returned 0 has two meanings: with error 0 it is the end of the file, otherwise the read
  // failed.
  if (read < 0) {
    error = platform::LastFileError();
    return 0;
  }
  error = 0;
  return static_cast<std::int32_t>(read);
}

std::int16_t ReadByteDos(TDosHandle handle, std::uint8_t& byte) {
  return platform::ReadFile(handle, &byte, 1) == 1 ? 0 : 255;
}

std::int16_t WriteFileDos(TDosHandle handle, std::int32_t n, const void* buffer) {
  if (n < 0) {
    platform::SetLastFileError(platform::kErrorInvalidParameter);
    return -1;
  }
  // Writing nothing succeeds without using the handle.
  if (n == 0) return 0;
  // A partial write is a failure too.
  return platform::WriteFile(handle, buffer, n) == n ? 0 : -1;
}

std::int16_t WriteByteDos(TDosHandle handle, std::uint8_t byte) {
  return platform::WriteFile(handle, &byte, 1) == 1 ? 0 : 1;
}

std::int16_t SeekFileDos(TDosHandle handle, std::int32_t offset) {
  if (offset < 0) {
    platform::SetLastFileError(platform::kErrorNegativeSeek);
    return -1;
  }
  // The new position is not returned, only whether the seek worked.
  return platform::SeekFile(handle, offset, SEEK_SET) >= 0 ? 0 : -1;
}

std::int16_t CloseFileDos(TDosHandle handle) { return platform::CloseFile(handle) ? 0 : 1; }

// ---- Folders, attributes and searches ----------------------------------------------------------

std::int16_t FindFirstDos(const char* name, std::uint16_t attributes, std::string& found,
                          std::uint16_t& foundAttributes) {
  // A search still running is dropped, since both would use the same list.
  FindCloseDos();
  std::vector<platform::TFolderEntry> entries;
  // All matches are collected at once, so later changes in the folder do not show in FindNextDos.
  if (!platform::FindFiles(SystemName(name), attributes, entries)) return Code(platform::LastFileError());
  for (platform::TFolderEntry& entry : entries) {
    std::string oem;
    // A name with no OEM form could not be handed back to these calls, so it is left out. If that
    // leaves nothing, the answer is the same as for no match.
    if (!SystemNameToOem(entry.name, oem)) continue;
    entry.name = std::move(oem);
    DosSearch().entries.push_back(std::move(entry));
  }
  if (DosSearch().entries.empty()) {
    platform::SetLastFileError(platform::kErrorFileNotFound);
    return Code(platform::kErrorFileNotFound);
  }
  return TakeNext(found, foundAttributes);
}

// Without a running search the list is empty and the answer is kErrorNoMoreFiles.
std::int16_t FindNextDos(std::string& found, std::uint16_t& foundAttributes) {
  return TakeNext(found, foundAttributes);
}

void FindCloseDos() {
  DosSearch().entries.clear();
  DosSearch().next = 0;
}

std::int16_t GetFileAttrDos(const char* name, std::uint16_t& attributes) {
  return platform::GetFileAttributes(SystemName(name), attributes) ? 0 : Code(platform::LastFileError());
}

std::int16_t SetFileAttrDos(const char* name, std::uint16_t attributes) {
  return platform::SetFileAttributes(SystemName(name), attributes) ? 0 : Code(platform::LastFileError());
}

// 0 means that the folder exists, so the result must not be used as a truth value.
std::int16_t DirectoryExistsDos(const char* name) { return platform::FolderExists(SystemName(name)) ? 0 : -1; }

void BeginDriveAccess() {}
void EndDriveAccess() {}

// ---- Length-prefixed wrappers ------------------------------------------------------------------

std::int16_t OpenFileHandle(TDosHandle& handle, std::string_view name, std::int16_t mode) {
  // A string_view need not end in a zero byte, so the name is copied to get one.
  return OpenFileDos(handle, std::string(name).c_str(), mode);
}

std::int16_t CreateFileHandle(TDosHandle& handle, std::string_view name) {
  return CreateFileDos(handle, std::string(name).c_str());
}

std::int16_t SeekFileHandle(TDosHandle handle, std::int32_t offset) { return SeekFileDos(handle, offset); }

std::int16_t CloseFileHandle(TDosHandle& handle) {
  const std::int16_t result = CloseFileDos(handle);
  // Cleared even when closing fails, so the caller does not use or close it again.
  handle = 0;
  return result;
}

std::int16_t ReadFileBlock(TDosHandle handle, std::int32_t n, void* buffer) {
  // A negative n counts as nothing to read and succeeds, where ReadBlockDos would refuse it.
  return n <= 0 ? 0 : ReadBlockDos(handle, n, buffer);
}

std::int16_t WriteFileBlock(TDosHandle handle, std::int32_t n, const void* buffer) {
  return n <= 0 ? 0 : WriteFileDos(handle, n, buffer);
}

std::int16_t DeleteFileByName(std::string_view name) { return DeleteFileDos(std::string(name).c_str()); }

std::int16_t RenameFileByName(std::string_view oldName, std::string_view newName) {
  return platform::MoveFile(OemNameToSystem(oldName), OemNameToSystem(newName), false) ? 0 : -1;
}

// Gives a real truth value, where the neighbouring calls return 0 for success.
bool FileExistsByName(std::string_view name) { return platform::FileExists(OemNameToSystem(name)); }

std::int16_t GetFileAttrByName(std::string_view name, std::uint16_t& attributes) {
  return GetFileAttrDos(std::string(name).c_str(), attributes);
}

std::int16_t SetFileAttrByName(std::string_view name, std::uint16_t attributes) {
  return SetFileAttrDos(std::string(name).c_str(), attributes);
}

std::int16_t MakeDirByName(std::string_view name) { return MakeDirDos(std::string(name).c_str()); }

std::int16_t ChangeDirByName(std::string_view name) { return ChangeDirDos(std::string(name).c_str()); }

// Only notes the request; the folder is searched at the first FindFileByName.
void SetFindName(std::string_view name, std::uint16_t attributes, TFindSearch& search) {
  search.first = true;
  search.attributes = attributes;
  search.name = std::string(name);
}

bool FindFileByName(TFindSearch& search, TShortString& name, std::uint16_t& attributes) {
  std::string found;
  std::int16_t code;
  // The first call starts the search and later ones continue the shared list, so one search has to
  // be finished before another begins.
  if (search.first) {
    search.first = false;
    code = FindFirstDos(search.name.c_str(), search.attributes, found, attributes);
  } else {
    code = FindNextDos(found, attributes);
  }
  if (code > 2048) throw EFileError(code, search.name);
  // The normal end of the search and the smaller error codes both answer false.
  if (code != 0) return false;
  name = TShortString(found);
  return true;
}

void CloseFindByName(TFindSearch& search) {
  FindCloseDos();
  // The name and attributes stay, so the next FindFileByName runs the same search from the start.
  search.first = true;
}

}  // namespace kv
