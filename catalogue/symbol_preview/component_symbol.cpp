/*
 * Loads a symbol file through a private copy, draws it on the owner's device and copies its
 * entities into the open drawing. A new name leads from SetFile to Reload, which closes the old
 * copy, opens the new one in FStore, reads its header and calls Show. FLoaded says that a store is
 * open, headerRead_ that the first entity, attributes and extents belong to it; drawing, copying
 * and the version query depend on both. Drawing changes display state shared with the whole
 * program, so a keep object restores it on leaving Show. Copying makes the scratch layer current,
 * and the destructor goes back to the layer noted at construction.
 */
#include "catalogue/symbol_preview/component_symbol.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <string>

#include "database/access/display_context.h"
#include "database/layers/layer_list.h"
#include "database/ports/display.h"
#include "database/records/attributes.h"
#include "database/records/entity_copy.h"
#include "database/records/entity_io.h"
#include "database/store/record_store.h"
#include "display/devices/gdt_device.h"
#include "display/pipeline/device_mapping.h"
#include "display/pipeline/display_context.h"
#include "display/pipeline/screen_areas.h"
#include "display/pipeline/styled_segments.h"
#include "display/pipeline/vectorise.h"
#include "display/pipeline/view_window.h"
#include "display/ports/symbols.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/file_dos.h"
#include "foundation/files/file_helpers.h"
#include "geometry/constants.h"

namespace kv {

namespace {
namespace component_symbol {

constexpr std::string_view kScratchPrefix = "tam";
constexpr std::string_view kCopyPrefix = "TAS";
constexpr std::string_view kFillColourAttribute = "FILLCOLR";
constexpr std::string_view kVersionAttribute = "SYMVERSION";
constexpr int kIdentificationSlot = 32;
// Offset 27 is passed over because the point stands there: "05.00" gives the digits 0, 5, 0, 0 and
// so the number 500.
constexpr int kVersionDigitsAt[4] = {25, 26, 28, 29};
constexpr std::int16_t kLaterHeaderVersion = 500;
constexpr int kOlderHeaderSlot = 64;
constexpr int kLaterHeaderSlot = 96;
constexpr int kSlotBytes = 32;
// Taken off the side once, so it leaves 10 pixels at each edge of a square control.
constexpr int kPreviewFrame = 20;
// How far past a taken name the scratch name search goes before it takes what it has.
constexpr int kLayerNameTries = 4096;

// Only ASCII letters are matched without case. Bytes from 128 up must be equal, so two spellings
// that differ in the case of an accented letter count as different files and load again.
bool SameNameNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x != y && !(x < 128 && y < 128 && std::toupper(x) == std::toupper(y))) return false;
  }
  return true;
}

// Only the low 32 bits of the millisecond count are kept, so it wraps after about 49.7 days; it
// merely seeds a layer name.
std::uint32_t SystemTicks() {
  return static_cast<std::uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
}

// The cut drops the lowest digits once the count has more than five: 0x12 gives "tam00012", but
// 0x12345678 gives "tam12345". Neighbouring counts then share a name, and from that one it takes
// 2440 steps to reach "tam12346", which is why the search is allowed thousands of steps.
std::string ScratchNameFor(std::uint32_t ticks) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%05X", static_cast<unsigned>(ticks));
  return (std::string(kScratchPrefix) + digits).substr(0, kLayerNameSize);
}

// All six values must be finite, but only x and y need a size, so a flat symbol with equal z
// values passes. Reversed extents fail too: x from 5 to 1 gives -4, which is not above Epsilon.
bool ExtentsUsable(const float (&e)[6]) {
  for (float v : e) {
    if (!std::isfinite(v)) return false;
  }
  const double sx = double{e[3]} - e[0], sy = double{e[4]} - e[1];
  return std::isfinite(sx) && std::isfinite(sy) && sx > Epsilon && sy > Epsilon;
}

// What drawing into the preview's device changes, put back when the drawing ends: the current
// device (selected in its driver again), the screen fields, the view window and the mapping.
class TSymbolDisplayKeep {
 public:
  // The values are taken here, so the object must be built before the first change to the display
  // state.
  TSymbolDisplayKeep() : device_(CurrentGraphicsDevice()), view_(ViewWindow()), mapping_(DeviceMapping()) {
    const TSystemVariables& s = Sys();
    graphicsOpen_ = s.graphicsOpen;
    track_ = s.trackDrawingWindow;
    panel_ = s.sidePanelShown;
    listMode_ = s.displayListMode;
    activeArea_ = s.activeArea;
    viewportWidth_ = s.viewportWidth;
    viewportHeight_ = s.viewportHeight;
    besidePanel_ = s.drawingWidthBesidePanel;
    viewport_ = s.viewport;
    // The copy size comes from areas_, so its eight entries have to keep step with the screenAreas
    // array if that ever changes.
    std::memcpy(areas_, s.screenAreas, sizeof areas_);
  }
  ~TSymbolDisplayKeep() {
    TSystemVariables& s = Sys();
    s.graphicsOpen = graphicsOpen_;
    s.trackDrawingWindow = track_;
    s.sidePanelShown = panel_;
    s.displayListMode = listMode_;
    s.activeArea = activeArea_;
    s.viewportWidth = viewportWidth_;
    s.viewportHeight = viewportHeight_;
    s.drawingWidthBesidePanel = besidePanel_;
    s.viewport = viewport_;
    std::memcpy(s.screenAreas, areas_, sizeof areas_);
    ViewWindow() = view_;
    DeviceMapping() = mapping_;
    SetCurrentGraphicsDevice(device_);
    // A device that is null or closed is made current again but not selected.
    if (device_ && device_->IsOpen()) device_->SelectDevice(-1);
  }
  TSymbolDisplayKeep(const TSymbolDisplayKeep&) = delete;
  TSymbolDisplayKeep& operator=(const TSymbolDisplayKeep&) = delete;

 private:
  TGdtDevice* device_;
  TViewWindow view_;
  TDeviceMapping mapping_;
  std::uint8_t graphicsOpen_ = 0, track_ = 0, panel_ = 0;
  std::int16_t listMode_ = 0, activeArea_ = 0, viewportWidth_ = 0, viewportHeight_ = 0, besidePanel_ = 0;
  TRect16 viewport_{};
  TRect16 areas_[8] = {};
};

}  // namespace component_symbol
}  // namespace

TSymbol::TSymbol() {
  // Nil is the mark for "none" that the destructor and the copying test, so the addresses are set
  // to it before anything is read or created.
  SetNilAddress(FFirstEntity);
  SetNilAddress(FAttributes);
  SetNilAddress(FSavedLayer.addr);
  ReadCurrentLayer(FSavedLayer);
  FLayerName = MakeLayerName();
  SetNilAddress(FScratchLayer.addr);
  if (!AllocRecordStore(FStore)) FStore = nullptr;
}

TSymbol::~TSymbol() {
  if (!IsNilAddress(FSavedLayer.addr)) {
    // The scratch layer may be the current one after a copy, so the saved layer takes over before
    // it is removed.
    MakeLayerCurrent(FSavedLayer.addr, true);
    if (!IsNilAddress(FScratchLayer.addr)) {
      RemoveLayer(FScratchLayer.addr);
      SetNilAddress(FScratchLayer.addr);
    }
  }
  // The store has to be closed while it still exists; only then is its memory given back.
  CloseCopy();
  if (FStore) FreeRecordStore(FStore);
}

std::string TSymbol::MakeLayerNameFor(std::uint32_t ticks) {
  using namespace component_symbol;
  std::string name = ScratchNameFor(ticks);
  for (int n = 1; n < kLayerNameTries; ++n) {
    TEntityAddress taken;
    if (!FindLayerByName(name, taken)) break;
    name = ScratchNameFor(ticks + static_cast<std::uint32_t>(n));
  }
  return name;
}

std::string TSymbol::MakeLayerName() { return MakeLayerNameFor(component_symbol::SystemTicks()); }

void TSymbol::SetFile(std::string_view fileName) {
  if (component_symbol::SameNameNoCase(fileName, FFileName)) return;
  // The name is kept even when loading fails, so setting the same name again does not retry;
  // Reload does.
  FFileName = std::string(fileName);
  Reload();
}

void TSymbol::CloseCopy() {
  // The header values are left as they were, which is why their users test FLoaded first.
  if (!FLoaded) return;
  if (FStore) CloseRecordStore(*FStore, true);
  // The store deletes its file on closing; a copy it could not delete goes here.
  if (!copyName_.empty() && FileExistsByName(copyName_)) DeleteFileByName(copyName_);
  copyName_.clear();
  FLoaded = false;
}

void TSymbol::Reload() {
  using namespace component_symbol;
  if (!FileExistsByName(FFileName)) {
    CloseCopy();
    return;
  }
  CloseCopy();
  if (!FStore) return;
  // The new name is made and kept by one exclusive create, then filled: nobody can slip a file or
  // a link in between.
  std::string copy;
  if (MakeTempFileName(copy, {}, kCopyPrefix, true) != 0) return;
  if (CopyFileByHandles(FFileName, copy, true) != 0) {
    // copyName_ is set only after the store has opened, so CloseCopy would not know this file:
    // each failing step deletes it itself.
    DeleteFileByName(copy);
    return;
  }
  if (OpenRecordStore(copy, *FStore) != kOpenStoreOk) {
    DeleteFileByName(copy);
    return;
  }
  // This must come before ReadHeader, which refuses to work while nothing is loaded.
  FLoaded = true;
  copyName_ = copy;
  ++loadCount_;
  // The previous file's header values name places in another store: without a header of its own
  // this copy is neither drawn nor copied.
  headerRead_ = ReadHeader();
  Show();
}

bool TSymbol::ReadHeader() {
  using namespace component_symbol;
  if (!FLoaded) return false;
  const std::uint8_t* id = RecordPointer(*FStore, {0, static_cast<std::int16_t>(kIdentificationSlot)}, false);
  if (!id) return false;
  std::int16_t version = 0;
  // A character that is no digit makes the version -1, which counts as old. So "05.00" reads as
  // 500 with its header at 96 and extents at 128, while "04.99" and "0x.99" use 64 and 96.
  for (int at : kVersionDigitsAt) {
    const char c = static_cast<char>(id[at]);
    if (c < '0' || c > '9') {
      version = -1;
      break;
    }
    version = static_cast<std::int16_t>(version * 10 + (c - '0'));
  }
  const int headerAt = version >= kLaterHeaderVersion ? kLaterHeaderSlot : kOlderHeaderSlot;
  const std::uint8_t* header = RecordPointer(*FStore, {0, static_cast<std::int16_t>(headerAt)}, false);
  if (!header) return false;
  // Both addresses are loaded before the next RecordPointer call, so nothing depends on the
  // earlier pointer remaining valid.
  const TEntityAddress first = LoadAddress(header);
  const TEntityAddress attributes = LoadAddress(header + 8);
  const std::uint8_t* extents = RecordPointer(*FStore, {0, static_cast<std::int16_t>(headerAt + kSlotBytes)}, false);
  if (!extents) return false;
  // The members are assigned only once every piece has been found, so a failure never leaves a
  // mixture of two files' values.
  FFirstEntity = first;
  FAttributes = attributes;
  // The order is minimum x, y, z and then maximum x, y, z, which is why widths are taken from
  // entries 3 and 0 and heights from 4 and 1.
  for (int i = 0; i < 6; ++i) FExtents[i] = LoadSingle(extents + 4 * i);
  return true;
}

TSymbolBox TSymbol::PreviewBox(int width, int height) {
  // A control of 100 by 60 gives side 40 and the box 30, 10, 70, 50. With a smaller side of 20 or
  // less the box is empty.
  const int side = std::max(0, std::min(width, height) - component_symbol::kPreviewFrame);
  TSymbolBox box;
  box.left = (width - side) / 2;
  box.top = (height - side) / 2;
  box.right = box.left + side;
  box.bottom = box.top + side;
  return box;
}

// The box must be square, as its width serves as the side for both directions. In a box from 10 to
// 30, extents of 20 by 10 give height 10 and rows 15 to 25; extents of 5 by 20 give width 5 and,
// the half pixel dropped, columns 17 to 22.
TSymbolBox TSymbol::FitBox(const TSymbolBox& box, const float (&extents)[6]) {
  if (!component_symbol::ExtentsUsable(extents)) return {};
  const double sx = double{extents[3]} - extents[0];
  const double sy = double{extents[4]} - extents[1];
  const int side = box.right - box.left;
  TSymbolBox fitted = box;
  if (sx - sy > Epsilon) {
    const int height = std::min(side, static_cast<int>(std::lround(sy / sx * side)));
    fitted.top = box.top + (side - height) / 2;
    fitted.bottom = fitted.top + height;
  } else if (sy - sx > Epsilon) {
    const int width = std::min(side, static_cast<int>(std::lround(sx / sy * side)));
    fitted.left = box.left + (side - width) / 2;
    fitted.right = fitted.left + width;
  }
  return fitted;
}

void TSymbol::FitToPreview(int width, int height) {
  const TSymbolBox box = FitBox(PreviewBox(width, height), FExtents);
  // The device counts rows upward from its last row: the box's top edge is the world's upper one.
  SetDeviceWindow(box.left, height - 1 - box.bottom, box.right, height - 1 - box.top);
  SetWorldWindow(FExtents[0], FExtents[1], FExtents[3], FExtents[4]);
  TViewWindow& view = ViewWindow();
  view.xmin = FExtents[0];
  view.ymin = FExtents[1];
  // Show has switched the side panel off, so both right edges are the same.
  view.xmax = view.xmaxBesidePanel = FExtents[3];
  view.ymax = FExtents[4];
}

void TSymbol::Show() {
  using namespace component_symbol;
  if (!FLoaded || !FPreviewControl || !FPreviewControl->IsOpen()) return;
  const bool drawable = headerRead_;
  // From here on every return, the early one included, restores the display state through this
  // object's destructor.
  TSymbolDisplayKeep keep;
  SetCurrentGraphicsDevice(FPreviewControl);
  FPreviewControl->SelectDevice(-1);
  TSystemVariables& s = Sys();
  s.graphicsOpen = 1;
  s.displayListMode = 0;  // the display list records the drawing window, not the preview
  s.sidePanelShown = 0;
  s.trackDrawingWindow = 1;
  TRect16& page = s.screenAreas[kAreaDevice];
  // The page area still holds the drawing device's size at this point, so the preview's own
  // resolution replaces it before the drawing window is selected.
  DeviceQueryPageResolution(0, page.left, page.top, page.right, page.bottom);
  SelectScreenArea(kAreaDrawingWindow);
  // Clearing comes before the extents are checked, so an unusable symbol wipes the previous
  // picture instead of leaving it.
  ClearActiveScreenArea();
  const TRect16 area = s.screenAreas[kAreaDrawingWindow];
  // Extents of no size, or no numbers, would divide by nothing: such a symbol shows an empty box.
  if (!drawable || !ExtentsUsable(FExtents)) return;
  // The area's bounds are inclusive, hence the added 1: columns 0 to 39 are 40 pixels.
  FitToPreview(area.right - area.left + 1, area.bottom - area.top + 1);
  FPreviewControl->BeginDraw();
  DrawContents();
  FPreviewControl->EndDraw();
}

void TSymbol::DrawContents() {
  using namespace component_symbol;
  TDisplayContext ctx;
  InitScreenDisplayContext(ctx);
  // The symbol is seen from above whatever the drawing's view, uncut and unhighlighted.
  ctx.projKind = kProjectionPlan;
  ctx.sectionBox = 0;
  ctx.sectionFlags = 0;
  ctx.checkBreak = 0;
  ctx.highlight = 0;
  const std::int32_t limit = StoreWalkLimit(*FStore);
  TEntityAddress at = FFirstEntity;
  for (std::int32_t steps = 0; steps < limit && !IsNilAddress(at); ++steps) {
    TEntityRecord entity;
    // The next address is in the record itself, so an unreadable entity ends the walk; what was
    // drawn before it stays.
    if (!ReadEntityFrom(entity, at, *FStore)) break;
    VectoriseEntity(ctx, entity, kDrawDraw, DrawViewMarker, DrawStyledSegment, IdentityMatrix, false);
    TAttributeRecord fill;
    if (entity.type == TEntityType::polyline && !IsNilAddress(entity.attrHead) &&
        FindAttributeIn(*FStore, entity.attrHead, kFillColourAttribute, fill)) {
      FillPort().FillEntityArea(entity, nullptr, kDrawDraw);
    }
    at = entity.next;
  }
}

std::int16_t TSymbol::SymbolVersion() {
  if (!FLoaded) return -1;
  TAttributeRecord version;
  if (!headerRead_ || IsNilAddress(FAttributes) ||
      !FindAttributeIn(*FStore, FAttributes, component_symbol::kVersionAttribute, version)) {
    return 0;
  }
  return version.Int;
}

// On failure the returned record has a nil address, which the caller must test before using it.
TLayerRecord& TSymbol::MakeScratchLayer() {
  // A layer of our own from an earlier copy is emptied and used again; any other layer that has
  // come to bear the name meanwhile belongs to the user, and the copy takes a new name.
  if (!IsNilAddress(FScratchLayer.addr) && ReadLayer(FScratchLayer.addr, FScratchLayer)) {
    DeleteAllLayerEntities(FScratchLayer.addr);
    // Emptying the layer changes its stored record, so it is read again before new entities are
    // appended to it.
    ReadLayer(FScratchLayer.addr, FScratchLayer);
    return FScratchLayer;
  }
  TEntityAddress taken;
  if (FindLayerByName(FLayerName, taken)) FLayerName = MakeLayerName();
  TLayerRecord layer;
  SetNilAddress(FScratchLayer.addr);
  if (!CreateLayerRecord(layer)) return FScratchLayer;
  if (!AppendLayer(layer)) {
    // A record that never joined the layer list would not be found for removal later, so it is
    // freed at once.
    FreeLayerRecord(layer);
    return FScratchLayer;
  }
  if (!IsNilAddress(FSavedLayer.addr)) CopyLayerProperties(layer, FSavedLayer.addr);
  // The name is written after the properties are copied, so it stands whatever they bring, and it
  // is padded with blanks to its full width without a terminator.
  std::memset(layer.name, ' ', sizeof layer.name);
  std::memcpy(layer.name, FLayerName.data(), std::min(FLayerName.size(), sizeof layer.name));
  WriteLayer(layer);
  FScratchLayer = layer;
  return FScratchLayer;
}

void TSymbol::CopyToDrawing() {
  if (!FLoaded || !headerRead_) return;
  TLayerRecord& scratch = MakeScratchLayer();
  if (IsNilAddress(scratch.addr)) return;
  MakeLayerCurrent(scratch.addr, true);
  // scratch refers to FScratchLayer, so this also refreshes the member with the record as stored
  // after the layer became current.
  ReadLayer(scratch.addr, scratch);
  TLayerAppend append = LayerAppendOf(scratch);
  const std::int32_t limit = StoreWalkLimit(*FStore);
  TEntityAddress at = FFirstEntity;
  for (std::int32_t steps = 0; steps < limit && !IsNilAddress(at); ++steps) {
    TEntityRecord entity;
    // Stopping here or at a failed add still reaches the write below, so the entities copied so
    // far are linked into the layer.
    if (!ReadEntityFrom(entity, at, *FStore)) break;
    TEntityRecord copy;
    if (!AddEntityWithChildrenIn(DrawingStore(), entity, copy, append)) break;
    at = entity.next;
  }
  // Copied wall items have drawn numbers from the stored layer meanwhile: its record is read anew.
  TLayerRecord fresh;
  if (!ReadLayer(scratch.addr, fresh)) return;
  // Only the count, box and chain ends come from the append; the other fields keep their freshly
  // read values.
  fresh.cnt = append.count;
  fresh.min = append.min;
  fresh.max = append.max;
  fresh.first = append.head;
  fresh.last = append.tail;
  WriteLayer(fresh);
  FScratchLayer = fresh;
}

}  // namespace kv
