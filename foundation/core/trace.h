#pragma once
// The debug trace: 64 channels switched on by letters of the registry value "KV-CTRL", a plain-text
// log in the user's private folder rotated through three generations by size, the line formats, and
// the step runner that every start-up step goes through.
//
// The logs are "KVLOG1.TMP" (the current one), "KVLOG2.TMP" and "KVLOG3.TMP" in the private folder
// (platform::PrivateFolder()); without that folder nothing is traced. Log 1 stays open from the first
// append until the context ends, the process ends or CloseTrace; lines gather in a small buffer
// that is written when it fills, when a traced step starts and ends, before a message box is shown
// (MessageBoxPort flushes) and at the end, so a crash loses at most the last few lines. A log name
// that is a symbolic link is never followed: such a log is not written.
//
// Channels and the "done once" flag live in the context, so ResetContext starts the trace afresh:
// the next use deletes the previous run's logs and reads the channels again.
//
// The foundation's Trace() hook (foundation/system_variables.h) writes through WriteTraceLine once
// it is installed: InstallTraceHook() at program start, and InitTrace() installs it too when the
// hook is still empty (a hook that a test put there is kept).
//
// Texts are OEM; lines end with CR LF.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace kv {

inline constexpr int kTraceChannelCount = 64;
// Channel -1 is no switch: it answers whether the program's version lies in a window (see below).
inline constexpr int kTraceVersionWindow = -1;

// Channels that the system tests.
inline constexpr int kTraceKeyEvents = 3;   // "C": key events of the event gate, the global escape
inline constexpr int kTraceModes = 5;       // "E": the mode engine
inline constexpr int kTraceLongLog = 12;    // "L": the log grows to 400,000 bytes before rotation
inline constexpr int kTraceModeDetail = 13; // "M": the mode engine, more of it
inline constexpr int kTraceUndo = 15;       // "O": the undo journal
inline constexpr int kTraceStore = 20;      // "T": the record store

// Log 1 is rotated before an append once it is larger than this (or than the long limit while
// channel kTraceLongLog is on).
inline constexpr std::int64_t kTraceLogLimit = 40000;
inline constexpr std::int64_t kTraceLogLongLimit = 400000;
// A plain line is cut to this many characters before its CR LF.
inline constexpr std::size_t kTraceLineMax = 253;
// Names of named-text lines and step lines are padded with blanks to this width.
inline constexpr std::size_t kTraceNameWidth = 30;

// Once per context (later calls return at once): takes the private folder, deletes the three
// logs, reads the channels and installs the trace hook when it is empty.
void InitTrace();
// Points Hooks().trace at WriteTraceLine. Called at program start so that what is traced before
// the first start-up step is kept too.
void InstallTraceHook();

// Clears every channel and switches on those of "KV-CTRL": each character with a code from 64 to
// 127 switches channel (code - 64) on; other characters count for nothing. A missing value leaves
// every channel off.
void LoadTraceChannels();
// Channels outside 0..63 are ignored. The first trace use reads the channels afresh, so a switch
// made before InitTrace does not last.
void SetTraceChannel(int n, bool on);
// InitTrace first. Channel n's switch for 0..63; for -1 whether the program's version number
// (major.minor and patch digits, "%d.%d%d") lies above 5.9 and below 6.0; false for any other n.
bool IsTraceChannelOn(int n);
// While a secret (a password) is typed the key events stay out of the log, whatever the channel
// says: the log is plain text and outlives the session.
void SetSecretTyping(bool on);
bool SecretTyping();
// The program's version as that number: 10.3.0 gives 10.30.
double TraceVersionNumber();

// The log of generation n (1 the current one) as a system path; empty without a private folder.
std::string GetTraceLogName(int n);
// Deletes log 3, renames 2 to 3 and 1 to 2, each step only where its file exists.
void RotateTraceLogs();

// Appends text as it stands (no line end) to log 1, rotating first when log 1 has outgrown its
// limit. A log that cannot be opened or created drops the text.
void AppendTraceText(std::string_view text);
// Writes what is buffered to log 1.
void FlushTrace();
// Writes what is buffered and closes log 1; the next append opens it again and takes its size
// from the file.
void CloseTrace();
// The text cut to 253 characters, then CR LF.
void WriteTraceLine(std::string_view text);
// name padded to 30 characters, "= ", the text. Never raises.
void TraceNamedText(std::string_view name, std::string_view text);
// name (not padded), "= ", n in decimal.
void TraceNamedInt(std::string_view name, std::int32_t n);
// text ": (" n ", Key_x" key in hex (two or more capital digits), then for codes 32..255 a blank,
// the character in double quotes and a blank, else five blanks, then key in decimal, ") ->" result.
void TraceKey(std::string_view text, std::int32_t n, std::int32_t key, std::int32_t result);
// The key-event line without its line end.
std::string KeyTraceText(std::string_view text, std::int32_t n, std::int32_t key, std::int32_t result);
void TraceMenuLevel();
// Hooks of the mode engine that trace nothing.
void TraceMenuLevelDetail();
void TraceHookB();

// Appends the name padded to 30 characters and "= ", runs the step, then appends "->good   " or
// "->failed" and CR LF; answers the step's result.
bool RunTracedStep(std::string_view name, const std::function<bool()>& step);
// The name of a start-up step after the message file is loaded: the message's text, or, when the
// message has no text, its number in decimal, so that the step can still be told apart.
std::string StartupStepName(int message);

}  // namespace kv
