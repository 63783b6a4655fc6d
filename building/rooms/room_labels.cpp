/*
 * Lays out and writes the text lines of room labels, and edits the outlines and holes from which
 * their values are measured. A room is a closed polyline whose texts sit in attribute slots 1 to
 * 4: name, area, perimeter and component text. DefaultLabelSlots reads the slots or fills in
 * missing ones, RewriteLabelValues measures the room and renews the values, and PutSlot stores one
 * slot. Records in hand are copies and PutSlot works by address, so callers read the room again
 * before they draw it. A room is erased from the display before its record changes.
 */
#include "building/rooms/room_labels.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "annotation/fields/computed_fields.h"
#include "annotation/fields/text_slots.h"
#include "annotation/fonts/windows_font_attributes.h"
#include "annotation/text/text_settings.h"
#include "commands2d/holes/polyline_holes.h"
#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/access/extents.h"
#include "database/access/measure.h"
#include "database/access/picking.h"
#include "database/drawing/calculator.h"
#include "database/drawing/drawing_lengths.h"
#include "database/drawing/drawing_settings.h"
#include "database/layers/layers.h"
#include "database/layers/zone_layers.h"
#include "database/ports/display.h"
#include "database/records/child_records.h"
#include "database/records/entity_init.h"
#include "database/records/path_chains.h"
#include "database/records/sub_contours.h"
#include "database/records/text_records.h"
#include "database/regions/segment_chains.h"
#include "database/undo/entity_journal.h"
#include "database/undo/undo_journal.h"
#include "foundation/ports/engine.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/number_text.h"
#include "foundation/text/text_builders.h"
#include "walls/outline/outline_trace.h"

namespace kv {
namespace {
namespace room_labels {

constexpr std::int16_t kOneHoleMessage = Msg(6526);
constexpr std::int16_t kHolesMessage = Msg(6527);
constexpr std::int16_t kRoomLostMessage = Msg(1602);
constexpr std::int16_t kNoneOrOwnHolesMessage = Msg(5867);
constexpr std::int16_t kMeetsHoleMessage = Msg(6518);
constexpr std::int16_t kNotInsideMessage = Msg(6519);
// The selection set that must hold the room, and nothing else, while holes are added to it.
constexpr int kRoomSet = 9;
// Shorter names are padded to this length when the box around the name is measured.
constexpr int kNameMinLength = 8;

// Up from the base point by `offset`, turned by the angle.
TVec3 Raised(const TVec3& base, float angle, float offset) {
  // At angle 0 the point moves by offset along y, at a quarter turn by -offset along x. The angle
  // is in radians, and a negative offset moves the point down.
  return TVec3{base.x - std::sin(angle) * offset, base.y + std::cos(angle) * offset, base.z};
}

// The frame of the text in a line's parameters at the origin, angle 0.
void MeasureLine(const TShortString& text, const TLabelLineStyle& style, float height, TVec3 (&frame)[4]) {
  TEntityRecord record;
  InitEntityRecord(record, TEntityType::chars);
  record.txt = text;
  // Set before the font, slant and aspect, so that the line's own values are the ones measured.
  InitTextStyle(record, 0);
  record.font = style.font;
  record.slant = style.slant;
  record.aspect = style.aspect;
  record.start = TVec3{0, 0, 0};
  record.ang = 0;
  record.txtsiz = height;
  UpdateTextWidth(record);
  TextFrame(record, frame[0], frame[1], frame[2], frame[3]);
}

// Slot n of the room written from the record's text parameters with the text; the old slot goes.
bool PutSlot(TEntityAddress address, int n, const TAttributeRecord& from, const TShortString& text) {
  // Deleted before the room is read, so that the record has the ends of the attribute chain as
  // they now are. A room record the caller holds is out of date after this.
  DeleteComputedTextAttribute(address, n);
  TEntityRecord room;
  if (!ReadEntity(room, address)) return false;
  TAttributeRecord slot;
  BuildComputedTextAttribute(slot, n, text.View(), from.txtang, room.color, from.positn, from.font.View(),
                             from.txtaspect, from.txtslant, from.txtsize);
  // Visibility and state are copied by hand because the builder has no arguments for them. The
  // colour comes from the room, not from the given record.
  slot.visible = from.visible;
  slot.state = from.state;
  if (!AddAttributeIn(slot, RecordStoreOf(room), room.attrHead, room.attrTail)) return false;
  // The new slot may have changed attrHead and attrTail in the record, so the room must be stored
  // as well.
  return UpdateEntity(room);
}

// The mean of the vertices, not the centre of the area: the square (0,0), (4,0), (4,4), (0,4)
// gives (2,2). A room without vertices gives the origin.
TVec3 VertexMean(const TEntityRecord& room) {
  TVec3 sum{0, 0, 0};
  int n = 0;
  WalkPath(RecordStoreOf(room), room.firstVertex, [&](const TPathCursor& c) {
    sum.x += c.pnt.x;
    sum.y += c.pnt.y;
    sum.z += c.pnt.z;
    ++n;
    return true;
  });
  if (n == 0) return sum;
  return TVec3{sum.x / n, sum.y / n, sum.z / n};
}

// The filter over the current layer for the outline search.
void CurrentLayerFilter(TEntityFilter& filter) {
  InitEntityFilter(filter);
  // Takes the layer that is current at the call, so the caller must activate the wanted one first.
  SetFilterLayer(filter, DrawingSettings().CurrentLayer());
}

void MeasureRoom(const TEntityRecord& room, float& area, float& perimeter) {
  area = 0;
  perimeter = 0;
  PolylineArea(room, area, true);
  PolylineLength(room, perimeter, true);
}

}  // namespace room_labels
}  // namespace

// Must be called while the record and its path still match what is on the display.
void EraseRoom(const TEntityRecord& room) { EditDisplayPort().DrawEntity(room, kDrawErase); }
void DrawRoom(const TEntityRecord& room) { EditDisplayPort().DrawEntity(room, kDrawDraw); }

// Puts the number behind the bar, then drops the part from the opening brace to the bar, and the
// closing brace. With the number text 12.5, "{A|} m2" becomes "{A|12.5} m2" and then "12.5 m2". A
// template without a bar comes back unchanged, braces included.
TShortString FillLabelTemplate(const TShortString& labelTemplate, bool area, float value) {
  std::string text(labelTemplate.View());
  const std::size_t bar = text.find('|');
  if (bar == std::string::npos) return labelTemplate;
  TShortString number;
  if (area) {
    FormatCurrentArea(number, value);
  } else {
    FormatCurrentLength(number, value);
  }
  // Inserting behind the bar leaves the index `bar` valid for the erase below.
  text.insert(bar + 1, number.View());
  const std::size_t open = text.find('{');
  if (open != std::string::npos && open < bar) text.erase(open, bar + 1 - open);
  // Searched only after the erase, which shifts the text.
  const std::size_t close = text.find('}');
  if (close != std::string::npos) text.erase(close, 1);
  if (text.size() > static_cast<std::size_t>(kShortStringMax)) text.resize(kShortStringMax);
  return TShortString(text);
}

// The box is as wide as the widest line that is on and as high as those lines stacked, with its
// lower left corner at the origin and the corners running counterclockwise.
void RoomLabelBox(const RoomLabelSettings& s, const TLabelTexts& lines, TVec3 (&box)[4]) {
  using namespace room_labels;
  float width = 0, stacked = 0;
  for (const int line : {4, 1, 2, 3}) {
    if (!LabelLineOn(s, line)) continue;
    const TLabelLineStyle& style = LabelLineStyle(s, line);
    // The extra spacing is added to the text height itself, just as WriteRoomLabel does, so the
    // box fits the label written later.
    const float height = style.height + s.extraSpacing;
    TVec3 frame[4];
    MeasureLine(lines[line - 1], style, height, frame);
    width = std::max(width, static_cast<float>(std::hypot(frame[1].x - frame[0].x, frame[1].y - frame[0].y)));
    stacked += line == 3 ? height : height * style.factor;
  }
  box[0] = TVec3{0, 0, 0};
  box[1] = TVec3{width, 0, 0};
  box[2] = TVec3{width, stacked, 0};
  box[3] = TVec3{0, stacked, 0};
}

void ApplyLabelTextStyles(TEntityRecord& room) {
  room.WinFontFlag = 0;
  for (const int kind : {4, 5, 6}) {
    TTextSettings settings;
    ReadTextSettings(kind, settings);
    // The face name may fill its array without a closing zero, so its length is bounded by the
    // array size.
    WriteRoomTextStyleAttributes(room, kind, settings.WinFont, settings.StyleName.View(),
                                 std::string_view(settings.LogFont.faceName, strnlen(settings.LogFont.faceName, sizeof settings.LogFont.faceName)), settings.LogFont);
    ReadEntity(room, room.addr);
    // Each kind has its own bit: 4 sets 1, 5 sets 2 and 6 sets 4.
    if (settings.WinFont) room.WinFontFlag = static_cast<std::uint8_t>(room.WinFontFlag | (1 << (kind - 4)));
  }
  UpdateEntity(room);
}

// Builds the label upwards from point, which is the base of the lowest line. The texts in lines
// must be final, as they are stored without filling any template. A room that cannot be read, or
// lies on a hidden layer that is not the current one, is left alone.
bool WriteRoomLabel(TEntityAddress address, const RoomLabelSettings& s, const TLabelTexts& lines, float angle,
                    const TVec3& point) {
  using namespace room_labels;
  TEntityRecord room;
  if (!RoomOnVisibleLayer(room, address)) return false;
  EraseRoom(room);
  ApplyLabelTextStyles(room);
  // From the bottom line to the top, since each offset builds on the one before.
  static constexpr int kOrder[kLabelLines] = {3, 2, 1, 4};
  float offset = 0;
  for (int i = 0; i < kLabelLines; ++i) {
    const int line = kOrder[i];
    if (!LabelLineOn(s, line)) {
      DeleteComputedTextAttribute(address, line);
      continue;
    }
    const TLabelLineStyle& style = LabelLineStyle(s, line);
    TAttributeRecord slot;
    // Text and colour are placeholders here: PutSlot takes the text as its own argument and the
    // colour from the room.
    BuildComputedTextAttribute(slot, line, "", angle, 0, Raised(point, angle, offset), style.font.View(),
                               style.aspect, style.slant, style.height + s.extraSpacing);
    PutSlot(address, line, slot, lines[line - 1]);
    if (i + 1 < kLabelLines) {
      const TLabelLineStyle& next = LabelLineStyle(s, kOrder[i + 1]);
      offset += (next.height + s.extraSpacing) * next.factor;
    }
  }
  if (ReadEntity(room, address)) DrawRoom(room);
  return true;
}

// Gives the caller a usable record for each of the four slots without changing the room. A slot
// the room has is read as stored; a missing one is built with empty text and angle 0, and present
// tells which is which.
void DefaultLabelSlots(const TEntityRecord& room, float spacing, float line4Height, float valueHeight,
                       float line1Height, TAttributeRecord (&slots)[kLabelLines], bool (&present)[kLabelLines]) {
  TVec3 min{}, max{};
  ExtendExtents(room, min, max, true);
  // The centre of the room's extents serves until a stored slot gives a better place.
  TVec3 at{(min.x + max.x) / 2, (min.y + max.y) / 2, (min.z + max.z) / 2};
  for (int n = 1; n <= kLabelLines; ++n) {
    TAttributeRecord& slot = slots[n - 1];
    present[n - 1] = GetComputedTextAttribute(room, n, slot);
    if (present[n - 1]) {
      // Missing slots that follow are placed below this one.
      at = slot.positn;
      continue;
    }
    float height = line1Height + spacing;
    if (n == 2 || n == 3) height = valueHeight + spacing;
    if (n == 4) height = line4Height + spacing;
    // With slot 1 stored at y = 10, value height 0.2 and spacing 0.05, missing slots 2 and 3 land
    // at 9.75 and 9.5.
    if (n != 1) at.y -= height;
    TSlotTextSettings settings;
    GetComputedTextSettings(room, n, settings);
    BuildComputedTextAttribute(slot, n, "", 0, room.color, at, settings.font.View(), settings.aspect, settings.slant,
                               height);
  }
}

// The slots must have been read from the room beforehand: slots 1 and 4 get back the text held in
// them, while 2 and 3 get freshly expanded values. All four are written, including those the room
// did not have.
void RewriteLabelValues(TEntityRecord& room, const TAttributeRecord (&slots)[kLabelLines],
                        const TShortString& areaTemplate, const TShortString& perimeterTemplate) {
  using namespace room_labels;
  float area = 0, perimeter = 0;
  MeasureRoom(room, area, perimeter);
  // Set before the templates are expanded, so that a template using these constants gets the
  // values of this room and not of the one before.
  SetCalcConstant(6, area);
  SetCalcConstant(7, perimeter);
  TShortString areaText, perimeterText;
  ExpandComputedTextField(areaTemplate, areaText);
  ExpandComputedTextField(perimeterTemplate, perimeterText);
  for (int n = 1; n <= kLabelLines; ++n) {
    const TShortString text = n == 2 ? areaText : n == 3 ? perimeterText : slots[n - 1].str;
    PutSlot(room.addr, n, slots[n - 1], text);
  }
  ReadEntity(room, room.addr);
}

namespace {
namespace room_labels {

// One room of the update; false when it stays as it was.
bool UpdateRoom(const RoomLabelSettings& s, TEntityRecord& room) {
  // Works in two halves: the new outline is traced first, and only when that succeeds is the room
  // journalled, restyled and given the new path. A failed trace thus leaves the room as it was,
  // though the current layer has changed.
  const float spacing = s.extraSpacing;
  if (!ActivateCurrentZoneLayer(LayerKindCON())) return false;
  TEntityFilter filter;
  CurrentLayerFilter(filter);
  TAttributeRecord slots[kLabelLines];
  bool present[kLabelLines];
  DefaultLabelSlots(room, spacing, s.component.height, s.values.height, s.name.height, slots, present);
  TVec3 search = slots[0].positn;
  // The tracing must start inside the room. A name placed outside the outline or on its edge gives
  // way to the mean of the vertices.
  if (ClassifyPointInPolyline(room, search, false) <= 0) search = VertexMean(room);
  // Switched only after the filter is built: the filter takes the layer active before, while the
  // new outline goes on this one.
  if (!ActivateCurrentZoneLayer(LayerKindROM())) return false;
  const TEntityAddress layer = DrawingSettings().CurrentLayer();
  TEntityRecord traced;
  float length = 0, area = 0;
  if (!CreateOutline(s.method, search, filter, length, area, layer, traced, DrawingSettings().DefaultBase(),
                     DrawingSettings().DefaultHeight())) {
    return false;
  }
  CloseLayerGroup(layer);
  JournalEntityBeforeChange(room);
  EraseRoom(room);

  DefaultLabelSlots(room, spacing, s.component.height, s.values.height, s.name.height, slots, present);
  static constexpr int kOrder[kLabelLines] = {4, 1, 2, 3};
  TAttributeRecord& top = slots[3];
  const float angle = top.txtang;
  TVec3 at = top.positn;
  for (int i = 0; i < kLabelLines; ++i) {
    const int line = kOrder[i];
    TAttributeRecord& slot = slots[line - 1];
    const TLabelLineStyle& style = LabelLineStyle(s, line);
    slot.font = style.font;
    slot.txtsize = style.height + spacing;
    slot.txtslant = style.slant;
    slot.txtaspect = style.aspect;
    if (i > 0) {
      const TLabelLineStyle& above = LabelLineStyle(s, kOrder[i - 1]);
      if (LabelLineOn(s, line)) at = Raised(at, angle, -(above.height + spacing) * above.factor);
    }
    slot.positn = at;
    // A line that is off stays in the room as an invisible slot and keeps its text, whereas
    // WriteRoomLabel deletes it.
    slot.visible = LabelLineOn(s, line) ? 1 : 0;
  }

  // The room keeps its address, attributes and holes; only its path changes. The traced polyline
  // is unlinked from the path before it goes, and the room's old path is freed once, after the room
  // was journalled.
  TEntityAddress oldHead = room.firstVertex, oldTail = room.lastVertex;
  room.firstVertex = traced.firstVertex;
  room.lastVertex = traced.lastVertex;
  room.pclos = true;
  UpdateEntity(room);
  SetNilAddress(traced.firstVertex);
  SetNilAddress(traced.lastVertex);
  UpdateEntity(traced);
  DeleteEntity(traced);
  FreePathChain(RecordStoreOf(room), oldHead, oldTail);
  ReadEntity(room, room.addr);

  float perimeter = 0, net = 0;
  MeasureRoom(room, net, perimeter);
  ShowLengthAndArea(perimeter, net);
  // Comes after the path was exchanged, so the area and perimeter texts are those of the new
  // outline.
  RewriteLabelValues(room, slots, s.areaTemplate, s.perimeterTemplate);
  DrawRoom(room);
  return true;
}

}  // namespace room_labels
}  // namespace

// The rooms are listed before the first update, because UpdateRoom creates and deletes polylines
// while it works. One undo step spans the whole loop, so a single Undo takes back every room
// updated.
int UpdateRooms(const RoomLabelSettings& s, TEntityFilter& selection) {
  std::vector<TEntityAddress> rooms;
  TEntityRecord r;
  for (TEntityAddress at = FirstFilteredEntity(selection); !IsNilAddress(at) && ReadEntity(r, at);
       at = NextFilteredEntity(r, selection)) {
    // Only polylines with Typ 1 are treated as rooms; the rest of the selection is passed over.
    if (r.type == TEntityType::polyline && r.Typ == 1) rooms.push_back(at);
  }
  int updated = 0;
  BeginUndoStep();
  for (const TEntityAddress at : rooms) {
    if (!ReadEntity(r, at)) continue;
    if (room_labels::UpdateRoom(s, r)) ++updated;
  }
  EndUndoStep(kUpdateRoomsLabel);
  return updated;
}

void NameLineBox(const RoomLabelSettings& s, const TShortString& name, TVec3 (&box)[4]) {
  std::string text = LabelLineOn(s, 1) ? std::string(name.View()) : std::string();
  // "Hall" gets four blanks, and a name line that is off is measured as eight blanks, so the box
  // does not collapse to nothing.
  if (text.size() < static_cast<std::size_t>(room_labels::kNameMinLength)) text.resize(room_labels::kNameMinLength, ' ');
  const float height = s.name.height + s.extraSpacing;
  TEntityRecord record;
  InitEntityRecord(record, TEntityType::chars);
  record.txt = TShortString(text);
  InitTextStyle(record, 0);
  // The style strips trailing blanks; the padding counts for the width.
  record.txt = TShortString(text);
  record.font = s.name.font;
  record.slant = s.name.slant;
  record.aspect = s.name.aspect;
  record.start = TVec3{0, 0, 0};
  record.ang = 0;
  record.txtsiz = height;
  record.base = DrawingSettings().DefaultBase();
  record.hite = DrawingSettings().DefaultHeight();
  UpdateTextWidth(record);
  TextFrame(record, box[0], box[1], box[2], box[3]);
  // The upper corners are put at the full text height above the lower ones, in place of those from
  // the text frame.
  box[2] = TVec3{box[1].x, box[1].y + height, box[1].z};
  box[3] = TVec3{box[0].x, box[0].y + height, box[0].z};
}

// Replaces the room's outline by the box of its name line, set at point. The holes go with the old
// outline, and of the label only the name comes back, if its line is on.
bool FrameRoomAroundName(TEntityRecord& room, const RoomLabelSettings& s, const TVec3& point,
                         const TShortString& name) {
  TVec3 box[4];
  NameLineBox(s, name, box);
  // Journalled before the holes and the path are freed, while the record still leads to them.
  JournalEntityBeforeChange(room);
  EraseRoom(room);
  FreeSubContours(room);
  TRecordStore& store = RecordStoreOf(room);
  FreePathChain(store, room.firstVertex, room.lastVertex);
  room.base = DrawingSettings().DefaultBase();
  room.hite = DrawingSettings().DefaultHeight();
  room.pclos = true;
  for (const TVec3& corner : box) {
    TPathCursor v;
    InitPathCursor(v);
    v.store = &store;
    v.pnt = TVec3{point.x + corner.x, point.y + corner.y, room.base};
    if (!AppendPathVertexIn(v, room.firstVertex, room.lastVertex, store)) break;
  }
  // Must be stored before the slots change, since PutSlot reads the room by its address and would
  // otherwise work on the old record.
  if (!UpdateEntity(room)) return false;
  for (int n = 1; n <= kLabelLines; ++n) DeleteComputedTextAttribute(room.addr, n);
  if (LabelLineOn(s, 1)) {
    TAttributeRecord slot;
    BuildComputedTextAttribute(slot, 1, "", 0, room.color, point, s.name.font.View(), s.name.aspect, s.name.slant,
                               s.name.height + s.extraSpacing);
    room_labels::PutSlot(room.addr, 1, slot, name);
  }
  ReadEntity(room, room.addr);
  DrawRoom(room);
  return true;
}

// Checks each selected polyline and makes the accepted ones holes of the room, by taking them over
// whole or by copying their path. A refused polyline is skipped and the rest go on; the result
// counts the holes made.
int AddHolesFromSelection(TEntityRecord& room, TEntityFilter& selection, bool allWhole) {
  using namespace room_labels;
  TEntityRecord only;
  if (!SingleMember(kRoomSet, only) || !SameAddress(only.addr, room.addr)) {
    ShowInfoMessage(kRoomLostMessage);
    return 0;
  }
  // Narrows the caller's own filter, which stays narrowed after the call.
  FilterAllowType(selection, static_cast<int>(TEntityType::polyline));
  // Taken first: a room that becomes a hole leaves the drawing, and with it the filter's walk.
  std::vector<TEntityAddress> members;
  TEntityRecord q;
  for (TEntityAddress at = FirstFilteredEntity(selection); !IsNilAddress(at) && ReadEntity(q, at);
       at = NextFilteredEntity(q, selection)) {
    members.push_back(at);
  }
  if (members.empty()) {
    ShowInfoMessage(kNoneOrOwnHolesMessage);
    return 0;
  }
  int count = 0;
  bool journalled = false;
  for (const TEntityAddress at : members) {
    // A break by the user stops before the next polyline; the holes already made stay and are
    // counted.
    if (BreakPort().CheckBreak() != kBreakNone) break;
    // The room is read again on each pass because the hole before it changed the stored record.
    if (!ReadEntity(q, at) || !ReadEntity(room, room.addr)) continue;
    if (SameAddress(q.addr, room.addr)) continue;
    // A polyline with holes of its own cannot become a hole.
    if (!IsNilAddress(q.firstVoid)) {
      ShowInfoMessage(kNoneOrOwnHolesMessage);
      continue;
    }
    if (HoleMatches(room.addr, q.addr) == kHoleAlreadyThere) {
      ShowInfoMessage(kMeetsHoleMessage);
      continue;
    }
    if (CheckHolePlacement(room.addr, q.addr) != 0) {
      ShowInfoMessage(kNotInsideMessage);
      continue;
    }
    // Whole means that the polyline itself leaves the drawing and turns into the hole; otherwise
    // it stays and only its path is copied. Polylines with Typ 1 are taken whole even without
    // allWhole.
    const bool whole = allWhole || q.Typ == 1;
    // Taking a polyline whole deletes it, so its layer must be editable. A copy needs no such
    // permission.
    if (whole && !IsLayerEditableFor(q.layer)) continue;
    // Done once, just before the first change, so a run in which no polyline passes the checks
    // neither journals nor erases the room.
    if (!journalled) {
      EraseRoom(room);
      JournalEntityBeforeChange(room);
      journalled = true;
    }
    TEntityRecord sub;
    if (!AddSubContour(room, sub)) break;
    if (whole) {
      // Must come before the path and attributes are handed over, while the record still has them.
      JournalEntityDeletion(q);
      EraseRoom(q);
      sub.firstVertex = q.firstVertex;
      sub.lastVertex = q.lastVertex;
      sub.attrHead = q.attrHead;
      sub.attrTail = q.attrTail;
      sub.index = q.index;
      sub.Typ = q.Typ;
      sub.pclos = true;
      WriteSubContour(sub);
      // The hole owns the path and the attributes now: the room's record goes without them.
      SetNilAddress(q.firstVertex);
      SetNilAddress(q.lastVertex);
      SetNilAddress(q.attrHead);
      SetNilAddress(q.attrTail);
      UpdateEntity(q);
      DeleteEntity(q);
    } else {
      TRecordStore& store = RecordStoreOf(room);
      // Copied from the polyline's store to the room's, as the hole must own a path of its own.
      CopyPathChain(q.firstVertex, q.lastVertex, sub.firstVertex, sub.lastVertex, RecordStoreOf(q), store);
      sub.pclos = true;
      WriteSubContour(sub);
    }
    ++count;
  }
  ReadEntity(room, room.addr);
  // Drawn again only if it was erased above.
  if (journalled) DrawRoom(room);
  return count;
}

// Shows nothing for 0. One hole has its own message; for more, the number is put before a common
// text.
void ShowRoomHoleCount(int count) {
  if (count == 1) {
    ShowInfoMessage(room_labels::kOneHoleMessage);
  } else if (count > 1) {
    TShortString text = IntToText(count);
    AppendMessageText(text, kShortStringMax, room_labels::kHolesMessage);
    ShowInfoText(text.View());
  }
}

bool RemoveRoomHole(TEntityRecord& room, const TVec3& point, const RoomLabelSettings& s) {
  TEntityRecord hole;
  if (!ReadEntity(room, room.addr) || !FindHoleNear(room, point, hole)) {
    ShowInfoMessage(kNoHoleNearMessage);
    return false;
  }
  // A hole with attributes still carries the texts that AddHolesFromSelection moved over from a
  // polyline taken whole, so it is detached instead of simply removed.
  if (!IsNilAddress(hole.attrHead)) {
    JournalEntityBeforeChange(room);
    DetachHole(room, hole, true, 0, false);
  } else {
    RemoveHole(room, hole, true);
  }
  ShowInfoMessage(kHoleRemovedMessage);
  ReadEntity(room, room.addr);
  TAttributeRecord slots[kLabelLines];
  bool present[kLabelLines];
  // Read after the hole is gone, so that the name and component text are kept and the area is
  // measured without that hole.
  DefaultLabelSlots(room, s.extraSpacing, s.component.height, s.values.height, s.name.height, slots, present);
  RewriteLabelValues(room, slots, s.areaTemplate, s.perimeterTemplate);
  DrawRoom(room);
  return true;
}

// Looks only for polylines on the current zone's room layer and accepts only a closed one. On
// failure room keeps its old content, but the current layer may have changed.
bool PickRoomAt(const TVec3& point, TEntityRecord& room) {
  if (!ActivateCurrentZoneLayer(LayerKindROM())) return false;
  TEntityFilter filter;
  room_labels::CurrentLayerFilter(filter);
  FilterAllowType(filter, static_cast<int>(TEntityType::polyline));
  TDrawingSettings& settings = DrawingSettings();
  const std::uint8_t hatching = settings.Byte(settings_at::kHatchingSwitch);
  // Hatching is switched off just for the pick and put back before the result is looked at, so
  // each return below leaves the setting as it was.
  settings.SetByte(settings_at::kHatchingSwitch, 0);
  TEntityRecord found;
  const bool picked = PickNearestEntity(found, point, filter, false);
  settings.SetByte(settings_at::kHatchingSwitch, hatching);
  if (!picked || found.type != TEntityType::polyline || !found.pclos) return false;
  room = found;
  return true;
}

bool RoomOnVisibleLayer(TEntityRecord& room, TEntityAddress address) {
  TEntityRecord r;
  if (!ReadEntity(r, address)) return false;
  // The current layer passes without a look at its visibility.
  if (!SameAddress(r.layer, DrawingSettings().CurrentLayer()) && !IsLayerVisible(r.layer)) return false;
  // Assigned only on success, so a caller's record stays as it was when the answer is false.
  room = r;
  return true;
}

}  // namespace kv
