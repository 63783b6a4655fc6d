/*
 * Drives the download thread against a scripted fetch, so that no network is needed. The address
 * checks need only a thread object, while the transfer tests share a fixture that installs the
 * script and prepares a target with old contents in a folder of its own. Most transfers call
 * Execute directly on the test's thread; the one about stopping goes through Resume, WaitFor and
 * the main thread's queue. After a transfer the tests look at the target's bytes, and mostly also
 * at the number of files in the folder, which shows whether the side file is gone.
 */
#include "links/downloads/inet_download_thread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "platform/network/http_fetch.h"
#include "platform/desktop/main_thread_calls.h"
#include "platform/testing/temp_folder.h"

namespace kv {
namespace {

using platform::THeadlessHttpFetch;

// One prefix ends without a slash and one with it, since the boundary is found differently: "/lib"
// must allow "/lib" and "/lib/a.SM6" but not "/library/a".
const std::vector<std::string> kAllowed = {"http://127.0.0.1:8080/lib", "https://example.test/"};

class Download : public ::testing::Test {
 protected:
  Download() {
    auto scripted = std::make_unique<THeadlessHttpFetch>();
    // Taken before the move, because the platform owns the object afterwards. The pointer is good
    // until the destructor puts the previous fetch back.
    fetch = scripted.get();
    previous = platform::SetHttpFetch(std::move(scripted));
    target = folder.Path("okno.SM6");
    kv::testing::WriteFileBytes(target, "old contents");
  }
  ~Download() override { platform::SetHttpFetch(std::move(previous)); }

  std::string Body(std::size_t n) {
    std::string body(n, '\0');
    // 31 is odd, so any 256 bytes in a row hold every value; the body starts 7, 38, 69.
    for (std::size_t i = 0; i < n; ++i) body[i] = static_cast<char>(i * 31 + 7);
    return body;
  }
  // The target is the folder's only lasting file, so a count of 1 means no partly written file was
  // left beside it.
  std::size_t FilesInFolder() {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder.Dir())) ++n;
    return n;
  }

  kv::testing::TTempFolder folder{"kv_download"};
  THeadlessHttpFetch* fetch = nullptr;
  std::unique_ptr<platform::THttpFetch> previous;
  std::string target;
};

TEST(DownloadAddresses, OnlyHttpUnderAnAllowedPrefixIsKept) {
  const struct {
    const char* url;
    bool kept;
  } cases[] = {
      {"http://127.0.0.1:8080/lib/a.SM6", true},
      {"http://127.0.0.1:8080/lib", true},
      {"https://example.test/x/y.dwg", true},
      {"HTTP://127.0.0.1:8080/lib/a.SM6", false},  // the scheme as written
      {"file:///etc/passwd", false},
      {"ftp://127.0.0.1:8080/lib/a", false},
      {"gopher://127.0.0.1:8080/lib/a", false},
      {"http://127.0.0.1:8080/library/a", false},  // not at a boundary of the prefix
      {"http://127.0.0.1:8080/other/a", false},
      {"https://example.test.evil/a", false},
  };
  for (const auto& c : cases) {
    TamInetDownloadThread thread(kAllowed);
    EXPECT_EQ(thread.SetSource(c.url), c.kept) << c.url;
    // A refusal must leave no source behind, so a later start has no address to fetch.
    EXPECT_EQ(thread.Source(), c.kept ? c.url : "") << c.url;
    EXPECT_EQ(thread.ErrorText.empty(), c.kept) << c.url;
  }
  // Nothing configured: nothing is fetched.
  TamInetDownloadThread none(std::vector<std::string>{});
  EXPECT_FALSE(none.SetSource("http://127.0.0.1:8080/lib/a.SM6"));
  // The keys stand out of order to show that the result follows their numbers: Allow1 comes before
  // Allow2, the empty Allow3 is dropped, and Allow10 lies past the last key read.
  EXPECT_EQ(ReadDownloadPrefixes(platform::TIniFile::FromBytes(
                "[DOWNLOAD]\r\nAllow2=http://b/\r\nAllow1=http://a/\r\nAllow3=\r\nAllow10=http://c/\r\n")),
            (std::vector<std::string>{"http://a/", "http://b/"}));
}

TEST_F(Download, AWholeAnswerReplacesTheTargetInBlocks) {
  const std::string url = "http://127.0.0.1:8080/lib/okno.SM6";
  // The empty body is a case of its own: no block arrives, yet the target must still be replaced.
  for (std::size_t size : {std::size_t{2500}, std::size_t{0}}) {
    fetch->Script(url, {200, Body(size)});
    TamInetDownloadThread thread(kAllowed);
    thread.TargetFileName = target;
    std::vector<std::uint32_t> progress;
    thread.OnProgress = [&](TamInetDownloadThread& t) { progress.push_back(t.BytesReceived()); };
    ASSERT_TRUE(thread.SetSource(url));
    EXPECT_TRUE(thread.Execute()) << thread.ErrorText;
    // Run before the reports are counted, so that any which were queued for the main thread are
    // counted too.
    platform::RunMainThreadCalls();
    EXPECT_EQ(kv::testing::ReadFileBytes(target), Body(size));
    EXPECT_EQ(thread.BytesReceived(), size);
    EXPECT_EQ(fetch->LastAgent(), "KAVREL");
    // Rounds up to whole blocks: 2500 gives 3523 / 1024 = 3 reports, for 1024, 1024 and 452 bytes;
    // 0 gives 1023 / 1024 = 0.
    EXPECT_EQ(progress.size(), (size + kDownloadBlock - 1) / kDownloadBlock);
    EXPECT_EQ(FilesInFolder(), 1U);
  }
}

// The cut answers stop at 3000 of 5000 bytes, when two full blocks have already come in, so there
// is a partial file to clean up. One of them gives no length, and the shortfall must be noticed
// without it.
TEST_F(Download, AnythingLessLeavesTheOldTargetAsItWas) {
  const std::string url = "http://127.0.0.1:8080/lib/okno.SM6";
  const struct {
    const char* what;
    THeadlessHttpFetch::TAnswer answer;
  } cases[] = {
      {"not found", {404, "<html>Not found</html>"}},
      {"server error, empty", {500, ""}},
      {"cut", {200, Body(5000), "", 3000}},
      {"cut, no length given", {200, Body(5000), "", 3000, false}},
      {"redirect out of the prefixes", {302, "", "http://elsewhere.test/okno.SM6"}},
  };
  for (const auto& c : cases) {
    fetch->Script(url, c.answer);
    TamInetDownloadThread thread(kAllowed);
    thread.TargetFileName = target;
    ASSERT_TRUE(thread.SetSource(url));
    EXPECT_FALSE(thread.Execute()) << c.what;
    EXPECT_FALSE(thread.ErrorText.empty()) << c.what;
    EXPECT_EQ(kv::testing::ReadFileBytes(target), "old contents") << c.what;
    EXPECT_EQ(FilesInFolder(), 1U) << c.what;
  }
  platform::RunMainThreadCalls();
  // A redirect that stays under a prefix is followed.
  fetch->Script("http://127.0.0.1:8080/lib/moved", {200, "new"});
  // Answers are scripted by address, so the redirect and the file it leads to can be set in either
  // order.
  fetch->Script(url, {302, "", "http://127.0.0.1:8080/lib/moved"});
  TamInetDownloadThread thread(kAllowed);
  thread.TargetFileName = target;
  ASSERT_TRUE(thread.SetSource(url));
  EXPECT_TRUE(thread.Execute());
  EXPECT_EQ(kv::testing::ReadFileBytes(target), "new");
}

TEST_F(Download, ATerminateStopsAfterTheBlockAndTheEndIsReportedOnTheMainThread) {
  const std::string url = "https://example.test/big.SM6";
  // Ten blocks are on offer, so stopping after one differs clearly from running to the end.
  fetch->Script(url, {200, Body(10 * kDownloadBlock)});
  auto thread = std::make_unique<TamInetDownloadThread>(kAllowed);
  thread->TargetFileName = target;
  ASSERT_TRUE(thread->SetSource(url));
  bool ended = false;
  std::thread::id endedOn;
  thread->OnTerminate = [&](TamInetDownloadThread&) { ended = true, endedOn = std::this_thread::get_id(); };
  thread->Terminate();  // asked before the first block: that block is the last
  thread->Resume();
  thread->WaitFor();
  // The worker has ended, but its report is only queued; it must not run before the main thread
  // takes it.
  EXPECT_FALSE(ended);
  while (platform::PendingMainThreadCalls() > 0) platform::RunMainThreadCalls();
  EXPECT_TRUE(ended);
  // The queue is run by the test's own thread, which stands for the main thread here.
  EXPECT_EQ(endedOn, std::this_thread::get_id());
  // The stop is looked at after a block, not before it, so exactly 1024 bytes are counted. They
  // are not a whole answer, and the target keeps its old contents.
  EXPECT_EQ(thread->BytesReceived(), kDownloadBlock);
  EXPECT_EQ(kv::testing::ReadFileBytes(target), "old contents");
  EXPECT_EQ(FilesInFolder(), 1U);
}

}  // namespace
}  // namespace kv
