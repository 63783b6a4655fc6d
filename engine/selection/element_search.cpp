/*
 * Turns the rows of a data sheet into successive filters on one selection set.
 * ParseCompareOperators reads the operator texts; SelectByElementData then copies the set's first
 * member as the reference, empties the set and runs one ApplyStep for each usable row. The first
 * step walks the drawing through ElementsLike and adds what passes, while later steps walk only
 * the set and remove what fails, so the rows combine as a logical and. The flag stepRan, shared by
 * the steps of one search, tells the two modes apart.
 */
#include "engine/selection/element_search.h"

#include <cmath>
#include <functional>

#include "database/access/element_values.h"
#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/drawing/drawing_lengths.h"
#include "database/layers/layers.h"
#include "database/records/attributes.h"
#include "database/records/entity_io.h"
#include "database/records/entity_record.h"
#include "database/records/sub_contours.h"
#include "database/selection/selection_sets.h"
#include "database/store/record_store.h"
#include "engine/feedback/highlight.h"
#include "engine/feedback/hit_tests.h"
#include "engine/ports/display.h"
#include "engine/ports/selection.h"
#include "foundation/ports/engine.h"
#include "foundation/text/length_parse.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/text_builders.h"

namespace kv {
namespace {

// The sheet's items by row: the operator text, and the reference value of rows 3 to 13.
constexpr int kOperatorItems[kElementSheetRows + 1] = {0, 1, 4, 7, 9, 11, 13, 15, 17, 19, 22, 25, 28, 31};
// Slot 0 is filler, since rows count from 1. Rows 1 and 2 use their item only to see whether the
// field is empty; their match works on the row's attribute block.
constexpr int kValueItems[kElementSheetRows + 1] = {0, 2, 5, 8, 10, 12, 14, 16, 18, 20, 23, 26, 29, 32};
constexpr std::int16_t kElementAttributePrefix = Msg(2155);

using TElementVisit = std::function<void(TEntityRecord&)>;

// The record handed to the visitor also carries the walk: NextFilteredEntity continues from it, so
// a visitor should not change it. The first address that cannot be read ends the loop.
void WalkElementFilter(TEntityFilter& filter, const TElementVisit& visit) {
  TRecordStore& store = filter.store ? *filter.store : DrawingStore();
  TEntityRecord record;
  for (TEntityAddress a = FirstFilteredEntity(filter); ReadEntityFrom(record, a, store);
       a = NextFilteredEntity(record, filter)) {
    visit(record);
  }
}

void AllElementsOfType(TEntityType type, const TElementVisit& visit) {
  TEntityFilter filter;
  InitEntityFilter(filter);
  SetFilterScope(filter, kFilterScopeAllLayers);
  FilterAllowType(filter, static_cast<int>(type));
  WalkElementFilter(filter, visit);
}

// The elements of the reference's kind: walls all walls; openings those of every wall with the
// reference's opening kind; junctions those of the reference's group; polylines those with the
// reference's contour kind, or for a sub-contour the sub-contours of every polyline.
void ElementsLike(const TEntityRecord& reference, const TElementVisit& visit) {
  // A reference of any other type visits nothing, which leaves the set empty after the first step.
  switch (reference.type) {
    case TEntityType::wall: AllElementsOfType(TEntityType::wall, visit); break;
    case TEntityType::wallOpen:
      AllElementsOfType(TEntityType::wall, [&](TEntityRecord& wall) {
        TEntityFilter items;
        InitEntityFilter(items);
        // Openings are reached through their wall, so each wall visited starts an inner walk with
        // a filter of its own.
        SetFilterWallItems(items, wall);
        FilterAllowType(items, static_cast<int>(TEntityType::wallOpen));
        WalkElementFilter(items, [&](TEntityRecord& opening) {
          if (opening.Kind == reference.Kind) visit(opening);
        });
      });
      break;
    case TEntityType::walljunc: {
      TEntityFilter group;
      InitEntityFilter(group);
      SetFilterGroup(group, reference);
      FilterAllowType(group, static_cast<int>(TEntityType::walljunc));
      WalkElementFilter(group, visit);
      break;
    }
    case TEntityType::polyline: {
      // A nil layer address marks a sub-contour. Such records are reached here by following a
      // polyline's firstVoid chain.
      const bool subContours = IsNilAddress(reference.layer);
      AllElementsOfType(TEntityType::polyline, [&](TEntityRecord& polyline) {
        if (!subContours) {
          if (polyline.Typ == reference.Typ) visit(polyline);
          return;
        }
        TRecordStore& store = polyline.store ? *polyline.store : DrawingStore();
        const std::int32_t limit = StoreWalkLimit(store);
        TEntityAddress at = polyline.firstVoid;
        for (std::int32_t i = 0; i < limit && !IsNilAddress(at); ++i) {
          TEntityRecord sub;
          if (!ReadSubContour(sub, at, store)) break;
          // The link is taken before the visit, so nothing the visitor does to the record can
          // divert the chain.
          at = sub.next;
          if (IsNilAddress(sub.layer) && sub.Typ == reference.Typ) visit(sub);
        }
      });
      break;
    }
    default: break;
  }
}

bool MatchesAttributeBlock(const TEntityRecord& record, const TElementAttributeBlock& block) {
  // The attribute is looked up under the message prefix followed by the block's name. An element
  // without that attribute fails, and one that has it must agree in kind and in both texts.
  TShortString name;
  AssignMessageText(name, kAttributeNameMax, kElementAttributePrefix);
  AppendText(name, kAttributeNameMax, block.name.View());
  TAttributeRecord attribute;
  TRecordStore& store = record.store ? *record.store : DrawingStore();
  if (!FindAttributeIn(store, record.attrHead, name.View(), attribute)) return false;
  return attribute.typ == block.kind && attribute.db_name == block.text1.View() &&
         attribute.art_name == block.text2.View();
}

double ElementValue(const TEntityRecord& record, int row, bool& known) {
  double value = 0;
  if (record.type == TEntityType::polyline) {
    // Polylines have their own value codes: row 5 asks for code 89, for example, and rows other
    // than 4 to 6 ask for code 0. The caller must test known before it uses the value.
    const int code = row == 4 ? 4 : row == 5 ? 89 : row == 6 ? 88 : 0;
    known = GetPolylineElementValue(code, record, value);
  } else {
    known = GetElementValue(row, record, value);
  }
  return value;
}

// One step of the search: the first adds the elements like the reference that pass, the later
// ones take out the members that fail. False when a break key stopped the taking out.
bool ApplyStep(const TEntityRecord& reference, int set, bool& stepRan, const std::function<bool(const TEntityRecord&)>& passes) {
  if (!stepRan) {
    // Set even if the walk then adds nothing. Otherwise a later row would count as the first step
    // and add elements that an earlier row had rejected.
    stepRan = true;
    ElementsLike(reference, [&](TEntityRecord& element) {
      if (passes(element)) AddToSelectionSet(set, element);
    });
    return true;
  }
  bool broken = false;
  ForEachSelectionMember(set, [&](TEntityRecord& member) {
    if (!passes(member)) RemoveFromSelectionSet(set, member);
    // The break key is polled after each member. Stopping leaves the remaining members untested,
    // which is why the caller must not keep the set when this returns false.
    broken = BreakPort().CheckBreak() != kBreakNone;
    return !broken;
  });
  return !broken;
}

}  // namespace

std::uint8_t ParseCompareOperator(std::string_view text) {
  // The two-character operators come before their one-character beginnings; in the other order
  // "<=" would be read as "<".
  if (text.starts_with("<=")) return kCompareLessEqual;
  if (text.starts_with("<>")) return kCompareNotEqual;
  if (text.starts_with("<")) return kCompareLess;
  if (text.starts_with(">=")) return kCompareGreaterEqual;
  if (text.starts_with(">")) return kCompareGreater;
  if (text.starts_with("=")) return kCompareEqual;
  return kCompareNone;
}

void ParseCompareOperators(TCompareOperators& operators) {
  operators.fill(kCompareNone);
  for (int row = 1; row <= kElementSheetRows; ++row) {
    TShortString text;
    ElementSheetPort().DataSheetItemValue(kOperatorItems[row], text);
    operators[static_cast<std::size_t>(row)] = ParseCompareOperator(text.View());
  }
}

bool CompareElementValue(std::uint8_t op, double reference, double value) {
  // The tolerance grows with both values. Reference 1000 and value 1000.1 give t = 0.20001, so
  // equal, less-equal and greater-equal hold while less, greater and not-equal fail. With both at
  // 0 the tolerance is 0.
  const double t = (std::fabs(reference) + std::fabs(value)) / 10000;
  switch (op) {
    case kCompareLess: return value < reference - t;
    case kCompareEqual: return std::fabs(value - reference) <= t;
    case kCompareGreater: return value > reference + t;
    case kCompareLessEqual: return value <= reference + t;
    case kCompareGreaterEqual: return value >= reference - t;
    case kCompareNotEqual: return std::fabs(value - reference) > t;
    default: return false;
  }
}

void SelectByElementData(const TCompareOperators& operators, int set) {
  TSelectionCursor cursor;
  TEntityRecord reference;
  // The reference has to be read before the set is cleared, because it is found as a member of
  // that same set.
  if (!ReadEntity(reference, FirstSelectionMember(set, cursor))) return;
  ClearSelectionSet(set);
  // Clearing the set does not reach this local copy, so its bit for the set is dropped by hand;
  // for set 2 the mask removes the value 4.
  reference.ss = static_cast<std::uint16_t>(reference.ss & ~(1u << set));
  bool stepRan = false;
  bool broken = false;
  const auto value = [](int item) {
    TShortString text;
    ElementSheetPort().DataSheetItemValue(item, text);
    return text;
  };
  // Row 1 acts only on the equal operator. With an empty field or no block it accepts every
  // element of the reference's kind. The result of ApplyStep is not needed, as this is the first
  // step and adding cannot be broken off.
  if (operators[1] == kCompareEqual) {
    TElementAttributeBlock block;
    if (!value(kValueItems[1]).Empty() && ElementSheetPort().DataSheetBlock(1, block)) {
      ApplyStep(reference, set, stepRan, [&](const TEntityRecord& e) { return MatchesAttributeBlock(e, block); });
    } else {
      ApplyStep(reference, set, stepRan, [](const TEntityRecord&) { return true; });
    }
  }
  if (operators[2] == kCompareEqual && !value(kValueItems[2]).Empty()) {
    TElementAttributeBlock block;
    if (ElementSheetPort().DataSheetBlock(2, block)) {
      broken = !ApplyStep(reference, set, stepRan,
                          [&](const TEntityRecord& e) { return MatchesAttributeBlock(e, block); });
    }
  }
  for (int row = 3; row <= kElementSheetRows && !broken; ++row) {
    // Later steps only remove, so an emptied set cannot fill again. Before the first step the set
    // is empty from the clearing, hence the test of stepRan.
    if (stepRan && SelectionSetCount(set) == 0) break;
    const std::uint8_t op = operators[static_cast<std::size_t>(row)];
    double referenceValue = 0;
    const TShortString text = value(kValueItems[row]);
    // An empty field would read as a length it does not hold. The sheet shows a length with its
    // unit marks, as the element's data are shown: those read too.
    if (op == kCompareNone || text.Empty() ||
        !(ParseLengthInput(text.View(), CurrentLengthUnitSystem(), referenceValue) ||
          ParseLength(text.View(), referenceValue))) {
      continue;
    }
    broken = !ApplyStep(reference, set, stepRan, [&](const TEntityRecord& e) {
      bool known = false;
      const double v = ElementValue(e, row, known);
      // An element whose value is not known fails under each operator, not-equal included.
      return known && CompareElementValue(op, referenceValue, v);
    });
  }
  if (broken) {
    ClearSelectionSet(set);
    return;
  }
  // Also reached when no row was usable: the set was cleared at the start and the reference is not
  // put back.
  if (SelectionSetCount(set) == 0) return;
  EchoDrawPort().BeginDraw();
  // A break here ends only the highlighting; the set keeps its members, and EndDraw still closes
  // the BeginDraw above.
  ForEachSelectionMember(set, [](TEntityRecord& member) {
    DrawEntityHighlight(true, member, true, false);
    return BreakPort().CheckBreak() == kBreakNone;
  });
  EchoDrawPort().EndDraw();
}

std::int32_t CountSelection(int set) { return SelectionSetCount(set); }

}  // namespace kv
