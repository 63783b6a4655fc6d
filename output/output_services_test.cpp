/*
 * Checks that the printing state port reports spooling and can end it. A send hook holds the print
 * library at a gate, so the queued file is still being worked on when Printing is asked. A second
 * thread opens the gate, and after StopPrinting the port is idle and the spool file gone.
 */
#include "output/output_services.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <thread>

#include "files/main_file_handlers.h"
#include "foundation/core/port.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/paths.h"
#include "foundation/testing/fresh_context.h"
#include "output/spool/print_spool.h"
#include "platform/devices/print_library.h"
#include "platform/testing/temp_folder.h"

namespace kv {
namespace {

TEST(OutputServices, TheCloseQuestionSeesAndStopsTheSpool) {
  testing::FreshContext fresh;
  testing::TTempFolder temp{"kv_output_services"};
  // Set before InitConfigFileNames, so that the settings are looked for in the temporary folder.
  testing::TScopedEnv config{"XDG_CONFIG_HOME", temp.Path("config")};
  testing::TScopedEnv data{"XDG_DATA_HOME", temp.Path("data")};
  InitConfigFileNames();
  std::filesystem::create_directories(HomeDirectory());
  testing::WriteFileBytes(ConfigFileName(), "[ROOT]\r\nPATHSWP=" + temp.Dir() + "/\r\n");
  platform::THeadlessPrintLibrary library;
  platform::TPrintLibrary* previous = platform::InstallPrintLibrary(&library);
  std::promise<void> release;
  std::shared_future<void> gate = release.get_future().share();
  library.onSend = [gate](int, std::int32_t) { gate.wait(); };

  InstallOutputServices();
  TPrintingStatePort& printing = Port<TPrintingStatePort>();
  EXPECT_FALSE(printing.Printing());
  EXPECT_FALSE(printing.PrintPreviewActive());
  SetPrintPreviewActive(true);
  EXPECT_TRUE(printing.PrintPreviewActive());
  SetPrintPreviewActive(false);

  std::string name;
  RegisterSpoolFile(0, name);
  platform::CloseFile(CreateSpoolFile(name));
  SpoolFileComplete();
  EXPECT_TRUE(printing.Printing());
  // Opened from another thread, since this one is busy in StopPrinting; the short sleep lets that
  // call begin first.
  std::thread releaser([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    release.set_value();
  });
  printing.StopPrinting();
  releaser.join();
  EXPECT_FALSE(printing.Printing());
  EXPECT_FALSE(std::filesystem::exists(name));
  // The headless library is a local, so the former one goes back before it is destroyed.
  platform::InstallPrintLibrary(previous);
}

}  // namespace
}  // namespace kv
