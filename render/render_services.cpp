#include "render/render_services.h"

#include "database/drawing/drawing_state.h"
#include "database/drawing/named_views.h"
#include "display/ports/render.h"
#include "engine/ports/render.h"
#include "render/faces/face_generators.h"
#include "render/faces/face_sink.h"
#include "render/hidden/hidden_line_modes.h"
#include "render/views/projection_modes.h"
#include "render/views/view_echoes.h"
#include "render/views/view_modes.h"

namespace kv {
namespace {

// Only the switch of view kinds is served yet: images, output and shading drivers answer as the
// display's default does.
class TViewKinds final : public TRenderDisplayPort {
 public:
  void ClearImageSlots() override { Default().ClearImageSlots(); }
  void DrawImageSlots() override { Default().DrawImageSlots(); }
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

TViewKinds viewKinds;
TViewKindSlots viewKindSlots;

}  // namespace

void InstallRenderServices() {
  InstallPort<TRenderDisplayPort>(&viewKinds);
  InstallImageSlotPort(&viewKindSlots);
  InstallFaceSinkPort();
  RegisterPlanFaceGenerators();
}

void RegisterRenderModes() {
  RegisterViewMenuMode();
  RegisterViewDirectionModes();
  RegisterPerspectiveModes();
  RegisterViewEchoes();
  RegisterHiddenLineModes();
}

}  // namespace kv
