#include "links/downloads/url_download_service.h"

#include <gtest/gtest.h>

#include "foundation/core/port.h"
#include "links/links_services.h"

namespace kv {
namespace {

TEST(LinkUrlDownload, InstalledAndRefusingWhatIsNotAllowed) {
  InstallLinkServices();
  EXPECT_FALSE(PortOnDefault<TUrlDownloadPort>());
  bool done = false;
  // No prefix is configured here: nothing starts and nothing is reported.
  EXPECT_FALSE(Port<TUrlDownloadPort>().StartDownload("http://127.0.0.1/a.SM6", "a.SM6", [&] { done = true; }));
  EXPECT_FALSE(Port<TUrlDownloadPort>().StartDownload("file:///etc/passwd", "a.SM6", [&] { done = true; }));
  EXPECT_FALSE(done);
  InstallPort<TUrlDownloadPort>(nullptr);
}

}  // namespace
}  // namespace kv
