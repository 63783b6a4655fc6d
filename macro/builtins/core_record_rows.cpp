// The machine's own rows on layers and entity records: finding and making layers, their
// visibility and group words, entity records built, added, moved, drawn, marked and reordered,
// and the filters' skip and crossing switches.
//
// Nothing a macro hands over is trusted: an entity must read back as one of the drawing's
// (VmIsDrawingEntity, VmIsWritableEntity for a row that writes it), a layer must be one of the
// drawing's list, and a record that fails answers as nil does.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "database/access/display_context.h"
#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/view_state.h"
#include "database/layers/layers.h"
#include "database/ports/display.h"
#include "database/records/attributes.h"
#include "database/records/child_records.h"
#include "database/records/entity_copy.h"
#include "database/records/entity_init.h"
#include "database/records/entity_io.h"
#include "database/records/entity_layout.h"
#include "database/records/entity_transform.h"
#include "database/records/text_records.h"
#include "database/store/record_store.h"
#include "display/pipeline/display_context.h"
#include "display/pipeline/redraw.h"
#include "engine/feedback/cursor.h"
#include "engine/feedback/highlight.h"
#include "annotation/dimensions/linear_dimensions.h"
#include "database/access/extents.h"
#include "geometry/angles.h"
#include "geometry/construction.h"
#include "geometry/grid_frame.h"
#include "geometry/lines.h"
#include "geometry/matrices.h"
#include "foundation/text/message_file.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/short_string.h"
#include "macro/builtins/builtin_tables.h"
#include "macro/builtins/core_row_access.h"
#include "macro/records/entity_image.h"
#include "macro/vm/vm_entity_rows.h"
#include "macro/vm/vm_layer_rows.h"
#include "macro/vm/vm_machine.h"
#include "macro/vm/vm_memory.h"

namespace kv {
namespace core_rows {

// ---- Entity images ----------------------------------------------------------------------------

bool TakeEntityImage(std::int32_t at, TEntityRecord& image) {
  // A false return means an address fault, which ReadBytes has already reported. Bytes that can be
  // read but do not decode are no fault: the record is reset to its defaults and the answer is
  // still true, so a caller must check what the image names before it relies on it.
  TEntityImageBytes bytes;
  if (!ReadBytes(bytes, at, kEntityImageSize)) return false;
  if (!DecodeEntityImage(bytes, image)) image = TEntityRecord{};
  return true;
}

// The image is encoded in full first and then goes out in a single write. Callers that merely
// refresh the macro's copy may ignore the result, because WriteBytes raises the address fault
// itself.
bool PutEntityImage(std::int32_t at, const TEntityRecord& record) {
  TEntityImageBytes bytes;
  EncodeEntityImage(record, bytes);
  return WriteBytes(bytes, at, kEntityImageSize);
}

// The image names the stored entity and carries the chains and links the store has for it: a
// forged address or anchor must never make a write land on another entity's records.
bool AnchorsAsStored(TEntityRecord image, TEntityRecord stored) {
  // Type, layer and both ends of the attribute chain are compared first, the type's further
  // anchors pair by pair below. The neighbours next and prev are not among the fields named here;
  // UpdateBypassingLayer takes those from the stored record.
  if (image.type != stored.type || !SameAddress(image.layer, stored.layer) ||
      !SameAddress(image.attrHead, stored.attrHead) || !SameAddress(image.attrTail, stored.attrTail))
    return false;
  // The arrays receive pointers into the two records, which are passed by value so that the
  // pointers refer to local copies. The counts must agree before the pairs are compared, or the
  // loop would follow an entry of b that was not filled.
  TEntityAddress* a[8];
  TEntityAddress* b[8];
  const int n = EntityImageAnchors(image, a);
  if (EntityImageAnchors(stored, b) != n) return false;
  for (int i = 0; i < n; ++i)
    if (!SameAddress(*a[i], *b[i])) return false;
  return true;
}

namespace {

inline constexpr std::int16_t kNotAddedMessage = Msg(1469);
inline constexpr std::int16_t kAttributePrefixMessage = Msg(2155);
// Thirty tails of 8 characters make 240, so the list ends on a whole tail and still fits the 255
// characters of a short string.
inline constexpr int kAttributeListMax = 240;
inline constexpr std::int16_t kNotATextMessage = Msg(1476);

// ---- Layers -------------------------------------------------------------------------------------

std::string UpperPadded(std::string_view text) {
  // Both sides of a name comparison pass through here: cut or padded to the same width and put in
  // upper case. So "l1" from a macro equals a stored "L1" followed by blanks.
  std::string s(text.substr(0, kLayerNameSize));
  s.resize(kLayerNameSize, ' ');
  TShortString t;
  AssignShortString(t, kLayerNameSize, s);
  UpperCaseOem(t);
  return std::string(t.View());
}

// Follows the layer chain from the drawing's first layer and hands back the address of the first
// one whose name matches. Without a match the answer is false and the macro's variable keeps its
// value.
void FindLayer() {
  std::int32_t varAt = 0;
  TStrArg arg;
  TShortString text;
  // Arguments come off in the reverse of the order they were pushed: the variable's address lies
  // on top, the three entries of the string below it. When a pop or the read fails, the row ends
  // with nothing pushed.
  if (!VmPopAddress(varAt) || !PopStr(arg) || !ReadStr(arg, text)) return;
  const std::string wanted = UpperPadded(text.View());
  TEntityAddress at = DrawingState().firstLayer;
  TLayerRecord layer;
  // One step more than the layer count is allowed, and a negative count is taken as 0. With 3
  // layers at most 4 records are read, so a chain that loops back on itself ends in false and not
  // in an endless walk.
  const std::int32_t limit = std::max<std::int32_t>(DrawingState().layerCount, 0) + 1;
  for (std::int32_t i = 0; i < limit && !IsNilAddress(at) && ReadLayer(at, layer); ++i) {
    if (UpperPadded({layer.name, kLayerNameSize}) == wanted) {
      // The variable is written before the answer is pushed, so a bad address stops the macro with
      // no answer left on the stack.
      if (!VmWriteInt32(varAt, VmAddressValue(at))) {
        VmError(kVmAddressMessage);
        return;
      }
      VmPushBoolean(true);
      return;
    }
    at = layer.next;
  }
  VmPushBoolean(false);
}

// Makes a layer under the given name that takes its colour, grid, snap, angle and group settings
// from the current layer, then hands back its address.
void MakeLayer() {
  std::int32_t varAt = 0;
  TStrArg arg;
  TShortString text;
  if (!VmPopAddress(varAt) || !PopStr(arg) || !ReadStr(arg, text)) return;
  // The variable is checked before CreateLayer runs. Later would be too late: the drawing would
  // already have a layer whose address the macro could not receive.
  if (!VmRangeValid(varAt, 4)) {
    VmError(kVmAddressMessage);
    return;
  }
  TLayerRecord current;
  const bool haveCurrent = ReadCurrentLayer(current);
  TLayerRecord layer;
  if (CreateLayer(layer) != kCreateLayerOk) {
    VmPushBoolean(false);
    return;
  }
  // The name field has a fixed width and no terminator, so it is blanked first and then takes at
  // most kLayerNameSize characters. The case is kept as given, since FindLayer folds both sides
  // when it compares.
  std::fill_n(layer.name, kLayerNameSize, ' ');
  std::copy_n(text.ch, std::min<int>(text.len, kLayerNameSize), layer.name);
  layer.Visible = true;
  // When the current layer cannot be read, the settings CreateLayer gave the new layer stand.
  if (haveCurrent) {
    layer.color = current.color;
    layer.gridorg = current.gridorg;
    layer.showdivs = current.showdivs;
    layer.shw1divs = current.shw1divs;
    layer.snapdivs = current.snapdivs;
    layer.snapgrid = current.snapgrid;
    layer.showdivsOn = current.showdivsOn;
    layer.shw1divsOn = current.shw1divsOn;
    layer.angleSteps = current.angleSteps;
    layer.gridRotation = current.gridRotation;
    layer.onoff = current.onoff;
    layer.group = current.group;
  }
  WriteLayer(layer);
  VmWriteInt32(varAt, VmAddressValue(layer.addr));
  VmPushBoolean(true);
}

// A layer of the drawing's list, read; false for any other address.
bool DrawingLayer(std::int32_t value, TLayerRecord& layer) {
  const TEntityAddress at = VmAddressOf(value);
  return VmIsDrawingLayer(at) && ReadLayer(at, layer);
}

void LayerVisibility() {
  bool redraw = false, visible = false;
  std::int32_t value = 0;
  if (!VmPopBoolean(redraw) || !VmPopBoolean(visible) || !VmPopAddress(value)) return;
  TLayerRecord layer;
  // A layer already in the wanted state ends the row here, so it is neither written nor drawn a
  // second time.
  if (!DrawingLayer(value, layer) || layer.Visible == visible) return;
  // The layer one draws on never goes out of sight.
  if (!visible && SameAddress(layer.addr, DrawingSettings().CurrentLayer())) return;
  layer.Visible = visible;
  // Drawing follows only a successful write, so the screen does not show a state the store has
  // refused.
  if (!WriteLayer(layer) || !redraw) return;
  TDisplayContext ctx;
  InitScreenDisplayContext(ctx);
  // The filter is narrowed to this one layer: hiding erases its entities and showing draws them,
  // while the other layers are left out of the set.
  TEntityFilter filter;
  InitEntityFilter(filter);
  SetFilterLayer(filter, layer.addr);
  DrawEntitySet(ctx, filter, false, layer.addr, visible ? kDrawDraw : kDrawErase, false, false);
}

// An address that is no layer of the drawing answers 0, the same as a layer in group 0. The macro
// cannot tell the two apart, but the stack gets its integer either way.
void LayerGroup() {
  std::int32_t value = 0;
  if (!VmPopAddress(value)) return;
  TLayerRecord layer;
  VmPushInteger(DrawingLayer(value, layer) ? layer.group : 0);
}

// An address outside the drawing's list, or a layer that may not be edited, leaves the group word
// as it is and raises no error.
void SetLayerGroup() {
  std::int16_t group = 0;
  std::int32_t value = 0;
  if (!VmPopInteger(group) || !VmPopAddress(value)) return;
  TLayerRecord layer;
  if (!DrawingLayer(value, layer) || !IsLayerEditable(layer)) return;
  layer.group = group;
  WriteLayer(layer);
}

// The caller sets the cut: AttributeTails takes at most 3 characters, because its tails start at
// the fourth, while ViewAttributeValue takes up to a whole attribute name.
TShortString AttributePrefix(int max) {
  TShortString text;
  GetMessageText(kAttributePrefixMessage, text, max);
  return text;
}

// The name tails (characters 4 to 11) of the entity's attributes under the prefix, 8 to each.
void AttributeTails() {
  std::int32_t entityAt = 0, destAt = 0;
  if (!VmPopAddress(entityAt) || !VmPopAddress(destAt)) return;
  // Room for a whole short string is required, a length byte and 255 characters, although the text
  // is at most 240 long. The check comes first, so a bad destination stops the macro before the
  // entity is looked at.
  if (!VmRangeValid(destAt, 256)) {
    VmError(kVmAddressMessage);
    return;
  }
  TEntityRecord image, stored;
  if (!TakeEntityImage(entityAt, image)) return;
  std::string text;
  // The walk starts from the stored record's attribute chain, so chain ends held in the macro's
  // image have no effect. If the image names no entity, the text stays empty and is still written.
  if (VmIsDrawingEntity(image.addr, stored)) {
    const TShortString prefixText = AttributePrefix(3);
    const std::string_view prefix = prefixText.View();
    TRecordStore& store = DrawingStore();
    const std::int32_t limit = StoreWalkLimit(store);
    TEntityAddress at = stored.attrHead;
    TAttributeRecord a;
    // The walk ends when another 8 characters would not fit, at an address that is no record
    // piece, at a record that cannot be read, or after limit steps, which stops a chain that
    // loops.
    for (std::int32_t i = 0; i < limit && text.size() + 8 <= kAttributeListMax && IsRecordPiece(store, at) &&
                             ReadAttribute(a, at);
         ++i) {
      const std::string_view name = a.name.View();
      if (name.substr(0, prefix.size()) == prefix) {
        // Positions count from 1. A three-character prefix followed by OKNO12 makes a name of 9
        // characters: positions 4 to 9 give OKNO12, and 10 and 11 are filled with blanks, so each
        // tail is exactly 8 long.
        for (std::size_t p = 4; p <= 11; ++p) text.push_back(p <= name.size() ? name[p - 1] : ' ');
      }
      at = a.next;
    }
  }
  TShortString out;
  AssignShortString(out, kAttributeListMax, text);
  VmWriteString(destAt, out);
}

// Looks among the drawing's own attributes for the prefix followed by the view's name. Blanks and
// zero bytes at the end of the view's name are dropped first, since they would become part of the
// attribute name sought. No such attribute answers 0.
void ViewAttributeValue() {
  std::string name(AttributePrefix(kAttributeNameMax).View());
  TShortString view = ViewState().String(view_at::kViewName, kViewNameMax);
  std::string_view v = view.View();
  while (!v.empty() && (v.back() == ' ' || v.back() == '\0')) v.remove_suffix(1);
  name += v;
  TAttributeRecord a;
  VmPushInteger(FindAttribute(DrawingSettings().AttributeHead(), name, a) ? a.Int : 0);
}

// ---- Entity records -----------------------------------------------------------------------------

void AngleSweep() {
  float end = 0, start = 0, angle = 0;
  if (VmPopReal(end) && VmPopReal(start) && VmPopReal(angle)) VmPushBoolean(AngleInSweep(angle, start, end));
}

// Adds a copy of a stored entity, then refreshes both images in the macro's memory: the copy goes
// to the second address, the original back to the first.
void AddWithChildren() {
  bool withAttributes = false, toCurrent = false;
  std::int32_t secondAt = 0, entityAt = 0;
  if (!VmPopBoolean(withAttributes) || !VmPopBoolean(toCurrent) || !VmPopAddress(secondAt) ||
      !VmPopAddress(entityAt))
    return;
  TEntityRecord image, stored, copy;
  if (!TakeEntityImage(entityAt, image)) return;
  // Checked before anything is added, so a bad second address cannot leave a new entity in the
  // drawing that the macro never learns of.
  if (!VmRangeValid(secondAt, kEntityImageSize)) {
    VmError(kVmAddressMessage);
    return;
  }
  // The copy is made from the stored entity: the image only names it.
  if (!VmIsDrawingEntity(image.addr, stored) || !AddEntityWithChildren(stored, copy, toCurrent, withAttributes)) {
    VmError(kNotAddedMessage);
    return;
  }
  TEntityRecord again;
  // Both records are read again after the copy is added, because joining a chain can change links.
  // The images then show what the store holds now.
  if (ReadEntity(again, copy.addr)) copy = again;
  if (ReadEntity(again, stored.addr)) stored = again;
  PutEntityImage(secondAt, copy);
  PutEntityImage(entityAt, stored);
}

// The answer rests on the image's type alone, so the record need not be one of the drawing's.
void TakenWhole() {
  std::int32_t at = 0;
  TEntityRecord image;
  if (VmPopAddress(at) && TakeEntityImage(at, image)) VmPushBoolean(IsTakenWhole(image.type));
}

// A drawing entity named by the image at the address: the stored record, or false.
bool NamedEntity(std::int32_t at, TEntityRecord& stored, bool& ok) {
  // Two failures are kept apart: ok is false when the image could not be read, and ok is true with
  // a false result when the image was read but names no entity of the drawing.
  TEntityRecord image;
  ok = TakeEntityImage(at, image);
  return ok && VmIsDrawingEntity(image.addr, stored);
}

void DrawRecord() {
  bool pickIds = false;
  std::int16_t mode = 0;
  std::int32_t at = 0;
  if (!VmPopBoolean(pickIds) || !VmPopInteger(mode) || !VmPopAddress(at)) return;
  TEntityRecord image, stored;
  // A mode other than erase or draw ends the row without an error.
  if (!TakeEntityImage(at, image) || (mode != kDrawErase && mode != kDrawDraw)) return;
  // The image itself is drawn, not the stored record, so a macro can show a changed record before
  // writing it. A nil address is let through for a record that exists only in the macro's memory;
  // any other address must name an entity of the drawing.
  if (IsNilAddress(image.addr) || VmIsDrawingEntity(image.addr, stored)) DrawEntity(image, mode, pickIds);
}

void DrawRecordUntransformed() {
  std::int16_t mode = 0;
  std::int32_t at = 0;
  if (!VmPopInteger(mode) || !VmPopAddress(at)) return;
  TEntityRecord image, stored;
  if (!TakeEntityImage(at, image) || (mode != kDrawErase && mode != kDrawDraw)) return;
  // The same admission as in DrawRecord: a nil address or one of the drawing's entities, with the
  // image as the thing drawn.
  if (IsNilAddress(image.addr) || VmIsDrawingEntity(image.addr, stored)) DrawEntityUntransformed(image, mode);
}

void MarkRecord() {
  bool on = false;
  std::int32_t at = 0;
  if (!VmPopBoolean(on) || !VmPopAddress(at)) return;
  TEntityRecord stored;
  bool ok = false;
  // The mark is set on the stored record, whatever else the image says. The flag ok needs no look
  // here, because an address fault has already been raised while reading.
  if (NamedEntity(at, stored, ok)) SetEntityMark(stored, on);
}

void MoveBehind() {
  std::int32_t afterAt = 0, entityAt = 0;
  if (!VmPopAddress(afterAt) || !VmPopAddress(entityAt)) return;
  TEntityRecord a, e, anchor, record;
  if (!TakeEntityImage(entityAt, e) || !TakeEntityImage(afterAt, a)) return;
  // From here on the work is done on the records as stored; the images supplied nothing but the
  // two addresses. Both entities must be writable, since the new order changes links on both
  // sides.
  if (!VmIsWritableEntity(e.addr, record) || !VmIsWritableEntity(a.addr, anchor)) return;
  // An entity cannot go behind itself, and CanMoveEntity decides from both layers and the record.
  // A refusal leaves the drawing and both images unchanged.
  if (SameAddress(record.addr, anchor.addr) || !CanMoveEntity(record.layer, anchor.layer, record)) return;
  if (!ReorderEntity(anchor, record)) return;
  PutEntityImage(entityAt, record);
  PutEntityImage(afterAt, anchor);
}

// The shared body of the filter switches: it pops the filter's address, lets change set one thing
// in the filter there, and raises whatever error number comes back. A result of 0 means no error.
template <class Change>
void SwitchFilter(Change change) {
  std::int32_t at = 0;
  if (!VmPopAddress(at)) return;
  const std::int16_t e = VmChangeFilter(at, [&](TEntityFilter& f) {
    change(f);
    return true;
  });
  if (e != 0) VmError(e);
}

void FilterSkipMarked() { SwitchFilter([](TEntityFilter& f) { SetFilterSkipMarked(f); }); }
void FilterCrossing() { SwitchFilter([](TEntityFilter& f) { SetFilterCrossing(f); }); }

void DrawFilter() {
  std::int16_t mode = 0;
  bool checkBreak = false, pickIds = false, clearFirst = false;
  std::int32_t at = 0;
  if (!VmPopInteger(mode) || !VmPopBoolean(checkBreak) || !VmPopBoolean(pickIds) || !VmPopBoolean(clearFirst) ||
      !VmPopAddress(at))
    return;
  std::int16_t result = 0;
  const std::int16_t e = VmUseFilter(at, [&](TEntityFilter& f) {
    TDisplayContext ctx;
    InitScreenDisplayContext(ctx);
    result = DrawFilteredSet(ctx, f, clearFirst, mode, pickIds, checkBreak);
  });
  // The result is pushed only when the filter could be used. On an error the macro stops with
  // nothing pushed, so result's starting 0 is not mistaken for an answer.
  if (e != 0) {
    VmError(e);
    return;
  }
  VmPushInteger(result);
}

// Sets the text style in the macro's image alone; the drawing is not written, and the image need
// not name a stored entity.
void TextStyle() {
  std::int16_t kind = 0;
  std::int32_t at = 0;
  TEntityRecord image;
  if (!VmPopInteger(kind) || !VmPopAddress(at) || !TakeEntityImage(at, image)) return;
  InitTextStyle(image, kind);
  PutEntityImage(at, image);
}

void RedrawHighlight() {
  bool drawNormal = false, unmark = false;
  if (VmPopBoolean(drawNormal) && VmPopBoolean(unmark)) RedrawSelectionHighlight(unmark, drawNormal);
}

// The record written back without its layer's permission check; its own address, layer, chains
// and links must be those the store has, so it can only ever overwrite itself.
void UpdateBypassingLayer() {
  std::int32_t at = 0;
  TEntityRecord image, stored;
  if (!VmPopAddress(at) || !TakeEntityImage(at, image)) return;
  if (!VmIsWritableEntity(image.addr, stored) || !AnchorsAsStored(image, stored) || !HasStoredLayout(image.type))
    return;
  // Neighbours and store come from the stored record, so an image taken before the chain last
  // changed cannot put old links back.
  image.next = stored.next;
  image.prev = stored.prev;
  image.store = stored.store;
  // The earlier setting is kept and put back, not simply switched off, so a caller already working
  // with raw access still has it afterwards.
  const bool wasRaw = IsRawAccess();
  SetRawAccess(true);
  UpdateEntity(image);
  SetRawAccess(wasRaw);
}

// ---- Rows on points, vectors and matrices -----------------------------------------------------------

void LayerExtents() {
  std::int32_t maxAt = 0, minAt = 0, value = 0;
  if (!VmPopAddress(maxAt) || !VmPopAddress(minAt) || !VmPopAddress(value)) return;
  TLayerRecord layer;
  // An address that is no layer of the drawing leaves both vectors untouched. The maximum is
  // written only after the minimum went through, so one bad address raises one fault.
  if (DrawingLayer(value, layer) && WriteVec(minAt, layer.min)) WriteVec(maxAt, layer.max);
}

// Every entity of the filter moved by the vector where the user may edit it: erased, moved, drawn
// and written back.
void MoveFiltered() {
  std::int32_t vectorAt = 0, filterAt = 0;
  if (!VmPopAddress(vectorAt) || !VmPopAddress(filterAt)) return;
  TVec3 d;
  if (!ReadVec(vectorAt, d)) return;
  std::int16_t count = 0;
  const std::int16_t e = VmUseFilter(filterAt, [&](TEntityFilter& f) {
    // The vector is checked inside the callback so that a filter error is still reported. An
    // infinite or undefined component moves nothing, and the macro gets a count of 0.
    if (!std::isfinite(d.x) || !std::isfinite(d.y) || !std::isfinite(d.z)) return;
    TEntityRecord r;
    // The record r stays as it was read, because the step to the next entity is taken from it; the
    // changes go into the copy moved.
    for (TEntityAddress at = FirstFilteredEntity(f); ReadEntity(r, at); at = NextFilteredEntity(r, f)) {
      if (!IsLayerEditableFor(r.layer)) continue;
      TEntityRecord moved = r;
      DrawEntity(moved, kDrawErase, false);
      // The old picture has been erased by now, so a move or write that fails draws r again at its
      // old place. The count takes in only entities that were written.
      if (MoveEntity(moved, d) && UpdateEntity(moved)) {
        ++count;
        DrawEntity(moved, kDrawDraw, false);
      } else {
        DrawEntity(r, kDrawDraw, false);
      }
    }
  });
  if (e != 0) {
    VmError(e);
    return;
  }
  VmPushInteger(count);
}

void Circle3P() {
  std::int32_t radiusAt = 0, centreAt = 0, p3At = 0, p2At = 0, p1At = 0;
  if (!VmPopAddress(radiusAt) || !VmPopAddress(centreAt) || !VmPopAddress(p3At) || !VmPopAddress(p2At) ||
      !VmPopAddress(p1At))
    return;
  TVec3 p1, p2, p3, centre{};
  if (!ReadVec(p1At, p1) || !ReadVec(p2At, p2) || !ReadVec(p3At, p3)) return;
  float radius = 0;
  // Without a circle the answer is false and both variables keep their values. Otherwise (10,0),
  // (0,10) and (-10,0), for example, give the centre (0,0) and the radius 10.
  if (!CircleThrough3Points(p1, p2, p3, centre, radius)) {
    VmPushBoolean(false);
    return;
  }
  if (!WriteVec(centreAt, centre)) return;
  if (!VmWriteReal(radiusAt, radius)) {
    VmError(kVmAddressMessage);
    return;
  }
  VmPushBoolean(true);
}

void ReferenceMarker() {
  std::int32_t at = 0;
  TVec3 p;
  if (VmPopAddress(at) && ReadVec(at, p)) DrawReferenceMarker(p.x, p.y);
}

void RecordExtents() {
  std::int32_t maxAt = 0, minAt = 0, recordAt = 0;
  if (!VmPopAddress(maxAt) || !VmPopAddress(minAt) || !VmPopAddress(recordAt)) return;
  TEntityRecord image;
  if (!TakeEntityImage(recordAt, image)) return;
  TVec3 min{}, max{};
  // The extents are worked out from the image, so a record that is not stored, or has been changed
  // since it was read, is measured as it stands in the macro's memory.
  EntityExtents(image, min, max);
  if (WriteVec(minAt, min)) WriteVec(maxAt, max);
}

void TurnRecord() {
  float angle = 0;
  std::int32_t centreAt = 0, recordAt = 0;
  if (!VmPopReal(angle) || !VmPopAddress(centreAt) || !VmPopAddress(recordAt)) return;
  TEntityRecord image;
  TEntityRotation rotation;
  if (!TakeEntityImage(recordAt, image) || !ReadVec(centreAt, rotation.centre)) return;
  rotation.angle = angle;
  // The angle is in radians. Cosine and sine are computed once in double and narrowed, and
  // RotateEntity receives them together with the angle. Only the macro's image is turned; nothing
  // is written to the drawing.
  rotation.cosine = static_cast<float>(std::cos(static_cast<double>(angle)));
  rotation.sine = static_cast<float>(std::sin(static_cast<double>(angle)));
  if (RotateEntity(image, rotation)) PutEntityImage(recordAt, image);
}

void ScaleRecord() {
  float fz = 0, fy = 0, fx = 0;
  std::int32_t baseAt = 0, recordAt = 0;
  // The factors were pushed as x, y, z and so come off z first. As in TurnRecord, only the image
  // changes, and only if the scaling succeeds.
  if (!VmPopReal(fz) || !VmPopReal(fy) || !VmPopReal(fx) || !VmPopAddress(baseAt) || !VmPopAddress(recordAt)) return;
  TEntityRecord image;
  TVec3 base;
  if (!TakeEntityImage(recordAt, image) || !ReadVec(baseAt, base)) return;
  if (ScaleEntity(image, base, TVec3{fx, fy, fz})) PutEntityImage(recordAt, image);
}

void TextCorners() {
  std::int32_t at[4] = {};
  std::int32_t recordAt = 0;
  // Filled from the last place down, so at[0] holds the first address the macro pushed.
  for (int i = 3; i >= 0; --i)
    if (!VmPopAddress(at[i])) return;
  if (!VmPopAddress(recordAt)) return;
  TEntityRecord image;
  if (!TakeEntityImage(recordAt, image)) return;
  if (image.type != TEntityType::chars) {
    VmError(kNotATextMessage);
    return;
  }
  TVec3 c1, c2, c3, c4;
  TextFrame(image, c1, c2, c3, c4);
  // The third address receives TextFrame's fourth corner and the fourth address its third. Macros
  // depend on this order, so it must not be straightened out. The first write that fails ends the
  // row.
  if (WriteVec(at[0], c1) && WriteVec(at[1], c2) && WriteVec(at[2], c4)) WriteVec(at[3], c3);
}

void FootOnSegment() {
  std::int32_t pointAt = 0, bAt = 0, aAt = 0;
  if (!VmPopAddress(pointAt) || !VmPopAddress(bAt) || !VmPopAddress(aAt)) return;
  TVec3 a, b, p;
  if (!ReadVec(aAt, a) || !ReadVec(bAt, b) || !ReadVec(pointAt, p)) return;
  const float z = p.z;
  // When both ends share the same x and y there is no direction to project on, so the foot is that
  // point. Otherwise (4,3,7) on the segment from (0,0) to (10,0) gives (4,0,7), with the z kept
  // from the macro's point.
  if (a.x == b.x && a.y == b.y) {
    p.x = a.x;
    p.y = a.y;
  } else {
    ProjectPointOnSegment(a, b, p);
  }
  p.z = z;
  WriteVec(pointAt, p);
}

// The record changed by the matrix; written into the drawing (storeAfter) only when it is one of
// the drawing's entities as stored, where the user may edit it.
void TransformRecord() {
  bool withAttributes = false, storeAfter = false;
  std::int32_t matrixAt = 0, recordAt = 0;
  if (!VmPopBoolean(withAttributes) || !VmPopBoolean(storeAfter) || !VmPopAddress(matrixAt) ||
      !VmPopAddress(recordAt))
    return;
  TEntityRecord image, stored;
  TMat4 m;
  if (!TakeEntityImage(recordAt, image) || !ReadMat(matrixAt, m)) return;
  // All three conditions are checked before the matrix is applied, so a refusal leaves the macro's
  // image unchanged as well as the drawing.
  if (storeAfter &&
      (!VmIsWritableEntity(image.addr, stored) || !AnchorsAsStored(image, stored) || !IsLayerEditableFor(stored.layer)))
    return;
  if (!storeAfter && withAttributes) return;  // attributes follow only a stored entity
  if (storeAfter) image.store = stored.store;
  TransformEntity(image, m, storeAfter, withAttributes);
  PutEntityImage(recordAt, image);
}

void WhereOnSegment() {
  std::int32_t pointAt = 0, endAt = 0, startAt = 0;
  if (!VmPopAddress(pointAt) || !VmPopAddress(endAt) || !VmPopAddress(startAt)) return;
  TVec3 a, b, p;
  // All three vectors must be readable, or nothing is pushed. On the segment from 0 to 10 along x,
  // the point at 12 answers -2.
  if (ReadVec(startAt, a) && ReadVec(endAt, b) && ReadVec(pointAt, p))
    VmPushInteger(static_cast<std::int16_t>(LocateOnSegment(a, b, p)));
}

void PlaneRotation() {
  std::int32_t inverseAt = 0, matrixAt = 0, pointAt = 0;
  float angle = 0;
  if (!VmPopAddress(inverseAt) || !VmPopAddress(matrixAt) || !VmPopReal(angle) || !VmPopAddress(pointAt)) return;
  TVec3 p;
  if (!ReadVec(pointAt, p)) return;
  TMat4 m, inverse;
  // One call builds the turn about the point and its inverse, so the two matrices given to the
  // macro belong together. The inverse is written only after the first matrix went through.
  BuildPlaneRotation(p, angle, m, inverse);
  if (WriteMat(matrixAt, m)) WriteMat(inverseAt, inverse);
}

float SnapTo(float v, float step) {
  // A step of zero, or one that is infinite or undefined, means no snapping on that axis, and it
  // also keeps the division below from failing.
  if (!(step != 0) || !std::isfinite(step)) return v;
  // Rounds to the nearest multiple of the step, with halves going to the even multiple under the
  // usual rounding mode. With step 5, 12 becomes 10, and 12.5 also becomes 10, since 2.5 rounds to
  // 2.
  return static_cast<float>(std::nearbyint(static_cast<double>(v) / step) * step);
}

void SnapToGrid() {
  std::int32_t backAt = 0, toPlaneAt = 0, stepsAt = 0, pointAt = 0;
  if (!VmPopAddress(backAt) || !VmPopAddress(toPlaneAt) || !VmPopAddress(stepsAt) || !VmPopAddress(pointAt)) return;
  TVec3 p, steps;
  TMat4 toPlane, back;
  if (!ReadVec(pointAt, p) || !ReadVec(stepsAt, steps) || !ReadMat(toPlaneAt, toPlane) || !ReadMat(backAt, back))
    return;
  // The point goes into the grid's plane, where x and y are snapped and z is left alone, and then
  // back. The two matrices are used as the macro gave them; that they undo each other is the
  // macro's business.
  TVec3 q = TransformPoint(p, toPlane);
  q.x = SnapTo(q.x, steps.x);
  q.y = SnapTo(q.y, steps.y);
  WriteVec(pointAt, TransformPoint(q, back));
}

void FilterPolygon() {
  std::int16_t count = 0;
  std::int32_t polygonAt = 0, filterAt = 0;
  if (!VmPopInteger(count) || !VmPopAddress(polygonAt) || !VmPopAddress(filterAt)) return;
  TVec3 p[36];
  // The whole 36-point image is read whatever the count says, so the address must have room for
  // all of it even when the macro uses three points.
  if (!ReadPolygon(polygonAt, p)) return;
  // A count out of range leaves the filter as it was and raises no error.
  if (count < 1 || count > kMaxFilterPolygonPoints) return;
  const std::int16_t e = VmChangeFilter(filterAt, [&](TEntityFilter& f) {
    SetFilterPolygon(f, p, count);
    return true;
  });
  if (e != 0) VmError(e);
}

void DimensionRecord() {
  std::int32_t cAt = 0, bAt = 0, aAt = 0, recordAt = 0;
  if (!VmPopAddress(cAt) || !VmPopAddress(bAt) || !VmPopAddress(aAt) || !VmPopAddress(recordAt)) return;
  TVec3 a, b, c;
  if (!ReadVec(aAt, a) || !ReadVec(bAt, b) || !ReadVec(cAt, c)) return;
  TEntityRecord r;
  // The record is built from nothing, so what the macro had at the address is overwritten. It is
  // not added to the drawing; the macro gets an image to go on with.
  InitEntityRecord(r, TEntityType::disTxt);
  InitLinearDimension(r, a, b, c);
  PutEntityImage(recordAt, r);
}

}  // namespace
}  // namespace core_rows

// Ties each row to its table and number, the pair by which macros call it. The text lists the
// arguments in push order, with the result after the arrow: l a 4-byte value or address, i an
// integer, b a boolean, r a real, s a string of three entries. It must match the pops of the row,
// which run from right to left.
void RegisterCoreRecordRows() {
  using namespace core_rows;
  constexpr TBuiltinTable a = TBuiltinTable::a, b = TBuiltinTable::b;
  RegisterBuiltin(a, 23, FindLayer, "sl>b");
  RegisterBuiltin(a, 24, MakeLayer, "sl>b");
  RegisterBuiltin(a, 59, LayerVisibility, "lbb");
  RegisterBuiltin(b, 139, LayerGroup, "l>i");
  RegisterBuiltin(b, 140, SetLayerGroup, "li");
  RegisterBuiltin(b, 150, AttributeTails, "ll");
  RegisterBuiltin(b, 151, ViewAttributeValue, ">i");
  RegisterBuiltin(a, 13, AngleSweep, "rrr>b");
  RegisterBuiltin(a, 57, AddWithChildren, "llbb");
  RegisterBuiltin(a, 160, DrawFilter, "lbbbi>i");
  RegisterBuiltin(a, 219, TakenWhole, "l>b");
  RegisterBuiltin(a, 220, DrawRecord, "lib");
  RegisterBuiltin(a, 221, DrawRecordUntransformed, "li");
  RegisterBuiltin(a, 222, MarkRecord, "lb");
  RegisterBuiltin(a, 223, MoveBehind, "ll");
  RegisterBuiltin(a, 224, FilterSkipMarked, "l");
  RegisterBuiltin(a, 237, TextStyle, "li");
  RegisterBuiltin(a, 248, RedrawHighlight, "bb");
  RegisterBuiltin(b, 54, UpdateBypassingLayer, "l");
  RegisterBuiltin(b, 153, FilterCrossing, "l");
  RegisterBuiltin(b, 53, LayerExtents, "lll");
  RegisterBuiltin(a, 2, MoveFiltered, "ll>i");
  RegisterBuiltin(a, 14, Circle3P, "lllll>b");
  RegisterBuiltin(a, 55, ReferenceMarker, "l");
  RegisterBuiltin(a, 73, RecordExtents, "lll");
  RegisterBuiltin(a, 74, TurnRecord, "llr");
  RegisterBuiltin(a, 75, ScaleRecord, "llrrr");
  RegisterBuiltin(a, 81, TextCorners, "lllll");
  RegisterBuiltin(a, 86, FootOnSegment, "lll");
  RegisterBuiltin(a, 145, TransformRecord, "llbb");
  RegisterBuiltin(a, 155, WhereOnSegment, "lll>i");
  RegisterBuiltin(a, 196, PlaneRotation, "lrll");
  RegisterBuiltin(a, 197, SnapToGrid, "llll");
  RegisterBuiltin(a, 171, FilterPolygon, "lli");
  RegisterBuiltin(a, 238, DimensionRecord, "llll");
}

}  // namespace kv
