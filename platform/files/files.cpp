/*
 * Gives the program file calls in the Windows manner on top of Linux. Names may carry drive
 * letters, backslashes and the wrong case; ResolvePath turns them into system paths before the
 * system calls are made, and ErrorFromErrno turns a failure into a Windows code kept per thread.
 * Open files are numbers into one mutex-guarded table of descriptors. Sharing modes are locks on
 * four marker bytes, which openers take and then check, and which the calls that move or delete
 * files consult. The rest serves saving: held files, hard links, folder syncs and file system
 * checks.
 */
#include "platform/files/files.h"
#include "platform/system/held_files.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <mutex>
#include <stdio.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <utility>

#include "platform/text/codepages.h"
#include "platform/files/file_calls.h"

namespace kv::platform {
namespace {

#ifdef MADV_POPULATE_READ
constexpr int kPopulateRead = MADV_POPULATE_READ;
#else
// The headers may be older than the running kernel. A kernel that does not know the advice refuses
// it, and MapFilePrivately goes on without it.
constexpr int kPopulateRead = 22;  // Linux 5.14
#endif

// ---- Small POSIX helpers ---------------------------------------------------------------------

int OpenRetry(const char* path, int flags, mode_t mode = 0) {
  int fd;
  do {
    // A signal can interrupt the open before anything happened, which is no failure, so the call
    // is repeated. The mode matters only when the flags create a file.
    fd = FileCalls().open(AT_FDCWD, path, flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Passes mode 0, so the flags must not contain O_CREAT.
int OpenAtRetry(int dirFd, const char* name, int flags) {
  int fd;
  do {
    fd = FileCalls().open(dirFd, name, flags, 0);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Keeps errno across a close made while reporting an earlier failure.
void CloseKeepErrno(int fd) {
  const int saved = errno;
  close(fd);
  errno = saved;
}

// Makes one folder of the private path (mode 0700 when new); true when it exists afterwards as a
// real folder.
bool MakePrivateFolderPart(const std::string& path) {
  if (mkdir(path.c_str(), 0700) == 0 || errno == EEXIST) {
    struct stat st {};
    // EEXIST is also reported for a plain file or a link of that name. lstat does not follow
    // links, so a link to a folder is refused too.
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  }
  return false;
}

// The private folder's name, ending in "/", without making it; empty when there is none.
std::string PrivateFolderName() {
  // Must choose the base by the same rules as PrivateFolder: OpenFile compares paths with this
  // name to decide whether links are refused. A relative value in either variable is passed over.
  if (const char* state = std::getenv("XDG_STATE_HOME"); state && state[0] == '/') {
    return std::string(state) + "/kavrel/";
  }
  if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
    return std::string(home) + "/.local/state/kavrel/";
  }
  return {};
}

// Each thread has its own, so a failure elsewhere cannot overwrite the code before it is read. A
// successful call does not clear it.
thread_local std::int32_t lastError = 0;

// Returns false so that a caller can set the code and fail in a single return statement.
bool Fail(std::int32_t code) {
  lastError = code;
  return false;
}

// Reads errno, so it must run before any other call that may change it, a close included.
bool FailErrno(TFileOp op, const std::string& path) {
  lastError = ErrorFromErrno(errno, op, path);
  return false;
}

// ---- Names -----------------------------------------------------------------------------------

std::u32string Decode(std::string_view text) {
  std::u32string out;
  // A character takes at least one byte, so the byte count is enough room. DecodeUtf8 moves pos
  // forward itself.
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) out.push_back(DecodeUtf8(text, pos));
  return out;
}

std::u32string Folded(std::string_view text) {
  std::u32string out = Decode(text);
  for (char32_t& c : out) c = FoldCase(c);
  return out;
}

// Remembers only the latest "*": on a mismatch that star takes one more character and matching
// resumes behind it. With "*a*b" against "xaxxab" the second star first takes nothing, then grows
// over "xxa" until b meets the last b. Both arguments must be folded already.
bool GlobFolded(const std::u32string& p, const std::u32string& s) {
  std::size_t pi = 0;
  std::size_t si = 0;
  std::size_t starP = std::u32string::npos;
  std::size_t starS = 0;
  while (si < s.size()) {
    if (pi < p.size() && (p[pi] == U'?' || p[pi] == s[si])) {
      ++pi;
      ++si;
    } else if (pi < p.size() && p[pi] == U'*') {
      starP = pi++;
      starS = si;
    } else if (starP != std::u32string::npos) {
      pi = starP + 1;
      si = ++starS;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == U'*') ++pi;
  // Once the name is used up, only stars may be left in the pattern, as they can match nothing;
  // anything else means that the name was too short.
  return pi == p.size();
}


bool TooLong(const std::string& path) {
  // PATH_MAX counts the closing null, hence the + 1. Both limits are in bytes, so accented letters
  // use them up faster than plain ones.
  if (path.size() + 1 > PATH_MAX) return true;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (end - start > NAME_MAX) return true;
    start = end + 1;
  }
  return false;
}

// The entry of folder (a system path, "" for the current folder) whose name equals component
// without regard to case; the first in byte order when several do. Empty when none does.
std::string FindCaseFree(const std::string& folder, const std::string& component) {
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return {};
  // Folded once here, as each entry of the folder is compared with it.
  const std::u32string wanted = Folded(component);
  std::string best;
  while (const dirent* entry = readdir(dir)) {
    const std::string_view name(entry->d_name);
    // readdir promises no order, so the smallest name is taken to get the same answer each time:
    // for "plan", "PLAN" wins over "Plan".
    if (Folded(name) == wanted && (best.empty() || name < best)) best = name;
  }
  closedir(dir);
  return best;
}

// A link counts as existing even when its target is gone. On false, errno says why, and
// ResolvePath reads it.
bool Exists(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

// ---- Handles ---------------------------------------------------------------------------------

std::mutex tableMutex;
// Index = handle, value = descriptor or -1; index 0 is never handed out.
std::vector<int> handleTable(1, -1);

// Takes the lowest free slot, so the number of a closed handle can soon stand for another file. On
// success the table owns fd; on kInvalidHandle the caller still has to close it and set the error.
THandle Register(int fd) {
  std::lock_guard lock(tableMutex);
  for (std::size_t i = 1; i < handleTable.size(); ++i) {
    if (handleTable[i] < 0) {
      handleTable[i] = fd;
      return static_cast<THandle>(i);
    }
  }
  // The next handle would equal the table's size, so this refuses a number above kMaxHandle while
  // kMaxHandle itself can still be given out.
  if (handleTable.size() > static_cast<std::size_t>(kMaxHandle)) return kInvalidHandle;
  handleTable.push_back(fd);
  return static_cast<THandle>(handleTable.size() - 1);
}

// Gives -1 for zero, negative, too large and closed numbers. The lock covers only the lookup, so a
// handle must not be closed on one thread while another is still working with it.
int Descriptor(THandle handle) {
  std::lock_guard lock(tableMutex);
  if (handle <= 0 || static_cast<std::size_t>(handle) >= handleTable.size()) return -1;
  return handleTable[static_cast<std::size_t>(handle)];
}

// Reads and clears the slot under one lock, so that two closers of the same handle cannot both get
// the descriptor.
int Unregister(THandle handle) {
  std::lock_guard lock(tableMutex);
  if (handle <= 0 || static_cast<std::size_t>(handle) >= handleTable.size()) return -1;
  const int fd = handleTable[static_cast<std::size_t>(handle)];
  handleTable[static_cast<std::size_t>(handle)] = -1;
  return fd;
}

int DescriptorOrFail(THandle handle) {
  const int fd = Descriptor(handle);
  if (fd < 0) lastError = kErrorInvalidHandle;
  return fd;
}

// ---- Sharing markers -------------------------------------------------------------------------

// Far beyond any real file end, so that the markers never touch a byte range that a program
// might lock for its data.
constexpr off_t kMarkerBase = 0x7FFFFFFFFFFF0000;
// Each marker is the single byte at kMarkerBase plus its value. The order matters: two bytes from
// kMarkDeniesRead cover both denials, and four from kMarkReads cover everything.
enum TMarker { kMarkReads = 0, kMarkWrites = 1, kMarkDeniesRead = 2, kMarkDeniesWrite = 3 };

bool TakeMarker(int fd, TMarker marker) {
  // The open-file-description commands demand a zero l_pid, which the empty initialiser provides.
  struct flock lock {};
  // A read lock is shared, so many openers can hold the same marker at once. It needs a descriptor
  // that is open for reading.
  lock.l_type = F_RDLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = kMarkerBase + marker;
  lock.l_len = 1;
  // The lock belongs to the open file description and goes when that is closed. An ordinary POSIX
  // lock would be lost as soon as the process closed any other descriptor of the same file.
  return FileCalls().lock(fd, F_OFD_SETLK, &lock) == 0;
}

// True when another open file description holds a lock on any of count markers from first.
bool OthersHold(int fd, TMarker first, int count) {
  struct flock lock {};
  // Asks as a writer because a write lock conflicts with the shared locks of others; F_OFD_GETLK
  // only reports and takes nothing. Locks of fd's own description do not conflict, so they are not
  // reported.
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = kMarkerBase + first;
  lock.l_len = count;
  if (FileCalls().lock(fd, F_OFD_GETLK, &lock) != 0) return false;
  return lock.l_type != F_UNLCK;
}

// Announces access and denials on fd (when it can take read locks) and checks them against the
// other openers. False on a conflict.
bool Share(int fd, bool canLock, unsigned access, unsigned share) {
  // An opener that neither reads nor writes sets no marker and conflicts with nobody.
  if ((access & (kAccessRead | kAccessWrite)) == 0) return true;
  const bool read = access & kAccessRead;
  const bool write = access & kAccessWrite;
  const bool denyRead = !(share & kShareRead);
  const bool denyWrite = !(share & kShareWrite);
  // The markers are set before the others are looked at. Two openers racing each other then see
  // one another, and at worst both are refused; looking first could let both in.
  if (canLock) {
    if ((read && !TakeMarker(fd, kMarkReads)) || (write && !TakeMarker(fd, kMarkWrites)) ||
        (denyRead && !TakeMarker(fd, kMarkDeniesRead)) || (denyWrite && !TakeMarker(fd, kMarkDeniesWrite))) {
      return false;
    }
  }
  // An opener that reads and denies writing holds markers 0 and 3 and asks here whether others
  // hold 2 (reading denied) or 1 (writing). Nothing is undone on a conflict: the markers go when
  // the caller closes fd.
  return !((read && OthersHold(fd, kMarkDeniesRead, 1)) || (write && OthersHold(fd, kMarkDeniesWrite, 1)) ||
           (denyRead && OthersHold(fd, kMarkReads, 1)) || (denyWrite && OthersHold(fd, kMarkWrites, 1)));
}

// True when another open file description denies reading or writing the file at path (a
// system path); a link is not followed. False when the file cannot be opened to look.
bool DeniedByOthersAt(int dirFd, const char* path) {
  int fd = OpenAtRetry(dirFd, path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  // A file that may be written but not read can still be asked about, since looking for locks
  // works on either kind of descriptor. O_NONBLOCK keeps the open from waiting on a pipe.
  if (fd < 0) fd = OpenAtRetry(dirFd, path, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  const bool denied = OthersHold(fd, kMarkDeniesRead, 2);
  close(fd);
  return denied;
}

// Read-only goes by the owner's write bit alone, and hidden by a leading dot. An empty name leaves
// the hidden test out, for callers that have only a descriptor.
std::uint16_t AttributesOf(const struct stat& st, std::string_view name) {
  std::uint16_t attributes = S_ISDIR(st.st_mode) ? kAttrDirectory : kAttrArchive;
  if ((st.st_mode & S_IWUSR) == 0) attributes |= kAttrReadOnly;
  if (!name.empty() && name[0] == '.' && name != "." && name != "..") attributes |= kAttrHidden;
  return attributes;
}

std::string_view LastComponent(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  // "/a/b//" gives "b" once its closing slashes are gone, while the root gives an empty name.
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The folder part of a system path: "" (the current folder) for a bare name, "/" for the root.
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Asks of path or, while it does not exist, of its nearest existing ancestor (a name that is yet to
// be made is answered for by the folder it would go into). asked is the path last asked; false
// with errno set when no ancestor answered.
template <class TAsk>
bool AskNearestExisting(std::string path, std::string& asked, const TAsk& ask) {
  if (path.empty()) path = ".";
  for (;;) {
    // For "/a/x/y" where only "/a" exists, this asks "/a/x/y", "/a/x" and "/a" in turn.
    asked = path;
    if (ask(path)) return true;
    // Only a missing component sends the question upwards; any other error is final. "/" and "."
    // have no ancestor to try, which also ends the loop.
    if ((errno != ENOENT && errno != ENOTDIR) || path == "/" || path == ".") return false;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    path = FolderOf(path);
    if (path.empty()) path = ".";
  }
}

}  // namespace

std::string SystemForm(std::string_view name) {
  // "C:\plans\a.vx6" becomes "/plans/a.vx6". Only a letter before the colon counts as a drive, and
  // the letter itself is forgotten.
  if (name.size() >= 2 && name[1] == ':' &&
      ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'))) {
    name.remove_prefix(2);
  }
  std::string path(name);
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

// Only names the folder and does not make it. The result has no closing slash, unless it is the
// root, and is empty when neither variable holds an absolute path.
std::string UserDataFolder() {
  std::string base;
  if (const char* data = std::getenv("XDG_DATA_HOME"); data && data[0] == '/') {
    base = data;
  } else if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
    base = std::string(home) + "/.local/share";
  }
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  return base;
}

std::string PrivateFolder() {
  std::string base;
  if (const char* state = std::getenv("XDG_STATE_HOME"); state && state[0] == '/') {
    base = state;
  } else if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
    base = std::string(home) + "/.local";
    // mkdir makes one level at a time, so ".local", "state" and "kavrel" are made in turn; the
    // home folder itself has to exist.
    if (!MakePrivateFolderPart(base)) return {};
    base += "/state";
  } else {
    return {};
  }
  if (!MakePrivateFolderPart(base)) return {};
  std::string folder = base + "/kavrel";
  if (!MakePrivateFolderPart(folder)) return {};
  // Others must not reach the work files: the folder is ours and closed to everybody else.
  struct stat st {};
  if (lstat(folder.c_str(), &st) != 0 || st.st_uid != geteuid()) return {};
  if ((st.st_mode & 077) != 0 && chmod(folder.c_str(), 0700) != 0) return {};
  return folder + "/";
}

// ---- Errors ----------------------------------------------------------------------------------

std::int32_t LastFileError() { return lastError; }
void SetLastFileError(std::int32_t code) { lastError = code; }

// The error comes in as a value, so the stat calls below may overwrite errno freely. The path is
// used only to tell apart cases that errno lumps together.
std::int32_t ErrorFromErrno(int error, TFileOp op, const std::string& path) {
  switch (error) {
    case 0: return 0;
    case ENOENT: {
      // ENOENT does not say which part is missing. If the parent is a folder, the file is what is
      // missing; otherwise the way to it is. An empty path counts as a missing file.
      const std::string folder = FolderOf(path);
      struct stat st {};
      const bool folderExists = folder.empty() || (stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode));
      return folderExists ? kErrorFileNotFound : kErrorPathNotFound;
    }
    case ENOTDIR: {
      // A folder call on an existing file names no folder (267); elsewhere a component on the way
      // is not a folder (3).
      struct stat st {};
      return op == TFileOp::kFolder && stat(path.c_str(), &st) == 0 ? kErrorDirectory : kErrorPathNotFound;
    }
    case EACCES:
    case EPERM:
    case EISDIR:
    case ELOOP: return kErrorAccessDenied;
    case EROFS: return kErrorWriteProtect;
    case EEXIST:
      // The same errno means three things: a file that was to be new exists, a folder to be
      // removed still has entries, or the target name of a move, link or new folder is taken.
      return op == TFileOp::kFile ? kErrorFileExists : op == TFileOp::kFolder ? kErrorDirNotEmpty : kErrorAlreadyExists;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return kErrorDiskFull;
    case EBUSY:
    case EAGAIN:
    case ETXTBSY: return kErrorSharingViolation;
    case ENAMETOOLONG: return kErrorFilenameTooLong;
    case ENOTEMPTY: return kErrorDirNotEmpty;
    case EMFILE:
    case ENFILE: return kErrorTooManyOpenFiles;
    case EBADF: return kErrorInvalidHandle;
    case ENOMEM: return kErrorNotEnoughMemory;
    case EINVAL: return kErrorInvalidParameter;
    case EXDEV: return kErrorNotSameDevice;
    case ESPIPE: return kErrorSeekOnDevice;
    default: return kErrorGenFailure;
  }
}

// ---- Names -----------------------------------------------------------------------------------

char32_t FoldCase(char32_t c) {
  // Folds ASCII, Latin-1 and Latin Extended-A by arithmetic. Any other character comes back
  // unchanged and so matches only itself.
  if (c >= U'A' && c <= U'Z') return c + 32;
  if (c < 0xC0) return c;
  // 0xD7 is the multiplication sign, which sits among the capitals but has no small form.
  if (c <= 0xDE) return c == 0xD7 ? c : c + 32;
  // In this stretch a capital is even and its small letter is the next number, so setting the
  // lowest bit folds both: 0x10C (Č) becomes 0x10D. The dotted and dotless i at 0x130 and 0x131
  // are no such pair and are left out.
  if (c >= 0x100 && c <= 0x12F) return c | 1;
  if (c >= 0x132 && c <= 0x137) return c | 1;
  // Here the capitals are the odd ones, so 0x147 (Ň) becomes 0x148. The same holds from 0x179,
  // where 0x17D (Ž) becomes 0x17E.
  if (c >= 0x139 && c <= 0x148) return (c & 1) ? c + 1 : c;
  if (c >= 0x14A && c <= 0x177) return c | 1;
  // The small form of this capital (Ÿ) lies back in Latin-1.
  if (c == 0x178) return 0xFF;
  if (c >= 0x179 && c <= 0x17E) return (c & 1) ? c + 1 : c;
  return c;
}

// Orders by folded code points and not by any language's alphabet, so accented letters come after
// z.
int CompareCaseFree(std::string_view a, std::string_view b) {
  const std::u32string fa = Folded(a);
  const std::u32string fb = Folded(b);
  return fa < fb ? -1 : (fb < fa ? 1 : 0);
}

bool MatchDosPattern(std::string_view pattern, std::string_view name) {
  const std::u32string p = Folded(pattern);
  const std::u32string s = Folded(name);
  // The plain match decides for a name with a dot. The rules below only add names without one:
  // "PLAN*.*" fails on "plan2" here, then matches it as "plan*".
  if (GlobFolded(p, s)) return true;
  const bool nameHasDot = s.find(U'.') != std::u32string::npos;
  if (nameHasDot) return false;
  // "X*.*" takes names without an extension too; "*." takes only those.
  if (p.size() >= 2 && p.compare(p.size() - 2, 2, U".*") == 0) return GlobFolded(p.substr(0, p.size() - 2), s);
  // The search for something other than a dot keeps patterns made of dots alone, such as "..",
  // from being shortened.
  if (p.size() >= 2 && p.back() == U'.' && p.find_first_not_of(U'.') != std::u32string::npos) {
    return GlobFolded(p.substr(0, p.size() - 1), s);
  }
  return false;
}

// Returns the code and leaves the last error alone, so callers that only ask a question do not
// disturb it. A name that does not exist is no error: its path is what a new file will be made
// under.
std::int32_t ResolvePath(std::string_view name, std::string& path) {
  path = SystemForm(name);
  if (TooLong(path)) return kErrorFilenameTooLong;
  // The exact spelling wins, and in that usual case no folder has to be read.
  if (path.empty() || Exists(path)) return 0;
  // This is still the errno of the lstat in Exists, so nothing may be called in between.
  if (errno == ENAMETOOLONG) return kErrorFilenameTooLong;
  // Walk the components, replacing each that does not exist by its case-free match.
  std::string resolved = path[0] == '/' ? "/" : "";
  std::size_t start = path[0] == '/' ? 1 : 0;
  bool lost = false;  // a component was not found: the rest is kept as given
  // With only "/data/plans" on disk, "/Data/plans/New.VX6" becomes "/data/plans/New.VX6": "Data"
  // is replaced by its match, "plans" exists as written, and the last part is kept as given.
  while (start < path.size()) {
    std::size_t end = path.find('/', start);
    const bool last = end == std::string::npos;
    if (last) end = path.size();
    std::string component = path.substr(start, end - start);
    if (!component.empty()) {
      // Once a component is lost nothing below it can exist, so the folders are not searched any
      // further.
      if (!lost && component != "." && component != ".." && !Exists(resolved + component)) {
        std::string match = FindCaseFree(resolved, component);
        if (match.empty()) {
          lost = true;
        } else {
          component = std::move(match);
        }
      }
      resolved += component;
    }
    if (!last) resolved += '/';
    start = end + 1;
  }
  if (TooLong(resolved)) return kErrorFilenameTooLong;
  path = std::move(resolved);
  return 0;
}

// ---- Handles ---------------------------------------------------------------------------------

THandle OpenFile(std::string_view name, unsigned access, unsigned share, TDisposition disposition) {
  std::string path;
  if (const std::int32_t error = ResolvePath(name, path)) {
    lastError = error;
    return kInvalidHandle;
  }
  // O_CLOEXEC keeps the descriptor, and with it the sharing markers, from passing to programs that
  // this process starts.
  int flags = O_CLOEXEC | O_NOCTTY;
  if (disposition == TDisposition::kCreateAlways) flags |= O_CREAT;
  // O_EXCL makes the check for an existing file and the creation one step, so of two creators only
  // one succeeds.
  if (disposition == TDisposition::kCreateNew) flags |= O_CREAT | O_EXCL;
  // Nothing in the private folder is opened through a link.
  const std::string privateFolder = PrivateFolderName();
  // The folder's name ends in "/", so a neighbour whose name merely begins the same is not caught.
  // O_NOFOLLOW concerns the last component only.
  if (!privateFolder.empty() && path.compare(0, privateFolder.size(), privateFolder) == 0) flags |= O_NOFOLLOW;
  // Writers get a read-and-write descriptor where they can, so that they can take read locks.
  int fd;
  bool canLock = true;
  if (access & kAccessWrite) {
    fd = OpenRetry(path.c_str(), flags | O_RDWR, 0666);
    // A file that may be written but not read is opened for writing alone, unless reading was
    // asked for too. Such a descriptor cannot take read locks, so Share skips the markers and only
    // checks those of others.
    if (fd < 0 && errno == EACCES && !(access & kAccessRead)) {
      fd = OpenRetry(path.c_str(), flags | O_WRONLY, 0666);
      canLock = false;
    }
  } else {
    fd = OpenRetry(path.c_str(), flags | O_RDONLY, 0666);
  }
  if (fd < 0) {
    FailErrno(TFileOp::kFile, path);
    return kInvalidHandle;
  }
  struct stat st {};
  // Linux lets a folder be opened for reading, so it has to be turned away here.
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    close(fd);
    lastError = kErrorAccessDenied;
    return kInvalidHandle;
  }
  if (!Share(fd, canLock, access, share)) {
    // Closing also drops the markers that Share took before it found the conflict.
    close(fd);
    lastError = kErrorSharingViolation;
    return kInvalidHandle;
  }
  // Truncated only now: a file in use must not lose its contents to a refused opener.
  if (disposition == TDisposition::kCreateAlways && st.st_size > 0 && FileCalls().ftruncate(fd, 0) != 0) {
    // The code is taken from errno first, and the descriptor is closed after that.
    FailErrno(TFileOp::kFile, path);
    CloseKeepErrno(fd);
    return kInvalidHandle;
  }
  const THandle handle = Register(fd);
  if (handle == kInvalidHandle) {
    close(fd);
    lastError = kErrorTooManyOpenFiles;
  }
  return handle;
}

bool CloseFile(THandle handle) {
  // The slot is emptied before the close, so a second CloseFile reports an invalid handle instead
  // of closing a descriptor number that has meanwhile gone to another file.
  const int fd = Unregister(handle);
  if (fd < 0) return Fail(kErrorInvalidHandle);
  // The descriptor is gone whatever close reports (Linux never retries it).
  if (FileCalls().close(fd) != 0 && errno != EINTR) return FailErrno(TFileOp::kFile, {});
  return true;
}

std::int64_t ReadFile(THandle handle, void* buffer, std::int64_t n) {
  const int fd = DescriptorOrFail(handle);
  if (fd < 0) return -1;
  if (n < 0) {
    lastError = kErrorInvalidParameter;
    return -1;
  }
  auto* bytes = static_cast<char*>(buffer);
  std::int64_t done = 0;
  // read may give less than was asked, so it is repeated until n bytes or the end. A result below
  // n therefore means the end of the file; an error gives -1 even after some bytes arrived.
  while (done < n) {
    const ssize_t r = FileCalls().read(fd, bytes + done, static_cast<std::size_t>(n - done));
    if (r < 0) {
      if (errno == EINTR) continue;
      FailErrno(TFileOp::kFile, {});
      return -1;
    }
    if (r == 0) break;
    done += r;
  }
  return done;
}

std::int64_t WriteFile(THandle handle, const void* buffer, std::int64_t n) {
  const int fd = DescriptorOrFail(handle);
  if (fd < 0) return -1;
  if (n < 0) {
    lastError = kErrorInvalidParameter;
    return -1;
  }
  const auto* bytes = static_cast<const char*>(buffer);
  std::int64_t done = 0;
  while (done < n) {
    const ssize_t r = FileCalls().write(fd, bytes + done, static_cast<std::size_t>(n - done));
    if (r < 0) {
      if (errno == EINTR) continue;
      FailErrno(TFileOp::kFile, {});
      // Bytes already taken are reported rather than hidden: if 60 of 100 bytes go out and the
      // disk is then full, the result is 60 and the last error says why. Callers must compare the
      // result with n.
      return done > 0 ? done : -1;
    }
    if (r == 0) {
      // Nothing taken and no reason given: the disk has no room.
      lastError = kErrorDiskFull;
      return done > 0 ? done : -1;
    }
    done += r;
  }
  return done;
}

std::int64_t SeekFile(THandle handle, std::int64_t offset, int whence) {
  const int fd = DescriptorOrFail(handle);
  if (fd < 0) return -1;
  const off_t r = lseek(fd, offset, whence);
  if (r < 0) {
    // lseek reports a position before the start as EINVAL, which the general translation would
    // turn into kErrorInvalidParameter.
    lastError = errno == EINVAL ? kErrorNegativeSeek : ErrorFromErrno(errno, TFileOp::kFile, {});
    return -1;
  }
  return r;
}

bool FlushFile(THandle handle) {
  const int fd = DescriptorOrFail(handle);
  if (fd < 0) return false;
  // Makes the contents durable but not the file's name in its folder, which is what SyncFolderOf
  // is for.
  return FileCalls().fsync(fd) == 0 || FailErrno(TFileOp::kFile, {});
}

bool TruncateFile(THandle handle, std::int64_t size) {
  const int fd = DescriptorOrFail(handle);
  if (fd < 0) return false;
  // A larger size fills the file up with zeros. The read and write position stays where it was,
  // even when that is now past the end.
  return FileCalls().ftruncate(fd, size) == 0 || FailErrno(TFileOp::kFile, {});
}

std::uint8_t* MapFilePrivately(THandle handle, std::int64_t length) {
  const int fd = DescriptorOrFail(handle);
  if (fd < 0) return nullptr;
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    FailErrno(TFileOp::kFile, {});
    return nullptr;
  }
  // Pages past the end would fault on reading instead of failing here.
  if (length <= 0 || st.st_size < length) {
    lastError = kErrorInvalidParameter;
    return nullptr;
  }
  const auto bytes = static_cast<std::size_t>(length);
  // A private mapping: writes to the view stay in memory and do not reach the file. The view stays
  // valid after the handle is closed and has to be given back through UnmapFile with the same
  // length.
  void* view = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE, fd, 0);
  if (view == MAP_FAILED) {
    FailErrno(TFileOp::kFile, {});
    return nullptr;
  }
  // Mapped for reading in one call rather than a fault at every page; MAP_POPULATE would copy
  // every page of a writable private mapping. A system without the advice maps them as read.
  madvise(view, bytes, kPopulateRead);
  return static_cast<std::uint8_t*>(view);
}

void UnmapFile(std::uint8_t* view, std::int64_t length) {
  // Takes the null of a failed mapping, so a caller need not check before cleaning up.
  if (view && length > 0) munmap(view, static_cast<std::size_t>(length));
}

bool GetFileInformation(THandle handle, TFileInformation& info) {
  const int fd = DescriptorOrFail(handle);
  if (fd < 0) return false;
  struct statx sx {};
  // statx is used because stat has no creation time. The empty path with AT_EMPTY_PATH asks about
  // the descriptor itself.
  if (statx(fd, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) {
    return FailErrno(TFileOp::kFile, {});
  }
  const auto time = [](const statx_timestamp& t) { return TFileTime{t.tv_sec, static_cast<long>(t.tv_nsec)}; };
  info.lastAccess = time(sx.stx_atime);
  info.lastWrite = time(sx.stx_mtime);
  // Not every file system records a creation time. The mask tells whether it was filled in, and
  // otherwise the last write is given.
  info.creation = (sx.stx_mask & STATX_BTIME) ? time(sx.stx_btime) : info.lastWrite;
  info.size = static_cast<std::int64_t>(sx.stx_size);
  struct stat st {};
  // AttributesOf looks only at the mode, so nothing else is filled in. With no name to judge by,
  // hidden is not reported here.
  st.st_mode = sx.stx_mode;
  info.attributes = AttributesOf(st, {});
  struct statvfs vfs {};
  info.volumeSerial = fstatvfs(fd, &vfs) == 0 ? static_cast<std::uint32_t>(vfs.f_fsid) : 0;
  return true;
}

bool SetFileTimes(THandle handle, const TFileTime& lastAccess, const TFileTime& lastWrite) {
  const int fd = DescriptorOrFail(handle);
  if (fd < 0) return false;
  // futimens expects the access time first and the modification time second.
  const struct timespec times[2] = {{static_cast<time_t>(lastAccess.seconds), lastAccess.nanoseconds},
                                    {static_cast<time_t>(lastWrite.seconds), lastWrite.nanoseconds}};
  return futimens(fd, times) == 0 || FailErrno(TFileOp::kFile, {});
}

bool CopyPermissions(THandle source, THandle target) {
  const int from = DescriptorOrFail(source);
  const int to = DescriptorOrFail(target);
  if (from < 0 || to < 0) return false;
  struct stat st {};
  if (fstat(from, &st) != 0) return FailErrno(TFileOp::kFile, {});
  // Unlike the mode given at creation, this one is not cut down by the umask. 07777 drops the file
  // type bits.
  return fchmod(to, st.st_mode & 07777) == 0 || FailErrno(TFileOp::kFile, {});
}

// ---- Files and folders -----------------------------------------------------------------------

bool GetFileAttributes(std::string_view name, std::uint16_t& attributes) {
  std::string path;
  if (const std::int32_t error = ResolvePath(name, path)) return Fail(error);
  struct stat st {};
  // Follows a link, so the attributes are those of its target, while hidden goes by the name that
  // was asked for.
  if (stat(path.c_str(), &st) != 0) return FailErrno(TFileOp::kFile, path);
  attributes = AttributesOf(st, LastComponent(path));
  return true;
}

bool SetFileAttributes(std::string_view name, std::uint16_t attributes) {
  std::string path;
  if (const std::int32_t error = ResolvePath(name, path)) return Fail(error);
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return FailErrno(TFileOp::kFile, path);
  // Folders are left as they are and the call succeeds: without the write bit, no files could be
  // made in one.
  if (S_ISDIR(st.st_mode)) return true;
  // Read-only takes all three write bits away, but lifting it gives back only the owner's: 0664
  // becomes 0444 and then 0644.
  const mode_t mode = (attributes & kAttrReadOnly) ? (st.st_mode & ~(S_IWUSR | S_IWGRP | S_IWOTH))
                                                   : (st.st_mode | S_IWUSR);
  // chmod is refused to anybody but the owner, so it is not tried when there is nothing to change.
  if ((mode & 07777) == (st.st_mode & 07777)) return true;
  return chmod(path.c_str(), mode & 07777) == 0 || FailErrno(TFileOp::kFile, path);
}

bool FileExists(std::string_view name) {
  std::string path;
  struct stat st {};
  // Anything but a folder counts, a device too. Links are followed, so one whose target is gone
  // does not exist here. The last error is left alone.
  return ResolvePath(name, path) == 0 && !path.empty() && stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool FolderExists(std::string_view name) {
  std::string path;
  struct stat st {};
  return ResolvePath(name, path) == 0 && !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::int64_t FileSizeByName(std::string_view name) {
  std::string path;
  if (const std::int32_t error = ResolvePath(name, path)) {
    lastError = error;
    return -1;
  }
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) {
    FailErrno(TFileOp::kFile, path);
    return -1;
  }
  return st.st_size;
}

bool IsSameFile(std::string_view a, std::string_view b) {
  std::string pathA, pathB;
  if (ResolvePath(a, pathA) != 0 || ResolvePath(b, pathB) != 0 || pathA.empty() || pathB.empty()) return false;
  struct stat stA {}, stB {};
  // Device and inode settle it when both exist, so a hard link or a symbolic link to a file is the
  // same file.
  if (stat(pathA.c_str(), &stA) == 0 && stat(pathB.c_str(), &stB) == 0)
    return stA.st_dev == stB.st_dev && stA.st_ino == stB.st_ino;
  // With at least one of them missing only the names are left to compare, and case does not
  // matter, as ResolvePath would lead both spellings to one file.
  return CompareCaseFree(pathA, pathB) == 0;
}

bool FileInUse(std::string_view name) {
  std::string path;
  struct stat st {};
  if (ResolvePath(name, path) != 0 || path.empty() || stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    return false;
  }
  const int fd = OpenRetry(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  // A file that may not be written counts as in use; any other reason for not opening counts as
  // free.
  if (fd < 0) return errno == EACCES || errno == EPERM || errno == EROFS || errno == ETXTBSY;
  // Only denials count: another opener who shares both reading and writing does not make the file
  // in use.
  const bool denied = OthersHold(fd, kMarkDeniesRead, 2);
  close(fd);
  return denied;
}

bool FileHeldByAnyone(std::string_view name) {
  std::string path;
  struct stat st {};
  if (ResolvePath(name, path) != 0 || path.empty() || lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    return false;
  }
  const int fd = OpenRetry(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  // A file that cannot be opened to look is taken to be held, unlike in FileInUse, where only some
  // errors are.
  if (fd < 0) return true;
  // Our fresh description holds nothing, so every marker found is another's.
  const bool held = OthersHold(fd, kMarkReads, 4);
  close(fd);
  return held;
}

bool DeleteFile(std::string_view name) {
  std::string path;
  if (const std::int32_t error = ResolvePath(name, path)) return Fail(error);
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return FailErrno(TFileOp::kFile, path);
  // Folders go through RemoveFolder or RemoveFolderFiles.
  if (S_ISDIR(st.st_mode)) return Fail(kErrorAccessDenied);
  // Linux removes the name of an open file without complaint, so the refusal has to be made here
  // from the markers. Only regular files are asked.
  if (S_ISREG(st.st_mode) && DeniedByOthersAt(AT_FDCWD, path.c_str())) return Fail(kErrorSharingViolation);
  return FileCalls().unlink(AT_FDCWD, path.c_str(), 0) == 0 || FailErrno(TFileOp::kFile, path);
}

namespace {

// The rename both moves share once the old file is known: a newName that finds the old file
// without regard to case changes the case only; an existing other file is replaced only when
// asked and not held (heldByOthers on its system path and status).
template <class THeldByOthers>
bool RenameResolved(const std::string& oldPath, std::string newPath, std::string_view newName,
                    const struct stat& oldSt, bool replace, THeldByOthers heldByOthers) {
  struct stat newSt {};
  if (lstat(newPath.c_str(), &newSt) == 0) {
    // ResolvePath has already turned the new name into the existing spelling, so a rename from
    // "plan.vx6" to "PLAN.VX6" arrives here with both paths equal. The last component is put back
    // as the caller wrote it.
    if (newSt.st_dev == oldSt.st_dev && newSt.st_ino == oldSt.st_ino) {
      newPath = FolderOf(newPath);
      // An empty folder means a bare name, and the root already ends in a slash.
      if (!newPath.empty() && newPath != "/") newPath += '/';
      newPath += LastComponent(SystemForm(newName));
      if (newPath == oldPath) return true;
      return FileCalls().rename(oldPath.c_str(), newPath.c_str()) == 0 || FailErrno(TFileOp::kMove, newPath);
    }
    if (!replace) return Fail(kErrorAlreadyExists);
    if (heldByOthers(newPath, newSt)) return Fail(kErrorSharingViolation);
    return FileCalls().rename(oldPath.c_str(), newPath.c_str()) == 0 || FailErrno(TFileOp::kMove, newPath);
  }
  // rename replaces in one step, so it does not matter if the name is taken in the meantime.
  if (replace) return FileCalls().rename(oldPath.c_str(), newPath.c_str()) == 0 || FailErrno(TFileOp::kMove, newPath);
  // The name was free at the lstat above, but RENAME_NOREPLACE keeps a file that appeared since
  // from being overwritten; that case ends as kErrorAlreadyExists.
  if (FileCalls().renameat2(AT_FDCWD, oldPath.c_str(), AT_FDCWD, newPath.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return FailErrno(TFileOp::kMove, newPath);
  // A file system without no-replace renames: the name was free a moment ago.
  return FileCalls().rename(oldPath.c_str(), newPath.c_str()) == 0 || FailErrno(TFileOp::kMove, newPath);
}

}  // namespace

bool MoveFile(std::string_view oldName, std::string_view newName, bool replace) {
  std::string oldPath;
  std::string newPath;
  if (const std::int32_t error = ResolvePath(oldName, oldPath)) return Fail(error);
  if (const std::int32_t error = ResolvePath(newName, newPath)) return Fail(error);
  struct stat oldSt {};
  // lstat looks at the link itself, and rename moves the link and not its target.
  if (lstat(oldPath.c_str(), &oldSt) != 0) return FailErrno(TFileOp::kMove, oldPath);
  return RenameResolved(oldPath, std::move(newPath), newName, oldSt, replace,
                        [](const std::string& path, const struct stat& st) {
                          return S_ISREG(st.st_mode) && DeniedByOthersAt(AT_FDCWD, path.c_str());
                        });
}

namespace {

// Any access or denial that an open file description other than fd's announces on the file.
bool OthersUseHeld(int fd) { return OthersHold(fd, kMarkReads, 4); }

// The held file's descriptor when path (a system path, not followed when a link) still names its
// file; -1 with the last error set otherwise.
int HeldFileAt(THandle handle, const std::string& path) {
  const int fd = DescriptorOrFail(handle);
  if (fd < 0) return -1;
  struct stat held {};
  struct stat named {};
  if (fstat(fd, &held) != 0) {
    FailErrno(TFileOp::kFile, path);
    return -1;
  }
  if (lstat(path.c_str(), &named) != 0) {
    FailErrno(TFileOp::kMove, path);
    return -1;
  }
  // Another program may have put a different file under this name since the handle was opened.
  // Equal device and inode show that the name still leads to the held file.
  if (held.st_dev != named.st_dev || held.st_ino != named.st_ino) {
    lastError = kErrorAccessDenied;
    return -1;
  }
  return fd;
}

// True when the file at path (a system path) is held by a description other than heldTarget's.
bool TargetHeldByOthers(const std::string& path, const struct stat& target, THandle heldTarget) {
  if (heldTarget != kInvalidHandle) {
    const int fd = Descriptor(heldTarget);
    struct stat held {};
    // If heldTarget is the file to be replaced, the question goes through its own descriptor,
    // whose markers do not count. A fresh descriptor would see them as somebody else's and refuse.
    if (fd >= 0 && fstat(fd, &held) == 0 && held.st_dev == target.st_dev && held.st_ino == target.st_ino) {
      return OthersUseHeld(fd);
    }
  }
  if (!S_ISREG(target.st_mode)) return false;
  const int fd = OpenAtRetry(AT_FDCWD, path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  const bool held = OthersUseHeld(fd);
  close(fd);
  return held;
}

}  // namespace

bool MoveHeldFile(THandle handle, std::string_view name, std::string_view newName, bool replace,
                  THandle heldTarget) {
  std::string oldPath;
  std::string newPath;
  if (const std::int32_t error = ResolvePath(name, oldPath)) return Fail(error);
  if (const std::int32_t error = ResolvePath(newName, newPath)) return Fail(error);
  const int fd = HeldFileAt(handle, oldPath);
  if (fd < 0) return false;
  // The caller's own markers are not counted, so this fails only when another description
  // announces any use at all, even a shared one.
  if (OthersUseHeld(fd)) return Fail(kErrorSharingViolation);
  struct stat oldSt {};
  if (fstat(fd, &oldSt) != 0) return FailErrno(TFileOp::kMove, oldPath);
  return RenameResolved(oldPath, std::move(newPath), newName, oldSt, replace,
                        [heldTarget](const std::string& path, const struct stat& st) {
                          return TargetHeldByOthers(path, st, heldTarget);
                        });
}

bool LinkHeldFile(THandle handle, std::string_view name, std::string_view newName) {
  std::string path;
  std::string newPath;
  if (const std::int32_t error = ResolvePath(name, path)) return Fail(error);
  if (const std::int32_t error = ResolvePath(newName, newPath)) return Fail(error);
  const int fd = HeldFileAt(handle, path);
  if (fd < 0) return false;
  if (OthersUseHeld(fd)) return Fail(kErrorSharingViolation);
  // Gives the same file a second name. link does not replace, so a taken name fails with
  // kErrorAlreadyExists.
  if (FileCalls().link(path.c_str(), newPath.c_str()) == 0) return true;
  // A file system without hard links gets a code of its own, which tells it apart from a refusal
  // of access.
  if (errno == EPERM || errno == EOPNOTSUPP) return Fail(kErrorInvalidFunction);
  return FailErrno(TFileOp::kMove, newPath);
}

bool MakeFolder(std::string_view name) {
  std::string path;
  if (const std::int32_t error = ResolvePath(name, path)) return Fail(error);
  // Makes one level only; 0777 is cut down by the umask.
  return mkdir(path.c_str(), 0777) == 0 || FailErrno(TFileOp::kMakeFolder, path);
}

bool RemoveFolder(std::string_view name) {
  std::string path;
  if (const std::int32_t error = ResolvePath(name, path)) return Fail(error);
  // rmdir takes only an empty folder, and one with entries fails with kErrorDirNotEmpty.
  return rmdir(path.c_str()) == 0 || FailErrno(TFileOp::kFolder, path);
}

bool ChangeFolder(std::string_view name) {
  std::string path;
  if (const std::int32_t error = ResolvePath(name, path)) return Fail(error);
  // The current folder belongs to the whole process, so this changes what relative names mean on
  // all threads.
  return chdir(path.c_str()) == 0 || FailErrno(TFileOp::kFolder, path);
}

bool CurrentFolder(std::string& folder) {
  std::string buffer(256, '\0');
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return FailErrno(TFileOp::kFile, {});
    // ERANGE means that the path did not fit, so the buffer doubles from 256 until it does.
    buffer.resize(buffer.size() * 2);
  }
  // Assigned through c_str() so that the copy ends at the null; the buffer itself is longer than
  // the path.
  folder = buffer.c_str();
  return true;
}

bool FindFiles(std::string_view pattern, std::uint16_t attributes, std::vector<TFolderEntry>& entries) {
  entries.clear();
  const std::string systemPattern = SystemForm(pattern);
  const std::size_t slash = systemPattern.rfind('/');
  const std::string wildcard = slash == std::string::npos ? systemPattern : systemPattern.substr(slash + 1);
  std::string folder;
  if (slash != std::string::npos) {
    if (const std::int32_t error = ResolvePath(systemPattern.substr(0, slash == 0 ? 1 : slash), folder)) {
      return Fail(error);
    }
  }
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) {
    return Fail(errno == EACCES ? kErrorAccessDenied : kErrorPathNotFound);
  }
  const int dirFd = dirfd(dir);
  struct stat dirSt {};
  struct stat rootSt {};
  // The root is recognised by device and inode, as it can be reached under other spellings. It has
  // no parent, so "." and ".." are not listed there.
  const bool isRoot = fstat(dirFd, &dirSt) == 0 && stat("/", &rootSt) == 0 && dirSt.st_dev == rootSt.st_dev &&
                      dirSt.st_ino == rootSt.st_ino;
  while (const dirent* entry = readdir(dir)) {
    const std::string_view name(entry->d_name);
    const bool dots = name == "." || name == "..";
    if (dots && (isRoot || !(attributes & kAttrDirectory))) continue;
    if (!MatchDosPattern(wildcard, name)) continue;
    struct stat st {};
    // Follows a link first and describes the link itself when its target is gone. An entry that
    // vanished since readdir fails both and is skipped.
    if (fstatat(dirFd, entry->d_name, &st, 0) != 0 && fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
      continue;
    }
    const std::uint16_t found = AttributesOf(st, name);
    // Folders and hidden entries are listed only when asked for, next to the ordinary files that
    // come anyway.
    if ((found & kAttrDirectory) && !(attributes & kAttrDirectory)) continue;
    if ((found & kAttrHidden) && !(attributes & kAttrHidden)) continue;
    entries.push_back({std::string(name), found});
  }
  closedir(dir);
  std::sort(entries.begin(), entries.end(), [](const TFolderEntry& a, const TFolderEntry& b) {
    const int order = CompareCaseFree(a.name, b.name);
    // Names that differ only in case are ordered by their bytes, so the result does not depend on
    // the order of readdir.
    return order != 0 ? order < 0 : a.name < b.name;
  });
  // Finding nothing is a failure with a code of its own, not an empty success.
  if (entries.empty()) return Fail(kErrorFileNotFound);
  return true;
}

THandle CreateUniqueFile(std::string_view folder, std::string_view prefix, std::string_view suffix,
                         std::string& path) {
  std::string base;
  if (folder.empty()) {
    base = PrivateFolder();
    if (base.empty()) {
      lastError = kErrorPathNotFound;
      return kInvalidHandle;
    }
  } else if (const std::int32_t error = ResolvePath(folder, base)) {
    lastError = error;
    return kInvalidHandle;
  }
  if (!base.empty() && base.back() != '/') base += '/';
  std::string pattern = base + SystemForm(prefix) + "XXXXXX" + std::string(suffix);
  if (TooLong(pattern)) {
    lastError = kErrorFilenameTooLong;
    return kInvalidHandle;
  }
  // Replaces the six X in place, so pattern holds the real name afterwards; the suffix length
  // tells it where they stand. The file is made new, with mode 0600.
  const int fd = mkostemps(pattern.data(), static_cast<int>(suffix.size()), O_CLOEXEC);
  if (fd < 0) {
    FailErrno(TFileOp::kFile, pattern);
    return kInvalidHandle;
  }
  // A file made this moment is expected to have no other opener, so the result is not looked at.
  // The markers are for those who open it later.
  Share(fd, true, kAccessRead | kAccessWrite, kShareRead | kShareWrite);
  const THandle handle = Register(fd);
  if (handle == kInvalidHandle) {
    close(fd);
    // With no handle to give back, the new file would be left behind without an owner.
    FileCalls().unlink(AT_FDCWD, pattern.c_str(), 0);
    lastError = kErrorTooManyOpenFiles;
    return kInvalidHandle;
  }
  path = std::move(pattern);
  return handle;
}

bool RemoveFolderFiles(std::string_view name) {
  std::string path;
  if (const std::int32_t error = ResolvePath(name, path)) return Fail(error);
  struct stat st {};
  // A folder that is not there needs no removing, so this counts as success.
  if (path.empty() || lstat(path.c_str(), &st) != 0) return true;
  if (S_ISLNK(st.st_mode)) {
    if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return true;
    // For a link to a folder only the link goes, and the files in its target are not touched.
    return FileCalls().unlink(AT_FDCWD, path.c_str(), 0) == 0 || FailErrno(TFileOp::kFile, path);
  }
  if (!S_ISDIR(st.st_mode)) return true;
  // O_NOFOLLOW makes this fail if a link has taken the folder's place since the lstat. The
  // deletions below go through this descriptor, so they stay in this folder even if its path
  // changes.
  const int dirFd = OpenRetry(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dirFd < 0) return FailErrno(TFileOp::kFile, path);
  // From here dir owns dirFd, and closedir closes it; only a failed fdopendir leaves it to be
  // closed by hand.
  DIR* dir = fdopendir(dirFd);
  if (!dir) {
    FailErrno(TFileOp::kFile, path);
    close(dirFd);
    return false;
  }
  // Collected first: deleting while reading a folder may skip entries.
  std::vector<std::string> files;
  while (const dirent* entry = readdir(dir)) {
    struct stat entrySt {};
    // Subfolders are not entered. One that exists makes the rmdir at the end fail, so the folder
    // stays with it.
    if (fstatat(dirFd, entry->d_name, &entrySt, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(entrySt.st_mode)) {
      files.emplace_back(entry->d_name);
    }
  }
  bool failed = false;
  for (const std::string& file : files) {
    struct stat entrySt {};
    const bool regular = fstatat(dirFd, file.c_str(), &entrySt, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(entrySt.st_mode);
    if (regular && DeniedByOthersAt(dirFd, file.c_str())) {
      // Fail returns false, so the negation sets the flag together with the code. The loop stops
      // at the first held file, and files deleted before it are gone.
      failed = !Fail(kErrorSharingViolation);
      break;
    }
    // A file that somebody else has deleted meanwhile is no failure.
    if (FileCalls().unlink(dirFd, file.c_str(), 0) != 0 && errno != ENOENT) {
      failed = !FailErrno(TFileOp::kFile, path + "/" + file);
      break;
    }
  }
  closedir(dir);
  if (rmdir(path.c_str()) == 0) return true;
  // A failed deletion has already said why the folder stays.
  return failed ? false : FailErrno(TFileOp::kFolder, path);
}

bool GetFreeSpace(std::string_view name, TFreeSpace& space) {
  std::string path;
  if (const std::int32_t error = ResolvePath(name, path)) return Fail(error);
  struct statvfs vfs {};
  std::string asked;
  const auto ask = [&vfs](const std::string& p) { return FileCalls().statfs(p.c_str(), &vfs) == 0; };
  if (!AskNearestExisting(path, asked, ask)) return FailErrno(TFileOp::kFile, asked);
  // The block counts are in units of f_frsize; f_bsize is used only where that is zero.
  space.blockSize = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
  // f_bavail leaves out the blocks reserved for the superuser, which an ordinary program cannot
  // fill.
  space.freeBlocks = vfs.f_bavail;
  return true;
}


// ---- Writing files that survive a crash ------------------------------------------------------

namespace {

// The file-system magic numbers of statfs (linux/magic.h) whose copies are read back: the data
// crosses a network or lands on media that may be pulled out, where a write that was taken is no
// promise that the bytes arrived.
constexpr std::int64_t kVerifiedFileSystems[] = {
    0x6969,              // NFS
    0x517B,              // SMB
    0xFF534D42,          // CIFS
    0xFE534D42,          // SMB2
    0x65735546,          // FUSE (sshfs, network and user-space drives)
    0x4D44,              // MSDOS, VFAT: USB sticks and memory cards
    0x2011BAB0,          // exFAT
    0x5346414F,          // AFS
    0x73757245,          // Coda
    0x00C36400,          // Ceph
    0x01021997,          // 9P
    0x47504653,          // GPFS
    0x0BD00BD0,          // Lustre
    0x564C,              // NCP
    0x9660,              // ISO 9660
    0x15013346,          // UDF
};

// ioprio_set has no wrapper in glibc: the idle class, level 0, for a thread.
constexpr int kIoprioWhoProcess = 1;
constexpr int kIoprioClassIdle = 3;
// The class sits above the 13 bits of the level, so idle with level 0 is 3 << 13 = 24576.
constexpr int kIoprioClassShift = 13;

}  // namespace

bool SyncFolderOf(std::string_view name) {
  std::string path;
  if (const std::int32_t error = ResolvePath(name, path)) return Fail(error);
  std::string folder = FolderOf(path);
  if (folder.empty()) folder = ".";
  const int fd = FileCalls().open(AT_FDCWD, folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (fd < 0) return FailErrno(TFileOp::kFolder, folder);
  // A new, renamed or removed name is a change of the folder, and syncing the file alone does not
  // promise that it survives a crash.
  const bool synced = FileCalls().fsync(fd) == 0;
  if (!synced) FailErrno(TFileOp::kFolder, folder);
  close(fd);
  return synced;
}

bool LinkFile(std::string_view existingName, std::string_view newName) {
  std::string oldPath;
  std::string newPath;
  if (const std::int32_t error = ResolvePath(existingName, oldPath)) return Fail(error);
  if (const std::int32_t error = ResolvePath(newName, newPath)) return Fail(error);
  if (FileCalls().link(oldPath.c_str(), newPath.c_str()) == 0) return true;
  // A file that already has as many links as its file system allows is answered like a file system
  // that has none.
  if (errno == EPERM || errno == EOPNOTSUPP || errno == EMLINK) return Fail(kErrorInvalidFunction);
  return FailErrno(TFileOp::kMove, newPath);
}

bool DeleteHeldFile(THandle handle, std::string_view name) {
  std::string path;
  if (const std::int32_t error = ResolvePath(name, path)) return Fail(error);
  const int fd = HeldFileAt(handle, path);
  if (fd < 0) return false;
  if (OthersUseHeld(fd)) return Fail(kErrorSharingViolation);
  // Removes only the name. The handle stays usable and still has to be closed, and the space is
  // freed after that.
  return FileCalls().unlink(AT_FDCWD, path.c_str(), 0) == 0 || FailErrno(TFileOp::kFile, path);
}

bool SetNewFileMode(THandle handle) {
  const int fd = DescriptorOrFail(handle);
  if (fd < 0) return false;
  // umask() cannot be read without setting it, which would race other threads' creations; the
  // kernel reports it here instead.
  mode_t mask = 022;
  // If the file cannot be read or has no such line, the usual mask 022 stays.
  if (FILE* status = fopen("/proc/self/status", "re")) {
    char line[128];
    while (fgets(line, sizeof line, status)) {
      unsigned value = 0;
      if (sscanf(line, "Umask: %o", &value) == 1) {
        mask = static_cast<mode_t>(value);
        break;
      }
    }
    fclose(status);
  }
  // With the mask 022 this gives 0644, the mode an ordinarily created file would have, in place of
  // the 0600 of CreateUniqueFile.
  return fchmod(fd, 0666 & ~mask) == 0 || FailErrno(TFileOp::kFile, {});
}

bool NeedsCopyVerificationOfType(std::int64_t fileSystemType) {
  // Where f_type is a signed 32-bit number, a magic such as 0xFF534D42 arrives negative and widens
  // with its upper bits set; cutting to 32 bits makes it equal to the table's value.
  const std::int64_t type = fileSystemType & 0xFFFFFFFF;
  return std::find(std::begin(kVerifiedFileSystems), std::end(kVerifiedFileSystems), type) !=
         std::end(kVerifiedFileSystems);
}

bool NeedsCopyVerification(std::string_view name) {
  std::string path;
  // When the file system cannot be told, the answer is yes: a needless check only costs time.
  if (ResolvePath(name, path) != 0) return true;
  struct statfs info {};
  std::string asked;
  if (!AskNearestExisting(path, asked, [&info](const std::string& p) { return statfs(p.c_str(), &info) == 0; })) {
    return true;
  }
  return NeedsCopyVerificationOfType(static_cast<std::int64_t>(info.f_type));
}

bool LowerThreadPriority() {
  const auto tid = static_cast<id_t>(gettid());
  // On Linux the nice value belongs to the thread, so passing the thread's number slows this one
  // alone; 19 is the lowest priority. Raising it again normally needs special rights, so this
  // suits threads that stay in the background.
  const bool nice = setpriority(PRIO_PROCESS, tid, 19) == 0;
  const bool idle =
      syscall(SYS_ioprio_set, kIoprioWhoProcess, static_cast<int>(tid), kIoprioClassIdle << kIoprioClassShift) == 0;
  // Both settings are tried whatever the other gives, so false can still mean that one of them
  // took effect.
  return nice && idle;
}

}  // namespace kv::platform
