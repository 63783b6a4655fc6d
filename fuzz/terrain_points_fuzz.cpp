// Survey points files through the terrain builder's reading: one input is read as a single line
// under every column code, and as a whole file, line by line and through the builder's file
// collection. What must hold for any input: no crash, no undefined behaviour, finite points, an end
// reached within one answer per byte, and the collection holding exactly the points read.
//
// Each test run replays the corpus once; fuzz longer as the other targets describe.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "building/terrain/terrain_builder.h"
#include "building/terrain/terrain_points.h"
#include "foundation/files/file_channel.h"
#include "fuzz/scratch_state.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

bool Finite(const kv::TVec3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

const std::string& ScratchFile() {
  static std::string name;
  if (name.empty()) {
    std::string folder = "/tmp/kv_terrain_points_fuzz_XXXXXX";
    if (mkdtemp(folder.data()) == nullptr) std::abort();
    static std::string kept = folder;
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(kept, ignored);
    });
    name = folder + "/points.txt";
  }
  return name;
}

constexpr std::int16_t kCodes[] = {kv::kColumnsXYZ, kv::kColumnsYXZ, kv::kColumnsAngleRadiusZ,
                                   kv::kColumnsRadiusAngleZ, 321, 654, 0, 999};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kv::fuzz::UseScratchStateFolder("kv_terrain_points_fuzz");
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const std::int16_t code : kCodes) {
    kv::TVec3 p{};
    if (kv::ParseTerrainPointLine(text, code, p, 1259.84f)) Check(Finite(p));
  }

  std::ofstream(ScratchFile(), std::ios::binary) << text;
  kv::TFileChannel channel;
  Check(kv::OpenFileChannel(channel, ScratchFile(), true, 0) == kv::kChannelOk);
  std::size_t read = 0, answers = 0;
  for (;;) {
    kv::TVec3 p{};
    const int answer = kv::ReadTerrainPointLine(channel, kv::kColumnsXYZ, p, 1);
    Check(++answers <= size + 2);
    if (answer == kv::kPointRead) {
      Check(Finite(p));
      ++read;
    }
    if (answer == kv::kPointsEnd || answer == kv::kPointsReadError) break;
  }
  kv::CloseFileChannel(channel);

  kv::TNearPoints near;
  near.listAppend = true;
  kv::TTerrainParams params;
  params.source = kv::kTerrainFromFile;
  params.fileName = kv::TShortString(ScratchFile());
  Check(kv::CollectTerrainPoints(near, params));
  Check(params.error == 0 && params.source == kv::kTerrainFromList);
  Check(static_cast<std::size_t>(near.list.Count()) == read);
  Check(static_cast<std::size_t>(near.processed) == read);
  if (read > 0) Check(Finite(near.min) && Finite(near.max));
  return 0;
}
