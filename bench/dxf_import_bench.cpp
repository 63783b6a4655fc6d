// A DXF import into a new drawing as mode 573 runs it (one undo step, the reader module, layers and
// the conversion of every entity): the anchor file (100,000 lines, circles, arcs and closed
// light-weight polylines on 20 layers, version 2000, written by ezdxf through
// tools/dxf_peers/make_peer_files.py --anchor), reported as entities per second. The light-weight
// polylines are converted too: each one's vertex chain is built and its polyline stored. Goal
// (Release): at most 0.26 s a run; for scale, ezdxf's readfile takes about 3.9 s and LibreCAD 2.2's
// dxf2pdf about 1.1 s here.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "database/testing/drawing_fixture.h"
#include "database/undo/undo_journal.h"
#include "dxf/import/entity_convert.h"
#include "dxf/import/import_mode.h"
#include "foundation/files/paths.h"
#include "platform/testing/source_dir.h"
#include "platform/testing/temp_folder.h"

namespace {

using namespace kv;

std::string ImportAnchorFile() {
  static const std::string file = [] {
    const std::string target =
        (std::filesystem::temp_directory_path() / ("dxf_import_anchor_" + std::to_string(getpid()) + ".dxf")).string();
    std::string script = testing::FindSourceDir() + "/tools/dxf_peers/make_peer_files.py";
    std::string python = "/usr/bin/python3", flag = "--anchor", out = target;
    char* argv[] = {python.data(), script.data(), flag.data(), out.data(), nullptr};
    pid_t pid = 0;
    int status = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ) != 0 || waitpid(pid, &status, 0) != pid ||
        !WIFEXITED(status) || WEXITSTATUS(status) != 0)
      return std::string();
    return target;
  }();
  // Each run writes its own 12 MB file: it goes when the run ends.
  static const struct TAnchorRemover {
    ~TAnchorRemover() {
      std::error_code error;
      if (!file.empty()) std::filesystem::remove(file, error);
    }
  } remover;
  return file;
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

}  // namespace
