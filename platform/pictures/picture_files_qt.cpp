#include <QtCore/QByteArray>
#include <QtGui/QImage>
#include <QtGui/QImageReader>
#include <QtSvg/QSvgRenderer>
#include <dlfcn.h>
#include <emf2svg.h>
#include <libwmf/api.h>
#include <libwmf/svg.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <type_traits>

#include "platform/files/ini_file.h"
#include "platform/pictures/picture_files.h"
#include "platform/pictures/svg_on_white_qt.h"

namespace kv::platform {
namespace {

// Metafiles are vector pictures: they are made SVG (libwmf for the Windows metafile, libemf2svg for
// the enhanced one) and drawn on white at the metafile's own size, as the pixel formats are read at
// theirs. No metafile larger than this is read.
constexpr std::size_t kMetafileMaxBytes = 64u * 1024 * 1024;

bool ReadMetafileBytes(const std::string& fileName, std::string& bytes) {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(fileName, error);
  return !error && size <= kMetafileMaxBytes && ReadWholeFile(fileName, bytes);
}

// The metafile libraries are opened at the first metafile read, not linked: linked, they and what
// they need were loaded at every start of the program, whose pictures are seldom metafiles.
// Without a library its metafiles are refused as damaged ones are.
template <class F>
void BindEntry(void* library, F*& entry, const char* name) {
  entry = reinterpret_cast<F*>(dlsym(library, name));
}

struct TWmfLibrary {
  decltype(&wmf_api_create) apiCreate = nullptr;
  decltype(&wmf_api_destroy) apiDestroy = nullptr;
  decltype(&wmf_svg_function) svgFunction = nullptr;
  decltype(&wmf_mem_open) memOpen = nullptr;
  decltype(&wmf_mem_close) memClose = nullptr;
  decltype(&wmf_scan) scan = nullptr;
  decltype(&wmf_size) size = nullptr;
  decltype(&wmf_play) play = nullptr;
  decltype(&wmf_stream_create) streamCreate = nullptr;
  decltype(&wmf_stream_destroy) streamDestroy = nullptr;
  decltype(&wmf_free) free = nullptr;
};

// libwmf (its own library brings libwmflite, which holds some of the entries), opened once and kept;
// null when it or an entry is missing.
const TWmfLibrary* Wmf() {
  static const TWmfLibrary* const wmf = []() -> const TWmfLibrary* {
    void* library = dlopen("libwmf-0.2.so.7", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return nullptr;
    static TWmfLibrary bound;
    BindEntry(library, bound.apiCreate, "wmf_api_create");
    BindEntry(library, bound.apiDestroy, "wmf_api_destroy");
    BindEntry(library, bound.svgFunction, "wmf_svg_function");
    BindEntry(library, bound.memOpen, "wmf_mem_open");
    BindEntry(library, bound.memClose, "wmf_mem_close");
    BindEntry(library, bound.scan, "wmf_scan");
    BindEntry(library, bound.size, "wmf_size");
    BindEntry(library, bound.play, "wmf_play");
    BindEntry(library, bound.streamCreate, "wmf_stream_create");
    BindEntry(library, bound.streamDestroy, "wmf_stream_destroy");
    BindEntry(library, bound.free, "wmf_free");
    const bool all = bound.apiCreate && bound.apiDestroy && bound.svgFunction && bound.memOpen && bound.memClose &&
                     bound.scan && bound.size && bound.play && bound.streamCreate && bound.streamDestroy && bound.free;
    return all ? &bound : nullptr;
  }();
  return wmf;
}

// libemf2svg's converter, opened once and kept; null when missing.
decltype(&emf2svg) EmfConverter() {
  static const decltype(&emf2svg) converter = []() -> decltype(&emf2svg) {
    void* library = dlopen("libemf2svg.so.1", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return nullptr;
    decltype(&emf2svg) entry = nullptr;
    BindEntry(library, entry, "emf2svg");
    return entry;
  }();
  return converter;
}

// The Windows metafile as an SVG document; empty when libwmf refuses it.
std::string WmfToSvg(std::string& bytes) {
  const TWmfLibrary* wmf = Wmf();
  if (wmf == nullptr) return {};
  wmfAPI* api = nullptr;
  wmfAPI_Options options{};
  options.function = wmf->svgFunction;
  const unsigned long flags = WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;
  if (wmf->apiCreate(&api, flags, &options) != wmf_E_None) {
    if (api != nullptr) wmf->apiDestroy(api);
    return {};
  }
  std::string svg;
  wmfD_Rect bounds{};
  float frameWidth = 0, frameHeight = 0;
  const bool opened =
      wmf->memOpen(api, reinterpret_cast<unsigned char*>(bytes.data()), long(bytes.size())) == wmf_E_None;
  const bool scanned = opened && wmf->scan(api, 0, &bounds) == wmf_E_None;
  if (scanned && bytes.size() >= 22 && wmf->size(api, &frameWidth, &frameHeight) == wmf_E_None) {
    // The scan answers only what is drawn, in points; a placeable metafile's frame is its size, so
    // that a drawing with margins keeps them instead of being stretched over the whole picture.
    const unsigned inch = std::uint8_t(bytes[14]) | std::uint8_t(bytes[15]) << 8;
    if (std::uint8_t(bytes[0]) == 0xD7 && inch > 0 && frameWidth > 0 && frameHeight > 0) {
      bounds.TL.x = std::min(bounds.TL.x, 0.0f);
      bounds.TL.y = std::min(bounds.TL.y, 0.0f);
      bounds.BR.x = std::max(bounds.BR.x, frameWidth * 72 / float(inch));
      bounds.BR.y = std::max(bounds.BR.y, frameHeight * 72 / float(inch));
    }
  }
  const double pointsWide = double(bounds.BR.x) - bounds.TL.x, pointsHigh = double(bounds.BR.y) - bounds.TL.y;
  const double maxSide = 65535;
  if (scanned && pointsWide > 0 && pointsHigh > 0 && pointsWide * 96 / 72 < maxSide && pointsHigh * 96 / 72 < maxSide) {
    const auto width = static_cast<unsigned>(std::ceil(pointsWide * 96 / 72 - 0.01));
    const auto height = static_cast<unsigned>(std::ceil(pointsHigh * 96 / 72 - 0.01));
    wmf_svg_t* device = WMF_SVG_GetData(api);
    device->out = wmf->streamCreate(api, nullptr);
    device->bbox = bounds;
    device->width = width;
    device->height = height;
    const bool played = wmf->play(api, 0, &bounds) == wmf_E_None;
    char* text = nullptr;
    unsigned long length = 0;
    wmf->streamDestroy(api, device->out, &text, &length);
    if (played && text != nullptr) svg.assign(text, length);
    if (text != nullptr) wmf->free(api, text);
  }
  if (opened) wmf->memClose(api);
  wmf->apiDestroy(api);
  return svg;
}

std::uint32_t LeDword(std::string_view bytes, std::size_t at) {
  return std::uint32_t(std::uint8_t(bytes[at])) | std::uint32_t(std::uint8_t(bytes[at + 1])) << 8 |
         std::uint32_t(std::uint8_t(bytes[at + 2])) << 16 | std::uint32_t(std::uint8_t(bytes[at + 3])) << 24;
}

// Whether every record of an enhanced metafile lies within the file and the last one ends it:
// the converter trusts the records' sizes, so a damaged file is refused before it reads one.
bool EmfRecordsSound(std::string_view bytes) {
  std::size_t at = 0;
  bool first = true;
  while (at + 8 <= bytes.size()) {
    const std::uint32_t type = LeDword(bytes, at), size = LeDword(bytes, at + 4);
    if (size < 8 || size % 4 != 0 || size > bytes.size() - at || (first && (type != 1 || size < 88))) return false;
    if (type == 14) return true;  // the end-of-file record
    first = false;
    at += size;
  }
  return false;
}

// The enhanced metafile as an SVG document; empty when it is damaged or libemf2svg refuses it.
std::string EmfToSvg(std::string& bytes) {
  if (!EmfRecordsSound(bytes)) return {};
  char nameSpace[] = "";
  generatorOptions options{};
  options.nameSpace = nameSpace;
  options.svgDelimiter = true;
  options.emfplus = true;
  char* text = nullptr;
  std::size_t length = 0;
  const auto convert = EmfConverter();
  if (convert == nullptr) return {};
  const int done = convert(bytes.data(), bytes.size(), &text, &length, &options);
  std::string svg = done != 0 && text != nullptr ? std::string(text, length) : std::string();
  std::free(text);
  return svg;
}

bool IsWmf(std::string_view bytes) {
  static constexpr char kPlaceable[4] = {'\xD7', '\xCD', '\xC6', '\x9A'};
  if (bytes.size() >= 4 && std::memcmp(bytes.data(), kPlaceable, 4) == 0) return true;
  // A metafile without the placeable header: a memory or disk metafile of 9 header words.
  return bytes.size() >= 18 && (bytes[0] == 1 || bytes[0] == 2) && bytes[1] == 0 && bytes[2] == 9 && bytes[3] == 0;
}

bool IsEmf(std::string_view bytes) {
  return bytes.size() >= 44 && bytes[0] == 1 && bytes[1] == 0 && bytes[2] == 0 && bytes[3] == 0 &&
         bytes.substr(40, 4) == " EMF";
}

void CopyToPicture(const QImage& image, TPicture& picture) {
  picture.monochrome = image.depth() == 1;
  const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
  picture.image = TRgbImage(rgb.width(), rgb.height());
  for (int y = 0; y < rgb.height(); ++y) {
    const uchar* in = rgb.constScanLine(y);
    std::uint8_t* out = picture.image.pixels.data() + std::size_t(y) * std::size_t(rgb.width()) * 3;
    for (int x = 0; x < rgb.width(); ++x, in += 3, out += 3) {
      out[0] = in[2];
      out[1] = in[1];
      out[2] = in[0];
    }
  }
}

// A metafile's picture, when the file is one (by its first bytes, whatever its extension says).
// Answers false with nothing done when the file is no metafile.
bool ReadMetafile(const std::string& fileName, std::string_view extension, TPicture& picture, std::string& error,
                  bool& isMetafile) {
  const bool named = extension == "wmf" || extension == "emf";
  std::string head(44, '\0');
  {
    std::ifstream in(fileName, std::ios::binary);
    in.read(head.data(), std::streamsize(head.size()));
    head.resize(std::size_t(in.gcount()));
  }
  const bool wmf = IsWmf(head), emf = !wmf && IsEmf(head);
  isMetafile = wmf || emf || named;
  if (!isMetafile) return false;
  std::string bytes;
  if (!wmf && !emf) {
    error = "Obrázek " + fileName + (head.empty() ? " nelze číst." : " není metasoubor.");
    return false;
  }
  if (!ReadMetafileBytes(fileName, bytes)) {
    error = "Obrázek " + fileName + " nelze číst nebo je příliš velký.";
    return false;
  }
  const std::string svg = wmf ? WmfToSvg(bytes) : EmfToSvg(bytes);
  QSvgRenderer renderer(QByteArray::fromStdString(svg));
  const QSize size = renderer.defaultSize();
  if (svg.empty() || !renderer.isValid() || size.isEmpty()) {
    error = "Obrázek " + fileName + " nelze číst: metasoubor je poškozen.";
    return false;
  }
  if (std::int64_t(size.width()) * size.height() > kPictureMaxPixels) {
    error = "Obrázek " + fileName + " je příliš velký.";
    return false;
  }
  CopyToPicture(SvgOnWhite(renderer, size), picture);
  return true;
}

// The toolkit's readers: every format its plugins know, decided by the file's content so that a
// picture whose extension lies still reads.
class TQtPictureReader final : public TPictureReader {
 public:
  TQtPictureReader() { QImageReader::setAllocationLimit(int(kPictureAllocationLimit / (1024 * 1024))); }

  bool ReadPicture(const std::string& fileName, std::string_view extension, TPicture& picture,
                   std::string& error) override {
    bool isMetafile = false;
    const bool metafileRead = ReadMetafile(fileName, extension, picture, error, isMetafile);
    if (isMetafile) return metafileRead;
    QImageReader reader(QString::fromStdString(fileName));
    reader.setDecideFormatFromContent(true);
    const QSize size = reader.size();
    if (size.isValid() && std::int64_t(size.width()) * size.height() > kPictureMaxPixels) {
      error = "Obrázek " + fileName + " je příliš velký.";
      return false;
    }
    QImage image;
    if (!reader.read(&image) || image.isNull()) {
      error = "Obrázek " + fileName + " nelze číst: " + reader.errorString().toStdString();
      return false;
    }
    CopyToPicture(image, picture);
    return true;
  }
};

}  // namespace

std::unique_ptr<TPictureReader> MakeQtPictureReader() { return std::make_unique<TQtPictureReader>(); }

}  // namespace kv::platform
