/*
 * Holds the model behind the text-search form and the drawing attribute that keeps its Windows
 * font. The constructor copies flags, height and font from the open drawing, the view then edits
 * those copies, and Accept writes them back, so leaving without Accept stores nothing.
 * ShowTextSearchDialog builds the model first, then a view from a maker, and hands the model to
 * the view. The current font lives in two places, the settings' font name and the attribute, and a
 * non-empty settings name wins.
 */
#include "engine/selection/text_search_dialog.h"

#include <algorithm>
#include <charconv>
#include <utility>

#include "database/drawing/drawing_lengths.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/records/attributes.h"
#include "engine/ports/annotation.h"
#include "foundation/core/context.h"
#include "foundation/ports/shell.h"
#include "foundation/text/length_parse.h"
#include "foundation/text/short_string.h"
#include "platform/text/codepages.h"
#include "platform/text/string_table.h"

namespace kv {
namespace {

// The flag bits this form may change; Accept carries all the others over from the settings.
constexpr std::uint16_t kSearchDialogBits = kSearchByFont | kSearchByHeight | kSearchBold | kSearchItalic;

struct TTextSearchFormState {
  TTextSearchViewMaker maker;
};
TTextSearchFormState& TextSearchFormState() { return Ctx().State<TTextSearchFormState>(); }

// Font names are compared as the fonts service finds them: without case, trailing blanks aside.
bool SearchSameName(std::string_view a, std::string_view b) {
  while (!a.empty() && a.back() == ' ') a.remove_suffix(1);
  while (!b.empty() && b.back() == ' ') b.remove_suffix(1);
  // The size test has to come first: this form of std::equal takes no end for b and would read
  // past a shorter one.
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return UpCaseChar(x) == UpCaseChar(y); });
}

// The field shows the height in the unit a calculator result of the drawing's system has, so that
// what the user reads is what the fonts service's check reads back.
double SearchHeightUnit() { return LengthInputUnitFactor(CurrentLengthUnitSystem()); }

// With a unit factor of 10, a stored 25 shows as "2.5", and ReadHeight turns it back into 25. The
// quotient is narrowed to float so that the shortest notation carries float digits and not the
// long tail of a double.
std::string SearchHeightText(float height) {
  const float shown = static_cast<float>(height / SearchHeightUnit());
  char buffer[64];
  // Shortest fixed notation: never an exponent, which the field would not let the user edit.
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, shown, std::chars_format::fixed);
  return error == std::errc() ? std::string(buffer, end) : std::string("0");
}

bool SearchHeightChar(char c) { return IsDigitChar(c) || c == '.' || c == ','; }

}  // namespace

int SearchFaceKind(char letter) {
  switch (UpCaseChar(letter)) {
    case 'T': return kSearchFaceTrueType;
    case 'W': return kSearchFaceWindows;
    case 'S': return kSearchFaceVector;
    default: return -1;
  }
}

char SearchFaceLetter(int kind) {
  switch (kind) {
    case kSearchFaceWindows: return 'W';
    case kSearchFaceVector: return 'S';
    default: return 'T';
  }
}

TTextSearchDialog::TTextSearchDialog() {
  // An entry is a kind letter followed by the face name, so anything shorter than two characters
  // has no name to offer.
  for (const std::string& entry : FontServicesPort().ListFonts()) {
    if (entry.size() < 2) continue;
    const int kind = SearchFaceKind(entry[0]);
    // Only the kinds the search can test.
    if (kind < 0) continue;
    faces_.push_back({kind, entry.substr(1)});
  }
  if (!faces_.empty()) face_ = 0;

  const TDrawingSettings& settings = DrawingSettings();
  flags_ = settings.SearchFlags();
  heightText_ = SearchHeightText(settings.SearchHeight());

  const TShortString vectorName = settings.SearchFont();
  std::string wanted;
  // The vector name is asked first because Accept leaves the attribute untouched when a vector
  // font is chosen; the attribute may then still hold an earlier face.
  if (!vectorName.Empty())
    wanted = std::string(1, SearchFaceLetter(kSearchFaceVector)) + vectorName.Str();
  else
    wanted = GetSearchFont(true);
  if (wanted.size() >= 2) {
    const int kind = SearchFaceKind(wanted[0]);
    const std::string_view name = std::string_view(wanted).substr(1);
    // Kind and name must both match, since the same name can occur under two kinds. The first
    // match wins; without one the first face stays selected.
    for (std::size_t i = 0; i < faces_.size(); ++i) {
      if (faces_[i].kind == kind && SearchSameName(faces_[i].name, name)) {
        face_ = static_cast<int>(i);
        break;
      }
    }
  }
}

// An index outside the list is ignored, including the -1 a combo box reports when it has no
// current item.
void TTextSearchDialog::SelectFace(int index) {
  if (index >= 0 && index < static_cast<int>(faces_.size())) face_ = index;
}

bool TTextSearchDialog::EditHeight(std::string_view text, int& caret) {
  std::string kept;
  int newCaret = caret;
  bool removed = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (!SearchHeightChar(c)) {
      removed = true;
      // Only characters taken out before the caret move it. For "1a2,5" with the caret at 3, the
      // "a" at 1 goes, the text becomes "12.5" and the caret 2, still behind the "2".
      if (static_cast<int>(i) < caret) --newCaret;
      continue;
    }
    kept.push_back(c == ',' ? '.' : c);
  }
  heightText_ = std::move(kept);
  caret = std::clamp(newCaret, 0, static_cast<int>(heightText_.size()));
  return removed;
}

// The text is checked in the shown unit and then scaled to drawing units. When the scaled value is
// not above 0 the result is false although the service accepted the text, so message may be empty
// then.
bool TTextSearchDialog::ReadHeight(float& height, std::string& message) const {
  float shown = 0;
  if (!FontServicesPort().CheckTextHeight(heightText_, shown, message)) return false;
  height = static_cast<float>(shown * SearchHeightUnit());
  // A height so small that it vanishes in drawing units is no height either.
  return height > 0;
}

bool TTextSearchDialog::LeaveHeight(TTextSearchView& view) {
  float height = 0;
  std::string message;
  if (ReadHeight(height, message)) return true;
  // Covers a refusal that came without words of its own, such as a height that scaled down to 0.
  if (message.empty()) message = std::string(kBadTextHeightText);
  // The fonts service words its message in UTF-8; boxes take the ANSI code page.
  MessageBoxPort().ShowMessageBox(platform::Utf8ToAnsi(message), platform::ResourceString(kTextHeightCaptionText),
                                  kMbOk);
  view.FocusHeight();
  return false;
}

bool TTextSearchDialog::Accept(TTextSearchView& view) {
  // This check runs before the first write, so a refused height leaves the settings and the
  // attribute as they were.
  if (HeightOn() && !LeaveHeight(view)) return false;
  TDrawingSettings& settings = DrawingSettings();
  if (face_ >= 0) {
    const TSearchFace& face = faces_[static_cast<std::size_t>(face_)];
    if (face.kind == kSearchFaceVector) {
      settings.SetSearchFont(std::string_view(face.name).substr(0, kSettingsFontNameMax));
    } else {
      // The settings name must be emptied here, or the constructor would prefer it over the
      // attribute the next time.
      settings.SetSearchFont("");
      SetSearchFont(std::string(1, SearchFaceLetter(face.kind)) + face.name);
    }
  }
  float height = 0;
  std::string message;
  // Reached with an unreadable text only while the height is not searched for; the stored height
  // then stays.
  if (ReadHeight(height, message)) settings.SetSearchHeight(height);
  // The other bits come from the settings as they are now, not from the copy in flags_. With the
  // mask on bits 2 to 5, settings 5 and flags_ 24 give 1 | 24 = 25.
  settings.SetSearchFlags(static_cast<std::uint16_t>((settings.SearchFlags() & ~kSearchDialogBits) |
                                                     (flags_ & kSearchDialogBits)));
  return true;
}

bool ShowTextSearchDialog(const TTextSearchViewMaker& makeView) {
  if (!makeView) return false;
  // Declared before the view so that it is destroyed after it; the view may keep a pointer to the
  // model.
  TTextSearchDialog dialog;
  const std::unique_ptr<TTextSearchView> view = makeView();
  return view && view->RunTextSearchDialog(dialog);
}

bool ShowTextSearchDialog() { return ShowTextSearchDialog(TextSearchFormState().maker); }

// Handing back the replaced maker lets a caller put it in again later.
TTextSearchViewMaker InstallTextSearchForm(TTextSearchViewMaker maker) {
  return std::exchange(TextSearchFormState().maker, std::move(maker));
}

std::string GetSearchFont(bool withKind) {
  TAttributeRecord record;
  if (!FindAttribute(DrawingSettings().AttributeHead(), kWinSearchFontAttribute, record) || record.typ != kAttrString)
    return {};
  std::string value = record.str.Str();
  // The kind letter is the first character, so "TRoman" answers "Roman"; the empty check keeps
  // erase off an empty value.
  if (!withKind && !value.empty()) value.erase(0, 1);
  return value;
}

bool SetSearchFont(std::string_view value) {
  // The limit counts the kind letter too, which leaves 79 characters for the face name.
  const TShortString text(value.substr(0, kSearchFontValueMax));
  TAttributeRecord record;
  if (FindAttribute(DrawingSettings().AttributeHead(), kWinSearchFontAttribute, record)) {
    // An attribute of this name may have been found with another type, which GetSearchFont would
    // answer as empty.
    record.typ = kAttrString;
    record.str = text;
    return WriteAttribute(record);
  }
  InitAttribute(record, kAttrString);
  record.name = TShortString(kWinSearchFontAttribute);
  record.str = text;
  TEntityAddress head = DrawingSettings().AttributeHead();
  TEntityAddress tail = DrawingSettings().AttributeTail();
  const bool added = AddAttribute(record, head, tail);
  // The ends of the chain are kept in the settings, and GetSearchFont looks the attribute up from
  // the head stored there, so both go back after the add.
  DrawingSettings().SetAttributeHead(head);
  DrawingSettings().SetAttributeTail(tail);
  return added;
}

}  // namespace kv
