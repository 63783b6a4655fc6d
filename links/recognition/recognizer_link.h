#pragma once
// The link to the handwriting-recognition process kvicr, a program of the module folder. It is
// started with an argument list and a socket pair (AF_UNIX, SOCK_SEQPACKET) as its descriptor 3,
// in place of the thread messages the process was reached by on Windows. Both directions carry
// one record per packet (TRecognizerRecord): our requests are message 1334 with the value and the
// code; the process answers 0x537 (value 0: ready, its version in `param`; else ended or failed),
// 0x538 (its window shown or not) and 0x53A (a recognised character, which goes to the target the
// forms and file dialogs announced).
//
// The link lives on the main thread. Its waits read the channel and run the message loop (the wait
// form's Pump), so windows stay alive.
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace kv {

inline constexpr std::uint32_t kRecognizerRequest = 1334;  // WM_USER + 310
inline constexpr std::uint32_t kRecognizerAnswer = 0x537;  // WM_USER + 311
inline constexpr std::uint32_t kRecognizerShown = 0x538;   // WM_USER + 312
inline constexpr std::uint32_t kRecognizerChar = 0x53A;
inline constexpr std::int32_t kRecognizerVersion = 10;
inline constexpr int kIcrWaitMs = 9000;
inline constexpr int kRecognizerPostTries = 3;
inline constexpr int kRecognizerPostPauseMs = 1000;
inline constexpr const char* kRecognizerProgram = "kvicr";

// The request codes.
inline constexpr int kIcrWindow = 0;
inline constexpr int kIcrCommandLine = 1;
inline constexpr int kIcrInit = 2;
inline constexpr int kIcrStop = 3;
inline constexpr int kIcrHide = 4;
inline constexpr int kIcrTextEntry = 5;
inline constexpr int kIcrActivate = 6;

// One packet: message, value (wParam) and parameter (lParam), little-endian, 24 bytes.
struct TRecognizerRecord {
  std::uint32_t message = 0;
  std::int64_t value = 0;
  std::int64_t param = 0;
};
inline constexpr std::size_t kRecognizerRecordSize = 24;
void PackRecognizerRecord(const TRecognizerRecord& r, std::uint8_t (&bytes)[kRecognizerRecordSize]);
TRecognizerRecord UnpackRecognizerRecord(const std::uint8_t (&bytes)[kRecognizerRecordSize]);

// The link's exception; its text is the string-table text of its id (ANSI).
inline constexpr int kIcrNotInstalled = 65148;
inline constexpr int kIcrWrongVersion = 65149;
class EIcrException : public std::runtime_error {
 public:
  explicit EIcrException(int id);
  int Id() const { return id_; }

 private:
  int id_;
};

// The wait form "Kavrel - definice písma": the core's state; Storno cancels and hides it.
struct TIcrLimit {
  bool shown = false;
  bool cancel = false;
  void StornoClick() {
    cancel = true;
    shown = false;
  }
};
class TIcrLimitView {
 public:
  virtual ~TIcrLimitView() = default;
  virtual void Show(TIcrLimit& form) = 0;
  virtual void Hide(TIcrLimit& form) = 0;
  // The message loop for a moment; a click on Storno reaches form.StornoClick.
  virtual void Pump(TIcrLimit& form) = 0;
};

// Time as the link sees it; tests give their own.
class TRecognizerClock {
 public:
  virtual ~TRecognizerClock() = default;
  virtual std::int64_t NowMs() = 0;
  virtual void PauseMs(int ms) = 0;
};

// Watches the channel between waits (the program's event loop), calling ReadRecognizerAnswers.
class TRecognizerWatch {
 public:
  virtual ~TRecognizerWatch() = default;
  virtual void Watch(int fd) = 0;
  virtual void Unwatch() = 0;
};

// Each answers what was installed before; nullptr: none (headless), the steady clock.
TIcrLimitView* InstallIcrLimitView(TIcrLimitView* view);
TRecognizerClock* InstallRecognizerClock(TRecognizerClock* clock);
TRecognizerWatch* InstallRecognizerWatch(TRecognizerWatch* watch);
// Hears the process's "shown" answers (the check mark of the menu item and the switch).
void SetRecognizerShownListener(std::function<void(bool)> listener);

// The program file: kvicr in the module folder; tests name another. Empty puts the default back.
void SetRecognizerProgram(const std::string& file);
std::string RecognizerProgram();

// Starts the process (window not 0) and waits for its answer; EIcrException when it cannot be
// started or reached (65148), ends or reports a wrong version (65149). A cancel in the wait form
// fails the link without an exception.
void StartRecognizer(std::int64_t window, const std::vector<std::string>& args);
// The start of the program: the process with its options when kvicr and home + "Icr/" exist.
// Failures are shown in a box; false when the link is not in use afterwards.
bool StartRecognizerAtStartup(std::int64_t window);
// One request, only while ready: up to 3 tries, 1000 ms apart.
void PostRecognizerWindow(std::int64_t value, int code);
void PostRecognizerHide(std::int64_t value);   // code 4
void PostRecognizerValue(std::int64_t value);  // code 6
void OnRecognizerReady(std::int32_t version);
void OnRecognizerError();
// Asks the process to stop and waits for its end (the main window's close).
void StopRecognizer();
bool RecognizerFailed();
bool RecognizerReady();
std::int32_t RecognizerVersion();
// Reads and handles every answer waiting on the channel.
void ReadRecognizerAnswers();
// The process id while a process runs (0 otherwise).
pid_t RecognizerProcess();

}  // namespace kv
