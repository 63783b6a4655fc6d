/*
 * Recomputes the items of a data sheet that depend on the one being edited, and looks up the
 * characters and hint of a field kind. ApplyItemRule is the way in: the Rule stored in the item
 * picks the function, which reads item texts, works on them and writes texts back. Lengths are
 * parsed and formatted again on each run, so the sheet's Items and Links hold all the state. The
 * link rule also asks the catalogue port, and leaves the sheet as it was when nothing is chosen
 * there.
 */
#include "walls/data_sheet/sheet_rules.h"

#include <cmath>

#include "annotation/fields/computed_fields.h"
#include "database/drawing/drawing_lengths.h"
#include "foundation/files/paths.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/text_builders.h"
#include "walls/ports/catalogue.h"

namespace kv {
namespace {

struct TFieldKindRow {
  std::int16_t kind;
  std::int16_t chars[4];  // message numbers joined, 0 ends
  std::int16_t hint;
};
// A kind without a row gets no characters and no hint. Computed text takes the same characters as
// plain text and differs in its hint alone.
constexpr TFieldKindRow kFieldKinds[] = {
    {kFieldText, {2362, 2363, 2364, 2098}, 3113},
    {kFieldNumber, {2364}, 3113},
    {kFieldLength, {2364}, 3113},
    {kFieldLink, {}, 3114},
    {kFieldCompare, {3058}, 3115},
    {kFieldEqual, {3109}, 3116},
    {kFieldComputedText, {2362, 2363, 2364, 2098}, 4675},
};

constexpr std::int16_t kComputedTextFailed = 6198;
constexpr std::int16_t kDefaultText2 = 5959;
constexpr std::int16_t kDefaultText3 = 5960;
// Two pieces are shown, so at most 50 characters of a computed text are visible.
constexpr int kTextPiece = 25;
// Limits only what the item shows; the link's KeyValue keeps the whole key.
constexpr std::size_t kItemTextLimit = 80;
constexpr int kPickedWithEnter = 13;

std::string UpperCased(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

std::string MessageString(std::int16_t n) {
  TShortString text;
  AssignMessageText(text, kShortStringMax, n);
  return text.Str();
}

// Items count from 1 and n is not checked here: 0 would wrap to a huge index. ApplyItemRule checks
// the range before a rule runs.
TDataSheetItem& Item(TDataSheet& sheet, int n) { return sheet.Items[static_cast<std::size_t>(n - 1)]; }

// False for empty text, text that does not parse and values that are not finite; x may be used
// only after true.
bool Number(const std::string& text, double& x) {
  return !text.empty() && ParseLength(text, x) && std::isfinite(x);
}

std::string Length(double x) {
  TShortString text;
  FormatSignedLength(text, static_cast<float>(x));
  return text.Str();
}

// The sign with a dead band of one unit: an ExCenter within 1 of the axis counts as none.
int Sign(double x) { return std::fabs(x) <= 1 ? 0 : (x > 0 ? 1 : -1); }

// Rule 7: the wall keeps its face where it was, so the ExCenter follows half the thickness; the
// term b keeps an offset the user had beyond half the old thickness, dropped when the side changes.
void ThicknessRule(TDataSheet& sheet) {
  double e = 0;
  if (!Number(Item(sheet, 8).Value, e)) {
    Item(sheet, 8).Value.clear();
    return;
  }
  // With ExCenter 400 at thickness 640, b is 400 - 320 = 80, and thickness 960 gives 480 + 80 =
  // 560. With the ExCenter now at -320 the signs differ, b stays 0 and the result is -480. Since b
  // comes from the Initial texts, running the rule again on the same side does not add the offset
  // twice.
  double b = 0, o8 = 0, o26 = 0;
  if (Number(Item(sheet, 8).Initial, o8) && Sign(o8) == Sign(e) && Number(Item(sheet, 26).Initial, o26))
    b = o8 - Sign(o8) * o26 / 2;
  double w = 0;
  if (Number(Item(sheet, 26).Value, w)) Item(sheet, 8).Value = Length(Sign(e) * w / 2 + b);
}

// Item 14 is written only when both items hold numbers; otherwise it keeps its text.
void SumRule(TDataSheet& sheet) {
  double base = 0, height = 0;
  if (Number(Item(sheet, 10).Value, base) && Number(Item(sheet, 12).Value, height))
    Item(sheet, 14).Value = Length(base + height);
}

// The field's markup taken off: "{kind:expression|value}" shows as its value.
std::string WithoutFieldMarkers(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '{') {
      out += text[i];
      continue;
    }
    const std::size_t bar = text.find('|', i);
    const std::size_t end = text.find('}', i);
    // A bar beyond the closing brace belongs to a later field, so this brace is copied as plain
    // text: "{a} {b|c}" gives "{a} c".
    if (bar == std::string::npos || end == std::string::npos || bar > end) {
      out += text[i];
      continue;
    }
    out += text.substr(bar + 1, end - bar - 1);
    i = end;
  }
  return out;
}

// Rules 2 to 5: the computed text of item n evaluated and shown over two items of 25 characters.
void ComputedTextRule(TDataSheet& sheet, int n, std::int16_t key, bool shown) {
  const bool slot2 = n == 12;
  const int first = slot2 ? 14 : 20, second = slot2 ? 16 : 23;
  std::string shownText;
  // Both shown items get the placeholder here even under a group rule, because the shown flag is
  // looked at only further down.
  if (key == 315) {
    Item(sheet, n).Value.clear();
    shownText = MessageString(kNoLinkMessage);
    Item(sheet, first).Value = shownText;
    Item(sheet, second).Value = shownText;
    return;
  }
  // Only the template changes; the shown items keep their old text until the rule runs again with
  // another key.
  if (key == 316) {
    Item(sheet, n).Value = MessageString(slot2 ? kDefaultText2 : kDefaultText3);
    return;
  }
  // An emptied item leaves the shown items alone, so the placeholder put there by key 315 stays
  // when the item is left.
  if (Item(sheet, n).Value.empty()) return;
  TShortString expanded;
  // A plain text without a field shows as it stands.
  const std::string& text = Item(sheet, n).Value;
  const bool plain = text.find('{') == std::string::npos;
  const bool ok = plain || ExpandComputedTextField(TShortString(text), expanded) == kFieldExpanded;
  if (plain) expanded = TShortString(text);
  // A group sheet blanks the result when the text evaluates, but a failure still falls through and
  // shows its message.
  if (ok && !shown) {
    Item(sheet, first).Value.clear();
    Item(sheet, second).Value.clear();
    return;
  }
  shownText = ok ? WithoutFieldMarkers(expanded.Str()) : MessageString(kComputedTextFailed);
  Item(sheet, first).Value = shownText.substr(0, kTextPiece);
  // substr throws when it starts beyond the end, hence the size test. Of 60 characters, 26 to 50
  // go here and the last ten are not shown.
  Item(sheet, second).Value = shownText.size() > kTextPiece ? shownText.substr(kTextPiece, kTextPiece) : "";
}

// The dimensions the link had fixed become the user's again.
void FreeLinkedItems(TDataSheet& sheet, const TDataSheetLink& link) {
  if (!link.Applicable) return;
  switch (link.LinkKind) {
    case 1: Item(sheet, 26).Editable = 1; break;
    case 2:
    case 3:
      Item(sheet, 12).Editable = 1;
      Item(sheet, 18).Editable = 1;
      break;
    case 4: Item(sheet, 10).Editable = 1; break;
    default: break;
  }
}

void LinkRule(TDataSheet& sheet, int n, std::int16_t key) {
  // Item 5 belongs to link block 2, item 32 to block 3 and any other link item to block 1.
  const int block = n == 5 ? 2 : n == 32 ? 3 : 1;
  TDataSheetLink& link = sheet.Links[static_cast<std::size_t>(block - 1)];
  if (key == 315 || key == 339) {
    Item(sheet, n).Value = sheet.Role == 1 ? MessageString(kNoLinkMessage) : std::string();
    if (n < kDataSheetItems) Item(sheet, n + 1).Value.clear();
    // Makes WriteSheetLink delete the element's stored link instead of writing one.
    link.Modified = 1;
    FreeLinkedItems(sheet, link);
    return;
  }
  // Leaving the item (key 0) also ends here, so typed text never changes the link's key.
  if (key != 8 || link.KeyField != "DBF") return;
  // The table's name comes from the drawing: only a plain file name is opened beside the others.
  if (!IsPlainTableName(link.TableName)) {
    ShowInfoMessage(kTableNameRefusedMessage);
    return;
  }
  std::string chosen, name;
  const int browsed = ElementCataloguePort().BrowseKind(link.KindName, chosen, name);
  if (browsed == 1) {
    link.KeyValue = chosen;
    Item(sheet, n).Value = name.substr(0, kItemTextLimit);
    return;
  }
  // Only -1 goes on to the table's own record picker; any other answer leaves link and item
  // unchanged.
  if (browsed != -1) return;
  const std::string path = ReadConfigPath("PATHDBASE") + link.TableName;
  if (ElementCataloguePort().PickTableRecord(path, chosen) != kPickedWithEnter) return;
  link.KeyValue = chosen;
  // A link cleared earlier in the same sheet would otherwise still be deleted by WriteSheetLink.
  link.Modified = 0;
  Item(sheet, n).Value = chosen.substr(0, kItemTextLimit);
  if (n < kDataSheetItems) Item(sheet, n + 1).Value = UpperCased(link.TableName + "." + link.KeyField);
}

}  // namespace

std::string FieldAllowedChars(std::int16_t kind) {
  std::string chars;
  for (const TFieldKindRow& row : kFieldKinds) {
    if (row.kind != kind) continue;
    for (std::int16_t m : row.chars)
      if (m != 0) chars += MessageString(m);
  }
  return chars;
}

std::string FieldHintMessage(std::int16_t kind) {
  for (const TFieldKindRow& row : kFieldKinds)
    if (row.kind == kind) return MessageString(row.hint);
  return std::string();
}

bool IsPlainTableName(const std::string& name) {
  // The dot names are compared whole, so a name with dots inside it passes.
  if (name.empty() || name == "." || name == "..") return false;
  return name.find_first_of("/\\:") == std::string::npos;
}

// The sum and thickness rules work on fixed items and need neither n nor the key. The text rules
// tell their two texts apart by n, not by the rule number.
void ApplyItemRule(TDataSheet& sheet, int n, std::int16_t key) {
  if (n < 1 || n > kDataSheetItems) return;
  switch (Item(sheet, n).Rule) {
    case kRuleLink: LinkRule(sheet, n, key); break;
    case kRuleText2:
    case kRuleText3: ComputedTextRule(sheet, n, key, true); break;
    case kRuleGroupText2:
    case kRuleGroupText3: ComputedTextRule(sheet, n, key, false); break;
    case kRuleSum: SumRule(sheet); break;
    case kRuleThickness: ThicknessRule(sheet); break;
    default: break;
  }
}

}  // namespace kv
