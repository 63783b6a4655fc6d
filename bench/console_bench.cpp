// The text console under the load of a scrolling text window: 1,000 scrolls of a framed 78 x 21
// window (the text file browser's and the journal's kind), each followed by its new row, once on
// the cells alone and once with the console window's offscreen paint of what changed (the cell
// pictures into its image, then the widget's paint). The time of one iteration is one scroll, in
// milliseconds. Goal: below 0.5 ms a scroll with the paint, and faster than xterm under Xvfb
// showing the same 1,000 screens without jump scrolling (bench/console_xterm.sh prints its figure
// beside this one).
//
// The text file browser on a file of 32,767 lines (the most its view reaches), opened and taken
// to its last page (Ctrl+PgDn), then left: its line index is built, the first and the last page
// drawn. The time of one iteration is one such browse, in milliseconds. Goal: faster than less
// opening the same file at its end (less +G) in a pseudo-terminal of 80 x 25, which
// bench/console_less.sh times on the same file.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <deque>
#include <fstream>
#include <memory>
#include <string>

#include "foundation/core/context.h"
#include "foundation/core/system_variables.h"
#include "engine/ports/seams.h"
#include "platform/desktop/event_source.h"
#include "platform/testing/temp_folder.h"
#include "shell/console/crt_text.h"
#include "shell/console/crt_window_qt.h"
#include "shell/console/text_browser.h"

namespace {

using namespace kv;

constexpr int kScrolls = 1000;

class TNoKeys final : public platform::TEventSink {
 public:
  void KeyDown(int, unsigned) override {}
  void KeyUp(int) override {}
  void KeyPress(std::uint8_t) override {}
  void MouseDown(int, unsigned, int, int) override {}
  void MouseUp(int, unsigned, int, int) override {}
  void MouseMove(unsigned, int, int) override {}
  void TimerTick() override {}
};

QApplication& Application() {
  static int argc = 1;
  static char name[] = "console_bench";
  static char* argv[] = {name, nullptr};
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication application(argc, argv);
  return application;
}

// The console cleared under its banner and a modal window over rows 2..24.
void OpenScrollWindow(TTextWindow& w) {
  ResetContext();
  AllocSystemVariables();
  Hooks().messageText = [](int n) { return n == kCrtSchemeMessage ? std::string("711311611070470731030170") : std::string(); };
  Sys().msgDelimiter = '~';
  Sys().monitors = 2;
  InitCrt(true, 0);
  InitTextWindow(w, 1, 2, 80, 24, "Soubor", 3, true, 0);
  OpenTextWindow(w, true);
}

// Row n of the text: its number and letters that move with it.
std::string RowText(int n) {
  std::string row = std::to_string(n) + ": ";
  while (row.size() < 78) row += static_cast<char>('a' + (n + static_cast<int>(row.size())) % 26);
  return row;
}

void Scroll(const TTextWindow& w, int n) {
  ScrollTextWindow(w, 0, -1);
  WriteInTextWindow(w, 1, 21, RowText(n));
}

void ConsoleScrollCells(benchmark::State& state) {
  TTextWindow w;
  OpenScrollWindow(w);
  int n = 0;
  for (auto _ : state) Scroll(w, ++n);
  benchmark::DoNotOptimize(GetCrtChar(2, 23));
}

void ConsoleScrollPainted(benchmark::State& state) {
  Application();
  TNoKeys keys;
  TTextWindow w;
  OpenScrollWindow(w);
  auto window = std::make_unique<TDlgCrtWindow>(nullptr, keys);
  window->SetFontSize(10);
  ShowCrtWindow(false);
  QApplication::processEvents();
  int n = 0;
  for (auto _ : state) {
    Scroll(w, ++n);
    window->repaint(window->FlushMarks());
  }
  window.reset();
}

// The browser's keys: to the last page, then out; again for every browse.
class TLastPageKeys final : public TInputEventPort {
 public:
  bool ReadInputEvent(TInputEvent&) override { return false; }
  std::int16_t ReadKey() override {
    if (keys.empty()) return 0;
    const std::int16_t key = keys.front();
    keys.pop_front();
    return key;
  }
  std::deque<std::int16_t> keys;
};

// The file both the browser and less open: "n: " and letters that move with n, 70 characters.
std::string WriteBrowseFile(const testing::TTempFolder& folder) {
  const std::string path = folder.Path("LONG.TXT");
  std::ofstream out(path, std::ios::binary);
  for (int n = 1; n <= 32767; ++n) out << RowText(n).substr(0, 70) << "\r\n";
  return path;
}

void BrowseToLastPage(benchmark::State& state) {
  testing::TTempFolder folder("console_bench");
  testing::TScopedEnv privateFolder("XDG_STATE_HOME", folder.Dir());
  TTextWindow w;
  OpenScrollWindow(w);
  const std::string path = WriteBrowseFile(folder);
  TLastPageKeys keys;
  InstallPort<TInputEventPort>(&keys);
  TShortString picked;
  for (auto _ : state) {
    keys.keys = {374, 27};
    benchmark::DoNotOptimize(BrowseTextFile(path, picked));
  }
  InstallPort<TInputEventPort>(nullptr);
}

BENCHMARK(ConsoleScrollCells)->Iterations(kScrolls)->Unit(benchmark::kMillisecond);
BENCHMARK(ConsoleScrollPainted)->Iterations(kScrolls)->Unit(benchmark::kMillisecond);
BENCHMARK(BrowseToLastPage)->Unit(benchmark::kMillisecond);

}  // namespace
