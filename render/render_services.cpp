#include "render/render_services.h"

#include "database/drawing/drawing_state.h"
#include "database/drawing/named_views.h"
#include "display/ports/render.h"
#include "engine/ports/render.h"
#include "files/drawing_preview.h"
#include "files/open_drawing.h"
#include "render/images/collage_mode.h"
#include "render/images/image_menu.h"
#include "render/images/image_settings.h"
#include "render/images/image_slots.h"
#include "render/photo/point_list_modes.h"
#include "render/images/pof_file.h"
#include "shell/startup/engine_startup.h"
#include "render/faces/face_generators.h"
#include "render/faces/face_sink.h"
#include "render/hidden/hidden_line_modes.h"
#include "render/views/projection_modes.h"
#include "render/views/view_echoes.h"
#include "render/views/view_modes.h"

namespace kv {
namespace {

// The image slots and the switch of view kinds are served; output and shading drivers answer as the
// display's default does.
class TViewKinds final : public TRenderDisplayPort {
 public:
  void ClearImageSlots() override { kv::ClearImageSlots(ImageSlots()); }
  void DrawImageSlots() override { kv::DrawImageSlots(ImageSlots()); }
  void SwitchViewKind(std::int16_t kind) override { kv::SwitchViewKind(kind, true); }
  std::int32_t LoadOutputModule(std::string_view name) override { return Default().LoadOutputModule(name); }
  void InitOutputModule(std::int32_t result) override { Default().InitOutputModule(result); }
  std::uint16_t OutputOptionWord() override { return Default().OutputOptionWord(); }
  bool AcceptPlacement() override { return Default().AcceptPlacement(); }
  bool ShadingAvailable() override { return Default().ShadingAvailable(); }
  bool ShadingCommand(std::int16_t command) override { return Default().ShadingCommand(command); }
  void ReleaseOutputDriver() override { Default().ReleaseOutputDriver(); }

 private:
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
  bool ReadPofPicture(const std::string& fileName, TPreviewPicture& picture) override {
    platform::TPicture read;
    std::string error;
    if (!platform::ReadPictureFile(fileName, read, error)) return false;
    picture.width = read.image.width;
    picture.height = read.image.height;
    picture.pixels.resize(std::size_t(picture.width) * std::size_t(picture.height));
    const std::uint8_t* p = read.image.pixels.data();
    for (std::uint32_t& pixel : picture.pixels) {
      pixel = 0xFF000000u | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[1]) << 8) | p[0];
      p += 3;
    }
    return true;
  }
};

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
  OpenDrawingHooks().readImageAttributes = [] { ReadImageAttributes(ImageSlots()); };
  EngineServices().freeImageSlots = [] { FreeImageSlots(); };
  InstallFaceSinkPort();
  RegisterPlanFaceGenerators();
}

void RegisterRenderModes() {
  RegisterViewMenuMode();
  RegisterViewDirectionModes();
  RegisterPerspectiveModes();
  RegisterViewEchoes();
  RegisterHiddenLineModes();
  RegisterImageMenuMode();
  RegisterCollageMode();
  RegisterPointListModes();
}

}  // namespace kv
