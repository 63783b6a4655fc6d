/*
 * Puts text, bitmaps and vector pictures on the application's Qt clipboard and reads a picture
 * back as 24-bit RGB. Writing first converts into Qt's own types; a vector picture is also
 * rendered to pixels, so that a single QMimeData carries all its types. Reading tries the
 * clipboard's image, then the copied files in order, and both ways end in the same conversion. The
 * object keeps no state, so what another program put on the clipboard is seen at the next read.
 */
#include "platform/desktop/clipboard.h"

#include <QtCore/QByteArray>
#include <QtCore/QMimeData>
#include <QtCore/QUrl>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtSvg/QSvgRenderer>
#include <algorithm>
#include <cstring>

#include "platform/text/codepages.h"
#include "platform/text/qt_text.h"

namespace kv::platform {
namespace {

// The SVG drawn on white at its own size, the longer side cut down to the largest PNG we offer.
QImage RenderedPicture(const TClipboardPicture& picture) {
  QSvgRenderer renderer(QByteArray(picture.svg.data(), static_cast<qsizetype>(picture.svg.size())));
  if (!renderer.isValid() || picture.width <= 0 || picture.height <= 0) return {};
  const double longest = std::max(picture.width, picture.height);
  // A picture of 25001 by 200 is scaled by 8192 / 25001, which makes the height 65.5, cut to 65.
  // The lower bound of 1 below keeps a very thin picture from losing a side altogether.
  const double scale = longest > kClipboardPngSideMax ? kClipboardPngSideMax / longest : 1.0;
  const int w = std::max(1, static_cast<int>(picture.width * scale));
  const int h = std::max(1, static_cast<int>(picture.height * scale));
  QImage image(w, h, QImage::Format_RGB32);
  // A new QImage holds undefined pixels, and the SVG paints only its own shapes.
  image.fill(Qt::white);
  QPainter painter(&image);
  renderer.render(&painter);
  return image;
}

bool ToBitmap(const QImage& source, TBmpImage& image) {
  if (source.isNull()) return false;
  const QImage rgb = source.convertToFormat(QImage::Format_RGB888);
  image = TBmpImage{};
  image.width = rgb.width();
  image.height = rgb.height();
  image.bitsPerPixel = 24;
  const auto rowBytes = static_cast<std::size_t>(image.width) * 3;
  image.pixels.resize(rowBytes * static_cast<std::size_t>(image.height));
  // Copied row by row because QImage pads each scan line to four bytes: at width 3 a row takes 12
  // bytes there and 9 here.
  for (int y = 0; y < image.height; ++y)
    std::memcpy(image.pixels.data() + rowBytes * static_cast<std::size_t>(y), rgb.constScanLine(y), rowBytes);
  return true;
}

// The local files of a file manager's copy: a URI list, or GNOME's own list after its verb line.
QList<QUrl> CopiedFiles(const QMimeData& data) {
  if (data.hasUrls()) return data.urls();
  QList<QUrl> urls;
  const QList<QByteArray> lines = data.data("x-special/gnome-copied-files").split('\n');
  // Starts after the verb line. When the type is absent the split gives one empty piece, so the
  // loop doesn't run.
  for (qsizetype i = 1; i < lines.size(); ++i)
    if (!lines[i].trimmed().isEmpty()) urls.push_back(QUrl::fromEncoded(lines[i].trimmed()));
  return urls;
}

class TQtClipboard final : public TClipboard {
 public:
  void SetClipboardText(std::string_view ansi) override {
    QGuiApplication::clipboard()->setText(AnsiToQString(ansi));
  }
  void SetClipboardImage(const TBmpImage& image) override {
    // Through the file's bytes, so that every depth the files know reaches the toolkit alike.
    const std::string bytes = EncodeBmp(image);
    QImage picture;
    // A picture that can't be encoded or loaded leaves the clipboard as it was.
    if (bytes.empty() ||
        !picture.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()), "BMP")) {
      return;
    }
    QGuiApplication::clipboard()->setImage(picture);
  }
  void SetClipboardPicture(const TClipboardPicture& picture) override {
    auto* data = new QMimeData;
    data->setData("image/svg+xml", QByteArray(picture.svg.data(), static_cast<qsizetype>(picture.svg.size())));
    data->setData("image/x-wmf", QByteArray(picture.wmf.data(), static_cast<qsizetype>(picture.wmf.size())));
    const QImage rendered = RenderedPicture(picture);
    if (!rendered.isNull()) data->setImageData(rendered);
    // The clipboard takes ownership of the data, so it isn't deleted here.
    QGuiApplication::clipboard()->setMimeData(data);
  }
  bool ReadClipboardBitmap(TBmpImage& image) override {
    image = TBmpImage{};
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (ToBitmap(clipboard->image(), image)) return true;
    const QMimeData* data = clipboard->mimeData();
    if (!data) return false;
    for (const QUrl& url : CopiedFiles(*data)) {
      if (!url.isLocalFile()) continue;
      QImage picture;
      if (picture.load(url.toLocalFile()) && ToBitmap(picture, image)) return true;
    }
    return false;
  }
};

}  // namespace

std::unique_ptr<TClipboard> MakeQtClipboard() { return std::make_unique<TQtClipboard>(); }

}  // namespace kv::platform
