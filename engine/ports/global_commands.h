#pragma once
// What the global commands ask of the subsystems above the engine: the four-pane view commands,
// pan and zoom of the display, the shell's status and set-up windows, the office link, the shading
// and the plot selection. Each port names its implementer; the defaults do nothing.
#include <cstdint>
#include <string_view>

#include "foundation/core/port.h"

namespace kv {

struct TEntityRecord;

// The view commands of the display: the four panes, panning by a cursor key and zooming by a step.
class TGlobalViewPort {
 public:
  static constexpr std::string_view kImplementer = "display";
  virtual ~TGlobalViewPort() = default;
  // Four-pane command 6000 to 6016.
  virtual void PaneCommand(std::int16_t command) = 0;
  // The pan by a cursor key (327 Home centres, 328 up, 331 left, 333 right, 336 down), or the zoom
  // one step in (+1) or out (-1), would leave what the display list holds.
  virtual bool PanLeavesDisplayList(std::int16_t key) = 0;
  virtual bool ZoomLeavesDisplayList(std::int16_t step) = 0;
  // Pans or zooms and redraws the view.
  virtual void PanViewRedraw(std::int16_t key) = 0;
  virtual void ZoomStepRedraw(std::int16_t step) = 0;
  // Back to the newest view of the history (command 514); says so when there is none.
  virtual void RestorePreviousView() = 0;
  // The point becomes the home point that Home (327) centres on, and the view pans to it.
  virtual void PanToHomePoint(float x, float y) = 0;
  // One pass of the current layer's grid (kind 0 the dots, 1 the crosses): mode 1 draws it, 0 takes
  // it off the screen.
  virtual void DrawGridPass(std::int16_t mode, std::int16_t kind) = 0;
};

// The main window's side of the global commands.
class TGlobalShellPort {
 public:
  static constexpr std::string_view kImplementer = "shell";
  virtual ~TGlobalShellPort() = default;
  // The status bar shows the chosen selection set (the drawing settings' selection-set word).
  virtual void ShowSelectionSetStatus() = 0;
  // The text help viewer and the digitizer set-up of the main window.
  virtual void ShowTextHelpViewer() = 0;
  virtual void ShowDigitizerSetup() = 0;
  // When the tool window shows function-key menu `menu`, its key `key` shows the switch as `on`.
  virtual void ShowToolMenuSwitch(std::int16_t menu, int key, bool on) = 0;
};

// The office link is told that a drawing saved for the first time is a new one.
class TOfficeLinkPort {
 public:
  static constexpr std::string_view kImplementer = "links";
  virtual ~TOfficeLinkPort() = default;
  virtual void SendNewDrawingToOffice() = 0;
};

// What a shaded rendering run is handed (the shading sub-mode's block): the entity filter's
// stored record with the word that follows it, the light position and the quality, and the
// caller's three switches (the second tessellation first).
struct TShadedRunValues {
  std::uint8_t record[156] = {};
  std::int16_t recordWord = 0;
  std::int16_t light = 0;
  std::int32_t quality = 0;
  std::uint8_t flags[3] = {};
};

// The shaded rendering of what the plot selection chose.
class TShadingPort {
 public:
  static constexpr std::string_view kImplementer = "render";
  virtual ~TShadingPort() = default;
  virtual void RunShadedRendering() = 0;
  // One run with the values a caller handed over; false when nothing was rendered.
  virtual bool RunShadedRenderingWith(const TShadedRunValues&) { return false; }
  // One entity shaded in the first colour, its edges in the second, over what is drawn.
  virtual bool ShadeEntityRecord(const TEntityRecord&, std::int16_t, std::int16_t) { return false; }
};

// The plot's choice of entities, which the shaded rendering draws.
class TPlotSelectionPort {
 public:
  static constexpr std::string_view kImplementer = "output";
  virtual ~TPlotSelectionPort() = default;
  virtual void SelectPlotEntities() = 0;
};

template <>
TGlobalViewPort& DefaultPort<TGlobalViewPort>();
template <>
TGlobalShellPort& DefaultPort<TGlobalShellPort>();
template <>
TOfficeLinkPort& DefaultPort<TOfficeLinkPort>();
template <>
TShadingPort& DefaultPort<TShadingPort>();
template <>
TPlotSelectionPort& DefaultPort<TPlotSelectionPort>();

inline TGlobalViewPort& GlobalViewPort() { return Port<TGlobalViewPort>(); }
inline TGlobalShellPort& GlobalShellPort() { return Port<TGlobalShellPort>(); }
inline TOfficeLinkPort& OfficeLinkPort() { return Port<TOfficeLinkPort>(); }
inline TShadingPort& ShadingPort() { return Port<TShadingPort>(); }
inline TPlotSelectionPort& PlotSelectionPort() { return Port<TPlotSelectionPort>(); }

}  // namespace kv
