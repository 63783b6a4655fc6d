#include "foundation/core/trace.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "foundation/core/context.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/paths.h"
#include "foundation/text/number_text.h"
#include "kavrel_version.h"
#include "platform/files/files.h"

namespace kv {
namespace {

// Lines wait in memory until this many bytes have gathered, a traced step ends or a message box is
// about to be shown: a damaged drawing can trace a hundred thousand lines, and a write each would
// cost seconds.
constexpr std::size_t kTraceBufferBytes = 4096;

struct TTraceState;
void CloseLog(TTraceState& state);

// The state of the context that is live, for the flush when the process ends.
TTraceState* liveTrace = nullptr;

struct TTraceState {
  bool initialised = false;
  std::uint16_t channels[kTraceChannelCount / 16] = {};
  std::string folder;  // the private folder ending in "/"; empty: nothing is traced
  std::mutex mutex;    // the log and its buffer, which the save thread may reach too
  platform::THandle log = platform::kInvalidHandle;  // log 1 while it is open
  std::int64_t logSize = 0;  // log 1's bytes, those still in the buffer included
  std::string pending;       // bytes not yet written to log 1
  bool secretTyping = false;

  TTraceState() { liveTrace = this; }
  ~TTraceState() {
    CloseLog(*this);
    if (liveTrace == this) liveTrace = nullptr;
  }
  TTraceState(const TTraceState&) = delete;
  TTraceState& operator=(const TTraceState&) = delete;
};

TTraceState& TraceState() { return Ctx().State<TTraceState>(); }

constexpr std::string_view kLineEnd = "\r\n";

void WritePending(TTraceState& state) {
  if (state.log != platform::kInvalidHandle && !state.pending.empty()) {
    // A log that cannot be written drops the text, as one that cannot be opened does.
    platform::WriteFile(state.log, state.pending.data(), static_cast<std::int64_t>(state.pending.size()));
  }
  state.pending.clear();
}

void CloseLog(TTraceState& state) {
  WritePending(state);
  if (state.log != platform::kInvalidHandle) platform::CloseFile(state.log);
  state.log = platform::kInvalidHandle;
}

// Log 1 open for appending, its size taken from the file. Opening refuses a log that is a link
// (nothing in the private folder is opened through one), and creating only makes a new name, so a
// log is never truncated nor written through a link.
bool OpenLog(TTraceState& state) {
  if (state.log != platform::kInvalidHandle) return true;
  const std::string name = GetTraceLogName(1);
  if (name.empty()) return false;
  const unsigned share = platform::kShareRead | platform::kShareWrite;
  platform::THandle handle =
      platform::OpenFile(name, platform::kAccessWrite, share, platform::TDisposition::kOpenExisting);
  if (handle == platform::kInvalidHandle) {
    handle = platform::OpenFile(name, platform::kAccessWrite, share, platform::TDisposition::kCreateNew);
  }
  if (handle == platform::kInvalidHandle) return false;
  const std::int64_t size = platform::SeekFile(handle, 0, SEEK_END);
  if (size < 0) {
    platform::CloseFile(handle);
    return false;
  }
  state.log = handle;
  state.logSize = size;
  static const bool flushAtExit = [] {
    // What is still buffered when the program ends normally reaches the log.
    std::atexit([] {
      if (liveTrace) {
        const std::lock_guard lock(liveTrace->mutex);
        CloseLog(*liveTrace);
      }
    });
    return true;
  }();
  (void)flushAtExit;
  return true;
}

std::string PaddedName(std::string_view name) {
  std::string line(name);
  if (line.size() < kTraceNameWidth) line.append(kTraceNameWidth - line.size(), ' ');
  line += "= ";
  return line;
}

}  // namespace

void InstallTraceHook() {
  Hooks().trace = [](std::string_view line) { WriteTraceLine(line); };
}

void InitTrace() {
  TTraceState& state = TraceState();
  if (state.initialised) return;
  // Set first: what follows may trace, and must not start the trace again.
  state.initialised = true;
  state.folder = platform::PrivateFolder();
  // Unconditionally: a name that is a dangling link does not "exist" but must go too.
  for (int n = 1; n <= 3; ++n) {
    if (!state.folder.empty()) platform::DeleteFile(GetTraceLogName(n));
  }
  LoadTraceChannels();
  if (!Hooks().trace) InstallTraceHook();
}

void LoadTraceChannels() {
  TTraceState& state = TraceState();
  for (std::uint16_t& word : state.channels) word = 0;
  for (const char c : ReadRegistryValue("KV-CTRL")) {
    const auto code = static_cast<unsigned char>(c);
    if (code >= 64 && code < 64 + kTraceChannelCount) SetTraceChannel(code - 64, true);
  }
}

void SetTraceChannel(int n, bool on) {
  if (n < 0 || n >= kTraceChannelCount) return;
  std::uint16_t& word = TraceState().channels[n / 16];
  const auto bit = static_cast<std::uint16_t>(1u << (n % 16));
  word = static_cast<std::uint16_t>(on ? word | bit : word & ~bit);
}

double TraceVersionNumber() {
  char text[40];
  std::snprintf(text, sizeof text, "%d.%d%d", kVersionMajor, kVersionMinor, kVersionPatch);
  double version = 0;
  // ParseDouble answers true on failure.
  return ParseDouble(text, version) ? 9.0 : version;
}

bool IsTraceChannelOn(int n) {
  // Asked at every step of a drawing walk: one look-up of the state once the trace is started.
  TTraceState& state = TraceState();
  if (!state.initialised) [[unlikely]] InitTrace();
  if (n == kTraceVersionWindow) {
    const double version = TraceVersionNumber();
    return version > 5.9 && version < 6.0;
  }
  if (n < 0 || n >= kTraceChannelCount) return false;
  return (state.channels[n / 16] >> (n % 16)) & 1u;
}

void SetSecretTyping(bool on) { TraceState().secretTyping = on; }
bool SecretTyping() { return TraceState().secretTyping; }

std::string GetTraceLogName(int n) {
  const std::string& folder = TraceState().folder;
  if (folder.empty()) return {};
  return folder + "KVLOG" + std::to_string(n) + ".TMP";
}

void RotateTraceLogs() {
  if (TraceState().folder.empty()) return;
  // Each step fails harmlessly when its file is missing; a step that fails for another reason
  // (a log in use) leaves the later renames failing too, and log 1 simply keeps growing.
  platform::DeleteFile(GetTraceLogName(3));
  platform::MoveFile(GetTraceLogName(2), GetTraceLogName(3), false);
  platform::MoveFile(GetTraceLogName(1), GetTraceLogName(2), false);
}

void AppendTraceText(std::string_view text) {
  InitTrace();
  TTraceState& state = TraceState();
  if (state.folder.empty()) return;
  const bool longLog = IsTraceChannelOn(kTraceLongLog);
  const std::lock_guard lock(state.mutex);
  if (!OpenLog(state)) return;
  const std::int64_t size = state.logSize;
  if (size > kTraceLogLimit && (!longLog || size > kTraceLogLongLimit)) {
    CloseLog(state);
    RotateTraceLogs();
    if (!OpenLog(state)) return;
  }
  state.pending.append(text);
  state.logSize += static_cast<std::int64_t>(text.size());
  if (state.pending.size() >= kTraceBufferBytes) WritePending(state);
}

void FlushTrace() {
  TTraceState& state = TraceState();
  const std::lock_guard lock(state.mutex);
  WritePending(state);
}

void CloseTrace() {
  TTraceState& state = TraceState();
  const std::lock_guard lock(state.mutex);
  CloseLog(state);
}

void WriteTraceLine(std::string_view text) {
  InitTrace();
  std::string line(text.substr(0, kTraceLineMax));
  line += kLineEnd;
  AppendTraceText(line);
}

void TraceNamedText(std::string_view name, std::string_view text) {
  try {
    WriteTraceLine(PaddedName(name).append(text));
  } catch (...) {
    // The trace must never be the reason a run fails.
  }
}

void TraceNamedInt(std::string_view name, std::int32_t n) {
  WriteTraceLine(std::string(name) + "= " + std::to_string(n));
}

std::string KeyTraceText(std::string_view text, std::int32_t n, std::int32_t key, std::int32_t result) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned>(key));
  std::string line(text);
  line += ": (" + std::to_string(n) + ", Key_x" + hex;
  if (key >= 32 && key <= 255) {
    line += " \"";
    line += static_cast<char>(key);
    line += "\" ";
  } else {
    line += "     ";
  }
  line += std::to_string(key) + ") ->" + std::to_string(result);
  return line;
}

void TraceKey(std::string_view text, std::int32_t n, std::int32_t key, std::int32_t result) {
  WriteTraceLine(KeyTraceText(text, n, key, result));
}

void TraceMenuLevel() { WriteTraceLine("KvDbg_OutMenuLevel"); }

void TraceMenuLevelDetail() {}

void TraceHookB() {}

bool RunTracedStep(std::string_view name, const std::function<bool()>& step) {
  // On disk before the step runs and after it ends: a step that never ends is the one named last.
  AppendTraceText(PaddedName(name));
  FlushTrace();
  const bool ok = step();
  AppendTraceText(ok ? "->good   \r\n" : "->failed\r\n");
  FlushTrace();
  return ok;
}

std::string StartupStepName(int message) {
  std::string text = MessageText(message);
  return text.empty() ? std::to_string(message) : text;
}

}  // namespace kv
