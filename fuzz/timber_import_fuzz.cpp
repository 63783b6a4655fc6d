// Feeds one input to both readers of what comes from outside in the roof timber construction: the
// roof module's timber block and the file "Sparren.ini". Whatever the bytes, no crash, no undefined
// behaviour, every polygon of 3 to 36 finite points, every real read finite.
//
// The first byte chooses: even, the rest is a timber block read with the piece count and array
// offset of its first eight bytes; odd, the rest is the text of "Sparren.ini".
//
// Each test run replays the corpus once. To fuzz for longer (clang): cmake -S . -B build/fuzz -G Ninja
// -DKV_FUZZ=ON -DKV_TESTS=OFF -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++, then
// cmake --build build/fuzz --target timber_import_fuzz and build/fuzz/bin/timber_import_fuzz <copy>.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "building/roof_timber/roof_timber_settings.h"
#include "building/roof_timber/timber_import.h"
#include "platform/files/ini_file.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

void ReadBlock(const std::uint8_t* data, std::size_t size) {
  if (size < 8) return;
  std::int32_t count = 0;
  std::uint32_t array = 0;
  std::memcpy(&count, data, 4);
  std::memcpy(&array, data + 4, 4);
  // A module's count is any i32; keep the walk short without losing the negative and huge cases.
  const std::int64_t pieces = count > 4096 ? 4096 + (count & 0xFF) : count;
  const kv::TTimberBlockResult r = kv::ReadTimberBlock(data + 8, size - 8, pieces, array);
  Check(r.skipped >= 0);
  for (const kv::TTimberPolygons& piece : r.pieces) {
    Check(piece.size() >= 5 && piece.size() <= 38);
    for (const auto& polygon : piece) {
      Check(polygon.size() >= 3 && polygon.size() <= 36);
      for (const kv::TVec3& p : polygon) Check(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    }
  }
}

void ReadIni(const std::uint8_t* data, std::size_t size) {
  kv::platform::TIniFile ini = kv::platform::TIniFile::FromBytes(std::string(reinterpret_cast<const char*>(data), size));
  kv::TRoofTimberParameters p;
  kv::ReadRoofTimberParameters(ini, p);
  const double reals[] = {p.general.DickeEindeckung, p.timber.MaxSparrenAbstand, p.sizes.SparrenDicke,
                          p.sizes.KehlbohlenDicke, p.wallDistance, p.topDistance};
  for (double v : reals) Check(std::isfinite(v));
  Check(p.timber.MitSparren == 0 || p.timber.MitSparren == 1);
  kv::platform::TIniFile out = kv::platform::TIniFile::FromBytes("");
  kv::WriteRoofTimberParameters(out, p);
  kv::TRoofTimberParameters q;
  kv::ReadRoofTimberParameters(out, q);
  Check(q.timber.MaxSparrenAbstand == p.timber.MaxSparrenAbstand && q.wallDistance == p.wallDistance);
  Check(q.timber.MitSparren == p.timber.MitSparren && q.details.TraufDetailTyp == p.details.TraufDetailTyp);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  if (data[0] & 1) {
    ReadIni(data + 1, size - 1);
  } else {
    ReadBlock(data + 1, size - 1);
  }
  return 0;
}
