/*
 * Starts outside programs, follows their end and opens documents or sounds with the desktop's
 * tools. The starters all go through SpawnChild, which checks the folder, sets up descriptors and
 * signals and turns errno values into launch codes. SpawnProgram leaves the exit to a background
 * thread, while the other starters leave the child to the caller, who must collect it with
 * PollProgramEnd or StopWaitedProgram. ShellOpen and PlaySoundFileAsync find their tools with
 * FindProgramInPath and start them through SpawnProgram.
 */
#include "platform/system/process.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <thread>

namespace kv::platform {
namespace {

namespace fs = std::filesystem;

int LaunchErrorFromErrno(int e) {
  switch (e) {
    case 0: return kLaunchOk;
    case ENOENT: return kLaunchFileNotFound;
    case ENOTDIR: return kLaunchPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR: return kLaunchAccessDenied;
    case ENOMEM:
    case EAGAIN: return kLaunchNotEnoughMemory;
    case ENOEXEC:
    case ELIBBAD: return kLaunchBadFormat;
    case ETXTBSY: return kLaunchSharingViolation;
    case ENAMETOOLONG:
    case E2BIG: return kLaunchNameTooLong;
    default: return kLaunchInvalidFunction;
  }
}

// Processes we started whose exit no thread waits for (a thread could not be made): collected
// without blocking at the next start.
std::vector<pid_t> unreapedPids;

void ReapFinished() {
  std::erase_if(unreapedPids, [](pid_t pid) {
    int status = 0;
    const pid_t r = waitpid(pid, &status, WNOHANG);
    // A result of 0 means still running, so the pid stays; ECHILD means there is nothing left to
    // collect, so it goes too.
    return r == pid || (r < 0 && errno == ECHILD);
  });
}

// The thread owns the wait for this pid: a second waitpid elsewhere would race it for the status,
// so only children nobody else waits for belong here.
void ReapWhenDone(pid_t pid) {
  try {
    std::thread([pid] {
      int status = 0;
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  } catch (const std::system_error&) {
    unreapedPids.push_back(pid);
  }
}

struct TSpawnActions {
  TSpawnActions() { ok = posix_spawn_file_actions_init(&actions) == 0; }
  ~TSpawnActions() {
    if (ok) posix_spawn_file_actions_destroy(&actions);
  }
  TSpawnActions(const TSpawnActions&) = delete;
  TSpawnActions& operator=(const TSpawnActions&) = delete;
  bool ok;
  posix_spawn_file_actions_t actions;
};

struct TSpawnAttributes {
  TSpawnAttributes() { ok = posix_spawnattr_init(&attr) == 0; }
  ~TSpawnAttributes() {
    if (ok) posix_spawnattr_destroy(&attr);
  }
  TSpawnAttributes(const TSpawnAttributes&) = delete;
  TSpawnAttributes& operator=(const TSpawnAttributes&) = delete;
  bool ok;
  posix_spawnattr_t attr;
};

// 0 when folder is empty or names a folder; else the Windows code.
int CheckFolder(const std::string& folder) {
  if (folder.empty()) return kLaunchOk;
  struct stat st {};
  if (stat(folder.c_str(), &st) != 0)
    return errno == ENOENT || errno == ENOTDIR ? kLaunchPathNotFound : LaunchErrorFromErrno(errno);
  return S_ISDIR(st.st_mode) ? kLaunchOk : kLaunchInvalidDirectory;
}

bool IsExecutableFile(const std::string& path) {
  struct stat st {};
  // The regular-file test is needed because X_OK also succeeds on a folder that can be entered.
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

std::string AbsoluteName(const fs::path& path) {
  std::error_code ec;
  fs::path absolute = fs::absolute(path, ec);
  return ec ? std::string() : absolute.string();
}

// True for the names the ALSA driver gives its playback devices: pcmC<card>D<device>p.
bool IsPlaybackDeviceName(std::string_view name) {
  // Gives the index past the digits from at, or at itself when there are none. For pcmC0D3p it
  // goes from 4 to 5, finds D, then from 6 to 7, where p is the last character.
  auto digits = [&name](std::size_t at) {
    std::size_t end = at;
    while (end < name.size() && name[end] >= '0' && name[end] <= '9') ++end;
    return end;
  };
  if (name.substr(0, 4) != "pcmC") return false;
  std::size_t at = digits(4);
  if (at == 4 || at >= name.size() || name[at] != 'D') return false;
  const std::size_t device = at + 1;
  at = digits(device);
  return at > device && at + 1 == name.size() && name[at] == 'p';
}

}  // namespace

std::vector<std::string> SplitWindowsCommandLine(std::string_view text) {
  std::vector<std::string> args;
  const std::size_t n = text.size();
  std::size_t i = 0;
  auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
  for (;;) {
    while (i < n && isBlank(text[i])) ++i;
    if (i == n) break;
    std::string arg;
    bool inQuotes = false;
    while (i < n) {
      const char c = text[i];
      if (!inQuotes && isBlank(c)) break;
      if (c == '\\') {
        std::size_t j = i;
        while (j < n && text[j] == '\\') ++j;
        const std::size_t count = j - i;
        if (j < n && text[j] == '"') {
          // Backslashes escape only before a quote: three and a quote give one backslash and a
          // literal quote, while two and a quote give one backslash and a quote that opens or
          // closes.
          arg.append(count / 2, '\\');
          if (count % 2 == 1) {
            arg += '"';
            i = j + 1;
          } else {
            i = j;  // the quote acts as a quote
          }
        } else {
          arg.append(count, '\\');
          i = j;
        }
      } else if (c == '"') {
        // A doubled quote inside quotes yields one quote and stays inside: "a""b" becomes a"b.
        if (inQuotes && i + 1 < n && text[i + 1] == '"') {
          arg += '"';
          i += 2;
        } else {
          inQuotes = !inQuotes;
          ++i;
        }
      } else {
        arg += c;
        ++i;
      }
    }
    // Pushed even when empty, so "" passes an empty argument.
    args.push_back(std::move(arg));
  }
  return args;
}

std::string FindProgramInPath(std::string_view name) {
  if (name.empty() || name.find('/') != std::string_view::npos) return {};
  std::string path;
  // A PATH that is set but empty finds nothing; the system's default path is used only when it is
  // unset.
  if (const char* env = std::getenv("PATH")) {
    path = env;
  } else {
    const std::size_t size = confstr(_CS_PATH, nullptr, 0);
    if (size > 0) {
      path.resize(size);
      confstr(_CS_PATH, path.data(), size);
      path.resize(size - 1);
    }
  }
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find(':', start);
    if (end == std::string::npos) end = path.size();
    const std::string folder = path.substr(start, end - start);
    start = end + 1;
    if (folder.empty()) continue;
    const std::string candidate = folder + "/" + std::string(name);
    // Made absolute because the child changes folder before the exec, which would shift a relative
    // name.
    if (IsExecutableFile(candidate)) return AbsoluteName(candidate);
  }
  return {};
}

namespace {

// With reap the exit is collected in the background; without it the caller must wait for *pid, or
// the ended child stays a zombie. *pid is 0 on every failure. An outputFd or channelFd of -1 means
// none, and standard error stays the parent's.
int SpawnChild(const std::string& program, const std::vector<std::string>& args, const std::string& folder,
               pid_t* pid, bool reap, int outputFd = -1, int channelFd = -1) {
  if (pid) *pid = 0;
  ReapFinished();
  if (program.empty()) return kLaunchFileNotFound;
  // Checked ahead because a failed chdir in the child would come back as the same ENOENT as a
  // missing program.
  if (const int error = CheckFolder(folder); error != kLaunchOk) return error;

  std::vector<std::string> strings;
  strings.reserve(args.size() + 1);
  strings.push_back(program);
  strings.insert(strings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  argv.reserve(strings.size() + 1);
  // argv points into strings, so strings must not change until posix_spawn returns.
  for (auto& s : strings) argv.push_back(s.data());
  argv.push_back(nullptr);

  TSpawnActions actions;
  TSpawnAttributes attributes;
  if (!actions.ok || !attributes.ok) return kLaunchNotEnoughMemory;
  posix_spawn_file_actions_t* fa = &actions.actions;
  // The child carries the actions out in the order added: the dup2 calls must come before
  // closefrom, which would close their sources.
  int rc = posix_spawn_file_actions_addopen(fa, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (rc == 0 && outputFd >= 0) rc = posix_spawn_file_actions_adddup2(fa, outputFd, STDOUT_FILENO);
  if (rc == 0 && channelFd >= 0) rc = posix_spawn_file_actions_adddup2(fa, channelFd, kProgramChannelFd);
  if (rc == 0) rc = posix_spawn_file_actions_addclosefrom_np(fa, channelFd >= 0 ? kProgramChannelFd + 1 : STDERR_FILENO + 1);
  if (rc == 0 && !folder.empty()) rc = posix_spawn_file_actions_addchdir_np(fa, folder.c_str());
  // Blocked and ignored signals survive an exec, so the child gets an empty mask and default
  // handling whatever this process has set. Its own session keeps it clear of a Ctrl+C in this
  // process's terminal.
  sigset_t none;
  sigset_t all;
  sigemptyset(&none);
  sigfillset(&all);
  if (rc == 0) rc = posix_spawnattr_setsigmask(&attributes.attr, &none);
  if (rc == 0) rc = posix_spawnattr_setsigdefault(&attributes.attr, &all);
  if (rc == 0)
    rc = posix_spawnattr_setflags(&attributes.attr,
                                  POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);
  if (rc != 0) return LaunchErrorFromErrno(rc);

  pid_t child = 0;
  // glibc reports a failed exec (and a failed chdir) as posix_spawn's own result, so a result of
  // 0 means the program is running.
  rc = posix_spawn(&child, program.c_str(), fa, &attributes.attr, argv.data(), environ);
  if (rc != 0) return LaunchErrorFromErrno(rc);
  if (reap) ReapWhenDone(child);
  if (pid) *pid = child;
  return kLaunchOk;
}

int ExitCodeOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // The shell's convention: a child ended by SIGKILL (9) gives 137.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

}  // namespace

int SpawnProgram(const std::string& program, const std::vector<std::string>& args, const std::string& folder,
                 pid_t* pid) {
  return SpawnChild(program, args, folder, pid, true);
}

int StartWaitedProgram(const std::string& program, const std::vector<std::string>& args, const std::string& folder,
                       pid_t& pid) {
  return SpawnChild(program, args, folder, &pid, false);
}

int StartOutputProgram(const std::string& program, const std::vector<std::string>& args, const std::string& folder,
                       int outputFd, pid_t& pid) {
  pid = 0;
  if (outputFd < 0) return kLaunchInvalidFunction;
  return SpawnChild(program, args, folder, &pid, false, outputFd);
}

int StartChannelProgram(const std::string& program, const std::vector<std::string>& args, const std::string& folder,
                        int channelFd, pid_t& pid) {
  pid = 0;
  if (channelFd < 0) return kLaunchInvalidFunction;
  // dup2 onto itself would leave the descriptor's close-on-exec flag set: hand over a copy instead.
  int copy = -1;
  if (channelFd == kProgramChannelFd) {
    copy = fcntl(channelFd, F_DUPFD_CLOEXEC, kProgramChannelFd + 1);
    if (copy < 0) return LaunchErrorFromErrno(errno);
    channelFd = copy;
  }
  const int rc = SpawnChild(program, args, folder, &pid, false, -1, channelFd);
  if (copy >= 0) close(copy);
  return rc;
}

// False only while the child runs, with exitCode untouched. A waitpid error, such as for a child
// already collected, counts as ended with -1, so polling loops stop. After true the pid may pass
// to another process and must not be signalled.
bool PollProgramEnd(pid_t pid, int& exitCode) {
  int status = 0;
  pid_t r = 0;
  while ((r = waitpid(pid, &status, WNOHANG)) < 0 && errno == EINTR) {
  }
  if (r == 0) return false;
  exitCode = r == pid ? ExitCodeOf(status) : -1;
  return true;
}

void StopWaitedProgram(pid_t pid, int graceMs) {
  // kill takes 0 and negative numbers as process groups, so they must not get that far.
  if (pid <= 0) return;
  int code = 0;
  if (PollProgramEnd(pid, code)) return;
  kill(pid, SIGTERM);
  // graceMs is spent in steps of 10 ms: 200 allows up to 20 polls, and 0 goes straight on to
  // SIGKILL.
  for (int waited = 0; waited < graceMs; waited += 10) {
    if (PollProgramEnd(pid, code)) return;
    usleep(10'000);
  }
  kill(pid, SIGKILL);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

// The result tells only whether the program started: a timeout or a nonzero exit still gives
// kLaunchOk, with whatever was read in output.
int ReadProgramOutput(const std::string& program, const std::vector<std::string>& args, std::string& output,
                      int timeoutMs, std::size_t limit) {
  output.clear();
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return kLaunchNotEnoughMemory;
  pid_t pid = 0;
  const int started = SpawnChild(program, args, {}, &pid, false, fds[1]);
  // While this process held a write end, the read would never see the end of the output.
  close(fds[1]);
  if (started != kLaunchOk) {
    close(fds[0]);
    return started;
  }
  char buffer[512];
  int waited = 0;
  for (;;) {
    pollfd p{fds[0], POLLIN, 0};
    const int ready = poll(&p, 1, 50);
    if (ready < 0 && errno == EINTR) continue;
    if (ready > 0) {
      const ssize_t n = read(fds[0], buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      // Output past limit is read and dropped, so the child does not block on a full pipe: with
      // limit 1000 and 900 held, 512 bytes read add 100.
      output.append(buffer, std::min<std::size_t>(static_cast<std::size_t>(n), limit - std::min(limit, output.size())));
      continue;
    }
    waited += 50;
    if (waited >= timeoutMs) break;
  }
  close(fds[0]);
  int code = 0;
  if (!PollProgramEnd(pid, code)) StopWaitedProgram(pid, 200);
  return kLaunchOk;
}

// A bare name is tried in PATH first, then as a file in folder; if that file is executable it is
// not run, as a program outside PATH needs a path such as ./tool. Other regular files and folders
// go to xdg-open, and args are dropped then.
int ShellOpen(const std::string& file, const std::vector<std::string>& args, const std::string& folder) {
  if (file.empty()) return kLaunchFileNotFound;
  if (const int error = CheckFolder(folder); error != kLaunchOk) return error;
  const bool bareName = file.find('/') == std::string::npos;
  if (bareName) {
    const std::string program = FindProgramInPath(file);
    if (!program.empty()) return SpawnProgram(program, args, folder);
  }
  const std::string target = AbsoluteName(folder.empty() ? fs::path(file) : fs::path(folder) / file);
  if (target.empty()) return kLaunchPathNotFound;
  struct stat st {};
  if (stat(target.c_str(), &st) != 0) return LaunchErrorFromErrno(errno);
  const bool program = S_ISREG(st.st_mode) && access(target.c_str(), X_OK) == 0;
  if (program) return bareName ? kLaunchFileNotFound : SpawnProgram(target, args, folder);
  if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) return kLaunchAccessDenied;
  const std::string opener = FindProgramInPath("xdg-open");
  if (opener.empty()) return kLaunchNoAssociation;
  return SpawnProgram(opener, {target}, folder);
}

bool HasSoundPlaybackDevice(const std::string& deviceFolder) {
  DIR* dir = opendir(deviceFolder.c_str());
  if (!dir) return false;
  bool found = false;
  while (const dirent* entry = readdir(dir)) {
    if (IsPlaybackDeviceName(entry->d_name)) {
      found = true;
      break;
    }
  }
  closedir(dir);
  return found;
}

// True means the player was started, not that it played the file.
bool PlaySoundFileAsync(const std::string& file, const std::string& deviceFolder) {
  if (file.empty() || !HasSoundPlaybackDevice(deviceFolder)) return false;
  const std::string player = FindProgramInPath("aplay");
  if (player.empty()) return false;
  struct stat st {};
  if (stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  // An absolute name starts with "/", so aplay never reads it as an option.
  const std::string name = AbsoluteName(file);
  return !name.empty() && SpawnProgram(player, {"-q", name}, {}) == kLaunchOk;
}

}  // namespace kv::platform
