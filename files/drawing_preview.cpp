#include "files/drawing_preview.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "database/access/display_context.h"
#include "database/access/extents.h"
#include "database/drawing/drawing_header.h"
#include "database/drawing/zoom_table.h"
#include "database/layers/layers.h"
#include "database/ports/display.h"
#include "database/records/entity_io.h"
#include "database/store/record_store.h"
#include "database/store/stored_bytes.h"
#include "display/devices/gdt_device.h"
#include "display/devices/headless_window.h"
#include "display/pipeline/device_mapping.h"
#include "display/pipeline/display_context.h"
#include "display/pipeline/palette.h"
#include "display/pipeline/redraw.h"
#include "display/pipeline/screen_areas.h"
#include "display/pipeline/view_window.h"
#include "files/drawing_files.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/file_dos.h"
#include "foundation/files/file_helpers.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/number_text.h"

namespace kv {

namespace {
// Inside a namespace of its own: the folder is compiled in unity batches.
namespace drawing_preview {

class TNoPofPreview final : public TPofPreviewPort {
 public:
  bool ReadPofPicture(const std::string&, TPreviewPicture&) override { return false; }
};

// The name with its last component's extension replaced; folders may hold dots.
std::string PreviewNameWith(std::string_view name, std::string_view extension) {
  const std::size_t slash = name.find_last_of("/\\");
  const std::size_t dot = name.rfind('.');
  const std::size_t cut = dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash) ? dot : name.size();
  return std::string(name.substr(0, cut)) + std::string(extension);
}

// The preview is a picture of its own whatever the screen is configured with, so it is always
// drawn by the 8-bit image driver shipped with the program.
constexpr std::string_view kPreviewDriver = "VEZUR32";
constexpr std::int16_t kPreviewReadOnly = 0;  // DOS open mode: read, others not denied
// A little room around the drawing, so that lines on its edge are not cut by the frame.
constexpr double kPreviewMargin = 1.06;

// The drawing's own store, open for reading only; its pages leave the shared cache unwritten.
class TPreviewStore {
 public:
  explicit TPreviewStore(std::string_view fileName) {
    if (!AllocRecordStore(store_)) return;
    const std::int16_t mode = StoreOpenMode();
    SetStoreOpenMode(kPreviewReadOnly);
    opened_ = OpenRecordStore(fileName, *store_) == kOpenStoreOk;
    SetStoreOpenMode(mode);
  }
  ~TPreviewStore() {
    if (store_) FreeRecordStore(store_);
  }
  TPreviewStore(const TPreviewStore&) = delete;
  TPreviewStore& operator=(const TPreviewStore&) = delete;
  bool Opened() const { return store_ && opened_; }
  TRecordStore& Store() { return *store_; }

 private:
  TRecordStore* store_ = nullptr;
  bool opened_ = false;
};

// The header's version as the header reader reads it: -1 unless the header text has the length of
// message 1222 and its end character and its four digits parse.
std::int16_t PreviewHeaderVersion(TRecordStore& store) {
  TStorePage* page = nullptr;
  if (!LoadBlock(store, 0, page, false) || !page) return -1;
  const std::uint8_t* text = page->bytes + header_at::kHeaderText;
  const std::size_t length =
      std::min<std::size_t>(MessageText(Msg(1222)).size(), static_cast<std::size_t>(kHeaderTextLength)) + 1;
  if (text[0] != length) return -1;
  constexpr int kDigitAt[4] = {31, 32, 34, 35};
  char digits[4];
  for (int i = 0; i < 4; ++i) digits[i] = static_cast<char>(text[kDigitAt[i]]);
  std::int16_t version = 0;
  return ParseSmallInt(std::string_view(digits, 4), version) == 0 ? version : -1;
}

// The layer reader takes each piece's link as it finds it and reports a link outside the store as
// an internal error; a damaged file is no error of the program, so its chain is checked quietly
// first: every piece a used slot of this store.
bool ReadPreviewLayer(TRecordStore& store, TEntityAddress address, TLayerRecord& layer) {
  TEntityAddress at = address;
  for (int n = 0; n < kLayerPieces; ++n) {
    if (IsNilAddress(at) || !IsValidAddress(at) || at.block >= store.BlockCount) return false;
    const std::uint8_t* piece = UsedRecordPointer(store, at);
    if (!piece) return false;
    at = GetAddress(piece, 0);
  }
  return ReadLayerIn(store, address, layer);
}

// Calls visit(entity) for every readable entity of the store's visible layers, in list and chain
// order. One bound covers the whole walk, so that a damaged file whose links go round in a circle
// still ends; an entity that cannot be read ends its layer.
template <class Visit>
void ForEachPreviewEntity(TRecordStore& store, Visit visit) {
  const std::int32_t limit = StoreWalkLimit(store);
  std::int32_t steps = 0;
  TEntityAddress layerAt = ReadStoreFirstLayer(store);
  for (; steps < limit && !IsNilAddress(layerAt); ++steps) {
    TLayerRecord layer;
    if (!ReadPreviewLayer(store, layerAt, layer)) return;
    if (layer.Visible) {
      TEntityAddress at = layer.first;
      for (; steps < limit && !IsNilAddress(at); ++steps) {
        TEntityRecord entity;
        if (!ReadEntityFrom(entity, at, store)) break;
        visit(entity);
        at = entity.next;
      }
    }
    layerAt = layer.next;
  }
}

// The plan box of the entities; first stays set when none has a finite one.
TExtentsAccumulator PreviewExtents(TRecordStore& store) {
  TExtentsAccumulator box;
  ForEachPreviewEntity(store, [&](const TEntityRecord& entity) {
    TVec3 min, max;
    EntityExtents(entity, min, max);
    if (!std::isfinite(min.x) || !std::isfinite(min.y) || !std::isfinite(max.x) || !std::isfinite(max.y)) return;
    if (box.first) {
      box.min = min;
      box.max = max;
      box.first = false;
      return;
    }
    box.min = TVec3{std::min(box.min.x, min.x), std::min(box.min.y, min.y), 0};
    box.max = TVec3{std::max(box.max.x, max.x), std::max(box.max.y, max.y), 0};
  });
  return box;
}

// The fields of the system variables that drawing into another device changes.
struct TPreviewScreenFields {
  std::uint8_t graphicsOpen = 0, trackDrawingWindow = 0, sidePanelShown = 0;
  std::int16_t activeArea = 0, viewportWidth = 0, viewportHeight = 0, drawingWidthBesidePanel = 0;
  std::int16_t displayListMode = 0;
  TRect16 viewport{};
  TRect16 screenAreas[8] = {};

  static void Copy(const auto& from, auto& to) {
    to.graphicsOpen = from.graphicsOpen;
    to.trackDrawingWindow = from.trackDrawingWindow;
    to.sidePanelShown = from.sidePanelShown;
    to.activeArea = from.activeArea;
    to.viewportWidth = from.viewportWidth;
    to.viewportHeight = from.viewportHeight;
    to.drawingWidthBesidePanel = from.drawingWidthBesidePanel;
    to.displayListMode = from.displayListMode;
    to.viewport = from.viewport;
    std::memcpy(to.screenAreas, from.screenAreas, sizeof to.screenAreas);
  }
};

// Puts back what the preview changes when it ends: the current device (selected in its driver
// again, as the driver draws into the device selected last), the screen fields, the zoom, the view
// window and the world-to-device mapping.
class TPreviewDisplayState {
 public:
  TPreviewDisplayState()
      : device_(CurrentGraphicsDevice()),
        zoom_(ZoomTable()),
        view_(ViewWindow()),
        mapping_(DeviceMapping()),
        listSpace_(DisplayListSpace()) {
    TPreviewScreenFields::Copy(Sys(), screen_);
  }
  ~TPreviewDisplayState() {
    TPreviewScreenFields::Copy(screen_, Sys());
    ZoomTable() = zoom_;
    ViewWindow() = view_;
    DeviceMapping() = mapping_;
    DisplayListSpace() = listSpace_;
    SetCurrentGraphicsDevice(device_);
    if (device_ && device_->IsOpen()) device_->SelectDevice(-1);
  }
  TPreviewDisplayState(const TPreviewDisplayState&) = delete;
  TPreviewDisplayState& operator=(const TPreviewDisplayState&) = delete;

 private:
  TGdtDevice* device_;
  TPreviewScreenFields screen_;
  TZoomTable zoom_;
  TViewWindow view_;
  TDeviceMapping mapping_;
  TDisplayListSpace listSpace_;
};

// The zoom and origin that show the box in the middle of the preview device's drawing area.
void FitPreviewView(const TExtentsAccumulator& box) {
  const TSystemVariables& s = Sys();
  const double width = std::max<double>(s.viewportWidth, 1);
  const double height = std::max<double>(s.viewportHeight, 1);
  double zoom = 1, cx = 0, cy = 0;
  if (!box.first) {
    const double dx = (double{box.max.x} - box.min.x) * kPreviewMargin;
    const double dy = (double{box.max.y} - box.min.y) * kPreviewMargin;
    if (dx > 0 || dy > 0) zoom = std::min(dx > 0 ? width / dx : HUGE_VAL, dy > 0 ? height / dy : HUGE_VAL);
    // A zoom beyond the single range would leave the view undefined; such a drawing shows unscaled.
    if (!std::isfinite(zoom) || zoom <= 1e-30 || zoom > 1e30) zoom = 1;
    cx = (double{box.min.x} + box.max.x) / 2;
    cy = (double{box.min.y} + box.max.y) / 2;
  }
  TZoomTable& view = ZoomTable();
  view.SetStep(0);
  view.SetCurrentFactor(static_cast<float>(zoom));
  view.SetOrigin(static_cast<float>(cx - width / 2 / zoom), static_cast<float>(cy - height / 2 / zoom));
  UpdateViewWindow();
}

// Opens the device on its window with the program's palette and makes it the current device with
// its whole window as the drawing area, cleared.
bool OpenPreviewDevice(TGdtDevice& device) {
  if (!device.LoadGraphicsDriver(kPreviewDriver)) return false;
  SetCurrentGraphicsDevice(&device);
  std::int16_t status = -1;
  DeviceInit(0, 0, 0, 0, 0, status, nullptr, 0, 0);
  if (status != 0) return false;
  for (int n = 0; n < kPaletteSize; ++n) {
    const TRgb rgb = GetPaletteRGB(n);
    DeviceSetPaletteRGB(static_cast<std::int16_t>(n), rgb.red, rgb.green, rgb.blue);
  }
  TSystemVariables& s = Sys();
  s.graphicsOpen = 1;
  s.displayListMode = 0;  // the display list records the drawing window, not this device
  s.sidePanelShown = 0;
  s.trackDrawingWindow = 1;
  TRect16& page = s.screenAreas[kAreaDevice];
  DeviceQueryPageResolution(0, page.left, page.top, page.right, page.bottom);
  SelectScreenArea(kAreaDrawingWindow);
  ClearActiveScreenArea();
  return true;
}

void DrawPreviewEntities(TGdtDevice& device, TRecordStore& store) {
  TDisplayContext ctx;
  InitScreenDisplayContext(ctx);
  // The open drawing's 3D view and sections are not the previewed drawing's: the plan shows it.
  ctx.projKind = kProjectionPlan;
  ctx.sectionBox = 0;
  ctx.sectionFlags = 0;
  ctx.checkBreak = 0;
  device.BeginDraw();
  ForEachPreviewEntity(store, [&](const TEntityRecord& entity) {
    // Not DrawEntityInContext: the open drawing's selection sets hold addresses of its own store,
    // which would highlight whatever entity of this file sits at the same address.
    ctx.highlight = 0;
    DrawEntityAsGiven(ctx, entity, kDrawDraw, false);
  });
  device.EndDraw();
}

// The device's pixels in its palette's colours; false when they cannot be read.
bool ReadPreviewPicture(int width, int height, TPreviewPicture& picture) {
  std::vector<std::uint8_t> bits(std::size_t(width) * std::size_t(height));
  if (!DeviceGetBits(0, static_cast<std::int16_t>(height - 1), static_cast<std::int16_t>(width - 1), 0, bits)) {
    return false;
  }
  std::array<std::uint32_t, kPaletteSize> colours{};
  for (int n = 0; n < kPaletteSize; ++n) {
    std::int16_t red = 0, green = 0, blue = 0;
    DeviceQueryPaletteRGB(static_cast<std::int16_t>(n), red, green, blue);
    colours[std::size_t(n)] = 0xFF000000u | (std::uint32_t(red & 0xFF) << 16) | (std::uint32_t(green & 0xFF) << 8) |
                              std::uint32_t(blue & 0xFF);
  }
  picture.width = width;
  picture.height = height;
  picture.pixels.resize(bits.size());
  for (std::size_t i = 0; i < bits.size(); ++i) picture.pixels[i] = colours[bits[i]];
  return true;
}

}  // namespace drawing_preview
}  // namespace

template <>
TPofPreviewPort& DefaultPort<TPofPreviewPort>() {
  static drawing_preview::TNoPofPreview port;
  return port;
}

TPreviewSource FindPreviewSource(std::string_view drawingFile, std::string& picture) {
  picture.clear();
  if (drawingFile.empty()) return TPreviewSource::none;
  // Names are found without case, so ".BMP" also finds the ".bmp" another program saved.
  for (const auto& [extension, source] : {std::pair{".BMP", TPreviewSource::bitmap}, std::pair{".POF", TPreviewSource::pof}}) {
    std::string candidate = drawing_preview::PreviewNameWith(drawingFile, extension);
    if (FileExistsByName(candidate)) {
      picture = std::move(candidate);
      return source;
    }
  }
  return TPreviewSource::none;
}

bool DrawDrawingPreview(std::string_view drawingFile, int width, int height, TPreviewPicture& picture) {
  using namespace drawing_preview;
  picture = TPreviewPicture{};
  if (drawingFile.empty() || width < 1 || height < 1 || width > kMaxDrawnPreviewSide ||
      height > kMaxDrawnPreviewSide) {
    return false;
  }
  // The store refuses a file of no whole blocks itself; asking first spares it the open.
  const std::int64_t size = GetFileSizeByName(drawingFile);
  if (size <= 0 || size % kBlockSize != 0 || size / kBlockSize > GetMaxBlockCount()) return false;
  TPreviewStore preview(drawingFile);
  if (!preview.Opened() || !IsAcceptedDrawingVersion(PreviewHeaderVersion(preview.Store()))) return false;
  // Every drawing has a layer: a list that does not even begin is a damaged file, not an empty one.
  TLayerRecord firstLayer;
  if (!ReadPreviewLayer(preview.Store(), ReadStoreFirstLayer(preview.Store()), firstLayer)) return false;
  const TExtentsAccumulator box = PreviewExtents(preview.Store());

  // Destroyed in reverse: the device and its window go before the state is put back.
  TPreviewDisplayState keep;
  THeadlessWindow window(width, height);
  TGdtDevice device(window.Id());
  bool drawn = false;
  if (OpenPreviewDevice(device)) {
    FitPreviewView(box);
    if (!box.first) DrawPreviewEntities(device, preview.Store());
    drawn = ReadPreviewPicture(width, height, picture);
  }
  device.Close();
  if (!drawn) picture = TPreviewPicture{};
  return drawn;
}

}  // namespace kv
