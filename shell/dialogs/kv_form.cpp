#include "shell/dialogs/kv_form.h"

#include "platform/text/codepages.h"

namespace kv {

TKvFormRecognition::TKvFormRecognition(TKvFormControls& controls) : controls_(controls) {
  platform::AnnounceRecognizerTarget(this);
}

TKvFormRecognition::~TKvFormRecognition() { platform::AnnounceRecognizerTarget(nullptr); }

void TKvFormRecognition::RecognizedChar(int code) {
  const std::optional<std::string> text = collector_.Take(code);
  if (!text) return;
  // Characters that arrived while no suitable control was active go with the Enter.
  const std::optional<TRecognizedControl> control = controls_.ActiveRecognizedControl();
  if (!control) return;
  if (const std::optional<std::u16string> put = RecognizedTextFor(*control, RecognizedAnsiToUtf16(*text))) {
    controls_.PutRecognizedText(*put);
  }
}

std::u16string RecognizedAnsiToUtf16(std::string_view ansi) {
  std::u16string text;
  text.reserve(ansi.size());
  // CP1250 lies wholly in the basic plane: one unit per character.
  for (char c : ansi) text += static_cast<char16_t>(platform::AnsiToUnicode(static_cast<std::uint8_t>(c)));
  return text;
}

}  // namespace kv
