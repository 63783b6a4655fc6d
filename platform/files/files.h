#pragma once
// Files and folders over POSIX and std::filesystem, in the shape the core expects of Windows:
// Windows error codes, handles that are never 0 or negative, names found without regard to case,
// and the access and share modes of an open file enforced between processes.
//
// Names here are UTF-8 texts in the Windows form the core keeps them in: "\" and "/" both
// separate, and a leading drive letter is dropped ("C:\WORK" is "/WORK", "C:WORK" is "WORK"
// relative to the current folder). When the exact name does not exist, every component is looked
// up among its folder's entries without regard to case (ASCII and the Latin letters of the code
// pages, so Czech letters too); a component that is not found is kept as given. A name the system
// cannot hold (longer than PATH_MAX, or a component longer than NAME_MAX) fails with 206; names
// are never cut.
//
// Every call that fails sets the calling thread's last error (LastFileError).
//
// Sharing. Each open file description that this layer opens announces its access and its denials
// as shared (read) open-file-description locks on four marker bytes far beyond any real file end:
// "reads", "writes", "denies read", "denies write". An opener fails with 32 when another
// description denies what it asks for, or already has what it denies; it takes its markers first
// and checks afterwards, so that of two openers racing for conflicting modes never both succeed.
// The marker locks are read locks only, which every descriptor we hold can take (a write-only
// opener is given a read-and-write descriptor when the file allows it; otherwise it announces
// nothing). A lock that any other program holds on the whole file counts as denying everything.
// An opener with access none takes and checks nothing, as on Windows.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kv::platform {

// The user's private folder for temporary, swap, work, undo-spill and log files:
// $XDG_STATE_HOME/kavrel (default ~/.local/state/kavrel), mode 0700, created when missing.
// Ends in "/". Empty when it cannot be made safe (not a folder of ours, or a link).
std::string PrivateFolder();
// The user's data folder: $XDG_DATA_HOME (default ~/.local/share), without a trailing "/"; nothing
// is made. Empty when neither variable names an absolute folder.
std::string UserDataFolder();

// ---- Windows error codes ---------------------------------------------------------------------

inline constexpr std::int32_t kErrorInvalidFunction = 1;
inline constexpr std::int32_t kErrorFileNotFound = 2;
inline constexpr std::int32_t kErrorPathNotFound = 3;
inline constexpr std::int32_t kErrorTooManyOpenFiles = 4;
inline constexpr std::int32_t kErrorAccessDenied = 5;
inline constexpr std::int32_t kErrorInvalidHandle = 6;
inline constexpr std::int32_t kErrorNotEnoughMemory = 8;
inline constexpr std::int32_t kErrorNotSameDevice = 17;
inline constexpr std::int32_t kErrorNoMoreFiles = 18;
inline constexpr std::int32_t kErrorWriteProtect = 19;
inline constexpr std::int32_t kErrorGenFailure = 31;
inline constexpr std::int32_t kErrorSharingViolation = 32;
inline constexpr std::int32_t kErrorFileExists = 80;
inline constexpr std::int32_t kErrorInvalidParameter = 87;
inline constexpr std::int32_t kErrorDiskFull = 112;
inline constexpr std::int32_t kErrorInvalidName = 123;
inline constexpr std::int32_t kErrorNegativeSeek = 131;
inline constexpr std::int32_t kErrorSeekOnDevice = 132;
inline constexpr std::int32_t kErrorDirNotEmpty = 145;
inline constexpr std::int32_t kErrorAlreadyExists = 183;
inline constexpr std::int32_t kErrorFilenameTooLong = 206;
inline constexpr std::int32_t kErrorDirectory = 267;

// The Windows error of the last failed call of this layer on the calling thread.
std::int32_t LastFileError();
void SetLastFileError(std::int32_t code);

// What a call was doing when it failed: Windows reports an existing name as 80 when a file was to
// be created and as 183 when a folder was to be made or a name moved, and a file where a folder
// was named as 267.
enum class TFileOp { kFile, kFolder, kMakeFolder, kMove };

// The Windows code of an errno value. A missing name is 2 when its folder exists and 3 when the
// folder does not; path is the resolved name the call failed on.
std::int32_t ErrorFromErrno(int error, TFileOp op, const std::string& path);

// ---- Names -----------------------------------------------------------------------------------

// A name in the Windows form in its system form, without looking anything up: separators "/", a
// drive letter dropped.
std::string SystemForm(std::string_view name);
// The system path of a name in the Windows form (see above); 0 or the Windows code (206).
std::int32_t ResolvePath(std::string_view name, std::string& path);

// Simple case folding of one code point: ASCII and the Latin-1 and Latin Extended-A letters.
char32_t FoldCase(char32_t c);
// Compares two UTF-8 texts without regard to case: < 0, 0, > 0.
int CompareCaseFree(std::string_view a, std::string_view b);
// A DOS wildcard pattern ("*" any run of characters, "?" one character; "*.*" matches names
// without a dot as well, and a pattern ending in "." only names without one) against a name,
// both UTF-8, without regard to case.
bool MatchDosPattern(std::string_view pattern, std::string_view name);

// ---- Handles ---------------------------------------------------------------------------------

// A "Windows handle": an index into this layer's table, never 0, at most kMaxHandle, so it also
// serves as a 16-bit DOS handle.
using THandle = std::int32_t;
inline constexpr THandle kInvalidHandle = -1;
inline constexpr THandle kMaxHandle = 32767;

inline constexpr unsigned kAccessRead = 1;
inline constexpr unsigned kAccessWrite = 2;
inline constexpr unsigned kShareRead = 1;
inline constexpr unsigned kShareWrite = 2;

enum class TDisposition {
  kOpenExisting,  // fails with 2 or 3 when the file does not exist
  kCreateAlways,  // creates, or truncates an existing file once the sharing check has passed
  kCreateNew,     // fails with 80 when the name exists (O_EXCL)
};

// Opens a file (never a folder: 5). In the private folder a name that is a symbolic link is
// refused (5): nothing there is opened through a link. kInvalidHandle on failure.
THandle OpenFile(std::string_view name, unsigned access, unsigned share, TDisposition disposition);
// Closing releases the handle's markers. false (6) for a handle that is not open.
bool CloseFile(THandle handle);
// Reads up to n bytes (fewer only at the end of the file); -1 on failure.
std::int64_t ReadFile(THandle handle, void* buffer, std::int64_t n);
// Writes all n bytes or fails (-1); a partial write before a failure returns the bytes written.
std::int64_t WriteFile(THandle handle, const void* buffer, std::int64_t n);
// whence is SEEK_SET, SEEK_CUR or SEEK_END; the new position or -1.
std::int64_t SeekFile(THandle handle, std::int64_t offset, int whence);
// Writes the file's data through to the disk (fsync).
bool FlushFile(THandle handle);
bool TruncateFile(THandle handle, std::int64_t size);
// The first length bytes of an open file, mapped privately: the pages the system keeps of the
// file, not a copy, all of them mapped at once for reading (a file just written costs no fresh
// memory); a page written gets a copy of its own, which the file never sees. None (nullptr, with
// the last error set) when the file is shorter than length or cannot be mapped; the caller then
// reads it. A page not written shows what the file holds now, and while mapped the file must not
// be cut shorter than length: the caller keeps the file to itself.
std::uint8_t* MapFilePrivately(THandle handle, std::int64_t length);
void UnmapFile(std::uint8_t* view, std::int64_t length);

// What GetFileInformationByHandle tells of an open file. Times are seconds and nanoseconds since
// the Unix epoch; the creation time is the birth time where the file system keeps one, else the
// last write time.
struct TFileTime {
  std::int64_t seconds = 0;
  long nanoseconds = 0;
};
struct TFileInformation {
  TFileTime creation;
  TFileTime lastAccess;
  TFileTime lastWrite;
  std::uint32_t volumeSerial = 0;  // from the file system id
  std::int64_t size = 0;
  std::uint16_t attributes = 0;
};
bool GetFileInformation(THandle handle, TFileInformation& info);
// Sets the last access and last write times (a creation time cannot be set on Linux).
bool SetFileTimes(THandle handle, const TFileTime& lastAccess, const TFileTime& lastWrite);
// Gives target the permissions of source.
bool CopyPermissions(THandle source, THandle target);

// ---- Files and folders -----------------------------------------------------------------------

// DOS attribute bits: read-only when the owner cannot write, hidden for names beginning with
// ".", directory, archive for every other file.
inline constexpr std::uint16_t kAttrReadOnly = 0x01;
inline constexpr std::uint16_t kAttrHidden = 0x02;
inline constexpr std::uint16_t kAttrSystem = 0x04;
inline constexpr std::uint16_t kAttrVolume = 0x08;
inline constexpr std::uint16_t kAttrDirectory = 0x10;
inline constexpr std::uint16_t kAttrArchive = 0x20;

bool GetFileAttributes(std::string_view name, std::uint16_t& attributes);
// Read-only clears every write bit, its absence gives the owner the write bit back; the other
// bits cannot be set and are ignored, and so is read-only on a folder (it does not stop files
// being made in it on Windows either).
bool SetFileAttributes(std::string_view name, std::uint16_t attributes);

bool FileExists(std::string_view name);    // anything but a folder
bool FolderExists(std::string_view name);  // a folder, or a link to one
// The file's size; -1 when it cannot be read.
std::int64_t FileSizeByName(std::string_view name);
// True when both names reach one file: the same device and inode once each is resolved (case-free,
// drive letter dropped), so that two spellings or two links of one file are one file. Names of
// which either does not exist are one file when their resolved paths are equal without regard to
// case.
bool IsSameFile(std::string_view a, std::string_view b);

// True when the file exists and cannot be opened for reading and writing: another open file
// description denies reading or writing (it holds a conflicting lock; on Linux opening itself
// would never fail), or the permissions refuse it. False for a folder or a missing name.
bool FileInUse(std::string_view name);

// Deleting a file in use is refused (32), as Windows refuses it for a file opened without delete
// sharing; deleting a folder gives 5.
bool DeleteFile(std::string_view name);
// Renames. Without replace an existing new name fails (183); with replace a new name in use is
// refused (32). Between file systems 17.
bool MoveFile(std::string_view oldName, std::string_view newName, bool replace);
// Renames and links by a held handle: the file that handle holds open, found under name. Our own
// hold must not stop them (the drawing's in-use file is held while this process renames it back
// or moves a newer version over it), while a file that another open file description holds (any
// access or denial announced on it, or a whole-file lock of another program) is always refused
// with 32. A name that no longer reaches the handle's file fails with 5 (2 when it is missing), so
// a file put in its place is never moved in its stead.
//
// Renames the held file to newName. Without replace an existing newName fails (183); with
// replace, a file at newName is refused (32) when a description other than heldTarget's (pass
// kInvalidHandle for none) holds it. A newName that finds the file itself without regard to case
// changes the case only.
bool MoveHeldFile(THandle handle, std::string_view name, std::string_view newName, bool replace,
                  THandle heldTarget = kInvalidHandle);
// Gives the held file the further name newName (a hard link); an existing newName fails (183),
// as do file systems without links (1).
bool LinkHeldFile(THandle handle, std::string_view name, std::string_view newName);
bool MakeFolder(std::string_view name);
bool RemoveFolder(std::string_view name);
bool ChangeFolder(std::string_view name);
// The current folder (a system path, no trailing "/" except for the root).
bool CurrentFolder(std::string& folder);

// One entry of a folder search.
struct TFolderEntry {
  std::string name;  // UTF-8, without the folder
  std::uint16_t attributes = 0;
};
// The entries of the folder of pattern whose names match its last component (MatchDosPattern),
// sorted without regard to case. As DOS: folders only when kAttrDirectory is asked, hidden names
// only when kAttrHidden is asked, "." and ".." (outside the root) as folders. Fails with 3 when the
// folder does not exist, 2 when nothing matches.
bool FindFiles(std::string_view pattern, std::uint16_t attributes, std::vector<TFolderEntry>& entries);

// Creates a new file named folder + prefix + six random characters + suffix, exclusively
// (O_EXCL, mode 0600), and opens it for reading and writing, others not denied. path receives the
// system path. Folder empty means the private folder.
THandle CreateUniqueFile(std::string_view folder, std::string_view prefix, std::string_view suffix,
                         std::string& path);

// Deletes the files of a folder (not its sub-folders) until a deletion fails, then removes the
// folder; true when the folder is gone. A symbolic link is deleted as a link and never followed:
// a linked folder's contents stay untouched, and a folder name that is itself a link loses the
// link alone. True at once when the folder does not exist.
bool RemoveFolderFiles(std::string_view name);

// Free space of the file system holding path or, when path does not exist, its nearest existing
// ancestor.
struct TFreeSpace {
  std::uint64_t blockSize = 0;
  std::uint64_t freeBlocks = 0;  // available to us, not to the super-user
};
bool GetFreeSpace(std::string_view path, TFreeSpace& space);

// ---- Writing files that survive a crash ------------------------------------------------------
// A file replaced by a save is written beside its name, made durable and renamed over it; these are
// the pieces that sequence needs beyond the calls above.

// Writes the folder holding name through to the disk (fsync of the folder), so that a name made,
// renamed or removed there survives a power cut.
bool SyncFolderOf(std::string_view name);
// Gives an existing file a second name (a hard link); an existing new name fails (183). A file
// system without hard links fails with 1 (kErrorInvalidFunction), so that the caller can copy.
bool LinkFile(std::string_view existingName, std::string_view newName);
// Removes name, one of the names of the held file (a backup staged as a link to the in-use file),
// which DeleteFile refuses while we hold it. Another's hold refuses it (32); a name that no longer
// reaches the handle's file fails with 5.
bool DeleteHeldFile(THandle handle, std::string_view name);
// Gives a file we made the mode a new file of ours would have (0666 less the umask): a temporary
// that becomes a new drawing file must not stay private to us.
bool SetNewFileMode(THandle handle);
// Whether a copy written to the file system of name is to be read back and compared: true for
// network, shared and removable file systems (NFS, SMB, FUSE, the FAT family...), false for local
// disks and memory. The nearest existing ancestor answers for a name that does not exist yet; true
// when nothing can be asked.
bool NeedsCopyVerification(std::string_view name);
// The rule above by the file system's magic number (statfs's f_type).
bool NeedsCopyVerificationOfType(std::int64_t fileSystemType);
// Lowers the calling thread to nice 19 and the idle I/O class, so that a background copy never
// competes with the user's work. True when both were set.
bool LowerThreadPriority();

}  // namespace kv::platform
