/*
 * Turns a file name into a decoded picture by choosing a reader from the lower-cased extension.
 * ReadPictureFile looks first in the table of registered formats, whose readers get the file's
 * bytes, and otherwise hands the file name to the installed reader, which is the headless bitmap
 * one until another is put in. Both ways end in the same check, so a failed read or a picture
 * without pixels leaves the caller an empty picture. The format table is shared state, used under
 * formatsLock.
 */
#include "platform/pictures/picture_files.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>
#include <sys/stat.h>

#include "platform/files/ini_file.h"

namespace kv::platform {
namespace {

struct TPictureFormat {
  std::string description;
  TPictureFormatReader reader;
};

std::mutex formatsLock;
// Built at the first call, so a registration made during static initialisation finds the table
// ready. The caller must hold formatsLock for as long as it uses the reference or an iterator from
// it.
std::map<std::string, TPictureFormat>& Formats() {
  static std::map<std::string, TPictureFormat> formats;
  return formats;
}

std::string LowerText(std::string_view text) {
  std::string lower(text);
  // Taken as unsigned char because tolower is undefined for negative values, which bytes above 127
  // can be in a plain char.
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

// Reads the whole file unless it is larger than any picture may be.
bool ReadPictureBytes(const std::string& fileName, std::string& bytes, std::string& error) {
  struct stat info {};
  if (::stat(fileName.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
    error = "Soubor " + fileName + " nebyl nalezen.";
    return false;
  }
  // Checked on the size from stat, before the contents are loaded; a file of exactly the limit
  // still passes.
  if (info.st_size > kPictureAllocationLimit) {
    error = "Obrázek " + fileName + " je příliš velký.";
    return false;
  }
  if (!ReadWholeFile(fileName, bytes)) {
    error = "Soubor " + fileName + " nelze číst.";
    return false;
  }
  return true;
}

// Bitmap files of 1, 8 and 24 bits; what the toolkit reads besides needs the program's reader.
class THeadlessPictureReader final : public TPictureReader {
 public:
  bool ReadPicture(const std::string& fileName, std::string_view extension, TPicture& picture,
                   std::string& error) override {
    if (extension != "bmp" && extension != "dib") {
      error = "Formát obrázku " + fileName + " není podporován.";
      return false;
    }
    std::string bytes;
    if (!ReadPictureBytes(fileName, bytes, error)) return false;
    TBmpImage bmp;
    if (!DecodeBmp(bytes, bmp, true)) {
      error = "Obrázek " + fileName + " je poškozen.";
      return false;
    }
    picture = PictureFromBmp(bmp);
    return true;
  }
};

THeadlessPictureReader headlessReader;
TPictureReader* installedReader = &headlessReader;

}  // namespace

void RegisterPictureFormat(std::string_view extension, std::string_view description, TPictureFormatReader reader) {
  std::lock_guard lock(formatsLock);
  Formats()[LowerText(extension)] = TPictureFormat{std::string(description), std::move(reader)};
}

std::string PictureFormatDescription(std::string_view extension) {
  std::lock_guard lock(formatsLock);
  auto it = Formats().find(LowerText(extension));
  return it == Formats().end() ? std::string() : it->second.description;
}

TPictureReader* InstallPictureReader(TPictureReader* reader) {
  // The headless reader is answered as nullptr, so the result can be passed back here later to
  // restore what was installed before.
  TPictureReader* old = installedReader == &headlessReader ? nullptr : installedReader;
  installedReader = reader ? reader : &headlessReader;
  return old;
}

std::string PictureExtension(std::string_view fileName) {
  const auto slash = fileName.find_last_of('/');
  const auto dot = fileName.find_last_of('.');
  // A dot before the last slash belongs to a folder: "dir.d/readme" has its dot at 3 and its slash
  // at 5, so the extension is empty.
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
  return LowerText(fileName.substr(dot + 1));
}

bool ReadPictureFile(std::string_view fileName, TPicture& picture, std::string& error) {
  picture = TPicture{};
  const std::string name(fileName);
  const std::string extension = PictureExtension(name);
  TPictureFormatReader registered;
  {
    std::lock_guard lock(formatsLock);
    auto it = Formats().find(extension);
    // The reader is copied out so that it runs after the lock is released; a long decode then
    // holds up no other lookup.
    if (it != Formats().end()) registered = it->second.reader;
  }
  bool ok = false;
  if (registered) {
    std::string bytes;
    ok = ReadPictureBytes(name, bytes, error) && registered(bytes, picture, error);
  } else {
    ok = installedReader->ReadPicture(name, extension, picture, error);
  }
  if (!ok || picture.image.width <= 0 || picture.image.height <= 0) {
    if (ok) error = "Obrázek " + name + " je prázdný.";
    picture = TPicture{};
    return false;
  }
  return true;
}

TPicture PictureFromBmp(const TBmpImage& image) {
  TPicture picture;
  picture.image = TRgbImage(image.width, image.height);
  picture.monochrome = image.bitsPerPixel == 1;
  const std::size_t count = std::size_t(image.width) * std::size_t(image.height);
  std::uint8_t* out = picture.image.pixels.data();
  for (std::size_t i = 0; i < count && i < image.pixels.size(); ++i, out += 3) {
    std::array<std::uint8_t, 3> rgb{};
    if (image.bitsPerPixel == 24) {
      rgb = {image.pixels[3 * i], image.pixels[3 * i + 1], image.pixels[3 * i + 2]};
    } else if (image.pixels[i] < image.palette.size()) {
      // An index beyond the palette keeps the zeroed triple and comes out black.
      rgb = image.palette[image.pixels[i]];
    }
    // The first and third bytes change places: {255, 0, 0} is stored as 0, 0, 255.
    out[0] = rgb[2];
    out[1] = rgb[1];
    out[2] = rgb[0];
  }
  return picture;
}

}  // namespace kv::platform
