// The defaults of the global commands' ports and their listing.
#include "engine/ports/global_commands.h"
#include "engine/ports/port_list.h"
#include "foundation/modes/prompt_lines.h"

namespace kv {
namespace {

// Without the display's view commands nothing pans or zooms, and nothing leaves the display list.
class TNoGlobalView final : public TGlobalViewPort {
 public:
  void PaneCommand(std::int16_t) override {}
  bool PanLeavesDisplayList(std::int16_t) override { return false; }
  bool ZoomLeavesDisplayList(std::int16_t) override { return false; }
  void PanViewRedraw(std::int16_t) override {}
  void ZoomStepRedraw(std::int16_t) override {}
  void PanToHomePoint(float, float) override {}
  // Not silent like the other members: with no view history behind this default, command 514 is
  // answered with message 144.
  void RestorePreviousView() override { ShowInfoMessage(Msg(144)); }
  void DrawGridPass(std::int16_t, std::int16_t) override {}
};
TNoGlobalView noGlobalView;

class TNoGlobalShell final : public TGlobalShellPort {
 public:
  void ShowSelectionSetStatus() override {}
  void ShowTextHelpViewer() override {}
  void ShowDigitizerSetup() override {}
  void ShowToolMenuSwitch(std::int16_t, int, bool) override {}
};
TNoGlobalShell noGlobalShell;

class TNoOfficeLink final : public TOfficeLinkPort {
 public:
  void SendNewDrawingToOffice() override {}
};
TNoOfficeLink noOfficeLink;

// Only the pure member is overridden. RunShadedRenderingWith and ShadeEntityRecord keep the bodies
// of the base class, which return false, so a caller learns from them that nothing was rendered.
class TNoShading final : public TShadingPort {
 public:
  void RunShadedRendering() override {}
};
TNoShading noShading;

class TNoPlotSelection final : public TPlotSelectionPort {
 public:
  void SelectPlotEntities() override {}
};
TNoPlotSelection noPlotSelection;

}  // namespace

// The header declares this specialization, so GlobalViewPort() and this definition agree on one
// default. The reference stays valid after the return because the object has static storage
// duration.
template <>
TGlobalViewPort& DefaultPort<TGlobalViewPort>() {
  return noGlobalView;
}

template <>
TGlobalShellPort& DefaultPort<TGlobalShellPort>() {
  return noGlobalShell;
}

template <>
TOfficeLinkPort& DefaultPort<TOfficeLinkPort>() {
  return noOfficeLink;
}

template <>
TShadingPort& DefaultPort<TShadingPort>() {
  return noShading;
}

template <>
TPlotSelectionPort& DefaultPort<TPlotSelectionPort>() {
  return noPlotSelection;
}

// Each name is typed by hand next to its type, so a renamed port needs both changed.
// ListEnginePorts calls this function; a port added to the header also needs a line here to appear
// in the listing.
void ListGlobalCommandPorts(TPortList& list) {
  ListPort<TGlobalViewPort>(list, "TGlobalViewPort", "engine");
  ListPort<TGlobalShellPort>(list, "TGlobalShellPort", "engine");
  ListPort<TOfficeLinkPort>(list, "TOfficeLinkPort", "engine");
  ListPort<TShadingPort>(list, "TShadingPort", "engine");
  ListPort<TPlotSelectionPort>(list, "TPlotSelectionPort", "engine");
}

}  // namespace kv
