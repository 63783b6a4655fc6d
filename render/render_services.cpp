/*
 * Connects the rendering code to the ports and hooks through which other folders call it.
 * InstallRenderServices hands out pointers to three objects that live at namespace scope,
 * allocates the image slots and tables and sets the hooks; RegisterRenderModes then enters the
 * modes. The port objects keep no data of their own: calls pass on to the image slots, the view
 * state, the level-3 driver or the default port. A repaint arrives through DrawImageSlots, which
 * lays markers over the pictures.
 */
#include "render/render_services.h"

#include "database/drawing/drawing_state.h"
#include "database/drawing/named_views.h"
#include "display/devices/gdt_device.h"
#include "display/ports/render.h"
#include "engine/ports/render.h"
#include "files/drawing_preview.h"
#include "files/open_drawing.h"
#include "render/images/collage_mode.h"
#include "render/images/polygon_cut.h"
#include "render/images/image_menu.h"
#include "render/images/image_settings.h"
#include "render/images/image_slots.h"
#include "render/photo/element_mode.h"
#include "render/photo/orientation_modes.h"
#include "render/photo/photo_menu.h"
#include "render/photo/pick_modes.h"
#include "render/photo/point_list_modes.h"
#include "render/photo/slot_markers.h"
#include "render/images/pof_file.h"
#include "shell/startup/engine_startup.h"
#include "render/faces/face_generators.h"
#include "render/faces/face_sink.h"
#include "render/hidden/hidden_line_modes.h"
#include "render/shading/element_output_mode.h"
#include "render/shading/lev3_binding.h"
#include "render/shading/shaded_rendering.h"
#include "render/views/birds_eye_menu.h"
#include "render/views/projection_modes.h"
#include "render/views/walk_through_mode.h"
#include "render/views/view_echoes.h"
#include "render/views/view_modes.h"

namespace kv {
namespace {

// The image slots, the switch of view kinds and the level-3 shading driver.
class TViewKinds final : public TRenderDisplayPort {
 public:
  // The kv:: prefix is needed: inside the class the plain name would find this method, not the
  // free function.
  void ClearImageSlots() override { kv::ClearImageSlots(ImageSlots()); }
  void DrawImageSlots() override {
    TImageSlotTable& slots = ImageSlots();
    kv::DrawImageSlots(slots);
    if (!ImageDisplayOn()) return;
    // The photographs' reference points and the marker boxes lie over the pictures just drawn;
    // the pixels a box kept belong to the screen before, so it keeps the new ones.
    for (int n = 1; n <= kImageSlots; ++n) {
      // The point markers go first, so the pixels kept under the box include them and hiding the
      // box leaves them whole.
      DrawSlotPointMarkers(slots, n);
      // Must come before the draw, because DrawSlotMarkerBox keeps pixels only while markerSaved
      // is false.
      if (TImageSlot* slot = slots.Slot(n)) slot->markerSaved = false;
      DrawSlotMarkerBox(slots, n);
    }
  }
  void SwitchViewKind(std::int16_t kind) override { kv::SwitchViewKind(kind, true); }
  std::int32_t LoadOutputModule(std::string_view name) override { return LoadLev3Driver(name) ? 1 : 0; }
  void InitOutputModule(std::int32_t) override { Lev3Init(); }
  std::uint16_t OutputOptionWord() override { return static_cast<std::uint16_t>(Lev3CapabilityBits() & 0xFFFF); }
  bool AcceptPlacement() override { return Default().AcceptPlacement(); }
  // Asking also opens the device, and the && makes sure that is tried only with a driver loaded.
  bool ShadingAvailable() override { return Lev3Loaded() && Lev3OpenDevice(); }
  bool ShadingCommand(std::int16_t command) override {
    switch (command) {
      case lev3::kViewport: {
        std::int16_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        DeviceGetActiveRect(x1, y1, x2, y2);
        return Lev3SetViewport(x1, y1, x2, y2);
      }
      case lev3::kFinishPicture: return Lev3FinishPicture();
      case lev3::kCloseDevice: return Lev3CloseDevice();
      default: return false;
    }
  }
  // The window is closed first because closing sends a record through the driver, which must still
  // be loaded then.
  void ReleaseOutputDriver() override {
    CloseElementOutputWindow();
    FreeLev3Driver();
  }
  bool ElementOutputAvailable() override { return Lev3RecordSinkAvailable(); }

 private:
  // The default port, not the installed one: that is this object, so AcceptPlacement would call
  // itself without end.
  static TRenderDisplayPort& Default() { return DefaultPort<TRenderDisplayPort>(); }
};

class TViewKindSlots final : public TImageSlotPort {
 public:
  std::int16_t CurrentViewKind() override { return ViewState().ViewKind(); }
  bool RasterEditingOn() override { return DefaultPort<TImageSlotPort>().RasterEditingOn(); }
};

// The start dialog's and the navigator's previews of ".POF" pictures.
class TPofPreviews final : public TPofPreviewPort {
 public:
  // On a failed read the result is false, the picture stays untouched and the error text is
  // dropped.
  bool ReadPofPicture(const std::string& fileName, TPreviewPicture& picture) override {
    platform::TPicture read;
    std::string error;
    if (!platform::ReadPictureFile(fileName, read, error)) return false;
    picture.width = read.image.width;
    picture.height = read.image.height;
    picture.pixels.resize(std::size_t(picture.width) * std::size_t(picture.height));
    const std::uint8_t* p = read.image.pixels.data();
    for (std::uint32_t& pixel : picture.pixels) {
      // The three source bytes fill the pixel from its low end under a full top byte: 10, 20, 30
      // hex become 0xFF302010.
      pixel = 0xFF000000u | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[1]) << 8) | p[0];
      p += 3;
    }
    return true;
  }
};

// The ports are given the addresses of these objects, so they must outlive every call through a
// port.
TViewKinds viewKinds;
TPofPreviews pofPreviews;
TViewKindSlots viewKindSlots;

}  // namespace

void InstallRenderServices() {
  InstallPort<TRenderDisplayPort>(&viewKinds);
  InstallImageSlotPort(&viewKindSlots);
  RegisterPofFormat();
  AllocImageSlots();
  AllocImageTables();
  InstallImageSlotServices();
  InstallPofPreviewPort(&pofPreviews);
  // The lambda looks the slots up when the hook runs, not now, so it works on the table of that
  // moment.
  OpenDrawingHooks().readImageAttributes = [] { ReadImageAttributes(ImageSlots()); };
  EngineServices().freeImageSlots = [] { FreeImageSlots(); };
  InstallFaceSinkPort();
  RegisterPlanFaceGenerators();
  InstallShadingPorts();
}

void RegisterRenderModes() {
  RegisterViewMenuMode();
  RegisterViewDirectionModes();
  RegisterPlanParallelModes();
  RegisterPerspectiveModes();
  RegisterWalkThroughMode();
  RegisterViewEchoes();
  RegisterHiddenLineModes();
  RegisterImageMenuMode();
  RegisterCollageMode();
  RegisterPolygonCutMode();
  RegisterPointListModes();
  RegisterPhotoMenuModes();
  RegisterOrientationModes();
  RegisterPickModes();
  RegisterPhotoElementMode();
  RegisterElementOutputMode();
  RegisterBirdsEyeMenuMode();
}

}  // namespace kv
