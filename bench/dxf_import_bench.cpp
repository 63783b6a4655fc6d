// A DXF import into a new drawing as mode 573 runs it (one undo step, the reader module, layers and
// the conversion of every entity): the anchor file (100,000 lines, circles, arcs and closed
// light-weight polylines on 20 layers, version 2000, written by ezdxf through
// tools/dxf_peers/make_peer_files.py --anchor), reported as entities per second. The light-weight
// polylines are converted too: each one's vertex chain is built and its polyline stored. Goal
// (Release): at most 0.26 s a run; for scale, ezdxf's readfile takes about 3.9 s and LibreCAD 2.2's
// dxf2pdf about 1.1 s here.
//
// Beside it, 10,000 texts in the style STANDARD, whose font the program lacks, against 10,000 lines
// at the same places (make_peer_files.py --texts and --lines), with the shipped fonts. Goal
// (Release): the texts within three times the lines' time, the rest being the storing of the larger
// text records; a font is looked for once an import, found or missing (0.71 s before, when every
// text looked for the missing font and read the font factor file again).
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "annotation/fonts/vector_fonts.h"
#include "annotation/testing/shipped_fonts.h"
#include "database/testing/drawing_fixture.h"
#include "database/undo/undo_journal.h"
#include "dxf/import/entity_convert.h"
#include "dxf/import/import_mode.h"
#include "foundation/files/paths.h"
#include "platform/testing/source_dir.h"
#include "platform/testing/temp_folder.h"

namespace {

using namespace kv;

// A file written by make_peer_files.py with the flag, once a run; empty when ezdxf could not write it.
struct TPeerFile {
  std::string file;
  explicit TPeerFile(std::string flag) {
    const std::string target = (std::filesystem::temp_directory_path() /
                                ("dxf_import" + flag.substr(1) + "_" + std::to_string(getpid()) + ".dxf"))
                                   .string();
    std::string script = testing::FindSourceDir() + "/tools/dxf_peers/make_peer_files.py";
    std::string python = "/usr/bin/python3", out = target;
    char* argv[] = {python.data(), script.data(), flag.data(), out.data(), nullptr};
    pid_t pid = 0;
    int status = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ) == 0 && waitpid(pid, &status, 0) == pid &&
        WIFEXITED(status) && WEXITSTATUS(status) == 0)
      file = target;
  }
  // Each run writes its own files (the anchor is 12 MB): they go when the run ends.
  ~TPeerFile() {
    std::error_code error;
    if (!file.empty()) std::filesystem::remove(file, error);
  }
};

std::string ImportAnchorFile() {
  static const TPeerFile anchor("--anchor");
  return anchor.file;
}

void BM_ImportAnchorFile(benchmark::State& state) {
  const std::string file = ImportAnchorFile();
  if (file.empty()) {
    state.SkipWithError("ezdxf could not write the anchor file (scripts/install_deps.sh --peers)");
    return;
  }
  testing::TTempFolder folder("kv_dxfin_bench");
  testing::TScopedEnv config("XDG_CONFIG_HOME", folder.Path("config"));
  std::int64_t stored = 0;
  for (auto _ : state) {
    state.PauseTiming();
    {
      testing::TDrawingFixture drawing(1, 4096);
      if (!InitUndoJournals()) state.SkipWithError("no undo journal");
      DxfConvertState() = TDxfConvertState{};
      TMode573Request request;
      request.name = TShortString(file);
      state.ResumeTiming();
      StartDxfImport(request);
      state.PauseTiming();
      stored = DxfConvertState().stored;
      CloseUndoJournals();
    }
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * stored);
  state.counters["stored"] = static_cast<double>(stored);
}
BENCHMARK(BM_ImportAnchorFile)->Unit(benchmark::kMillisecond)->Iterations(3);

// One import of a peer file into a new drawing with the shipped fonts (ROMAN loaded, no font
// STANDARD in the font folder).
void ImportPeerFile(benchmark::State& state, const std::string& file) {
  if (file.empty()) {
    state.SkipWithError("ezdxf could not write the file (scripts/install_deps.sh --peers)");
    return;
  }
  testing::TTempFolder folder("kv_dxfin_bench");
  testing::TScopedEnv config("XDG_CONFIG_HOME", folder.Path("config"));
  std::int64_t stored = 0;
  for (auto _ : state) {
    state.PauseTiming();
    {
      testing::TDrawingFixture drawing(1, 4096);
      testing::UseShippedFonts();
      if (!InitUndoJournals()) state.SkipWithError("no undo journal");
      DxfConvertState() = TDxfConvertState{};
      TMode573Request request;
      request.name = TShortString(file);
      state.ResumeTiming();
      StartDxfImport(request);
      state.PauseTiming();
      stored = DxfConvertState().stored;
      CloseUndoJournals();
      ReleaseVectorFontTable();
    }
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * stored);
  state.counters["stored"] = static_cast<double>(stored);
}

void BM_ImportTextsOfAMissingFont(benchmark::State& state) {
  static const TPeerFile texts("--texts");
  ImportPeerFile(state, texts.file);
}
BENCHMARK(BM_ImportTextsOfAMissingFont)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ImportLinesAtTheTextsPlaces(benchmark::State& state) {
  static const TPeerFile lines("--lines");
  ImportPeerFile(state, lines.file);
}
BENCHMARK(BM_ImportLinesAtTheTextsPlaces)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
