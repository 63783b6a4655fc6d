#pragma once
// The text-search form TFrmTxtSearch without widgets: which font, text height, weight and slant the
// text criterion of a selection also asks for. The form offers the fonts of the fonts service as
// one face list (each face with its kind), four check boxes for the search-flag bits 2 to 5, and
// the height field, which shows the height as a plain decimal in the unit of the drawing's length
// system (metres, centimetres, millimetres, feet or inches).
//
// What OK stores: the flag bits from the check boxes (bits 0 and 1 belong to the criteria editor
// and stay); the selected face: a vector font becomes the settings' search-font name (8
// characters) and leaves the drawing attribute WinSrchFont as it is, any other face clears that
// name and writes its kind letter and face name into WinSrchFont; the height. OK refuses a height
// that leaving the field would refuse, whenever the height is searched for, so that a typed 0 can
// never be stored through OK past the check; an unsearched height that does not read is kept as it
// was. Cancel changes nothing.
//
// The form (text_search_dialog_qt) is made through an installed maker, so the criteria editor
// shows it without knowing the toolkit; tests drive the model through a view of their own. Names
// are OEM.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

// The form's texts in the string table.
inline constexpr int kTextSearchCaptionText = 2790;      // "Hledání textu"
inline constexpr int kTextSearchParametersText = 2791;   // "Parametry textu"
inline constexpr int kTextSearchFontText = 2792;         // "Typ písma:"
inline constexpr int kTextSearchHeightText = 2793;       // "Velikost písma:"
inline constexpr int kTextSearchBoldText = 2794;         // "Tučné"
inline constexpr int kTextSearchItalicText = 2795;       // "Kurzíva"
inline constexpr int kTextSearchOkText = 2796;           // "OK"
inline constexpr int kTextSearchCancelText = 2797;       // "Storno"
inline constexpr int kTextSearchHelpText = 2798;         // "Nápověda"
inline constexpr int kTextHeightCaptionText = 2799;      // caption of the refused-height box

// The drawing attribute that holds the Windows font of the search: kind letter and face name.
inline constexpr std::string_view kWinSearchFontAttribute = "WinSrchFont";
inline constexpr int kSearchFontValueMax = 80;

// The kinds of the faces, as the face list keeps them with every item.
inline constexpr int kSearchFaceTrueType = 0;
inline constexpr int kSearchFaceWindows = 1;
inline constexpr int kSearchFaceVector = 2;

struct TSearchFace {
  int kind = kSearchFaceTrueType;
  std::string name;  // OEM
};

// The kind of a kind letter ("T", "W", "S"); -1 for another letter.
int SearchFaceKind(char letter);
// The letter of a kind.
char SearchFaceLetter(int kind);

class TTextSearchDialog;

// The form as the model drives it. RunTextSearchDialog shows the model modally, hands the user's
// clicks and edits to it, leaving the height field to LeaveHeight (unless the focus goes to
// Cancel) and OK to Accept, closing only when it answers true; true when the form closed with OK.
class TTextSearchView {
 public:
  virtual ~TTextSearchView() = default;
  virtual bool RunTextSearchDialog(TTextSearchDialog& dialog) = 0;
  // The height field takes the focus again (a refused height).
  virtual void FocusHeight() = 0;
};
using TTextSearchViewMaker = std::function<std::unique_ptr<TTextSearchView>()>;

class TTextSearchDialog {
 public:
  // Filled from the open drawing: its search flags, search-font name, height and WinSrchFont, and
  // the fonts service's list.
  TTextSearchDialog();

  const std::vector<TSearchFace>& Faces() const { return faces_; }
  // The selected face; -1 while the list is empty.
  int FaceIndex() const { return face_; }
  void SelectFace(int index);

  bool FontOn() const { return (flags_ & kFontBit) != 0; }
  bool HeightOn() const { return (flags_ & kHeightBit) != 0; }
  bool Bold() const { return (flags_ & kBoldBit) != 0; }
  bool Italic() const { return (flags_ & kItalicBit) != 0; }
  void SetFontOn(bool on) { SetBit(kFontBit, on); }
  void SetHeightOn(bool on) { SetBit(kHeightBit, on); }
  void SetBold(bool on) { SetBit(kBoldBit, on); }
  void SetItalic(bool on) { SetBit(kItalicBit, on); }
  // The face list is usable while the font is searched for, the height field while the height is.
  bool FaceEnabled() const { return FontOn(); }
  bool HeightEnabled() const { return HeightOn(); }

  const std::string& HeightText() const { return heightText_; }
  // The field changed to `text` with the caret at `caret`: characters outside digits, "." and ","
  // are taken out and every "," becomes "."; the caret stays behind the same characters. True
  // when a character was taken out (the form beeps).
  bool EditHeight(std::string_view text, int& caret);
  // Leaving the height field: true when its text reads as a length above 0; else the box with the
  // fonts service's message and caption "Velikost písma" is shown, the field takes the focus again
  // and false.
  bool LeaveHeight(TTextSearchView& view);
  // OK: false, with the box and the focus as for leaving the field, when the height is searched
  // for and does not read; else everything is stored and true.
  bool Accept(TTextSearchView& view);

 private:
  static constexpr std::uint16_t kFontBit = 4, kHeightBit = 8, kBoldBit = 16, kItalicBit = 32;
  void SetBit(std::uint16_t bit, bool on) { flags_ = on ? flags_ | bit : flags_ & ~bit; }
  // The height in drawing units when the field reads as one above 0.
  bool ReadHeight(float& height, std::string& message) const;

  std::vector<TSearchFace> faces_;
  int face_ = -1;
  std::uint16_t flags_ = 0;
  std::string heightText_;
};

// Shows the form over the open drawing through the maker; true when it closed with OK and stored.
bool ShowTextSearchDialog(const TTextSearchViewMaker& makeView);
// Through the installed maker; without one nothing is shown and nothing changes (false).
bool ShowTextSearchDialog();
// The maker that ShowTextSearchDialog without one uses (the program installs the Qt form's);
// answers the one it replaced.
TTextSearchViewMaker InstallTextSearchForm(TTextSearchViewMaker maker);

// The value of WinSrchFont with its kind letter, or the face name alone; empty when the drawing
// has no such attribute (or one that is not a string).
std::string GetSearchFont(bool withKind);
// Writes WinSrchFont (cut to 80 characters), adding it to the drawing's chain when missing;
// false when the store cannot take it.
bool SetSearchFont(std::string_view value);

}  // namespace kv
