// An object file's address dropped on the catalogue browser, fetched by the download service from
// an address the user allowed, and refused from any other.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "catalogue/browser/btl_browser.h"
#include "catalogue/testing/browser_fixture.h"
#include "engine/testing/engine_harness.h"
#include "foundation/core/port.h"
#include "foundation/files/paths.h"
#include "links/downloads/url_download_service.h"
#include "links/links_services.h"
#include "display/devices/gdt_device.h"
#include "platform/files/ini_file.h"
#include "platform/testing/temp_folder.h"
#include "platform/desktop/main_thread_calls.h"
#include "platform/network/http_fetch.h"

namespace kv {
namespace {

// The count of Show calls is the test's sign that a fetched file has arrived; the wait loop below
// ends on it.
class TDropCountedPreview final : public TBtlPreview {
 public:
  void SetFile(const std::string&) override {}
  void Show() override { ++shows; }
  void Reload() override {}
  int shows = 0;
};

TEST(CatalogueDropDownload, AnAllowedAddressLandsBesideTheItems3DSymbol) {
  testing::TEngineHarness h;
  testing::TBrowserCatalogue catalogue;
  // Set before HomeDirectory and IniFileName are asked, so that both settings files land in the
  // temporary folder.
  const testing::TScopedEnv dataHome{"XDG_DATA_HOME", catalogue.temp.Path("data")};
  std::filesystem::create_directories(HomeDirectory());
  platform::WriteWholeFile(HomeDirectory() + "vxad.cfg", "[ROOT]\r\nPATHSYMBOL=" + catalogue.sym.Dir() + "/\r\n");
  platform::WriteWholeFile(IniFileName(), "[DOWNLOAD]\r\nAllow1=http://127.0.0.1:8080/lib\r\n");
  auto scripted = std::make_unique<platform::THeadlessHttpFetch>();
  // SetHttpFetch takes ownership, so this plain pointer is good only until the previous fetcher is
  // put back.
  platform::THeadlessHttpFetch* fetch = scripted.get();
  auto previous = platform::SetHttpFetch(std::move(scripted));
  InstallLinkServices();
  fetch->Script("http://127.0.0.1:8080/lib/okno.O2C", {200, "object"});
  // The foreign address has a good answer ready, so only the list of allowed addresses can keep it
  // out; a fetch would leave "foreign" in the file.
  fetch->Script("http://127.0.0.2/okno.O2C", {200, "foreign"});
  TDropCountedPreview preview;
  TGdtDevice device(0);
  std::string target;
  {
    TWindowBrowser b;
    b.SetPreview(&preview);
    b.AttachPreviewDevice(&device);
    b.SelectItemByName("OK1");
    target = b.DropTargetName("okno.O2C");
    ASSERT_FALSE(target.empty());
    // The download creates its part file beside the target, so the folder has to exist first.
    std::filesystem::create_directories(std::filesystem::path(target).parent_path());
    b.UrlDropped("http://127.0.0.1:8080/lib/okno.O2C");
    // The worker's calls take effect only when the main thread runs them. The loop ends at the
    // first Show, or gives up after at most 500 sleeps of 10 ms, about five seconds.
    for (int i = 0; i < 500 && preview.shows == 0; ++i) {
      if (platform::RunMainThreadCalls() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(preview.shows, 1);
    // An address nobody allowed is not fetched: the file stays as it came.
    b.UrlDropped("http://127.0.0.2/okno.O2C");
    // A fetch that must not happen gives no signal to wait for, so up to 200 ms are allowed for
    // one to show itself.
    for (int i = 0; i < 20; ++i) {
      if (platform::RunMainThreadCalls() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(preview.shows, 1);
    b.DetachPreviewDevice();
  }
  std::string bytes;
  EXPECT_TRUE(platform::ReadWholeFile(target, bytes));
  EXPECT_EQ(bytes, "object");
  // The ports, the fetcher and the graphics device outlive the test body, so they are put back for
  // the tests that follow.
  InstallPort<TUrlDownloadPort>(nullptr);
  InstallPort<TDownloadPort>(nullptr);
  platform::SetHttpFetch(std::move(previous));
  SetCurrentGraphicsDevice(nullptr);
}

}  // namespace
}  // namespace kv
