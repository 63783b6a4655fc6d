#pragma once
// Starting outside programs and documents, and playing a sound.
//
// Texts are OEM (CP852) and end at their first zero character, as the C strings of the shell
// call did. A "\" in the file or folder is read as a separator and a drive letter ("C:") is
// dropped; the parameter text is left as it is. No text goes through a shell: the parameters
// are split into an argument list by the Windows rules (platform::SplitWindowsCommandLine), so
// "$(...)", "`...`", ";", "&&" and "|" reach the program literally. Each text may hold up to
// kLaunchTextMax characters; a longer one is refused, never cut (error 206). The program runs
// on without being waited for. How a file name is found and when a document is opened through
// xdg-open is told in platform/system/process.h (platform::ShellOpen).
#include <cstdint>
#include <string_view>

namespace kv {

inline constexpr int kLaunchTextMax = 4096;
// The show command that ExecuteWithPaths passes (show the window). A show command has no
// meaning on Linux: it is accepted and passed along only.
inline constexpr int kShowWindow = 5;
// What RunProgram gives back when the program started; as from the Windows shell, any result
// above 32 means started and a result of 32 or below is a failure code.
inline constexpr int kShellStarted = 42;
// The program RunShellDefault starts: the terminal emulator that Debian's alternatives name.
inline constexpr const char* kTerminalProgram = "x-terminal-emulator";

// Starts a program or opens a document. Result: kShellStarted, or the shell's failure code:
// 2 file not found, 3 folder not found, 5 access denied, 8 out of memory, 11 not a program,
// 31 no program for the document, 0 for any other failure (an over-long text among them).
int RunProgram(std::string_view file, std::string_view parameters, std::string_view folder, int show);

// RunProgram with show command 5. Result 1 only when the program actually started (error 0),
// else 0 with error set to the Windows error code (2 file not found, 3 folder not found, 5
// access denied, 206 a text too long, 267 the folder is not a folder, 1155 no program for the
// document, ...).
std::int16_t ExecuteWithPaths(std::string_view folder, std::string_view file, std::string_view parameters,
                              std::int32_t& error);

// ExecuteWithPaths with the text console brought up and saved before and restored and hidden
// after: ShowCrtWindow(false), PushCrtScreen, SaveCrtState; RestoreCrtState, PopCrtScreen,
// HideCrtWindow.
std::int16_t ExecuteFromConsole(std::string_view folder, std::string_view file, std::string_view parameters,
                                std::int32_t& error);

// Opens a shell for the user. A command shell needs a terminal, which a window program does
// not have, so this starts the user's terminal emulator (kTerminalProgram, found on PATH, no
// arguments, in our current folder) inside the console bracket of ExecuteFromConsole. When it
// does not start (none installed), message 2430 is shown and a key is awaited. Returns the
// result of ExecuteWithPaths (1 started, 0 not).
std::int16_t RunShellDefault();

// True when the machine has a sound playback device (an ALSA pcmC*D*p device).
bool HasWaveOut();
// Plays a wave file without waiting (aplay -q), when a playback device exists, aplay is
// installed and the file exists; true when playing started, else false.
bool PlayWaveFile(std::string_view name);

}  // namespace kv
