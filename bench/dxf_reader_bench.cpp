// The DXF reader module as an import drives it: the anchor file (100,000 lines, circles, arcs and
// closed light-weight polylines on 20 layers, version 2000, written by ezdxf through
// tools/dxf_peers/make_peer_files.py --anchor when the benchmark starts) through every entry in the
// order of an import, reported as entities per second. Goal (Release): at most 0.1 s a run. For
// scale: a plain group tokenizer reads the file in about 0.04 s, ezdxf's readfile in about 3.9 s.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "drivers/rududor/reader_walk.h"
#include "dxf/import/reader_dll.h"
#include "platform/testing/source_dir.h"

namespace {

using namespace kv;

// Writes the anchor file once per run of the benchmark; empty when ezdxf could not.
std::string AnchorFile() {
  static const std::string file = [] {
    const std::string target =
        (std::filesystem::temp_directory_path() / ("dxf_reader_anchor_" + std::to_string(getpid()) + ".dxf")).string();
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
  return file;
}

void BM_ReadAnchorFile(benchmark::State& state) {
  const std::string file = AnchorFile();
  if (file.empty()) {
    state.SkipWithError("ezdxf could not write the anchor file (scripts/install_deps.sh --peers)");
    return;
  }
  if (!LoadDxfReaderDll()) {
    state.SkipWithError("librududor.so not found beside the benchmark");
    return;
  }
  dxf::TWalkOptions options;
  options.text = false;
  std::int64_t entities = 0;
  for (auto _ : state) {
    entities = dxf::WalkDxfReader(DxfReader, file, options).entities;
    if (entities != 100000) state.SkipWithError("the anchor file did not give its 100,000 entities");
  }
  state.SetItemsProcessed(state.iterations() * entities);
  state.counters["MB"] = static_cast<double>(std::filesystem::file_size(file)) / 1e6;
  FreeDxfReaderDll();
}
BENCHMARK(BM_ReadAnchorFile)->Unit(benchmark::kMillisecond);

}  // namespace
