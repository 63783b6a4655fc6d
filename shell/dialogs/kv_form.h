#pragma once
// What every dialog form of the program shares beyond its window: it takes part in the
// handwriting-recognition link. A form announces itself as the link's target while it lives;
// recognised characters are collected until Enter, which puts the text into the form's active
// control as its class allows (RecognizedTextFor in own_controls.h).
#include <optional>
#include <string>
#include <string_view>

#include "platform/dialogs/file_dialog.h"
#include "shell/dialogs/own_controls.h"

namespace kv {

// The form's controls as the recognition sees them; the Qt form answers from its focus widget.
class TKvFormControls {
 public:
  virtual ~TKvFormControls() = default;
  // The active control, nullopt when the form has none.
  virtual std::optional<TRecognizedControl> ActiveRecognizedControl() = 0;
  // Puts the text into the active control (a grid's current cell).
  virtual void PutRecognizedText(const std::u16string& text) = 0;
};

class TKvFormRecognition final : public platform::TRecognizedCharTarget {
 public:
  // Announces the form.
  explicit TKvFormRecognition(TKvFormControls& controls);
  // Withdraws the target, as the link knows only the last one announced.
  ~TKvFormRecognition() override;
  TKvFormRecognition(const TKvFormRecognition&) = delete;
  TKvFormRecognition& operator=(const TKvFormRecognition&) = delete;

  void RecognizedChar(int code) override;
  const std::string& Collected() const { return collector_.Collected(); }

 private:
  TKvFormControls& controls_;
  platform::TRecognizedTextCollector collector_;
};

// A recognised text (ANSI, CP1250) as the controls hold it.
std::u16string RecognizedAnsiToUtf16(std::string_view ansi);

}  // namespace kv
