#pragma once
// The text style dialog as the openers see it: who asks (the caller number, which decides the
// controls that are hidden or disabled and how styles compare), the style file and the style to
// show in; the style as the user left it, the file the dialog ended on and, for the change
// commands, the ticked change boxes out. The form itself is installed by the program; without it
// every opening answers Cancel.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "annotation/styles/text_styles.h"
#include "annotation/styles/text_value_checks.h"
#include "engine/font_choice/font_choice.h"

namespace kv {

// Callers of the dialog.
inline constexpr std::int16_t kStyleCallerMacro = 0;
inline constexpr std::int16_t kStyleCallerTexts = 1;
inline constexpr std::int16_t kStyleCallerChange = 2;
inline constexpr std::int16_t kStyleCallerDimensions = 3;
inline constexpr std::int16_t kStyleCallerChangeToo = 4;
inline constexpr std::int16_t kStyleCallerWallDimensions = 5;
inline constexpr std::int16_t kStyleCallerRoomLabels = 6;

// Bits of the masks, one per control; the disabled mask uses bits 0 to 20 only.
enum TStyleControlBit : int {
  kStyleBitStyleName = 0,
  kStyleBitFaceName = 1,
  kStyleBitHeight = 2,
  kStyleBitByPlotScale = 3,
  kStyleBitBold = 4,
  kStyleBitItalic = 5,
  kStyleBitWidth = 6,
  kStyleBitItalicAngle = 7,
  kStyleBitAspect = 8,
  kStyleBitLineDistFixed = 9,
  kStyleBitLineDistFree = 10,
  kStyleBitLineDistCombo = 11,
  kStyleBitLineDistance = 12,
  kStyleBitPreview = 13,
  kStyleBitSave = 14,
  kStyleBitSaveAs = 15,
  kStyleBitRename = 16,
  kStyleBitDelete = 17,
  kStyleBitOk = 18,
  kStyleBitCancel = 19,
  kStyleBitHelp = 20,
  kStyleBitChangeFontname = 21,
  kStyleBitChangeHeight = 22,
  kStyleBitChangeWeight = 23,
  kStyleBitChangeSlant = 24,
  kStyleBitChangeAspect = 25,
  kStyleBitLineDistLabel = 26,
  kStyleBitChangeHint = 27,
  kStyleBitBevel1 = 28,
  kStyleBitBevel2 = 29,
};

struct TStyleControlMasks {
  std::uint32_t disabled = 0;
  std::uint32_t hidden = 0;
};
// The masks a caller starts with (caller 0, the macro language, sets its own: none here).
TStyleControlMasks InitialControlMasks(std::int16_t caller);

// The ticked change boxes of callers 2 and 4.
struct TStyleChangeFlags {
  bool fontName = false;
  bool height = false;
  bool weight = false;
  bool slant = false;
  bool aspect = false;
};

struct TTextStyleDialogInput {
  std::int16_t caller = kStyleCallerMacro;
  TStyleControlMasks masks;
  std::string styleFile;
  // The caller's current values, shown as the style of their name (which the file may lack).
  TStyleData shownStyle;
  // Offered when bold or italic is switched on for a vector font.
  std::string lastWeight = "4";
  std::string lastSlant = "0";

  // The weight when it is an integer above 1 and the slant (radians, shown in the drawing's angle
  // unit) when it is above 0 become the values offered; others leave the offer as it is.
  void SetBoldItalicDefault(std::int16_t weight, double slant);
};

struct TTextStyleDialogOutput {
  std::string styleFile;  // the file the dialog ended on: the user may have switched files
  TStyleData editedStyle;
  TStyleChangeFlags changes;
};

class TTextStyleDialogView {
 public:
  virtual ~TTextStyleDialogView() = default;
  // Shows the dialog modally; true when it closed with OK, output then filled.
  virtual bool RunTextStyleDialog(const TTextStyleDialogInput& input, TTextStyleDialogOutput& output) = 0;
};

// The form's captions and box texts in the string table (ANSI).
inline constexpr int kStyleFormCaptionText = 3420;      // "Nastavení textu"
inline constexpr int kStyleGroupStyleText = 3421;       // "Styl textu"
inline constexpr int kStyleGroupFileText = 3422;        // "Aktuální soubor stylu"
inline constexpr int kStyleGroupParametersText = 3423;  // "Parametry textu"
inline constexpr int kStyleGroupPreviewText = 3424;     // "Náhled"
inline constexpr int kStyleFaceLabelText = 3425;        // "Typ písma:"
inline constexpr int kStyleHeightLabelText = 3426;      // "Velikost:"
inline constexpr int kStyleByPlotScaleText = 3427;
inline constexpr int kStyleCutLabelText = 3428;  // "Řez písma:"
inline constexpr int kStyleBoldText = 3429;
inline constexpr int kStyleWidthLabelText = 3430;
inline constexpr int kStyleItalicText = 3431;
inline constexpr int kStyleSlantLabelText = 3432;
inline constexpr int kStyleAspectLabelText = 3433;
inline constexpr int kStyleLineDistLabelText = 3434;
inline constexpr int kStyleLineDistFixedText = 3435;
inline constexpr int kStyleLineDistFreeText = 3436;
inline constexpr int kStyleLineDistItemsText = 3437;  // the five steps, "|" between them
inline constexpr int kStyleChangeHintText = 3438;
inline constexpr int kStyleSaveText = 3439;
inline constexpr int kStyleSaveAsText = 3440;  // also the caption of its boxes
inline constexpr int kStyleRenameText = 3441;  // also the caption of its boxes
inline constexpr int kStyleDeleteText = 3442;
inline constexpr int kStyleOkText = 3443;
inline constexpr int kStyleCancelText = 3444;
inline constexpr int kStyleHelpText = 3445;
// The help page the help button asks the viewer for.
inline constexpr std::string_view kStyleHelpPage = "DialogTexteinstellungen";
inline constexpr int kStyleNewNamePromptText = 3446;    // "Nové jméno stylu: "
inline constexpr int kStyleExistsText = 3447;           // " již existuje. Přepsat?"
inline constexpr int kStyleDeleteCaptionText = 3448;    // "Vymazat styl textu"
inline constexpr int kStyleDeleteStandardText = 3449;   // "Standardní styl textu nelze vymazat!"
inline constexpr int kStyleWillBeDeletedText = 3450;    // " bude vymazán!"
inline constexpr int kStyleCannotRenameText = 3451;     // " není možné přepsat!"
inline constexpr int kStyleHeightCaptionText = 3452;    // captions of the refused values' boxes
inline constexpr int kStyleLineDistCaptionText = 3453;
inline constexpr int kStyleWeightCaptionText = 3454;
inline constexpr int kStyleSlantCaptionText = 3455;
inline constexpr int kStyleAspectCaptionText = 3456;
inline constexpr int kStyleFileFilterText = 3457;  // "Soubory stylu (*.sty)"

// The five value fields of the form, by their control bits.
inline constexpr int kStyleValueFields[] = {kStyleBitHeight, kStyleBitWidth, kStyleBitItalicAngle, kStyleBitAspect,
                                            kStyleBitLineDistance};

// What the dialog model asks of its form while it is open. Texts are ANSI.
class TTextStyleFormView {
 public:
  virtual ~TTextStyleFormView() = default;
  // A message box (platform/message_box styles); answers the button.
  virtual int ShowStyleBox(std::string_view text, std::string_view caption, unsigned style) = 0;
  // An input box with `name` as its default; false on Cancel, name then untouched.
  virtual bool AskStyleName(std::string_view caption, std::string_view prompt, std::string& name) = 0;
  // A value field takes the focus again (a refused value).
  virtual void FocusStyleField(int bit) = 0;
  virtual void RepaintPreview() = 0;
};

// What the form's controls show, kept by the model; the form draws it and hands the user's input
// to the model's events. Texts are OEM.
struct TStyleDialogControls {
  std::vector<std::string> styleItems;
  int styleIndex = -1;  // -1: the style box shows a name the file lacks
  std::string styleText;
  bool styleBoxGrey = false;  // the shown parameters differ from the saved style
  std::string styleFile;
  std::vector<TFontChoiceItem> faces;
  int faceIndex = -1;
  std::string height, width, italicAngle, aspect = "1.0", lineDistance = "1.0";
  bool byPlotScale = false, bold = false, italic = false;
  bool lineDistFixed = true;  // the radio "Pevné"; "Volné" shows the opposite
  int lineDistIndex = 0;
  TStyleChangeFlags changes;
  std::uint32_t enabled = 0;  // by control bit, after the caller's masks
  std::uint32_t visible = 0;
  bool Enabled(int bit) const { return (enabled >> bit) & 1u; }
  bool Visible(int bit) const { return (visible >> bit) & 1u; }
};

// TFrmTextStyle without widgets: the style file's styles, the edited style with its saved twin,
// and the rules of the buttons and fields.
class TTextStyleDialog {
 public:
  // The chooser filled from the fonts service's list; the faces given instead when not empty.
  explicit TTextStyleDialog(std::vector<TFontChoiceItem> faces = {});

  // The openers' sequence: caller and masks, the style file, the offered weight and slant, and
  // the caller's values.
  void Open(const TTextStyleDialogInput& input);
  // OK: the controls read into the edited style, the file and the change boxes.
  void Close(TTextStyleDialogOutput& output);
  void SetView(TTextStyleFormView* view) { view_ = view; }

  void SetCaller(std::int16_t caller) { caller_ = caller; }
  void InitialControlStateSettings(std::int16_t caller);
  void SetMasks(const TStyleControlMasks& masks) { masks_ = masks; }
  // The file's styles with STANDARD chosen (LoadStyleFileIntoDialog).
  void SetStyleFile(std::string_view path);
  void SetBoldItalicDefault(std::string_view weight, std::string_view slant);
  void ShowStyle(const TStyleData& style);
  void GetEditedStyle(TStyleData& style) { ReadControls(style); }

  const TStyleDialogControls& Controls() const { return c_; }
  const TStyleData& EditStyle() const { return edit_; }
  const TStyleData& SavedStyle() const { return saved_; }
  const std::vector<std::string>& StyleNames() const { return names_; }
  const std::string& CurrentStyleName() const { return currentName_; }
  const std::string& LastWeight() const { return lastWeight_; }
  const std::string& LastSlant() const { return lastSlant_; }
  std::int16_t Caller() const { return caller_; }
  // The first character of the edited face is not "S".
  bool IsWinFont() const { return edit_.Face.empty() || edit_.Face[0] != 'S'; }

  // Events of the controls.
  void ChooseStyle(int index);
  void ChooseFace(int index);
  void ClickBold(bool down);
  void ClickItalic(bool down);
  void ClickByPlotScale(bool down);
  void ClickLineDistFixed(bool fixed);
  void ChooseLineDist(int index);
  void ClickChange(int bit, bool down);
  // The field's text changed as the user typed: the field's filter runs over it (the caret
  // follows) and the field keeps what stays. True when a character was refused (the form beeps).
  bool EditField(int bit, TEditField& edit);
  // The text shown by the field without the filter (a pasted or restored text).
  void SetFieldText(int bit, std::string_view text);
  void EnterField(int bit);
  void EscapeField(int bit);
  // Leaving a field for another control than Cancel: false, with the check's box and the focus
  // back in the field, when its value is refused.
  bool LeaveField(int bit, bool toCancel);
  void Save();
  void SaveAs();
  void Rename();
  void Delete();
  // The help page of the dialog for callers 1 to 6; the macro language (caller 0) has none.
  void Help();

  // The preview's paint: the controls read into the edited style.
  const TStyleData& StyleForPreview();

 private:
  void LoadStyleFileIntoDialog();
  void SelectStyle(const std::string& name);
  void ShowControls(const TStyleData& style);
  void ReadControls(TStyleData& style);
  void RefreshControls(bool invalidatePreview);
  void AdjustForFontKindChange(const TStyleData& style, bool toWindows, bool toVector);
  void RememberWeight(std::string_view text);
  void RememberSlant(std::string_view text);
  void SelectNameInBox();
  std::string* Field(int bit);
  int IndexOfName(std::string_view name) const;
  void SortNames();
  int Box(std::string_view text, int caption, unsigned style);

  TTextStyleFormView* view_ = nullptr;
  std::int16_t caller_ = kStyleCallerMacro;
  TStyleData edit_;
  TStyleData saved_;
  std::vector<std::string> names_;
  std::string currentName_;
  TStyleControlMasks masks_;
  std::string lastWeight_ = "4";
  std::string lastSlant_ = "0";
  std::string styleFileName_;
  std::string fieldTextOnEnter_;
  TStyleDialogControls c_;
};

// The dialog the openers show; nullptr gives back the headless one, which answers Cancel. Answers
// the one it replaced.
TTextStyleDialogView* InstallTextStyleDialogView(TTextStyleDialogView* view);
TTextStyleDialogView& TextStyleDialogView();

}  // namespace kv
