/*
 * Holds the logic of the zone name and height dialog apart from any window. RunNewZoneDialog loads
 * the caller's three texts into a form model and hands it to the installed runner, which edits the
 * texts, calls the field checks and reports the result. BtnOKClicked makes the final checks and
 * sets the accepted flag, without which nothing is copied back. The runner and the open flag live
 * in the context's state, shared by the functions at the end.
 */
#include "building/zones/new_zone_dialog.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "database/drawing/drawing_lengths.h"
#include "foundation/core/context.h"
#include "foundation/ports/shell.h"
#include "foundation/text/length_parse.h"
#include "platform/text/codepages.h"
#include "platform/dialogs/message_box.h"
#include "platform/text/string_table.h"

namespace kv {
namespace {
namespace new_zone_dialog {

constexpr int kErrorCaption = 64793;  // "Chyba"

struct TNewZoneState {
  TNewZoneRunner runner;
  bool open = false;
};

TNewZoneState& NewZoneState() { return Ctx().State<TNewZoneState>(); }

// The first n characters (not bytes) of a UTF-8 text.
std::string FirstChars(std::string_view utf8, std::size_t n) {
  // DecodeUtf8 moves pos past one whole character, so the cut never splits one: "Zónami" with n =
  // 4 stops at byte 5 and gives "Zóna".
  std::size_t pos = 0;
  for (std::size_t i = 0; i < n && pos < utf8.size(); ++i) platform::DecodeUtf8(utf8, pos);
  return std::string(utf8.substr(0, pos));
}

}  // namespace new_zone_dialog
}  // namespace

bool IsZoneNameChar(unsigned char c) {
  if (c <= 32) return false;
  switch (c) {
    case 34: case 43: case 44: case 46: case 47:
    case 91: case 92: case 93: case 124:
    case 196: case 214: case 220: case 228: case 246: case 252:
      return false;
    default: return !(c >= 58 && c <= 62);
  }
}

bool IsZoneNumberChar(unsigned char c) {
  return c == ' ' || c == ',' || c == '-' || c == '.' || c == '/' || (c >= '0' && c <= '9');
}

bool IsZoneNameText(std::string_view utf8) {
  for (std::size_t pos = 0; pos < utf8.size();) {
    std::uint8_t ansi = 0;
    // A character CP1250 lacks has no code to pass the check with.
    if (!platform::UnicodeToAnsi(platform::DecodeUtf8(utf8, pos), ansi) || !IsZoneNameChar(ansi)) return false;
  }
  // An empty text also ends here as true, so both callers in the form test for an empty name
  // first.
  return true;
}

bool IsValidNumberText(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return IsZoneNumberChar(static_cast<unsigned char>(c));
  });
}

std::string NumberTextOnly(std::string_view text) {
  // This return comes before the "0.0" fallback, so an empty text stays empty here.
  if (UnitSymbolsOff()) return std::string(text);
  std::string kept;
  // Going byte by byte is enough: the bytes of a multi-byte UTF-8 character are all above 127 and
  // drop out. "2.5 m" becomes "2.5 " with its blank kept.
  for (char c : text)
    if (IsZoneNumberChar(static_cast<unsigned char>(c))) kept += c;
  return kept.empty() ? std::string("0.0") : kept;
}

double ZoneHeightOfText(std::string_view text) {
  double value = 0;
  if (!ParseLengthInput(NumberTextOnly(text), CurrentLengthUnitSystem(), value)) return 0;
  return value;
}

void ShowZoneError(std::string_view utf8) {
  MessageBoxPort().ShowMessageBox(platform::Utf8ToAnsi(utf8),
                                  platform::ResourceString(new_zone_dialog::kErrorCaption),
                                  platform::kMbOk | platform::kMbIconError);
}

void TFrmNeueZone::Start(std::string_view name, std::string_view base, std::string_view top, bool isNew) {
  name_ = std::string(name);
  base_ = std::string(base);
  top_ = std::string(top);
  // Kept apart from name_ for the OK check, which compares against it and restores it when the
  // name was emptied.
  initialName_ = std::string(name);
  isNew_ = isNew;
  accepted_ = false;
}

void TFrmNeueZone::SetName(std::string_view text) {
  name_ = new_zone_dialog::FirstChars(text, kNameMaxLength);
}

// The model must hold its final texts before this call, because the refresh shows them. Without a
// view only the box appears.
void TFrmNeueZone::Fail(std::string_view message, TNewZoneField field) {
  ShowZoneError(message);
  if (view_ != nullptr) {
    view_->Refresh();
    view_->FocusField(field);
  }
}

bool TFrmNeueZone::IsNameValid(TNewZoneField sender) {
  using namespace new_zone_texts;
  if (sender == TNewZoneField::name) {
    if (name_.empty()) {
      Fail(kNameTooShort, sender);
      return false;
    }
    if (!IsZoneNameText(name_)) {
      Fail(kNameInvalid, sender);
      return false;
    }
    return true;
  }
  std::string& text = sender == TNewZoneField::base ? base_ : top_;
  // Changes the stored text itself, "2,5" to "2.5", and keeps the change even when the check below
  // fails; hence the refresh on success too.
  std::replace(text.begin(), text.end(), ',', '.');
  if (!IsValidNumberText(text)) {
    Fail(kInvalidInput, sender);
    return false;
  }
  if (view_ != nullptr) view_->Refresh();
  return true;
}

bool TFrmNeueZone::BtnOKClicked() {
  using namespace new_zone_texts;
  if (name_.empty()) {
    name_ = initialName_;
    Fail(kNameTooShort, TNewZoneField::name);
    return false;
  }
  // Applies to a rename only; a new zone may keep the name it was offered.
  if (name_ == initialName_ && !isNew_) {
    Fail(kNameUnchanged, TNewZoneField::name);
    return false;
  }
  // A forbidden character is named as such: the name would not merely stay unchanged, it would
  // give a zone no layer name can hold.
  if (!IsZoneNameText(name_)) {
    Fail(kNameInvalid, TNewZoneField::name);
    return false;
  }
  // Texts that don't parse count as 0, so two of them end in the equal-heights message.
  const double base = ZoneHeightOfText(base_), top = ZoneHeightOfText(top_);
  if (base > top) {
    Fail(kBaseAboveTop, TNewZoneField::base);
    return false;
  }
  if (base == top) {
    Fail(kBaseEqualsTop, TNewZoneField::base);
    return false;
  }
  accepted_ = true;
  return true;
}

TNewZoneRunner InstallNewZoneRunner(TNewZoneRunner runner) {
  // After the swap the parameter holds the former runner, which a caller can install again to
  // restore it.
  std::swap(new_zone_dialog::NewZoneState().runner, runner);
  return runner;
}

bool NewZoneDialogOpen() { return new_zone_dialog::NewZoneState().open; }

bool RunNewZoneDialog(std::string& name, std::string& base, std::string& top, bool isNew) {
  auto& state = new_zone_dialog::NewZoneState();
  if (!state.runner || state.open) return false;
  TFrmNeueZone form;
  form.Start(name, base, top, isNew);
  state.open = true;
  // Both are needed: a runner that returns true without a successful BtnOKClicked still counts as
  // cancelled.
  const bool ok = state.runner(form) && form.Accepted();
  state.open = false;
  if (!ok) return false;
  name = form.Name();
  base = form.Base();
  top = form.Top();
  return true;
}

}  // namespace kv
