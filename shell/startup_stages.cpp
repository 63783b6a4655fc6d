#include "shell/startup_stages.h"

#include "database/drawing/drawing_defaults.h"
#include "foundation/core/context.h"
#include "foundation/core/system_variables.h"
#include "foundation/core/trace.h"
#include "foundation/files/config_file.h"
#include "foundation/files/paths.h"
#include "foundation/text/message_file.h"
#include "platform/codepages.h"
#include "platform/program_folder.h"
#include "shell/startup_steps.h"

namespace kv {

TStartupStageState& StartupStageState() { return Ctx().State<TStartupStageState>(); }

void StartupStage1(std::uint8_t& failed, TStartupStageServices& services, TStartupDrawing& drawing) {
  InitTrace();
  failed = 0;
  StartupStageState() = {};
  StartupFlags().messagesLoaded = false;
  // The trace is OEM; the program folder comes in the system's form.
  TraceNamedText("HomeDirectory", HomeDirectory());
  TraceNamedText("ExecutionDirectory", platform::Utf8ToOem(platform::ProgramFolder()));

  RunStartupStep(AllocSystemVariables, failed, kStepAllocSystemVariables);
  RunStartupStep(BuildConfigKeywordTable, failed, kStepConfigKeywords);
  RunStartupStep(LoadMessagesStep, failed, kStepMessageFile);
  StartupFlags().messagesLoaded = failed == 0;
  RunStartupStep(AllocDrawingSettings, failed, kStepDrawingSettings);
  // The input layer starts outside the runner, as it always has: no trace line of its own, and
  // started even after a failed step; only its own failure is added.
  if (services.initInputLayer && !services.initInputLayer()) failed = 1;
  RunStartupStep(AllocPathTables, failed, kStepPathTables);
  RunStartupStep(ReadDeviceConfig, failed, kStepDeviceConfig);
  RunStartupStep(ReadPlotterConfig, failed, kStepPlotterConfig);
  TStandAloneStart standAlone;
  TStartupDrawingHost& host = services.drawingHost ? *services.drawingHost : standAlone;
  RunStartupStep([&] { return FindDrawingToOpen(services.arguments, host, drawing); }, failed, kStepDrawingToOpen);
}

bool RunStartupStage(std::uint8_t& failed, std::int16_t& stage, TStartupStageServices& services,
                     TStartupDrawing& drawing) {
  if (stage < 2) {
    stage = 1;
    StartupStage1(failed, services, drawing);
  } else if (stage == 2) {
    failed = 0;
    if (services.stage2) services.stage2(failed);
    if (failed == 0) {
      stage = 3;
      if (services.stage3) services.stage3(failed);
    }
  }
  return failed == 0;
}

}  // namespace kv
