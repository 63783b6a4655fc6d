#pragma once
// The message boxes of the started program: the toolkit's box once the application object
// exists, or, for a run nobody watches, a line on standard error answered with the box's first
// button, so that a scripted run never hangs on a question.
#include <string_view>

#include "foundation/ports/shell.h"
#include "platform/dialogs/message_box.h"

namespace kv {

class TShellMessageBoxes final : public TMessageBoxPort {
 public:
  // box nullptr: unattended.
  explicit TShellMessageBoxes(platform::TMessageBox* box) : box_(box) {}
  int ShowMessageBox(std::string_view text, std::string_view caption, unsigned style) override;

 private:
  platform::TMessageBox* box_;
};

}  // namespace kv
