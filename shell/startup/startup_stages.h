#pragma once
// The staged start: stage 1 before any window exists (the global records, the configuration, the
// message texts, the devices' configuration and the drawing to open), stages 2 and 3 once the main
// window is first shown (the screens, the graphics device, the device slots, the display list).
// Every step goes through RunStartupStep, so the trace log names it and the first failure skips the
// rest of its stage. The stages only report a failure: ending the process is the caller's
// (RunStartupStage1OrExit for stage 1, the main window's shutdown for stages 2 and 3).
#include <cstddef>
#include <cstdint>
#include <functional>

#include "shell/startup/startup_files.h"

namespace kv {

// The steps of stage 1, by the messages that name them in the trace.
inline constexpr int kStepAllocSystemVariables = 6086;
inline constexpr int kStepConfigKeywords = 6089;
inline constexpr int kStepMessageFile = 6094;
inline constexpr int kStepDrawingSettings = 6087;
inline constexpr int kStepPathTables = 6090;
inline constexpr int kStepDeviceConfig = 6093;
inline constexpr int kStepPlotterConfig = 6095;
inline constexpr int kStepDrawingToOpen = 6096;
// The steps of stage 2.
inline constexpr int kStepConsole = 6097;
inline constexpr int kStepPixelZoomRecord = 6100;
inline constexpr int kStepDeviceSlot0 = 6099;
inline constexpr int kStepDeviceSlot1 = 6569;
inline constexpr int kStepGraphicsDevice = 6101;
inline constexpr int kStepDeviceSlot2 = 6570;  // slots 3, 4 and 5 follow as 6571 to 6573
inline constexpr int kStepGraphicsStartup = 6102;
inline constexpr int kStepDeviceOptions = 6103;
inline constexpr int kStepDisplayListScreen = 6104;
// Shades per base colour of the shading ramp, set before the palette is made.
inline constexpr std::int16_t kShadingRampLength = 14;
// The station name of the system record holds this many characters.
inline constexpr std::size_t kStationNameLength = 8;

// The stage state that the shutdown reads, kept in the context so that a test starts afresh.
struct TStartupStageState {
  // Stage 2 armed the device hooks: the shutdown lets the display close the shading device.
  bool deviceHooksArmed = false;
  // The graphics devices opened: only then does the shutdown close them.
  bool graphicsOpen = false;
  // The device slot (0 to 5) the running device step opens.
  std::int16_t deviceSlotNumber = 0;
  // The output driver's option word as stage 2 took it: bit 2 asks the shutdown to keep the
  // bird's-eye window's placement.
  std::uint16_t deviceOptionWord = 0;
};
TStartupStageState& StartupStageState();

// What the stages need that lies above the shell or is not part of it: the program's main fills
// it, tests put recording stand-ins in.
struct TStartupStageServices {
  // The input layer's start: not a traced step and run even after a failure, but false fails
  // stage 1 all the same. Empty: nothing to start.
  std::function<bool()> initInputLayer;
  // The arguments and the higher subsystems that the last step of stage 1 asks.
  TStartArguments arguments;
  TStartupDrawingHost* drawingHost = nullptr;  // null: started by hand, without the office program
  // Stages 2 and 3, each run with the stage's failure flag. Empty: StartupStage2 and
  // StartupStage3 with these services.
  std::function<void(std::uint8_t& failed)> stage2;
  std::function<void(std::uint8_t& failed)> stage3;
  // What stage 2 starts of subsystems not built here. Empty: succeeds and does nothing.
  std::function<bool()> startConsole;          // the text console in its configured mode, cleared
  std::function<bool()> allocPixelZoomWindow;  // false when memory is exhausted
  std::function<void(std::int16_t steps)> setShadingRampLength;
  std::function<void()> applyPixelZoomRect;    // the pixel-zoom window's stored geometry
  std::function<void()> setPlotDefaults;       // printing's start values: no raster plot, 300 dpi
};

// Stage 1: clears the stage state, traces the home and the program folder, then runs its steps.
// failed ends 1 when a step failed (the step has shown its own message). drawing receives what
// the last step learnt of the drawing to open.
void StartupStage1(std::uint8_t& failed, TStartupStageServices& services, TStartupDrawing& drawing);

// Stage 2: the system record's start values, the console, the device slots with the graphics
// device of the main window (CurrentGraphicsDevice, which the window has made current), the
// palette and screens, the device options and the display list's screen; then the entity style's
// defaults. GraphicsOpen and DeviceHooksArmed of the stage state tell the shutdown what opened.
void StartupStage2(std::uint8_t& failed, TStartupStageServices& services);
// Stage 3: the shading device's setting and the screen layout. Never fails.
void StartupStage3(std::uint8_t& failed, TStartupStageServices& services);
// The device step of one slot: its number noted, then the display's device hooks. Never fails.
bool OpenDeviceSlotStep(std::int16_t slot);
// The graphics device opened on the work window; false (and the device layer's graphics-open
// flag clear) when the driver reports an error.
bool OpenGraphicsDeviceStep();

// Below 2: stage is set to 1 and stage 1 runs. 2: stage 2 runs, then, unless it failed, stage is
// set to 3 and stage 3 runs. Any other stage: nothing. Answers whether the stages ran without a
// failure (failed == 0).
bool RunStartupStage(std::uint8_t& failed, std::int16_t& stage, TStartupStageServices& services,
                     TStartupDrawing& drawing);
// The main block's stage 1: stage is set to 1 and the stage runs; a failure (whose step has shown
// its message) ends the process through AbortOnStartupError, code 12, after the shutdown steps.
void RunStartupStage1OrExit(std::int16_t& stage, TStartupStageServices& services, TStartupDrawing& drawing);

}  // namespace kv
