/*
 * Checks the two download services as the program uses them, through the installed ports. One test
 * shows that refused addresses start nothing, another tries the store check alone on made-up
 * files. The last joins them: settings file, scripted fetch, worker thread, main thread queue, and
 * then either done or a message box. Ports, fetch and settings file are shared by the whole
 * program, so the tests put them back at the end.
 */
#include "links/downloads/url_download_service.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "database/store/record_store.h"
#include "foundation/core/port.h"
#include "foundation/files/paths.h"
#include "foundation/testing/fake_ports.h"
#include "foundation/testing/fresh_context.h"
#include "links/downloads/fetched_file_check.h"
#include "links/links_services.h"
#include "platform/desktop/main_thread_calls.h"
#include "platform/network/http_fetch.h"
#include "platform/testing/temp_folder.h"

namespace kv {
namespace {

TEST(LinkUrlDownload, InstalledAndRefusingWhatIsNotAllowed) {
  InstallLinkServices();
  // False means that a real service has taken the place of the port's default.
  EXPECT_FALSE(PortOnDefault<TUrlDownloadPort>());
  EXPECT_FALSE(PortOnDefault<TDownloadPort>());
  bool done = false;
  // No prefix is configured here: nothing starts and nothing is reported.
  EXPECT_FALSE(Port<TUrlDownloadPort>().StartDownload("http://127.0.0.1/a.SM6", "a.SM6", [&] { done = true; }));
  EXPECT_FALSE(Port<TUrlDownloadPort>().StartDownload("file:///etc/passwd", "a.SM6", [&] { done = true; }));
  EXPECT_FALSE(Port<TDownloadPort>().StartDownload("http://127.0.0.1/a.O2C", "a.O2C", [&] { done = true; }));
  EXPECT_FALSE(done);
  // Installing null brings the default port back, which refuses downloads as well, as the last
  // expectation shows.
  InstallPort<TUrlDownloadPort>(nullptr);
  InstallPort<TDownloadPort>(nullptr);
  EXPECT_FALSE(Port<TDownloadPort>().StartDownload("http://127.0.0.1/a.O2C", "a.O2C", [&] { done = true; }));
}

// A store of blocks as a store writes them: each with its header slot used, its number, a count.
std::string FetchedStoreImage(int blocks) {
  // All zeros at first, so the bytes not set below read as unused.
  std::string bytes(static_cast<std::size_t>(blocks) * kBlockSize, '\0');
  for (int b = 0; b < blocks; ++b) {
    char* block = &bytes[static_cast<std::size_t>(b) * kBlockSize];
    block[0] = 1;
    // The number is the block's position in the file, from 0. One byte is enough for the one and
    // two blocks used here.
    block[22] = static_cast<char>(b);
    block[24] = 1;
  }
  return bytes;
}

TEST(FetchedFileCheck, DrawingsAndSymbolsMustBeStores) {
  testing::TTempFolder folder;
  std::string renumbered = FetchedStoreImage(2);
  // The second block stands at position 1 but now calls itself 5, so number and place disagree.
  renumbered[kBlockSize + 22] = 5;
  std::string overfull = FetchedStoreImage(1);
  // A count of 200 is more than the check accepts for a block. The cast is needed because 200 does
  // not fit a signed char.
  overfull[24] = static_cast<char>(200);
  // The kind comes from the target's extension in either letter case. "dir.SM6/a" has the letters
  // in its folder only and, like "a.O2C", is not checked. The added "x" makes the size no whole
  // number of blocks, and the block of zeros has its header slot unused.
  const struct {
    const char* target;
    std::string bytes;
    bool usable;
  } cases[] = {
      {"a.SM6", FetchedStoreImage(2), true},
      {"a.vx6", FetchedStoreImage(1), true},
      {"a.SM6", "", false},
      {"a.SM6", "<html>Not found</html>", false},
      {"a.VX6", FetchedStoreImage(1) + "x", false},
      {"a.VX6", renumbered, false},
      {"a.SM6", overfull, false},
      {"a.SM6", std::string(kBlockSize, '\0'), false},
      {"a.O2C", "<html>anything</html>", true},
      {"dir.SM6/a", "", true},
  };
  for (const auto& c : cases) {
    folder.Write("f", c.bytes);
    // Contents and kind come from separate arguments, so one file "f" can stand for every target
    // name.
    EXPECT_EQ(FetchedFileUsable(folder.Path("f"), c.target), c.usable) << c.target << " " << c.bytes.size();
  }
  EXPECT_FALSE(FetchedFileUsable(folder.Path("missing"), "a.SM6"));
}

// Through the installed services with the program's settings allowing one prefix: a fetched
// symbol that is a store is handed on; an empty one or a page of text is reported and not.
TEST(LinkUrlDownload, AFetchedSymbolIsHandedOnOnlyWhenItIsAStore) {
  testing::FreshContext fresh;
  std::filesystem::create_directories(HomeDirectory());
  // Written before any download starts, because each download thread reads the allowed prefixes
  // when it is made.
  testing::WriteFileBytes(IniFileName(), "[DOWNLOAD]\r\nAllow1=http://127.0.0.1:8080/lib\r\n");
  auto scripted = std::make_unique<platform::THeadlessHttpFetch>();
  platform::THeadlessHttpFetch* fetch = scripted.get();
  auto previous = platform::SetHttpFetch(std::move(scripted));
  testing::FakeMessageBoxes boxes;
  InstallLinkServices();
  testing::TTempFolder folder;
  const struct {
    const char* name;
    std::string body;
    bool handedOn;
  } cases[] = {
      {"okno.SM6", FetchedStoreImage(2), true},
      {"prazdny.SM6", "", false},
      {"chyba.VX6", "<html>Sorry</html>", false},
      {"okno.O2C", "object", true},
  };
  for (const auto& c : cases) {
    const std::string url = std::string("http://127.0.0.1:8080/lib/") + c.name;
    fetch->Script(url, {200, c.body});
    bool handed = false;
    // The boxes pile up over the cases, so each case compares with the count before it.
    const std::size_t boxesBefore = boxes.boxes.size();
    TDownloadPort& port = Port<TDownloadPort>();
    ASSERT_TRUE(port.StartDownload(url, folder.Path(c.name), [&] { handed = true; })) << c.name;
    // The thread's end and then its freeing reach the main thread.
    for (int i = 0; i < 500 && !handed && boxes.boxes.size() == boxesBefore; ++i) {
      // Sleeps only when nothing was waiting. With 500 rounds of 10 ms, a transfer that never
      // reports ends the wait after about five seconds.
      if (platform::RunMainThreadCalls() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The loop stops as soon as done or a box is seen, but the handler queues the freeing of its
    // thread after that, so the queue is run once more.
    platform::RunMainThreadCalls();
    EXPECT_EQ(handed, c.handedOn) << c.name;
    // Exactly one of the two happens: done is called, or one box is shown.
    EXPECT_EQ(boxes.boxes.size(), boxesBefore + (c.handedOn ? 0 : 1)) << c.name;
    // The bytes arrived as they were sent either way.
    EXPECT_EQ(folder.Read(c.name), c.body) << c.name;
  }
  InstallPort<TUrlDownloadPort>(nullptr);
  InstallPort<TDownloadPort>(nullptr);
  platform::SetHttpFetch(std::move(previous));
  // The first test counts on no prefix being configured, so the settings must not stay behind.
  std::filesystem::remove(IniFileName());
}

}  // namespace
}  // namespace kv
