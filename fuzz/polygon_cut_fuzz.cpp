// The polygon cut of POF pictures on damaged picture files: the input's first byte chooses the
// operation (bit 0 cut out, bit 1 fill 1, bit 2 the picture's own file as the destination), the
// rest is the picture file. A fixed polygon, partly outside any picture, is cut into a scratch
// folder. What must hold: no crash, no undefined behaviour, no read or write outside the buffers;
// afterwards the folder holds the picture and, only for a cut that answered 0 onto another file,
// that file: no temporary file is ever left, and a failed cut leaves the picture byte-identical.
//
// Each test run replays the corpus once; fuzz longer as the other targets describe.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/scratch_state.h"
#include "render/images/polygon_cut.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

const std::string& Scratch() {
  static std::string folder;
  if (folder.empty()) {
    kv::fuzz::UseScratchStateFolder("kv_polygon_cut_fuzz");
    folder = "/tmp/kv_polygon_cut_fuzz_XXXXXX";
    if (mkdtemp(folder.data()) == nullptr) std::abort();
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(folder, ignored);
    });
  }
  return folder;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  const std::string folder = Scratch();
  std::error_code ignored;
  for (const auto& e : std::filesystem::directory_iterator(folder)) std::filesystem::remove(e.path(), ignored);
  const std::uint8_t control = data[0];
  const std::string picture(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::string source = folder + "/pic.pof", other = folder + "/out.pof";
  {
    std::ofstream out(source, std::ios::binary);
    out.write(picture.data(), static_cast<std::streamsize>(picture.size()));
  }
  const bool cutOut = (control & 1) != 0, same = (control & 4) != 0;
  const std::vector<kv::TVec3> polygon = {{-3, 3, 0}, {6, -2, 0}, {15, 5, 0}, {8, 11, 0}, {2, 9, 0}};
  const std::int16_t result = kv::CutPicturePixels(source, same ? source : other, cutOut, (control >> 1) & 1,
                                                   static_cast<int>(polygon.size()), polygon.data());
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
  const bool wroteOther = result == 0 && !same && std::filesystem::exists(other);
  Check(names.size() == (wroteOther ? 2u : 1u));
  if (result != 0) Check(ReadAll(source) == picture);
  return 0;
}
