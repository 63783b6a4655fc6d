#pragma once
// Starting outside programs and documents, our stand-in for the Windows shell's "open".
//
// Nothing here goes through a shell: a parameter text is split into an argument list by the
// Windows rules and handed to the program as it is, so "$(...)", "`...`", ";", "&&", "|", "~"
// and wildcards reach it literally. A started program runs on by itself: it is not waited for,
// it gets a session of its own, /dev/null as its input, default signal handling, and none of our
// descriptors beyond standard output and error (an inherited descriptor would keep the lock of an
// open drawing alive for as long as the program runs). Its exit is collected by a thread that
// waits for that one process only, so no zombie stays behind and no other child's exit status
// is taken.
//
// Results are Windows error codes, 0 meaning started, so the core keeps the codes it reports.
#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

namespace kv::platform {

// The Windows error codes that starting a program reports.
inline constexpr int kLaunchOk = 0;
inline constexpr int kLaunchInvalidFunction = 1;    // an unexpected failure
inline constexpr int kLaunchFileNotFound = 2;
inline constexpr int kLaunchPathNotFound = 3;
inline constexpr int kLaunchAccessDenied = 5;
inline constexpr int kLaunchNotEnoughMemory = 8;
inline constexpr int kLaunchBadFormat = 11;
inline constexpr int kLaunchSharingViolation = 32;  // the program file is being written
inline constexpr int kLaunchNameTooLong = 206;      // also an argument list beyond the system's limit
inline constexpr int kLaunchInvalidDirectory = 267;
inline constexpr int kLaunchNoAssociation = 1155;   // a document, but nothing to open it with

// Splits a parameter text into arguments as the Microsoft C runtime does (the rules of
// CommandLineToArgvW for every argument after the program name):
// - blanks and tabs outside quotes separate arguments; runs of them count once;
// - "..." groups blanks into an argument and may sit inside one (a"b c"d is one argument: ab cd);
//   "" outside quotes gives an empty argument, and an unclosed quote runs to the end;
// - inside quotes, "" gives one literal " and the quoted part goes on (the runtime's rule since 2008);
// - 2n backslashes before a " give n backslashes and the quote acts as above; 2n+1 backslashes
//   before a " give n backslashes and a literal "; backslashes elsewhere are literal.
// Nothing is expanded.
std::vector<std::string> SplitWindowsCommandLine(std::string_view text);

// The absolute name of an executable regular file called name in a folder of $PATH (when PATH is
// not set, the system's default path); empty when there is none, when name is empty or holds a
// "/". Empty PATH entries (which would mean the current folder) are skipped.
std::string FindProgramInPath(std::string_view name);

// Starts the program file (a path, not searched) with argv[0] = program and the arguments after
// it, in folder (empty: ours), and does not wait. 0 when the program is running (an exec failure
// counts as a failure to start), else the Windows code: 2 no such file, 3 or 267 a bad folder, 5
// not permitted, 11 not a program, ... When pid is given it receives the process id (0 on failure).
int SpawnProgram(const std::string& program, const std::vector<std::string>& args, const std::string& folder,
                 pid_t* pid = nullptr);

// A program whose end the caller waits for: started as SpawnProgram starts one, but no thread
// collects its exit, so that PollProgramEnd can. 0 and the process id when it runs, else the
// Windows code as SpawnProgram gives it.
int StartWaitedProgram(const std::string& program, const std::vector<std::string>& args, const std::string& folder,
                       pid_t& pid);
// A waited program whose standard output goes to outputFd (a pipe's end the caller reads).
int StartOutputProgram(const std::string& program, const std::vector<std::string>& args, const std::string& folder,
                       int outputFd, pid_t& pid);
// A waited program that talks with us over a channel: the descriptor channelFd becomes its
// descriptor 3 (kProgramChannelFd), and no other of ours reaches it.
inline constexpr int kProgramChannelFd = 3;
int StartChannelProgram(const std::string& program, const std::vector<std::string>& args, const std::string& folder,
                        int channelFd, pid_t& pid);
// Whether the waited program has ended, without blocking; exitCode is its exit status, or 128 plus
// the signal that ended it. A pid that is not our child counts as ended with code -1.
bool PollProgramEnd(pid_t pid, int& exitCode);
// Ends the waited program: SIGTERM, SIGKILL when it has not ended after graceMs, and its exit
// collected.
void StopWaitedProgram(pid_t pid, int graceMs = 2000);

// Runs the program (a path, not searched) as SpawnProgram does, its standard output read into
// output (at most limit bytes) until it closes it or timeoutMs passed; a program still running then
// is ended. 0 when it was started, else the Windows code.
int ReadProgramOutput(const std::string& program, const std::vector<std::string>& args, std::string& output,
                      int timeoutMs = 5000, std::size_t limit = 4096);

// The shell's "open" of a file, in folder (empty: ours):
// - a name without "/" is a program found on PATH; when PATH has none, the name may stand for a
//   document in folder (a program in folder is not started: name it "./name");
// - a name with "/" is taken relative to folder unless absolute; an executable regular file there
//   is started as a program;
// - a document (a regular file that is not executable, or a folder) is opened by xdg-open with the
//   document's absolute name as its one argument; the arguments are not used, as the Windows shell
//   does not use them for a document (1155 when xdg-open is missing).
// Returns 0 when started, else the Windows code (2 for an empty or missing file).
int ShellOpen(const std::string& file, const std::vector<std::string>& args, const std::string& folder);

// Where the sound devices of ALSA are.
inline constexpr const char* kSoundDeviceFolder = "/dev/snd";

// True when the folder holds an ALSA playback device (pcmC<card>D<device>p).
bool HasSoundPlaybackDevice(const std::string& deviceFolder = kSoundDeviceFolder);
// Plays a wave file without waiting, with "aplay -q <absolute file name>", when a playback device
// exists, aplay is on PATH and the file is a regular file; true when aplay was started.
bool PlaySoundFileAsync(const std::string& file, const std::string& deviceFolder = kSoundDeviceFolder);

}  // namespace kv::platform
