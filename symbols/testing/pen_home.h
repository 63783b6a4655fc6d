#pragma once
// A fresh context with a home and a pen folder of their own, and the drawing's pen file named by a
// fake of the print settings; for the tests of the pen files and of what plots with them.
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/core/system_variables.h"
#include "foundation/files/paths.h"
#include "foundation/testing/fresh_context.h"
#include "foundation/testing/port_fake.h"
#include "platform/testing/temp_folder.h"
#include "symbols/ports/output.h"

namespace kv::testing {

class FakePenFileName final : public TPortFake<TPenFileNamePort> {
 public:
  std::string GetCurrentPenFileName() override { return name; }
  void SetCurrentPenFileName(std::string_view set) override { name = set; }
  std::string name;
};

// The folders and the fake in the context that stands (a harness's, say).
class TPenFolders {
 public:
  TPenFolders() {
    if (Sys().penTable == nullptr) AllocPenTable();
    InitConfigFileNames();
    std::filesystem::create_directories(HomeDirectory());
    std::filesystem::create_directories(PenFolder());
    SetConfiguredPath(22, PenFolder() + "/");
  }
  std::string PenFolder() const { return temp.Path("pens"); }
  std::string PenPath(const std::string& name) const { return PenFolder() + "/" + name; }
  static std::string Lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
  }

  TTempFolder temp{"kv_pens"};
  TScopedEnv config{"XDG_CONFIG_HOME", temp.Path("config")};
  TScopedEnv data{"XDG_DATA_HOME", temp.Path("data")};
  FakePenFileName penFile;
};

// The same in a fresh context of its own.
class TPenHome {
 public:
  std::string PenFolder() const { return folders.PenFolder(); }
  std::string PenPath(const std::string& name) const { return folders.PenPath(name); }
  static std::string Lines(const std::vector<std::string>& lines) { return TPenFolders::Lines(lines); }

  FreshContext fresh;
  TPenFolders folders;
  FakePenFileName& penFile = folders.penFile;
};

}  // namespace kv::testing
