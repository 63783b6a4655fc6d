#include "shell/startup/startup_stages.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "database/access/entity_access.h"
#include "database/drawing/drawing_defaults.h"
#include "database/store/record_store.h"
#include "display/devices/gdt_device.h"
#include "display/pipeline/graphics_startup.h"
#include "display/pipeline/screen_areas.h"
#include "display/ports/render.h"
#include "display/views/birds_eye_inset.h"
#include "foundation/core/context.h"
#include "foundation/core/system_variables.h"
#include "foundation/core/trace.h"
#include "foundation/files/config_file.h"
#include "foundation/files/paths.h"
#include "foundation/text/message_file.h"
#include "geometry/constants.h"
#include "platform/text/codepages.h"
#include "platform/files/program_folder.h"
#include "shell/birds_eye/birds_eye_placement.h"
#include "shell/startup/shutdown.h"
#include "shell/startup/startup_steps.h"

namespace kv {

namespace {

constexpr std::int16_t kFullDevicePalette = 256;

}  // namespace

TStartupStageState& StartupStageState() { return Ctx().State<TStartupStageState>(); }

namespace {

// Record stores are opened for reading and writing, others not denied.
constexpr std::int16_t kStageStoreOpenMode = 2;
// The display-list word of the system record once slot 2 found the main window's list.
constexpr std::int16_t kStageDisplayListConfigured = 2;
constexpr std::int16_t kStageLastDeviceSlot = 5;

bool StageServiceCall(const std::function<bool()>& service) { return !service || service(); }

// Driver names are compared as the configuration's user may have typed them.
bool StageDriverNameIs(std::string_view name, std::string_view upper) {
  if (name.size() != upper.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (UpCaseChar(name[i]) != upper[i]) return false;
  }
  return true;
}

}  // namespace

bool OpenDeviceSlotStep(std::int16_t slot) {
  StartupStageState().deviceSlotNumber = slot;
  StartDeviceHooks(slot);
  return true;
}

bool OpenGraphicsDeviceStep() {
  TSystemVariables& sys = Sys();
  const std::int32_t status = OpenGraphicsDevice();
  // The display raises the flag before it asks the driver; a device that did not open must not
  // be drawn on, nor marked for repainting.
  if (status != 0) {
    sys.graphicsOpen = 0;
    return false;
  }
  // Only the one driver that repaints its window by itself goes without the repaint flag.
  if (!StageDriverNameIs(sys.device1Name.View(), "MIRO32")) DeviceSetRepaintFlag();
  sys.graphicsOpen = 1;
  return true;
}

void StartupStage2(std::uint8_t& failed, TStartupStageServices& services) {
  failed = 0;
  if (!InitGeometryConstants()) Trace("geometry constants differ from their stored values");
  TSystemVariables& sys = Sys();
  std::string station = ReadRegistryValue("STATION");
  if (station.size() > kStationNameLength) station.resize(kStationNameLength);
  sys.stationName = TShortString(station);
  SetStoreOpenMode(kStageStoreOpenMode);
  sys.graphicsOpen = 0;
  if (services.setPlotDefaults) services.setPlotDefaults();
  TStartupStageState& state = StartupStageState();

  RunStartupStep([&] { return StageServiceCall(services.startConsole); }, failed, kStepConsole);
  RunStartupStep([&] { return StageServiceCall(services.allocPixelZoomWindow); }, failed, kStepPixelZoomRecord);
  RunStartupStep([] { return OpenDeviceSlotStep(0); }, failed, kStepDeviceSlot0);
  RunStartupStep([] { return OpenDeviceSlotStep(1); }, failed, kStepDeviceSlot1);
  state.graphicsOpen = failed == 0;
  RunStartupStep(OpenGraphicsDeviceStep, failed, kStepGraphicsDevice);
  state.graphicsOpen = failed == 0;
  for (std::int16_t slot = 2; slot <= kStageLastDeviceSlot; ++slot) {
    RunStartupStep([slot] { return OpenDeviceSlotStep(slot); }, failed, kStepDeviceSlot2 + slot - 2);
  }
  RunStartupStep(
      [&] {
        if (services.setShadingRampLength) services.setShadingRampLength(kShadingRampLength);
        if (!AllocGraphicsTables() || !AllocBirdEye()) return false;
        // The palette goes to the device in as many entries as the configuration gives the main
        // device colours; a configuration without the number gets the full palette.
        sys.devicePaletteSize = sys.device1Color > 0 ? std::min<std::int16_t>(sys.device1Color, kFullDevicePalette)
                                                     : kFullDevicePalette;
        InitGraphicsScreen(sys.textKind, sys.menuKind);
        LoadBirdEyePlacement();
        return true;
      },
      failed, kStepGraphicsStartup);
  RunStartupStep(
      [&] {
        state.deviceHooksArmed = true;
        state.deviceOptionWord = RenderDisplayPort().OutputOptionWord();
        ApplyDisplayOptionFlags();
        return true;
      },
      failed, kStepDeviceOptions);
  RunStartupStep(
      [&] {
        if (sys.configuredDisplayList == kStageDisplayListConfigured) {
          OpenDisplayList();
          // The bird's-eye window draws from the display list: its placement is kept while it can run.
          if (BirdsEyeInsetAvailable()) state.deviceOptionWord |= kBirdsEyeOptionBit;
        } else {
          sys.displayListMode = 0;
        }
        return true;
      },
      failed, kStepDisplayListScreen);
  if (services.applyPixelZoomRect) services.applyPixelZoomRect();
  ResetEntityStyle();
}

void StartupStage3(std::uint8_t& /*failed*/, TStartupStageServices& /*services*/) {
  // The shading device stays open for the session: the shutdown closes it (ShadingStartStep).
  SetupScreenLayout(true);
}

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
    if (services.stage2) {
      services.stage2(failed);
    } else {
      StartupStage2(failed, services);
    }
    if (failed == 0) {
      stage = 3;
      if (services.stage3) {
        services.stage3(failed);
      } else {
        StartupStage3(failed, services);
      }
    }
  }
  return failed == 0;
}

void RunStartupStage1OrExit(std::int16_t& stage, TStartupStageServices& services, TStartupDrawing& drawing) {
  std::uint8_t failed = 0;
  stage = 1;
  if (!RunStartupStage(failed, stage, services, drawing)) AbortOnStartupError();
}

}  // namespace kv
