#pragma once
// The clipboard as the program writes text to it. Texts are ANSI (CP1250), as the string table and
// the dialogs give them, lines ended by "\n"; the window system gets them in Unicode.
//
// The Qt clipboard (clipboard_qt.cpp) needs a QApplication; the headless one keeps what was put
// on it.
#include <memory>
#include <string>
#include <string_view>

namespace kv::platform {

class TClipboard {
 public:
  virtual ~TClipboard() = default;
  // Replaces what the clipboard holds by the text.
  virtual void SetClipboardText(std::string_view ansi) = 0;
};

// The Qt clipboard (kavrel_ui, clipboard_qt.cpp): the application's, in its text format.
std::unique_ptr<TClipboard> MakeQtClipboard();

class THeadlessClipboard final : public TClipboard {
 public:
  void SetClipboardText(std::string_view ansi) override {
    text = ansi;
    ++writes;
  }
  std::string text;
  int writes = 0;
};

}  // namespace kv::platform
