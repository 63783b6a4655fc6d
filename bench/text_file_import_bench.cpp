// Texts imported per second from a text file of 10,000 lines through the engine's import command
// (mode 252) on the annotation harness: reading the lines, building and storing each text with its
// style attributes, drawing it and journalling the one undo step. Goal: under one second a file in
// a release build.
#include <benchmark/benchmark.h>

#include <string>

#include "annotation/testing/annotation_harness.h"
#include "annotation/text/text_entry.h"
#include "annotation/text/text_files.h"
#include "database/access/entity_access.h"
#include "database/drawing/drawing_settings.h"
#include "database/undo/undo_journal.h"
#include "foundation/files/paths.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "platform/testing/temp_folder.h"

namespace {

using namespace kv;

constexpr int kLines = 10000;

std::string ImportFile() {
  std::string bytes;
  for (int i = 0; i < kLines; ++i) bytes += "Okno " + std::to_string(i) + " 1200/1500, parapet 900\r\n";
  return bytes;
}

void BM_ImportTextFile(benchmark::State& state) {
  testing::TTempFolder folder("kv_bench");
  folder.Write("lines.txt", ImportFile());
  static std::string fullName;
  fullName = folder.Path("lines.txt");
  std::size_t texts = 0;
  for (auto _ : state) {
    state.PauseTiming();
    {
      testing::TAnnotationHarness h(640, 480, 1);
      InitUndoJournals();
      ClearUndoJournals();
      DrawingSettings().SetString(settings_at::kTextFont, kSettingsFontNameMax, "ROMAN");
      DrawingSettings().SetReal(settings_at::kTextHeight, 10);
      DrawingSettings().SetReal(settings_at::kTextLineFactor, 1.5f);
      CurrentTextSettings() = DefaultTextSettings();
      UnregisterMode(505);
      RegisterMode(505, DefineMode<char, TSaveFileRequest>(
                            [](char&, TSaveFileRequest& b) {
                              b.status = 0;
                              *b.fullName = TShortString(fullName);
                              return kModeLeave;
                            },
                            [](char&, TSaveFileRequest&) { return kModeLeave; }));
      h.Point(0, 0);
      state.ResumeTiming();
      h.Run(kImportTextFileMode);
      state.PauseTiming();
      texts = h.Chain(h.layers[0]).size();
      CloseUndoJournals();
    }
    state.ResumeTiming();
  }
  if (texts != kLines) state.SkipWithError("not every line became a text");
  state.counters["texts/s"] = benchmark::Counter(static_cast<double>(kLines) * static_cast<double>(state.iterations()),
                                                 benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ImportTextFile)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
