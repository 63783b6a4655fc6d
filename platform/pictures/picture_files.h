#pragma once
// Picture files read into memory by their extension, as the raster images of the drawing, the
// start dialog's and the navigator's previews take them. Formats that the system itself defines
// (the pixel format ".pof") are registered by their owners; every other extension goes to the
// installed reader: headless, bitmap files only; in the program, the toolkit's image readers
// (bitmaps of every depth and their run-length forms, PNG, JPEG, GIF, icons, and TIFF and WebP
// where the image-format plugins are installed).
//
// A picture is held as 24 bits a pixel; where its file kept one bit a pixel it is marked
// monochrome, so that the raster images can swap its two colours.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/pictures/bitmap_routines.h"
#include "platform/pictures/bmp_file.h"

namespace kv::platform {

// No picture larger than this is decoded: a header claiming more is refused before any memory is
// taken for it.
inline constexpr std::int64_t kPictureAllocationLimit = 256LL * 1024 * 1024;
// Pixels a picture may have (three bytes each within the limit).
inline constexpr std::int64_t kPictureMaxPixels = kPictureAllocationLimit / 3;

struct TPicture {
  TRgbImage image;
  bool monochrome = false;
};

// Reads a picture from a file's bytes; false with a message in error when they are no sound picture.
using TPictureFormatReader = std::function<bool(std::string_view bytes, TPicture& picture, std::string& error)>;

// Makes ReadPictureFile read files with the extension (without the dot, any case) by the reader.
// A second registration of an extension replaces the first.
void RegisterPictureFormat(std::string_view extension, std::string_view description, TPictureFormatReader reader);
// The description of a registered extension; empty for one that is not registered.
std::string PictureFormatDescription(std::string_view extension);

class TPictureReader {
 public:
  virtual ~TPictureReader() = default;
  // extension: lower case, without the dot.
  virtual bool ReadPicture(const std::string& fileName, std::string_view extension, TPicture& picture,
                           std::string& error) = 0;
};

// The toolkit's readers (kavrel_ui, picture_files_qt.cpp).
std::unique_ptr<TPictureReader> MakeQtPictureReader();
// Installs a reader (nullptr: the headless one) and answers the one it replaced.
TPictureReader* InstallPictureReader(TPictureReader* reader);

// The file's picture by its extension. false, with picture empty and a message in error, when the
// file is missing, cannot be read, is damaged, too large or of a kind no reader knows.
bool ReadPictureFile(std::string_view fileName, TPicture& picture, std::string& error);

// The lower-case extension of a file name without the dot; empty when it has none.
std::string PictureExtension(std::string_view fileName);

// 24-bit pixels from a bitmap image of any depth the bitmap files know.
TPicture PictureFromBmp(const TBmpImage& image);

}  // namespace kv::platform
