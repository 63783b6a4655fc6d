#pragma once
// The clipboard as the program writes text to it. Texts are ANSI (CP1250), as the string table and
// the dialogs give them, lines ended by "\n"; the window system gets them in Unicode.
//
// The Qt clipboard (clipboard_qt.cpp) needs a QApplication; the headless one keeps what was put
// on it. Pictures (hard copies of the screen) go on it as bitmaps.
#include <memory>
#include <string>
#include <string_view>

#include "platform/pictures/bmp_file.h"

namespace kv::platform {

class TClipboard {
 public:
  virtual ~TClipboard() = default;
  // Replaces what the clipboard holds by the text.
  virtual void SetClipboardText(std::string_view ansi) = 0;
  // Replaces what the clipboard holds by the picture.
  virtual void SetClipboardImage(const TBmpImage& image) = 0;
};

// The Qt clipboard (kavrel_ui, clipboard_qt.cpp): the application's, in its text format.
std::unique_ptr<TClipboard> MakeQtClipboard();

class THeadlessClipboard final : public TClipboard {
 public:
  void SetClipboardText(std::string_view ansi) override {
    text = ansi;
    ++writes;
  }
  void SetClipboardImage(const TBmpImage& picture) override {
    image = picture;
    ++writes;
  }
  std::string text;
  TBmpImage image;
  int writes = 0;
};

// The clipboard of code that reaches it without an owner handing one in (hard copies): a headless
// one until the program installs its own.
TClipboard& Clipboard();
// Installs a clipboard (nullptr: the headless default) and answers the one it replaced.
TClipboard* InstallClipboard(TClipboard* clipboard);

}  // namespace kv::platform
