#pragma once
// The staged start: stage 1 before any window exists (the global records, the configuration, the
// message texts, the devices' configuration and the drawing to open), stages 2 and 3 once the main
// window is first shown. Every step goes through RunStartupStep, so the trace log names it and the
// first failure skips the rest of its stage. The stages only report a failure: ending the process
// (the main block, or the exit code of a start-up error) is the caller's.
#include <cstdint>
#include <functional>

#include "shell/startup_files.h"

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

// The stage state that the shutdown reads, kept in the context so that a test starts afresh.
struct TStartupStageState {
  // Stage 2 armed the device hooks: the shutdown lets the display close the shading device.
  bool deviceHooksArmed = false;
  // The graphics devices opened: only then does the shutdown close them.
  bool graphicsOpen = false;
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
  // Stages 2 and 3, each run with the stage's failure flag. Empty: the stage has nothing to do.
  std::function<void(std::uint8_t& failed)> stage2;
  std::function<void(std::uint8_t& failed)> stage3;
};

// Stage 1: clears the stage state, traces the home and the program folder, then runs its steps.
// failed ends 1 when a step failed (the step has shown its own message). drawing receives what
// the last step learnt of the drawing to open.
void StartupStage1(std::uint8_t& failed, TStartupStageServices& services, TStartupDrawing& drawing);

// Below 2: stage is set to 1 and stage 1 runs. 2: stage 2 runs, then, unless it failed, stage is
// set to 3 and stage 3 runs. Any other stage: nothing. Answers whether the stages ran without a
// failure (failed == 0).
bool RunStartupStage(std::uint8_t& failed, std::int16_t& stage, TStartupStageServices& services,
                     TStartupDrawing& drawing);

}  // namespace kv
