#pragma once
// A fresh installation for the tests (and the benchmark) of the program's start: a temporary
// folder holding the home directory with the shipped device configuration, the user's
// configuration and the private folder, a fresh process state, and the trace log to read back.
//
//   kv::testing::TStartupHome start("kv_shutdown");
//   start.WriteShippedMessageFile();     // or a message file of the test's own
//   ... RunStartupStage(...) ...
//   EXPECT_NE(start.Log().find("6086Alloc"), std::string::npos);
#include <filesystem>
#include <string>

#include "foundation/core/trace.h"
#include "foundation/files/paths.h"
#include "foundation/testing/fresh_context.h"
#include "foundation/testing/source_dir.h"
#include "foundation/text/message_file.h"
#include "platform/text/message_file_gen.h"
#include "platform/testing/temp_folder.h"

namespace kv::testing {

class TStartupHome {
 public:
  explicit TStartupHome(const std::string& prefix)
      : folder(prefix),
        config("XDG_CONFIG_HOME", folder.Dir() + "/config"),
        data("XDG_DATA_HOME", folder.Dir() + "/data"),
        state("XDG_STATE_HOME", folder.Dir() + "/state"),
        home(HomeDirectory()),
        shipped(ReadFileBytes(SourceDir() + "/data/vxad.cfg")) {
    std::filesystem::create_directories(home);
    WriteFileBytes(home + "vxad.cfg", shipped);
  }

  // The message file as the build makes it from data/messages.txt; false (with the line that
  // failed in `what`) when the texts do not build.
  bool WriteShippedMessageFile(std::string* what = nullptr) const {
    std::string file;
    platform::TMessageSourceError error;
    if (!platform::BuildMessageFile(ReadFileBytes(SourceDir() + "/data/messages.txt"), file, error)) {
      if (what) *what = "data/messages.txt line " + std::to_string(error.line) + ": " + error.what;
      return false;
    }
    WriteFileBytes(home + std::string(kMessageFileName), file);
    return true;
  }

  // The shipped vector fonts in the home's font folder, as run.sh installs them.
  void CopyShippedFonts() const {
    const std::filesystem::path fonts = std::filesystem::path(home) / "font";
    std::filesystem::create_directories(fonts);
    for (const auto& entry : std::filesystem::directory_iterator(SourceDir() + "/data/font")) {
      std::filesystem::copy_file(entry.path(), fonts / entry.path().filename(),
                                 std::filesystem::copy_options::overwrite_existing);
    }
  }

  // The shipped default lists of a new drawing in the home, the language folder the shipped
  // configuration names.
  void CopyShippedLists() const {
    for (const auto& entry : std::filesystem::directory_iterator(SourceDir() + "/data")) {
      const std::string extension = entry.path().extension().string();
      if (extension == ".MER" || extension == ".UHL" || extension == ".DEL" || extension == ".KRO") {
        std::filesystem::copy_file(entry.path(), std::filesystem::path(home) / entry.path().filename(),
                                   std::filesystem::copy_options::overwrite_existing);
      }
    }
  }

  // Every file a fresh home is seeded with from data/, as prepare_home.sh does it (the message
  // file, made by the build, and the prototype drawing are the caller's), with the drawing folder
  // the shipped configuration names.
  void CopyShippedData() const {
    const std::filesystem::path dataFolder = SourceDir() + "/data";
    std::filesystem::create_directories(std::filesystem::path(home) / "DRW");
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dataFolder)) {
      const std::filesystem::path target =
          std::filesystem::path(home) / std::filesystem::relative(entry.path(), dataFolder);
      if (entry.is_directory()) {
        std::filesystem::create_directories(target);
      } else if (entry.path().filename() != "messages.txt") {
        std::filesystem::copy_file(entry.path(), target, std::filesystem::copy_options::overwrite_existing);
      }
    }
  }

  std::string Log() const {
    FlushTrace();
    return ReadFileBytes(GetTraceLogName(1));
  }

  TTempFolder folder;
  TScopedEnv config, data, state;
  FreshContext context;
  std::string home;
  std::string shipped;  // the shipped vxad.cfg
};

}  // namespace kv::testing
