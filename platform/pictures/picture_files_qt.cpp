#include <QtGui/QImage>
#include <QtGui/QImageReader>

#include <cstring>

#include "platform/pictures/picture_files.h"
#include "platform/text/qt_text.h"

namespace kv::platform {
namespace {

// The toolkit's readers: every format its plugins know, decided by the file's content so that a
// picture whose extension lies still reads.
class TQtPictureReader final : public TPictureReader {
 public:
  TQtPictureReader() { QImageReader::setAllocationLimit(int(kPictureAllocationLimit / (1024 * 1024))); }

  bool ReadPicture(const std::string& fileName, std::string_view, TPicture& picture, std::string& error) override {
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
    return true;
  }
};

}  // namespace

std::unique_ptr<TPictureReader> MakeQtPictureReader() { return std::make_unique<TQtPictureReader>(); }

}  // namespace kv::platform
