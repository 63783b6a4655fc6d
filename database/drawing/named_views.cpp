/*
 * Moves views between three places, the store, a TViewRecord and the display, and keeps the sets
 * of layers that belong to views. ReadView and WriteView translate between a record and its chain
 * of pieces; CaptureView fills a record from the view state, zoom table and display port, and
 * ShowView goes the other way. Kinds 0 to 3 have slots in the view state that hold the addresses
 * of their stored views, and SaveCurrentView brings the slot of the current kind up to date before
 * another view takes over. A layer set is a doubly linked chain of pieces whose slots hold layer
 * addresses.
 */
#include "database/drawing/named_views.h"

#include <array>
#include <cmath>
#include <span>

#include "database/drawing/drawing_state.h"
#include "database/drawing/zoom_table.h"
#include "database/layers/layers.h"
#include "database/ports/display.h"
#include "database/records/child_records.h"
#include "database/store/record_chains.h"
#include "database/store/record_store.h"
#include "database/store/stored_bytes.h"
#include "foundation/core/system_variables.h"
#include "foundation/ports/seams.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/text_builders.h"
#include "geometry/constants.h"
#include "geometry/matrices.h"
#include "geometry/rounding.h"

namespace kv {
namespace {

// Operation codes (Sys().lastOpCode).
constexpr std::int16_t kOpLayerSetNewPiece = 801;
constexpr std::int16_t kOpLayerSetWrite = 802;
constexpr std::int16_t kOpLayerSetRead = 803;
constexpr std::int16_t kOpLayerSetAdd = 804;
constexpr std::int16_t kOpLayerSetRemove = 805;
constexpr std::int16_t kOpLayerSetUnlink = 77;
constexpr std::int16_t kOpLayerSetFree = 806;
constexpr std::int16_t kOpViewShowNamed = 807;
constexpr std::int16_t kOpViewRead = 808;
constexpr std::int16_t kOpViewReadFirst = 8081;
constexpr std::int16_t kOpViewReadSecond = 8082;
constexpr std::int16_t kOpViewWrite = 809;
constexpr std::int16_t kOpViewAdd = 810;
constexpr std::int16_t kOpViewDelete = 811;
constexpr std::int16_t kOpViewInsert = 812;
constexpr std::int16_t kOpViewCreate = 813;
constexpr std::int16_t kOpViewReadOrFail = 820;

// The two links of a layer-set piece come first, next at byte 0 and previous at byte 4, so slot n
// lies at 8 + 4n: slot 2 is at byte 16.
constexpr int kLayerSetFirstSlot = 8;

TRecordStore& StoreOf(const TViewRecord& view) { return view.store ? *view.store : DrawingStore(); }

// Kinds 5 to 8 are built from the view of kind 1 by BuildElevationView and are not stored as such:
// CaptureView turns them into kind 1 and WriteView passes over them.
bool IsElevation(int kind) { return kind >= 5 && kind <= 8; }

TMat4 Identity() {
  TMat4 m;
  SetIdentity(m);
  return m;
}

// Null when the address is no used piece. Callers take that as a failure or as the end of the
// walk, so a broken link does not lead to a foreign record.
std::uint8_t* Piece(TRecordStore& store, TEntityAddress at, bool forWriting) {
  return IsRecordPiece(store, at) ? RecordPointer(store, at, forWriting) : nullptr;
}

// The ten piece addresses of a view; false when one is no used slot.
bool ViewPieces(TRecordStore& store, TEntityAddress address, TEntityAddress (&pieces)[kViewPieces]) {
  TEntityAddress at = address;
  for (int i = 0; i < kViewPieces; ++i) {
    SetOpCode(i == 0 ? kOpViewReadFirst : i == 1 ? kOpViewReadSecond : kOpViewRead);
    const std::uint8_t* p = Piece(store, at, false);
    if (!p) return false;
    pieces[i] = at;
    // Bytes 0 to 3 of a piece link to the next piece of the same view. The link of the last piece
    // is read but not followed: the view ends by count, not by a nil link.
    at = GetAddress(p, 0);
  }
  return true;
}

// The offset depends on the kind of piece: in the first piece of a view the next view is at 4 and
// the previous one at 8, while a layer-set piece has next at 0 and previous at 4. A piece that is
// not in use is left alone without notice.
void PatchLink(TRecordStore& store, TEntityAddress piece, int at, TEntityAddress value) {
  if (std::uint8_t* p = Piece(store, piece, true)) PutAddress(p, at, value);
}

// ---- Slots of the view state -------------------------------------------------------------------

std::array<std::int32_t, kViewSlots> SlotAddresses() {
  std::array<std::int32_t, kViewSlots> slots{};
  for (std::size_t i = 0; i < slots.size(); ++i) {
    slots[i] = ViewState().Long(view_at::kViewSlotAddresses + 4 * static_cast<int>(i));
  }
  return slots;
}

void SetSlotAddress(int kind, TEntityAddress address) {
  if (kind >= 0 && kind <= 3) ViewState().SetAddress(view_at::kViewSlotAddresses + 4 * kind, address);
}

void ClearSlotFlag(int kind) {
  SetViewSlotByte(std::span<std::uint8_t, kViewSlots>(ViewState().bytes + view_at::kViewSlotFlags, kViewSlots), kind,
                  0);
}

// ---- Layer-set pieces --------------------------------------------------------------------------

TEntityAddress SlotAt(const std::uint8_t* p, int slot) { return GetAddress(p, kLayerSetFirstSlot + 4 * slot); }

// The first free slot of a piece, or -1.
int FreeSlot(const std::uint8_t* p) {
  for (int slot = 0; slot < kLayerSetSlots; ++slot) {
    if (IsNilAddress(SlotAt(p, slot))) return slot;
  }
  return -1;
}

// False covers a full piece as well as an unreadable one; AddLayerToSet then tries elsewhere or
// makes a new piece. The slot is looked up through a reading pointer, so a full piece is not
// requested for writing.
bool PutIntoFreeSlot(TRecordStore& store, TEntityAddress piece, TEntityAddress layer) {
  SetOpCode(kOpLayerSetRead);
  const std::uint8_t* p = Piece(store, piece, false);
  if (!p) return false;
  const int slot = FreeSlot(p);
  if (slot < 0) return false;
  SetOpCode(kOpLayerSetWrite);
  std::uint8_t* w = Piece(store, piece, true);
  if (!w) return false;
  PutAddress(w, kLayerSetFirstSlot + 4 * slot, layer);
  return true;
}

}  // namespace

// ---- Records -----------------------------------------------------------------------------------

void InitViewRecord(TViewRecord& view) {
  view = TViewRecord();
  // The layer set that the record referred to is forgotten here, not freed; a caller that owns one
  // has to call FreeLayerSet first.
  for (TEntityAddress* a : {&view.addr, &view.next, &view.prev, &view.layerHead, &view.layerTail, &view.currentLayer})
    SetNilAddress(*a);
  view.store = &DrawingStore();
  view.parallel = view.perspective = view.effective = view.inverse = Identity();
  view.zoom = 1;
  view.scaleIndex = 1;
}

bool ReadView(TViewRecord& view, TEntityAddress address) {
  SetOpCode(kOpViewRead);
  if (IsNilAddress(address)) return false;
  TRecordStore& store = DrawingStore();
  TEntityAddress pieces[kViewPieces];
  if (!ViewPieces(store, address, pieces)) return false;
  SetOpCode(kOpViewRead);
  // The work goes on in a copy of the caller's record: a failure part way leaves view untouched,
  // and fields that are not read from the store keep their values.
  TViewRecord r = view;
  const std::uint8_t* p = Piece(store, pieces[0], false);
  if (!p) return false;
  r.next = GetAddress(p, 4);
  r.prev = GetAddress(p, 8);
  r.kind = p[12];
  r.perspectiveOn = p[14] != 0;
  // The step is read as a signed byte, so a stored 255 comes back as -1.
  r.scaleIndex = static_cast<std::int8_t>(p[15]);
  // The name is a field of fixed length, and trailing blanks come along with it; ShowNamedView
  // trims them before it shows the name.
  r.name = TShortString(std::string_view(reinterpret_cast<const char*>(p + 16), kViewNameLength));
  r.boxOn = GetBit0(p, 24);
  r.flag2 = GetBit0(p, 26);
  r.flag3 = GetBit0(p, 27);
  p = Piece(store, pieces[1], false);
  if (!p) return false;
  r.originX = GetF32(p, 4);
  r.originY = GetF32(p, 8);
  const float stored = GetF32(p, 12);
  // The inverse of what WriteView stores, zoom * correction / 0.5. With a correction of 1, zoom 3
  // is stored as 6 and read as 6 * 0.5 / 1 = 3. A stored 0 counts as zoom 1, so it never leaves a
  // zero scale.
  r.zoom = stored == 0.0f ? 1.0f : static_cast<float>(stored * 0.5 / ZoomScaleCorrection());
  r.cameraValue = GetF32(p, 16);
  r.layerHead = GetAddress(p, 20);
  r.layerTail = GetAddress(p, 24);
  r.currentLayer = GetAddress(p, 28);
  // The point pairs carry two flags that a view has no use for; WriteView stores them as false.
  bool flagA = false, flagB = false;
  // Each of the following readers moves the address on past its own pieces, so their order is the
  // layout: box, cameras with camera2 before camera1, parallel, perspective. WriteView must keep
  // the same order.
  TEntityAddress at = pieces[2];
  if (!ReadPointPair(store, at, r.boxMin, r.boxMax, flagA, flagB)) return false;
  if (!ReadPointPair(store, at, r.camera2, r.camera1, flagA, flagB)) return false;
  if (!ReadMatrixPieces(store, at, r.parallel, true)) return false;
  if (!ReadMatrixPieces(store, at, r.perspective, true)) return false;
  // The effective matrix and its inverse are not stored; they follow from the perspective flag and
  // the two matrices. A matrix without an inverse gets the identity in its place.
  r.effective = r.perspectiveOn ? r.perspective : r.parallel;
  if (!InvertMatrix(r.effective, r.inverse)) r.inverse = Identity();
  r.addr = address;
  r.store = &store;
  view = r;
  return true;
}

bool ReadViewOrFail(TViewRecord& view, TEntityAddress address) {
  SetOpCode(kOpViewReadOrFail);
  if (ReadView(view, address)) return true;
  // ReadView has set operation codes of its own, so the code is put back before the error is
  // reported.
  SetOpCode(kOpViewReadOrFail);
  ReportStoreError(kViewErrorRead);
  return false;
}

bool WriteView(const TViewRecord& view) {
  // An elevation record still carries the address of the kind 1 view it was built from, so writing
  // it would replace that view. The caller is told of success although nothing is stored.
  if (IsElevation(view.kind)) return true;
  // Nothing drawn reads a view record: a turn of the view keeps the screen's segments.
  const TUnshownStoreWrites unshown;
  SetOpCode(kOpViewWrite);
  TRecordStore& store = StoreOf(view);
  TEntityAddress pieces[kViewPieces];
  // All pieces are looked up before the first byte is written, so a view with a broken chain is
  // refused whole and not half overwritten.
  if (!ViewPieces(store, view.addr, pieces)) return false;
  SetOpCode(kOpViewWrite);
  std::uint8_t* p = Piece(store, pieces[0], true);
  if (!p) return false;
  PutAddress(p, 4, view.next);
  PutAddress(p, 8, view.prev);
  PutU8(p, 12, static_cast<unsigned>(view.kind));
  PutU8(p, 14, view.perspectiveOn ? 1 : 0);
  PutU8(p, 15, static_cast<unsigned>(view.scaleIndex));
  StringToFixed(view.name.View().substr(0, kViewNameLength), reinterpret_cast<char*>(p + 16), kViewNameLength);
  PutU8(p, 24, view.boxOn ? 1 : 0);
  PutU8(p, 26, view.flag2 ? 1 : 0);
  PutU8(p, 27, view.flag3 ? 1 : 0);
  p = Piece(store, pieces[1], true);
  if (!p) return false;
  PutF32(p, 4, view.originX);
  PutF32(p, 8, view.originY);
  PutF32(p, 12, static_cast<float>(view.zoom * ZoomScaleCorrection() / 0.5));
  PutF32(p, 16, view.cameraValue);
  PutAddress(p, 20, view.layerHead);
  PutAddress(p, 24, view.layerTail);
  PutAddress(p, 28, view.currentLayer);
  TEntityAddress at = pieces[2];
  return WritePointPair(store, at, view.boxMin, view.boxMax, false, false) &&
         WritePointPair(store, at, view.camera2, view.camera1, false, false) &&
         WriteMatrixPieces(store, at, view.parallel, true) && WriteMatrixPieces(store, at, view.perspective, true);
}

bool CreateView(TViewRecord& view) {
  SetOpCode(kOpViewCreate);
  InitViewRecord(view);
  TEntityAddress fresh;
  // The pieces must exist and be linked before WriteView walks them. The new view joins no chain
  // of views: next and prev stay nil, and EnsureSlotView makes it reachable through a slot.
  if (!AllocRecordChain(DrawingStore(), fresh, kViewPieces, true)) return false;
  view.addr = fresh;
  CaptureView(view);
  return WriteView(view);
}

bool ValidateViewName(std::string_view name, std::int16_t& message) {
  // The checks run on a copy, so the caller's name keeps its case and blanks. Trailing blanks do
  // not count, inner ones do: "PLAN  " passes with length 4, while "A B" is refused for its blank.
  std::string copy(name);
  for (char& c : copy) c = UpCaseChar(c);
  while (!copy.empty() && copy.back() == ' ') copy.pop_back();
  message = 0;
  if (copy.size() >= 9) {
    message = kViewNameTooLong;
  } else if (copy.empty()) {
    message = kViewNameEmpty;
  } else {
    constexpr std::string_view kRefused = "./\\[]:|<>+=;,\"";
    for (char c : copy) {
      // The cast keeps characters above 127 from turning negative where char is signed, which
      // would have them refused as control characters.
      if (static_cast<unsigned char>(c) <= 32 || kRefused.find(c) != std::string_view::npos) {
        message = kViewNameBadChar;
        break;
      }
    }
  }
  return message == 0;
}

bool AddNamedView(TViewRecord& view, TEntityAddress& head, TEntityAddress& tail) {
  SetOpCode(kOpViewAdd);
  std::int16_t message = 0;
  if (!ValidateViewName(view.name.View(), message)) {
    TShortString text;
    AssignMessageText(text, kShortStringMax, message);
    ShowInfoText(text.View());
    return false;
  }
  TRecordStore& store = DrawingStore();
  TEntityAddress fresh;
  if (!AllocRecordChain(store, fresh, kViewPieces, true)) {
    ReportEntityNotStored();
    return false;
  }
  SetOpCode(kOpViewAdd);
  if (IsNilAddress(tail)) {
    head = fresh;
  } else {
    PatchLink(store, tail, 4, fresh);
  }
  view.store = &store;
  view.addr = fresh;
  // The old tail becomes the predecessor, so tail itself moves on to the new view only at the end.
  view.prev = tail;
  SetNilAddress(view.next);
  // This first frees the set the record refers to. A record copied from another stored view must
  // therefore not arrive with that view's layerHead, or the other view loses its layers.
  CaptureLayerSet(view);
  WriteView(view);
  tail = fresh;
  return true;
}

bool InsertViewAfter(TViewRecord& view, TEntityAddress after, TEntityAddress& tail) {
  SetOpCode(kOpViewInsert);
  TRecordStore& store = DrawingStore();
  const std::uint8_t* a = Piece(store, after, false);
  if (!a) return false;
  // The successor is read before the link of the predecessor is patched, since the patch
  // overwrites it. Unlike AddNamedView, this method neither checks the name nor captures the
  // visible layers.
  const TEntityAddress next = GetAddress(a, 4);
  TEntityAddress fresh;
  if (!AllocRecordChain(store, fresh, kViewPieces, true)) return false;
  SetOpCode(kOpViewInsert);
  view.store = &store;
  view.addr = fresh;
  view.prev = after;
  view.next = next;
  PatchLink(store, after, 4, fresh);
  if (IsNilAddress(next)) {
    tail = fresh;
  } else {
    PatchLink(store, next, 8, fresh);
  }
  return WriteView(view);
}

// The neighbours are taken from view.prev and view.next, so the record must be up to date with the
// store: with stale links the wrong views would be joined. Without withLayerSet the set's pieces
// stay in the store and view.layerHead still refers to them.
void DeleteView(TViewRecord& view, TEntityAddress& head, TEntityAddress& tail, bool withLayerSet) {
  if (IsNilAddress(view.addr)) return;
  SetOpCode(kOpViewDelete);
  TRecordStore& store = StoreOf(view);
  if (withLayerSet) FreeLayerSet(view);
  SetOpCode(kOpViewDelete);
  if (IsNilAddress(view.prev)) {
    head = view.next;
  } else {
    PatchLink(store, view.prev, 4, view.next);
  }
  if (IsNilAddress(view.next)) {
    tail = view.prev;
  } else {
    PatchLink(store, view.next, 8, view.prev);
  }
  FreeRecordChain(store, view.addr);
  // With a nil address a second call for the same record returns at once and cannot free the
  // pieces twice.
  SetNilAddress(view.addr);
}

// ---- The display -------------------------------------------------------------------------------

void CaptureView(TViewRecord& view) {
  // Name, address, links and layer set are not touched by the capture, so a record that is to be
  // written over a stored view must be read first, as CaptureViewInto does.
  const int kind = ViewState().ViewKind();
  view.kind = static_cast<std::int16_t>(IsElevation(kind) ? 1 : kind);
  TViewMatrices matrices;
  ViewDisplayPort().GetViewMatrices(matrices);
  view.parallel = matrices.parallel;
  view.perspective = matrices.perspective;
  view.effective = matrices.effective;
  view.inverse = matrices.inverse;
  TViewCamera camera;
  ViewDisplayPort().GetViewCamera(camera);
  view.perspectiveOn = camera.perspective;
  const TViewState& state = ViewState();
  view.boxOn = state.SectionBoxOn();
  view.boxMin = state.SectionBoxMin();
  view.boxMax = state.SectionBoxMax();
  const TZoomTable& zoom = ZoomTable();
  view.originX = zoom.OriginX();
  view.originY = zoom.OriginY();
  // What is shown is kept: a factor other than its step's is a free zoom, which the step would
  // bring back at the step's scale instead.
  view.scaleIndex = zoom.Step();
  const float shown = zoom.CurrentFactor();
  // For example, when the step's factor is 2 but 2.5 is shown, the index becomes 0 and 2.5 is kept
  // as the zoom. A shown factor of 0 or less is not trusted and leaves the step in force.
  if (TZoomTable::IsStep(view.scaleIndex) && shown > 0 && shown != zoom.Factor(view.scaleIndex)) view.scaleIndex = 0;
  view.zoom = TZoomTable::IsStep(view.scaleIndex) ? zoom.Factor(view.scaleIndex) : shown;
  // The meaning of camera1 depends on the kind: the first perspective point for kind 3, the plan
  // reference otherwise. The other two camera values are captured for each kind, but ShowView
  // brings them back for kind 3 alone.
  view.camera1 = view.kind == 3 ? camera.perspectiveFirst : camera.planReference;
  view.camera2 = camera.perspectiveSecond;
  view.cameraValue = camera.perspectiveValue;
}

void ShowView(const TViewRecord& view) {
  TViewState& state = ViewState();
  state.SetViewKind(view.kind);
  state.SetSectionBoxOn(view.boxOn);
  state.SetSectionBoxMin(view.boxMin);
  state.SetSectionBoxMax(view.boxMax);
  TViewMatrices matrices;
  matrices.parallel = view.parallel;
  matrices.perspective = view.perspective;
  // The record's own effective and inverse matrices are not used: both are derived again from the
  // perspective flag, so changing that flag or a matrix in the record is enough.
  matrices.effective = view.perspectiveOn ? view.perspective : view.parallel;
  if (!InvertMatrix(matrices.effective, matrices.inverse)) matrices.inverse = Identity();
  ViewDisplayPort().SetViewMatrices(matrices);
  TZoomTable& zoom = ZoomTable();
  zoom.SetStep(view.scaleIndex);
  zoom.SetOrigin(view.originX, view.originY);
  zoom.SetCurrentFactor(TZoomTable::IsStep(view.scaleIndex) ? zoom.Factor(view.scaleIndex) : view.zoom);
  TViewCamera camera;
  // The camera is fetched before it is changed, so that the values belonging to the other kinds go
  // back to the port as they were.
  ViewDisplayPort().GetViewCamera(camera);
  camera.perspective = view.perspectiveOn;
  if (view.kind == 3) {
    camera.perspectiveFirst = view.camera1;
    camera.perspectiveSecond = view.camera2;
    camera.perspectiveValue = view.cameraValue;
  } else {
    camera.planReference = view.camera1;
  }
  ViewDisplayPort().SetViewCamera(camera);
  DrawingWindowPort().UpdateViewWindow();
  ViewDisplayPort().UpdateScaleStatus();
}

// The matrix goes to the projection that is switched on and the other one becomes the identity, so
// perspectiveOn must be set before the call.
void SetViewTransform(TViewRecord& view, const TMat4& matrix) {
  if (view.perspectiveOn) {
    view.parallel = Identity();
    view.perspective = matrix;
  } else {
    view.parallel = matrix;
    view.perspective = Identity();
  }
  view.effective = matrix;
  if (!InvertMatrix(matrix, view.inverse)) view.inverse = Identity();
}

void CaptureViewInto(TEntityAddress address) {
  TViewRecord view;
  InitViewRecord(view);
  // Reading first brings in the name, links and layer set, which the capture does not supply and
  // WriteView would otherwise overwrite with empty ones.
  if (!ReadView(view, address)) return;
  CaptureView(view);
  WriteView(view);
}

void ShowViewAt(TEntityAddress address) {
  TViewRecord view;
  InitViewRecord(view);
  if (ReadView(view, address)) ShowView(view);
}

bool IsSoundView(const TViewRecord& view) {
  if (view.kind < 0 || view.kind > 3 || view.scaleIndex > kZoomSteps) return false;
  // The zoom that counts is the table's factor for a step and the record's own value otherwise.
  // The index was held to kZoomSteps above, before it is used here, and the negated comparison
  // refuses NaN too.
  if (TZoomTable::IsStep(view.scaleIndex) ? !(ZoomTable().Factor(view.scaleIndex) > 0) : !(view.zoom > 0)) return false;
  if (!IsSaneSingle(view.originX) || !IsSaneSingle(view.originY) || !IsSaneSingle(view.zoom)) return false;
  for (const TMat4* m : {&view.parallel, &view.perspective}) {
    for (const float e : m->m)
      if (!IsSaneSingle(e)) return false;
  }
  return true;
}

TEntityAddress ViewSlotAddress(int kind) {
  const std::array<std::int32_t, kViewSlots> slots = SlotAddresses();
  // The slot value packs both halves of an address, the first in the low 16 bits: 131077 is 2 *
  // 65536 + 5 and gives {5, 2}. The unsigned type keeps the shift free of sign bits.
  const std::uint32_t value = static_cast<std::uint32_t>(GetViewSlotInt(slots, kind));
  return TEntityAddress{static_cast<std::int16_t>(value & 0xFFFF), static_cast<std::int16_t>(value >> 16)};
}

namespace {

// The stored view of a kind 0..3 for the display to go into: a kind that has none yet (a new
// drawing) gets one now, the display captured. True when the view was made here.
bool EnsureSlotView(int kind) {
  // False stands for a kind without a slot as well as for a view that exists already; in the
  // second case the caller still has to capture the display.
  if (kind < 0 || kind > 3 || !IsNilAddress(ViewSlotAddress(kind))) return false;
  TViewRecord view;
  if (!CreateView(view)) return false;
  SetSlotAddress(kind, view.addr);
  return true;
}

}  // namespace

void SaveCurrentView() {
  const int kind = ViewState().ViewKind();
  if (kind < 0 || kind > 3) return;
  // A view made just now already holds the display and needs no second capture. If making it
  // failed, the slot is still nil and CaptureViewInto does nothing.
  if (!EnsureSlotView(kind)) CaptureViewInto(ViewSlotAddress(kind));
}

bool ReadViewOfKind(TViewRecord& view, int kind) {
  // Without this, reading the current kind would return its last stored state instead of what is
  // on the display.
  SaveCurrentView();
  return ReadView(view, ViewSlotAddress(kind));
}

void StoreViewOfKind(TViewRecord& view, int kind, bool redraw) {
  SaveCurrentView();
  // The current kind has to change on the display, and ActivateView also stores it. Another kind
  // is just written, and WriteView goes by view.addr, so the record must carry the address of that
  // kind's stored view.
  if (kind == ViewState().ViewKind()) {
    ActivateView(view, redraw);
  } else {
    WriteView(view);
  }
}

void CopyPlanViewScale(TViewRecord& view) {
  SaveCurrentView();
  TViewRecord plan;
  InitViewRecord(plan);
  if (!ReadView(plan, ViewSlotAddress(0))) return;
  view.originX = plan.originX;
  view.originY = plan.originY;
  view.zoom = plan.zoom;
  view.scaleIndex = plan.scaleIndex;
}

void SwitchViews(TEntityAddress from, TEntityAddress to, bool redraw) {
  // The display is captured before the other view is shown; the other way round, the new view
  // would be stored over the old one.
  CaptureViewInto(from);
  ShowViewAt(to);
  if (redraw) ViewDisplayPort().RefreshDisplay();
}

void SwitchViewKind(int kind, bool redraw) {
  if (redraw) ClearSlotFlag(kind);
  const int current = ViewState().ViewKind();
  EnsureSlotView(current);
  const TEntityAddress from = ViewSlotAddress(current);
  const TEntityAddress to = ViewSlotAddress(kind);
  // An elevation has no stored view of its own, so its display is left without being captured.
  if (IsElevation(current)) {
    ShowViewAt(to);
    if (redraw) ViewDisplayPort().RefreshDisplay();
  } else {
    SwitchViews(from, to, redraw);
  }
  // ShowView has set the kind from the stored record, but nothing is shown when the slot is empty,
  // and elevations need their own number. It must be in place before BuildElevationView: with a
  // kind of 5 to 8 the SaveCurrentView in there does nothing, so no stored view is overwritten.
  ViewState().SetViewKind(static_cast<std::int16_t>(kind));
  if (IsElevation(kind)) BuildElevationView(kind);
}

void ActivateView(const TViewRecord& view, bool redraw) {
  const int kind = view.kind;
  if (!(kind >= 0 && kind <= 3) && !IsProjectedView(kind)) return;
  // This saves the outgoing view under its own kind. The second save comes after ShowView has set
  // the new kind, so it stores the new display in that kind's slot, or does nothing for kinds
  // outside 0 to 3.
  SaveCurrentView();
  ShowViewAt(ViewSlotAddress(kind));
  ShowView(view);
  SaveCurrentView();
  ClearSlotFlag(kind);
  if (redraw) ViewDisplayPort().RefreshDisplay();
}

void ApplyView(TViewRecord& view, bool withLayers, bool redraw) {
  // No redraw yet: the display is refreshed once at the end, after the layers have changed as
  // well.
  ActivateView(view, false);
  if (withLayers) ApplyLayerSet(view);
  if (redraw) ViewDisplayPort().RefreshDisplay();
}

void CaptureCurrentView(TViewRecord& view) {
  SaveCurrentView();
  CaptureView(view);
}

void BuildElevationView(int kind) {
  TViewRecord view;
  InitViewRecord(view);
  ReadViewOfKind(view, 1);
  view.kind = static_cast<std::int16_t>(kind);
  const TVec3 p = view.camera1;
  // The matrix turns about the reference point p: p goes to the origin, a turn about axis 2 picks
  // the side, a quarter turn about axis 0 tilts the view, and p goes back. Kind 7 needs no turn
  // about axis 2.
  TMat4 m = MakeTranslation(-p.x, -p.y, -p.z);
  switch (kind) {
    case 5: RotateMatrix(m, 2, -HalfPi); break;
    case 6: RotateMatrix(m, 2, HalfPi); break;
    case 8: RotateMatrix(m, 2, Pi); break;
    default: break;
  }
  RotateMatrix(m, 0, -HalfPi);
  TranslateMatrix(m, p.x, p.y, p.z);
  TLayerRecord layer;
  const TVec3 g = ReadCurrentLayer(layer) ? layer.gridorg : TVec3{};
  // The grid origin of the current layer, or the drawing's origin when there is no such layer, is
  // brought to depth 0: if it lands at z = 12, the matrix is shifted by -12.
  const TVec3 moved = TransformPoint(g, m);
  TranslateMatrix(m, 0.0f, 0.0f, -moved.z);
  const TVec3 n = NormaliseVec(p);
  // Moves p along its own direction n onto the plane through g at right angles to n. With p = (0,
  // -10, 0) and g = (0, -4, 0), n is (0, -1, 0), the distance is 6 and the result is (0, -4, 0).
  view.camera1 = SubVec(p, ScaleVec(n, DotVec(SubVec(p, g), n)));
  SetViewTransform(view, m);
  ActivateView(view, false);
}

void ShowNamedView(int n) {
  SetOpCode(kOpViewShowNamed);
  TRecordStore& store = DrawingStore();
  const std::int32_t limit = StoreWalkLimit(store);
  TEntityAddress at = ViewState().NamedViewFirst();
  // Views are counted from 1. The limit ends the walk in a chain that runs in a circle.
  for (int i = 1; n >= 1 && i <= limit && !IsNilAddress(at); ++i) {
    if (i == n) {
      TViewRecord view;
      InitViewRecord(view);
      if (!ReadViewOrFail(view, at)) return;
      TShortString text;
      AssignMessageText(text, kShortStringMax, Msg(5691));
      TShortString name = view.name;
      TrimTrailingBlanks(name);
      AppendText(text, kShortStringMax, name.View());
      AppendMessageText(text, kShortStringMax, Msg(5692));
      ShowInfoText(text.View());
      ApplyView(view, DrawingSettings().Flag(settings_at::kViewsCarryLayers), true);
      return;
    }
    const std::uint8_t* p = Piece(store, at, false);
    if (!p) break;
    at = GetAddress(p, 4);
  }
  // Reached when n is below 1, beyond the last view, or behind a broken link; a view that is found
  // but cannot be read has returned above with its own error.
  EnginePort().ShowInfoMessage(Msg(5023));
}

// ---- Layer sets --------------------------------------------------------------------------------

bool AddLayerToSet(TEntityAddress& head, TEntityAddress& tail, TEntityAddress layer, bool atTail) {
  SetOpCode(kOpLayerSetAdd);
  TRecordStore& store = DrawingStore();
  // At the tail just the last piece is tried, which spares the walk when a set is built up.
  // Otherwise the first gap in the whole chain is used. Neither way checks whether the layer is in
  // the set already.
  if (atTail) {
    if (!IsNilAddress(tail)) {
      if (!IsRecordPiece(store, tail)) {
        ReportStoreError(kLayerSetErrorTail);
      } else if (PutIntoFreeSlot(store, tail, layer)) {
        return true;
      }
    }
  } else {
    const std::int32_t limit = StoreWalkLimit(store);
    TEntityAddress at = head;
    for (std::int32_t i = 0; i < limit && !IsNilAddress(at); ++i) {
      if (PutIntoFreeSlot(store, at, layer)) return true;
      const std::uint8_t* p = Piece(store, at, false);
      if (!p) break;
      at = GetAddress(p, 0);
    }
  }
  SetOpCode(kOpLayerSetNewPiece);
  TEntityAddress fresh;
  if (!AllocRecordChain(store, fresh, 1, true)) return false;
  SetOpCode(kOpLayerSetWrite);
  std::uint8_t* p = Piece(store, fresh, true);
  if (!p) return false;
  PutAddress(p, 0, NoRecord());
  // The new piece goes to the end of the chain in both modes, so its previous link is the old
  // tail, or nil for the first piece of a set.
  PutAddress(p, 4, tail);
  PutAddress(p, kLayerSetFirstSlot, layer);
  if (IsNilAddress(tail)) {
    head = fresh;
  } else {
    PatchLink(store, tail, 0, fresh);
  }
  tail = fresh;
  return true;
}

bool RemoveLayerFromSet(TEntityAddress& head, TEntityAddress& tail, TEntityAddress layer) {
  SetOpCode(kOpLayerSetRemove);
  TRecordStore& store = DrawingStore();
  const std::int32_t limit = StoreWalkLimit(store);
  TEntityAddress at = head;
  for (std::int32_t i = 0; i < limit && !IsNilAddress(at); ++i) {
    std::uint8_t* p = Piece(store, at, true);
    if (!p) return false;
    int slot = -1;
    bool others = false;
    for (int s = 0; s < kLayerSetSlots; ++s) {
      const TEntityAddress a = SlotAt(p, s);
      // The first match is the one removed. A second entry for the same layer counts among the
      // others and keeps the piece in the chain.
      if (slot < 0 && !IsNilAddress(a) && SameAddress(a, layer)) {
        slot = s;
      } else if (!IsNilAddress(a)) {
        others = true;
      }
    }
    if (slot < 0) {
      at = GetAddress(p, 0);
      continue;
    }
    PutAddress(p, kLayerSetFirstSlot + 4 * slot, NoRecord());
    if (others) return true;
    // The piece holds no layer any more: out of the chain with it.
    SetOpCode(kOpLayerSetUnlink);
    // Both links are read before the piece is freed. The neighbours, or head and tail, are then
    // joined around it, and the slot is given back last.
    const TEntityAddress next = GetAddress(p, 0);
    const TEntityAddress prev = GetAddress(p, 4);
    if (IsNilAddress(prev)) {
      if (SameAddress(head, at)) {
        head = next;
      } else {
        ReportStoreError(kLayerSetErrorHead);
      }
    } else {
      PatchLink(store, prev, 0, next);
    }
    if (IsNilAddress(next)) {
      if (SameAddress(tail, at)) {
        tail = prev;
      } else {
        ReportStoreError(kLayerSetErrorTailMismatch);
      }
    } else {
      PatchLink(store, next, 4, prev);
    }
    FreeRecordSlot(store, at);
    return true;
  }
  return false;
}

void FreeLayerSet(TViewRecord& view) {
  SetOpCode(kOpLayerSetFree);
  TRecordStore& store = StoreOf(view);
  // An address that no longer names a used piece is dropped without freeing anything.
  if (!IsNilAddress(view.layerHead) && IsRecordPiece(store, view.layerHead)) FreeRecordChain(store, view.layerHead);
  SetNilAddress(view.layerHead);
  SetNilAddress(view.layerTail);
}

void CaptureLayerSet(TViewRecord& view) {
  FreeLayerSet(view);
  ForEachListLayer([&view](TEntityAddress, const TLayerRecord& layer) {
    // True carries the walk on: hidden layers are passed over, and a failed add ends it. The set
    // was emptied just before, so adding at the tail is enough.
    return !layer.Visible || AddLayerToSet(view.layerHead, view.layerTail, layer.addr, true);
  });
  view.currentLayer = DrawingSettings().CurrentLayer();
}

void ApplyLayerSet(TViewRecord& view) {
  // All layers are hidden first, so that those missing from the set end up hidden. The walk hands
  // out constant records, hence the copy.
  ForEachListLayer([](TEntityAddress, const TLayerRecord& found) {
    TLayerRecord layer = found;
    layer.Visible = false;
    WriteLayer(layer);
    return true;
  });
  bool changed = false;
  // The loop runs over a list of addresses taken beforehand, so RemoveLayerFromSet can change and
  // free pieces of the set meanwhile.
  for (const TEntityAddress address : LayerSetAddresses(StoreOf(view), view.layerHead)) {
    TLayerRecord layer;
    if (IsLayerInDrawing(address) && ReadLayer(address, layer)) {
      layer.Visible = true;
      WriteLayer(layer);
    } else {
      // The removal stands before the || so that it runs even when changed is already true; the
      // other order would leave later dead entries in the set.
      changed = RemoveLayerFromSet(view.layerHead, view.layerTail, address) || changed;
    }
  }
  // Removing can change the head and tail held in the view, so a stored view is written again; one
  // without an address has no place in the store.
  if (changed && !IsNilAddress(view.addr)) WriteView(view);
  MakeLayerCurrent(view.currentLayer, true);
}

bool IsLayerInDrawing(TEntityAddress address) {
  if (IsNilAddress(address)) return false;
  bool found = false;
  ForEachListLayer([&](TEntityAddress, const TLayerRecord& layer) {
    found = SameAddress(layer.addr, address);
    return !found;
  });
  return found;
}

std::vector<TEntityAddress> LayerSetAddresses(TRecordStore& store, TEntityAddress head) {
  std::vector<TEntityAddress> addresses;
  const std::int32_t limit = StoreWalkLimit(store);
  TEntityAddress at = head;
  for (std::int32_t i = 0; i < limit && !IsNilAddress(at); ++i) {
    SetOpCode(kOpLayerSetRead);
    // An unreadable piece ends the walk, and the addresses gathered up to there are still
    // returned. Empty slots between used ones are passed over.
    const std::uint8_t* p = Piece(store, at, false);
    if (!p) break;
    for (int s = 0; s < kLayerSetSlots; ++s) {
      if (!IsNilAddress(SlotAt(p, s))) addresses.push_back(SlotAt(p, s));
    }
    at = GetAddress(p, 0);
  }
  return addresses;
}

}  // namespace kv
