/*
 * Passes a message box on to the toolkit, or writes caption and text as a single UTF-8 line when
 * no box was given.
 */
#include "shell/window/message_box_port.h"

#include <cstdio>
#include <string>

#include "platform/text/codepages.h"

namespace kv {

int TShellMessageBoxes::ShowMessageBox(std::string_view text, std::string_view caption, unsigned style) {
  if (box_) return box_->ShowMessageBox(text, caption, style);
  const std::string line = platform::MessageBoxTextUtf8(caption) + ": " + platform::MessageBoxTextUtf8(text) + "\n";
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
  // Needs a style that yields at least one button.
  return platform::MessageBoxButtons(style).front();
}

}  // namespace kv
