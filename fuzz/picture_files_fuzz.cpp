// Picture files through their readers: the first byte chooses the format, the rest is the file.
//   0  POF, decoded whole (the start dialog's previews and the converter read it so);
//   1  a bitmap of any depth the bitmap files know;
//   2  POF streamed from a file at the zoom of the second byte (-128..127) into a window of
//      64 x 48 pixels, without a device, as the repaint reads it row by row.
// What must hold for any input: no crash, no undefined behaviour, no read past the input's end; a
// POF that decodes has sides of at least 1, at most 2^28 pixels and writes and reads back the same.
//
// Each test run replays the corpus once; fuzz longer as the other targets describe.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/pictures/bmp_file.h"
#include "platform/pictures/picture_files.h"
#include "render/images/image_output.h"
#include "render/images/pof_file.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

const std::string& ScratchFile() {
  static std::string file;
  if (file.empty()) {
    std::string folder = "/tmp/kv_picture_files_fuzz_XXXXXX";
    if (mkdtemp(folder.data()) == nullptr) std::abort();
    file = folder + "/picture.pof";
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(std::filesystem::path(file).parent_path(), ignored);
    });
  }
  return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (!data || size == 0) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 3) {
    case 0: {
      kv::TPofImage image;
      std::string error;
      if (!kv::DecodePof(bytes, image, error)) {
        Check(image.pixels.empty() && !error.empty());
        break;
      }
      Check(image.width > 0 && image.height > 0 && std::int64_t{image.width} * image.height <= kv::kPofMaxPixels);
      Check(image.pixels.size() == std::size_t(image.width) * std::size_t(image.height));
      kv::TPofImage again;
      Check(kv::DecodePof(kv::EncodePof(image), again, error));
      Check(again.width == image.width && again.height == image.height && again.monochrome == image.monochrome);
      if (!image.monochrome) Check(again.pixels == image.pixels);
      kv::platform::TPicture picture;
      Check(kv::PictureFromPof(bytes, picture, error));
      break;
    }
    case 1: {
      kv::platform::TBmpImage image;
      if (kv::platform::DecodeBmp(bytes, image, true)) {
        const kv::platform::TPicture picture = kv::platform::PictureFromBmp(image);
        Check(picture.image.width == image.width && picture.image.height == image.height);
      }
      break;
    }
    default: {
      if (bytes.empty()) break;
      const auto zoom = static_cast<std::int16_t>(static_cast<std::int8_t>(bytes[0]));
      std::ofstream(ScratchFile(), std::ios::binary | std::ios::trunc).write(bytes.data() + 1,
                                                                               std::streamsize(bytes.size() - 1));
      const kv::TOutputWindow window{0, 0, 63, 47};
      bool mono = false;
      kv::StreamPofImage(-5, -3, 256, mono, zoom < 0, zoom % 2 != 0, zoom % 3 == 0, zoom, false, ScratchFile(),
                         window);
      break;
    }
  }
  return 0;
}
