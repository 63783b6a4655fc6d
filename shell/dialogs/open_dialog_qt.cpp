/*
 * Reads a picture file with Qt and copies it into the platform's plain pixel array. The side limit
 * is applied twice: before decoding where the format can clip, and again on the decoded image.
 */
#include <QtCore/QString>
#include <QtGui/QImage>
#include <QtGui/QImageReader>
#include <algorithm>

#include "shell/dialogs/open_dialog_qt.h"

namespace kv {

TPreviewPictureLoader QtPreviewPictureLoader() {
  return [](const std::string& pictureFile) -> std::optional<platform::TFileDialogPreviewPicture> {
    QImageReader reader(QString::fromStdString(pictureFile));
    const QSize size = reader.size();
    // Only the part the panel can show is decoded.
    if (size.isValid() && (size.width() > kPreviewPictureMaxSide || size.height() > kPreviewPictureMaxSide) &&
        reader.supportsOption(QImageIOHandler::ClipRect)) {
      reader.setClipRect(QRect(0, 0, std::min(size.width(), kPreviewPictureMaxSide),
                               std::min(size.height(), kPreviewPictureMaxSide)));
    }
    QImage image = reader.read();
    if (image.isNull()) return std::nullopt;
    // The conversion makes every pixel one 32-bit QRgb, which the cast of the scan lines below
    // relies on.
    image = image.copy(0, 0, std::min(image.width(), kPreviewPictureMaxSide),
                       std::min(image.height(), kPreviewPictureMaxSide))
                .convertToFormat(QImage::Format_ARGB32);
    platform::TFileDialogPreviewPicture picture;
    picture.width = image.width();
    picture.height = image.height();
    picture.pixels.reserve(static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height));
    for (int y = 0; y < picture.height; ++y) {
      // Rows are appended from the top, so pixel (x, y) lands at y * width + x.
      const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
      picture.pixels.insert(picture.pixels.end(), row, row + picture.width);
    }
    return picture;
  };
}

}  // namespace kv
