/*
 * Starts the recogniser as a separate process and exchanges fixed-size records with it over a
 * socket pair. One static TLink holds the process, the program's end of the channel and the flags
 * that everything here works on. Starting sends the window and then polls until the process
 * answers, ends or the wait is cancelled. From then on the Post functions send window ids and
 * values, while ReadRecognizerAnswers passes incoming records to the handlers, which set flags or
 * call the listener and the character target. Stopping asks the process to end, waits for it
 * within a limit and closes the channel.
 */
#include "links/recognition/recognizer_link.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <thread>
#include <utility>

#include "foundation/files/paths.h"
#include "foundation/ports/shell.h"
#include "foundation/text/short_string.h"
#include "platform/desktop/window_ids.h"
#include "platform/dialogs/file_dialog.h"
#include "platform/dialogs/message_box.h"
#include "platform/files/program_folder.h"
#include "platform/system/process.h"
#include "platform/text/codepages.h"
#include "platform/text/string_table.h"

namespace kv {
namespace {
namespace recognizer_link {

constexpr int kCaptionText = 1000;
constexpr int kFolderMissingText = 2029;
// How long the close waits for the process's end before it ends it.
constexpr int kStopWaitMs = 10000;
// The longest sleep of one turn in the wait loops, and so the delay before the form is pumped and
// the clock read again.
constexpr int kPollMs = 20;

// A steady clock keeps the limits right when the system time is changed during a wait.
class TSteadyClock final : public TRecognizerClock {
 public:
  std::int64_t NowMs() override {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
  void PauseMs(int ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
};

// A pid of 0 and an fd of -1 mean that there is no process and no channel. The view, clock and
// watch are borrowed pointers that are not deleted here, so they must stay alive while installed.
struct TLink {
  pid_t pid = 0;
  int fd = -1;
  bool ready = false;
  // Set when the start fails, is cancelled or meets a wrong version, and kept until the next
  // start. ended is different: the process reported an error or closed its end.
  bool failed = false;
  bool ended = false;
  std::int32_t version = 0;
  std::string program;
  TIcrLimitView* view = nullptr;
  TRecognizerClock* clock = nullptr;
  TRecognizerWatch* watch = nullptr;
  std::function<void(bool)> shown;
  bool listening = false;
};
TLink& Link() {
  static TLink link;
  return link;
}
TRecognizerClock& Clock() {
  static TSteadyClock steady;
  return Link().clock != nullptr ? *Link().clock : steady;
}

// Does not block: a full channel gives false, which SendWithRetries answers with a pause and
// another try. MSG_NOSIGNAL turns a vanished process into an error result; otherwise SIGPIPE could
// end the whole program.
bool Send(std::int64_t value, int code) {
  TLink& l = Link();
  if (l.fd < 0) return false;
  std::uint8_t bytes[kRecognizerRecordSize];
  PackRecognizerRecord({kRecognizerRequest, value, code}, bytes);
  return send(l.fd, bytes, sizeof bytes, MSG_DONTWAIT | MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof bytes);
}

// Up to 3 tries, a pause after each failed one; `stop` ends the tries early.
bool SendWithRetries(std::int64_t value, int code, const std::function<bool()>& stop = {}) {
  for (int i = 0; i < kRecognizerPostTries; ++i) {
    if (stop && stop()) return false;
    if (Send(value, code)) return true;
    Clock().PauseMs(kRecognizerPostPauseMs);
  }
  return false;
}

// The channel is gone: the process has ended, or ends now; its exit is
// collected.
void CloseChannel() {
  TLink& l = Link();
  // The watch goes before the close, because the system may give the same descriptor number to
  // another file at once. With fd and pid reset below, a second call does nothing.
  if (l.watch != nullptr && l.fd >= 0) l.watch->Unwatch();
  if (l.fd >= 0) close(l.fd);
  l.fd = -1;
  if (l.pid != 0) {
    int code = 0;
    if (!platform::PollProgramEnd(l.pid, code)) platform::StopWaitedProgram(l.pid, 2000);
    l.pid = 0;
  }
}

void Handle(const TRecognizerRecord& r) {
  TLink& l = Link();
  switch (r.message) {
    case kRecognizerAnswer:
      if (r.value == 0) {
        OnRecognizerReady(static_cast<std::int32_t>(r.param));
      } else {
        OnRecognizerError();
      }
      break;
    case kRecognizerShown:
      if (l.shown) l.shown(r.value != 0);
      break;
    case kRecognizerChar:
      // Only the low byte is the character, so 0x141 arrives as 0x41. With no target registered
      // the character is dropped.
      if (platform::TRecognizedCharTarget* target = platform::RecognizerTarget())
        target->RecognizedChar(static_cast<int>(r.value & 0xFF));
      break;
    default: break;
  }
}

// Waits a moment for answers and handles them.
void WaitForAnswers(int ms) {
  TLink& l = Link();
  if (l.fd < 0) return;
  pollfd p{l.fd, POLLIN, 0};
  // poll also reports a closed channel, and the read then turns that into the process's end.
  if (poll(&p, 1, ms) > 0) ReadRecognizerAnswers();
}

void ListenToAnnouncements() {
  // Registered once for the program's run. The listener reaches the link through Link(), so it
  // goes on working after a restart.
  if (Link().listening) return;
  Link().listening = true;
  // Forms and file dialogs tell the process which window takes input; it knows
  // windows by ids.
  platform::SetRecognizerAnnouncementListener([](platform::TRecognizedCharTarget* target) {
    PostRecognizerWindow(target != nullptr ? platform::NewWindowId() : 0, kIcrWindow);
  });
}

void ShowBox(const std::string& ansi) {
  MessageBoxPort().ShowMessageBox(ansi, LoadResourceText(kCaptionText), platform::kMbOk | platform::kMbIconError);
}

// Throws when the process cannot be started, ends early or has the wrong version. A cancelled wait
// does not throw; it only leaves failed set, so callers must ask RecognizerFailed as well.
void StartRecognizerImpl(std::int64_t window, const std::vector<std::string>& args) {
  TLink& l = Link();
  CloseChannel();
  l.ready = l.failed = l.ended = false;
  l.version = 0;
  bool created = false;
  if (window != 0) {
    int pair[2];
    // SOCK_SEQPACKET keeps the record boundaries, so one recv gives one record. SOCK_CLOEXEC keeps
    // the program's own end from passing to the programs it starts.
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) == 0) {
      pid_t pid = 0;
      if (platform::StartChannelProgram(RecognizerProgram(), args, "", pair[1], pid) == platform::kLaunchOk) {
        l.pid = pid;
        l.fd = pair[0];
        created = true;
      } else {
        close(pair[0]);
      }
      // This copy of the process's end must be closed in either case; while it stayed open, the
      // end of the process would not show as a closed channel.
      close(pair[1]);
    }
  }
  if (created && !SendWithRetries(window, kIcrInit)) l.failed = true;
  if (!created || l.failed) {
    l.failed = true;
    CloseChannel();
    throw EIcrException(kIcrNotInstalled);
  }
  ListenToAnnouncements();
  if (l.watch != nullptr) l.watch->Watch(l.fd);

  TIcrLimit form;
  bool formShown = false;
  std::int64_t since = Clock().NowMs();
  while (!l.ready && !l.failed && !l.ended) {
    WaitForAnswers(kPollMs);
    if (l.view != nullptr) l.view->Pump(form);
    // Checked before the form and the time limit, so an answer that has just arrived wins over a
    // cancel or a timeout of the same turn.
    if (l.ready || l.ended) break;
    if (form.shown) {
      l.failed = form.cancel;
    } else if (form.cancel) {
      l.failed = true;
    } else if (Clock().NowMs() - since > kIcrWaitMs) {
      // Without a form (an unattended run) nobody could cancel: the wait ends as cancelled.
      if (l.view == nullptr) {
        l.failed = true;
        break;
      }
      form.shown = formShown = true;
      if (l.view != nullptr) l.view->Show(form);
      since = Clock().NowMs();
    }
  }
  // Storno hid the form already; it goes all the same.
  if (formShown) {
    form.shown = false;
    if (l.view != nullptr) l.view->Hide(form);
  }
  // ready is still set here, which StopRecognizer needs in order to send its request and wait for
  // the process.
  if (l.ready && l.version != kRecognizerVersion) {
    l.failed = true;
    StopRecognizer();
    CloseChannel();
    throw EIcrException(kIcrWrongVersion);
  }
  // After a cancel the process is only told to stop, without waiting. The channel stays open, and
  // a late ready answer is ignored because failed is set.
  if (l.failed) Send(0, kIcrStop);
  if (l.ended) {
    l.failed = true;
    CloseChannel();
    throw EIcrException(kIcrNotInstalled);
  }
}

// A missing program file gives false without a message, while the start's exceptions are shown in
// a box. A cancelled wait shows no box but gives false too.
bool StartRecognizerAtStartupImpl(std::int64_t window) {
  const std::string program = RecognizerProgram();
  if (!std::filesystem::is_regular_file(program)) return false;
  const std::string home = platform::OemToUtf8(HomeDirectory());
  const std::string icr = home + "Icr/";
  try {
    if (std::filesystem::is_directory(icr)) {
      StartRecognizer(window, {"/kv96", "/hlp=" + home + "LAN/Schrifterkennung.HLP",
                               "/ini=" + platform::OemToUtf8(IniFileName()), "/icr=" + icr});
    } else {
      std::string text(platform::ResourceString(kFolderMissingText));
      const std::size_t at = text.find("%s");
      if (at != std::string::npos) text.replace(at, 2, platform::Utf8ToAnsi(icr));
      ShowBox(text);
      // Window 0 starts no process: the call closes any old channel, marks the link failed and
      // throws, so the not-installed message follows this one and the result is false.
      StartRecognizer(0, {});
    }
  } catch (const EIcrException& e) {
    ShowBox(e.what());
  }
  return !RecognizerFailed();
}

void StopRecognizerImpl() {
  TLink& l = Link();
  // A process that never became ready gets no request and no long wait; CloseChannel deals with it
  // directly.
  if (l.ready) {
    SendWithRetries(0, kIcrStop, [&] { return l.ended || l.fd < 0; });
    const std::int64_t since = Clock().NowMs();
    while (!l.ended && l.fd >= 0 && Clock().NowMs() - since < kStopWaitMs) {
      WaitForAnswers(kPollMs);
      if (l.view != nullptr) {
        // A throwaway form: the view keeps handling its events, but a cancel has no effect on the
        // stop.
        TIcrLimit none;
        l.view->Pump(none);
      }
    }
    l.ready = false;
  }
  CloseChannel();
}

void ReadRecognizerAnswersImpl() {
  TLink& l = Link();
  // fd is read again on each turn, since a handler called from here may close the channel.
  while (l.fd >= 0) {
    std::uint8_t bytes[kRecognizerRecordSize];
    const ssize_t n = recv(l.fd, bytes, sizeof bytes, MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
    if (n <= 0) {
      // The process closed its end: it has ended.
      OnRecognizerError();
      CloseChannel();
      return;
    }
    // A packet of another size is none of ours.
    if (static_cast<std::size_t>(n) == sizeof bytes) Handle(UnpackRecognizerRecord(bytes));
  }
}

}  // namespace recognizer_link
}  // namespace

void StartRecognizer(std::int64_t window, const std::vector<std::string>& args) {
  return recognizer_link::StartRecognizerImpl(window, args);
}
bool StartRecognizerAtStartup(std::int64_t window) { return recognizer_link::StartRecognizerAtStartupImpl(window); }
void StopRecognizer() { return recognizer_link::StopRecognizerImpl(); }
void ReadRecognizerAnswers() { return recognizer_link::ReadRecognizerAnswersImpl(); }

// Fills 24 bytes, lowest byte first on every machine: the message in 0 to 3, zeros in 4 to 7, the
// value from 8 and the parameter from 16. A message of 0x0102 starts with 02 01 00 00.
void PackRecognizerRecord(const TRecognizerRecord& r, std::uint8_t (&bytes)[kRecognizerRecordSize]) {
  const auto put = [&](std::size_t at, std::uint64_t v, int n) {
    for (int i = 0; i < n; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  put(0, r.message, 4);
  put(4, 0, 4);
  put(8, static_cast<std::uint64_t>(r.value), 8);
  put(16, static_cast<std::uint64_t>(r.param), 8);
}

TRecognizerRecord UnpackRecognizerRecord(const std::uint8_t (&bytes)[kRecognizerRecordSize]) {
  const auto get = [&](std::size_t at, int n) {
    std::uint64_t v = 0;
    // Runs from the highest byte down, the reverse of put. Negative values survive the way through
    // the unsigned type, and bytes 4 to 7 are not read.
    for (int i = n - 1; i >= 0; --i) v = (v << 8) | bytes[at + static_cast<std::size_t>(i)];
    return v;
  };
  TRecognizerRecord r;
  r.message = static_cast<std::uint32_t>(get(0, 4));
  r.value = static_cast<std::int64_t>(get(8, 8));
  r.param = static_cast<std::int64_t>(get(16, 8));
  return r;
}

EIcrException::EIcrException(int id) : std::runtime_error(std::string(platform::ResourceString(id))), id_(id) {}

// Returns the view installed before, so a caller can put it back; null leaves the wait without a
// form. The clock and the watch below are exchanged the same way.
TIcrLimitView* InstallIcrLimitView(TIcrLimitView* view) { return std::exchange(recognizer_link::Link().view, view); }
TRecognizerClock* InstallRecognizerClock(TRecognizerClock* clock) {
  return std::exchange(recognizer_link::Link().clock, clock);
}
TRecognizerWatch* InstallRecognizerWatch(TRecognizerWatch* watch) {
  return std::exchange(recognizer_link::Link().watch, watch);
}
void SetRecognizerShownListener(std::function<void(bool)> listener) {
  recognizer_link::Link().shown = std::move(listener);
}

// An empty text brings back the default program in the module folder.
void SetRecognizerProgram(const std::string& file) { recognizer_link::Link().program = file; }
std::string RecognizerProgram() {
  return recognizer_link::Link().program.empty() ? platform::ModuleFolder() + kRecognizerProgram
                                                 : recognizer_link::Link().program;
}

// Before the process is ready the value is dropped, not kept for later. If sending fails, the
// caller is held up for the pauses between the tries.
void PostRecognizerWindow(std::int64_t value, int code) {
  if (!recognizer_link::Link().ready) return;
  recognizer_link::SendWithRetries(value, code);
}
void PostRecognizerHide(std::int64_t value) { PostRecognizerWindow(value, kIcrHide); }
void PostRecognizerValue(std::int64_t value) { PostRecognizerWindow(value, kIcrActivate); }

void OnRecognizerReady(std::int32_t version) {
  recognizer_link::TLink& l = recognizer_link::Link();
  // After a cancel the link stays failed, whatever the process says.
  if (l.failed) return;
  l.ready = true;
  l.version = version;
}

// Only sets the mark. This can run inside the reading loop, so closing the channel is left to the
// reader and the wait loops.
void OnRecognizerError() { recognizer_link::Link().ended = true; }

bool RecognizerFailed() { return recognizer_link::Link().failed; }
bool RecognizerReady() { return recognizer_link::Link().ready; }
std::int32_t RecognizerVersion() { return recognizer_link::Link().version; }
pid_t RecognizerProcess() { return recognizer_link::Link().pid; }

}  // namespace kv
