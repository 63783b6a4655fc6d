/*
 * Gives macros their rows for the drawing's layers, entities, attributes, symbol definitions,
 * extents and undo steps, and enters them in the built-in tables a, b and c. A row pops its
 * arguments last one first, copies record images in from the macro's memory, and writes images
 * back or pushes an answer. Rows that change stored records first look up the record an image
 * names and take its links from the store, while the plain field rows work on the image alone.
 * Layers made and undo steps opened are kept per context, and EndMacroEntityRows must run after
 * the macro to clear up what is left.
 */
#include "macro/builtins/entity_rows.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "database/access/entity_access.h"
#include "database/access/extents.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/layers/layers.h"
#include "database/records/attributes.h"
#include "database/records/child_records.h"
#include "database/records/entity_init.h"
#include "database/records/entity_io.h"
#include "database/regions/region_entities.h"
#include "database/store/record_store.h"
#include "database/symbols/symbol_defs.h"
#include "database/symbols/symbol_walks.h"
#include "database/undo/entity_journal.h"
#include "database/undo/undo_journal.h"
#include "display/pipeline/display_context.h"
#include "display/pipeline/vectorise.h"
#include "engine/feedback/highlight.h"
#include "foundation/core/context.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/message_file.h"
#include "geometry/constants.h"
#include "macro/builtins/builtin_tables.h"
#include "macro/records/attribute_image.h"
#include "macro/records/entity_image.h"
#include "macro/records/symbol_def_image.h"
#include "macro/vm/vm_entity_rows.h"
#include "macro/vm/vm_layer_rows.h"
#include "macro/vm/vm_machine.h"
#include "macro/vm/vm_memory.h"

namespace kv {
namespace {

// What this run has done that must not outlive it: the layers it made and the undo steps it
// opened and has not closed.
struct TVmEntityRun {
  std::vector<std::uint32_t> madeLayers;  // made by LayerCreate, not yet freed
  // Raised by UndoBegin and lowered by UndoEnd. What remains above zero at the end is closed by
  // EndMacroEntityRows.
  int openSteps = 0;
};
// Kept in the context because it has to last from one row call to the next, and the layer rows,
// the undo rows and the closing routine all need the same copy.
TVmEntityRun& EntityRun() { return Ctx().State<TVmEntityRun>(); }

// Addresses are compared by their 32-bit key, the form in which LayerCreate notes them. Nil is
// turned down first and so never counts as a made layer.
bool IsMadeLayer(TEntityAddress address) {
  const auto& made = EntityRun().madeLayers;
  return !IsNilAddress(address) && std::find(made.begin(), made.end(), AddressKey(address)) != made.end();
}

// A layer a row may work on, read.
bool TakeLayer(std::int32_t value, TLayerRecord& layer) {
  // The value comes from the macro and could name any place in the store, so it must be a known
  // layer before it is read as one. A false answer raises no error; the calling row decides what
  // to do.
  const TEntityAddress at = VmAddressOf(value);
  if (!VmIsDrawingLayer(at) && !IsMadeLayer(at)) return false;
  return ReadLayer(at, layer);
}

// Nil in the form a macro holds addresses in, pushed where a row has no attribute to name.
std::int32_t NilValue() { return VmAddressValue(NilAddress()); }

// ---- Popping -------------------------------------------------------------------------------------

struct TStringVar {
  std::int32_t at = 0;
  // The declared bounds. WriteStringVar cuts the text to upper; lower has to be popped to keep the
  // stack in step but is not consulted here.
  std::int16_t lower = 0, upper = 0;
};

// The macro pushes upper, lower and address, so they come off in the reverse order. A failed pop
// ends the chain, and the row returns without popping more.
bool PopStringVar(TStringVar& v) { return VmPopAddress(v.at) && VmPopInteger(v.lower) && VmPopInteger(v.upper); }

bool ReadStringVar(const TStringVar& v, int max, TShortString& text) {
  if (VmReadString(v.at, max, text)) return true;
  VmError(kVmAddressMessage);
  return false;
}

// A string written into a variable never runs past the variable's declared room.
bool WriteStringVar(const TStringVar& v, TShortString text) {
  // With upper at 10, a text of 14 characters is stored as its first 10. An upper of 0 or less
  // sets no limit. The cast cannot lose anything, as upper is below a length that fits a byte.
  if (v.upper > 0 && text.len > v.upper) text.len = static_cast<std::uint8_t>(v.upper);
  if (VmWriteString(v.at, text)) return true;
  VmError(kVmAddressMessage);
  return false;
}

// A fault has already been reported when this returns false, so callers just return. Raising
// another error or pushing an answer would come on top of it.
bool ReadImage(void* image, std::int32_t at, int size) {
  if (VmReadMemory(image, at, size)) return true;
  VmError(kVmAddressMessage);
  return false;
}
bool WriteImage(const void* image, std::int32_t at, int size) {
  if (VmWriteMemory(image, at, size)) return true;
  VmError(kVmAddressMessage);
  return false;
}

// ---- Records ---------------------------------------------------------------------------------------

// The macro's entity image: ok is false for an address fault (reported); sound is true when the
// image decodes and names an entity of the drawing, whose stored record is given.
struct TTakenEntity {
  TEntityRecord image;
  TEntityRecord stored;
  // While this is false, stored must not be used; image may hold whatever the decoding left.
  bool sound = false;
};
// False means an address fault and nothing else. A record that is malformed or not in the drawing
// returns true with sound false, which lets each row choose between an error, a false answer and
// doing nothing.
bool TakeEntity(std::int32_t at, TTakenEntity& e, bool forWriting) {
  TEntityImageBytes bytes;
  if (!ReadImage(bytes, at, kEntityImageSize)) return false;
  // Decoding comes first because the lookup needs the address from the decoded image. Rows that
  // change the entity ask for the writable check, rows that read it for the plain one.
  e.sound = DecodeEntityImage(bytes, e.image) &&
            (forWriting ? VmIsWritableEntity(e.image.addr, e.stored) : VmIsDrawingEntity(e.image.addr, e.stored));
  return true;
}
bool PutEntity(std::int32_t at, const TEntityRecord& record) {
  TEntityImageBytes bytes;
  EncodeEntityImage(record, bytes);
  return WriteImage(bytes, at, kEntityImageSize);
}

// The stored entity with the macro's style fields: its links, layer, chains and geometry anchors
// stay as the store has them.
TEntityRecord StoredWithStyle(const TTakenEntity& e) {
  // Starting from the stored record means that a field not listed below keeps its stored value,
  // whatever the macro put in its image. A new style field has to be added here to reach the
  // drawing.
  TEntityRecord r = e.stored;
  const TEntityRecord& m = e.image;
  r.linetype = m.linetype;
  r.width = m.width;
  r.factor = m.factor;
  r.ovrshut = m.ovrshut;
  r.attr = m.attr;
  r.color = m.color;
  r.visLvl = m.visLvl;
  r.user0 = m.user0;
  r.user1 = m.user1;
  r.user2 = m.user2;
  r.user3 = m.user3;
  return r;
}

// Here sound says only that the bytes decode. Whether the address in them belongs to a stored
// attribute is left to ChainHolds or IsLinkedAttribute, which a row must ask before it changes or
// deletes one.
bool TakeAttribute(std::int32_t at, TAttributeRecord& a, bool& sound) {
  TAttributeImageBytes bytes;
  if (!ReadImage(bytes, at, kAttributeImageSize)) return false;
  sound = DecodeAttributeImage(bytes, a);
  return true;
}
bool PutAttribute(std::int32_t at, const TAttributeRecord& a) {
  TAttributeImageBytes bytes;
  EncodeAttributeImage(a, bytes);
  return WriteImage(bytes, at, kAttributeImageSize);
}

// One of the drawing's symbol definitions, found along the list within the store's slots.
bool IsDrawingSymbolDef(TEntityAddress address, TSymbolDefRecord& def) {
  if (IsNilAddress(address)) return false;
  TRecordStore& store = DrawingStore();
  // The limit ends the walk even if the next links form a circle. When the answer is false, def
  // may hold the last definition passed on the way, so callers must not use it then.
  const std::int32_t limit = StoreWalkLimit(store);
  TEntityAddress at = FirstSymbolDef();
  for (std::int32_t i = 0; i < limit && IsRecordPiece(store, at) && ReadSymbolDefIn(store, def, at); ++i) {
    if (AddressKey(at) == AddressKey(address)) return true;
    at = NextSymbolDef(def);
  }
  return false;
}

struct TTakenDef {
  TSymbolDefRecord image;
  TSymbolDefRecord stored;
  bool sound = false;
};
// Works as TakeEntity does: false for an address fault only, with sound telling whether the image
// names a definition of the drawing.
bool TakeDef(std::int32_t at, TTakenDef& d) {
  TSymbolDefImageBytes bytes;
  if (!ReadImage(bytes, at, kSymbolDefImageSize)) return false;
  d.sound = DecodeSymbolDefImage(bytes, d.image) && IsDrawingSymbolDef(d.image.addr, d.stored);
  return true;
}
bool PutDef(std::int32_t at, const TSymbolDefRecord& d) {
  TSymbolDefImageBytes bytes;
  EncodeSymbolDefImage(d, bytes);
  return WriteImage(bytes, at, kSymbolDefImageSize);
}

// The macro's definition as it may be written: the member chain, the list links, the own address
// and the attribute chain stay as stored.
TSymbolDefRecord DefToWrite(const TTakenDef& d) {
  // This goes the opposite way to StoredWithStyle: it starts from the macro's image and puts the
  // structural fields back. A link field added to the record later must be restored here too, or
  // the macro's value would be written.
  TSymbolDefRecord r = d.image;
  r.first = d.stored.first;
  r.last = d.stored.last;
  r.next = d.stored.next;
  r.prev = d.stored.prev;
  r.addr = d.stored.addr;
  r.attrHead = d.stored.attrHead;
  r.attrTail = d.stored.attrTail;
  r.store = d.stored.store;
  r.serialno = d.stored.serialno;
  return r;
}

// The attribute of the chain at the address, read fresh; false when the chain does not hold it.
bool ChainHolds(TEntityAddress head, TEntityAddress address, TAttributeRecord& stored) {
  if (IsNilAddress(address)) return false;
  TRecordStore& store = DrawingStore();
  const std::int32_t limit = StoreWalkLimit(store);
  TEntityAddress at = head;
  // Each step overwrites stored, so it holds the match only when the answer is true. The delete
  // rows then pass this fresh copy on rather than the macro's, whose links may be out of date.
  for (std::int32_t i = 0; i < limit && IsRecordPiece(store, at) && ReadAttribute(stored, at); ++i) {
    if (AddressKey(at) == AddressKey(address)) return true;
    at = stored.next;
  }
  return false;
}

// A stored attribute whose neighbours name it: what a forged address pointing into another record
// does not show.
bool IsLinkedAttribute(TEntityAddress address, TAttributeRecord& stored) {
  // For a chain A, B, C and the address of B, A's next and C's prev must both name B. A nil link
  // stands for an end of the chain and asks for no neighbour.
  TRecordStore& store = DrawingStore();
  if (!IsRecordPiece(store, address) || !ReadAttribute(stored, address)) return false;
  TAttributeRecord neighbour;
  if (!IsNilAddress(stored.prev) &&
      (!IsRecordPiece(store, stored.prev) || !ReadAttribute(neighbour, stored.prev) ||
       AddressKey(neighbour.next) != AddressKey(address))) {
    return false;
  }
  if (!IsNilAddress(stored.next) &&
      (!IsRecordPiece(store, stored.next) || !ReadAttribute(neighbour, stored.next) ||
       AddressKey(neighbour.prev) != AddressKey(address))) {
    return false;
  }
  return true;
}

// A copy of the macro's attribute fit to be added: it owns no place yet.
TAttributeRecord Fresh(TAttributeRecord a) {
  // The image may have been read from a stored attribute and still carry its address and links.
  // They are cleared in this by-value copy, so that the attribute is added as a new one.
  a.addr = NilAddress();
  a.next = NilAddress();
  a.prev = NilAddress();
  a.store = nullptr;
  return a;
}

// ---- Layers (A12, A41-A43, C177) ----------------------------------------------------------------

void GetLayerCount() { VmPushInteger(DrawingState().layerCount); }

void LayerCreate() {
  std::int32_t at = 0;
  if (!VmPopAddress(at)) return;
  TLayerRecord layer;
  if (!CreateLayerRecord(layer)) {
    VmError(Msg(kVmLayerCreateMessage));
    return;
  }
  // Noted before the address is handed to the macro: if that write faults, EndMacroEntityRows
  // still knows the layer and can free it.
  EntityRun().madeLayers.push_back(AddressKey(layer.addr));
  if (!VmWriteInt32(at, VmAddressValue(layer.addr))) VmError(kVmAddressMessage);
}

// Only a layer this run made and never linked may go: one of the drawing's would leave the list
// pointing at freed pieces.
void LayerFree() {
  std::int32_t value = 0;
  if (!VmPopAddress(value)) return;
  const TEntityAddress at = VmAddressOf(value);
  TLayerRecord layer;
  if (!IsMadeLayer(at) || VmIsDrawingLayer(at) || !ReadLayer(at, layer)) {
    VmError(Msg(kVmLayerFreeMessage));
    return;
  }
  DeleteAllLayerEntities(at);
  // Read again because the deletion works on the stored layer through its address, which leaves
  // the copy taken earlier out of date.
  if (ReadLayer(at, layer)) FreeLayerRecord(layer);
  auto& made = EntityRun().madeLayers;
  // The key must go from the list, or the end of the run would take the freed address for a layer
  // still to be freed.
  made.erase(std::remove(made.begin(), made.end(), AddressKey(at)), made.end());
}

// Empties a layer of the drawing or one this run made. Another address is passed over without an
// error.
void LayerClear() {
  std::int32_t value = 0;
  if (!VmPopAddress(value)) return;
  TLayerRecord layer;
  if (TakeLayer(value, layer)) DeleteAllLayerEntities(layer.addr);
}

void LayerAccess() {
  std::int32_t currentAt = 0, levelAt = 0, value = 0;
  if (!VmPopAddress(currentAt) || !VmPopAddress(levelAt) || !VmPopAddress(value)) return;
  TLayerRecord layer;
  if (!TakeLayer(value, layer)) {
    VmPushBoolean(false);
    return;
  }
  const std::int16_t level = GetLayerAccessLevel(layer);
  // Compared against a fixed 0, so a level of 0 or 2 answers true and a level of -1 answers false.
  // The macro gets both numbers in its variables.
  constexpr std::int16_t current = 0;
  if (!VmWriteInt16(levelAt, level) || !VmWriteInt16(currentAt, current)) {
    VmError(kVmAddressMessage);
    return;
  }
  VmPushBoolean(level >= current);
}

// ---- Explode (A44) --------------------------------------------------------------------------------

// The pieces are gathered before the layer is emptied: the entity may stand on the target layer,
// and its children must not be read once they are freed.
struct TExplodePieces {
  std::vector<TEntityRecord> pieces;
};

// Called by VectoriseEntity for each segment. The collector travels in ctx.targetData, and the
// style arguments are ignored, so the line keeps the defaults of InitEntityRecord.
void CollectSegment(TDisplayContext& ctx, const TVec3& from, const TVec3& to, std::int16_t, const TDrawAttributes&,
                    const TMat4&) {
  auto& out = *static_cast<TExplodePieces*>(ctx.targetData);
  TEntityRecord line;
  InitEntityRecord(line, TEntityType::line3);
  line.pt1 = from;
  line.pt2 = to;
  out.pieces.push_back(line);
}

void CollectFace(TDisplayContext& ctx, const TEntityRecord& face, const TEntityRecord&, std::uint8_t, std::uint8_t,
                 bool, const TMat4&) {
  auto& out = *static_cast<TExplodePieces*>(ctx.targetData);
  TEntityRecord poly;
  InitEntityRecord(poly, TEntityType::polygon);
  // The count is held between 0 and the polygon's capacity, because the loop below writes that
  // many entries into fixed arrays. A negative count gives a polygon without points.
  poly.npnts = static_cast<std::int16_t>(std::clamp<int>(face.npnts, 0, kMaxPolygonVertices));
  for (int i = 0; i < poly.npnts; ++i) {
    poly.poly[i] = face.poly[i];
    // Each edge is set as a drawn line, whatever the face had there.
    poly.isln[i] = true;
  }
  poly.thick = TVec3{};
  out.pieces.push_back(poly);
}

void EntityExplode() {
  std::int16_t mode = 0;
  std::int32_t value = 0, recordAt = 0;
  if (!VmPopInteger(mode) || !VmPopAddress(value) || !VmPopAddress(recordAt)) return;
  TTakenEntity e;
  if (!TakeEntity(recordAt, e, false)) return;
  TLayerRecord layer;
  if (!TakeLayer(value, layer)) {
    VmPushBoolean(false);
    VmError(Msg(kVmExplodeLayerMessage));
    return;
  }
  TExplodePieces out;
  // An entity that is not sound, or a mode other than 0 and 1, gathers nothing. The row still goes
  // on to empty the target layer and answers true.
  if (e.sound && (mode == 0 || mode == 1)) {
    TDisplayContext ctx;
    InitDisplayContext(ctx);
    ctx.targetData = &out;
    // Mode 0 breaks the entity into line segments, mode 1 into polygon faces.
    if (mode == 0) {
      VectoriseEntity(ctx, e.stored, 1, nullptr, CollectSegment, IdentityMatrix, false);
    } else {
      VectoriseEntityFaces(ctx, e.stored, IdentityMatrix, false, CollectFace);
    }
  }
  DeleteAllLayerEntities(layer.addr);
  bool failed = false;
  for (TEntityRecord& piece : out.pieces) {
    // The pieces keep the defaults they were made with, not the current style.
    const TEntityStyle style{piece.color, piece.linetype, piece.width, piece.attr, piece.factor, piece.ovrshut};
    if (!AddEntity(piece, style, layer.addr)) {
      failed = true;
      break;
    }
  }
  if (failed) {
    // Pieces added before the failure are taken off again, so the layer is left empty and not half
    // filled. What it held before the call is gone as well.
    DeleteAllLayerEntities(layer.addr);
    VmPushBoolean(false);
    VmError(Msg(kVmExplodeStoreMessage));
    return;
  }
  VmPushBoolean(true);
}

// ---- Extents (A144, A229) --------------------------------------------------------------------------

void DrawingExtents() {
  bool recompute = false;
  std::int32_t maxAt = 0, minAt = 0;
  if (!VmPopBoolean(recompute) || !VmPopAddress(maxAt) || !VmPopAddress(minAt)) return;
  TVec3 min{}, max{}, centre{};
  GetDrawingExtents(min, max, centre, recompute);
  // A fault on the first point ends the row, so that a second bad address does not raise a second
  // error.
  if (!WriteImage(&min, minAt, sizeof min)) return;
  WriteImage(&max, maxAt, sizeof max);
}

void FilterExtents() {
  std::int32_t maxAt = 0, minAt = 0, filterAt = 0;
  if (!VmPopAddress(maxAt) || !VmPopAddress(minAt) || !VmPopAddress(filterAt)) return;
  TVec3 min{}, max{};
  // Tells whether the filter was really put to use. If it was not, and no error came back, the
  // macro's variables keep what they held instead of receiving zero points.
  bool used = false;
  if (const std::int16_t e = VmUseFilter(filterAt, [&](TEntityFilter& f) {
        GetEntityExtents(f, min, max);
        used = true;
      })) {
    VmError(e);
    return;
  }
  if (!used) return;
  if (!WriteImage(&min, minAt, sizeof min)) return;
  WriteImage(&max, maxAt, sizeof max);
}

// ---- Symbol definitions (B0-B7, B9-B11, B15-B17, B21, B39, B52) ----------------------------------

void SymbolDefFirst() { VmPushAddress(VmAddressValue(FirstSymbolDef())); }

void SymbolDefRead() {
  std::int32_t value = 0, at = 0;
  if (!VmPopAddress(value) || !VmPopAddress(at)) return;
  TSymbolDefRecord d;
  if (!IsDrawingSymbolDef(VmAddressOf(value), d)) {
    VmPushBoolean(false);
    return;
  }
  // The first definition of the drawing holds members no macro may walk as a chain of its own.
  if (d.serialno == 1) d.first = d.last = NilAddress();
  // True is pushed only once the image has reached the macro's memory. After a fault the error
  // stands alone and no answer goes on the stack; the other reading rows follow the same order.
  if (PutDef(at, d)) VmPushBoolean(true);
}

// A definition image read for one of its fields only: the image as it stands.
template <class Answer>
void DefField(Answer&& answer) {
  std::int32_t at = 0;
  if (!VmPopAddress(at)) return;
  TSymbolDefImageBytes bytes;
  TSymbolDefRecord d;
  if (!ReadImage(bytes, at, kSymbolDefImageSize)) return;
  // An image that does not decode is answered as an empty definition, so the row pushes default
  // values and raises no error.
  if (!DecodeSymbolDefImage(bytes, d)) d = TSymbolDefRecord{};
  answer(d);
}

// The link comes from the macro's copy and may be outdated. It is checked against the drawing's
// list when SymbolDefRead receives it.
void SymbolDefNext() { DefField([](const TSymbolDefRecord& d) { VmPushAddress(VmAddressValue(d.next)); }); }
void SymbolDefSelf() { DefField([](const TSymbolDefRecord& d) { VmPushAddress(VmAddressValue(d.addr)); }); }
void SymbolDefNumber() { DefField([](const TSymbolDefRecord& d) { VmPushInteger(d.num); }); }
void SymbolDefIsReferenced() { DefField([](const TSymbolDefRecord& d) { VmPushBoolean(d.refFlag); }); }
void SymbolDefAttrHead() { DefField([](const TSymbolDefRecord& d) { VmPushAddress(VmAddressValue(d.attrHead)); }); }

// Not built on DefField, because the string variable lies on top of the stack and must be popped
// before the image's address.
void SymbolDefName() {
  TStringVar name;
  std::int32_t at = 0;
  if (!PopStringVar(name) || !VmPopAddress(at)) return;
  TSymbolDefImageBytes bytes;
  TSymbolDefRecord d;
  if (!ReadImage(bytes, at, kSymbolDefImageSize)) return;
  if (!DecodeSymbolDefImage(bytes, d)) d = TSymbolDefRecord{};
  WriteStringVar(name, d.name);
}

void SymbolDefFind() {
  std::int32_t at = 0;
  TStringVar name;
  if (!VmPopAddress(at) || !PopStringVar(name)) return;
  TShortString text;
  if (!ReadStringVar(name, kSymbolNameMax, text)) return;
  TSymbolDefRecord d;
  if (!FindSymbolDefByName(DrawingStore(), FirstSymbolDef(), text.View(), d)) {
    VmPushBoolean(false);
    return;
  }
  if (PutDef(at, d)) VmPushBoolean(true);
}

// The walk is a template argument so that each instance is a plain function without parameters,
// which the registration can take like the other rows.
template <void (*Walk)(TEntityFilter&)>
void OverFilter() {
  std::int32_t filterAt = 0;
  if (!VmPopAddress(filterAt)) return;
  if (const std::int16_t e = VmUseFilter(filterAt, [](TEntityFilter& f) { Walk(f); })) VmError(e);
}

void SymbolDefClearMarksB() { ClearSymbolDefMarks(); }

// The walk follows the definitions' next links no further than the store has slots: a list forged
// or damaged into a cycle ends.
void SymbolDefFindAttr() {
  std::int32_t attrAt = 0, start = 0, defAt = 0;
  TStringVar name;
  if (!VmPopAddress(attrAt) || !PopStringVar(name) || !VmPopAddress(start) || !VmPopAddress(defAt)) return;
  TShortString text;
  if (!ReadStringVar(name, kAttributeNameMax, text)) return;
  // The lookup in the loop uses d as scratch and overwrites it even when it fails. The variable
  // last keeps the last definition that was really found, and that one goes back to the macro.
  TSymbolDefRecord d, last;
  TAttributeRecord a;
  bool readAny = false, found = false;
  TRecordStore& store = DrawingStore();
  const std::int32_t limit = StoreWalkLimit(store);
  TEntityAddress at = VmAddressOf(start);
  // Each step checks the address against the drawing's whole list from its start, so the cost
  // grows with the square of the number of definitions. The start address comes from the macro and
  // need not be the first.
  for (std::int32_t i = 0; i < limit && IsDrawingSymbolDef(at, d); ++i) {
    last = d;
    readAny = true;
    if (FindAttribute(d.attrHead, text.View(), a)) {
      found = true;
      break;
    }
    at = d.next;
  }
  // With a start that names no definition, both variables are left untouched and only false is
  // pushed. When the attribute is nowhere on the way, the macro gets the last definition walked.
  if (readAny && !PutDef(defAt, last)) return;
  if (readAny && !PutAttribute(attrAt, a)) return;
  VmPushBoolean(found);
}

void SymbolDefAddAttr() {
  std::int32_t attrAt = 0, defAt = 0;
  if (!VmPopAddress(attrAt) || !VmPopAddress(defAt)) return;
  TTakenDef d;
  TAttributeRecord a;
  bool sound = false;
  if (!TakeDef(defAt, d) || !TakeAttribute(attrAt, a, sound)) return;
  if (!d.sound || !sound) {
    VmError(Msg(kVmOwnerAttributeMessage));
    return;
  }
  TSymbolDefRecord w = DefToWrite(d);
  a = Fresh(a);
  // AddAttribute moves the head and tail in w, so the definition must be written after it for the
  // chain to reach the new attribute.
  if (!AddAttribute(a, w.attrHead, w.attrTail) || !WriteSymbolDef(w)) {
    VmError(Msg(kVmOwnerAttributeMessage));
    return;
  }
  // Both images are renewed: the macro's definition needs the new chain ends, and its attribute
  // the address and links it has now.
  if (PutDef(defAt, w)) PutAttribute(attrAt, a);
}

void SymbolDefGetAttr() {
  std::int32_t attrAt = 0, defAt = 0;
  TStringVar name;
  if (!VmPopAddress(attrAt) || !PopStringVar(name) || !VmPopAddress(defAt)) return;
  TShortString text;
  TTakenDef d;
  if (!ReadStringVar(name, kAttributeNameMax, text) || !TakeDef(defAt, d)) return;
  TAttributeRecord a;
  if (!d.sound || !FindAttribute(d.stored.attrHead, text.View(), a)) {
    VmPushBoolean(false);
    return;
  }
  if (PutAttribute(attrAt, a)) VmPushBoolean(true);
}

void SymbolDefDeleteAttr() {
  std::int32_t attrAt = 0, defAt = 0;
  if (!VmPopAddress(attrAt) || !VmPopAddress(defAt)) return;
  TTakenDef d;
  TAttributeRecord a, stored;
  bool sound = false;
  if (!TakeDef(defAt, d) || !TakeAttribute(attrAt, a, sound)) return;
  // A stale or foreign attribute is passed over in silence. The chain is searched from the stored
  // head, not from the one in the macro's image.
  if (!d.sound || !sound || !ChainHolds(d.stored.attrHead, a.addr, stored)) return;
  TSymbolDefRecord w = DefToWrite(d);
  DeleteAttribute(stored, w.attrHead, w.attrTail);
  if (WriteSymbolDef(w)) PutDef(defAt, w);
}

void SymbolDefWrite() {
  std::int32_t defAt = 0;
  if (!VmPopAddress(defAt)) return;
  TTakenDef d;
  // DefToWrite lets the macro's changes through except for the links and identity, so writing an
  // old image back does not undo changes to the chains made since it was read.
  if (TakeDef(defAt, d) && d.sound) WriteSymbolDef(DefToWrite(d));
}

// ---- Attribute records (B18-B20, B22-B37, B43) ---------------------------------------------------

void AttrRead() {
  std::int32_t value = 0, at = 0;
  if (!VmPopAddress(value) || !VmPopAddress(at)) return;
  TAttributeRecord a;
  const TEntityAddress address = VmAddressOf(value);
  if (!IsRecordPiece(DrawingStore(), address) || !ReadAttribute(a, address)) {
    VmPushBoolean(false);
    return;
  }
  if (PutAttribute(at, a)) VmPushBoolean(true);
}

// A field of the image read in place: the value field is shared by the kinds, so a real set as a
// real reads back as a distance.
template <class Answer>
void AttrField(Answer&& answer) {
  std::int32_t at = 0;
  if (!VmPopAddress(at)) return;
  TAttributeImageBytes bytes;
  if (ReadImage(bytes, at, kAttributeImageSize)) answer(bytes);
}

// Changes the image in place: the rest of it travels as the macro holds it.
template <class Change>
bool ChangeImage(std::int32_t at, Change&& change) {
  // The image is not decoded, so the setters also work on one whose other fields are not yet
  // filled in sensibly.
  TAttributeImageBytes bytes;
  if (!ReadImage(bytes, at, kAttributeImageSize)) return false;
  change(bytes);
  return WriteImage(bytes, at, kAttributeImageSize);
}

std::int32_t GetImageI32(const std::uint8_t* b, int at) {
  // Copied byte by byte because the offset need not be a multiple of four: AttrNext reads at 10.
  std::int32_t v = 0;
  std::memcpy(&v, b + at, 4);
  return v;
}

void AttrNext() { AttrField([](const TAttributeImageBytes& b) { VmPushAddress(GetImageI32(b, 10)); }); }
// Built from two bytes, low one first, and then taken as signed: 5 and 0 give 5, and 255 and 255
// give -1.
void AttrKind() {
  AttrField([](const TAttributeImageBytes& b) { VmPushInteger(static_cast<std::int16_t>(b[0] | b[1] << 8)); });
}
void AttrGetInt() {
  AttrField([](const TAttributeImageBytes& b) {
    VmPushInteger(static_cast<std::int16_t>(b[kAttributeImageValueAt] | b[kAttributeImageValueAt + 1] << 8));
  });
}
void AttrGetRealField() {
  AttrField([](const TAttributeImageBytes& b) {
    float v = 0;
    std::memcpy(&v, b + kAttributeImageValueAt, 4);
    VmPushReal(v);
  });
}

void AttrGetText(int field, int max) {
  TStringVar text;
  std::int32_t at = 0;
  if (!PopStringVar(text) || !VmPopAddress(at)) return;
  TAttributeImageBytes b;
  if (!ReadImage(b, at, kAttributeImageSize)) return;
  TShortString s;
  // The length byte lies in the macro's memory and can hold anything up to 255. Held to the
  // field's size, it cannot make the copy run on past the field.
  s.len = std::min<std::uint8_t>(b[field], static_cast<std::uint8_t>(max));
  std::memcpy(s.ch, b + field + 1, s.len);
  WriteStringVar(text, s);
}
void AttrGetName() { AttrGetText(kAttributeImageNameAt, kAttributeNameMax); }
void AttrGetString() { AttrGetText(kAttributeImageValueAt, kAttributeStringMax); }

void AttrSetText(int field, int max) {
  TStringVar text;
  std::int32_t at = 0;
  if (!PopStringVar(text) || !VmPopAddress(at)) return;
  TShortString s;
  if (!ReadStringVar(text, 255, s)) return;
  ChangeImage(at, [&](TAttributeImageBytes& b) {
    // A text longer than the field is cut, not refused. Characters of a longer old text stay
    // behind the new length byte, where the readers do not look.
    const int n = std::min<int>(s.len, max);
    b[field] = static_cast<std::uint8_t>(n);
    std::memcpy(b + field + 1, s.ch, static_cast<std::size_t>(n));
  });
}
void AttrSetName() { AttrSetText(kAttributeImageNameAt, kAttributeNameMax); }
void AttrSetString() { AttrSetText(kAttributeImageValueAt, kAttributeStringMax); }

void AttrSetInt() {
  std::int16_t v = 0;
  std::int32_t at = 0;
  if (!VmPopInteger(v) || !VmPopAddress(at)) return;
  // Two bytes change and the rest of the value field stays. The kind is not touched either, so the
  // macro must have set it to fit, for instance with AttrInit.
  ChangeImage(at, [&](TAttributeImageBytes& b) { std::memcpy(b + kAttributeImageValueAt, &v, 2); });
}
void AttrSetRealField() {
  float v = 0;
  std::int32_t at = 0;
  if (!VmPopReal(v) || !VmPopAddress(at)) return;
  ChangeImage(at, [&](TAttributeImageBytes& b) { std::memcpy(b + kAttributeImageValueAt, &v, 4); });
}

void AttrGetPoint() {
  std::int32_t pointAt = 0, at = 0;
  if (!VmPopAddress(pointAt) || !VmPopAddress(at)) return;
  TAttributeImageBytes b;
  // The 12 bytes go over raw, without a look at the kind. An attribute of another kind gives
  // whatever its value field holds.
  if (ReadImage(b, at, kAttributeImageSize)) WriteImage(b + kAttributeImageValueAt, pointAt, 12);
}
void AttrSetPoint() {
  std::int32_t pointAt = 0, at = 0;
  if (!VmPopAddress(pointAt) || !VmPopAddress(at)) return;
  std::uint8_t p[12];
  // The point is read before the attribute is touched, so a bad point address leaves the image as
  // it was.
  if (!ReadImage(p, pointAt, 12)) return;
  ChangeImage(at, [&](TAttributeImageBytes& b) { std::memcpy(b + kAttributeImageValueAt, p, 12); });
}

void AttrValueText() {
  TStringVar text;
  std::int32_t at = 0;
  if (!PopStringVar(text) || !VmPopAddress(at)) return;
  TAttributeRecord a;
  bool sound = false;
  if (!TakeAttribute(at, a, sound)) return;
  TShortString s;
  // An image that does not decode gives an empty text, which is still written so that the variable
  // does not keep an old value.
  if (sound) FormatAttributeValue(a, s);
  WriteStringVar(text, s);
}

void AttrInit() {
  std::int16_t kind = 0;
  std::int32_t at = 0;
  if (!VmPopInteger(kind) || !VmPopAddress(at)) return;
  TAttributeRecord a;
  InitAttribute(a, kind);
  PutAttribute(at, a);
}

// The stored attribute with the macro's name, value and text placement; its links as stored.
void AttrWrite() {
  std::int32_t at = 0;
  if (!VmPopAddress(at)) return;
  TAttributeRecord a, stored;
  bool sound = false;
  // The address in the image decides which attribute is overwritten, so it must lead to one whose
  // neighbours confirm it. Otherwise the row does nothing and reports nothing.
  if (!TakeAttribute(at, a, sound) || !sound || !IsLinkedAttribute(a.addr, stored)) return;
  // The links in the macro's copy may date from before a neighbour was added or deleted. Writing
  // them would break the chain, so the stored ones replace them.
  a.addr = stored.addr;
  a.next = stored.next;
  a.prev = stored.prev;
  a.store = stored.store;
  WriteAttribute(a);
}

// ---- Entity attributes (B38, B40-B42, B120, B121) -------------------------------------------------

void EntityAddAttr() {
  std::int32_t attrAt = 0, recordAt = 0;
  if (!VmPopAddress(attrAt) || !VmPopAddress(recordAt)) return;
  TTakenEntity e;
  TAttributeRecord a;
  bool sound = false;
  if (!TakeEntity(recordAt, e, true) || !TakeAttribute(attrAt, a, sound)) return;
  if (!e.sound || !sound) {
    VmError(Msg(kVmEntityAttributeMessage));
    return;
  }
  // The record is written back whole, so style changes the macro made in its image are stored
  // together with the attribute.
  TEntityRecord r = StoredWithStyle(e);
  a = Fresh(a);
  // The new chain ends are put into r by reference, but the stored entity knows nothing of them
  // until UpdateEntityInPlace has run.
  if (!AddAttribute(a, r.attrHead, r.attrTail)) {
    VmError(Msg(kVmEntityAttributeMessage));
    return;
  }
  if (!UpdateEntityInPlace(r)) {
    // The header could not take the new chain: the attribute goes again, so nothing hangs loose.
    DeleteAttribute(a, r.attrHead, r.attrTail);
    VmError(Msg(kVmEntityAttributeMessage));
    return;
  }
  if (PutEntity(recordAt, r)) PutAttribute(attrAt, a);
}

void EntityDeleteAttr() {
  std::int32_t attrAt = 0, recordAt = 0;
  if (!VmPopAddress(attrAt) || !VmPopAddress(recordAt)) return;
  TTakenEntity e;
  TAttributeRecord a, stored;
  bool sound = false;
  if (!TakeEntity(recordAt, e, true) || !TakeAttribute(attrAt, a, sound)) return;
  // The attribute must hang on this very entity. One that belongs to another would be unlinked
  // there while the head and tail were corrected here.
  if (!e.sound || !sound || !ChainHolds(e.stored.attrHead, a.addr, stored)) return;
  TEntityRecord r = StoredWithStyle(e);
  DeleteAttribute(stored, r.attrHead, r.attrTail);
  if (UpdateEntityInPlace(r)) PutEntity(recordAt, r);
}

void EntityAttrHead() {
  std::int32_t recordAt = 0;
  if (!VmPopAddress(recordAt)) return;
  TTakenEntity e;
  if (!TakeEntity(recordAt, e, false)) return;
  // The head is taken from the store, as attributes may have been added or removed since the macro
  // read its image. An unknown entity answers nil.
  VmPushAddress(e.sound ? VmAddressValue(e.stored.attrHead) : NilValue());
}

void EntityGetAttr() {
  std::int32_t attrAt = 0, recordAt = 0;
  TStringVar name;
  if (!VmPopAddress(attrAt) || !PopStringVar(name) || !VmPopAddress(recordAt)) return;
  TShortString text;
  TTakenEntity e;
  if (!ReadStringVar(name, kAttributeNameMax, text) || !TakeEntity(recordAt, e, false)) return;
  TAttributeRecord a;
  if (!e.sound || !FindAttribute(e.stored.attrHead, text.View(), a)) {
    VmPushBoolean(false);
    return;
  }
  if (PutAttribute(attrAt, a)) VmPushBoolean(true);
}

// The first attribute from the address on whose name begins with the prefix, case as stored.
std::int32_t FirstWithPrefix(TEntityAddress at) {
  // Must stay alive through the whole walk, because prefix is only a view into it.
  TShortString text;
  GetMessageText(Msg(kVmAttributePrefixMessage), text, kAttributeNameMax);
  const std::string_view prefix = text.View();
  TRecordStore& store = DrawingStore();
  const std::int32_t limit = StoreWalkLimit(store);
  TAttributeRecord a;
  for (std::int32_t i = 0; i < limit && IsRecordPiece(store, at) && ReadAttribute(a, at); ++i) {
    // With a prefix of DB@, the name DB@A matches, while DB and db@A do not. A name shorter than
    // the prefix gives a shorter piece and simply compares unequal.
    if (a.name.View().substr(0, prefix.size()) == prefix) return VmAddressValue(at);
    at = a.next;
  }
  return NilValue();
}

void EntityAttrByPrefix() {
  std::int32_t recordAt = 0;
  if (!VmPopAddress(recordAt)) return;
  TTakenEntity e;
  if (!TakeEntity(recordAt, e, false)) return;
  VmPushAddress(e.sound ? FirstWithPrefix(e.stored.attrHead) : NilValue());
}

void AttrNextByPrefix() {
  std::int32_t at = 0;
  if (!VmPopAddress(at)) return;
  TAttributeRecord a, stored;
  bool sound = false;
  if (!TakeAttribute(at, a, sound)) return;
  // The next link as the store has it, not as the macro's copy says.
  VmPushAddress(sound && IsLinkedAttribute(a.addr, stored) ? FirstWithPrefix(stored.next) : NilValue());
}

// ---- Drawing and layer attributes (B44-B51) -------------------------------------------------------

void DrawingAddAttr() {
  std::int32_t attrAt = 0;
  if (!VmPopAddress(attrAt)) return;
  TAttributeRecord a;
  bool sound = false;
  if (!TakeAttribute(attrAt, a, sound)) return;
  TDrawingSettings& settings = DrawingSettings();
  // Worked on as local copies, which AddAttribute changes by reference. They go back to the
  // settings only after it has succeeded, so a failure leaves the drawing's chain ends as they
  // were.
  TEntityAddress head = settings.AttributeHead(), tail = settings.AttributeTail();
  a = Fresh(a);
  if (!sound || !AddAttribute(a, head, tail)) {
    VmError(Msg(kVmOwnerAttributeMessage));
    return;
  }
  settings.SetAttributeHead(head);
  settings.SetAttributeTail(tail);
  PutAttribute(attrAt, a);
}

void DrawingAttrHead() { VmPushAddress(VmAddressValue(DrawingSettings().AttributeHead())); }

void DrawingGetAttr() {
  std::int32_t attrAt = 0;
  TStringVar name;
  if (!VmPopAddress(attrAt) || !PopStringVar(name)) return;
  TShortString text;
  if (!ReadStringVar(name, kAttributeNameMax, text)) return;
  TAttributeRecord a;
  if (!FindAttribute(DrawingSettings().AttributeHead(), text.View(), a)) {
    VmPushBoolean(false);
    return;
  }
  if (PutAttribute(attrAt, a)) VmPushBoolean(true);
}

void DrawingDeleteAttr() {
  std::int32_t attrAt = 0;
  if (!VmPopAddress(attrAt)) return;
  TAttributeRecord a, stored;
  bool sound = false;
  if (!TakeAttribute(attrAt, a, sound)) return;
  TDrawingSettings& settings = DrawingSettings();
  if (!sound || !ChainHolds(settings.AttributeHead(), a.addr, stored)) return;
  // Both ends are taken along, since deleting the first or last attribute moves one of them and
  // deleting the only one moves both.
  TEntityAddress head = settings.AttributeHead(), tail = settings.AttributeTail();
  DeleteAttribute(stored, head, tail);
  settings.SetAttributeHead(head);
  settings.SetAttributeTail(tail);
}

void LayerAddAttr() {
  std::int32_t attrAt = 0, value = 0;
  if (!VmPopAddress(attrAt) || !VmPopAddress(value)) return;
  TAttributeRecord a;
  bool sound = false;
  if (!TakeAttribute(attrAt, a, sound)) return;
  TLayerRecord layer;
  // An unknown layer ends the row without an error, whereas an attribute that does not decode is
  // reported below.
  if (!TakeLayer(value, layer)) return;
  a = Fresh(a);
  if (!sound || !AddAttribute(a, layer.attrHead, layer.attrTail)) {
    VmError(Msg(kVmEntityAttributeMessage));
    return;
  }
  if (!WriteLayer(layer)) {
    // The stored layer still has its old chain ends, so the attribute just added is removed again
    // and not left without an owner.
    DeleteAttribute(a, layer.attrHead, layer.attrTail);
    VmError(Msg(kVmEntityAttributeMessage));
    return;
  }
  PutAttribute(attrAt, a);
}

void LayerAttrHead() {
  std::int32_t value = 0;
  if (!VmPopAddress(value)) return;
  TLayerRecord layer;
  VmPushAddress(TakeLayer(value, layer) ? VmAddressValue(layer.attrHead) : NilValue());
}

void LayerGetAttr() {
  std::int32_t attrAt = 0, value = 0;
  TStringVar name;
  if (!VmPopAddress(attrAt) || !PopStringVar(name) || !VmPopAddress(value)) return;
  TShortString text;
  if (!ReadStringVar(name, kAttributeNameMax, text)) return;
  TLayerRecord layer;
  TAttributeRecord a;
  if (!TakeLayer(value, layer) || !FindAttribute(layer.attrHead, text.View(), a)) {
    VmPushBoolean(false);
    return;
  }
  if (PutAttribute(attrAt, a)) VmPushBoolean(true);
}

void LayerDeleteAttr() {
  std::int32_t attrAt = 0, value = 0;
  if (!VmPopAddress(attrAt) || !VmPopAddress(value)) return;
  TAttributeRecord a, stored;
  bool sound = false;
  if (!TakeAttribute(attrAt, a, sound)) return;
  TLayerRecord layer;
  if (!sound || !TakeLayer(value, layer) || !ChainHolds(layer.attrHead, a.addr, stored)) return;
  DeleteAttribute(stored, layer.attrHead, layer.attrTail);
  // Deleting the attribute changed the chain ends in this copy only; the write brings them to the
  // stored layer.
  WriteLayer(layer);
}

// ---- Undo (B74-B79) --------------------------------------------------------------------------------

void UndoBegin() {
  BeginUndoStep();
  // Counted so that steps a macro leaves open can be closed at the end of its run.
  ++EntityRun().openSteps;
}

void UndoEnd() {
  std::int16_t label = 0;
  if (!VmPopInteger(label)) return;
  EndUndoStep(label);
  TVmEntityRun& run = EntityRun();
  // Never lowered below zero: a surplus end would otherwise hide the next step that is opened and
  // not closed.
  if (run.openSteps > 0) --run.openSteps;
}

template <void (*Journal)(TEntityRecord&)>
void UndoNote() {
  std::int32_t recordAt = 0;
  if (!VmPopAddress(recordAt)) return;
  TTakenEntity e;
  if (!TakeEntity(recordAt, e, true) || !e.sound) return;
  // The journal gets the record as the store has it. Unsaved changes in the macro's image
  // therefore do not enter the undo data.
  Journal(e.stored);
}

// ---- Entity numbers (B93, B94, B132, B158) and the store mark (B191) -----------------------------

void EntityNumber() {
  std::int32_t recordAt = 0;
  if (!VmPopAddress(recordAt)) return;
  TTakenEntity e;
  if (!TakeEntity(recordAt, e, false)) return;
  // An entity the drawing does not hold answers 0. The number is 32 bits wide, which is why it
  // goes through the address push.
  VmPushAddress(e.sound ? GetEntityNumber(e.stored) : 0);
}

template <void (*Change)(TEntityRecord&)>
void EntityNumberChange() {
  std::int32_t recordAt = 0;
  if (!VmPopAddress(recordAt)) return;
  TTakenEntity e;
  if (!TakeEntity(recordAt, e, true) || !e.sound) return;
  Change(e.stored);
  // Read afresh, because the change may alter the stored record and the macro's image has to match
  // it for later calls.
  TEntityRecord back;
  if (ReadEntity(back, e.stored.addr)) PutEntity(recordAt, back);
}

void EntityByNumber() {
  std::int32_t number = 0, recordAt = 0;
  TStringVar name;
  if (!VmPopAddress(number) || !PopStringVar(name) || !VmPopAddress(recordAt)) return;
  TShortString text;
  if (!ReadStringVar(name, 255, text)) return;
  TEntityAddress at;
  if (!FindLayerByName(text.View(), at) || !VmIsDrawingLayer(at)) {
    // The answers are 0 for found, 1 for no such layer in the drawing, 2 for a layer that cannot
    // be read and 3 for a number not on that layer.
    VmPushInteger(1);
    return;
  }
  TLayerRecord layer;
  if (!ReadLayer(at, layer)) {
    VmPushInteger(2);
    return;
  }
  TRecordStore& store = DrawingStore();
  const std::int32_t limit = StoreWalkLimit(store);
  TEntityRecord r;
  TEntityAddress e = layer.first;
  // Goes along the layer's entities in list order, no further than the store has slots. The first
  // one with the number wins.
  for (std::int32_t i = 0; i < limit && IsRecordPiece(store, e) && ReadEntity(r, e); ++i) {
    if (GetEntityNumber(r) == number) {
      if (PutEntity(recordAt, r)) VmPushInteger(0);
      return;
    }
    e = r.next;
  }
  VmPushInteger(3);
}

void EntitySetStoreMark() {
  std::int32_t onAt = 0, recordAt = 0;
  if (!VmPopAddress(onAt) || !VmPopAddress(recordAt)) return;
  // The macro passes the address of a byte, not the value itself, so it is fetched before the
  // entity is looked up.
  std::uint8_t on = 0;
  if (!VmReadByte(onAt, on)) {
    VmError(kVmAddressMessage);
    return;
  }
  TTakenEntity e;
  if (!TakeEntity(recordAt, e, true) || !e.sound) return;
  if (std::uint8_t* piece = RecordPointer(DrawingStore(), e.stored.addr, true)) {
    if (on != 0) {
      // Only the lowest bit of the byte is changed: 6 becomes 7 when the mark is set, and 7
      // becomes 6 when it is cleared. The other bits keep their meaning.
      piece[30] |= 1u;
    } else {
      piece[30] &= static_cast<std::uint8_t>(~1u);
    }
  }
}

// A record made anew with the type's defaults, standing on no layer until a row adds it: the
// macro fills in the geometry, to add it or only to draw it. A type the drawing does not know is
// refused as adding it would be.
void EntityInit() {
  std::int16_t type = 0;
  std::int32_t recordAt = 0;
  if (!VmPopInteger(type) || !VmPopAddress(recordAt)) return;
  // Types 1 to 37 pass; 0 and 38 are refused before the cast to the enumeration.
  if (type < 1 || type > 37) {
    VmError(kVmEntityTypeMessage);
    return;
  }
  TEntityRecord r;
  InitEntityRecord(r, static_cast<TEntityType>(type));
  PutEntity(recordAt, r);
}

// The entity shown highlighted or in its normal look again. The record may be one the macro made
// and never stored (an edge it points out, say); only one of the drawing's can be marked, as the
// set holds stored entities.
void EntityHighlight() {
  bool on = false, mark = false, redraw = false;
  std::int32_t recordAt = 0;
  if (!VmPopBoolean(redraw) || !VmPopBoolean(mark) || !VmPopAddress(recordAt) || !VmPopBoolean(on)) return;
  TTakenEntity e;
  if (!TakeEntity(recordAt, e, false)) return;
  if (e.sound) {
    // The stored record is drawn, so changes the macro made only in its image do not show.
    DrawEntityHighlight(on, e.stored, mark, redraw);
  } else if (e.image.type != TEntityType{} && !mark) {
    // Reached by a record with a type but no place in the drawing. If a mark is asked for, such a
    // record is not drawn at all.
    DrawEntityHighlight(on, e.image, false, redraw);
  }
}

}  // namespace

void RegisterEntityRows() {
  // The text at the end of each entry gives the arguments in push order, with the result after the
  // arrow. For lli>b EntityExplode pops an int and two addresses and pushes a boolean. An s stands
  // for the three values of a string variable, so text and pops must be changed together.
  constexpr TBuiltinTable a = TBuiltinTable::a, b = TBuiltinTable::b, c = TBuiltinTable::c;
  RegisterBuiltin(a, 12, GetLayerCount, ">i");
  RegisterBuiltin(a, 41, LayerCreate, "l");
  RegisterBuiltin(a, 42, LayerFree, "l");
  RegisterBuiltin(a, 43, LayerClear, "l");
  RegisterBuiltin(a, 44, EntityExplode, "lli>b");
  RegisterBuiltin(a, 56, EntityInit, "li");
  RegisterBuiltin(a, 144, DrawingExtents, "llb");
  RegisterBuiltin(a, 229, FilterExtents, "lll");
  RegisterBuiltin(a, 247, EntityHighlight, "blbb");
  RegisterBuiltin(b, 0, SymbolDefFirst, ">l");
  RegisterBuiltin(b, 1, SymbolDefRead, "ll>b");
  RegisterBuiltin(b, 2, SymbolDefNext, "l>l");
  RegisterBuiltin(b, 3, SymbolDefName, "ls");
  RegisterBuiltin(b, 4, SymbolDefSelf, "l>l");
  RegisterBuiltin(b, 5, SymbolDefFind, "sl>b");
  RegisterBuiltin(b, 6, OverFilter<CountSymbolReferences>, "l");
  RegisterBuiltin(b, 7, SymbolDefNumber, "l>i");
  RegisterBuiltin(b, 9, SymbolDefClearMarksB, "");
  RegisterBuiltin(b, 10, OverFilter<MarkUsedSymbolDefs>, "l");
  RegisterBuiltin(b, 11, SymbolDefIsReferenced, "l>b");
  RegisterBuiltin(b, 15, SymbolDefFindAttr, "llsl>b");
  RegisterBuiltin(b, 16, SymbolDefAddAttr, "ll");
  RegisterBuiltin(b, 17, SymbolDefAttrHead, "l>l");
  RegisterBuiltin(b, 18, AttrRead, "ll>b");
  RegisterBuiltin(b, 19, AttrNext, "l>l");
  RegisterBuiltin(b, 20, AttrGetName, "ls");
  RegisterBuiltin(b, 21, SymbolDefGetAttr, "lsl>b");
  RegisterBuiltin(b, 22, AttrKind, "l>i");
  RegisterBuiltin(b, 23, AttrSetInt, "li");
  RegisterBuiltin(b, 24, AttrSetRealField, "lr");
  RegisterBuiltin(b, 25, AttrSetString, "ls");
  RegisterBuiltin(b, 26, AttrGetInt, "l>i");
  RegisterBuiltin(b, 27, AttrGetRealField, "l>r");
  RegisterBuiltin(b, 28, AttrGetString, "ls");
  RegisterBuiltin(b, 29, AttrWrite, "l");
  RegisterBuiltin(b, 30, AttrSetName, "ls");
  RegisterBuiltin(b, 31, AttrValueText, "ls");
  // This row and the next share the function of row 27, as the setters 24, 35 and 36 share theirs:
  // the kinds keep their real in the same value field.
  RegisterBuiltin(b, 32, AttrGetRealField, "l>r");
  RegisterBuiltin(b, 33, AttrGetRealField, "l>r");
  RegisterBuiltin(b, 34, AttrGetPoint, "ll");
  RegisterBuiltin(b, 35, AttrSetRealField, "lr");
  RegisterBuiltin(b, 36, AttrSetRealField, "lr");
  RegisterBuiltin(b, 37, AttrSetPoint, "ll");
  RegisterBuiltin(b, 38, EntityAddAttr, "ll");
  RegisterBuiltin(b, 39, SymbolDefDeleteAttr, "ll");
  RegisterBuiltin(b, 40, EntityDeleteAttr, "ll");
  RegisterBuiltin(b, 41, EntityAttrHead, "l>l");
  RegisterBuiltin(b, 42, EntityGetAttr, "lsl>b");
  RegisterBuiltin(b, 43, AttrInit, "li");
  RegisterBuiltin(b, 44, DrawingAddAttr, "l");
  RegisterBuiltin(b, 45, DrawingAttrHead, ">l");
  RegisterBuiltin(b, 46, DrawingGetAttr, "sl>b");
  RegisterBuiltin(b, 47, DrawingDeleteAttr, "l");
  RegisterBuiltin(b, 48, LayerAddAttr, "ll");
  RegisterBuiltin(b, 49, LayerAttrHead, "l>l");
  RegisterBuiltin(b, 50, LayerGetAttr, "lsl>b");
  RegisterBuiltin(b, 51, LayerDeleteAttr, "ll");
  RegisterBuiltin(b, 52, SymbolDefWrite, "l");
  RegisterBuiltin(b, 74, UndoBegin, "");
  RegisterBuiltin(b, 75, UndoEnd, "i");
  RegisterBuiltin(b, 76, UndoNote<JournalEntityCreatedNote>, "l");
  RegisterBuiltin(b, 77, UndoNote<JournalEntityDeletion>, "l");
  RegisterBuiltin(b, 78, UndoNote<JournalEntityBeforeChange>, "l");
  RegisterBuiltin(b, 79, UndoNote<JournalEntityChange>, "l");
  RegisterBuiltin(b, 93, EntityNumber, "l>l");
  RegisterBuiltin(b, 94, EntityNumberChange<EnsureEntityNumber>, "l");
  RegisterBuiltin(b, 120, EntityAttrByPrefix, "l>l");
  RegisterBuiltin(b, 121, AttrNextByPrefix, "l>l");
  RegisterBuiltin(b, 132, EntityByNumber, "lsl>i");
  RegisterBuiltin(b, 158, EntityNumberChange<ClearEntityNumber>, "l");
  RegisterBuiltin(b, 191, EntitySetStoreMark, "ll");
  RegisterBuiltin(c, 177, LayerAccess, "lll>b");
}

bool MacroUndoStepOpen() { return EntityRun().openSteps > 0; }

// Layers made by the run must be asked for separately, as they are not linked into the drawing's
// own list.
bool VmIsMacroLayer(TEntityAddress address) { return VmIsDrawingLayer(address) || IsMadeLayer(address); }

void EndMacroEntityRows() {
  TVmEntityRun& run = EntityRun();
  // After two UndoBegin and one UndoEnd, one step is left and is closed here under the standard
  // label.
  for (; run.openSteps > 0; --run.openSteps) EndUndoStep(Msg(kVmUndoLabelMessage));
  for (std::uint32_t key : run.madeLayers) {
    TEntityAddress at;
    // Takes the key apart again: block in the upper 16 bits, offset in the lower ones. The key
    // 0x00020010 gives block 2 and offset 16.
    at.block = static_cast<std::int16_t>(key >> 16);
    at.offset = static_cast<std::int16_t>(key & 0xFFFF);
    TLayerRecord layer;
    // A layer that has become one of the drawing's since it was made now belongs to the drawing
    // and is kept. One that can no longer be read is skipped.
    if (VmIsDrawingLayer(at) || !ReadLayer(at, layer)) continue;
    DeleteAllLayerEntities(at);
    if (ReadLayer(at, layer)) FreeLayerRecord(layer);
  }
  // Emptied so that the next run does not take these freed addresses for layers of its own.
  run.madeLayers.clear();
}

}  // namespace kv
