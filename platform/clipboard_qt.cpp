/*
 * Hands text to the clipboard of the running Qt application: the ANSI bytes become a QString
 * first, and setText replaces the earlier content.
 */
#include "platform/clipboard.h"

#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>

#include "platform/codepages.h"
#include "platform/qt_text.h"

namespace kv::platform {
namespace {

class TQtClipboard final : public TClipboard {
 public:
  void SetClipboardText(std::string_view ansi) override {
    QGuiApplication::clipboard()->setText(AnsiToQString(ansi));
  }
};

}  // namespace

std::unique_ptr<TClipboard> MakeQtClipboard() { return std::make_unique<TQtClipboard>(); }

}  // namespace kv::platform
