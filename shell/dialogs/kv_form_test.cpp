#include "shell/dialogs/kv_form.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace kv {
namespace {

struct TFormTestControls final : TKvFormControls {
  std::optional<TRecognizedControl> ActiveRecognizedControl() override { return active; }
  void PutRecognizedText(const std::u16string& text) override { put.push_back(text); }
  std::optional<TRecognizedControl> active;
  std::vector<std::u16string> put;
};

void FormTestType(platform::TRecognizedCharTarget& target, std::string_view ansi) {
  // The cast keeps the code in 0 to 255: where char is signed, 0xE8 would otherwise arrive as -24.
  for (char c : ansi) target.RecognizedChar(static_cast<unsigned char>(c));
  target.RecognizedChar(platform::kRecognizedEnter);
}

TEST(KvFormRecognition, AnnouncesItselfWhileItLives) {
  TFormTestControls controls;
  {
    // The inner scope ends the form's life before the second check.
    TKvFormRecognition form(controls);
    EXPECT_EQ(platform::RecognizerTarget(), &form);
  }
  EXPECT_EQ(platform::RecognizerTarget(), nullptr);
}

// The class rule itself is tested with the controls; here the path from characters to the control.
TEST(KvFormRecognition, EnterPutsTheCollectedTextAsTheActiveControlAllows) {
  TFormTestControls controls;
  TKvFormRecognition form(controls);
  controls.active = TRecognizedControl{TRecognizedControlClass::edit, false, u"old", {}};
  FormTestType(form, "A\xE8");  // c with caron in CP1250
  // The comma is not among the allowed characters but the dot is, and "1,5" is expected to arrive
  // as "1.5".
  controls.active = TRecognizedControl{TRecognizedControlClass::editField, false, u"7", u"0123456789."};
  FormTestType(form, "1,5");
  controls.active->readOnly = true;
  FormTestType(form, "9");
  // With no active control the text is dropped, not kept for the next one: "lost" must not appear
  // in front of a later text.
  controls.active.reset();
  FormTestType(form, "lost");
  controls.active = TRecognizedControl{TRecognizedControlClass::otherEdit, false, u"old", {}};
  // Enter alone still puts an empty text, which is the third entry expected below.
  FormTestType(form, "");
  EXPECT_EQ(controls.put, (std::vector<std::u16string>{u"A\u010D", u"1.5", u""}));
  EXPECT_EQ(form.Collected(), "") << "each Enter starts afresh, also when nothing took the text";
}

}  // namespace
}  // namespace kv
