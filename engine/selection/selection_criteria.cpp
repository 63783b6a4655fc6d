/*
 * Stores selection criteria in the drawing's id blobs, tests entities against them and words them
 * as a summary line. CriteriaToBlobs and CriteriaFromBlobs mirror each other over one byte layout,
 * so a change to a field's place or size must be made in both. The setters read the blobs, change
 * their own bytes and write everything back, which lets the criteria, the active flag and the
 * window shape share blob 4 without losing each other's values. TestSelectionCriteria joins the
 * criteria that are on with a logical and; its text part also draws on the drawing's search
 * settings.
 */
#include "engine/selection/selection_criteria.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "database/drawing/drawing_state.h"
#include "database/drawing/id_blobs.h"
#include "database/drawing/line_types.h"
#include "database/records/attributes.h"
#include "database/store/record_store.h"
#include "database/store/stored_bytes.h"
#include "engine/ports/annotation.h"
#include "engine/selection/text_search_dialog.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/text_builders.h"

namespace kv {
namespace {

// Blob 4's layout.
constexpr int kCriteriaAtTypeOn = 0;
constexpr int kCriteriaAtColourOn = 1;
// A flag takes one byte, a 16-bit number two and a float four. The colour set thus fills bytes 2
// and 3, and the range start follows at 4.
constexpr int kCriteriaAtColourSet = 2;
constexpr int kCriteriaAtRangeFrom = 4;
constexpr int kCriteriaAtRangeTo = 6;
constexpr int kCriteriaAtRangeFromOn = 8;
constexpr int kCriteriaAtRangeToOn = 9;
constexpr int kCriteriaAtLineTypeOn = 10;
constexpr int kCriteriaAtLineType = 12;
constexpr int kCriteriaAtWidthOn = 14;
constexpr int kCriteriaAtWidth = 16;
constexpr int kCriteriaAtAttributeOn = 18;
constexpr int kCriteriaAtFactorOn = 19;
constexpr int kCriteriaAtFactorFrom = 20;
constexpr int kCriteriaAtFactorTo = 24;
constexpr int kCriteriaAtTextOn = 28;
// Not part of TSelectionCriteria: CriteriaToBlobs leaves these two bytes alone, and SetWindowShape
// writes them.
constexpr int kCriteriaAtWindowShape = 30;
// A tail is a length byte and up to 3 characters, so the attribute tail fills bytes 32 to 35, the
// text tail 36 to 39, and the active flag follows at 40.
constexpr int kCriteriaAtAttributeTail = 32;
constexpr int kCriteriaAtTextTail = 36;
constexpr int kCriteriaAtActive = 40;

constexpr std::int16_t kCriteriaAttributePrefix = Msg(2155);

// On is written as 255, but the readers take any non-zero byte as on.
void CriteriaPutFlag(std::uint8_t* p, int at, bool on) { p[at] = on ? 255 : 0; }

// A pattern longer than the head keeps its rest (at most 3 characters) in blob 4.
void CriteriaPutPattern(const TShortString& pattern, std::uint8_t* head, std::uint8_t* tail) {
  // The pattern is first cut to kCriteriaPatternMax, then split. One that is two characters longer
  // than the head gives a full head and a tail length of 2; one that fits the head gives a tail
  // length of 0.
  const int n = std::min<int>(pattern.len, kCriteriaPatternMax);
  const int headLength = std::min(n, kCriteriaPatternHead);
  const int tailLength = std::min(n - headLength, kCriteriaPatternTail);
  // Both fields are zeroed before the copy, so no characters of an earlier, longer pattern stay
  // behind the new one.
  std::fill(head, head + 1 + kCriteriaPatternHead, std::uint8_t{0});
  std::fill(tail, tail + 1 + kCriteriaPatternTail, std::uint8_t{0});
  head[0] = static_cast<std::uint8_t>(headLength);
  std::copy(pattern.ch, pattern.ch + headLength, head + 1);
  tail[0] = static_cast<std::uint8_t>(tailLength);
  std::copy(pattern.ch + headLength, pattern.ch + headLength + tailLength, tail + 1);
}

// The stored length bytes come from the file: each is held to its own field, and the tail counts
// only behind a full head.
TShortString CriteriaGetPattern(const std::uint8_t* head, const std::uint8_t* tail) {
  const int headLength = std::min<int>(head[0], kCriteriaPatternHead);
  const int tailLength = headLength == kCriteriaPatternHead ? std::min<int>(tail[0], kCriteriaPatternTail) : 0;
  std::string text(reinterpret_cast<const char*>(head + 1), static_cast<std::size_t>(headLength));
  text.append(reinterpret_cast<const char*>(tail + 1), static_cast<std::size_t>(tailLength));
  return TShortString(text);
}

// The blobs as stored, or their defaults when they cannot be read.
bool CriteriaReadBlobs(TIdBlobs4to8& blobs) {
  if (ReadIdBlobs4to8(blobs)) return true;
  DefaultIdBlobs4to8(blobs);
  return false;
}

// Folds only a to z. Other characters, accented letters among them, stay as they are and so match
// only themselves.
char CriteriaUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string CriteriaUpperText(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = CriteriaUpper(c);
  return upper;
}

bool CriteriaStartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (prefix.size() > text.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (CriteriaUpper(text[i]) != CriteriaUpper(prefix[i])) return false;
  }
  return true;
}

bool CriteriaColourPasses(std::int16_t colour, const TSelectionCriteria& c) {
  // Colours 0 to 15 are looked up as bits of colourSet: colour 5 tests the value 32. The bounds
  // keep the shift within those 16 bits, and a colour outside them can pass only by the range
  // below.
  if (colour >= 0 && colour < 16 && (c.colourSet & (1u << colour)) != 0) return true;
  // Either range flag brings in both stored limits, and both are inclusive: with 10 to 20, colours
  // 10 and 20 pass.
  return (c.rangeFromOn || c.rangeToOn) && colour >= c.rangeFrom && colour <= c.rangeTo;
}

// Each search flag that is on adds one condition, and all of them must hold. With none on, every
// text passes.
bool CriteriaTextPasses(const TEntityRecord& text, const TSelectionCriteria& c) {
  const TDrawingSettings& settings = DrawingSettings();
  const std::uint16_t flags = settings.SearchFlags();
  if ((flags & kSearchByText) != 0) {
    if ((flags & kSearchExactCase) != 0) {
      // The pattern may stand anywhere in the text, and an empty pattern is found in every text.
      // The branch below does the same on upper-cased copies.
      if (text.txt.View().find(c.textPattern.View()) == std::string_view::npos) return false;
    } else if (CriteriaUpperText(text.txt.View()).find(CriteriaUpperText(c.textPattern.View())) ==
               std::string::npos) {
      return false;
    }
  }
  TFontServicesPort& fonts = FontServicesPort();
  const bool windowsFont = text.WinFontNum != 0;
  if ((flags & kSearchByFont) != 0) {
    const TShortString name = settings.SearchFont();
    // A vector font name decides alone when there is one; only an empty name leads to the
    // comparison by Windows font face.
    if (!name.Empty()) {
      // An unknown name answers font 0, which is also the default font: it must match no text.
      std::int16_t font = 0;
      if (!fonts.FindVectorFont(name.View(), font)) return false;
      if (windowsFont || text.fontNum != font) return false;
    } else {
      // The stored value leads with its font-kind letter; the text's face is the name alone.
      const std::string face = GetSearchFont(false);
      if (!windowsFont || face.empty()) return false;
      if (fonts.GetWindowsFontFaceName(text).View() != face) return false;
    }
  }
  if ((flags & kSearchByHeight) != 0 && text.txtsiz != settings.SearchHeight()) return false;
  // A Windows text asks the font services for bold and italic. Any other text is judged by its own
  // fields: a width above 1 counts as bold, a slant above 0 as italic.
  if ((flags & kSearchBold) != 0 && !(windowsFont ? fonts.IsBoldWindowsText(text) : text.width > 1)) return false;
  if ((flags & kSearchItalic) != 0 && !(windowsFont ? fonts.IsItalicWindowsText(text) : text.slant > 0)) {
    return false;
  }
  return true;
}

bool CriteriaAttributeValueMatches(std::string_view pattern, std::string_view value) {
  // A pattern of stars alone asks only that the attribute be there.
  if (!pattern.empty() && pattern.find_first_not_of('*') == std::string_view::npos) return true;
  return MatchWildcard(pattern, value, 1) != 0;
}

// Passes at the first attribute whose name begins with the message prefix and whose formatted
// value matches the pattern. Pattern and value are both upper-cased, so case does not matter. An
// entity without such an attribute fails, even for a pattern of stars.
bool CriteriaAttributePasses(const TEntityRecord& entity, const TSelectionCriteria& c) {
  TShortString prefix;
  AssignMessageText(prefix, kShortStringMax, kCriteriaAttributePrefix);
  const std::string pattern = CriteriaUpperText(c.attributePattern.View());
  TRecordStore& store = entity.store ? *entity.store : DrawingStore();
  TEntityAddress at = entity.attrHead;
  // A damaged chain may run in a circle: no walk is longer than the store has slots.
  for (std::int32_t steps = TotalSlotCount(); steps > 0 && !IsNilAddress(at); --steps) {
    TAttributeRecord record;
    // The next address comes from the record itself, so an unreadable one ends the walk without a
    // match.
    if (!ReadAttributeIn(record, store, at)) return false;
    if (CriteriaStartsWithNoCase(record.name.View(), prefix.View())) {
      TShortString value;
      FormatAttributeValue(record, value);
      if (CriteriaAttributeValueMatches(pattern, CriteriaUpperText(value.View()))) return true;
    }
    at = NextAttribute(record);
  }
  return false;
}

void CriteriaAppendOnOff(TShortString& text, bool on) {
  AppendStringMax(text, kCriteriaSummaryMax, " ");
  AppendMessageText(text, kCriteriaSummaryMax, on ? Msg(1531) : Msg(22));
}

void CriteriaAppendLabel(TShortString& text, std::int16_t message) {
  AppendStringMax(text, kCriteriaSummaryMax, " ");
  AppendMessageText(text, kCriteriaSummaryMax, message);
}

}  // namespace

// The active flag is not counted: criteria can be active with none switched on, or switched on
// while inactive.
bool AnyCriterionOn(const TSelectionCriteria& c) {
  return c.typeOn || c.colourOn || c.lineTypeOn || c.widthOn || c.attributeOn || c.factorOn || c.textOn;
}

// Writes only the bytes that belong to the criteria. The caller must fill the blobs first, from
// the drawing or with defaults, because the other bytes, such as the window shape, go back as they
// were.
void CriteriaToBlobs(const TSelectionCriteria& c, TIdBlobs4to8& blobs) {
  std::uint8_t* b4 = blobs.blob4.data();
  CriteriaPutFlag(b4, kCriteriaAtTypeOn, c.typeOn);
  CriteriaPutFlag(b4, kCriteriaAtColourOn, c.colourOn);
  PutU16(b4, kCriteriaAtColourSet, c.colourSet);
  PutI16(b4, kCriteriaAtRangeFrom, c.rangeFrom);
  PutI16(b4, kCriteriaAtRangeTo, c.rangeTo);
  CriteriaPutFlag(b4, kCriteriaAtRangeFromOn, c.rangeFromOn);
  CriteriaPutFlag(b4, kCriteriaAtRangeToOn, c.rangeToOn);
  CriteriaPutFlag(b4, kCriteriaAtLineTypeOn, c.lineTypeOn);
  PutI16(b4, kCriteriaAtLineType, c.lineType);
  CriteriaPutFlag(b4, kCriteriaAtWidthOn, c.widthOn);
  PutI16(b4, kCriteriaAtWidth, c.width);
  CriteriaPutFlag(b4, kCriteriaAtAttributeOn, c.attributeOn);
  CriteriaPutFlag(b4, kCriteriaAtFactorOn, c.factorOn);
  PutF32(b4, kCriteriaAtFactorFrom, c.factorFrom);
  PutF32(b4, kCriteriaAtFactorTo, c.factorTo);
  CriteriaPutFlag(b4, kCriteriaAtTextOn, c.textOn);
  CriteriaPutFlag(b4, kCriteriaAtActive, c.active);
  CriteriaPutPattern(c.attributePattern, blobs.blob5.data(), b4 + kCriteriaAtAttributeTail);
  CriteriaPutPattern(c.textPattern, blobs.blob6.data(), b4 + kCriteriaAtTextTail);
  // Types count from 1 and bytes from 0, so type 1 is kept in byte 0 of blob 8. CriteriaFromBlobs
  // uses the same shift.
  for (int t = 1; t <= kCriteriaTypeCount; ++t) CriteriaPutFlag(blobs.blob8.data(), t - 1, c.TypeAllowed(t));
}

void CriteriaFromBlobs(const TIdBlobs4to8& blobs, TSelectionCriteria& c) {
  const std::uint8_t* b4 = blobs.blob4.data();
  c.typeOn = b4[kCriteriaAtTypeOn] != 0;
  c.colourOn = b4[kCriteriaAtColourOn] != 0;
  c.colourSet = GetU16(b4, kCriteriaAtColourSet);
  c.rangeFrom = GetI16(b4, kCriteriaAtRangeFrom);
  c.rangeTo = GetI16(b4, kCriteriaAtRangeTo);
  c.rangeFromOn = b4[kCriteriaAtRangeFromOn] != 0;
  c.rangeToOn = b4[kCriteriaAtRangeToOn] != 0;
  c.lineTypeOn = b4[kCriteriaAtLineTypeOn] != 0;
  c.lineType = GetI16(b4, kCriteriaAtLineType);
  c.widthOn = b4[kCriteriaAtWidthOn] != 0;
  c.width = GetI16(b4, kCriteriaAtWidth);
  c.attributeOn = b4[kCriteriaAtAttributeOn] != 0;
  c.factorOn = b4[kCriteriaAtFactorOn] != 0;
  c.factorFrom = GetF32(b4, kCriteriaAtFactorFrom);
  c.factorTo = GetF32(b4, kCriteriaAtFactorTo);
  c.textOn = b4[kCriteriaAtTextOn] != 0;
  c.active = b4[kCriteriaAtActive] != 0;
  c.attributePattern = CriteriaGetPattern(blobs.blob5.data(), b4 + kCriteriaAtAttributeTail);
  c.textPattern = CriteriaGetPattern(blobs.blob6.data(), b4 + kCriteriaAtTextTail);
  for (int t = 1; t <= kCriteriaTypeCount; ++t) c.SetTypeAllowed(t, blobs.blob8[t - 1] != 0);
}

bool LoadSelectionCriteria(TSelectionCriteria& criteria) {
  TIdBlobs4to8 blobs;
  const bool found = CriteriaReadBlobs(blobs);
  // When nothing could be read, the defaults are written out so that a later load can find them.
  // The result is still false, which tells the caller that the criteria are defaults.
  if (!found) WriteIdBlobs4to8(blobs);
  criteria = TSelectionCriteria();
  CriteriaFromBlobs(blobs, criteria);
  return found;
}

bool SaveSelectionCriteria(const TSelectionCriteria& criteria) {
  TIdBlobs4to8 blobs;
  // The result is not needed, since either the stored blobs or the defaults serve as the base.
  // Skipping this read would overwrite the window shape with whatever the fresh blobs hold.
  CriteriaReadBlobs(blobs);
  CriteriaToBlobs(criteria, blobs);
  return WriteIdBlobs4to8(blobs);
}

bool IsCriteriaActive() {
  TIdBlobs4to8 blobs;
  // Blobs that cannot be read count as inactive, and unlike LoadSelectionCriteria this query
  // writes nothing.
  return ReadIdBlobs4to8(blobs) && blobs.blob4[kCriteriaAtActive] != 0;
}

void SetCriteriaActive(bool on) {
  TIdBlobs4to8 blobs;
  CriteriaReadBlobs(blobs);
  // Changes a single byte, so switching the criteria off and on again brings back the same
  // settings.
  CriteriaPutFlag(blobs.blob4.data(), kCriteriaAtActive, on);
  WriteIdBlobs4to8(blobs);
}

std::int16_t GetWindowShape() {
  TIdBlobs4to8 blobs;
  // Without readable blobs the shape is the rectangle, and nothing is written.
  if (!ReadIdBlobs4to8(blobs)) return kWindowShapeRectangle;
  return GetI16(blobs.blob4.data(), kCriteriaAtWindowShape);
}

void SetWindowShape(std::int16_t shape) {
  TIdBlobs4to8 blobs;
  CriteriaReadBlobs(blobs);
  PutI16(blobs.blob4.data(), kCriteriaAtWindowShape, shape);
  WriteIdBlobs4to8(blobs);
}

bool TestSelectionCriteria(const TEntityRecord& entity, const TSelectionCriteria& c) {
  // The plain field comparisons come first, so the text search and the walk along the attribute
  // chain run only for entities that passed them. With no criterion on, every entity passes.
  if (c.colourOn && !CriteriaColourPasses(entity.color, c)) return false;
  if (c.typeOn && !c.TypeAllowed(static_cast<int>(entity.type))) return false;
  if (c.widthOn && entity.width != c.width) return false;
  if (c.lineTypeOn && entity.linetype != c.lineType) return false;
  // The lower limit is included and the upper one is not: from 1 to 2 accepts 1 and 1.5 but
  // rejects 2, and two equal limits accept nothing.
  if (c.factorOn && !(entity.factor >= c.factorFrom && entity.factor < c.factorTo)) return false;
  // Restricts only entities of type chars; others pass this line untested. Selecting nothing but
  // matching texts therefore needs the type criterion as well.
  if (c.textOn && entity.type == TEntityType::chars && !CriteriaTextPasses(entity, c)) return false;
  if (c.attributeOn && !CriteriaAttributePasses(entity, c)) return false;
  return true;
}

// Builds the line from left to right, each append held to kCriteriaSummaryMax. The order of the
// calls is the order of the words, as each label is followed by its own state.
TShortString CriteriaSummaryText(const TSelectionCriteria& c) {
  TShortString text;
  AssignMessageText(text, kCriteriaSummaryMax, Msg(1530));
  CriteriaAppendOnOff(text, c.typeOn);
  CriteriaAppendLabel(text, Msg(3210));
  CriteriaAppendOnOff(text, c.colourOn);
  CriteriaAppendLabel(text, Msg(3211));
  AppendStringMax(text, kCriteriaSummaryMax, " ");
  // Line type, width and attribute show their value in place of the on word; when off they show
  // the same message that CriteriaAppendOnOff uses.
  if (c.lineTypeOn) {
    TShortString name;
    GetLineTypeName(name, c.lineType);
    AppendStringMax(text, kCriteriaSummaryMax, name.View());
  } else {
    AppendMessageText(text, kCriteriaSummaryMax, Msg(22));
  }
  CriteriaAppendLabel(text, Msg(3212));
  AppendStringMax(text, kCriteriaSummaryMax, " ");
  if (c.widthOn) {
    AppendStringMax(text, kCriteriaSummaryMax, std::to_string(c.width));
  } else {
    AppendMessageText(text, kCriteriaSummaryMax, Msg(22));
  }
  CriteriaAppendLabel(text, Msg(2382));
  AppendStringMax(text, kCriteriaSummaryMax, " ");
  if (c.attributeOn) {
    AppendStringMax(text, kCriteriaSummaryMax, c.attributePattern.View());
  } else {
    AppendMessageText(text, kCriteriaSummaryMax, Msg(22));
  }
  CriteriaAppendLabel(text, Msg(855));
  CriteriaAppendOnOff(text, c.factorOn);
  return text;
}

void ShowCriteriaSummary(const TSelectionCriteria& criteria) {
  const TShortString text = CriteriaSummaryText(criteria);
  // Only the first kCriteriaSummaryShown characters are shown. Taking the part from position 0
  // also works for a shorter or empty text.
  ShowInfoText(text.View().substr(0, kCriteriaSummaryShown));
}

}  // namespace kv
