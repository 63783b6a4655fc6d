#include "walls/data_sheet/sheet_updates.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "annotation/fields/computed_fields.h"
#include "annotation/fields/text_slots.h"
#include "annotation/text_links/text_links.h"
#include "database/access/element_values.h"
#include "database/access/entity_access.h"
#include "database/access/extents.h"
#include "database/access/measure.h"
#include "database/drawing/calculator.h"
#include "database/drawing/database_links.h"
#include "database/records/attributes.h"
#include "database/records/child_records.h"
#include "database/records/entity_init.h"
#include "database/records/path_chains.h"
#include "database/records/sub_contours.h"
#include "database/records/text_records.h"
#include "database/records/wall_items.h"
#include "database/store/record_store.h"
#include "database/undo/entity_journal.h"
#include "database/undo/undo_journal.h"
#include "foundation/files/paths.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/number_text.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/text_builders.h"
#include "geometry/wall_axis.h"
#include "walls/core/junctions.h"
#include "walls/core/wall_edits.h"
#include "walls/data_sheet/sheet_fill.h"
#include "walls/data_sheet/sheet_rules.h"

namespace kv {
namespace {

constexpr int kUpdateWallJunctionsLevel = 4;
constexpr std::int16_t kOpeningKindTwoLeaves = 2;
constexpr std::int16_t kOpeningKindWindow = 3;
constexpr std::int16_t kOpeningKindRecess = 4;

bool Changed(const TDataSheet& sheet, int n) { return GetDataSheetItemFlag(sheet, n) != 0; }

// A changed item's number; false when it did not change or holds none.
bool ChangedNumber(const TDataSheet& sheet, int n, float& x) { return ReadChangedLengthField(sheet, n, x); }

// The item's number when it changed, else the element's value of the code.
bool NumberOr(const TDataSheet& sheet, int n, const TEntityRecord& e, int code, float& x) {
  if (ChangedNumber(sheet, n, x)) return true;
  double v = 0;
  if (!GetElementValue(code, e, v)) return false;
  x = static_cast<float>(v);
  return true;
}

float SignWithin1(float x) { return std::fabs(x) <= 1 ? 0.0F : (x > 0 ? 1.0F : -1.0F); }

// A depth is never negative (a recess keeps its side) and never beyond the wall.
float LimitedDepth(const TEntityRecord& opening, float depth, float wallWidth) {
  if (opening.Kind != kOpeningKindRecess) depth = std::fabs(depth);
  return std::min(depth, std::fabs(wallWidth));
}

bool ReadOwnerWall(const TEntityRecord& opening, TEntityRecord& wall) {
  return !IsNilAddress(opening.ownerWall) && ReadEntity(wall, opening.ownerWall);
}

std::string UpdateMessageText(std::int16_t n) {
  TShortString text;
  AssignMessageText(text, kShortStringMax, n);
  return text.Str();
}

// The link's name on the element: its kind name (block 3 the further part's).
std::string LinkKindName(const TDataSheet& sheet, int n) {
  const TDataSheetLink link = GetDataSheetBlock(sheet, n);
  return link.KindName;
}

constexpr std::int16_t kRecordWidthField = 5910;
constexpr std::int16_t kRecordHeightField = 5911;
constexpr std::int16_t kRecordFlagField = 5907;
constexpr std::int16_t kSizeMark = 5908;
constexpr std::int16_t kCatalogueUnitMessage = 2397;

// Catalogue records give lengths in the catalogue's unit (message 2397: its size in the drawing's),
// centimetres when the message holds no number.
float CatalogueLengthFactor() {
  float factor = 0;
  if (ParseSingle(UpdateMessageText(kCatalogueUnitMessage), factor) == 0 && std::isfinite(factor) && factor > 0)
    return factor;
  return static_cast<float>(100.0 * 10.0 / 0.79375);
}

float RecordLength(const std::string& text) {
  float x = 0;
  if (ParseSingle(text, x) != 0 || !std::isfinite(x)) return 0;
  return x * CatalogueLengthFactor();
}

}  // namespace

bool ReadSheetLinkField(const TDataSheet& sheet, int block, std::int16_t fieldMessage, std::string& value) {
  value.clear();
  if (block < 1 || block > kDataSheetLinks) return false;
  const TDataSheetLink link = GetDataSheetBlock(sheet, block);
  // The table's name comes from the drawing: only a plain file name is looked up.
  if (link.Modified || link.KeyField != "DBF" || link.KeyValue.empty() || !IsPlainTableName(link.TableName))
    return false;
  TTextLinkQuery q;
  InitTextLinkQuery(q);
  SetTextLinkSource(q, ReadConfigPath("PATHDBASE") + link.TableName, kTextLinkTable);
  SetTextLinkField(q, UpdateMessageText(fieldMessage));
  SetTextLinkKey(q, link.KeyValue);
  std::string out;
  if (PrepareTextLink(q) != 0 || ResolveTextLink(q, kTextLinkTextMax, out) != 0) return false;
  value = GetDelimitedField(out, q.Delimiter, 1);
  return true;
}

bool GetSheetLinkLengths(const TDataSheet& sheet, int block, float& width, float& height) {
  width = height = 0;
  std::string a, b;
  if (!ReadSheetLinkField(sheet, block, kRecordWidthField, a) || !ReadSheetLinkField(sheet, block, kRecordHeightField, b))
    return false;
  width = RecordLength(a);
  height = RecordLength(b);
  return true;
}

bool SheetLinkFixesSize(const TDataSheet& sheet, int block) {
  std::string flags;
  const std::string mark = UpdateMessageText(kSizeMark);
  return !mark.empty() && ReadSheetLinkField(sheet, block, kRecordFlagField, flags) &&
         flags.find(mark) != std::string::npos;
}

void WriteSheetLink(TEntityRecord& element, const TDataSheet& sheet, int n) {
  const int item = n == 2 ? 5 : n == 3 ? 32 : 2;
  const TDataSheetLink link = GetDataSheetBlock(sheet, n);
  const std::string name = LinkKindName(sheet, n);
  if (name.empty()) return;
  if (link.Modified) {
    if (DeleteEntityDbLink(element, name)) UpdateEntity(element);
    return;
  }
  if (!Changed(sheet, item)) return;
  TDbLink db;
  if (link.LinkType != 0) {
    db.table = TShortString(link.TableName.substr(0, kDbTableNameMax));
    db.extension = TShortString(link.KeyField.substr(0, kDbExtensionMax));
    db.type = static_cast<std::uint8_t>(link.LinkType);
    db.key = TShortString(link.KeyValue.substr(0, kDbKeyMax));
  } else {
    db.key = TShortString(GetDataSheetItemValue(sheet, item).substr(0, kDbKeyMax));
  }
  WriteEntityDbLink(element, db, name);
}

void SetWallWidth(TEntityRecord& wall, float w1) {
  const float w0 = wall.Bound.width;
  const float d = -SignWithin1(wall.ExCenter) * (w0 - w1) / 2;
  wall.Bound = OffsetAxis(wall.Bound, d);
  wall.Bound.width = w1;
  StoreWall(wall);
  for (TEntityRecord opening : WallItemsOf(wall, TEntityType::wallOpen)) {
    JournalEntityChanged(opening);
    const float keptWidth = opening.Bound.width;
    opening.Bound = OffsetAxis(opening.Bound, d);
    opening.Bound.width = keptWidth;
    opening.Depth = LimitedDepth(opening, opening.Depth, w1);
    UpdateEntity(opening);
  }
  RereadWall(wall);
  UpdateWallJunctions(wall, kUpdateWallJunctionsLevel, true, false);
  RereadWall(wall);
}

void UpdateWallFromSheet(TEntityRecord& wall, const TDataSheet& sheet) {
  RereadWall(wall);
  BeginUndoStep();
  JournalEntityChanged(wall);
  const float w0 = wall.Bound.width;
  float w1 = w0, w = 0;
  // A thickness the catalogue record fixes counts only together with a new record.
  if (ChangedNumber(sheet, 26, w) && w >= 0 && std::fabs(w - w0) > RelativeTolerance(w0, w) &&
      (Changed(sheet, 2) || !ElementInfoHasField(wall)))
    w1 = w;
  WriteSheetLink(wall, sheet, 1);
  WriteSheetLink(wall, sheet, 3);
  float e = 0;
  if (ReadLengthField(sheet, 8, e)) {
    wall.ExCenter = e;
  } else if (std::fabs(w1 - w0) > 1) {
    const float s = SignWithin1(wall.ExCenter);
    wall.ExCenter = (wall.ExCenter - s * w0 / 2) + s * w1 / 2;
  }
  StoreWall(wall);
  // The axis moves to the side of the ExCenter, so the face it names stays where it was.
  if (std::fabs(w1 - w0) > 0.000001F) SetWallWidth(wall, w1);
  const float height = wall.Bound.hite - wall.Bound.base;
  float x = 0;
  if (ChangedNumber(sheet, 10, x)) {
    wall.Bound.base = x;
    wall.Bound.hite = x + height;
  }
  if (ChangedNumber(sheet, 12, x)) wall.Bound.hite = wall.Bound.base + x;
  StoreWall(wall);
  EndUndoStep(Msg(kSheetUpdateLabel));
}

bool OpeningNeedsAnchor(const TEntityRecord& opening, const TDataSheet& sheet) {
  float w = 0, h = 0;
  double w0 = 0;
  // A newly chosen record that fixes the size brings its own width.
  if (opening.Kind >= 1 && opening.Kind <= kOpeningKindWindow && Changed(sheet, 2) &&
      !GetDataSheetItemValue(sheet, 2).empty() && SheetLinkFixesSize(sheet, 1) && GetSheetLinkLengths(sheet, 1, w, h) &&
      w > 0 && GetElementValue(kValueLength, opening, w0))
    return std::fabs(w - static_cast<float>(w0)) > RelativeTolerance(w, static_cast<float>(w0));
  if (!ChangedNumber(sheet, 18, w) || !GetElementValue(kValueLength, opening, w0)) return false;
  if (std::fabs(w - static_cast<float>(w0)) <= RelativeTolerance(w, static_cast<float>(w0))) return false;
  return Changed(sheet, 2) || !ElementInfoHasField(opening);
}

void SetOpeningValue(int code, TEntityRecord& opening, const TEntityRecord& wall, float v) {
  switch (code) {
    case kValueExCenter: opening.Depth = LimitedDepth(opening, v, wall.Bound.width); break;
    case kValueBase:
    case kValueWindowBase: opening.Bound.base = wall.Bound.base + v; break;
    case kValueTop: opening.Bound.hite = wall.Bound.base + v; break;
    case kValueFloorOffset: opening.FloorOffset = v; break;
    default: break;
  }
}

bool ResizeOpeningAtPoint(TEntityRecord& opening, const TEntityRecord& wall, const TVec3& point, float w) {
  const float wallStart = std::min(wall.Bound.back, wall.Bound.front);
  const float wallEnd = std::max(wall.Bound.back, wall.Bound.front);
  if (w > wallEnd - wallStart + RelativeTolerance(w, wallEnd - wallStart)) {
    ShowInfoMessage(Msg(kOpeningWiderThanWallMessage));
    return false;
  }
  const float a = AxisWorldToLocal(opening.Bound, point).y;
  float start = opening.Bound.back, end = opening.Bound.front;
  if (a >= end) {
    start = end - w;
  } else if (a > start) {
    end += (w - (end - start)) / 2;
    start = end - w;
  } else {
    end = start + w;
  }
  // Kept by its anchor, the opening may run past its wall's end: it is moved back inside.
  if (start < wallStart) {
    end += wallStart - start;
    start = wallStart;
  }
  if (end > wallEnd) {
    start -= end - wallEnd;
    end = wallEnd;
  }
  opening.Bound.back = start;
  opening.Bound.front = end;
  return true;
}

bool UpdateOpeningFromSheet(TEntityRecord& opening, const TDataSheet& sheet, bool usePoint, const TVec3& point) {
  TEntityRecord wall;
  if (!ReadEntity(opening, opening.addr) || !ReadOwnerWall(opening, wall)) return false;
  TEntityRecord next = opening;
  bool widthChanges = OpeningNeedsAnchor(opening, sheet);
  float width = 0;
  if (widthChanges) ChangedNumber(sheet, 18, width);
  bool written = true;
  if (opening.Kind >= 1 && opening.Kind <= kOpeningKindWindow) {
    const bool window = opening.Kind == kOpeningKindWindow;
    float b = 0, f = 0, h = 0, depth = 0;
    // A record chosen in the sheet that fixes the size gives width and height; else the record the
    // opening is linked to keeps its height; else the items (or the opening's own values) do.
    float recordWidth = 0, recordHeight = 0;
    const bool chosenRecord = !GetDataSheetItemValue(sheet, 2).empty() && SheetLinkFixesSize(sheet, 1) &&
                              GetSheetLinkLengths(sheet, 1, recordWidth, recordHeight);
    const bool fixedSize = chosenRecord || (ElementInfoHasField(opening) && !Changed(sheet, 12));
    bool ok = NumberOr(sheet, window ? 14 : 10, opening, window ? kValueWindowBase : kValueBase, b) &&
              NumberOr(sheet, 16, opening, kValueFloorOffset, f) && NumberOr(sheet, 8, opening, kValueExCenter, depth);
    if (ok) {
      if (chosenRecord) {
        h = recordHeight;
      } else if (fixedSize) {
        h = opening.Bound.hite - opening.Bound.base;
      } else {
        ok = NumberOr(sheet, 12, opening, kValueHeight, h);
      }
    }
    if (!ok) return false;
    if (chosenRecord) {
      double w0 = 0;
      GetElementValue(kValueLength, opening, w0);
      widthChanges = recordWidth > 0 && std::fabs(recordWidth - static_cast<float>(w0)) >
                                            RelativeTolerance(recordWidth, static_cast<float>(w0));
      width = recordWidth;
    }
    if (wall.Bound.curved != 0) width = ChordToArcLength(wall.Bound, width);
    const float top = window ? b + h : (fixedSize ? std::max(b, f) + h : b + h);
    if (widthChanges && usePoint && !ResizeOpeningAtPoint(next, wall, point, width)) written = false;
    if (written) {
      BeginUndoStep();
      JournalEntityChanged(wall);
      JournalEntityChanged(opening);
      SetOpeningValue(window ? kValueWindowBase : kValueBase, next, wall, b);
      SetOpeningValue(kValueTop, next, wall, top);
      SetOpeningValue(kValueFloorOffset, next, wall, f);
      SetOpeningValue(kValueExCenter, next, wall, depth);
      WriteSheetLink(next, sheet, 1);
      WriteSheetLink(next, sheet, 2);
      WriteSheetLink(next, sheet, 3);
      if (!window) {
        // Two leaves when the record's kind text says so.
        const std::string text = GetElementAttributeText(next, true, UpdateMessageText(2738));
        const std::int16_t kind = text.find(UpdateMessageText(5909)) != std::string::npos && !text.empty()
                                      ? kOpeningKindTwoLeaves
                                      : opening.Kind;
        next.Kind = kind;
      }
      UpdateEntity(next);
      EndUndoStep(Msg(kSheetUpdateLabel));
    }
  } else {
    if (wall.Bound.curved != 0) width = ChordToArcLength(wall.Bound, width);
    BeginUndoStep();
    JournalEntityChanged(wall);
    JournalEntityChanged(opening);
    if (widthChanges) {
      if (usePoint) {
        written = ResizeOpeningAtPoint(next, wall, point, width);
      } else {
        next.Bound.front = next.Bound.back + width;
      }
    }
    if (written) {
      WriteSheetLink(next, sheet, 1);
      WriteSheetLink(next, sheet, 3);
      double current = 0;
      float x = 0;
      if (ChangedNumber(sheet, 8, x)) next.Depth = LimitedDepth(next, x, wall.Bound.width);
      const float height = next.Bound.hite - next.Bound.base;
      if ((ChangedNumber(sheet, 10, x) || ChangedNumber(sheet, 14, x)) && GetElementValue(kValueBase, opening, current) &&
          std::fabs(x - static_cast<float>(current)) > RelativeTolerance(x, static_cast<float>(current))) {
        next.Bound.base = wall.Bound.base + x;
        next.Bound.hite = next.Bound.base + height;
      }
      if (ChangedNumber(sheet, 12, x)) next.Bound.hite = next.Bound.base + x;
      if (ChangedNumber(sheet, 16, x)) next.FloorOffset = x;
      UpdateEntity(next);
    }
    EndUndoStep(Msg(kSheetUpdateLabel));
  }
  if (written) opening = next;
  return written;
}

namespace {

constexpr int kRoomSlots = 4;
constexpr std::int16_t kNoLinkText = 3110;
constexpr std::int16_t kFieldFailedText = 6198;
constexpr std::int16_t kLinkedNameField = 6517;
// The order in which the label lines are laid out, top line first.
constexpr int kSlotOrder[kRoomSlots] = {4, 1, 2, 3};

// What one label line of a room becomes: whether it has a slot now, whether it gets a text and
// which, its text parameters and where it stands.
struct TRoomSlotPlan {
  bool exists = false;
  bool text = false;
  std::string value;
  TAttributeRecord slot;
  TSlotTextSettings settings;
  // 1 places the line at the label point itself. The slots keep no such byte, nor do the label
  // settings, so every line is stacked below the one before.
  std::uint8_t placement = 0;
};
using TRoomLabelPlan = std::array<TRoomSlotPlan, kRoomSlots>;

// The texts the editor shows for a line that was cleared or whose field does not evaluate.
bool IsNoTextMark(const std::string& v) {
  return v == UpdateMessageText(kNoLinkText) || v == UpdateMessageText(kFieldFailedText);
}

// Lines 1 and 4 name the room's component (item 2, link 1) and its further part (item 32, link 3).
void PlanLinkSlot(TRoomSlotPlan& p, const TDataSheet& sheet, int n) {
  const int item = n == 1 ? 2 : 32;
  if (!Changed(sheet, item)) {
    p.text = p.exists;
    p.value = p.slot.str.Str();
    return;
  }
  const std::string v = GetDataSheetItemValue(sheet, item);
  if (v.empty() || IsNoTextMark(v)) return;
  const TDataSheetLink link = GetDataSheetBlock(sheet, n == 1 ? 1 : 3);
  if (link.LinkType == 0) {
    p.value = v;
  } else if (n == 4) {
    p.value = link.KeyValue;
  } else if (!ReadSheetLinkField(sheet, 1, kLinkedNameField, p.value)) {
    p.value.clear();
  }
  p.text = p.exists || p.placement != 1;
}

// Lines 2 and 3 show the room's area and perimeter through the template of item 12 (18), whose
// evaluation item 14 (20) shows.
void PlanMeasureSlot(TRoomSlotPlan& p, const TDataSheet& sheet, const TEntityRecord& room, int n) {
  const std::string tmpl = GetDataSheetItemValue(sheet, n == 2 ? 12 : 18);
  const std::string shown = GetDataSheetItemValue(sheet, n == 2 ? 14 : 20);
  p.text = p.exists;
  p.value = p.slot.str.Str();
  if (!tmpl.empty() && !IsNoTextMark(shown)) {
    if (tmpl.find('{') == std::string::npos) {
      p.text = true;
      p.value = tmpl;
      return;
    }
    // Value 6 is the area and 7 the length, as every computed label reads them.
    float area = 0, length = 0;
    PolylineArea(room, area, true);
    PolylineLength(room, length, true);
    SetCalcConstant(6, area);
    SetCalcConstant(7, length);
    TShortString expanded;
    // A template that does not evaluate leaves the line as it was.
    if (ExpandComputedTextField(TShortString(tmpl), expanded) != kFieldExpanded) return;
    p.text = true;
    p.value = expanded.Str();
  } else if (!shown.empty() && shown == UpdateMessageText(kNoLinkText)) {
    p.text = false;
  }
}

void PlanRoomLabels(const TEntityRecord& room, const TDataSheet& sheet, TRoomLabelPlan& plan) {
  for (int n = 1; n <= kRoomSlots; ++n) {
    TRoomSlotPlan& p = plan[static_cast<std::size_t>(n - 1)];
    p = TRoomSlotPlan{};
    p.exists = GetComputedTextAttribute(room, n, p.slot) && p.slot.typ == kAttrDynamicString;
    GetComputedTextSettings(room, n, p.settings);
    if (n == 1 || n == 4) {
      PlanLinkSlot(p, sheet, n);
    } else {
      PlanMeasureSlot(p, sheet, room, n);
    }
    if (p.value.size() > static_cast<std::size_t>(kAttributeStringMax)) p.value.resize(kAttributeStringMax);
  }
}

TRoomSlotPlan& SlotPlan(TRoomLabelPlan& plan, int n) { return plan[static_cast<std::size_t>(n - 1)]; }

// A line's height times its spacing: how far the next line stands below it.
float LineStep(const TSlotTextSettings& settings) { return settings.height * settings.factor; }

// The way down from a line written at the angle.
TVec3 Below(float angle, float distance) {
  return TVec3{static_cast<float>(std::sin(angle) * distance), static_cast<float>(-std::cos(angle) * distance), 0};
}

TVec3 Plus(const TVec3& a, const TVec3& b) { return TVec3{a.x + b.x, a.y + b.y, a.z + b.z}; }

// The frame width of a line of text in the slot's parameters.
float LabelTextWidth(const std::string& text, const TSlotTextSettings& settings) {
  TEntityRecord record;
  InitEntityRecord(record, TEntityType::chars);
  record.txt = TShortString(text);
  InitTextStyle(record, 0);
  record.font = settings.font;
  record.slant = settings.slant;
  record.aspect = settings.aspect;
  record.start = TVec3{0, 0, 0};
  record.ang = 0;
  record.txtsiz = settings.height;
  UpdateTextWidth(record);
  TVec3 c1, c2, c3, c4;
  TextFrame(record, c1, c2, c3, c4);
  return static_cast<float>(std::hypot(c2.x - c1.x, c2.y - c1.y));
}

// The slot rewritten where it stands in the chain (its state and visibility kept), or created at
// the chain's end with the parameters it is given.
bool PutRoomSlot(TEntityAddress room, int n, const TRoomSlotPlan& p, const TVec3& position, float angle) {
  TEntityRecord e;
  if (!ReadEntity(e, room)) return false;
  TAttributeRecord slot;
  if (GetComputedTextAttribute(e, n, slot) && slot.typ == kAttrDynamicString) {
    slot.str = TShortString(p.value);
    slot.positn = position;
    return WriteAttribute(slot);
  }
  const TSlotTextSettings& t = p.settings;
  BuildComputedTextAttribute(slot, n, p.value, angle, e.color, position, t.font.View(), t.aspect, t.slant, t.height);
  if (!AddAttributeIn(slot, RecordStoreOf(e), e.attrHead, e.attrTail)) return false;
  return UpdateEntity(e);
}

// The label lines laid out from the label point, top line first.
void WriteRoomLabels(TEntityRecord& room, TRoomLabelPlan& plan, TVec3 labelPoint) {
  // A new line takes the angle of the label that is there.
  float angle = 0;
  for (int n : kSlotOrder) {
    if (!SlotPlan(plan, n).exists) continue;
    angle = SlotPlan(plan, n).slot.txtang;
    break;
  }
  bool moved = false;
  for (int n : kSlotOrder) {
    TRoomSlotPlan& p = SlotPlan(plan, n);
    if (p.text && p.exists) {
      TVec3 at = p.slot.positn;
      if (p.placement == 1) {
        at = labelPoint;
      } else if (moved) {
        at = Plus(labelPoint, Below(p.slot.txtang, LineStep(p.settings)));
      }
      labelPoint = at;
      PutRoomSlot(room.addr, n, p, at, p.slot.txtang);
    } else if (p.text) {
      p.settings.angle = angle;
      TVec3 at = labelPoint;
      if (p.placement != 1) {
        at = Plus(labelPoint, Below(angle, LineStep(p.settings)));
        moved = true;
      }
      labelPoint = at;
      PutRoomSlot(room.addr, n, p, at, angle);
    } else if (p.exists) {
      DeleteComputedTextAttribute(room.addr, n);
      if (p.placement != 1) moved = true;
    }
  }
  ReadEntity(room, room.addr);
}

// Where the label starts: the given point; else above the first line that is there; else the
// middle of the room's extents.
TVec3 RoomLabelPoint(const TEntityRecord& room, TRoomLabelPlan& plan, bool usePoint, const TVec3& point) {
  if (usePoint) return point;
  for (int n : kSlotOrder) {
    const TRoomSlotPlan& p = SlotPlan(plan, n);
    if (!p.exists || p.placement == 1) continue;
    return Plus(p.slot.positn, Below(p.slot.txtang, -p.settings.height));
  }
  TVec3 min{}, max{};
  EntityExtents(room, min, max);
  return MidPoint(min, max);
}

}  // namespace

void UpdateRoomPolylineFromSheet(TEntityRecord& polyline, const TDataSheet& sheet, bool usePoint, const TVec3& point) {
  const bool onLayer = !IsNilAddress(polyline.layer);
  if (onLayer) {
    BeginUndoStep();
    JournalEntityChanged(polyline);
  }
  WriteSheetLink(polyline, sheet, 1);
  WriteSheetLink(polyline, sheet, 3);
  // A hole keeps the labels it had as a room: only a room in the drawing is labelled.
  if (onLayer && ReadEntity(polyline, polyline.addr)) {
    TRoomLabelPlan plan;
    PlanRoomLabels(polyline, sheet, plan);
    WriteRoomLabels(polyline, plan, RoomLabelPoint(polyline, plan, usePoint, point));
  }
  if (onLayer) EndUndoStep(Msg(kSheetUpdateLabel));
}

bool RoomLabelsNeedPoint(const TEntityRecord& polyline, const TDataSheet& sheet) {
  if (IsNilAddress(polyline.layer)) return false;
  TRoomLabelPlan plan;
  PlanRoomLabels(polyline, sheet, plan);
  bool placed = false, stacked = false;
  for (const TRoomSlotPlan& p : plan) {
    placed = placed || (p.text && p.placement != 1);
    stacked = stacked || (p.exists && p.placement != 1);
  }
  return placed && !stacked;
}

void RoomUpdateLabelBox(const TEntityRecord& polyline, const TDataSheet& sheet, TVec3 (&box)[4], TVec3& offset) {
  TRoomLabelPlan plan;
  PlanRoomLabels(polyline, sheet, plan);
  float width = 0, height = 0;
  for (const TRoomSlotPlan& p : plan) {
    if (!p.text) continue;
    width = std::max(width, LabelTextWidth(p.value, p.settings));
    height += LineStep(p.settings);
  }
  box[0] = TVec3{0, 0, 0};
  box[1] = TVec3{width, 0, 0};
  box[2] = TVec3{width, height, 0};
  box[3] = TVec3{0, height, 0};
  offset = TVec3{0, height, 0};
}

namespace {

// Base and top of a slab or column, and the same heights for its holes.
void UpdatePolylineHeights(TEntityRecord& polyline, const TDataSheet& sheet) {
  float x = 0;
  bool changed = false;
  const float thickness = polyline.hite - polyline.base;
  if (ChangedNumber(sheet, 10, x)) {
    polyline.base = x;
    polyline.hite = x + thickness;
    changed = true;
  }
  if (ChangedNumber(sheet, 12, x)) {
    polyline.hite = polyline.base + x;
    changed = true;
  }
  UpdateEntity(polyline);
  if (!changed) return;
  TEntityAddress at = polyline.firstVoid;
  TRecordStore& store = RecordStoreOf(polyline);
  for (std::int32_t steps = TotalSlotCount(); steps > 0 && !IsNilAddress(at); --steps) {
    TEntityRecord hole;
    if (!ReadSubContour(hole, at, store)) break;
    hole.base = polyline.base;
    hole.hite = polyline.hite;
    WriteSubContour(hole);
    at = hole.next;
  }
}

}  // namespace

void UpdateSlabPolylineFromSheet(TEntityRecord& polyline, const TDataSheet& sheet) {
  if (IsNilAddress(polyline.layer)) {
    WriteSheetLink(polyline, sheet, 1);
    WriteSheetLink(polyline, sheet, 3);
    return;
  }
  BeginUndoStep();
  JournalEntityChanged(polyline);
  WriteSheetLink(polyline, sheet, 1);
  WriteSheetLink(polyline, sheet, 3);
  UpdatePolylineHeights(polyline, sheet);
  EndUndoStep(Msg(kSheetUpdateLabel));
}

namespace {

constexpr std::int16_t kCircularMark = 6040;
constexpr std::int16_t kColumnWidthField = 6033;
constexpr std::int16_t kColumnDepthField = 6041;

// The section a column's record gives: its code and its diameter (a) or its sides (a, b).
struct TSectionShape {
  int code = kColumnSectionNone;
  float a = 0, b = 0;
};

float SheetLinkLength(const TDataSheet& sheet, std::int16_t field) {
  std::string text;
  return ReadSheetLinkField(sheet, 1, field, text) ? RecordLength(text) : 0;
}

// The record of a column sheet's own link (block 1: the column's attribute of the kind of message
// 6018), read by its information text and sized as the columns command sizes a new column.
TSectionShape SectionShapeOf(const TDataSheet& sheet) {
  TSectionShape shape;
  std::string information;
  if (!ReadSheetLinkField(sheet, 1, kRecordFlagField, information)) return shape;
  shape.code = ColumnSectionCode(information);
  if (shape.code == kColumnSectionNone) return shape;
  shape.a = SheetLinkLength(sheet, kColumnWidthField);
  if (shape.code == kColumnSectionRectangular) shape.b = SheetLinkLength(sheet, kColumnDepthField);
  return shape;
}

bool SameShape(const TSectionShape& x, const TSectionShape& y) {
  return x.code == y.code && std::fabs(x.a - y.a) <= RelativeTolerance(x.a, y.a) &&
         (x.code == 1 || std::fabs(x.b - y.b) <= RelativeTolerance(x.b, y.b));
}

// The centre of the column's outline: between its first two points when it is round, between the
// first and third when it is straight.
bool SectionCentre(const TEntityRecord& polyline, TVec3& centre) {
  std::vector<TPathCursor> vertices;
  TRecordStore& store = RecordStoreOf(polyline);
  WalkPath(store, polyline.firstVertex, [&](const TPathCursor& c) {
    vertices.push_back(c);
    return vertices.size() < 3;
  });
  if (vertices.size() < 2) return false;
  const bool round = vertices[0].kind == kSegmentArc;
  const TVec3& far = round || vertices.size() < 3 ? vertices[1].pnt : vertices[2].pnt;
  centre = MidPoint(vertices[0].pnt, far);
  return true;
}

// The outline replaced by the shape's around the centre: a circle as two half-circle arcs, a
// rectangle as four sides.
bool ReplaceSectionOutline(TEntityRecord& polyline, const TSectionShape& shape, const TVec3& m) {
  TRecordStore& store = RecordStoreOf(polyline);
  std::vector<TPathCursor> outline;
  auto vertex = [&](double x, double y, bool arc) {
    TPathCursor c;
    InitPathCursor(c);
    c.store = &store;
    c.pnt = {static_cast<float>(m.x + x), static_cast<float>(m.y + y), m.z};
    c.kind = arc ? kSegmentArc : kSegmentStraight;
    c.bulge = arc ? 1.0F : 0.0F;  // tan(180° / 4): a half circle
    outline.push_back(c);
  };
  if (shape.code == 1) {
    const double r = shape.a / 2;
    vertex(r, 0, true);
    vertex(-r, 0, true);
  } else {
    const double x = shape.a / 2, y = shape.b / 2;
    vertex(-x, -y, false);
    vertex(x, -y, false);
    vertex(x, y, false);
    vertex(-x, y, false);
  }
  FreePathChain(store, polyline.firstVertex, polyline.lastVertex);
  for (TPathCursor& c : outline)
    if (!AppendPathVertexIn(c, polyline.firstVertex, polyline.lastVertex, store)) return false;
  polyline.pclos = true;
  return UpdateEntity(polyline);
}

}  // namespace

int ColumnSectionCode(std::string_view information) {
  const std::string sized = UpdateMessageText(kSizeMark), round = UpdateMessageText(kCircularMark);
  if (sized.empty() || information.find(sized) == std::string_view::npos) return kColumnSectionNone;
  return !round.empty() && information.find(round) != std::string_view::npos ? kColumnSectionRound
                                                                             : kColumnSectionRectangular;
}

void UpdateSectionPolylineFromSheet(TEntityRecord& polyline, const TDataSheet& sheet) {
  // The section before is that of the record the column is linked to now, as a fill of it reads
  // it; after the links are written it is the sheet's record when the link was chosen anew, none
  // when it was cleared, else the same.
  std::unique_ptr<TDataSheet> stored;
  TFieldFormatTable formats{};
  TSectionShape before;
  if (NewDataSheet(stored, &formats, 1)) {
    FillDataSheet(*stored, polyline);
    before = SectionShapeOf(*stored);
  }
  const TDataSheetLink link = GetDataSheetBlock(sheet, 1);
  const TSectionShape after = link.Modified != 0 ? TSectionShape{} : Changed(sheet, 2) ? SectionShapeOf(sheet) : before;
  TVec3 centre{};
  const bool reshaped = after.code != 0 && after.a > 0 && (after.code == 1 || after.b > 0) &&
                        (before.code == 0 || !SameShape(before, after)) && SectionCentre(polyline, centre);
  BeginUndoStep();
  JournalEntityChanged(polyline);
  WriteSheetLink(polyline, sheet, 1);
  WriteSheetLink(polyline, sheet, 3);
  UpdatePolylineHeights(polyline, sheet);
  if (reshaped) ReplaceSectionOutline(polyline, after, centre);
  EndUndoStep(Msg(kSheetUpdateLabel));
}

}  // namespace kv
