// Every outside module the program loads by name is one it ships: a binding or a configured device
// naming a module that no build makes would fail only on a user's machine, at the first use.
#include <algorithm>
#include <cctype>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "dxf/converter/converter_dll.h"
#include "dxf/export/writer_dll.h"
#include "dxf/import/reader_dll.h"
#include "engine/input/digitizer.h"
#include "foundation/testing/source_dir.h"
#include "kavrel_shipped_modules.h"
#include "links/objects/o2c_import.h"
#include "links/objects/object_update.h"
#include "links/office/office_link.h"
#include "macro/builtins/ride32_dll.h"
#include "model3d/kern_dll.h"
#include "output/plot/plot_driver.h"
#include "shell/window/main_window_state.h"

namespace kv {
namespace {

// The module's file stem as the loader looks for it: lower case, without ".dll".
std::string ModuleStem(std::string name) {
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  if (name.size() > 4 && name.ends_with(".dll")) name.resize(name.size() - 4);
  return name;
}

bool Shipped(const std::string& name) {
  return std::find(kShippedModules.begin(), kShippedModules.end(), ModuleStem(name)) != kShippedModules.end();
}

// The device modules the shipped configuration names (DEVICE1, DEVICE2, DEVICE3_1, ...), empty ones left out.
std::vector<std::string> ConfiguredDevices() {
  std::ifstream in(testing::SourceDir() + "/data/vxad.cfg");
  EXPECT_TRUE(in) << "the shipped configuration";
  std::vector<std::string> devices;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t equals = line.find('=');
    if (line.rfind("DEVICE", 0) != 0 || equals == std::string::npos || equals < 7) continue;
    const std::string key = line.substr(0, equals);
    // DEVICE<n> and DEVICE<n>_<k> name modules; DEVICE1MODE and the like are their settings.
    if (!std::all_of(key.begin() + 6, key.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)) || c == '_'; }))
      continue;
    if (equals + 1 < line.size()) devices.push_back(line.substr(equals + 1));
  }
  return devices;
}

TEST(ShippedModules, EveryModuleTheProgramBindsIsShipped) {
  std::vector<std::string> bound = {kDxfOutModuleName,         kDxfInModuleName,
                                    kKernelModuleName,         kPlotDriverModuleName,
                                    std::string(kStandardGraphicsDriver), std::string(kStandardDisplayListDriver),
                                    kDigitizerModuleName, kButtonDialogModuleName, kRide32ModuleName,
                                    std::string(kConverterDllName), kO2cImportModuleName, kO2cUpdateModuleName};
  const std::vector<std::string> devices = ConfiguredDevices();
  EXPECT_GE(devices.size(), 2u) << "the graphics and display-list drivers";
  bound.insert(bound.end(), devices.begin(), devices.end());
  for (const std::string& name : bound) EXPECT_TRUE(Shipped(name)) << name << " is bound but not shipped";
  // The office connection is its partner's module, which a user installs with the partner: the link
  // stays off without it.
  EXPECT_FALSE(Shipped(kOfficeModuleName));
}

}  // namespace
}  // namespace kv
