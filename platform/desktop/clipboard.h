#pragma once
// The clipboard as the program writes text to it. Texts are ANSI (CP1250), as the string table and
// the dialogs give them, lines ended by "\n"; the window system gets them in Unicode.
//
// The Qt clipboard (clipboard_qt.cpp) needs a QApplication; the headless one keeps what was put
// on it. Pictures (hard copies of the screen) go on it as bitmaps; a drawing's lines as a vector
// picture offered in three types at once (SVG, the Windows metafile, and the SVG rendered as PNG
// for programs that take only pixels).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/pictures/bmp_file.h"

namespace kv::platform {

// A vector picture made by the program: both encodings already written, its size in pixels.
struct TClipboardPicture {
  std::int32_t width = 0, height = 0;
  std::string svg;  // image/svg+xml
  std::string wmf;  // image/x-wmf: a 16-bit Windows metafile with its placeable header
};

// The longest side of the PNG a vector picture is rendered to.
inline constexpr int kClipboardPngSideMax = 8192;

class TClipboard {
 public:
  virtual ~TClipboard() = default;
  // Replaces what the clipboard holds by the text.
  virtual void SetClipboardText(std::string_view ansi) = 0;
  // Replaces what the clipboard holds by the picture.
  virtual void SetClipboardImage(const TBmpImage& image) = 0;
  // Replaces what the clipboard holds by the vector picture in its three types.
  virtual void SetClipboardPicture(const TClipboardPicture& picture) = 0;
  // The picture the clipboard holds as a 24-bit bitmap: a bitmap put there by any program, else the
  // first picture file of a file manager's copied files. false, image empty, when there is none.
  virtual bool ReadClipboardBitmap(TBmpImage& image) = 0;
};

// The Qt clipboard (kavrel_ui, clipboard_qt.cpp): the application's, in its text format.
std::unique_ptr<TClipboard> MakeQtClipboard();

class THeadlessClipboard final : public TClipboard {
 public:
  void SetClipboardText(std::string_view ansi) override {
    text = ansi;
    ++writes;
  }
  void SetClipboardImage(const TBmpImage& given) override {
    image = given;
    ++writes;
  }
  void SetClipboardPicture(const TClipboardPicture& given) override {
    picture = given;
    ++writes;
  }
  bool ReadClipboardBitmap(TBmpImage& out) override {
    out = image.width > 0 && image.height > 0 ? image : TBmpImage{};
    return image.width > 0 && image.height > 0;
  }
  std::string text;
  TBmpImage image;
  TClipboardPicture picture;
  int writes = 0;
};

// The clipboard of code that reaches it without an owner handing one in (hard copies): a headless
// one until the program installs its own.
TClipboard& Clipboard();
// Installs a clipboard (nullptr: the headless default) and answers the one it replaced.
TClipboard* InstallClipboard(TClipboard* clipboard);

}  // namespace kv::platform
