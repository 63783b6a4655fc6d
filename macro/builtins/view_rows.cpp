/*
 * Carries out a macro's requests on views, zoom, panes, pixels and the palette. A row pops its
 * arguments from the machine's stack in the reverse of the order they were pushed, checks them,
 * calls the C++ operation, then writes results into macro memory or pushes an answer. View records
 * cross as byte images: TakeView decodes one, PutView encodes one, and between them the lookup in
 * the drawing's chain replaces whatever links the macro supplied. A bad address raises a machine
 * error, while an unusable value mostly just ends the row without effect. The rows keep no state
 * of their own and work on the shared zoom table, view state and system variables.
 */
#include "macro/builtins/view_rows.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "database/drawing/drawing_state.h"
#include "database/drawing/named_views.h"
#include "database/drawing/view_state.h"
#include "database/drawing/zoom_table.h"
#include "database/ports/display.h"
#include "database/store/record_store.h"
#include "display/devices/display_list_driver.h"
#include "display/devices/gdt_device.h"
#include "display/pipeline/graphics_startup.h"
#include "display/pipeline/palette.h"
#include "display/pipeline/redraw.h"
#include "display/pipeline/screen_areas.h"
#include "display/pipeline/view_window.h"
#include "display/ports/shell.h"
#include "display/views/panes.h"
#include "display/views/zoom_pan.h"
#include "engine/commands/toggle_commands.h"
#include "foundation/core/stored_reals.h"
#include "foundation/core/system_variables.h"
#include "foundation/text/message_numbers.h"
#include "macro/builtins/builtin_tables.h"
#include "macro/records/view_image.h"
#include "macro/vm/vm_layer_rows.h"
#include "macro/vm/vm_machine.h"
#include "macro/vm/vm_memory.h"
#include "render/hidden/hidden_line_settings.h"
#include "render/views/projection_modes.h"
#include "render/views/view_setups.h"

namespace kv {
namespace view_rows {
namespace {

// A named view the drawing refused (its name, or no room).
constexpr std::int16_t kViewNotAdded = Msg(1545);
constexpr std::uint16_t kSectionBoxBit = 4;
// Values of displayListMode. The word can also be 0, which is neither, and SetDisplayListState
// then leaves it alone.
constexpr std::int16_t kListOff = 1, kListOn = 2;

// ---- Memory ----------------------------------------------------------------------------------------

enum class TViewTake : std::uint8_t { ok, refused, outside };

// Raises the machine's address error and hands back the matching outcome, so TakeView can return
// it directly; the other helpers ignore the result.
TViewTake ViewRowOutside() {
  VmError(kVmAddressMessage);
  return TViewTake::outside;
}

// Brings a view image in from macro memory. On outside the error is already raised and the caller
// has only to return; on refused the bytes were readable but did not decode, and each row decides
// what that means.
TViewTake TakeView(std::int32_t at, TViewRecord& view) {
  TViewImageBytes image;
  // The whole image is copied before the record is touched, so a bad address leaves the caller's
  // record as it was.
  if (!VmReadMemory(image, at, kViewImageSize)) return ViewRowOutside();
  InitViewRecord(view);
  return DecodeViewImage(image, view) ? TViewTake::ok : TViewTake::refused;
}
void PutView(std::int32_t at, const TViewRecord& view) {
  TViewImageBytes image;
  EncodeViewImage(view, image);
  if (!VmWriteMemory(image, at, kViewImageSize)) ViewRowOutside();
}
// Reads three consecutive 4-byte reals. When it returns false the error has been raised and v may
// be partly filled, so the caller must not use it.
bool TakeVec(std::int32_t at, TVec3& v) {
  if (!VmReadReal(at, v.x) || !VmReadReal(at + 4, v.y) || !VmReadReal(at + 8, v.z)) {
    ViewRowOutside();
    return false;
  }
  return true;
}
// Kept apart from TakeVec because the outcomes differ: a bad address is a machine error, while a
// value that cannot be stored makes the row do nothing.
bool IsSaneVec(const TVec3& v) { return IsStorableReal(v.x) && IsStorableReal(v.y) && IsStorableReal(v.z); }
// Writing stops at the first component that fails, so one call raises the error once at most,
// though earlier components may already be in memory.
void PutVec(std::int32_t at, const TVec3& v) {
  if (!VmWriteReal(at, v.x) || !VmWriteReal(at + 4, v.y) || !VmWriteReal(at + 8, v.z)) ViewRowOutside();
}
void PutReal(std::int32_t at, float v) {
  if (!VmWriteReal(at, v)) ViewRowOutside();
}
void PutInt(std::int32_t at, std::int16_t v) {
  if (!VmWriteInt16(at, v)) ViewRowOutside();
}

// ---- The chain of named views ----------------------------------------------------------------------

// The named view at the address, read from the store: false unless a walk of the drawing's chain
// meets it.
bool FindNamedView(TEntityAddress address, TViewRecord& stored) {
  // A nil address is what a record not yet in the drawing carries, so it is answered before any
  // walk.
  if (IsNilAddress(address)) return false;
  // The step limit ends the walk even if the links run in a circle.
  const std::int32_t limit = StoreWalkLimit(DrawingStore());
  TEntityAddress at = ViewState().NamedViewFirst();
  for (std::int32_t i = 0; i < limit && !IsNilAddress(at); ++i) {
    TViewRecord r;
    InitViewRecord(r);
    if (!ReadView(r, at)) return false;
    if (SameAddress(at, address)) {
      // The caller's record is filled only on a match; after false it holds nothing to rely on.
      stored = r;
      return true;
    }
    at = r.next;
  }
  return false;
}

// The macro's record with what only the store may say: its links and its layer set.
void TakeStoredLinks(TViewRecord& view, const TViewRecord& stored) {
  view.addr = stored.addr;
  view.store = stored.store;
  view.next = stored.next;
  view.prev = stored.prev;
  view.layerHead = stored.layerHead;
  view.layerTail = stored.layerTail;
  // The current layer is the one address the macro may choose: nil or a layer of the drawing is
  // kept, anything else falls back to the stored one.
  if (!IsNilAddress(view.currentLayer) && !IsLayerInDrawing(view.currentLayer)) view.currentLayer = stored.currentLayer;
}

// A record that is to become a new named view: no place in the store and no layer set yet.
void MakeFresh(TViewRecord& view) {
  // With addr nil, FindNamedView no longer matches the record, so it cannot be mistaken for a
  // stored view.
  for (TEntityAddress* a : {&view.addr, &view.next, &view.prev, &view.layerHead, &view.layerTail}) SetNilAddress(*a);
}

// ---- Zoom corners, history, window ------------------------------------------------------------------

template <int Corner>
void SetZoomCorner() {
  // Corner is a template parameter so that each corner gets its own function without arguments, as
  // the row table needs. The point is checked before anything is copied, so a refused one leaves
  // the old corner whole.
  std::int32_t at = 0;
  if (!VmPopAddress(at)) return;
  TVec3 p;
  if (!TakeVec(at, p) || !IsSaneVec(p)) return;
  float* c = ZoomPanValues().corners[Corner];
  c[0] = p.x;
  c[1] = p.y;
  c[2] = p.z;
}
template <int Corner>
void GetZoomCorner() {
  std::int32_t at = 0;
  if (!VmPopAddress(at)) return;
  const float* c = ZoomPanValues().corners[Corner];
  PutVec(at, TVec3{c[0], c[1], c[2]});
}

void ViewHistoryPush() {
  // Only the step and the origin are saved. The factor is not, which is why ViewHistoryPop has to
  // look it up from the step.
  const TZoomTable& table = ZoomTable();
  PushViewHistory(table.Step(), table.OriginX(), table.OriginY());
}

void ViewHistoryPop() {
  std::int16_t step = 0;
  float x = 0, y = 0;
  // An empty history returns here, before the table is touched, so the view stays as it is.
  if (!PopViewHistory(step, x, y)) return;
  TZoomTable& table = ZoomTable();
  table.SetStep(step);
  // An entry of a free zoom names no factor of the list: the zoom in force stays rather than
  // becoming 0, which no window can be computed from.
  const float factor = table.Factor(step);
  if (factor > 0) table.SetCurrentFactor(factor);
  // An origin that is infinite or not a number is passed over and the present one stays.
  if (std::isfinite(x) && std::isfinite(y)) table.SetOrigin(x, y);
  // Both calls come after the table is complete: the status and the view window have to reflect
  // the restored step, factor and origin.
  DisplayShellPort().UpdateScaleStatus();
  UpdateViewWindow();
}

void GetViewWindow() {
  // The second address pushed is popped first, so c2 receives the upper corner and c1 the lower
  // one. Both get z 0, as the window is flat.
  std::int32_t c2 = 0, c1 = 0;
  if (!VmPopAddress(c2) || !VmPopAddress(c1)) return;
  const TViewWindow& w = ViewWindow();
  PutVec(c1, TVec3{w.xmin, w.ymin, 0});
  PutVec(c2, TVec3{w.xmax, w.ymax, 0});
}

// ---- Named views -----------------------------------------------------------------------------------

std::int32_t AddressValue(TEntityAddress a) { return VmAddressValue(a); }

// The answer is the address packed into one long; ViewRead unpacks the same form, so a macro can
// pass it straight on.
void ViewFirst() { VmPushAddress(AddressValue(ViewState().NamedViewFirst())); }
void ViewLast() { VmPushAddress(AddressValue(ViewState().NamedViewLast())); }

void ViewAdd() {
  std::int32_t at = 0;
  if (!VmPopAddress(at)) return;
  TViewRecord view;
  const TViewTake took = TakeView(at, view);
  if (took == TViewTake::outside) return;
  // Done before the add, so that addresses left in the macro's variable, for example by an earlier
  // ViewRead, do not enter the new view.
  MakeFresh(view);
  TViewState& vs = ViewState();
  // AddNamedView works on copies of the chain's ends. They go back into the view state only after
  // success, so a failed add leaves both ends as they were.
  TEntityAddress head = vs.NamedViewFirst(), tail = vs.NamedViewLast();
  // A record that does not decode and a view that the drawing turns down end with the same
  // message, and the macro's variable is not rewritten.
  if (took == TViewTake::refused || !AddNamedView(view, head, tail)) {
    VmError(kViewNotAdded);
    return;
  }
  vs.SetNamedViewFirst(head);
  vs.SetNamedViewLast(tail);
  // Written back so that the macro learns the new view's address, which ViewWrite and ViewDelete
  // need to find it again.
  PutView(at, view);
}

void ViewDelete() {
  std::int32_t at = 0;
  if (!VmPopAddress(at)) return;
  TViewRecord view, stored;
  if (TakeView(at, view) != TViewTake::ok || !FindNamedView(view.addr, stored)) return;
  TViewState& vs = ViewState();
  TEntityAddress head = vs.NamedViewFirst(), tail = vs.NamedViewLast();
  // The record from the store is deleted, not the macro's, so the neighbours and layers involved
  // are those the drawing really holds.
  DeleteView(stored, head, tail, true);
  vs.SetNamedViewFirst(head);
  vs.SetNamedViewLast(tail);
  // The macro keeps the view's values but loses its address; a second ViewDelete with the same
  // variable then finds nothing and returns.
  MakeFresh(view);
  PutView(at, view);
}

void ViewRead() {
  std::int32_t address = 0, at = 0;
  if (!VmPopAddress(address) || !VmPopAddress(at)) return;
  TViewRecord stored;
  // The variable is written only when the view is found, while the boolean is pushed in both
  // cases, so the macro must test it before using the record.
  const bool found = FindNamedView(VmAddressOf(address), stored);
  if (found) PutView(at, stored);
  VmPushBoolean(found);
}

void ViewWrite() {
  std::int32_t at = 0;
  if (!VmPopAddress(at)) return;
  TViewRecord view, stored;
  if (TakeView(at, view) != TViewTake::ok || !FindNamedView(view.addr, stored)) return;
  // Must come before WriteView, which would otherwise store the macro's links and could break the
  // chain. The other values, such as name and origin, come from the macro.
  TakeStoredLinks(view, stored);
  WriteView(view);
  // Gives the macro the record as written, with the store's links in place of its own.
  PutView(at, view);
}

// A record to show: none that names a stored view other than the drawing's own, and one whose
// values make a view.
bool ViewToShow(TViewRecord& view) {
  // A nil address skips the lookup, so a record built by ViewInit and a set-up row can be shown
  // without ever being added. A non-nil address that is not in the chain is refused.
  if (!IsNilAddress(view.addr)) {
    TViewRecord stored;
    if (!FindNamedView(view.addr, stored)) return false;
    TakeStoredLinks(view, stored);
  }
  return IsSoundView(view);
}

void ViewActivate() {
  bool redraw = false;
  std::int32_t at = 0;
  if (!VmPopBoolean(redraw) || !VmPopAddress(at)) return;
  TViewRecord view;
  if (TakeView(at, view) != TViewTake::ok || !ViewToShow(view)) return;
  // Reached only with a sound record; the record is written back afterwards, which ViewActivateEx
  // does not do.
  ActivateView(view, redraw);
  PutView(at, view);
}

void ViewActivateEx() {
  bool keepZoom = false, redraw = false;
  std::int32_t at = 0;
  if (!VmPopBoolean(keepZoom) || !VmPopBoolean(redraw) || !VmPopAddress(at)) return;
  TViewRecord view;
  if (TakeView(at, view) != TViewTake::ok) return;
  // Puts the zoom in force into the record before ViewToShow, so the soundness check judges the
  // values that will be shown and not the ones they replace.
  if (keepZoom) {
    const TZoomTable& table = ZoomTable();
    view.originX = table.OriginX();
    view.originY = table.OriginY();
    view.zoom = table.CurrentFactor();
    view.scaleIndex = table.Step();
  }
  if (ViewToShow(view)) ActivateView(view, redraw);
}

void ViewCapture() {
  std::int32_t at = 0;
  if (!VmPopAddress(at)) return;
  TViewRecord view;
  const TViewTake took = TakeView(at, view);
  if (took == TViewTake::outside) return;
  // A capture does not depend on what the variable held, so unreadable contents are no error. The
  // record is started afresh because a refused decode may have filled part of it.
  if (took == TViewTake::refused) InitViewRecord(view);
  CaptureCurrentView(view);
  PutView(at, view);
}

void ViewInit() {
  std::int32_t at = 0;
  if (!VmPopAddress(at)) return;
  // The variable is not read first, so this row works on memory that has never held a view.
  TViewRecord view;
  InitViewRecord(view);
  PutView(at, view);
}

// The set-ups: the record and the points from the macro, the record written back.
void ViewSetPlan() {
  std::int16_t index = 0;
  std::int32_t centreAt = 0, at = 0;
  if (!VmPopInteger(index) || !VmPopAddress(centreAt) || !VmPopAddress(at)) return;
  TViewRecord view;
  TVec3 centre;
  // The point and the record must both be read and usable before the set-up runs, so a failure
  // leaves the macro's record untouched.
  if (!TakeVec(centreAt, centre) || TakeView(at, view) != TViewTake::ok || !IsSaneVec(centre)) return;
  SetPlanViewSetup(view, centre, index);
  PutView(at, view);
}

void ViewSetRotated() {
  std::int16_t index = 0;
  float elevation = 0, azimuth = 0;
  std::int32_t centreAt = 0, at = 0;
  // Elevation is popped before azimuth, but SetRotatedViewSetup takes azimuth first; keep the two
  // orders apart when editing.
  if (!VmPopInteger(index) || !VmPopReal(elevation) || !VmPopReal(azimuth) || !VmPopAddress(centreAt) ||
      !VmPopAddress(at)) {
    return;
  }
  TViewRecord view;
  TVec3 centre;
  if (!TakeVec(centreAt, centre) || TakeView(at, view) != TViewTake::ok || !IsSaneVec(centre)) return;
  SetRotatedViewSetup(view, centre, index, azimuth, elevation);
  PutView(at, view);
}

void ViewSetTilted() {
  std::int16_t index = 0, form = 0;
  float factor = 0, angle = 0, turn = 0;
  std::int32_t centreAt = 0, at = 0;
  // The macro pushes record, centre, turn, angle, factor, form, index. The set-up call takes them
  // in a different order, with form ahead of the three reals.
  if (!VmPopInteger(index) || !VmPopInteger(form) || !VmPopReal(factor) || !VmPopReal(angle) || !VmPopReal(turn) ||
      !VmPopAddress(centreAt) || !VmPopAddress(at)) {
    return;
  }
  TViewRecord view;
  TVec3 centre;
  if (!TakeVec(centreAt, centre) || TakeView(at, view) != TViewTake::ok || !IsSaneVec(centre)) return;
  SetTiltedViewSetup(view, centre, form, turn, angle, factor, index);
  PutView(at, view);
}

void ViewSetTwoPoint() {
  std::int16_t index = 0;
  float angle = 0;
  std::int32_t centreAt = 0, targetAt = 0, eyeAt = 0, at = 0;
  // The centre is pushed after the angle, so its address is popped between the index and the angle
  // and not next to the other two points.
  if (!VmPopInteger(index) || !VmPopAddress(centreAt) || !VmPopReal(angle) || !VmPopAddress(targetAt) ||
      !VmPopAddress(eyeAt) || !VmPopAddress(at)) {
    return;
  }
  TViewRecord view;
  TVec3 eye, target, centre;
  // All three points and the record are read before the set-up is called, so one bad address or
  // value stops the row with nothing changed.
  if (!TakeVec(eyeAt, eye) || !TakeVec(targetAt, target) || !TakeVec(centreAt, centre) ||
      TakeView(at, view) != TViewTake::ok || !IsSaneVec(eye) || !IsSaneVec(target) || !IsSaneVec(centre)) {
    return;
  }
  SetTwoPointViewSetup(view, eye, target, angle, centre, index);
  PutView(at, view);
}

// ---- Display mode, view kind, scales, matrix, section box ------------------------------------------

void SetDisplayModeB() {
  std::int16_t mode = 0;
  // Modes 0 to 4 are passed on; 5 or a negative number is popped and dropped, and the macro runs
  // on.
  if (VmPopInteger(mode) && mode >= 0 && mode <= 4) SetDisplayMode(mode);
}

void SwitchViewKindB() {
  bool redraw = false;
  std::int16_t kind = 0;
  // The redraw flag is popped even when the kind turns out to be outside 0 to 3, so the stack is
  // balanced either way.
  if (VmPopBoolean(redraw) && VmPopInteger(kind) && kind >= 0 && kind <= 3) SwitchViewKind(kind, redraw);
}

void GetViewKind() { VmPushInteger(ViewState().ViewKind()); }

// A string variable takes three stack items: its address and its two bounds. The macro pushes the
// upper bound first and the address last.
struct TStringVarAt {
  std::int32_t at = 0;
  std::int16_t lower = 0, upper = 0;
};
bool PopViewStringVar(TStringVarAt& v) {
  return VmPopAddress(v.at) && VmPopInteger(v.lower) && VmPopInteger(v.upper);
}

void GetScaleEntry() {
  TStringVarAt name;
  std::int32_t factorAt = 0;
  std::int16_t index = 0;
  if (!PopViewStringVar(name) || !VmPopAddress(factorAt) || !VmPopInteger(index)) return;
  // Checked before the label is fetched, because the index goes into the offset below. A bad index
  // leaves both of the macro's variables as they were.
  if (!TZoomTable::IsStep(index)) return;
  const TZoomTable& table = ZoomTable();
  char label[kZoomLabelLength];
  // Labels lie one after another and steps count from 1, so step 1 starts at kLabels itself and
  // step 3 starts two label lengths further on.
  table.Chars(zoom_at::kLabels + kZoomLabelLength * (index - 1), label, kZoomLabelLength);
  // A label may fill its whole width with no terminator, so the count also stops at
  // kZoomLabelLength. Trailing spaces are kept as part of the name.
  int n = 0;
  while (n < kZoomLabelLength && label[n] != '\0') ++n;
  TShortString text(std::string_view(label, static_cast<std::size_t>(n)));
  // The variable's room bounds the name as it bounds every text a row writes.
  if (name.upper > 0 && text.len > name.upper) text.len = static_cast<std::uint8_t>(name.upper);
  // The factor is 32 over the inverse scale: 16 gives 2 and 64 gives 0.5. A scale that is not
  // positive gives 0, which avoids dividing by zero.
  const float scale = table.InverseScale(index);
  PutReal(factorAt, scale > 0 ? 32.0f / scale : 0.0f);
  if (!VmWriteString(name.at, text)) ViewRowOutside();
}

void GetScaleIndex() {
  const std::int16_t step = ZoomTable().Step();
  // A step above 0 names an entry of the scale list and is answered as it is; otherwise the
  // nearest entry is answered.
  VmPushInteger(step > 0 ? step : static_cast<std::int16_t>(FindNearestScaleIndex()));
}

void GetViewMatrix() {
  std::int32_t at = 0;
  if (!VmPopAddress(at)) return;
  TViewMatrices matrices;
  ViewDisplayPort().GetViewMatrices(matrices);
  // Sixteen reals of 4 bytes, so the macro's array needs 64 bytes and the last element goes to at
  // + 60. The first write that fails ends the row, so the error is raised once.
  for (int i = 0; i < 16; ++i) {
    if (!VmWriteReal(at + 4 * i, matrices.effective.m[i])) {
      ViewRowOutside();
      return;
    }
  }
}

void SectionBoxSwitch() {
  bool on = false;
  if (!VmPopBoolean(on)) return;
  TViewState& vs = ViewState();
  // The word holds other flags too, so only this bit changes: from 1, switching on gives 5, and
  // switching off gives 1 again. The row answers the state before the change, which lets a macro
  // put it back later.
  const auto word = static_cast<std::uint16_t>(vs.Short(hidden_at::kFlagWord));
  const bool was = (word & kSectionBoxBit) != 0;
  vs.SetShort(hidden_at::kFlagWord,
              static_cast<std::int16_t>(on ? (word | kSectionBoxBit) : (word & ~kSectionBoxBit)));
  VmPushBoolean(was);
}

// ---- Panes -----------------------------------------------------------------------------------------

bool IsPane(std::int16_t p) { return p >= 1 && p <= kPaneCount; }

void PaneLayoutEnable() {
  bool on = false;
  if (VmPopBoolean(on)) SetLayoutOn(PaneLayout(), on);
}

void PaneRedraw() {
  std::int16_t mode = 0, pane = 0;
  // The mode is popped first because it was pushed last; RedrawPane takes the pane before it.
  if (VmPopInteger(mode) && VmPopInteger(pane) && IsPane(pane)) RedrawPane(PaneLayout(), pane, mode);
}

void PaneActivate() {
  std::int16_t pane = 0;
  if (VmPopInteger(pane) && IsPane(pane)) ActivatePaneView(PaneLayout(), pane);
}

void PaneGetView() {
  std::int32_t at = 0;
  std::int16_t pane = 0;
  // The pane number is checked before anything is written, so a bad one leaves the view variable
  // unchanged.
  if (!VmPopAddress(at) || !VmPopInteger(pane) || !IsPane(pane)) return;
  TViewRecord view;
  GetPaneView(PaneLayout(), pane, view);
  PutView(at, view);
}

void PaneStoreView() {
  std::int16_t pane = 0;
  if (VmPopInteger(pane) && IsPane(pane)) StorePaneView(PaneLayout(), pane);
}

void PaneSetView() {
  std::int32_t at = 0;
  std::int16_t pane = 0;
  if (!VmPopAddress(at) || !VmPopInteger(pane)) return;
  TViewRecord view;
  // The image is taken before the pane number is judged, so a bad address raises its error even
  // when the pane number is wrong as well.
  if (TakeView(at, view) != TViewTake::ok || !IsPane(pane)) return;
  // The pane's view must not carry the address, links or layer set of the view it was copied from.
  MakeFresh(view);
  StorePaneViewFrom(PaneLayout(), pane, view);
}

// ---- Pixels and the palette ------------------------------------------------------------------------

const TRect16& DrawingWindow() { return Sys().screenAreas[kAreaDrawingWindow]; }

bool InDrawingWindow(int x, int y) {
  // All four edges belong to the window, the same rule as in the clipping below.
  const TRect16& w = DrawingWindow();
  return x >= w.left && x <= w.right && y >= w.top && y <= w.bottom;
}

// Liang-Barsky against the drawing window; false when nothing of the line is inside.
bool ClipToDrawingWindow(int& x1, int& y1, int& x2, int& y2) {
  const TRect16& w = DrawingWindow();
  // An empty window holds no line. The check also guarantees ordered bounds for std::clamp at the
  // end, which requires them.
  if (w.left > w.right || w.top > w.bottom) return false;
  const double dx = x2 - x1, dy = y2 - y1;
  double t0 = 0, t1 = 1;
  // One entry each for the left, right, top and bottom edge: the point at parameter t is within
  // edge i while t * p[i] <= q[i], with t running from 0 at the first end to 1 at the second.
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {double(x1) - w.left, double(w.right) - x1, double(y1) - w.top, double(w.bottom) - y1};
  for (int i = 0; i < 4; ++i) {
    // The line runs parallel to this edge, so it is either wholly beyond it or not limited by it,
    // and a division by zero is avoided. A line of zero length passes here four times and survives
    // as a point if it lies inside.
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    // A negative p means the line enters across this edge, which raises the start; a positive one
    // means it leaves, which lowers the end. Once the start passes the end, no part is inside.
    if (p[i] < 0) {
      t0 = std::max(t0, t);
    } else {
      t1 = std::min(t1, t);
    }
    if (t0 > t1) return false;
  }
  // Both ends are worked out from the original x1 and y1 before either is overwritten. With the
  // window's left edge at 0, a line from x = -100 to 100 has t0 = -100 / -200 = 0.5, so its first
  // end moves to -100 + 0.5 * 200 = 0.
  const int ax = static_cast<int>(std::lround(x1 + t0 * dx)), ay = static_cast<int>(std::lround(y1 + t0 * dy));
  const int bx = static_cast<int>(std::lround(x1 + t1 * dx)), by = static_cast<int>(std::lround(y1 + t1 * dy));
  // Rounding in the arithmetic could put an end a pixel past the edge; the clamp keeps it within.
  x1 = std::clamp<int>(ax, w.left, w.right);
  y1 = std::clamp<int>(ay, w.top, w.bottom);
  x2 = std::clamp<int>(bx, w.left, w.right);
  y2 = std::clamp<int>(by, w.top, w.bottom);
  return true;
}

void DeviceLineB() {
  std::int16_t colour = 0, y2 = 0, x2 = 0, y1 = 0, x1 = 0;
  if (!VmPopInteger(colour) || !VmPopInteger(y2) || !VmPopInteger(x2) || !VmPopInteger(y1) || !VmPopInteger(x1)) return;
  // Widened to int for the clipper. The ends come back inside the window's bounds, so narrowing
  // them again below loses nothing.
  int a = x1, b = y1, c = x2, d = y2;
  if (!ClipToDrawingWindow(a, b, c, d)) return;
  DeviceLine(static_cast<std::int16_t>(a), static_cast<std::int16_t>(b), static_cast<std::int16_t>(c),
             static_cast<std::int16_t>(d), colour);
}

void DeviceRectB() {
  std::int16_t colour = 0, y2 = 0, x2 = 0, y1 = 0, x1 = 0;
  if (!VmPopInteger(colour) || !VmPopInteger(y2) || !VmPopInteger(x2) || !VmPopInteger(y1) || !VmPopInteger(x1)) return;
  const TRect16& w = DrawingWindow();
  // The corners may come in any order: min and max sort them, then each side is cut to the window.
  const int left = std::max<int>(std::min(x1, x2), w.left), right = std::min<int>(std::max(x1, x2), w.right);
  const int low = std::max<int>(std::min(y1, y2), w.top), high = std::min<int>(std::max(y1, y2), w.bottom);
  // No overlap leaves the sides crossed. With the right edge at 639, a bar from x = 650 to 700
  // gives left 650 and right 639, and nothing is drawn.
  if (left > right || low > high) return;
  DeviceFillRect(static_cast<std::int16_t>(left), static_cast<std::int16_t>(low), static_cast<std::int16_t>(right),
                 static_cast<std::int16_t>(high), colour);
}

void DeviceGetPixel() {
  std::int16_t y = 0, x = 0;
  if (!VmPopInteger(y) || !VmPopInteger(x)) return;
  std::uint8_t pixel = 0;
  // The device is asked only for a point inside the window. Outside it, or when the read fails,
  // the answer is 0, and a value is pushed in either case because the macro expects one.
  if (InDrawingWindow(x, y) && !DeviceGetBits(x, y, x, y, std::span<std::uint8_t>(&pixel, 1))) pixel = 0;
  VmPushInteger(pixel);
}

void DevicePutPixel() {
  std::int16_t colour = 0, y = 0, x = 0;
  if (!VmPopInteger(colour) || !VmPopInteger(y) || !VmPopInteger(x) || !InDrawingWindow(x, y)) return;
  // The device takes one byte per pixel here, so only the low 8 bits of the colour count.
  std::uint8_t pixel = static_cast<std::uint8_t>(colour);
  DevicePutBits(x, y, x, y, std::span<std::uint8_t>(&pixel, 1));
}

bool IsPaletteIndex(std::int16_t index) { return index >= 0 && index < kPaletteSize; }

void PaletteSet() {
  std::int16_t b = 0, g = 0, r = 0, index = 0;
  if (!VmPopInteger(b) || !VmPopInteger(g) || !VmPopInteger(r) || !VmPopInteger(index) || !IsPaletteIndex(index)) {
    return;
  }
  // The entry is set twice, in the device and in the program's own table, and the two must stay in
  // step: PaletteGet asks the device, not the table.
  DeviceSetPaletteRGB(index, r, g, b);
  SetPaletteRed(index, static_cast<std::uint8_t>(r));
  SetPaletteGreen(index, static_cast<std::uint8_t>(g));
  SetPaletteBlue(index, static_cast<std::uint8_t>(b));
}

void PaletteGet() {
  std::int32_t bAt = 0, gAt = 0, rAt = 0;
  std::int16_t index = 0;
  if (!VmPopAddress(bAt) || !VmPopAddress(gAt) || !VmPopAddress(rAt) || !VmPopInteger(index)) return;
  std::int16_t r = 0, g = 0, b = 0;
  // An index out of range skips the query, and the zeros set above are written to all three
  // variables.
  if (IsPaletteIndex(index)) DeviceQueryPaletteRGB(index, r, g, b);
  PutInt(rAt, r);
  PutInt(gAt, g);
  PutInt(bAt, b);
}

// A file name as the macro gives it (OEM, 255 characters at most).
bool PopFileName(TShortString& name) {
  // False means either that the pop failed or that the string could not be read, in which case the
  // error is already raised; callers just return.
  std::int32_t at = 0;
  if (!VmPopAddress(at)) return false;
  if (VmReadString(at, kShortStringMax, name)) return true;
  ViewRowOutside();
  return false;
}

void PaletteSaveRgb() {
  TShortString name;
  if (PopFileName(name)) SavePaletteRgbFile(name.View());
}
void PenColoursSave() {
  TShortString name;
  if (PopFileName(name)) SavePenColourFile(name.View());
}
void PaletteLoadRgb() {
  TShortString name;
  if (!PopFileName(name)) return;
  LoadPaletteRgbFile(name.View());
  // Loading the file fills the program's table; this carries it to the device. Without it
  // PaletteGet would go on answering the old colours.
  LoadPaletteIntoDevice();
}
void PenColoursLoad() {
  TShortString name;
  if (PopFileName(name)) LoadPenColourFile(name.View());
}

void RealizePalette() { DeviceRealizePalette(); }

void GetViewAngle() {
  std::int32_t at = 0;
  // The stored angle is in radians and the macro gets degrees: pi / 6 becomes 30.
  if (VmPopAddress(at)) PutReal(at, static_cast<float>(ProjectionSettings().viewAngle * 180.0 / 3.14159265358979323846));
}

// ---- Screen, display list, fill switch -------------------------------------------------------------

void RefreshScreenB() {
  std::int16_t flags = 0;
  // The cast keeps the bit pattern, so a flag in the top bit, which a macro can only give as a
  // negative number, still arrives.
  if (VmPopInteger(flags)) RefreshScreen(static_cast<std::uint16_t>(flags));
}

// Answers the mode word itself, 0, 1 or 2, and not a boolean.
void GetDisplayListState() { VmPushInteger(Sys().displayListMode); }

void SetDisplayListState() {
  bool on = false;
  if (!VmPopBoolean(on)) return;
  TSystemVariables& s = Sys();
  // Only a real change acts: switching on twice does not regenerate twice, and a mode of 0 stays 0
  // whatever the macro asks.
  if (on && s.displayListMode == kListOff) {
    // Set before the refresh, so that the regeneration already runs with the list switched on.
    s.displayListMode = kListOn;
    RefreshScreen(kRefreshRegenerate | kRefreshScreenRequest);
  } else if (!on && s.displayListMode == kListOn) {
    s.displayListMode = kListOff;
    DisplayListStop();
  }
}

void GetViewSwitch() { VmPushBoolean(FillDisplayOn()); }
void SetViewSwitch() {
  bool on = false;
  if (VmPopBoolean(on)) SetFillDisplay(on);
}

}  // namespace
}  // namespace view_rows

int VmTakeViewToShow(std::int32_t at, TViewRecord& view) {
  switch (view_rows::TakeView(at, view)) {
    case view_rows::TViewTake::outside: return -1;
    case view_rows::TViewTake::refused: return 0;
    case view_rows::TViewTake::ok: break;
  }
  // ViewToShow may replace the links and the layer set, so the caller's record can differ from the
  // image in macro memory, which is not rewritten here.
  return view_rows::ViewToShow(view) ? 1 : 0;
}

void RegisterViewRows() {
  using namespace view_rows;
  constexpr TBuiltinTable a = TBuiltinTable::a, b = TBuiltinTable::b, c = TBuiltinTable::c;
  // In a signature the letters before '>' are the arguments in the order pushed and the letter
  // after it is the answer. ViewSetRotated's "llrri" is record, centre, azimuth, elevation, index,
  // which the function pops from right to left. A change to a row's pops must be matched here, and
  // s stands for the three items of a string variable.
  struct TRowEntry {
    TBuiltinTable table;
    int row;
    TBuiltinProc proc;
    const char* signature;
  } const rows[] = {
      {a, 15, SetZoomCorner<0>, "l"},   {a, 16, GetZoomCorner<0>, "l"},   {a, 17, SetZoomCorner<1>, "l"},
      {a, 18, GetZoomCorner<1>, "l"},   {a, 87, ViewHistoryPush, ""},     {a, 88, ViewHistoryPop, ""},
      {a, 89, GetViewWindow, "ll"},     {a, 124, ViewFirst, ">l"},        {a, 125, ViewAdd, "l"},
      {a, 126, ViewDelete, "l"},        {a, 127, ViewRead, "ll>b"},       {a, 128, ViewWrite, "l"},
      {a, 129, ViewActivate, "lb"},     {a, 130, ViewCapture, "l"},       {a, 131, ViewSetPlan, "lli"},
      {a, 132, ViewSetRotated, "llrri"}, {a, 133, ViewSetTilted, "llrrrii"}, {a, 134, ViewSetTwoPoint, "lllrli"},
      {a, 135, SetDisplayModeB, "i"},   {a, 136, GetScaleEntry, "ils"},   {a, 137, GetScaleIndex, ">i"},
      {a, 151, ViewInit, "l"},          {a, 152, GetViewKind, ">i"},      {a, 211, SwitchViewKindB, "ib"},
      {a, 212, ViewLast, ">l"},         {a, 228, GetViewMatrix, "l"},     {a, 230, ViewActivateEx, "lbb"},
      {a, 252, SectionBoxSwitch, "b>b"}, {b, 100, PaneLayoutEnable, "b"}, {b, 101, PaneRedraw, "ii"},
      {b, 102, PaneActivate, "i"},      {b, 103, PaneGetView, "il"},      {b, 104, PaneStoreView, "i"},
      {b, 105, PaneSetView, "il"},      {b, 115, DeviceLineB, "iiiii"},   {b, 116, DeviceRectB, "iiiii"},
      {b, 131, RefreshScreenB, "i"},    {b, 135, GetDisplayListState, ">i"}, {b, 136, SetDisplayListState, "b"},
      {b, 192, RealizePalette, ""},     {b, 196, GetViewSwitch, ">b"},    {b, 197, SetViewSwitch, "b"},
      {c, 120, DeviceGetPixel, "ii>i"}, {c, 121, PaletteSet, "iiii"},     {c, 124, DevicePutPixel, "iii"},
      {c, 125, PaletteSaveRgb, "l"},    {c, 126, PenColoursSave, "l"},    {c, 127, PaletteLoadRgb, "l"},
      {c, 128, PenColoursLoad, "l"},    {c, 129, PaletteGet, "illl"},     {c, 130, GetViewAngle, "l"},
  };
  for (const TRowEntry& r : rows) RegisterBuiltin(r.table, r.row, r.proc, r.signature);
}

}  // namespace kv
