#pragma once
// The new zone dialog "Nová zóna" (TFrmNeueZone): the name, the base and the top of a zone, asked
// for by the zone table editor when it creates a zone from defaults or from the zone of its current
// row. The model holds the three texts as the edits show them (UTF-8) and does the checks of the
// form; the boxes go through the message-box port, so a check is the same headless and on screen.
// The Qt form (new_zone_dialog_qt.h) shows it; tests and unattended runs install a scripted runner.
#include <functional>
#include <string>
#include <string_view>

namespace kv {

enum class TNewZoneField { name, base, top };

// What the model asks of the form that shows it.
class TNewZoneView {
 public:
  virtual ~TNewZoneView() = default;
  // The focus back on the field whose check failed.
  virtual void FocusField(TNewZoneField field) = 0;
  // The texts of the model changed: the edits show them again.
  virtual void Refresh() = 0;
};

// A character of a zone name (CP1250): none of the controls, blank, " + , . / : ; < = > [ \ ] |
// nor the umlauts Ä Ö Ü ä ö ü.
bool IsZoneNameChar(unsigned char ansi);
// A character of a height text: blank , - . / and the digits.
bool IsZoneNumberChar(unsigned char ansi);
// Every character of the UTF-8 text has a CP1250 code that is a name character (the zone layer
// mode checks its OEM text in IsValidZoneName; a character the code page lacks is refused here).
bool IsZoneNameText(std::string_view utf8);
// Every character is a number character (an empty text is not a number text).
bool IsValidNumberText(std::string_view text);

// Unless the drawing shows lengths without unit words, the number characters of the text alone;
// "0.0" for a text left empty.
std::string NumberTextOnly(std::string_view text);
// A height text as the form reads it: NumberTextOnly, then the length parser of the drawing's
// unit system; a text that does not parse counts as 0.
double ZoneHeightOfText(std::string_view text);

class TFrmNeueZone {
 public:
  static constexpr int kNameMaxLength = 4;

  // The three edits, the initial name and the new-zone flag, as RunNewZoneDialog fills them.
  void Start(std::string_view name, std::string_view base, std::string_view top, bool isNew);
  void SetView(TNewZoneView* view) { view_ = view; }

  // The exit check of the field left: true when it passed.
  bool IsNameValid(TNewZoneField sender);
  // True when the form closes with OK.
  bool BtnOKClicked();
  void BtnCancelClick() { accepted_ = false; }

  // The edits as the user types: the name keeps at most 4 characters, as the edit takes no more.
  void SetName(std::string_view text);
  void SetBase(std::string_view text) { base_ = text; }
  void SetTop(std::string_view text) { top_ = text; }

  const std::string& Name() const { return name_; }
  const std::string& Base() const { return base_; }
  const std::string& Top() const { return top_; }
  const std::string& InitialName() const { return initialName_; }
  bool IsNew() const { return isNew_; }
  bool Accepted() const { return accepted_; }

 private:
  void Fail(std::string_view message, TNewZoneField field);

  TNewZoneView* view_ = nullptr;
  std::string name_, base_, top_;
  std::string initialName_;
  bool isNew_ = true;
  bool accepted_ = false;
};

// Shows the model modally until it closes; true for OK. The program installs the Qt form's runner;
// without one the dialog is cancelled.
using TNewZoneRunner = std::function<bool(TFrmNeueZone&)>;
// Gives back the runner it replaced.
TNewZoneRunner InstallNewZoneRunner(TNewZoneRunner runner);

// Whether a new zone dialog is open (the editor's insert does not start a second one).
bool NewZoneDialogOpen();

// The dialog with the name and the two height texts (UTF-8); on OK the texts typed are copied back
// and the result is true; otherwise the strings are left as they were.
bool RunNewZoneDialog(std::string& name, std::string& base, std::string& top, bool isNew);

// The texts of the boxes, as the form shows them.
namespace new_zone_texts {
inline constexpr std::string_view kCaption = "Nová zóna";
inline constexpr std::string_view kNameTooShort = "Jméno zóny musí mít alespoň 1 znak.";
inline constexpr std::string_view kNameInvalid = "Jméno zóny obsahuje neplatný znak.";
inline constexpr std::string_view kNameUnchanged = "Jméno zóny nebude změněno.";
inline constexpr std::string_view kInvalidInput = "Neplatné zadání.";
inline constexpr std::string_view kBaseAboveTop = "Z-báze leží nad Z-výškou!";
inline constexpr std::string_view kBaseEqualsTop = "Z-báze je stejná jako Z-výška!";
}  // namespace new_zone_texts

// An error box with OK, the text in UTF-8.
void ShowZoneError(std::string_view utf8);

}  // namespace kv
