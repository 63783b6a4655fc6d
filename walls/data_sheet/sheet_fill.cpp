/*
 * Turns one element record into the contents of a data sheet: link blocks, item texts, row labels,
 * title, and each item's rule, editability and field kind. The record is first reduced to a sheet
 * kind, and nearly every later choice is made from that kind. The link blocks are filled before
 * the rules and field kinds, which read them. A selection of several elements needs a second pass
 * over a sheet already filled from one of them; it empties the title and loosens some locks. A
 * record without a sheet kind leaves the sheet as it was.
 */
#include "walls/data_sheet/sheet_fill.h"

#include <vector>
#include <string>

#include "database/access/element_values.h"
#include "database/drawing/calculator.h"
#include "database/drawing/drawing_lengths.h"
#include "database/store/record_store.h"
#include "foundation/text/text_builders.h"
#include "walls/data_sheet/sheet_rules.h"

namespace kv {
namespace {

enum class TSheetKind : std::uint8_t { none, wall, opening12, opening3, opening46, junction, room, slab, column };

std::string SheetMessageText(std::int16_t n) {
  TShortString text;
  AssignMessageText(text, kShortStringMax, n);
  return text.Str();
}

// An opening whose Kind is not 1, 2 or 3 lands in opening46, whatever its number, while a polyline
// with a Typ outside 1 to 3 gets no sheet at all.
TSheetKind KindOf(const TEntityRecord& e) {
  switch (e.type) {
    case TEntityType::wall: return TSheetKind::wall;
    case TEntityType::walljunc: return TSheetKind::junction;
    case TEntityType::wallOpen:
      if (e.Kind == 1 || e.Kind == 2) return TSheetKind::opening12;
      if (e.Kind == 3) return TSheetKind::opening3;
      return TSheetKind::opening46;
    case TEntityType::polyline:
      if (e.Typ == 1) return TSheetKind::room;
      if (e.Typ == 2) return TSheetKind::slab;
      if (e.Typ == 3) return TSheetKind::column;
      return TSheetKind::none;
    default: return TSheetKind::none;
  }
}

bool IsPolylineKind(TSheetKind k) { return k == TSheetKind::room || k == TSheetKind::slab || k == TSheetKind::column; }
bool OnLayer(const TEntityRecord& e) { return !IsNilAddress(e.layer); }

// Which items are editable by sheet: the entity sheet, the criteria sheet, both.
struct TEditable {
  // One-based item numbers. The first list is open only with role 0, the second with either role;
  // an item in neither can still be opened by the later tests in IsElementItemEnabled.
  std::vector<int> criteriaOnly, always;
};

TEditable EditableOf(TSheetKind k, const TEntityRecord& e) {
  switch (k) {
    case TSheetKind::wall: return {{1, 7, 9, 11, 17, 18, 25}, {2, 8, 10, 12}};
    case TSheetKind::opening12: return {{1, 4, 7, 9, 11, 15, 17}, {2, 5, 8, 10, 16}};
    case TSheetKind::opening3: return {{1, 4, 7, 11, 13, 15, 17}, {2, 5, 8, 14, 16}};
    case TSheetKind::opening46: return {{1, 7, 9, 11, 15, 17}, {2, 8, 10, 12, 16, 18}};
    case TSheetKind::junction: return {{1}, {}};
    case TSheetKind::room: return {{1}, {2}};
    case TSheetKind::slab:
      // With a layer, item 12 is in neither list, so the catalogue test decides it. Without one it
      // is listed as criteria only, and that earlier match keeps the catalogue test from being
      // reached.
      if (OnLayer(e)) return {{1, 9, 11, 13, 14}, {2, 10}};
      return {{1, 9, 10, 11, 12, 13, 14}, {2}};
    case TSheetKind::column: return {{1, 9, 11, 13, 14}, {2, 10, 12}};
    default: return {{}, {}};
  }
}

// Items whose size a catalogue record can fix: editable in the criteria sheet always, in the
// entity sheet unless the record carries the information field.
std::vector<int> CatalogueSizedItems(TSheetKind k) {
  switch (k) {
    case TSheetKind::wall: return {26};
    case TSheetKind::opening12:
    case TSheetKind::opening3: return {12, 18};
    case TSheetKind::slab: return {12};
    default: return {};
  }
}

bool Contains(const std::vector<int>& items, int n) {
  for (int i : items)
    if (i == n) return true;
  return false;
}

bool HasDefaultPartLink() {
  // The third block's link is offered only when the drawing has a default link of its kind.
  TAttributeRecord attribute;
  // The search runs on an empty record, so the answer does not depend on the element being shown.
  TEntityRecord none;
  return FindElementAttribute(none, SheetMessageText(6065), attribute);
}

// Needs the sheet's link blocks already filled, because items 2, 5 and 32 are links or plain text
// depending on them. The order of the tests matters: 2 and 32 are settled for every kind before
// the polylines branch off, and item 5 of a polyline is therefore always text.
std::int16_t FieldKindOf(TSheetKind k, int n, const TDataSheet& sheet) {
  const auto linked = [&](int block) {
    // A kind name alone is not enough: FillLinks sets the name even when no link attribute is
    // found, and LinkType then stays 0.
    const TDataSheetLink& l = sheet.Links[static_cast<std::size_t>(block - 1)];
    return !l.KindName.empty() && l.LinkType != 0 ? kFieldLink : kFieldText;
  };
  if (n == 2) return linked(1);
  if (n == 32) return k == TSheetKind::junction ? kFieldText : linked(3);
  if (IsPolylineKind(k)) {
    if (n == 1 || n == 31) return kFieldEqual;
    if (k == TSheetKind::room) return n == 4 || n == 12 || n == 18 ? kFieldComputedText : kFieldText;
    if (n == 9 || n == 11 || n == 13) return kFieldEqual;
    if (n == 10 || n == 12 || n == 14) return kFieldNumber;
    return kFieldText;
  }
  if (n == 1 || n == 4) return kFieldEqual;
  if (n == 31) return k == TSheetKind::junction ? kFieldCompare : kFieldEqual;
  if (Contains({7, 9, 11, 13, 15, 17, 19, 22, 25, 28}, n)) return kFieldCompare;
  if (Contains({8, 10, 12, 14, 16, 18, 20, 23, 26}, n)) return kFieldNumber;
  if (n == 3 || n == 6) return kFieldLink;
  if (n == 33) return k == TSheetKind::junction ? kFieldText : kFieldLink;
  if (n == 5) return linked(2);
  return kFieldText;
}

std::int16_t RuleOf(TSheetKind k, int n, const TEntityRecord& e, const TDataSheet& sheet) {
  const TDataSheetLink& part = sheet.Links[2];
  // A junction gets no rule here because FillLinks gives its third block an empty kind name.
  if (n == 32) return !part.KindName.empty() && part.LinkType != 0 ? kRuleLink : 0;
  // Item 2 has the link rule even while its field kind is plain text, that is, when the element
  // has no link yet.
  if (n == 2) return kRuleLink;
  switch (k) {
    case TSheetKind::wall: return n == 5 ? kRuleLink : n == 26 ? kRuleThickness : 0;
    case TSheetKind::opening12:
    case TSheetKind::opening3:
    case TSheetKind::opening46:
    case TSheetKind::junction: return n == 5 ? kRuleLink : 0;
    case TSheetKind::room: return n == 12 ? kRuleText2 : n == 18 ? kRuleText3 : 0;
    // The sum rule needs a layer, the same condition under which EditableOf opens item 10 of a
    // slab in both sheets.
    case TSheetKind::slab: return (n == 10 || n == 12) && OnLayer(e) ? kRuleSum : 0;
    case TSheetKind::column: return n == 10 || n == 12 ? kRuleSum : 0;
    default: return 0;
  }
}

std::string FilledLength(double x) {
  TShortString text;
  FormatSignedLength(text, static_cast<float>(x));
  return text.Str();
}

// Polylines: base, height and top for slabs and columns; a room's computed texts stay as stored
// elsewhere, so only its reference is filled here.
std::string PolylineItem(TSheetKind k, const TEntityRecord& e, int n) {
  // A value that cannot be read falls through to the empty text at the end, so the item shows
  // blank and not a zero length.
  double x = 0;
  if (k != TSheetKind::room) {
    if (n == 10 && GetPolylineElementValue(kValueBase, e, x)) return FilledLength(x);
    if (n == 12 && GetPolylineElementValue(kValueRise, e, x)) return FilledLength(x);
    if (n == 14 && GetPolylineElementValue(kValueTop, e, x)) return FilledLength(x);
  }
  return {};
}

// Indexed directly by the row number, which starts at 1; entry 0 only fills the gap.
constexpr std::int16_t kRoomLabels[16] = {0, 4713, 4712, 4712, 4712, 4712, 4712, 4715, 4712, 4712, 4716, 4712, 4712, 4712, 2708, 6559};

std::int16_t PolylineLabel(TSheetKind k, const TEntityRecord& e, int row) {
  const bool layer = OnLayer(e);
  // Row 14 is decided by the layer alone, before the kind is looked at, so it reads the same for
  // all polylines.
  if (row == 14) return layer ? 2708 : kDataSheetEmptyLabel;
  switch (k) {
    case TSheetKind::room:
      if (row == 1) return layer ? 4713 : 6199;
      return row <= 15 ? kRoomLabels[row] : kDataSheetEmptyLabel;
    case TSheetKind::slab: {
      constexpr std::int16_t labels[] = {6195, 6196, 6197};
      if (row == 1) return layer ? 6193 : 6194;
      // Rows 6 to 8 map to entries 0 to 2: row 7 of a slab gives labels[1], message 6196.
      if (row >= 6 && row <= 8) return labels[row - 6];
      return row == 15 ? 6558 : kDataSheetEmptyLabel;
    }
    default: {
      constexpr std::int16_t labels[] = {6195, 4672, 6197};
      if (row == 1) return 2716;
      if (row >= 6 && row <= 8) return labels[row - 6];
      return row == 15 ? 6558 : kDataSheetEmptyLabel;
    }
  }
}

// The link blocks: the element's own, an opening's jamb, the further part.
void FillLinks(TDataSheet& sheet, const TEntityRecord& e, TSheetKind k) {
  const auto fill = [&](int block, const std::string& kind, std::int16_t linkKind, bool applicable) {
    TDataSheetLink& l = sheet.Links[static_cast<std::size_t>(block - 1)];
    // The block is reset first, so a link of the element shown before cannot survive when this one
    // has none.
    l = TDataSheetLink{};
    // Only the stored name is cut to 8 characters; the attribute search below uses the full one.
    l.KindName = kind.substr(0, 8);
    l.LinkKind = linkKind;
    l.Applicable = applicable ? 1 : 0;
    TAttributeRecord attribute;
    // Leaving here keeps the name, kind and applicability but a LinkType of 0, which the field
    // kinds and the rule of item 32 take as no link.
    if (kind.empty() || !FindElementAttribute(e, kind, attribute) || attribute.typ != 7) return;
    l.TableName = attribute.db_name.Str();
    l.KeyField = attribute.db_extension.Str();
    l.LinkType = attribute.db_type;
    l.KeyValue = attribute.art_name.Str();
  };
  // PrepareGroupDataSheet tests these numbers (1 for a wall, 2 and 3 for openings), so both places
  // must change together. 0 means the block does not apply, as for a slab without a layer.
  const std::int16_t ownKind = k == TSheetKind::wall        ? 1
                               : k == TSheetKind::opening3  ? 2
                               : k == TSheetKind::opening12 ? 3
                               : k == TSheetKind::slab && OnLayer(e) ? 4
                                                             : 0;
  fill(1, ElementKindName(e), ownKind, ownKind != 0);
  const bool jamb = k == TSheetKind::opening12 || k == TSheetKind::opening3;
  fill(2, jamb ? OpeningKindName(e) : std::string(), jamb ? 5 : 0, jamb);
  fill(3, k == TSheetKind::junction ? std::string() : SheetMessageText(6065), 0, k != TSheetKind::junction);
}

// Runs after FillLinks, since both the rule and the field kind look at the link blocks. The format
// table is optional; without one only the field kinds are skipped.
void ApplyKindTables(TDataSheet& sheet, const TEntityRecord& e, TSheetKind k) {
  for (int n = 1; n <= kDataSheetItems; ++n) {
    TDataSheetItem& item = sheet.Items[static_cast<std::size_t>(n - 1)];
    item.Rule = RuleOf(k, n, e, sheet);
    item.Editable = IsElementItemEnabled(e, n, sheet.Role) ? 1 : 0;
    if (sheet.Formats != nullptr) (*sheet.Formats)[static_cast<std::size_t>(n - 1)].Kind = FieldKindOf(k, n, sheet);
  }
}

}  // namespace

bool IsElementItemEnabled(const TEntityRecord& entity, int n, std::uint8_t role) {
  const TSheetKind k = KindOf(entity);
  if (k == TSheetKind::none || n < 1 || n > kDataSheetItems) return false;
  const TEditable editable = EditableOf(k, entity);
  // The first match wins, so an item in the always list is never held back by the role or by the
  // catalogue test further down.
  if (Contains(editable.always, n)) return true;
  if (Contains(editable.criteriaOnly, n)) return role == 0;
  // With role 1 the size is locked once the record carries the information field; with role 0 it
  // stays open as a criterion.
  if (Contains(CatalogueSizedItems(k), n)) return role == 0 || !ElementInfoHasField(entity);
  if (k == TSheetKind::room && (n == 12 || n == 18)) return role == 1;
  if (n == 32 && k != TSheetKind::junction) return role == 1 && HasDefaultPartLink();
  return false;
}

void FillDataSheet(TDataSheet& sheet, const TEntityRecord& entity) {
  const TSheetKind k = KindOf(entity);
  if (k == TSheetKind::none) return;
  if (IsPolylineKind(k)) {
    double length = 0, area = 0;
    // A failed read stores 0, so calculations do not go on using the length or area of an earlier
    // polyline. Other kinds leave both constants alone.
    SetCalcConstant(6, GetElementValue(kValueLength, entity, length) ? length : 0);
    SetCalcConstant(7, GetElementValue(kValueArea, entity, area) ? area : 0);
  }
  FillLinks(sheet, entity, k);
  for (int n = 1; n <= kDataSheetItems; ++n) {
    TDataSheetItem& item = sheet.Items[static_cast<std::size_t>(n - 1)];
    item.Value = IsPolylineKind(k) ? PolylineItem(k, entity, n) : GetElementInfoText(entity, n);
    // Cut before the copy to Initial, so both hold the same 80 characters at most and a long text
    // does not start out looking edited.
    if (item.Value.size() > 80) item.Value.resize(80);
    item.Initial = item.Value;
    item.Changed = 0;
  }
  for (int row = 1; row <= kDataSheetRows; ++row) {
    sheet.LabelIds[static_cast<std::size_t>(row - 1)] =
        IsPolylineKind(k) ? PolylineLabel(k, entity, row) : ValueNameMessage(entity, row);
  }
  sheet.Title = ElementTitleText(entity);
  ApplyKindTables(sheet, entity, k);
}

// Call it after FillDataSheet for the same element: it reads the link blocks and overrides rules
// and editability set there, and a later fill would undo it.
void PrepareGroupDataSheet(TDataSheet& sheet, const TEntityRecord& entity) {
  const TSheetKind k = KindOf(entity);
  if (k == TSheetKind::none) return;
  sheet.Title.clear();
  const TDataSheetLink& own = sheet.Links[0];
  // Items[25] is item 26. It may have been locked because this one wall carries the information
  // field, which should not block the whole group; items 12 and 18 of openings are reopened the
  // same way below.
  if (k == TSheetKind::wall && own.Applicable && own.LinkKind == 1) sheet.Items[25].Editable = 1;
  if (own.Applicable && (own.LinkKind == 2 || own.LinkKind == 3)) sheet.Items[11].Editable = sheet.Items[17].Editable = 1;
  if (k == TSheetKind::room) {
    // Replaces the single-room rules that RuleOf gave items 12 and 18.
    sheet.Items[11].Rule = kRuleGroupText2;
    sheet.Items[17].Rule = kRuleGroupText3;
  }
  // Opens item 10 even for a slab without a layer, where EditableOf allows it only as a criterion.
  if (k == TSheetKind::slab) sheet.Items[9].Editable = 1;
  if (sheet.Formats != nullptr) {
    for (int n : {2, 5, 32}) {
      // Item 2 reads block 1, item 5 block 2 and item 32 block 3, with the same link test as
      // FieldKindOf.
      const int block = n == 5 ? 2 : n == 32 ? 3 : 1;
      const TDataSheetLink& l = sheet.Links[static_cast<std::size_t>(block - 1)];
      (*sheet.Formats)[static_cast<std::size_t>(n - 1)].Kind = !l.KindName.empty() && l.LinkType != 0 ? kFieldLink : kFieldText;
    }
  }
}

}  // namespace kv
