#include "platform/desktop/clipboard.h"

#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>

#include "platform/text/codepages.h"
#include "platform/text/qt_text.h"

namespace kv::platform {
namespace {

class TQtClipboard final : public TClipboard {
 public:
  void SetClipboardText(std::string_view ansi) override {
    QGuiApplication::clipboard()->setText(AnsiToQString(ansi));
  }
  void SetClipboardImage(const TBmpImage& image) override {
    // Through the file's bytes, so that every depth the files know reaches the toolkit alike.
    const std::string bytes = EncodeBmp(image);
    QImage picture;
    if (bytes.empty() ||
        !picture.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()), "BMP")) {
      return;
    }
    QGuiApplication::clipboard()->setImage(picture);
  }
};

}  // namespace

std::unique_ptr<TClipboard> MakeQtClipboard() { return std::make_unique<TQtClipboard>(); }

}  // namespace kv::platform
