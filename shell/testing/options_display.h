#pragma once
// The options dialog's surroundings for its tests: the user's folders in a temporary folder with
// the home's INIT folder, the headless display, and the default palette in program and driver.
#include <filesystem>
#include <string>

#include "display/pipeline/palette.h"
#include "display/testing/display_harness.h"
#include "foundation/files/paths.h"
#include "platform/testing/temp_folder.h"

namespace kv::testing {

struct TOptionsDisplay {
  TTempFolder temp{"kv_options"};
  const TScopedEnv configHome{"XDG_CONFIG_HOME", temp.Path("config")};
  const TScopedEnv dataHome{"XDG_DATA_HOME", temp.Path("data")};
  const TScopedEnv stateHome{"XDG_STATE_HOME", temp.Path("state")};
  TDisplayHarness h{320, 240};

  TOptionsDisplay() {
    InitConfigFileNames();
    std::filesystem::create_directories(HomeDirectory() + "INIT");
    SetDefaultPalette(ColourPalette());
    LoadPaletteIntoDevice();
  }
};

}  // namespace kv::testing
